/*
 * Refreshes through the controller's update for radio buttons, handing it the edited properties.
 */
#include "Kax/AcroForms/radiobuttonformfieldpropertyeditingcommand.h"

#include "Kax/AcroForms/mainformfieldscontroler.h"

namespace Velmora::Kax {

void RadioButtonFormFieldPropertyEditingCommand::Refresh() {
  // Needed only as an argument; its value is not read afterwards.
  bool appearanceChanged = false;
  controller_->ApplyRadioButtonProperties(appearanceChanged, index_, pageNo_, properties_);
}

}  // namespace Velmora::Kax
