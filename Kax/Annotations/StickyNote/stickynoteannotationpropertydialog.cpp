#include "Kax/Annotations/StickyNote/stickynoteannotationpropertydialog.h"

#include <QListWidget>

namespace Velmora::Kax {

StickyNoteAnnotationPropertyDialog::StickyNoteAnnotationPropertyDialog(QWidget* parent)
    : MarkupOptionsForm(
          Shape{
              .sliderMinimum = 1, .tabMinimumHeight = 221, .opacityPattern = QStringLiteral("100|\\d{0,2}")},
          parent) {
  iconList_ = AddIconList();
  connect(iconList_, &QListWidget::itemClicked, this, &StickyNoteAnnotationPropertyDialog::EmitIconChanged);
}

void StickyNoteAnnotationPropertyDialog::AddIcon(Annotations::STICKY_NOTE_ICON_TYPE type) {
  if (types_.contains(type)) return;
  types_.append(type);
  new QListWidgetItem(
      QIcon(Annotations::CreateTintedIcon(Annotations::StickyNoteIconImagePath(type), GetColor())),
      Annotations::StickyNoteIconText(type), iconList_);
}

void StickyNoteAnnotationPropertyDialog::SetIcon(Annotations::STICKY_NOTE_ICON_TYPE type) {
  iconType_ = type;
  const int row = int(types_.indexOf(type));
  if (row >= 0) iconList_->setCurrentRow(row);
}

Annotations::STICKY_NOTE_ICON_TYPE StickyNoteAnnotationPropertyDialog::GetIconType() const {
  const int row = iconList_->currentRow();
  return row >= 0 && row < types_.size() ? Annotations::STICKY_NOTE_ICON_TYPE(types_[row]) : iconType_;
}

void StickyNoteAnnotationPropertyDialog::EmitIconChanged(QListWidgetItem*) {
  // Rows are added in the order of the types, so a row number is its icon type.
  const int row = iconList_->currentRow();
  if (row < 0) return;
  iconType_ = Annotations::STICKY_NOTE_ICON_TYPE(row);
  emit IconChanged(iconType_);
}

void StickyNoteAnnotationPropertyDialog::UpdateIcons() {
  iconList_->clear();
  types_.clear();
  for (int type = 0; type < Annotations::kStickyNoteIconCount; ++type)
    AddIcon(Annotations::STICKY_NOTE_ICON_TYPE(type));
  SetIcon(iconType_);
}

}  // namespace Velmora::Kax
