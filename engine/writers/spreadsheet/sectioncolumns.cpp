/*
 * Finds the column extents of a table by walking its rows and merging each row's text intervals
 * with those of the row before, which serve as a template. DetectSectionColumns builds one token
 * index and shares it with the merge, the look-ahead into lower rows and the gap test. Whenever a
 * row ends, its merge competes with the best result so far, and after the last row a merged winner
 * may still be corrected against its neighbouring rows and the page's rules. The walk also trims
 * the edges of live tokens, so its order matters: later steps read the moved edges.
 */
#include "engine/writers/spreadsheet/sectioncolumns.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/spreadsheet/cellreference.h"
#include "engine/writers/spreadsheet/sectioncolumns_internal.h"
#include "engine/writers/spreadsheet/tokengrid.h"

namespace Velmora::Tolk {

// The two vectors run in parallel, so each change to one must be made to the other.
bool ColumnList::Add(float start, float end) {
  if (Full()) return false;
  starts.push_back(start);
  ends.push_back(end);
  return true;
}

bool ColumnList::Insert(std::size_t index, float start, float end) {
  if (Full()) return false;
  // An index past the end appends.
  index = std::min(index, starts.size());
  starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(index), start);
  ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(index), end);
  return true;
}

void ColumnList::Erase(std::size_t index) {
  if (index >= starts.size()) return;
  starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(index));
  ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(index));
}

void ColumnList::JoinWithNext(std::size_t index) {
  if (index + 1 >= starts.size()) return;
  // Columns 10-20 and 30-40 become 10-40; the gap between them is swallowed. The last column has
  // no successor and stays as it is.
  ends[index] = ends[index + 1];
  Erase(index + 1);
}

void ColumnList::Clear() {
  starts.clear();
  ends.clear();
}

// Rows count from 1, so a token with row 0 or less belongs to no row. Both edges of the band are
// inclusive.
bool IsSectionToken(const Token& token, SectionBand band) {
  if (!IsGridWordToken(token) || token.lineIndex <= 0) return false;
  if (band.bottom < 0) return true;
  const double middle = SectionMiddle(token);
  return middle >= band.top && middle <= band.bottom;
}

SectionTokenIndex::SectionTokenIndex(Token* first) {
  std::int32_t previous = 0;
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t) || t->lineIndex <= 0) continue;
    // One step back in the row numbers is enough to rule out binary search for the whole list;
    // equal neighbours are fine.
    if (t->lineIndex < previous) increasing_ = false;
    previous = t->lineIndex;
    tokens_.push_back(t);
  }
}

std::pair<std::size_t, std::size_t> SectionTokenIndex::Rows(std::int32_t lo, std::int32_t hi) const {
  // Without ordered rows the answer is the full range, which is why callers test lineIndex again
  // on each token they visit.
  if (!increasing_) return {0, tokens_.size()};
  const auto begin = std::lower_bound(tokens_.begin(), tokens_.end(), lo,
                                      [](const Token* t, std::int32_t row) { return t->lineIndex < row; });
  const auto end = std::upper_bound(begin, tokens_.end(), hi,
                                    [](std::int32_t row, const Token* t) { return row < t->lineIndex; });
  return {static_cast<std::size_t>(begin - tokens_.begin()), static_cast<std::size_t>(end - tokens_.begin())};
}

double SectionMiddle(const Token& token) { return (double(token.top) + token.baseline) / 2; }

bool IsSkippedSectionText(const Token& token) {
  return token.text.empty() || (token.text.size() == 1 && IsLeaderChar(token.text[0]));
}

// Kind 2 results are accepted just for OCR pages; elsewhere kind 1 is required.
bool IsSectionNumber(const SectionColumnsContext& context, const std::u16string& text) {
  const int kind = ClassifyNumericText(text, context.options->GetTrailMinusesExcel(), 0,
                                       context.options->GetEuropNumbers());
  return kind == 1 || (context.ocrPage && kind == 2);
}

