/*
 * Edits a text field in the scene through a line edit or a text edit, made on demand and filled
 * from the field model. Gaining focus or a mouse press starts editing; losing focus hides the
 * widget's text and commits it. A commit goes to the form controller when there is one and
 * straight to the model otherwise. Property changes travel the other way, from the model into the
 * widget, and may swap one kind of widget for the other. The helpers share widget_, multiLine_ and
 * editing_, and do nothing to a widget that does not exist.
 */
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
    : EditorFormFieldItem(controler, background, text, parent),
      text_(std::move(text)),
      skipContent_(skipContent) {}

QWidget* TextEditFormFieldItem::MakeEditor() {
  bool multiLine = false;
  RunReporting("Velmora::Kax::TextEditFormFieldItem::MakeEditor", [&] { multiLine = WantsTextEdit(); });
  QWidget* widget = CreateWidget(multiLine, skipContent_);
  // Focus or a press can set editing_ before there is a widget, when SetContentVisible has nothing
  // to act on. A widget made during editing therefore has its text shown here.
  if (editing_) SetContentVisible(true);
  return widget;
}

// The result is null when the field's widget turns out to be a line edit; GetLineEdit is the
// mirror case.
TextEditFormFieldWidget* TextEditFormFieldItem::GetTextEdit() {
  GetEditor();
  return TextEdit();
}

LineEditFormFieldWidget* TextEditFormFieldItem::GetLineEdit() {
  GetEditor();
  return LineEdit();
}

// Null means either no widget yet or one of the other kind. The setters below rely on this: they
// try both casts, and at most one of them succeeds.
TextEditFormFieldWidget* TextEditFormFieldItem::TextEdit() const {
  return qobject_cast<TextEditFormFieldWidget*>(widget_);
}

LineEditFormFieldWidget* TextEditFormFieldItem::LineEdit() const {
  return qobject_cast<LineEditFormFieldWidget*>(widget_);
}

bool TextEditFormFieldItem::WantsTextEdit() {
  // A text edit cannot mask what it shows.
  return text_->GetFlag(TextAcroForm::Multiline) && !text_->GetFlag(TextAcroForm::Password);
}

QWidget* TextEditFormFieldItem::CreateWidget(bool multiLine, bool skipContent) {
  // Remembers the kind that was built, so that UpdateAfterPropertiesEditing can tell when the
  // field's flags ask for the other one.
  multiLine_ = multiLine;
  // Named before it is the editor: it is filled through widget_, and the editor it replaces
  // leaves widget_ alone when it goes.
  if (multiLine)
    widget_ = new TextEditFormFieldWidget;
  else
    widget_ = new LineEditFormFieldWidget;
  if (!skipContent)
    RunReporting("Velmora::Kax::TextEditFormFieldItem::CreateWidget", [this] { FillWidget(); });
  // This runs even when the content is skipped, so an unfilled widget still refuses input for a
  // field that may not be filled.
  SetReadOnly(!IsFillable());
  return widget_;
}

void TextEditFormFieldItem::FillWidget() {
  SetText(text_->GetValue());
  const float size = text_->GetTextSize();
  // SetPointSize ignores sizes of 0 or less, so the default has to be chosen here: a field size of
  // 0 becomes 11, while 9 stays 9.
  SetPointSize(size > 0 ? size : kDefaultPointSize);
  SetTextColour(text_->GetTextColor());
  if (LineEditFormFieldWidget* line = LineEdit())
    line->setEchoMode(text_->GetFlag(TextAcroForm::Password) ? QLineEdit::Password : QLineEdit::Normal);
}

void TextEditFormFieldItem::SetText(const QString& text) {
  if (TextEditFormFieldWidget* edit = TextEdit()) edit->setPlainText(text);
  if (LineEditFormFieldWidget* line = LineEdit()) line->setText(text);
}

QString TextEditFormFieldItem::GetText() const {
  if (TextEditFormFieldWidget* edit = TextEdit()) return edit->toPlainText();
  if (LineEditFormFieldWidget* line = LineEdit()) return line->text();
  // No widget: nothing was typed, the field's own text stands.
  QString value;
  const_cast<TextEditFormFieldItem*>(this)->RunReporting("Velmora::Kax::TextEditFormFieldItem::GetText",
                                                         [&] { value = text_->GetValue(); });
  return value;
}

void TextEditFormFieldItem::SetPointSize(qreal points) {
  if (points <= 0) return;
  if (TextEditFormFieldWidget* edit = TextEdit()) edit->SetFontPointSize(points);
  if (LineEditFormFieldWidget* line = LineEdit()) line->SetFontSize(points);
}

void TextEditFormFieldItem::SetTextColour(const QColor& colour) {
  if (TextEditFormFieldWidget* edit = TextEdit()) edit->SetTextColor(colour);
  if (LineEditFormFieldWidget* line = LineEdit()) line->SetTextColor(colour);
}

void TextEditFormFieldItem::SetReadOnly(bool readOnly) {
  if (TextEditFormFieldWidget* edit = TextEdit()) edit->setReadOnly(readOnly);
  if (LineEditFormFieldWidget* line = LineEdit()) line->setReadOnly(readOnly);
}

