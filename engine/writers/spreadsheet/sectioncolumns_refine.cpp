// The detected columns checked against the whole table and the page's rules: tokens spanning
// three columns set aside, the working columns rebuilt from all rows, "TOTAL" and empty columns
// merged away, rule segments and vertical rules joining and splitting columns.
#include <algorithm>
#include <cmath>

#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/spreadsheet/sectioncolumns.h"
#include "engine/writers/spreadsheet/sectioncolumns_internal.h"
#include "engine/writers/spreadsheet/tokengrid.h"

namespace Velmora::Tolk {

namespace {

bool RefineRowIn(const Token& t, std::int32_t from, std::int32_t to) {
  return t.lineIndex >= from && t.lineIndex <= to;
}

// The live row token before `t` in the list, or null when `t` opens its row.
const Token* RefinePreviousInRow(const Token& t) {
  for (const Token* p = t.previous; p; p = p->previous) {
    if (!IsGridWordToken(*p)) continue;
    return p->lineIndex == t.lineIndex ? p : nullptr;
  }
  return nullptr;
}

// "TOTAL" at the start of the text, ASCII letters compared without case.
bool RefineStartsWithTotal(const std::u16string& text) {
  static constexpr char16_t kTotal[] = u"TOTAL";
  if (text.size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char16_t c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != kTotal[i]) return false;
  }
  return true;
}

}  // namespace

// A token clear of both neighbours fits without being compared with the column's own edges. One
// that runs into a neighbour still fits if it goes in less than about a third of that neighbour's
// width and also reaches this column's opposite edge.
bool FitsColumn(const ColumnList& columns, const Token& token, std::size_t index) {
  const std::size_t count = columns.Count();
  if (index >= count) return false;
  // For a previous column from 0 to 90 the limit is about 60, so a left edge at 70 can pass and
  // one at 50 can't.
  if (index > 0 && token.left <= columns.ends[index - 1]) {
    if (!(double(columns.starts[index - 1]) * 0.3333 + double(columns.ends[index - 1]) * 0.6667 < token.left))
      return false;
    if (!(double(token.right) > double(columns.ends[index]) - 1)) return false;
  }
  if (index + 1 < count && token.right >= columns.starts[index + 1]) {
    if (!(double(columns.ends[index + 1]) * 0.3333 + double(columns.starts[index + 1]) * 0.6667 > token.right))
      return false;
    if (!(double(token.left) < double(columns.starts[index]) + 1)) return false;
  }
  return true;
}

// Slides a window of three neighbouring columns over the list and excludes tokens that start
// before the first one ends and finish after the third one starts. BuildColumnIntervals skips
// excluded tokens, so these can't glue columns together there. Old flags are cleared even when the
// list is too short to be judged.
void MarkColumnSpanningTokens(Token* first, const ColumnList& columns, std::int32_t firstRow,
                              std::int32_t maxIntervals, SectionBand band) {
  for (Token* t = first; t; t = t->next) t->isExcluded = false;
  const std::size_t count = columns.Count();
  if (count <= 2 || static_cast<std::int32_t>(count) < maxIntervals) return;
  const std::int32_t below = std::max(firstRow, 0);
  std::vector<Token*> tokens;
  for (Token* t = first; t; t = t->next) {
    if (IsSectionToken(*t, band) && t->lineIndex > below) tokens.push_back(t);
  }
  std::int32_t inFirst = 0, inSecond = 0;
  for (std::size_t g = 0; g + 2 < count; ++g) {
    std::int32_t inThird = 0;
    std::vector<Token*> spanning;
    // Later windows inherit these counts, as the second and third columns of one step become the
    // first and second of the next.
    if (g == 0) {
      inFirst = inSecond = 0;
      for (const Token* t : tokens) {
        if (t->right < columns.starts[1]) ++inFirst;
        if (t->left > columns.starts[0] && t->right < columns.starts[2]) ++inSecond;
      }
    }
    for (Token* t : tokens) {
      if (FitsColumn(columns, *t, g + 2)) ++inThird;
      if (t->left < columns.ends[g] && t->right > columns.starts[g + 2]) spanning.push_back(t);
    }
    // Unless all three columns have tokens counted for them, the columns themselves are in doubt
    // and the wide token is kept.
    if (inFirst > 0 && inSecond > 0 && inThird > 0 && !spanning.empty()) {
      for (Token* t : spanning) t->isExcluded = true;
    }
    inFirst = inSecond;
    inSecond = inThird;
  }
}

