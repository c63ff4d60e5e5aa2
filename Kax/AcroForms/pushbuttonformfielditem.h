#pragma once
// The scene item of a push button field. A press shows the pressed appearance until the mouse
// button is released, then the normal one; the hosted button never receives the press or the
// release. A click (the release over the button) runs the button's action on the view as a
// link's is run, once the release is through: one the program does not carry out (JavaScript,
// a form submission, ...) is told in words.
#include <memory>

#include "Kax/AcroForms/editorformfielditem.h"
#include "Kax/AcroForms/pushbuttonformfieldwidget.h"

namespace Velmora::Kax {

class PushButtonAcroForm;

class PushButtonFormFieldItem : public EditorFormFieldItem<PushButtonFormFieldWidget> {
  Q_OBJECT

 public:
  // `skipContent` is taken for symmetry with the other items: the button has no content.
  PushButtonFormFieldItem(bool skipContent, FormFieldsControler* controler, BackgroundWidgetItem* background,
                          std::shared_ptr<PushButtonAcroForm> pushButton, QGraphicsItem* parent);

  // Renders the three images and shows them.
  void RenderAppearance();

  void GetProperties(QMap<QString, QVariant>& properties) override;
  // A new name relabels the item; captions, text size and colour render it again.
  void UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) override;

 protected:
  // Both reach the hosted button as a mouse move only.
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void PassAsMove(QGraphicsSceneMouseEvent* event);

  std::shared_ptr<PushButtonAcroForm> pushButton_;
};

}  // namespace Velmora::Kax