// Tests the columns' own gaps first and then looks for support in the rows around `row`. With
// ratio 0.15, columns 0-40 and 50-100 have 90 of ink and a gap of 10, short of the 13.5 needed, so
// the other rows decide. Fewer than two columns have no gap to doubt and pass.
bool GapsLookLikeColumns(const SectionTokenIndex& index, const ColumnList& columns, std::int32_t row,
                         std::int32_t rowsAbove, double ratio, SectionBand band) {
  const std::size_t count = columns.Count();
  if (count < 2) return true;
  double ink = 0, gaps = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ink += double(columns.ends[i]) - columns.starts[i];
    if (i > 0) gaps += double(columns.starts[i]) - columns.ends[i - 1];
  }
  if (gaps >= ratio * ink) return true;
  const std::int32_t lo = row - rowsAbove;
  const std::int32_t hi = row + 5;
  // A supporting row needs more tokens inside columns than this: at least 2 for three columns, at
  // least 4 for five.
  const double enough = std::max(static_cast<double>(count) - 2, 1.0);
  std::int32_t current = -1;
  double rowInk = 0, rowGaps = 0, inside = 0;
  const Token* previous = nullptr;
  const auto [from, to] = index.Rows(lo, hi);
  const std::vector<Token*>& tokens = index.Tokens();
  for (std::size_t k = from; k < to; ++k) {
    const Token& t = *tokens[k];
    // The row under test is left out, since it produced the columns and cannot confirm them.
    if (t.lineIndex < lo || t.lineIndex > hi || t.lineIndex == row) continue;
    if (!IsSectionToken(t, band) || IsSkippedSectionText(t)) continue;
    if (t.lineIndex != current) {
      if (current != -1 && (rowGaps > ratio * rowInk || inside > enough)) return true;
      current = t.lineIndex;
      rowInk = rowGaps = inside = 0;
      previous = nullptr;
    }
    rowInk += double(t.right) - t.left;
    if (previous) rowGaps += double(t.left) - previous->right;
    previous = &t;
    for (std::size_t i = 0; i < count; ++i) {
      if (t.left >= columns.starts[i] && t.right <= columns.ends[i]) {
        ++inside;
        break;
      }
    }
  }
  return false;
}

// Builds an index for a single question; code that asks repeatedly should keep one index and call
// the other overload.
bool GapsLookLikeColumns(Token* first, const ColumnList& columns, std::int32_t row, std::int32_t rowsAbove,
                         double ratio, SectionBand band) {
  const SectionTokenIndex index(first);
  return GapsLookLikeColumns(index, columns, row, rowsAbove, ratio, band);
}

// Answers whether the span from columnStart to rowEnd can be treated as one column, judged by the
// tokens below that lie wholly inside it. One contradicting token ends the scan with false, and
// true needs at least one token in favour, so an empty stretch below gives false. SectionMergeRows
// widens its last column on true.
bool ColumnsHoldInRowsBelow(const SectionColumnsContext& context, const SectionTokenIndex& index,
                            float columnStart, float columnEnd, float rowEnd, std::int32_t currentRow,
                            SectionBand band) {
  const std::vector<Token*>& tokens = index.Tokens();
  // The tokens of the row above the current one, for the texts that the rows below repeat.
  const auto [aboveFrom, aboveTo] = index.Rows(currentRow - 1, currentRow - 1);
  bool result = false;
  std::int32_t row = -1;
  std::int32_t seen = 0;
  const auto [from, to] = index.Rows(currentRow + 1, INT32_MAX);
  for (std::size_t k = from; k < to; ++k) {
    const Token& t = *tokens[k];
    if (t.lineIndex <= currentRow || IsSkippedSectionText(t)) continue;
    if (band.bottom >= 0 && SectionMiddle(t) > band.bottom) continue;
    if (t.left < columnStart || t.right > rowEnd) continue;
    if (t.lineIndex != row) {
      row = t.lineIndex;
      seen = 0;
    }
    ++seen;
    const bool number = IsSectionNumber(context, t.text);
    if (seen == 1) {
      // A row whose first token in the span starts beyond the old column speaks for the wider one.
      if (t.left > columnEnd) {
        result = true;
        continue;
      }
      if (number) {
        // A leading number must reach the right edge within 2 units. With rowEnd 200, one ending
        // at 170 rejects the wider column and one ending at 199 supports it.
        if (double(t.right) <= double(rowEnd) - 2) return false;
        result = true;
        continue;
      }
    } else if (number) {
      // A number after another token in the same row shows two separate cells, so the span must
      // stay split.
      return false;
    }
    // A text: it must repeat the start of the text above it in the row above the current one.
    const Token* match = nullptr;
    for (std::size_t a = aboveFrom; a < aboveTo; ++a) {
      const Token& u = *tokens[a];
      if (u.lineIndex != currentRow - 1) continue;
      // The text above may start up to 2 units left of the column and end up to three character
      // widths beyond this text.
      if (double(u.left) > double(columnStart) - 2 && double(u.right) < double(t.right) + 3.0 * t.charWidth) {
        match = &u;
        break;
      }
    }
    if (!match) {
      result = true;
      continue;
    }
    // Up to three leading characters are compared, fewer when the text above is shorter. Agreement
    // leaves the result as it was; it does not count as support.
    const std::size_t n = std::min<std::size_t>(3, match->text.size());
    if (t.text.size() < n || t.text.compare(0, n, match->text, 0, n) != 0) return false;
  }
  return result;
}

