/*
 * Keeps patterns_ and the combo box entries parallel, so an entry's index finds its pattern;
 * entries must enter the box through Add alone.
 */
#include "Kax/Annotations/dashpatternbox.h"

#include <QComboBox>
#include <QIcon>

#include "Kax/Annotations/dashlineimagegenerator.h"

namespace Velmora::Kax {

void DashPatternBox::Add(const DashPattern& pattern) {
  patterns_.append(pattern);
  // The sample is drawn at the box's size at this moment, so the box needs its geometry first.
  box_->addItem(QIcon(DashLineImageGenerator::GeneratePixmap(pattern, box_->size())), QString());
}

void DashPatternBox::Select(const DashPattern& pattern) {
  const qsizetype found = patterns_.indexOf(pattern);
  if (found >= 0) {
    box_->setCurrentIndex(int(found));
    return;
  }
  Add(pattern);
  box_->setCurrentIndex(box_->count() - 1);
}

bool DashPatternBox::At(int index, DashPattern* pattern) const {
  if (index < 0 || index >= patterns_.size()) return false;
  *pattern = patterns_[index];
  return true;
}

}  // namespace Velmora::Kax
