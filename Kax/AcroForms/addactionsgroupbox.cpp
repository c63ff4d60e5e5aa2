/*
 * Offers a trigger and an action in two combo boxes and, on a click of the button, sends both
 * texts and the action's index in one signal. No choice is stored apart from the boxes, which are
 * read at the moment of the click.
 */
#include "Kax/AcroForms/addactionsgroupbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora::Kax {

AddActionsGroupBox::AddActionsGroupBox(QWidget* parent)
    : QGroupBox(parent), triggers_(new QComboBox), actions_(new QComboBox) {
  triggers_->addItems(
      {tr("Mouse Up"), tr("Mouse Down"), tr("Mouse Enter"), tr("Mouse Exit"), tr("On Focus")});
  triggers_->setFixedWidth(150);
  // The order matters: the row is sent as the action's index, and "Open a file" at row 2 has to
  // equal ActionsGroupBox::kOpenFileAction.
  actions_->addItems({tr("Reset Form Fields"), tr("Go to page"), tr("Open a file"), tr("Open a web link")});
  actions_->setFixedWidth(250);
  auto* add = new QPushButton(tr("Add..."));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Select Trigger:")), 0, 0, Qt::AlignRight);
  grid->addWidget(triggers_, 0, 1);
  grid->addWidget(new QLabel(tr("Select Action:")), 1, 0, Qt::AlignRight);
  grid->addWidget(actions_, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(add, 0, Qt::AlignRight);
  connect(add, &QPushButton::clicked, this, &AddActionsGroupBox::PrepareActionsForAdding);
}

void AddActionsGroupBox::PrepareActionsForAdding() {
  emit NewActionHasToBeAdded(triggers_->currentText(), actions_->currentText(),
                             quint32(actions_->currentIndex()));
}

}  // namespace Velmora::Kax