bool ColumnsHoldInRowsBelow(const SectionColumnsContext& context, Token* first, float columnStart,
                            float columnEnd, float rowEnd, std::int32_t currentRow, SectionBand band) {
  const SectionTokenIndex index(first);
  return ColumnsHoldInRowsBelow(context, index, columnStart, columnEnd, rowEnd, currentRow, band);
}

namespace {

// The row being finished by the detection.
struct DetectionRow {
  std::int32_t index = -1;
  ColumnList intervals;
  std::array<bool, kMaxSectionColumns> numeric{};
  std::int32_t separated = 0;
  std::int32_t dates = 0;

  // The numeric flags need no clearing: each is written when its interval is added, and flags past
  // the interval count are not read.
  void Reset() {
    index = -1;
    intervals.Clear();
    separated = dates = 0;
  }
};

// A number written with grouping or decimal separators.
bool SectionSeparatedNumber(const SectionColumnsContext& context, const std::u16string& text) {
  const bool trail = context.options->GetTrailMinusesExcel();
  if (context.options->GetEuropNumbers()) {
    const std::int32_t grouped = IsEuropeanGroupedNumber(text);
    return grouped >= 1 && (grouped == 2 || HasDecimalSeparator(text, trail, 0, true));
  }
  return HasDecimalSeparator(text, trail, 0, false) || text.find(u',') != std::u16string::npos;
}

// Merges the template with the row's intervals, every gap of either becoming a column boundary;
// false when the merge would pass the list's limit.
bool SectionMergeRows(const SectionColumnsContext& context, const SectionTokenIndex& index, const ColumnList& p,
                      const DetectionRow& row, SectionBand band, ColumnList& merged) {
  const ColumnList& r = row.intervals;
  const std::size_t pc = p.Count(), rc = r.Count();
  const bool separateEqualSigns = context.options->GetSeparateEqualSigns();
  std::size_t i = 0, j = 0;
  bool haveEnd = false;
  float end = 0;
  const auto add = [&](float start, float finish) {
    merged.Add(start, finish);
    end = finish;
    haveEnd = true;
  };
  // The row's column j widens the last merged column when `mayWiden` and the rows below keep
  // the wider column; else it is added.
  const auto widenOrAdd = [&](bool mayWiden) {
    if (merged.Count() > 0 && mayWiden &&
        ColumnsHoldInRowsBelow(context, index, merged.starts.back(), merged.ends.back(), r.ends[j], row.index, band)) {
      merged.ends.back() = r.ends[j];
      end = r.ends[j];
    } else {
      add(r.starts[j], r.ends[j]);
    }
  };
  while (i < pc || j < rc) {
    // Stopping here while input remains means that the additions below cannot hit a full list and
    // lose a column silently.
    if (merged.Count() >= kMaxSectionColumns - 1) return false;
    if (i >= pc) {
      widenOrAdd(!separateEqualSigns);
      ++j;
      continue;
    }
    if (j >= rc) {
      add(p.starts[i], p.ends[i]);
      ++i;
      continue;
    }
    // A column that starts at or before the last merged end has been partly used already; only its
    // rest is still to be placed.
    const bool pAfter = !haveEnd || p.starts[i] > end;
    const bool rAfter = !haveEnd || r.starts[j] > end;
    float start = r.starts[j];
    if (pAfter && rAfter) {
      start = std::min(p.starts[i], r.starts[j]);
      if (r.ends[j] < p.starts[i]) {
        // The row's interval lies wholly left of the template column. Only a number may be
        // absorbed by the column before it; text opens a column of its own.
        widenOrAdd(row.numeric[j]);
        ++j;
        continue;
      }
      if (p.ends[i] < r.starts[j]) {
        add(p.starts[i], p.ends[i]);
        ++i;
        continue;
      }
    } else if (pAfter) {
      start = p.starts[i];
    }
    const float larger = std::max(p.ends[i], r.ends[j]);
    float finish = std::min(p.ends[i], r.ends[j]);
    // When another column starts within the longer of the two, the merged column ends at the
    // nearer end so that this gap survives; otherwise it takes the farther end.
    const bool nextP = i + 1 < pc && p.starts[i + 1] <= larger;
    const bool nextR = j + 1 < rc && r.starts[j + 1] <= larger;
    if (!nextP && !nextR) finish = larger;
    add(start, finish);
    // An input is finished once the merged column covers its end. The longer one stays current and
    // meets the next interval of the other list.
    if (p.ends[i] <= finish) ++i;
    if (r.ends[j] <= finish) ++j;
  }
  return true;
}

// The tokens of `row` in list order.
std::vector<Token*> SectionRowTokens(const SectionTokenIndex& index, std::int32_t row, SectionBand band) {
  std::vector<Token*> out;
  const auto [from, to] = index.Rows(row, row);
  for (std::size_t k = from; k < to; ++k) {
    Token* t = index.Tokens()[k];
    if (t->lineIndex == row && IsSectionToken(*t, band) && !IsSkippedSectionText(*t)) out.push_back(t);
  }
  return out;
}

// Allows 1 unit of slack on both sides. An index past the last column is simply false, so callers
// may ask about m + 1.
bool SectionInside(const Token& t, const ColumnList& columns, std::size_t m) {
  return m < columns.Count() && t.left >= columns.starts[m] - 1 && t.right <= columns.ends[m] + 1;
}

// The checks of the best result against the rows around it and the page's rules.
void SectionCheckBest(const SectionColumnsContext& context, const SectionTokenIndex& index, DetectedColumns& best,
                      SectionBand band, std::int32_t lineLimit, double leftmost, double rightmost) {
  Page& page = *context.page;
  const std::int32_t b = best.bestRow;
  ColumnList& columns = best.columns;
  const std::vector<Token*> above = SectionRowTokens(index, b - 1, band);
  const std::vector<Token*> here = SectionRowTokens(index, b, band);
  const std::vector<Token*> below = SectionRowTokens(index, b + 1, band);
  const auto extent = [](const std::vector<Token*>& row, double& top, double& bottom) {
    // An empty row keeps these extremes, so a comparison with a missing row above or below always
    // passes.
    top = 1e30;
    bottom = -1e30;
    for (const Token* t : row) {
      top = std::min(top, double(t->top));
      bottom = std::max(bottom, double(t->baseline));
    }
  };
  // Boxed header row: long rules just above and just below row B.
  {
    // Row B's own intervals, with overlapping tokens fused, to replace the merged columns if the
    // row turns out to be boxed.
    ColumnList own;
    for (const Token* t : here) {
      if (own.Count() > 0 && own.ends.back() >= t->left) {
        own.ends.back() = std::max(own.ends.back(), t->right);
      } else if (!own.Add(t->left, t->right)) {
        break;
      }
    }
    double aboveTop, aboveBottom, hereTop, hereBottom, belowTop, belowBottom;
    extent(above, aboveTop, aboveBottom);
    extent(here, hereTop, hereBottom);
    extent(below, belowTop, belowBottom);
    const double minLength = context.options->GetHorGraphicLineMinLen();
    const std::int32_t count = std::min<std::int32_t>(page.HorGraphicLineCount,
                                                      static_cast<std::int32_t>(page.HorGraphicLines.size()));
    const auto spans = [&](const GraphicLine& line) {
      const double x0 = std::min(line.start, line.end), x1 = std::max(line.start, line.end);
      return x1 - x0 > minLength && x0 <= leftmost && x1 >= rightmost - 2;
    };
    for (std::int32_t k = std::max(lineLimit, 0); k + 1 < count; ++k) {
      const GraphicLine& line = page.HorGraphicLines[static_cast<std::size_t>(k)];
      if (!spans(line) || !(line.position >= aboveBottom && line.position <= hereTop)) continue;
      const GraphicLine& nextLine = page.HorGraphicLines[static_cast<std::size_t>(k) + 1];
      if (spans(nextLine) && nextLine.position >= hereBottom && nextLine.position <= belowTop &&
          static_cast<std::int32_t>(above.size()) < static_cast<std::int32_t>(own.Count())) {
        // The boxed row stands alone when the row above has fewer tokens than it has intervals.
        // Kind 1 also switches off the label check further down.
        columns = own;
        best.kind = 1;
      }
      // The first long rule between the row above and row B settles the question, whether or not
      // the next rule closes the box.
      break;
    }
  }
  // Single-token best row: its column joins the one before.
  if (here.size() == 1) {
    for (std::size_t m = 1; m < columns.Count(); ++m) {
      if (!SectionInside(*here[0], columns, m)) continue;
      // A token above in the following column blocks the join. Otherwise, with columns 10-50 and
      // 60-90 and a lone token at 62-88, the result is 10-90.
      const bool aboveInNext =
          std::any_of(above.begin(), above.end(), [&](const Token* t) { return SectionInside(*t, columns, m + 1); });
      if (!aboveInNext) {
        columns.JoinWithNext(m - 1);
        best.bestRow = b - 1;
        best.kind = 1;
      }
      break;
    }
  }
  // Numbers of the row below that run across a boundary join the two columns.
  if (columns.Count() >= 2) {
    std::vector<bool> marked(columns.Count(), false);
    bool grouped = false;
    for (const Token* t : here) {
      for (std::size_t m = 0; m + 1 < columns.Count(); ++m) {
        if (SectionInside(*t, columns, m)) marked[m] = true;
      }
      // This check runs only when row B itself holds a number in US grouping.
      if (IsUSGroupedNumber(t->text)) grouped = true;
    }
    if (grouped) {
      for (const Token* t : below) {
        if (!IsSectionNumber(context, t->text)) continue;
        for (std::size_t m = 1; m < columns.Count(); ++m) {
          // The number must start inside the left column and reach the right column's end within 2
          // units. For columns 10-30 and 40-60, a number at 25-59 qualifies. Two columns that are
          // both marked as holding row B's tokens stay apart.
          if (t->left < columns.ends[m - 1] && double(t->right) > double(columns.ends[m - 1]) + 2 &&
              double(t->right) >= double(columns.ends[m]) - 2) {
            if (!(marked[m - 1] && marked[m])) {
              columns.JoinWithNext(m - 1);
              // Keeps the marks aligned with the columns after the join.
              marked.erase(marked.begin() + static_cast<std::ptrdiff_t>(m));
            }
            break;
          }
        }
      }
    }
  }
  // Labels of the row above standing over one column whose neighbours hold row B's tokens.
  if (best.kind == 2 &&
      static_cast<std::int32_t>(columns.Count()) > std::min(best.tieCounts.first, best.tieCounts.second)) {
    std::int32_t removed = 0;
    for (std::size_t a = 0; a < above.size(); ++a) {
      const Token& label = *above[a];
      std::size_t m = columns.Count();
      for (std::size_t c = 0; c < columns.Count(); ++c) {
        if (columns.starts[c] > label.left - 1 && columns.ends[c] < label.right + 1) {
          m = c;
          break;
        }
      }
      // The first and last columns have no neighbour on one side and are left alone.
      if (m == columns.Count() || m < 1 || m + 1 >= columns.Count()) continue;
      if (a > 0 && !(above[a - 1]->right < columns.starts[m - 1])) continue;
      if (a + 1 < above.size() && !(above[a + 1]->left > columns.ends[m + 1])) continue;
      const auto holds = [&](std::size_t c) {
        return std::any_of(here.begin(), here.end(), [&](const Token* t) { return SectionInside(*t, columns, c); });
      };
      // Row B fills both neighbours but not this column, so the label had created it.
      if (holds(m - 1) && holds(m + 1) && !holds(m)) {
        columns.Erase(m);
        ++removed;
      }
    }
    // Also true when the row above is empty, as nothing has to be removed then.
    if (static_cast<std::int32_t>(above.size()) - removed == 0) best.kind = 1;
  }
}

}  // namespace

