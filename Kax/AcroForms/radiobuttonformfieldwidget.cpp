/*
 * Emits the signal before handing the event to QWidget and changes no state itself; the receiver
 * decides what follows.
 */
#include "Kax/AcroForms/radiobuttonformfieldwidget.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace Velmora::Kax {

void RadioButtonFormFieldWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!GetFlag()) emit EmitStateChanged();
  QWidget::mouseReleaseEvent(event);
}

void RadioButtonFormFieldWidget::keyPressEvent(QKeyEvent* event) {
  if (!GetFlag() && event->key() == Qt::Key_Return) emit EmitStateChanged();
  QWidget::keyPressEvent(event);
}

}  // namespace Velmora::Kax
