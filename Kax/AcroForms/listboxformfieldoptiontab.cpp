#include "Kax/AcroForms/listboxformfieldoptiontab.h"

namespace Velmora::Kax {

ListBoxFormFieldOptionTab::ListBoxFormFieldOptionTab(QWidget* parent) : QWidget(parent) {}

void ListBoxFormFieldOptionTab::SetValues(bool multiSelection, bool sort, const QStringList& selection,
                                          const QStringList& exportedValues, const QStringList& items) {
  initialMultiSelection_ = multiSelection;
  initialSort_ = sort;
  initialSelection_ = selection;
  initialExports_ = exportedValues;
  initialItems_ = items;
}

void ListBoxFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>&) {}

void ListBoxFormFieldOptionTab::EnableAllWidgets(bool enabled) { setEnabled(enabled); }

}  // namespace Velmora::Kax
