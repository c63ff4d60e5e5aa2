/*
 * Keeps types_ parallel to the rows of the icon list, so a row number finds its icon type, and
 * holds the chosen type in iconType_ across rebuilds. A click sets that type and announces it;
 * code that selects a row does not.
 */
#include "Kax/Annotations/iconoptionsform.h"

#include <QListWidget>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"

namespace Velmora::Kax {

IconOptionsForm::IconOptionsForm(const IconTable& table, QWidget* parent, const QString& opacityPattern)
    : MarkupOptionsForm(Shape{.sliderMinimum = 1, .tabMinimumHeight = 221, .opacityPattern = opacityPattern},
                        parent),
      table_(table) {
  iconList_ = AddIconList();
  connect(iconList_, &QListWidget::itemClicked, this, &IconOptionsForm::EmitIconChanged);
}

void IconOptionsForm::AddIconType(int type) {
  if (types_.contains(type)) return;
  types_.append(type);
  new QListWidgetItem(QIcon(Annotations::CreateTintedIcon(table_.imagePath(type), GetColor())),
                      table_.text(type), iconList_);
}

void IconOptionsForm::SetIconType(int type) {
  iconType_ = type;
  const int row = int(types_.indexOf(type));
  if (row >= 0) iconList_->setCurrentRow(row);
}

int IconOptionsForm::GetIconTypeCode() const {
  const int row = iconList_->currentRow();
  // With no current row this returns iconType_, which need not have an entry in the list.
  return row >= 0 && row < types_.size() ? types_[row] : iconType_;
}

void IconOptionsForm::EmitIconChanged(QListWidgetItem*) {
  const int row = iconList_->currentRow();
  if (row < 0 || row >= types_.size()) return;
  iconType_ = types_[row];
  IconPicked(iconType_);
}

void IconOptionsForm::UpdateIcons() {
  // The list and types_ are cleared together; iconType_ survives, because only a click or
  // SetIconType changes it, and finds its row again afterwards.
  iconList_->clear();
  types_.clear();
  for (int type = 0; type < table_.count; ++type) AddIconType(type);
  SetIconType(iconType_);
}

}  // namespace Velmora::Kax
