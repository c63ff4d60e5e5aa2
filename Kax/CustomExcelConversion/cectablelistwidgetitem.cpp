/*
 * Holds the data behind the spreadsheet dialogs' lists and page range boxes, and finds tables
 * among the dialog items. A page range is written into a combo box entry as visible text plus
 * separate data, and both reading and selecting go through that data, so the text can change
 * freely. Table lookup first collects the tables of a page span and then searches them by id. The
 * results are pointers into the caller's vectors, valid only while those vectors are not changed.
 */
#include "Kax/CustomExcelConversion/cectablelistwidgetitem.h"

#include <QComboBox>
#include <QIcon>
#include <algorithm>

namespace Velmora::Kax {

CECTableListWidgetItem::CECTableListWidgetItem(const QString& text, quint32 page, quint64 section,
                                               QListWidget* view, int type)
    : QListWidgetItem(text, view, type), pageNo_(page), sectionNo_(section) {}

CECColumnListWidgetItem::CECColumnListWidgetItem(const QString& text, int lineIndex, int columnType,
                                                 bool edge, QListWidget* view, int type)
    : QListWidgetItem(text, view, type), lineIndex_(lineIndex), columnType_(columnType), edge_(edge) {}

CECColumnTypeListWidgetItem::CECColumnTypeListWidgetItem(const QString& text, int columnType,
                                                         QListWidget* view, int type)
    : QListWidgetItem(text, view, type), columnType_(columnType) {}

void AddCECPageRangeChoice(QComboBox* box, quint32 first, quint32 last) {
  const QString text =
      first == last ? QStringLiteral("%1").arg(first) : QStringLiteral("%1-%2").arg(first).arg(last);
  // The data holds both numbers even for a single page: page 5 shows "5" but stores "5 5", which
  // the reader needs to find its two parts.
  box->insertItem(box->count(), QIcon(), text, QStringLiteral("%1 %2").arg(first).arg(last));
}

bool ReadCECPageRangeChoice(const QComboBox* box, int index, quint32& first, quint32& last) {
  if (index < 0 || index >= box->count()) return false;
  const QStringList parts = box->itemData(index).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 2) return false;
  bool firstRead = false;
  bool lastRead = false;
  const uint a = parts[0].toUInt(&firstRead);
  const uint b = parts[1].toUInt(&lastRead);
  // The outputs are written only after all checks pass, so a failed read leaves the caller's
  // values untouched.
  if (!firstRead || !lastRead || a == 0 || b < a) return false;
  first = a;
  last = b;
  return true;
}

void SelectCECPageRangeChoice(QComboBox* box, const CEC::PageRange& range) {
  for (int i = 0; i < box->count(); ++i) {
    quint32 first = 0;
    quint32 last = 0;
    if (ReadCECPageRangeChoice(box, i, first, last) && first == range.first && last == range.last) {
      box->setCurrentIndex(i);
      return;
    }
  }
}

QVector<CEC::TableDialogItem*> CECTablesOfPages(QVector<CEC::PageRangeDialogItem>& items, quint32 first,
                                                quint32 last) {
  QVector<CEC::TableDialogItem*> tables;
  for (CEC::PageRangeDialogItem& item : items) {
    // Pages 3 to 8 against an item covering 5 to 12 leave 5 to 8. If the ranges do not meet, from
    // ends up above to and the item is skipped.
    const quint32 from = std::max(first, item.firstPage);
    const quint32 to = std::min(last, item.lastPage);
    if (from > to) continue;
    for (CEC::TableDialogItem& table : item.tables) {
      if (table.pageNumber >= from && table.pageNumber <= to) tables.append(&table);
    }
  }
  return tables;
}

CEC::TableDialogItem* FindCECTableItem(QVector<CEC::PageRangeDialogItem>& items, quint32 page,
                                       quint64 table) {
  for (CEC::TableDialogItem* entry : CECTablesOfPages(items, page, page)) {
    if (entry->tableId == table) return entry;
  }
  return nullptr;
}

}  // namespace Velmora::Kax