// Expects a fresh `result`, because each row's merge is compared with what it holds. It is filled
// during the walk, so after a false return it may still contain an earlier row's columns.
bool DetectSectionColumns(const SectionColumnsContext& context, Token* first, DetectedColumns& result,
                          SectionBand band) {
  const SectionTokenIndex index(first);
  const Options& options = *context.options;
  Page* page = context.page;
  std::int32_t lineLimit = 0;
  std::int32_t lineCount = 0;
  if (page) {
    page->SortHorizontalGraphicLines();
    lineCount = std::min<std::int32_t>(page->HorGraphicLineCount, static_cast<std::int32_t>(page->HorGraphicLines.size()));
    lineLimit = lineCount;
  }
  const double minLength = options.GetHorGraphicLineMinLen();
  ColumnList templ;
  DetectionRow row;
  bool haveLinePosition = false;
  std::int32_t lastLinePosition = 0;
  double leftmost = 0, rightmost = 0;
  bool anyToken = false;

  // Closes the current row: merges it with the template, lets the merge compete for the best
  // result and chooses the template for the next row. It returns false only when the merge runs
  // out of room.
  const auto finishRow = [&]() -> bool {
    if (row.index < 0) return true;
    ColumnList& r = row.intervals;
    const std::size_t rc = r.Count();
    // A short row at the far left ends the table's pattern. With a template of 9 columns ending at
    // 600, a row of 2 intervals ending at 150 is dropped and the template with it.
    if (templ.Count() > 0 && rc >= 1 && rc < templ.Count() / 3 && r.ends.back() < templ.ends.back() / 3) {
      templ.Clear();
      row.Reset();
      return true;
    }
    if (rc > 2) {
      for (bool removed = true; removed;) {
        removed = false;
        for (std::size_t p = 0; p < templ.Count() && !removed; ++p) {
          for (std::size_t m = 0; m + 2 < rc; ++m) {
            // A template column touching intervals m and m + 2 runs over at least three of the
            // row's intervals, so it would blur real columns. The search starts over after each
            // removal because the indexes have shifted.
            if (templ.starts[p] < r.ends[m] && templ.ends[p] > r.starts[m + 2]) {
              templ.Erase(p);
              removed = true;
              break;
            }
          }
        }
      }
    }
    ColumnList merged;
    if (templ.Count() == 0) {
      merged = r;
    } else if (!SectionMergeRows(context, index, templ, row, band, merged)) {
      return false;
    }
    const auto mc = static_cast<std::int32_t>(merged.Count());
    const auto bc = static_cast<std::int32_t>(result.columns.Count());
    const auto rcount = static_cast<std::int32_t>(rc);
    const bool together = row.separated + row.dates >= 2;
    // A row with two or more separated numbers or dates must supply all merged columns itself.
    const bool more = mc > bc && (!together || mc == rcount);
    // An equal count wins too if the earlier best needed both rows to reach it and this row
    // reaches it alone. For example, 4 and 3 intervals merged into 5 give way to a row with 5 of
    // its own.
    const bool tie = mc == bc && bc > 0 && result.kind == 2 && result.tieCounts.first < bc &&
                     result.tieCounts.second < bc && result.tieCounts.second < result.tieCounts.first && mc == rcount;
    // Five or more columns are accepted without the gap test.
    if ((more || tie) && (mc >= 5 || GapsLookLikeColumns(index, merged, row.index, 0, 0.15, band))) {
      result.columns = merged;
      result.bestRow = row.index;
      result.kind = templ.Count() > 0 ? 2 : 1;
      result.tieCounts = {static_cast<std::int32_t>(templ.Count()), rcount};
    }
    if (together) {
      templ.Clear();
    } else {
      // The template becomes the plain row, not the merged columns, so a candidate never combines
      // more than two rows.
      templ = r;
    }
    row.Reset();
    return true;
  };

  const std::vector<Token*>& tokens = index.Tokens();
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    Token& t = *tokens[k];
    if (!IsSectionToken(t, band) || IsSkippedSectionText(t)) continue;
    if (page) {
      for (std::int32_t l = 0; l < lineLimit; ++l) {
        const GraphicLine& line = page->HorGraphicLines[static_cast<std::size_t>(l)];
        if (line.position > double(t.top) - 2 && std::fabs(line.end - line.start) > minLength) {
          // Narrows the limit to the first long rule that is not above the tokens seen so far;
          // SectionCheckBest starts its search there.
          lineLimit = l;
          break;
        }
      }
    }
    leftmost = anyToken ? std::min(leftmost, double(t.left)) : double(t.left);
    rightmost = anyToken ? std::max(rightmost, double(t.right)) : double(t.right);
    anyToken = true;
    if (row.index < 0 || t.lineIndex > row.index) {
      if (!finishRow()) return false;
      // The next token of the section, a lone leader character too.
      const Token* next = nullptr;
      for (std::size_t n = k + 1; n < tokens.size(); ++n) {
        if (IsSectionToken(*tokens[n], band)) {
          next = tokens[n];
          break;
        }
      }
      // A row with a single token gives no gap. It is skipped, and it also breaks the link between
      // the rows before and after it.
      if (!next || next->lineIndex > t.lineIndex) {
        templ.Clear();
        row.Reset();
        haveLinePosition = false;
        continue;
      }
      // A large vertical jump starts a new pattern: over 22 units for font size 10, and never less
      // than 15.
      if (haveLinePosition &&
          std::abs(double(t.linePosition) - lastLinePosition) > std::max(15.0, 2.2 * GridFontSize(t))) {
        templ.Clear();
      }
      haveLinePosition = true;
      lastLinePosition = t.linePosition;
      row.index = t.lineIndex;
    }
    ColumnList& r = row.intervals;
    // Overlapping or touching tokens share one interval, which keeps the numeric flag of its first
    // token.
    if (r.Count() > 0 && r.ends.back() >= t.left) {
      r.starts.back() = std::min(r.starts.back(), t.left);
      r.ends.back() = std::max(r.ends.back(), t.right);
      continue;
    }
    if (templ.Count() > 0) {
      const std::size_t n = t.text.size();
      const float width = t.right - t.left;
      float w = width / 3;
      if (n > 1 && t.charX.size() >= 2) w = (t.charX[1] - t.charX[0]) / 3;
      for (std::size_t p = 0; p < templ.Count(); ++p) {
        // A left edge that nearly meets a template column's end is moved right by a third of the
        // first character, so that a gap appears. With a character 6 wide, w is 2, and an edge at
        // 100.5 beside an end at 100 moves to 102.5. The first character's position moves along to
        // stay in step.
        if (std::fabs(t.left - templ.ends[p]) <= w / 2) {
          t.left += w;
          if (!t.charX.empty()) t.charX[0] += w;
          break;
        }
      }
      float w2 = width / 3;
      if (n > 1 && !t.charX.empty()) w2 = (t.right - t.charX.back()) / 3;
      for (std::size_t p = 0; p < templ.Count(); ++p) {
        // The same for a right edge near a template start, using the last character's width.
        // textRight must follow the new edge.
        if (std::fabs(t.right - templ.starts[p]) <= w2 / 2) {
          t.right -= w2;
          t.textRight = t.right;
          break;
        }
      }
    }
    // Rejecting the 250th interval also keeps the index below within the numeric array.
    if (r.Count() + 1 >= kMaxSectionColumns) return false;
    const std::size_t at = r.Count();
    r.Add(t.left, t.right);
    // Irregular numbers of OCR pages do not count here, unlike in IsSectionNumber.
    row.numeric[at] = ClassifyNumericText(t.text, options.GetTrailMinusesExcel(), 0, options.GetEuropNumbers()) == 1;
    if (row.numeric[at] && SectionSeparatedNumber(context, t.text)) ++row.separated;
    if (t.dateSerial > 0) ++row.dates;
    result.maxIntervals = std::max(result.maxIntervals, static_cast<std::int32_t>(r.Count()));
  }
  // No later token closes the last row, so it is finished here.
  if (!finishRow()) return false;
  if (page && lineCount > 1 && result.kind == 2 && result.columns.Count() > 0) {
    SectionCheckBest(context, index, result, band, lineLimit, leftmost, rightmost);
  }
  return true;
}

}  // namespace Velmora::Tolk
