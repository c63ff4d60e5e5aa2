#pragma once
// The bands of a page in custom spreadsheet mode: a section is a horizontal band with its
// column lines and the settings its row lines are calculated with; a column line gives where a
// column begins and how its cells are written. Both are stored in conversion templates, in the
// current "Section"/"VertLine" form and read also in the two older "aVLines" forms.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/xml.h"

namespace Velmora::Tolk {

// The column types of a column line: the type of the column to its right.
enum ColumnType : std::int32_t { kColumnDefault = 0, kColumnText = 1, kColumnSkip = 2 };

struct VertLine {
  // x in whole points of the page as shown, from its left edge; not negative.
  std::int32_t Pos = 0;
  std::int32_t ColumnType = kColumnDefault;
  // Counted by the column-line recalculation; never stored.
  std::int32_t HitCount = 0;

  bool operator==(const VertLine&) const = default;

  // Orders by position; equal positions: ERR_WRONG_FORMAT with the position.
  static bool Compare(const VertLine& a, const VertLine& b);
  // Appends a "VertLine" element to `parent` (ERR_WRONG_PARAM when it is none). "ColumnType"
  // is left out for a Default column unless `all`.
  static bool Save(XML::Node parent, const VertLine& line, bool all);
  // False for a node that is none; a negative "Pos" or an unknown "ColumnType":
  // ERR_WRONG_FORMAT.
  static bool Load(XML::Node node, VertLine& line);
};

class Section {
 public:
  // A negative top: ERR_WRONG_PARAM with the top. No column lines, settings 0.
  explicit Section(std::int32_t top = 0);

  // Compares the whole band: top, column lines (hit counts too) and row-line settings.
  bool operator==(const Section&) const = default;

  // A new band at `top` whose only column line is a skipped one at 0.
  static std::shared_ptr<Section> MakeSkippedSection(std::int32_t top);
  // Orders by top; equal tops: ERR_WRONG_FORMAT with the top.
  static bool Compare(const std::shared_ptr<Section>& a, const std::shared_ptr<Section>& b);

  void Clear();
  // The column lines become the single skipped line at 0.
  void ResetToSkipped();
  // Every column skipped; a section without column lines: ERR_INCONSISTENCY.
  bool IsSkipped() const;
  // Drops each line that lies within 1 point of the line kept before it. Dropping a line at or
  // left of the key column ends the key-column calculation (mode 2 becomes 0).
  void RemoveCloseVertLines();

  // Appends a "Section" element to `parent` (ERR_WRONG_PARAM when it is none); without `all`
  // the row-line settings that are 0 are left out.
  bool Save(XML::Node parent, bool all) const;
  // Reads a "Section" element in place of this section; false for a node that is none.
  // Anything malformed: ERR_WRONG_FORMAT, leaving the section cleared or partly read.
  bool Load(XML::Node node);
  // The older forms: positions in "aVLines" and types ("D", "@", "-") in "aVLineTypes", both
  // separated by spaces. False without "aVLines".
  bool Load_7_0_CL(XML::Node node);
  bool Load_7_0_Server(XML::Node node);

  // Not negative; the first section of a page is at 0 and the tops increase.
  std::int32_t PosTop = 0;
  // Strictly increasing positions, the first at 0.
  std::vector<VertLine> VertLines;
  // 0 a row per text line, 1 rows at the page's horizontal rules, 2 rows at the entries of
  // the key column.
  std::int32_t HorLinesCalcMode = 0;
  // A column-line index, less than the number of lines while the mode is 2.
  std::int32_t HorLinesCalcKeyColumn = 0;
  std::int32_t HorLinesShift = 0;

 private:
  bool Load_7_0(XML::Node node, const char* function);
};

// Cuts `text` at runs of spaces into whole decimal integers, in order; any other token:
// ERR_WRONG_FORMAT.
void StrToArr(const std::u16string& text, std::vector<std::int32_t>& values);

}  // namespace Velmora::Tolk
