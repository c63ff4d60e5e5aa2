/*
 * Sets up a transparent, borderless frame that takes the keyboard focus by click as well as by
 * Tab.
 */
#include "Kax/AcroForms/toggleformfieldwidget.h"

namespace Velmora::Kax {

ToggleFormFieldWidget::ToggleFormFieldWidget(bool flag, QWidget* parent) : QFrame(parent), flag_(flag) {
  setStyleSheet("QFrame { background-color: transparent; }QFrame {border: 0px solid transparent}");
  setFocusPolicy(Qt::StrongFocus);
}

}  // namespace Velmora::Kax
