/*
 * Keeps the hosted button see-through with a style sheet and lets it take focus by Tab or click.
 */
#include "Kax/AcroForms/pushbuttonformfieldwidget.h"

namespace Velmora::Kax {

PushButtonFormFieldWidget::PushButtonFormFieldWidget(QWidget* parent) : QPushButton(parent) {
  setStyleSheet("QPushButton { border: 0px solid #000000; }QPushButton {background-color: transparent; }");
  setFocusPolicy(Qt::StrongFocus);
}

}  // namespace Velmora::Kax
