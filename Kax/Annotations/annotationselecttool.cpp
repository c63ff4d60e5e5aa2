/*
 * Turns a left press into a cleared selection; other buttons change nothing.
 */
#include "Kax/Annotations/annotationselecttool.h"

#include <QGraphicsSceneMouseEvent>

#include "Kax/Annotations/annotationcontroller.h"

namespace Velmora::Kax {

AnnotationSelectTool::AnnotationSelectTool(AnnotationController* controller, QGraphicsItem* pageItem)
    : QGraphicsObject(pageItem), controller_(controller) {
  setFlag(QGraphicsItem::ItemHasNoContents);
}

void AnnotationSelectTool::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // The QPointer turns null once the controller is destroyed, so a later press does nothing.
  if (controller_ && event->button() == Qt::LeftButton) controller_->ClearSelection();
}

}  // namespace Velmora::Kax
