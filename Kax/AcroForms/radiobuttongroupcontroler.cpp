#include "Kax/AcroForms/radiobuttongroupcontroler.h"

#include "Kax/AcroForms/radiobuttonformfielditem.h"

namespace Velmora::Kax {

void RadioButtonGroupControler::UpdateAll() {
  // A copy: rendering must not see the list change under it.
  const QList<RadioButtonFormFieldItem*> buttons = buttons_;
  for (RadioButtonFormFieldItem* button : buttons) button->UpdateAppearance();
}

}  // namespace Velmora::Kax
