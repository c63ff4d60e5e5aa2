#pragma once
// A cell of the attachments table that shows a time and sorts by it.
#include <QDateTime>
#include <QTableWidgetItem>

namespace Velmora::Kax {

class AttachmentTableTimeItem : public QTableWidgetItem {
 public:
  explicit AttachmentTableTimeItem(const QDateTime& time);

  QDateTime GetTime() const { return time_; }
  bool operator<(const QTableWidgetItem& other) const override;

 private:
  QDateTime time_;
};

}  // namespace Velmora::Kax