// Sweeps right from startX: the leftmost token or given column not yet passed opens an interval,
// which is widened until nothing starting inside it sticks out. Tokens and given columns that end
// beyond limitX are ignored.
void BuildColumnIntervals(ColumnList& out, const ColumnList& given_, std::int32_t rowAfter, std::int32_t lastRow,
                          Token* first, float startX, float limitX) {
  out.Clear();
  // The sweep trims this copy and leaves the caller's list alone. `out` has already been cleared
  // here, so the two arguments must not be the same list.
  ColumnList given = given_;
  std::vector<const Token*> tokens;
  for (const Token* t = first; t; t = t->next) {
    if (IsSectionToken(*t, {}) && !t->isExcluded && t->lineIndex > rowAfter && t->lineIndex <= lastRow)
      tokens.push_back(t);
  }
  float x = startX;
  while (out.Count() < kMaxSectionColumns) {
    bool found = false;
    float start = 0, end = 0;
    for (const Token* t : tokens) {
      const float left = std::max(t->left, 0.0f);
      if (left >= x && t->right <= limitX && (!found || left < start)) {
        start = left;
        end = t->right;
        found = true;
      }
    }
    for (std::size_t g = 0; g < given.Count(); ++g) {
      const float gs = std::max(given.starts[g], 0.0f);
      if (gs >= x && given.ends[g] <= limitX && (!found || gs < start)) {
        start = gs;
        end = given.ends[g];
        found = true;
      }
    }
    if (!found) break;
    out.Add(start, end);
    // A larger end can take in tokens or columns that began too far right on the pass before, so
    // passes repeat until one changes nothing.
    for (bool changed = true; changed;) {
      changed = false;
      bool tokenWidened = false;
      for (const Token* t : tokens) {
        if (t->left >= x && t->left < end && t->right > end && t->right <= limitX) {
          end = t->right + 0.01f;
          changed = tokenWidened = true;
        }
      }
      for (std::size_t g = 0; g < given.Count(); ++g) {
        if (given.starts[g] >= x && given.starts[g] < end && given.ends[g] > end && given.ends[g] <= limitX) {
          const float width = given.ends[g] - given.starts[g];
          // A shallow overlap is cut off instead of joined, unless a token widened the interval on
          // this pass. With the end at 52 and a given column from 50 to 70, the overlap of 2 is
          // under a fifth of the width, 4, so that column now starts at 53. An overlap of 5 would
          // move the end to about 70.
          if (!tokenWidened && end - given.starts[g] < 0.2f * width) {
            given.starts[g] = end + 1;
          } else {
            end = given.ends[g] + 0.01f;
          }
          changed = true;
        }
      }
    }
    out.ends.back() = end;
    // An interval with no width at x wouldn't move the sweep, and the same token would be found
    // again until the list was full.
    if (end <= x) break;
    x = end;
  }
}

