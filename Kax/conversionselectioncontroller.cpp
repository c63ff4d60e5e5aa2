/*
 * Turns a left-button drag into a rectangle in three steps: press fixes one corner, move and
 * release set the opposite one. Without a recorded press, moves and releases are ignored.
 */
#include "Kax/conversionselectioncontroller.h"

#include <QMouseEvent>

#include "Kax/maindocview.h"

namespace Velmora::Kax {

ConversionSelectionController::ConversionSelectionController(MainDocView* view)
    : QObject(view), view_(view) {}

void ConversionSelectionController::OnMousePressed(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  pressPoint_ = event->position();
  lastPoint_ = pressPoint_;
  rubberBand_ = QRectF();
}

void ConversionSelectionController::OnMouseMoved(QMouseEvent* event) {
  if (!pressed_) return;
  lastPoint_ = event->position();
  rubberBand_ = QRectF(pressPoint_, lastPoint_).normalized();
}

void ConversionSelectionController::OnMouseReleased(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  lastPoint_ = event->position();
  rubberBand_ = QRectF(pressPoint_, lastPoint_).normalized();
  // A plain click or an exactly straight drag has zero width or height, so the earlier area stays.
  if (rubberBand_.width() > 0 && rubberBand_.height() > 0) lastSelectedArea_ = rubberBand_;
}

}  // namespace Velmora::Kax
