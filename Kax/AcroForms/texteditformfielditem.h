#pragma once
// The scene item of a text field: a line edit for a single-line field or a password field, a
// text edit for a multi-line one, laid over the field's appearance. The text shows while the user
// types; when the focus leaves (or a save or close asks first), a changed text becomes one
// undoable command of the view's form controller, after which the appearance is rendered again.
// A password field is masked from the start. A read-only field, or one of a document that may
// not be filled, keeps its widget read-only and writes nothing. No length limit is applied here:
// the field's maximum length is the library's to keep. A text size of 0 gives an 11-point widget
// when it is built; a later change to 0 leaves the size. The widget is made when the field is
// being filled (or asked for), filled from the field then.
#include <QString>
#include <memory>

#include "Kax/AcroForms/editorformfielditem.h"

namespace Velmora::Kax {

class LineEditFormFieldWidget;
class TextAcroForm;
class TextEditFormFieldWidget;

// widget_ is the line edit or the text edit, whichever the field asks for.
class TextEditFormFieldItem : public EditorFormFieldItem<QWidget> {
  Q_OBJECT

 public:
  // The widget's point size for a field of automatic text size.
  static constexpr qreal kDefaultPointSize = 11;

  // Unless `skipContent`, the widget, once made, gets the field's text, size and colour.
  TextEditFormFieldItem(bool skipContent, FormFieldsControler* controler, BackgroundWidgetItem* background,
                        std::shared_ptr<TextAcroForm> text, QGraphicsItem* parent);

  void SetText(const QString& text);
  // The text the hosted widget holds (a text edit's plain text).
  QString GetText() const;
  // Hosts a new widget of the kind asked for (a password field always gets a line edit), filled
  // from the field and placed where the old one was; the old one is destroyed.
  void RebuildWidget(bool multiLine);
  void UpdateAppearance() override;
  bool IsEditing() const { return editing_; }
  // The widget of the kind the field has, made when there is none.
  TextEditFormFieldWidget* GetTextEdit();
  LineEditFormFieldWidget* GetLineEdit();
  std::shared_ptr<TextAcroForm> GetTextField() const { return text_; }

  // A typed text other than the field's, as a fill.
  void CommitEdit() override;
  void GetProperties(QMap<QString, QVariant>& properties) override;
  void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) override;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QGraphicsSceneWheelEvent* event) override;
  // A widget of the kind the field asks for.
  QWidget* MakeEditor() override;

 private:
  // A new widget of `multiLine`'s kind, filled unless `skipContent`; widget_ names it.
  QWidget* CreateWidget(bool multiLine, bool skipContent);
  // widget_ as the kind it is, or null.
  TextEditFormFieldWidget* TextEdit() const;
  LineEditFormFieldWidget* LineEdit() const;
  void FillWidget();
  void SetContentVisible(bool visible);
  void SetReadOnly(bool readOnly);
  void SetPointSize(qreal points);
  void SetTextColour(const QColor& colour);
  // The kind of widget the field asks for now.
  bool WantsTextEdit();

  bool multiLine_ = false;
  bool editing_ = false;
  bool skipContent_ = false;
  std::shared_ptr<TextAcroForm> text_;
};

}  // namespace Velmora::Kax