// Joins column r to its left neighbour in three cases: it holds no token, it holds nothing but
// "TOTAL" labels with no token beside them in the left column, or the two hold one token each that
// belong together. r stands still after a join, so the next column is tested against the merged
// one.
void MergeTotalAndEmptyColumns(const SectionColumnsContext& context, ColumnList& columns, const ColumnList& given,
                               std::int32_t firstRow, std::int32_t rowsAbove, std::int32_t lastRow, Token*& first) {
  const std::int32_t fromRow = firstRow - rowsAbove + 1;
  const auto tokensOf = [&](std::size_t c) {
    std::vector<Token*> in;
    for (Token* t = first; t; t = t->next) {
      if (!IsSectionToken(*t, {}) || t->isExcluded || !RefineRowIn(*t, fromRow, lastRow)) continue;
      // A token must lie wholly inside, so a column touched just by wider tokens counts as empty
      // and is merged.
      if (columns.starts[c] <= t->left && t->right <= columns.ends[c]) in.push_back(t);
    }
    return in;
  };
  std::vector<Token*> previousTokens;
  bool havePrevious = false;
  std::size_t r = 1;
  while (r < columns.Count()) {
    const std::vector<Token*> in = tokensOf(r);
    bool total = !in.empty();
    for (const Token* t : in) {
      const Token* before = RefinePreviousInRow(*t);
      if (!RefineStartsWithTotal(t->text) || t->lineIndex < firstRow ||
          (before && !(before->right < columns.starts[r - 1]))) {
        total = false;
        break;
      }
    }
    bool merge = in.empty() || total;
    bool joinTokens = false;
    Token* lone = nullptr;
    Token* neighbour = nullptr;
    if (!merge && in.size() == 1 && havePrevious && previousTokens.size() == 1) {
      lone = in[0];
      neighbour = previousTokens[0];
      const Token* before = lone->previous;
      while (before && !IsGridWordToken(*before)) before = before->previous;
      // The two tokens must be neighbours in the list with a gap of at most 1.1 font sizes, 11 at
      // size 10, and one given column must have room for both.
      if (before == neighbour && double(lone->left) - neighbour->right <= 1.1 * GridFontSize(*neighbour)) {
        for (std::size_t j = 0; j < given.Count(); ++j) {
          const double lo = j > 0 ? double(given.ends[j - 1]) + 1 : -1.0;
          const double hi = j + 1 < given.Count() ? double(given.starts[j + 1]) - 1 : 10000.0;
          if (lo < neighbour->left && hi > lone->right) {
            merge = joinTokens = true;
            break;
          }
        }
      }
    }
    if (!merge) {
      previousTokens = in;
      havePrevious = true;
      ++r;
      continue;
    }
    columns.JoinWithNext(r - 1);
    if (joinTokens && context.analyser && context.analyser->MergeTokens(neighbour, lone)) {
      if (lone->previous) lone->previous->next = lone->next;
      if (lone->next) lone->next->previous = lone->previous;
      if (first == lone) first = lone->next;
      lone->next = lone->previous = nullptr;
      lone->isBlank = true;
      lone->isSelected = false;
      // `in` still holds this pointer but ends with this pass, and previousTokens is collected
      // afresh before the next one.
      delete lone;
    }
    // The merged column is looked at again with its new neighbour.
    previousTokens = tokensOf(r - 1);
  }
}

