// The row range of a section's table and the column lines placed between its columns.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/document/page.h"
#include "engine/document/section.h"
#include "engine/layout/token.h"
#include "engine/writers/spreadsheet/sectioncolumns.h"
#include "engine/writers/spreadsheet/sectioncolumns_internal.h"

namespace Velmora::Tolk {

// Works out which rows of a section belong to its table and where the lines between its columns
// go. The row functions walk the token list and give -1 when no token fits, except LastTableRow,
// which then gives 0. Their row numbers bound the tokens PlaceColumnLines weighs when it shifts a
// line off the text; SnapToVerticalLine may then move the line onto a long drawn rule.
// LastTableRow takes the row of the last fitting token as the last row, so it needs the tokens in
// row order.
std::int32_t LastTableRow(const SectionColumnsContext& context, Token* first, SectionBand band) {
  std::int32_t last = 0, grew = 0, previous = 0;
  for (const Token* t = first; t; t = t->next) {
    if (!IsSectionToken(*t, band)) continue;
    if (t->lineIndex > previous) ++grew;
    previous = t->lineIndex;
    last = t->lineIndex;
  }
  // Once the row number has risen at least twice, the bottom row is left out: with rows 1 to 5 the
  // result is 4.
  std::int32_t result = grew >= 2 && last >= 2 ? last - 1 : last;
  // The search for a page number makes sense just for a band that ends at the page bottom or has
  // no bottom set.
  if (band.bottom >= 0 && (!context.page || band.bottom != double(context.page->GetHeight(false)))) return result;
  for (const Token* t = first; t; t = t->next) {
    if (!IsSectionToken(*t, band) || t->lineIndex != last - 1) continue;
    if (t->text.find(u"page") != std::u16string::npos || t->text.find(u"Page") != std::u16string::npos ||
        t->text.find(u"PAGE") != std::u16string::npos) {
      // With a last row of 5 and "Page" in row 4, the table ends at row 3.
      result = last - 2;
    }
  }
  return result;
}

std::int32_t FirstTableRow(Token* first, SectionBand band) {
  std::int32_t row = -1;
  for (const Token* t = first; t; t = t->next) {
    if (IsSectionToken(*t, band) && (row < 0 || t->lineIndex < row)) row = t->lineIndex;
  }
  return row;
}

std::int32_t LowestTokenBottom(Token* first) {
  double bottom = -1;
  bool any = false;
  for (const Token* t = first; t; t = t->next) {
    if (!IsSectionToken(*t, {})) continue;
    bottom = any ? std::max(bottom, double(t->baseline)) : double(t->baseline);
    any = true;
  }
  return any ? static_cast<std::int32_t>(bottom) : -1;
}

// Takes the first token of the row in list order, not the highest one, and cuts the fraction off.
std::int32_t RowTop(Token* first, std::int32_t row) {
  for (const Token* t = first; t; t = t->next) {
    if (IsSectionToken(*t, {}) && t->lineIndex == row) return static_cast<std::int32_t>(t->top);
  }
  return -1;
}

std::int32_t RowBottom(Token* first, std::int32_t row) {
  for (const Token* t = first; t; t = t->next) {
    if (IsSectionToken(*t, {}) && t->lineIndex == row) return static_cast<std::int32_t>(t->baseline);
  }
  return -1;
}

// Leaves x alone unless the long rules between fromX and toX agree. Rules at 150 and 151.5 give
// 151; rules at 150 and 160 are ambiguous and change nothing.
void SnapToVerticalLine(const SectionColumnsContext& context, double fromX, double toX, std::int32_t& x) {
  Page* page = context.page;
  if (!page) return;
  const auto count = static_cast<std::size_t>(
      std::min<std::int32_t>(page->VertGraphicLineCount, static_cast<std::int32_t>(page->VertGraphicLines.size())));
  bool found = false;
  double c = 0;
  for (std::size_t l = 0; l < count; ++l) {
    const GraphicLine& line = page->VertGraphicLines[l];
    if (line.position < fromX || line.position > toX || !(std::fabs(line.end - line.start) > 200)) continue;
    if (found && std::fabs(line.position - c) > 2) return;
    c = line.position;
    found = true;
  }
  if (found) x = static_cast<std::int32_t>(c);
}

std::int32_t PlaceColumnLines(const SectionColumnsContext& context, const ColumnList& columns,
                              const ColumnList& detected, std::int32_t firstRow, std::int32_t lastRow, Token* first,
                              bool firstOnly, Section* section) {
  const std::size_t count = columns.Count();
  if (!firstOnly && section) section->VertLines.assign(count, VertLine{0, 0, 0});
  std::vector<const Token*> tokens;
  for (const Token* t = first; t; t = t->next) {
    if (IsSectionToken(*t, {}) && !t->isExcluded && t->lineIndex >= firstRow && t->lineIndex <= lastRow)
      tokens.push_back(t);
  }
  const bool manyRules = context.page && context.page->VertGraphicLineCount > 2;
  for (std::size_t i = 1; i < count; ++i) {
    std::size_t boundary = 0;
    for (std::size_t j = 1; j < detected.Count(); ++j) {
      // Looks for the detected gap that encloses this working gap, with 1 unit of slack. Without
      // one the line stays in the middle and is not tested against the text.
      if (detected.ends[j - 1] <= columns.ends[i - 1] + 1 && detected.starts[j] >= columns.starts[i] - 1) {
        boundary = j;
        break;
      }
    }
    // A column ending at 100 and the next starting at 141 give 120.
    std::int32_t x = static_cast<std::int32_t>(columns.starts[i] + columns.ends[i - 1]) / 2;
    if (boundary > 0) {
      std::int32_t previousCrossing = -1;
      for (;;) {
        const double limit = std::min(double(detected.starts[boundary]), double(columns.starts[i]));
        if (!(detected.ends[boundary - 1] < x && double(x) < limit - 1)) break;
        // The step comes before the test, so even a gap no token crosses moves the line from 120
        // to 121.
        ++x;
        std::int32_t leftHeavy = 0, rightHeavy = 0, crossing = 0;
        double leftDistance = std::numeric_limits<double>::infinity();
        double rightDistance = std::numeric_limits<double>::infinity();
        for (const Token* t : tokens) {
          const double left = t->left, right = t->right, width = right - left;
          const bool crosses = left < x && x < right;
          if (crosses && left + 0.67 * width < x) ++leftHeavy;
          if (left < x && left + 0.33 * width > x) ++rightHeavy;
          if (!crosses) continue;
          ++crossing;
          const double toLeft = t->GetDistanceToCharEdge(x, -1);
          const double toRight = t->GetDistanceToCharEdge(x, 1);
          if (toLeft >= 0) leftDistance = std::min(leftDistance, toLeft);
          if (toRight >= 0) rightDistance = std::min(rightDistance, toRight);
        }
        // One more step would cut more tokens than the last position did, so the line goes back
        // and stays there.
        if (previousCrossing >= 0 && previousCrossing < crossing) {
          --x;
          break;
        }
        previousCrossing = crossing;
        // Goes on to the right while a token is cut and the nearest character edge there is more
        // than 5 units closer than the one to the left.
        const bool keepCutting = crossing > 0 && rightDistance < leftDistance - 5;
        const bool leaning = crossing == 0 && rightHeavy == 0 && leftHeavy > 0;
        if (!keepCutting && !leaning) break;
      }
    }
    // Done last so that a drawn rule wins over the position found from the text.
    if (manyRules) SnapToVerticalLine(context, columns.ends[i - 1], columns.starts[i], x);
    if (firstOnly) return x;
    if (section) section->VertLines[i].Pos = x;
  }
  return 0;
}

}  // namespace Velmora::Tolk
