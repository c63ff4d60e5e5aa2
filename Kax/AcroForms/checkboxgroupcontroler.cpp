/*
 * Redraws the group's items one by one from the state each field holds.
 */
#include "Kax/AcroForms/checkboxgroupcontroler.h"

#include "Kax/AcroForms/checkboxformfielditem.h"

namespace Velmora::Kax {

void CheckBoxGroupControler::UpdateItems() {
  for (CheckBoxFormFieldItem* item : items_) item->UpdateAppearance();
}

}  // namespace Velmora::Kax
