#include "Kax/AcroForms/radioformfieldoptiontab.h"

namespace Velmora::Kax {

RadioFormFieldOptionTab::RadioFormFieldOptionTab(QWidget* parent) : QWidget(parent) {}

void RadioFormFieldOptionTab::SetValues(bool checked, bool unison, bool noToggleOff) {
  initialChecked_ = checked;
  initialUnison_ = unison;
  initialNoToggleOff_ = noToggleOff;
}

void RadioFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>&) {}

void RadioFormFieldOptionTab::EnableAllWidgets(bool enabled) { setEnabled(enabled); }

}  // namespace Velmora::Kax
