#include "Kax/AcroForms/colorbuttoncontent.h"

#include <QMouseEvent>

namespace Velmora::Kax {

namespace {

const char* const kNormalStyle =
    "QPushButton {border: 1px outset black;}QPushButton {border-radius: 0px;}QPushButton {background: "
    "rgb(%1, %2, "
    "%3)}";
const char* const kPressedStyle =
    "QPushButton:flat {border: 1px inset black;}QPushButton {border-radius: 0px;}QPushButton {background: "
    "rgb(%1, "
    "%2, %3)}";

}  // namespace

ColorButtonContent::ColorButtonContent(QWidget* parent) : QPushButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  SetPressed(false);
}

void ColorButtonContent::SetColor(const QColor& color) {
  color_ = color;
  SetPressed(false);
}

void ColorButtonContent::SetPressed(bool pressed) {
  setStyleSheet(QString::fromLatin1(pressed ? kPressedStyle : kNormalStyle)
                    .arg(color_.red())
                    .arg(color_.green())
                    .arg(color_.blue()));
}

// Left unaccepted, the event goes on to the colour button, so that the whole button answers a
// click the same way.
void ColorButtonContent::mousePressEvent(QMouseEvent* event) {
  QPushButton::mousePressEvent(event);
  event->ignore();
}

void ColorButtonContent::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  event->ignore();
}

}  // namespace Velmora::Kax
