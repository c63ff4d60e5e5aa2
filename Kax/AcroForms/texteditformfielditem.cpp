#include "Kax/AcroForms/texteditformfielditem.h"

#include <QFocusEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/lineeditformfieldwidget.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/texteditformfieldwidget.h"

namespace Velmora::Kax {

TextEditFormFieldItem::TextEditFormFieldItem(bool skipContent, FormFieldsControler* controler,
                                             BackgroundWidgetItem* background,
                                             std::shared_ptr<TextAcroForm> text, QGraphicsItem* parent)
    : ProxyFormFieldItem(controler, background, text, parent), text_(std::move(text)), skipContent_(skipContent) {}

QWidget* TextEditFormFieldItem::MakeEditor() {
  bool multiLine = false;
  RunReporting("Velmora::Kax::TextEditFormFieldItem::MakeEditor", [&] { multiLine = WantsTextEdit(); });
  QWidget* widget = CreateWidget(multiLine, skipContent_);
  if (editing_) SetContentVisible(true);
  return widget;
}

void TextEditFormFieldItem::EditorDropped(QWidget* editor) {
  if (editor == textEdit_) textEdit_ = nullptr;
  if (editor == lineEdit_) lineEdit_ = nullptr;
}

TextEditFormFieldWidget* TextEditFormFieldItem::GetTextEdit() {
  GetEditor();
  return textEdit_;
}

LineEditFormFieldWidget* TextEditFormFieldItem::GetLineEdit() {
  GetEditor();
  return lineEdit_;
}

bool TextEditFormFieldItem::WantsTextEdit() {
  // A text edit cannot mask what it shows.
  return text_->GetFlag(TextAcroForm::Multiline) && !text_->GetFlag(TextAcroForm::Password);
}

QWidget* TextEditFormFieldItem::CreateWidget(bool multiLine, bool skipContent) {
  multiLine_ = multiLine;
  textEdit_ = nullptr;
  lineEdit_ = nullptr;
  if (multiLine)
    textEdit_ = new TextEditFormFieldWidget;
  else
    lineEdit_ = new LineEditFormFieldWidget;
  QWidget* widget = multiLine ? static_cast<QWidget*>(textEdit_) : static_cast<QWidget*>(lineEdit_);
  if (!skipContent)
    RunReporting("Velmora::Kax::TextEditFormFieldItem::CreateWidget", [this] { FillWidget(); });
  const bool readOnly = !IsFillable();
  if (textEdit_) textEdit_->setReadOnly(readOnly);
  if (lineEdit_) lineEdit_->setReadOnly(readOnly);
  return widget;
}

void TextEditFormFieldItem::FillWidget() {
  SetText(text_->GetValue());
  const float size = text_->GetTextSize();
  SetPointSize(size > 0 ? size : kDefaultPointSize);
  SetTextColour(text_->GetTextColor());
  if (lineEdit_)
    lineEdit_->setEchoMode(text_->GetFlag(TextAcroForm::Password) ? QLineEdit::Password : QLineEdit::Normal);
}

void TextEditFormFieldItem::SetText(const QString& text) {
  if (textEdit_) textEdit_->setPlainText(text);
  if (lineEdit_) lineEdit_->setText(text);
}

QString TextEditFormFieldItem::GetText() const {
  if (textEdit_) return textEdit_->toPlainText();
  if (lineEdit_) return lineEdit_->text();
  // No widget: nothing was typed, the field's own text stands.
  QString value;
  const_cast<TextEditFormFieldItem*>(this)->RunReporting("Velmora::Kax::TextEditFormFieldItem::GetText",
                                                         [&] { value = text_->GetValue(); });
  return value;
}

void TextEditFormFieldItem::SetPointSize(qreal points) {
  if (points <= 0) return;
  if (textEdit_) textEdit_->SetFontPointSize(points);
  if (lineEdit_) lineEdit_->SetFontSize(points);
}

void TextEditFormFieldItem::SetTextColour(const QColor& colour) {
  if (textEdit_) textEdit_->SetTextColor(colour);
  if (lineEdit_) lineEdit_->SetTextColor(colour);
}

void TextEditFormFieldItem::SetContentVisible(bool visible) {
  if (textEdit_) textEdit_->SetContentVisible(visible);
  if (lineEdit_) lineEdit_->SetActive(visible);
}

void TextEditFormFieldItem::RebuildWidget(bool multiLine) {
  if (multiLine && text_->GetFlag(TextAcroForm::Password)) multiLine = false;
  // The old widget goes (hidden first, never showing as a window of its own).
  SetWidget(CreateWidget(multiLine, false));
}

void TextEditFormFieldItem::UpdateAppearance() { SetBackgroundImages(RenderModel()); }

void TextEditFormFieldItem::focusInEvent(QFocusEvent* event) {
  editing_ = true;
  if (GetBackground()) GetBackground()->ShowState(2);
  SetContentVisible(true);
  ProxyFormFieldItem::focusInEvent(event);
}

void TextEditFormFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  editing_ = true;
  ProxyFormFieldItem::mousePressEvent(event);
  event->accept();
}

