#include "Kax/AcroForms/resetformsdialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora::Kax {

ResetFormsGroupBox::ResetFormsGroupBox(QWidget* parent) : QGroupBox(parent), list_(new QListWidget(this)) {
  list_->setFixedSize(200, 300);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(new QPushButton(tr("Deselect All")));
  buttons->addWidget(new QPushButton(tr("Select All")));
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
}

void ResetFormsGroupBox::ItemClicked(QListWidgetItem* item) {
  if (item) item->setCheckState(item->checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

ResetFormsDialog::ResetFormsDialog(QWidget* parent) : QDialog(parent), fields_(new ResetFormsGroupBox) {
  auto* ok = new QPushButton(tr("OK"));
  auto* cancel = new QPushButton(tr("Cancel"));
  fields_->setTitle("Select fields to reset");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fields_);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &ResetFormsDialog::OKClickedSlot);
  connect(cancel, &QPushButton::clicked, this, &ResetFormsDialog::CancelClickedSlot);
}

void ResetFormsDialog::OKClickedSlot() { close(); }

void ResetFormsDialog::CancelClickedSlot() { close(); }

}  // namespace Velmora::Kax
