#pragma once
// The list items of the custom spreadsheet dialogs: a table of a page, a column of a table (by
// its column line index, with its type and whether it is the table's first or last column) and
// a column type to choose.
#include <QListWidgetItem>
#include <QVector>

#include "Kax/Wrappers/cectypes.h"

class QComboBox;

namespace Velmora::Kax {

class CECTableListWidgetItem : public QListWidgetItem {
 public:
  CECTableListWidgetItem(const QString& text, quint32 page, quint64 section, QListWidget* view = nullptr,
                         int type = 0);

  quint32 GetPageNo() const { return pageNo_; }
  quint64 GetSectionNo() const { return sectionNo_; }

 private:
  quint32 pageNo_;
  quint64 sectionNo_;
};

class CECColumnListWidgetItem : public QListWidgetItem {
 public:
  CECColumnListWidgetItem(const QString& text, int lineIndex, int columnType, bool edge,
                          QListWidget* view = nullptr, int type = 0);

  int GetColumnLineIndex() const { return lineIndex_; }
  int GetColumnType() const { return columnType_; }
  void SetColumnType(int columnType) { columnType_ = columnType; }
  bool IsEdge() const { return edge_; }

 private:
  int lineIndex_;
  int columnType_;
  bool edge_;
};

class CECColumnTypeListWidgetItem : public QListWidgetItem {
 public:
  CECColumnTypeListWidgetItem(const QString& text, int columnType, QListWidget* view = nullptr, int type = 0);

  int GetColumnType() const { return columnType_; }

 private:
  int columnType_;
};

// The page range choices of the dialogs: the text is the page alone or "first-last", the data
// "first last". Reading a choice fails unless the data holds two whole numbers a and b with
// a not 0 and b not below a.
void AddCECPageRangeChoice(QComboBox* box, quint32 first, quint32 last);
bool ReadCECPageRangeChoice(const QComboBox* box, int index, quint32& first, quint32& last);
// Selects the first choice that reads as `range`; later ones are not looked at.
void SelectCECPageRangeChoice(QComboBox* box, const CEC::PageRange& range);

// The tables of the items whose pages lie from `first` to `last` (each item's span clamped to
// its own range), in item order; they point into `items`.
QVector<CEC::TableDialogItem*> CECTablesOfPages(QVector<CEC::PageRangeDialogItem>& items, quint32 first,
                                                quint32 last);
// The first of those tables on `page` with the table id `table`, or null.
CEC::TableDialogItem* FindCECTableItem(QVector<CEC::PageRangeDialogItem>& items, quint32 page, quint64 table);

}  // namespace Velmora::Kax
