/*
 * Puts a titled group box, which holds a check list beside its two selection buttons, above a row
 * with OK and Cancel. The group box builds its own layout first, and the dialog then takes it in
 * as one widget. ItemClicked works on the entry it is given and then on the list as a whole, while
 * both dialog buttons end in close().
 */
#include "Kax/AcroForms/resetformsdialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora::Kax {

ResetFormsGroupBox::ResetFormsGroupBox(QWidget* parent)
    : QGroupBox(parent),
      list_(new QListWidget(this)),
      deselectAll_(new QPushButton(tr("Deselect All"))),
      selectAll_(new QPushButton(tr("Select All"))) {
  list_->setFixedSize(200, 300);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(deselectAll_);
  buttons->addWidget(selectAll_);
  // The stretch takes the spare height beside the 300-pixel list, keeping the two buttons at the
  // top.
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
}

void ResetFormsGroupBox::ItemClicked(QListWidgetItem* item) {
  if (!item) return;
  // A partially checked entry is not Unchecked, so it becomes unchecked just as a checked one
  // does.
  item->setCheckState(item->checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
  bool anyChecked = false;
  for (int row = 0; row + 1 < list_->count(); ++row) anyChecked |= list_->item(row)->checkState() == Qt::Checked;
  deselectAll_->setEnabled(!anyChecked);
  selectAll_->setEnabled(anyChecked);
}

ResetFormsDialog::ResetFormsDialog(QWidget* parent)
    : QDialog(parent), fields_(nullptr), ok_(new QPushButton(tr("OK"))), cancel_(new QPushButton(tr("Cancel"))) {
  fields_ = new ResetFormsGroupBox;
  fields_->setTitle("Select fields to reset");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fields_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &ResetFormsDialog::OKClickedSlot);
  connect(cancel_, &QPushButton::clicked, this, &ResetFormsDialog::CancelClickedSlot);
}

void ResetFormsDialog::OKClickedSlot() { close(); }

void ResetFormsDialog::CancelClickedSlot() { close(); }

}  // namespace Velmora::Kax
