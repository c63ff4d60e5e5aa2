#pragma once
// The transparent widget of a radio button item. Unless silent (it is not by default), a mouse
// release or the Return key (not the keypad's Enter) announces a state change.
#include "Kax/AcroForms/toggleformfieldwidget.h"

namespace Velmora::Kax {

class RadioButtonFormFieldWidget : public ToggleFormFieldWidget {
  Q_OBJECT

 public:
  explicit RadioButtonFormFieldWidget(bool silent = false) : ToggleFormFieldWidget(silent, nullptr) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace Velmora::Kax
