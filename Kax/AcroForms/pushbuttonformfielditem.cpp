/*
 * Shows the pressed and normal pictures around a click, hides both mouse events from the hosted
 * button, and starts the click action. Press and release each switch the background state first
 * and then go through PassAsMove. Property edits come in through UpdateAfterPropertiesEditing,
 * which relabels the item, renders it again, or leaves a key to the base class.
 */
#include "Kax/AcroForms/pushbuttonformfielditem.h"

#include <QGraphicsSceneMouseEvent>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/pushbuttonacroform.h"
#include "Kax/AcroForms/pushbuttonformfieldwidget.h"

namespace Velmora::Kax {

PushButtonFormFieldItem::PushButtonFormFieldItem(bool, FormFieldsControler* controler,
                                                 BackgroundWidgetItem* background,
                                                 std::shared_ptr<PushButtonAcroForm> pushButton,
                                                 QGraphicsItem* parent)
    : EditorFormFieldItem(controler, background, pushButton, parent), pushButton_(std::move(pushButton)) {}

void PushButtonFormFieldItem::RenderAppearance() { SetBackgroundImages(RenderModel()); }

void PushButtonFormFieldItem::PassAsMove(QGraphicsSceneMouseEvent* event) {
  // The proxy forwards an event by its type: a move is made from the press or release.
  QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
  move.setPos(event->pos());
  move.setScenePos(event->scenePos());
  move.setScreenPos(event->screenPos());
  // The last positions equal the current ones, so the move reports no distance travelled.
  move.setLastPos(event->pos());
  move.setLastScenePos(event->scenePos());
  move.setLastScreenPos(event->screenPos());
  move.setButtons(event->buttons());
  move.setModifiers(event->modifiers());
  move.setWidget(event->widget());
  // The qualified name calls the proxy's own handler directly, past any override.
  QGraphicsProxyWidget::mouseMoveEvent(&move);
  // An accepted press makes this item the mouse grabber, so the release comes here even when the
  // pointer has left the item.
  event->accept();
}

void PushButtonFormFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (GetBackground()) GetBackground()->ShowState(2);
  PassAsMove(event);
}

void PushButtonFormFieldItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (GetBackground()) GetBackground()->ShowState(0);
  PassAsMove(event);
  // The position is in item coordinates, so the rectangle starts at (0, 0). For an item of 80 by
  // 20, a release at (40, 10) runs the action and one at (90, 10) does not: dragging off the
  // button cancels the click.
  if (event->button() == Qt::LeftButton && QRectF(QPointF(), GetGeometry().size()).contains(event->pos()))
    FollowClickAction();
}

void PushButtonFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::PushButtonFormFieldItem::GetProperties", [&] {
    ProxyFormFieldItem::GetProperties(properties);
    properties.insert("ButtonNormalCaption", pushButton_->GetNormalCaption());
    properties.insert("ButtonDownCaption", pushButton_->GetDownCaption());
  });
}

void PushButtonFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint,
                                                           QMap<QString, QVariant>& properties) {
  // Handled keys are taken out of this copy only, so the caller's map stays complete.
  QMap<QString, QVariant> rest = properties;
  for (const QString& key : properties.keys()) {
    if (key == "Name") {
      SetName(pushButton_->GetPartialName());
    } else if (key == "TextSize" || key == "TextColor" || key == "ButtonDownCaption" ||
               key == "ButtonNormalCaption") {
      repaint = true;
    } else {
      continue;
    }
    rest.remove(key);
  }
  ProxyFormFieldItem::UpdateAfterPropertiesEditing(repaint, rest);
  // Tested after the base call, which receives the flag too, so a request from the caller or the
  // base also renders.
  if (repaint)
    RunReporting("Velmora::Kax::PushButtonFormFieldItem::RenderAppearance", [this] { RenderAppearance(); });
}

}  // namespace Velmora::Kax
