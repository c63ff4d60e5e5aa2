/*
 * Lays out a fixed-size panel with a name editor, a check box and a link-styled label that swaps
 * its cursor as the pointer comes and goes. The constructor does the wiring: typing in the editor
 * runs a slot that clears its selection. The panel writes to no form field itself; callers reach
 * the widgets through the getters.
 */
#include "Kax/AcroForms/renameformfielddialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Kax {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) { setStyleSheet("QLabel { color: blue ;}"); }

void LinkLabel::enterEvent(QEnterEvent* event) {
  setCursor(Qt::PointingHandCursor);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  setCursor(Qt::ArrowCursor);
  QLabel::leaveEvent(event);
}

RenameFormFieldDialog::RenameFormFieldDialog(QWidget* parent)
    : QWidget(parent),
      nameLabel_(new QLabel(tr("Field name:"))),
      link_(new LinkLabel),
      nameEdit_(new QLineEdit),
      required_(new QCheckBox(tr("Required field"))) {
  setMinimumSize(220, 90);
  setMaximumSize(220, 90);
  // A sunken edge: black at the top and left, white at the bottom and right.
  nameEdit_->setStyleSheet(
      "QLineEdit { border-left: 1px solid black;}QLineEdit { border-top: 1px solid black;}"
      "QLineEdit { border-bottom: 1px solid white;}QLineEdit { border-right: 1px solid white;}");
  link_->setText("<U>All Properties</U>");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(required_);
  bottom->addSpacing(40);
  bottom->addWidget(link_);
  // The widgets are made without a parent. Installing this layout on the panel gives them one, so
  // they are destroyed with it.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(nameLabel_);
  layout->addWidget(nameEdit_);
  layout->addLayout(bottom);
  // textEdited comes from the user's edits and not from setText, so filling the editor from code
  // does not run the slot.
  connect(nameEdit_, &QLineEdit::textEdited, this, &RenameFormFieldDialog::DeselectLabelText);
}

void RenameFormFieldDialog::DeselectLabelText() { nameEdit_->deselect(); }

void RenameFormFieldDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::yellow);
}

}  // namespace Velmora::Kax
