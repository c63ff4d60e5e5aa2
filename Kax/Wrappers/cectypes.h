#pragma once
// The types of the custom spreadsheet structure that the pages and the editor share.
#include <QMetaType>
#include <QString>
#include <QVector>
#include <cstdint>

namespace Velmora::Kax::CEC {

// First and last page number, from 1.
struct PageRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  bool operator==(const PageRange&) const = default;
};

// Which edge of a table a line operation addresses; bit values.
enum LineType : int { RowLine = 1, ColumnLine = 2, SectionTop = 4, SectionBottom = 8 };

// A section whose column lines are all of the skip type is left out of the conversion.
enum ColumnType : int { ColumnDefault = 0, ColumnText = 1, ColumnSkip = 2 };

enum SplitMode : int { SplitMode0 = 0, SplitMode1 = 1, SplitMode2 = 2, SplitMode3 = 3, SplitMode4 = 4 };

// The editor's current tool; NoTool before one is chosen and after the mode ends.
enum Tool : int {
  DrawTable = 0,
  AddColumns = 1,
  AddRows = 2,
  EraseColumnLine = 3,
  EraseRowLine = 4,
  RemoveColumn = 5,
  RemoveRow = 6,
  DeleteTable = 7,
  EditFooter = 8,
  EditHeader = 9,
  NoTool = 10,
};

// One column of a table as the row and column settings show it.
struct ColumnDialogItem {
  int lineIndex = 0;  // the vertical line that starts the column
  int columnType = ColumnDefault;
  bool edge = false;  // the first or the last column of the table
};

// One table (a section that is not skipped) of a page range.
struct TableDialogItem {
  QString name;  // "Table  n", counting the range's tables from 1
  quint64 tableId = 0;
  quint32 pageNumber = 0;
  QVector<ColumnDialogItem> columns;
  int rowCalculationMode = 0;  // 0 standard, 1 the document's row lines, 2 key column
  double shift = 0;
  qint64 keyColumn = -1;  // only with the key-column mode
};

// The tables of one page range.
struct PageRangeDialogItem {
  quint32 firstPage = 0;
  quint32 lastPage = 0;
  QVector<TableDialogItem> tables;
};

}  // namespace Velmora::Kax::CEC

Q_DECLARE_METATYPE(Velmora::Kax::CEC::LineType)
Q_DECLARE_METATYPE(Velmora::Kax::CEC::ColumnType)
Q_DECLARE_METATYPE(Velmora::Kax::CEC::Tool)
Q_DECLARE_METATYPE(Velmora::Kax::CEC::SplitMode)
Q_DECLARE_METATYPE(Velmora::Kax::CEC::PageRange)
Q_DECLARE_METATYPE(Velmora::Kax::CEC::PageRangeDialogItem)