void TextEditFormFieldItem::SetContentVisible(bool visible) {
  if (TextEditFormFieldWidget* edit = TextEdit()) edit->SetContentVisible(visible);
  if (LineEditFormFieldWidget* line = LineEdit()) line->SetActive(visible);
}

void TextEditFormFieldItem::RebuildWidget(bool multiLine) {
  // The password flag wins over the caller's wish, since only the line edit can mask its text.
  if (multiLine && text_->GetFlag(TextAcroForm::Password)) multiLine = false;
  // The old widget goes (hidden first, never showing as a window of its own).
  SetWidget(CreateWidget(multiLine, false));
}

void TextEditFormFieldItem::UpdateAppearance() { SetBackgroundImages(RenderModel()); }

void TextEditFormFieldItem::focusInEvent(QFocusEvent* event) {
  // From here until focusOutEvent the wheel scrolls the widget, and a newly made widget shows its
  // text at once.
  editing_ = true;
  if (GetBackground()) GetBackground()->ShowState(2);
  SetContentVisible(true);
  ProxyFormFieldItem::focusInEvent(event);
}

void TextEditFormFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  editing_ = true;
  ProxyFormFieldItem::mousePressEvent(event);
  // Accepted after the base class has run, so that whatever it left in the event, the press does
  // not go on to items underneath.
  event->accept();
}

void TextEditFormFieldItem::keyPressEvent(QKeyEvent* event) {
  // Read-only fields never get here: the base swallows their key presses.
  ProxyFormFieldItem::keyPressEvent(event);
}

void TextEditFormFieldItem::wheelEvent(QGraphicsSceneWheelEvent* event) {
  // An ignored wheel event passes on to what lies beneath, so the page can scroll while the
  // pointer rests on a field that is not being edited.
  if (editing_)
    ProxyFormFieldItem::wheelEvent(event);
  else
    event->ignore();
}

void TextEditFormFieldItem::CommitEdit() {
  if (!IsFillable()) return;
  RunReporting("Velmora::Kax::TextEditFormFieldItem::CommitEdit", [this] {
    const QString typed = GetText();
    // An unchanged text ends here, so merely passing the focus through a field creates no undo
    // step. With no widget, GetText returns the field's own value and the commit ends here as
    // well.
    if (typed == text_->GetValue()) return;
    FormFieldsControler* controler = GetControler();
    // With a frame and a main controller the change is only requested, and the model is not
    // written here. Otherwise the value is written directly and the appearance rendered at once,
    // with no undo step.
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
  // The commit comes before the background goes back to state 0, so a value written directly is
  // already rendered by then.
  CommitEdit();
  if (GetBackground()) GetBackground()->ShowState(0);
  ProxyFormFieldItem::focusOutEvent(event);
}

void TextEditFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::TextEditFormFieldItem::GetProperties", [&] {
    // The base class fills the map first; the inserts after it replace any entry of the same key.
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
  // Keys dealt with here are removed from this copy, and what remains goes to the base class. With
  // "Name", "ReadOnly" and "Text", for example, "Text" is removed and the other two are passed on.
  QMap<QString, QVariant> rest = properties;
  RunReporting("Velmora::Kax::TextEditFormFieldItem::UpdateAfterPropertiesEditing", [&] {
    for (const QString& key : properties.keys()) {
      if (key == "Name") {
        SetName(text_->GetPartialName());
        // Skips the removal below, so the base class sees the name as well.
        continue;
      }
      if (key == "TextSize") {
        SetPointSize(text_->GetTextSize());
        repaint = true;
      } else if (key == "TextColor") {
        SetTextColour(text_->GetTextColor());
        repaint = true;
      } else if (key == "Text") {
        // The value is read back from the field, not taken from the map, so the widget shows what
        // the model really holds.
        SetText(text_->GetValue());
        repaint = true;
      } else if (key == "Password") {
        // A multi-line field that has just become a password field still has its text edit, so
        // there is no line edit to mask yet. The check after the loop then finds WantsTextEdit()
        // false against a true multiLine_, and the rebuilt line edit gets its echo mode in
        // FillWidget.
        if (LineEditFormFieldWidget* line = LineEdit())
          line->setEchoMode(text_->GetFlag(TextAcroForm::Password) ? QLineEdit::Password : QLineEdit::Normal);
        repaint = true;
      } else if (key != "MultilineText" && key != "Scrolltext" && key != "LimitCharacters" &&
                 key != "NumberOfLimitedCharacters") {
        continue;
      }
      rest.remove(key);
    }
    // A change of the multi-line or password flag may ask for the other kind of widget.
    if ((properties.contains("MultilineText") || properties.contains("Password")) && widget_ &&
        WantsTextEdit() != multiLine_)
      RebuildWidget(!multiLine_);
  });
  ProxyFormFieldItem::UpdateAfterPropertiesEditing(repaint, rest);
  if (properties.contains("ReadOnly")) {
    SetReadOnly(!IsFillable());
  }
  // The keys above only set the flag, so several changes in one map cost a single rendering.
  if (repaint)
    RunReporting("Velmora::Kax::TextEditFormFieldItem::UpdateAppearance", [this] { UpdateAppearance(); });
}

}  // namespace Velmora::Kax