void TextEditFormFieldItem::keyPressEvent(QKeyEvent* event) {
  // Read-only fields never get here: the base swallows their key presses.
  ProxyFormFieldItem::keyPressEvent(event);
}

void TextEditFormFieldItem::wheelEvent(QGraphicsSceneWheelEvent* event) {
  if (editing_)
    ProxyFormFieldItem::wheelEvent(event);
  else
    event->ignore();
}

void TextEditFormFieldItem::CommitEdit() {
  if (!IsFillable()) return;
  RunReporting("Velmora::Kax::TextEditFormFieldItem::CommitEdit", [this] {
    const QString typed = GetText();
    if (typed == text_->GetValue()) return;
    FormFieldsControler* controler = GetControler();
    if (GetFrame() && controler && controler->GetMainControler()) {
      controler->RequestTextChange(GetFrame()->GetFieldIndex(), typed);
      return;
    }
    text_->SetValue(typed);
    UpdateAppearance();
  });
}

void TextEditFormFieldItem::focusOutEvent(QFocusEvent* event) {
  editing_ = false;
  SetContentVisible(false);
  CommitEdit();
  if (GetBackground()) GetBackground()->ShowState(0);
  ProxyFormFieldItem::focusOutEvent(event);
}

void TextEditFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::TextEditFormFieldItem::GetProperties", [&] {
    ProxyFormFieldItem::GetProperties(properties);
    properties.insert("Text", text_->GetValue());
    properties.insert("MultilineText", text_->GetFlag(TextAcroForm::Multiline));
    properties.insert("Scrolltext", text_->GetFlag(TextAcroForm::ScrollLongText));
    properties.insert("Password", text_->GetFlag(TextAcroForm::Password));
    properties.insert("LimitCharacters", false);
    properties.insert("NumberOfLimitedCharacters", 0);
  });
}

void TextEditFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) {
  QMap<QString, QVariant> rest = properties;
  RunReporting("Velmora::Kax::TextEditFormFieldItem::UpdateAfterPropertiesEditing", [&] {
    for (const QString& key : properties.keys()) {
      if (key == "Name") {
        SetName(text_->GetPartialName());
        continue;
      }
      if (key == "TextSize") {
        SetPointSize(text_->GetTextSize());
        repaint = true;
      } else if (key == "TextColor") {
        SetTextColour(text_->GetTextColor());
        repaint = true;
      } else if (key == "Text") {
        SetText(text_->GetValue());
        repaint = true;
      } else if (key == "Password") {
        if (lineEdit_)
          lineEdit_->setEchoMode(text_->GetFlag(TextAcroForm::Password) ? QLineEdit::Password
                                                                        : QLineEdit::Normal);
        repaint = true;
      } else if (key != "MultilineText" && key != "Scrolltext" && key != "LimitCharacters" &&
                 key != "NumberOfLimitedCharacters") {
        continue;
      }
      rest.remove(key);
    }
    // A change of the multi-line or password flag may ask for the other kind of widget.
    if ((properties.contains("MultilineText") || properties.contains("Password")) && (textEdit_ || lineEdit_) &&
        WantsTextEdit() != multiLine_)
      RebuildWidget(!multiLine_);
  });
  ProxyFormFieldItem::UpdateAfterPropertiesEditing(repaint, rest);
  if (properties.contains("ReadOnly")) {
    if (textEdit_) textEdit_->setReadOnly(!IsFillable());
    if (lineEdit_) lineEdit_->setReadOnly(!IsFillable());
  }
  if (repaint)
    RunReporting("Velmora::Kax::TextEditFormFieldItem::UpdateAppearance", [this] { UpdateAppearance(); });
}

}  // namespace Velmora::Kax