// Looks for a horizontal rule broken into pieces near firstRow and returns the pieces as column
// segments. It succeeds if the rows after firstRow fit them, with no two tokens of a row on one
// segment. On false the outputs may be partly filled, so callers must go by the return value.
bool FindRuleSegmentColumns(const SectionColumnsContext& context, ColumnList& segments, double& segmentY,
                            std::int32_t firstRow, std::int32_t kind, std::int32_t lastRow, Token* first) {
  segments.Clear();
  segmentY = -1;
  Page* page = context.page;
  if (!page) return false;
  const auto lineCount =
      static_cast<std::size_t>(std::min<std::int32_t>(page->HorGraphicLineCount,
                                                      static_cast<std::int32_t>(page->HorGraphicLines.size())));
  if (lineCount < 2) return false;
  double low = 1e30, high = -1e30;
  for (const Token* t = first; t; t = t->next) {
    if (!IsSectionToken(*t, {}) || !RefineRowIn(*t, firstRow - kind, firstRow + 1)) continue;
    low = std::min(low, SectionMiddle(*t));
    high = std::max(high, SectionMiddle(*t));
  }
  std::vector<std::pair<double, std::int32_t>> bins;
  for (std::size_t l = 0; l < lineCount; ++l) {
    const double y = page->HorGraphicLines[l].position;
    if (y < low || y > high) continue;
    bool placed = false;
    for (auto& bin : bins) {
      // Rules within 1 of a bin's first one count as the same height. The fullest bin wins, and on
      // a tie the earliest.
      if (std::fabs(bin.first - y) <= 1) {
        ++bin.second;
        placed = true;
        break;
      }
    }
    if (!placed && bins.size() < kMaxSectionColumns) bins.emplace_back(y, 1);
  }
  std::int32_t most = 0;
  for (const auto& bin : bins) {
    if (bin.second > most) {
      most = bin.second;
      segmentY = bin.first;
    }
  }
  if (most == 0) return false;
  std::vector<std::pair<float, float>> found;
  for (std::size_t l = 0; l < lineCount; ++l) {
    const GraphicLine& line = page->HorGraphicLines[l];
    if (std::fabs(line.position - segmentY) > 2) continue;
    const auto x0 = static_cast<float>(std::min(line.start, line.end));
    const auto x1 = static_cast<float>(std::max(line.start, line.end));
    // A piece that overlaps one already taken is skipped, which keeps the segments disjoint.
    const bool overlaps =
        std::any_of(found.begin(), found.end(), [&](const auto& s) { return x0 < s.second && x1 > s.first; });
    if (!overlaps && found.size() < kMaxSectionColumns) found.emplace_back(x0, x1);
  }
  std::sort(found.begin(), found.end());
  for (const auto& [x0, x1] : found) segments.Add(x0, x1);
  if (segments.Count() < 2) return false;
  std::int32_t row = -1;
  std::vector<std::int32_t> used;
  std::int32_t inRow = 0;
  for (const Token* t = first; t; t = t->next) {
    if (!IsSectionToken(*t, {}) || t->lineIndex <= firstRow || t->lineIndex > lastRow) continue;
    if (t->lineIndex != row) {
      row = t->lineIndex;
      used.clear();
      inRow = 0;
    }
    if (++inRow > static_cast<std::int32_t>(segments.Count())) return false;
    std::int32_t hit = -1;
    for (std::size_t s = 0; s < segments.Count(); ++s) {
      const double overlap = std::min(double(t->right), double(segments.ends[s])) -
                             std::max(double(t->left), double(segments.starts[s]));
      const double smaller = std::min(double(t->right) - t->left, double(segments.ends[s]) - segments.starts[s]);
      // A token from 10 to 30 overlaps a segment from 25 to 80 by 5, more than a fifth of the
      // smaller width, 4, and so belongs to it.
      if (overlap > 0.2 * smaller) {
        hit = static_cast<std::int32_t>(s);
        break;
      }
    }
    if (hit < 0) return false;
    if (std::find(used.begin(), used.end(), hit) != used.end()) return false;
    used.push_back(hit);
  }
  return true;
}

// Joins two columns lying under the same rule segment when no row at or after segmentY has two
// tokens there.
void MergeColumnsUnderOneSegment(ColumnList& columns, const ColumnList& segments, double segmentY,
                                 std::int32_t lastRow, Token* first) {
  const std::size_t n = segments.Count();
  for (std::size_t i = 0; i < n; ++i) {
    // The reach beyond the segment is a third of the gap to its neighbour, or 1 on an outer side.
    // With segments 10 to 40 and 46 to 80, the first covers columns between 9 and 42.
    const double leftTolerance = i > 0 ? (double(segments.starts[i]) - segments.ends[i - 1]) / 3 : 1.0;
    const double rightTolerance = i + 1 < n ? (double(segments.starts[i + 1]) - segments.ends[i]) / 3 : 1.0;
    const double lo = double(segments.starts[i]) - leftTolerance;
    const double hi = double(segments.ends[i]) + rightTolerance;
    std::vector<std::size_t> inside;
    for (std::size_t c = 0; c < columns.Count(); ++c) {
      if (columns.starts[c] >= lo && columns.ends[c] <= hi) inside.push_back(c);
    }
    if (inside.size() != 2) continue;
    std::int32_t previousRow = -1;
    for (const Token* t = first; t; t = t->next) {
      if (!IsSectionToken(*t, {}) || t->isExcluded || t->linePosition < segmentY || t->lineIndex > lastRow) continue;
      if (t->left < lo || t->right > hi) continue;
      // Two tokens in one row show that the columns are separate. This ends the whole pass, and
      // joins already made stay.
      if (t->lineIndex == previousRow) return;
      previousRow = t->lineIndex;
    }
    columns.starts[inside[0]] = std::min(columns.starts[inside[0]], columns.starts[inside[1]]);
    columns.ends[inside[0]] = std::max(columns.ends[inside[0]], columns.ends[inside[1]]);
    columns.Erase(inside[1]);
  }
}

