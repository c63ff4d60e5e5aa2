#pragma once
// A cell of the attachments table that shows a byte count with its unit ("120.56 KB") and
// sorts by the count.
#include <QString>
#include <QTableWidgetItem>

namespace Velmora::Kax {

class AttachmentTableSizeItem : public QTableWidgetItem {
 public:
  explicit AttachmentTableSizeItem(quint64 bytes);

  quint64 GetBytes() const { return bytes_; }
  bool operator<(const QTableWidgetItem& other) const override;
  // The count divided by 1024 while its whole part is 1024 or more (up to TB), cut (not
  // rounded) two digits after the point, then " B", " KB", " MB", " GB" or " TB".
  static QString SizeText(quint64 bytes);

 private:
  quint64 bytes_;
};

}  // namespace Velmora::Kax
