// The last pass over a section's working columns: each column is looked at by itself and split,
// joined with detected columns or with its neighbour by what its rows really hold.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/spreadsheet/sectioncolumns.h"
#include "engine/writers/spreadsheet/sectioncolumns_internal.h"
#include "engine/writers/spreadsheet/tokengrid.h"

namespace Velmora::Tolk {

namespace {

// Checks the working columns of a section one at a time against the tokens in their rows and
// against the detected columns inside them. RefineSectionColumns drives the pass: PerColumnGather
// sums up a column's rows, and the counts decide whether it is rebuilt, divided, joined to its
// left neighbour, dropped or kept. After a division PlaceColumnBoundaries and
// PerColumnMovePastNumbers shift the new edges to where they cut little text. Both column lists
// are changed in place, so indexes must be taken afresh after an insert or erase, and the token
// index relies on the tokens' row numbers staying put.
bool PerColumnToken(const Token& t, std::int32_t firstRow, std::int32_t lastRow) {
  return IsSectionToken(t, {}) && !t.isExcluded && t.lineIndex >= firstRow && t.lineIndex <= lastRow;
}

// What the rows of one working column hold.
struct PerColumnRows {
  std::vector<Token*> tokens;
  std::int32_t maxIntervals = 0;
  std::int32_t rowsAtMax = 0;
  // Stays -1 when no row passed the gap check; maxIntervals is then 0 as well.
  std::int32_t maxRow = -1;
  float minLeft = 0, maxLeft = 0, minRight = 0, maxRight = 0;
  bool numbersSideBySide = false;
};

// Walks the column's tokens once, closing a row whenever the row number changes. Tokens of one row
// must therefore follow each other, ordered from left to right, for the intervals to come out
// right.
PerColumnRows PerColumnGather(const SectionColumnsContext& context, const SectionTokenIndex& index,
                              const ColumnList& columns, std::size_t c, std::int32_t fromRow, std::int32_t lastRow) {
  PerColumnRows out;
  const auto [from, to] = index.Rows(fromRow, lastRow);
  for (std::size_t k = from; k < to; ++k) {
    Token* t = index.Tokens()[k];
    if (!PerColumnToken(*t, fromRow, lastRow)) continue;
    // The left edge decides the column, so a wide token that reaches into the next column is
    // counted where it starts.
    if (t->left < columns.starts[c] - 2 || t->left > columns.ends[c]) continue;
    out.tokens.push_back(t);
  }
  bool first = true;
  std::int32_t row = -1;
  ColumnList intervals;
  const auto finish = [&] {
    if (row < 0) return;
    const auto n = static_cast<std::int32_t>(intervals.Count());
    if (n > out.maxIntervals) {
      // A row raises the maximum only if its gaps also look like columns in the rows around it;
      // otherwise widely spaced words in a single row would divide the column.
      if (GapsLookLikeColumns(index, intervals, row, 4, 0.15, {})) {
        out.maxIntervals = n;
        out.rowsAtMax = 1;
        out.maxRow = row;
      }
    } else if (n == out.maxIntervals) {
      ++out.rowsAtMax;
    }
  };
  const Token* previous = nullptr;
  for (Token* t : out.tokens) {
    if (t->lineIndex != row) {
      finish();
      row = t->lineIndex;
      intervals.Clear();
    }
    // Overlapping tokens share an interval: 10 to 50 and 45 to 80 become 10 to 80, while a token
    // at 90 opens a second one.
    if (intervals.Count() > 0 && intervals.ends.back() >= t->left) {
      intervals.ends.back() = std::max(intervals.ends.back(), t->right);
    } else {
      intervals.Add(t->left, t->right);
    }
    if (first) {
      out.minLeft = out.maxLeft = t->left;
      out.minRight = out.maxRight = t->right;
      first = false;
    } else {
      out.minLeft = std::min(out.minLeft, t->left);
      out.maxLeft = std::max(out.maxLeft, t->left);
      out.minRight = std::min(out.minRight, t->right);
      out.maxRight = std::max(out.maxRight, t->right);
    }
    // The two numbers may be in different rows. A number at 100 to 140 followed by one at 160 to
    // 200 in the next row hints at two columns though neither row shows both.
    if (previous && previous->text.size() > 3 && t->text.size() > 3 && IsSectionNumber(context, previous->text) &&
        IsSectionNumber(context, t->text) && (previous->right < t->left || t->right < previous->left)) {
      out.numbersSideBySide = true;
    }
    previous = t;
  }
  // The last row has no successor to close it.
  finish();
  return out;
}

// The detected columns lying inside working column c.
std::vector<std::size_t> PerColumnDetectedInside(const ColumnList& columns, std::size_t c, const ColumnList& detected) {
  std::vector<std::size_t> inside;
  for (std::size_t d = 0; d < detected.Count(); ++d) {
    // Allows 1 unit of slack on both sides.
    if (detected.starts[d] >= columns.starts[c] - 1 && detected.ends[d] <= columns.ends[c] + 1) inside.push_back(d);
  }
  return inside;
}

// The leftmost token starts within 70 % of the first column and every token ends past the middle
// of the last one.
bool PerColumnRunsAcross(const PerColumnRows& rows, const ColumnList& detected, std::size_t a, std::size_t b) {
  // With a first column from 100 to 200 and a last one from 300 to 400, the leftmost start must be
  // below 170 and the smallest right edge above 350.
  return double(rows.minLeft) < double(detected.ends[a]) * 0.7 + double(detected.starts[a]) * 0.3 &&
         double(rows.minRight) > (double(detected.starts[b]) + detected.ends[b]) / 2;
}

// Joins detected columns a..b into a.
void PerColumnJoinDetected(ColumnList& detected, std::size_t a, std::size_t b) {
  detected.ends[a] = detected.ends[b];
  // Erased from the back so that the remaining indexes stay valid during the loop. Indexes
  // gathered before the call no longer fit the list afterwards.
  for (std::size_t k = b; k > a; --k) detected.Erase(k);
}

// Moves the boundary between columns a and a + 1 past the numbers that cross it.
void PerColumnMovePastNumbers(const SectionColumnsContext& context, ColumnList& columns, std::size_t a,
                              Token* first, std::int32_t firstRow, std::int32_t lastRow) {
  const std::size_t b = a + 1;
  std::int32_t best = CountNumbersAcross(context, first, columns.ends[a], columns.starts[b], firstRow, lastRow);
  const float currentEnd = columns.ends[a];
  float bestEnd = std::numeric_limits<float>::infinity();
  for (const Token* t = first; t; t = t->next) {
    if (!PerColumnToken(*t, firstRow, lastRow) || !IsSectionNumber(context, t->text)) continue;
    if (t->left < columns.starts[a] || t->left > columns.ends[a]) continue;
    // The margin of 10 keeps column b from vanishing: its start moves to at most 5 past the
    // number, so more than 5 units of width remain.
    if (!(t->right > columns.starts[b] && double(t->right) < double(columns.ends[b]) - 10)) continue;
    const float tryEnd = t->right;
    const float tryStart = std::max(t->right + 5, columns.starts[b]);
    const std::int32_t count = CountNumbersAcross(context, first, tryEnd, tryStart, firstRow, lastRow);
    // On a tie the smaller end wins, so the boundary moves no further than it has to.
    if (count < best || (count == best && tryEnd < bestEnd && tryEnd > currentEnd)) {
      best = count;
      bestEnd = tryEnd;
      columns.ends[a] = tryEnd;
      columns.starts[b] = tryStart;
    }
  }
}

}  // namespace

// Replaces the column by one column per token of its fullest row between firstRow and lastRow. On
// false the column list is unchanged.
bool SplitColumnByRowTokens(ColumnList& columns, Token* first, float left, float right, std::size_t column,
                            std::int32_t firstRow, std::int32_t lastRow) {
  if (column >= columns.Count()) return false;
  std::vector<Token*> bestRow, row;
  std::int32_t current = -1;
  const auto finish = [&] {
    // The strict comparison keeps the earlier of two equally full rows.
    if (row.size() > bestRow.size()) bestRow = row;
  };
  for (Token* t = first; t; t = t->next) {
    if (!PerColumnToken(*t, firstRow, lastRow)) continue;
    if (!(t->left > left - 1 && t->right < right + 1)) continue;
    const double middle = (double(t->left) + t->right) / 2;
    if (middle < columns.starts[column] || middle > columns.ends[column]) continue;
    if (t->lineIndex != current) {
      finish();
      row.clear();
      current = t->lineIndex;
    }
    row.push_back(t);
  }
  finish();
  // The old column goes and the row's tokens come in: 4 columns and a row of 3 tokens make 6,
  // which has to stay within the limit.
  if (bestRow.size() < 2 || columns.Count() + bestRow.size() - 1 > kMaxSectionColumns) return false;
  std::sort(bestRow.begin(), bestRow.end(), [](const Token* a, const Token* b) { return a->left < b->left; });
  const float start = columns.starts[column], end = columns.ends[column];
  columns.Erase(column);
  for (std::size_t k = 0; k < bestRow.size(); ++k) {
    // The new columns are clipped to the old one, since a token may stick out of it by up to half
    // its width.
    columns.Insert(column + k, std::max(start, bestRow[k]->left), std::min(end, bestRow[k]->right));
  }
  return true;
}

std::int32_t CountNumbersAcross(const SectionColumnsContext& context, Token* first, double x1, double x2,
                                std::int32_t firstRow, std::int32_t lastRow) {
  std::int32_t count = 0;
  const bool europ = context.options->GetEuropNumbers();
  for (const Token* t = first; t; t = t->next) {
    if (!IsSectionToken(*t, {}) || t->lineIndex < firstRow || t->lineIndex > lastRow) continue;
    // A number counts when it starts before x1 and ends after x2, so one that merely reaches into
    // the gap is not counted.
    if (t->left < x1 && t->right > x2 && ClassifyNumericText(t->text, false, 0, europ) == 1) ++count;
  }
  return count;
}

// Samples the gaps between columns from and to, counts the tokens crossing at each sample, and
// widens the columns up to the stretch with the fewest crossings.
void PlaceColumnBoundaries(ColumnList& columns, std::size_t from, std::size_t to, std::int32_t firstRow,
                           std::int32_t lastRow, Token* first) {
  if (to >= columns.Count() || from >= to) return;
  double sum = 0;
  for (std::size_t k = from; k < to; ++k) sum += double(columns.starts[k + 1]) - columns.ends[k];
  // The step is chosen so that 100 samples cover the gaps together: a sum of 300 or less is
  // covered by steps of 3, a sum of 600 needs steps of 6.
  const double step = sum > 300 ? sum / 100 : 3.0;
  std::vector<const Token*> tokens;
  for (const Token* t = first; t; t = t->next) {
    if (PerColumnToken(*t, firstRow, lastRow)) tokens.push_back(t);
  }
  // Samples of each gap: position and crossing count.
  std::vector<std::vector<std::pair<double, std::int32_t>>> samples(to - from);
  std::size_t gap = from;
  double x = double(columns.ends[from]) + 2;
  for (std::int32_t n = 0; n < 100; ++n) {
    // A sample past the start of the next column belongs to the next gap. A gap narrower than 2
    // units gets no sample and keeps its edges.
    while (gap < to && x > columns.starts[gap + 1]) {
      ++gap;
      if (gap < to) x = double(columns.ends[gap]) + 2;
    }
    if (gap >= to || x >= double(columns.starts[to]) - 1) break;
    std::int32_t crossings = 0;
    for (const Token* t : tokens) {
      if (t->left <= x && x <= t->right) ++crossings;
    }
    samples[gap - from].emplace_back(x, crossings);
    x += step;
  }
  for (std::size_t g = 0; g < samples.size(); ++g) {
    if (samples[g].empty()) continue;
    std::int32_t fewest = samples[g][0].second;
    for (const auto& s : samples[g]) fewest = std::min(fewest, s.second);
    double x1 = 0, x2 = 0;
    bool seen = false;
    for (const auto& s : samples[g]) {
      if (s.second != fewest) continue;
      if (!seen) x1 = s.first;
      x2 = s.first;
      seen = true;
    }
    const std::size_t k = from + g;
    if (columns.ends[k] < x2) {
      // For a gap from 100 to 130 whose fewest crossings lie between the samples 108 and 120, the
      // left column grows to 108 and the right one starts at 120. The left end never shrinks and
      // keeps 5 units off the old start of its neighbour.
      columns.ends[k] = static_cast<float>(
          std::max(double(columns.ends[k]), std::min(double(columns.starts[k + 1]) - 5, x1)));
      if (double(columns.ends[k]) < x2 - 4)
        columns.starts[k + 1] = static_cast<float>(std::min(double(columns.starts[k + 1]), x2));
    }
  }
}

// Returns false when a division would exceed kMaxSectionColumns; both lists may then already be
// changed. The loop ends because every turn either moves c forward or removes a column.
bool RefineSectionColumns(const SectionColumnsContext& context, ColumnList& columns, ColumnList& detected,
                          std::int32_t firstRow, std::int32_t kind, std::int32_t lastRow, Token* first,
                          std::pair<std::int32_t, std::int32_t> tieCounts) {
  // Includes the rows above firstRow that belong to it: firstRow 7 with kind 2 starts at row 6,
  // with kind 1 at row 7.
  const std::int32_t fromRow = firstRow - kind + 1;
  const SectionTokenIndex index(first);
  std::size_t c = 0;
  while (c < columns.Count()) {
    const PerColumnRows rows = PerColumnGather(context, index, columns, c, fromRow, lastRow);
    std::vector<std::size_t> inside = PerColumnDetectedInside(columns, c, detected);
    const auto detectedCount = static_cast<std::int32_t>(inside.size());
    const bool single = rows.maxIntervals <= 1;
    std::int32_t target = 1;
    if (single && detectedCount == 1) {
      const bool allNumbers = std::all_of(rows.tokens.begin(), rows.tokens.end(), [&](const Token* t) {
        // Rows up to firstRow are exempt, so heading words do not prevent the rebuild.
        return t->lineIndex <= firstRow || IsSectionNumber(context, t->text);
      });
      if (rows.numbersSideBySide && allNumbers) {
        ColumnList rebuilt;
        // Rebuilt without detected columns, because the one detected here covers the whole column
        // and would hide the division the numbers suggest.
        BuildColumnIntervals(rebuilt, ColumnList{}, firstRow - kind, lastRow, first, rows.minLeft - 1,
                             rows.maxRight + 1);
        if (rebuilt.Count() > 1 && columns.Count() - 1 + rebuilt.Count() <= kMaxSectionColumns) {
          columns.Erase(c);
          for (std::size_t k = 0; k < rebuilt.Count(); ++k)
            columns.Insert(c + k, rebuilt.starts[k], rebuilt.ends[k]);
          for (std::size_t k = 0; k + 1 < rebuilt.Count(); ++k)
            PerColumnMovePastNumbers(context, columns, c + k, first, fromRow, lastRow);
          // Steps over the rebuilt columns, so they are not examined again.
          c += rebuilt.Count();
          continue;
        }
      }
    } else if (single && detectedCount == 2) {
      bool join = PerColumnRunsAcross(rows, detected, inside[0], inside[1]);
      if (!join && kind >= 2) {
        const Token* upper = nullptr;
        const Token* lower = nullptr;
        for (const Token* t : rows.tokens) {
          if (!upper && t->lineIndex == firstRow - 1) upper = t;
          if (!lower && t->lineIndex == firstRow) lower = t;
        }
        if (upper && lower && upper->left > lower->left) {
          // A staggered heading over one column: the upper word starts right of the lower one, yet
          // the rows below keep to the lower word. With the upper at 180 and the lower from 100 to
          // 160, rows starting at 120 pass both tests, and the two detected columns are joined.
          join = std::all_of(rows.tokens.begin(), rows.tokens.end(), [&](const Token* t) {
            return t->lineIndex <= firstRow || (t->left < lower->right && double(t->left) < double(upper->left) - 2);
          });
        }
      }
      // The working column is already single; joining the detected ones keeps PlaceColumnLines
      // from finding a boundary that no longer exists.
      if (join) PerColumnJoinDetected(detected, inside[0], inside[1]);
    } else if (single && detectedCount == 3) {
      if (PerColumnRunsAcross(rows, detected, inside[0], inside[2])) PerColumnJoinDetected(detected, inside[0], inside[2]);
    } else {
      // Reached when a row shows several intervals, or when no detected column or more than three
      // lie inside. The larger count is the number of columns wanted.
      target = std::max(rows.maxIntervals, detectedCount);
      if (columns.Count() - 1 + static_cast<std::size_t>(target) > kMaxSectionColumns) return false;
    }
    if (target <= 1) {
      // A lone word continuing its neighbour's text joins the neighbour.
      if (c > 0 && rows.tokens.size() == 1) {
        const Token& lone = *rows.tokens[0];
        const PerColumnRows left = PerColumnGather(context, index, columns, c - 1, fromRow, lastRow);
        const Token* neighbour = nullptr;
        std::int32_t inRow = 0;
        for (const Token* t : left.tokens) {
          if (t->lineIndex != lone.lineIndex) continue;
          neighbour = t;
          ++inRow;
        }
        // With several tokens of the neighbour in that row it is not clear which text the word
        // continues.
        if (inRow == 1) {
          const double a = GridFontSize(*neighbour), b = GridFontSize(lone);
          const bool sizes = std::fabs(a - b) <= 0.1 * std::max(a, b);
          // The gap must be smaller than the neighbour's font size: at size 10, a word starting 8
          // units after it passes and one 12 units after it does not.
          const bool close = double(lone.left) - neighbour->right < a;
          const bool font = !lone.charFonts.empty() && !neighbour->charFonts.empty() &&
                            lone.charFonts[0] == neighbour->charFonts[0];
          bool ruled = false;
          if (Page* page = context.page) {
            const double minLength = context.options->GetVertGraphicLineMinLen();
            const auto count = static_cast<std::size_t>(std::min<std::int32_t>(
                page->VertGraphicLineCount, static_cast<std::int32_t>(page->VertGraphicLines.size())));
            for (std::size_t l = 0; l < count && !ruled; ++l) {
              const GraphicLine& line = page->VertGraphicLines[l];
              // A drawn vertical rule in the gap separates the two columns, however well the fonts
              // match.
              ruled = std::fabs(line.end - line.start) > minLength && line.position >= columns.ends[c - 1] &&
                      line.position <= columns.starts[c];
            }
          }
          if (sizes && close && font && !ruled) {
            columns.JoinWithNext(c - 1);
            // c is not advanced, because the join moved the next column to this index.
            continue;
          }
        }
      }
      // The column holds nothing but one token in the row above firstRow. It is removed from both
      // lists, so that the detected boundaries still match the working columns.
      if (rows.tokens.size() == 1 && rows.tokens[0]->lineIndex == firstRow - 1 && inside.size() == 1 &&
          tieCounts.first < tieCounts.second) {
        detected.Erase(inside[0]);
        columns.Erase(c);
        continue;
      }
      ++c;
      continue;
    }
    // The column is divided.
    std::size_t made = 0;
    // A row shows more columns than were detected, so that row sets the division and the detected
    // boundaries are cut in afterwards.
    if (rows.maxIntervals > detectedCount) {
      const std::size_t before = columns.Count();
      // The check above counted intervals, but the split goes by tokens, of which there may be
      // more, so it can still refuse. The column then stays whole.
      if (!SplitColumnByRowTokens(columns, first, rows.minLeft, rows.maxRight, c, rows.maxRow, rows.maxRow)) {
        ++c;
        continue;
      }
      made = columns.Count() - before + 1;
      // Half the largest font size of the row's tokens.
      double size = 0;
      for (const Token* t : rows.tokens) {
        if (t->lineIndex == rows.maxRow) size = std::max(size, GridFontSize(*t));
      }
      const double tolerance = std::max(size / 2, 1.0);
      for (std::size_t k = 0; k + 1 < inside.size(); ++k) {
        const float boundaryStart = detected.starts[inside[k + 1]];
        for (std::size_t m = c; m < c + made; ++m) {
          const bool startsBefore = (k == 0 && m == c) || double(columns.starts[m]) < detected.starts[inside[k]] - tolerance;
          // A piece that runs over a detected boundary is cut there. With detected columns 100 to
          // 150 and 170 to 220 and a tolerance of 5, a piece from 95 to 210 becomes 95 to 150 and
          // 170 to 210.
          if (startsBefore && double(columns.ends[m]) > boundaryStart + tolerance && !columns.Full()) {
            const float end2 = columns.ends[m];
            columns.ends[m] = detected.ends[inside[k]];
            columns.Insert(m + 1, boundaryStart, end2);
            ++made;
            break;
          }
        }
      }
    } else {
      // The detected columns are at least as many as the row intervals, so they replace the
      // working column with their own edges.
      columns.Erase(c);
      for (std::size_t k = 0; k < inside.size(); ++k)
        columns.Insert(c + k, detected.starts[inside[k]], detected.ends[inside[k]]);
      made = inside.size();
    }
    if (made > 1) {
      // The boundaries between all the pieces are placed first; moving them past numbers starts
      // from these positions.
      PlaceColumnBoundaries(columns, c, c + made - 1, fromRow, lastRow, first);
      for (std::size_t k = 0; k + 1 < made; ++k) PerColumnMovePastNumbers(context, columns, c + k, first, fromRow, lastRow);
    }
    // Continues after the new pieces, so they are not divided a second time.
    c += std::max<std::size_t>(made, 1);
  }
  return true;
}

}  // namespace Velmora::Tolk