// Cuts columns at long vertical rules, and adds a column where a rule has a detected one on its
// far side. One turn of the loop applies at most one rule, then goes on with the resulting
// columns.
void SplitColumnsAtVerticalLines(const SectionColumnsContext& context, ColumnList& columns, const ColumnList& given,
                                 std::int32_t tableTop, std::int32_t tableBottom) {
  Page* page = context.page;
  if (!page) return;
  page->SortVerticalGraphicLines();
  const auto lineCount =
      static_cast<std::size_t>(std::min<std::int32_t>(page->VertGraphicLineCount,
                                                      static_cast<std::int32_t>(page->VertGraphicLines.size())));
  const double minLength = context.options->GetHorGraphicLineMinLen();
  const bool bounded = tableTop > 0 && tableBottom > 0;
  const double middle = (double(tableTop) + tableBottom) / 2;
  std::vector<double> rules;
  for (std::size_t l = 0; l < lineCount; ++l) {
    const GraphicLine& line = page->VertGraphicLines[l];
    const double y0 = std::min(line.start, line.end), y1 = std::max(line.start, line.end);
    if (!(y1 - y0 > minLength)) continue;
    // When the table's extent is known, a rule must begin at or before its top and pass its
    // midpoint. For a table from 100 to 300, a rule from 90 to 210 counts and one from 120 to 300
    // doesn't.
    if (bounded && !(y0 <= tableTop && y1 > middle)) continue;
    rules.push_back(line.position);
  }
  const auto detectedBetween = [&](double a, double b) -> std::int32_t {
    for (std::size_t g = 0; g < given.Count(); ++g) {
      if (given.starts[g] >= a && given.ends[g] <= b) return static_cast<std::int32_t>(g);
    }
    return -1;
  };
  std::size_t i = 0;
  while (i < columns.Count()) {
    std::size_t nextColumn = i + 1;
    for (const double x : rules) {
      if (columns.Full()) break;
      const double prevEnd = i > 0 ? double(columns.ends[i - 1]) : -1.0;
      const double nextStart = i + 1 < columns.Count() ? double(columns.starts[i + 1]) - 1 : 10000.0;
      // The margin of 4 also keeps a rule from being used twice: after a cut at x the column
      // before ends at x - 1, so the same rule fails here for the column that follows.
      if (!(prevEnd + 4 < x && x < nextStart - 4)) continue;
      const auto xf = static_cast<float>(x);
      if (x <= double(columns.starts[i]) + 3) {
        const std::int32_t g = detectedBetween(prevEnd, x);
        if (g < 0) continue;
        const float start = prevEnd <= 0 ? given.starts[static_cast<std::size_t>(g)] : static_cast<float>(prevEnd + 1);
        columns.Insert(i, start, xf - 1);
        columns.starts[i + 1] = xf;
        nextColumn = i + 1;
        break;
      }
      // A column from 100 to 200 with a rule at 150 becomes 100 to 149 and 150 to 200. The right
      // part is examined next, so further rules can cut it again.
      if (x < double(columns.ends[i]) - 7) {
        columns.Insert(i + 1, xf, columns.ends[i]);
        columns.ends[i] = xf - 1;
        nextColumn = i + 1;
        break;
      }
      // A rule near the column's end or beyond it adds a column if a detected one lies between the
      // rule and the next column. The walk then resumes after the new column.
      if (detectedBetween(x, nextStart) >= 0) {
        columns.Insert(i + 1, xf, static_cast<float>(nextStart - 1));
        if (i + 2 < columns.Count()) columns.starts[i + 2] = static_cast<float>(nextStart);
        nextColumn = i + 2;
        break;
      }
    }
    i = nextColumn;
  }
}

}  // namespace Velmora::Tolk
