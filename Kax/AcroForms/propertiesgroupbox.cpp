/*
 * Builds the box with two combo boxes and two check boxes and lays them out in a two-row grid. The
 * constructor only fills in the choices; the values of a field are set from outside through the
 * getters. The controls are made without a parent and get this box as theirs when the layouts are
 * installed, so it deletes them.
 */
#include "Kax/AcroForms/propertiesgroupbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace Velmora::Kax {

PropertiesGroupBox::PropertiesGroupBox(QWidget* parent)
    : QGroupBox(parent),
      visibility_(new QComboBox),
      orientation_(new QComboBox),
      readOnly_(new QCheckBox(tr("Read Only"))),
      required_(new QCheckBox(tr("Required"))) {
  const QString visible = tr("Visible"), hidden = tr("Hidden");
  visibility_->addItems({visible, hidden});
  // The longer word sets the width, with room for five more characters: in English "Visible" has
  // 7, so the box holds at least 12.
  visibility_->setMinimumContentsLength(int(std::max(visible.size(), hidden.size())) + 5);
  orientation_->addItems({"0", "90", "180", "270"});
  orientation_->setMinimumContentsLength(5);
  // The field items carry no orientation: the box only shows it.
  orientation_->setEnabled(false);
  auto* orientationRow = new QHBoxLayout;
  orientationRow->addWidget(orientation_);
  orientationRow->addSpacing(7);
  orientationRow->addWidget(new QLabel(tr("degrees")), 0, Qt::AlignLeft | Qt::AlignTop);
  auto* grid = new QGridLayout(this);
  grid->setVerticalSpacing(10);
  auto* spacer = new QWidget;
  grid->addWidget(new QLabel(tr("Form Field:")), 0, 0, Qt::AlignRight);
  grid->addWidget(visibility_, 0, 1);
  // The empty widget spans both rows of column 2, between the combo boxes and the check boxes.
  grid->addWidget(spacer, 0, 2, 2, 1);
  grid->addWidget(readOnly_, 0, 3);
  grid->addWidget(new QLabel(tr("Orientation:")), 1, 0, Qt::AlignRight);
  grid->addLayout(orientationRow, 1, 1);
  grid->addWidget(required_, 1, 3);
}

}  // namespace Velmora::Kax
