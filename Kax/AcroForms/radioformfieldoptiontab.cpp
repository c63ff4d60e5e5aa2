/*
 * Builds the hint and the three check boxes, and reports edits as differences from remembered
 * start values. SetValues has to run before the user edits, because it fills both the boxes and
 * the values that GetChangedProperties compares them with. Reading the changes does not move the
 * start values, so a second read gives the same keys again.
 */
#include "Kax/AcroForms/radioformfieldoptiontab.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Velmora::Kax {

RadioFormFieldGroupBox::RadioFormFieldGroupBox(QWidget* parent) : QGroupBox(parent) {
  const QString lines[] = {tr("To create a set of mutually exclusive radio\n"),
                           tr("buttons(i.e., where only one can be\n"),
                           tr("selected at a time), give the fields the same\n"),
                           tr("name but diferrrent button choices.")};
  // The first three pieces end in a line break, so the joined text takes four lines.
  auto* label = new QLabel(lines[0] + lines[1] + lines[2] + lines[3]);
  label->setAlignment(Qt::AlignCenter);
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const QString& line : lines) {
    const QRect box = metrics.boundingRect(line);
    // The right edge of a QRect is inclusive, hence the 1: left 0 and right 99 make a width of
    // 100.
    widest = std::max(widest, box.right() - box.left() + 1);
  }
  const QRect first = metrics.boundingRect(lines[0]);
  label->setMinimumWidth(widest);
  label->setMinimumHeight(5 * (first.bottom() - first.top() + 1));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(label);
}

RadioFormFieldOptionTab::RadioFormFieldOptionTab(QWidget* parent)
    : QWidget(parent),
      checked_(new QCheckBox(tr("Button is checked by default"))),
      unison_(new QCheckBox(tr("Buttons with the same name are selected in unison "))),
      noToggle_(new QCheckBox(tr("No toggle to off"))) {
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(10);
  int row = 0;
  for (QCheckBox* box : {checked_, unison_, noToggle_}) grid->addWidget(box, row++, 0, Qt::AlignLeft | Qt::AlignVCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addSpacing(15);
  // The boxes were created without a parent; joining the tab's layout makes them its children, so
  // the tab deletes them.
  layout->addLayout(grid);
  layout->addSpacing(15);
  layout->addWidget(new RadioFormFieldGroupBox);
  adjustSize();
}

void RadioFormFieldOptionTab::SetValues(bool checked, bool unison, bool noToggleOff) {
  initialChecked_ = checked;
  initialUnison_ = unison;
  initialNoToggleOff_ = noToggleOff;
  checked_->setChecked(checked);
  unison_->setChecked(unison);
  noToggle_->setChecked(noToggleOff);
}

void RadioFormFieldOptionTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  // With a start value of false, a ticked box inserts true; ticked and cleared again, it inserts
  // nothing.
  if (checked_->isChecked() != initialChecked_) properties.insert("RadioChecked", checked_->isChecked());
  if (unison_->isChecked() != initialUnison_) properties.insert("RadioUnison", unison_->isChecked());
  if (noToggle_->isChecked() != initialNoToggleOff_) properties.insert("RadioNoToggleOff", noToggle_->isChecked());
}

void RadioFormFieldOptionTab::EnableAllWidgets(bool enabled) { setEnabled(enabled); }

}  // namespace Velmora::Kax
