#pragma once
// The widget of a check box item; the item itself answers the clicks.
#include "Kax/AcroForms/toggleformfieldwidget.h"

namespace Velmora::Kax {

class CheckBoxFormFieldWidget : public ToggleFormFieldWidget {
  Q_OBJECT

 public:
  explicit CheckBoxFormFieldWidget(QWidget* parent = nullptr) : ToggleFormFieldWidget(false, parent) {}
};

}  // namespace Velmora::Kax
