/*
 * Shows a time as text but compares the stored time, because the text begins with the day's name
 * and would sort by that.
 */
#include "Kax/PreviewPanel/attachmenttabletimeitem.h"

namespace Velmora::Kax {

AttachmentTableTimeItem::AttachmentTableTimeItem(const QDateTime& time) : QTableWidgetItem(0), time_(time) {
  setText(time_.toString());
}

bool AttachmentTableTimeItem::operator<(const QTableWidgetItem& other) const {
  if (const auto* item = dynamic_cast<const AttachmentTableTimeItem*>(&other)) return time_ < item->time_;
  return QTableWidgetItem::operator<(other);
}

}  // namespace Velmora::Kax
