#pragma once
// The types of the custom spreadsheet structure that the pages and the editor share.
#include <QMetaType>
#include <cstdint>

namespace Velmora::Kax::CEC {

// First and last page number, from 1.
struct PageRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  bool operator==(const PageRange&) const = default;
};

enum LineType : int { RowLine = 1, ColumnLine = 2 };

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

}  // namespace Velmora::Kax::CEC

Q_DECLARE_METATYPE(Velmora::Kax::CEC::LineType)
Q_DECLARE_METATYPE(Velmora::Kax::CEC::ColumnType)
Q_DECLARE_METATYPE(Velmora::Kax::CEC::Tool)
