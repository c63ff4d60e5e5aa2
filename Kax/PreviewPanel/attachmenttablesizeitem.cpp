/*
 * Shows a byte count as short text but keeps the number for sorting, as text order would put "10
 * KB" before "9 B".
 */
#include "Kax/PreviewPanel/attachmenttablesizeitem.h"

#include <QVariant>
#include <cmath>

namespace Velmora::Kax {

AttachmentTableSizeItem::AttachmentTableSizeItem(quint64 bytes) : QTableWidgetItem(0), bytes_(bytes) {
  setText(SizeText(bytes_));
}

bool AttachmentTableSizeItem::operator<(const QTableWidgetItem& other) const {
  if (const auto* item = dynamic_cast<const AttachmentTableSizeItem*>(&other)) return bytes_ < item->bytes_;
  return QTableWidgetItem::operator<(other);
}

QString AttachmentTableSizeItem::SizeText(quint64 bytes) {
  static const char* const kUnits[] = {" B", " KB", " MB", " GB", " TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // 1023 stays in bytes and 1024 becomes "1 KB"; the bound of 4 keeps the index inside the unit
  // table.
  while (unit < 4 && std::floor(value) >= 1024) {
    value /= 1024;
    ++unit;
  }
  QString text = QVariant(value).toString();
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  // 123456 bytes are 120.5625 KB and show as "120.56 KB"; shorter fractions are left whole.
  if (point >= 0) text.truncate(point + 3);
  return text + QLatin1String(kUnits[unit]);
}

}  // namespace Velmora::Kax
