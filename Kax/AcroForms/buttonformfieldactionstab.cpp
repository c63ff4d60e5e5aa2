/*
 * Stacks the box for adding actions above the box that holds them; a signal from the upper one
 * goes straight to a slot of the lower, bypassing the tab.
 */
#include "Kax/AcroForms/buttonformfieldactionstab.h"

#include <QVBoxLayout>

#include "Kax/AcroForms/actionsgroupbox.h"
#include "Kax/AcroForms/addactionsgroupbox.h"

namespace Velmora::Kax {

ButtonFormFieldActionsTab::ButtonFormFieldActionsTab(QWidget* parent)
    : QWidget(parent), add_(new AddActionsGroupBox), actions_(new ActionsGroupBox) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(add_);
  layout->addWidget(actions_);
  connect(add_, &AddActionsGroupBox::NewActionHasToBeAdded, actions_, &ActionsGroupBox::AddNewActionToTree);
}

}  // namespace Velmora::Kax
