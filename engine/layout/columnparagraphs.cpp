// Column paragraphs: the scan of a page's paragraph sequence that grows candidate stretches of
// side-by-side columns line by line, judges each when it ends, and stores those that hold
// columns of text as records of column extents in twips, relinking their entries column by
// column so that reading order follows the columns.
#include "engine/layout/columnparagraphs.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// Entries that fail this test still sit in the sequence: the tests skip them, and when a stretch
// is stored they travel with the live entry before them.
bool ColParIsLive(const Token& token) { return token.kind == Token::kText && token.isSelected; }

// A live text entry that no stored stretch and no grid table holds.
bool ColParIsFree(const Token& token) {
  // Stored stretches count from 1, so 0 stands for none, while grid tables count from 0 and a
  // negative index stands for none.
  return ColParIsLive(token) && token.columnParagraphIndex == 0 && token.gridTableIndex < 0;
}

// Page units to twips, truncated toward zero; far-off values stay within range.
std::int32_t ColParTwips(double value) {
  // The clamp comes before the cast because converting a double outside the integer's range is
  // undefined. Example: 97.2 units give 1944 twips, and -0.07 gives -1.
  return static_cast<std::int32_t>(std::clamp(value * 20.0, -2.0e9, 2.0e9));
}

std::int32_t ColParLeft(const Token& token) { return ColParTwips(token.left); }
// An entry with a dot leader reaches to the leader's end. Without one leaderEnd is negative, and
// the larger of the two values is then the plain right edge of an entry on the page.
std::int32_t ColParRight(const Token& token) {
  return ColParTwips(std::max(static_cast<double>(token.leaderEnd), static_cast<double>(token.right)));
}

const Options* ColParOptions(const Tokenizer& analyser) {
  return analyser.document ? &analyser.document->GetOptions() : nullptr;
}

std::int32_t ColParMinWidthTwips(const Tokenizer& analyser) {
  const Options* options = ColParOptions(analyser);
  // Without a document the width falls back to 97.2 units, that is 1944 twips.
  return ColParTwips(options ? options->GetColParMinWidth() : 97.2);
}

bool ColParWithin(double v, double low, double high) { return v >= low && v <= high; }

// The graphic lines of a page's list that are in use.
std::size_t ColParLinesInUse(const std::vector<GraphicLine>& lines, std::int32_t count) {
  // The count is kept apart from the list and may be negative or larger than it; the result can
  // index the list in either case.
  return std::min(lines.size(), static_cast<std::size_t>(std::max(count, 0)));
}

// Renumbers the entries from `first` to `last` and the conflict pairs by `map` (old column
// number to new; 0 drops a pair).
template <typename Map>
void ColParRenumber(ColumnCandidate& candidate, Map map) {
  // The walk takes in entries that are not live as well, so `map` also meets numbers that name no
  // column, such as 0, and has to give a sensible answer for them.
  for (Token* t = candidate.first; t; t = t->next) {
    t->paragraphColumn = map(t->paragraphColumn);
    if (t == candidate.last) break;
  }
  // The pairs are rebuilt because a renumbering can swap the order within a pair or make two pairs
  // equal. The smaller number stays first, which the exact lookup in JoinNarrowColumns relies on.
  // A pair whose two columns were joined survives as, say, (2, 2).
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  for (auto [a, b] : candidate.conflicts) {
    a = map(a);
    b = map(b);
    if (a <= 0 || b <= 0) continue;
    std::pair<std::int32_t, std::int32_t> pair{std::min(a, b), std::max(a, b)};
    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
  }
  candidate.conflicts = std::move(pairs);
}

// Removes the columns that hold no live text entry between the candidate's first and last
// entries, numbering the rest densely.
void ColParRemoveEmptyColumns(ColumnCandidate& candidate) {
  const auto count = static_cast<std::int32_t>(candidate.columns.size());
  std::vector<bool> used(count + 1, false);
  for (const Token* t = candidate.first; t; t = t->next) {
    if (ColParIsLive(*t) && t->paragraphColumn >= 1 && t->paragraphColumn <= count)
      used[t->paragraphColumn] = true;
    if (t == candidate.last) break;
  }
  // A column without live entries keeps 0 here, which makes ColParRenumber drop its pairs.
  // Example: of three columns the second is unused, so the table reads 0, 1, 0, 2 and entries of
  // column 3 move to column 2.
  std::vector<std::int32_t> renumber(count + 1, 0);
  std::vector<ColumnExtent> kept;
  for (std::int32_t c = 1; c <= count; ++c) {
    if (!used[c]) continue;
    kept.push_back(candidate.columns[c - 1]);
    renumber[c] = static_cast<std::int32_t>(kept.size());
  }
  if (kept.size() == candidate.columns.size()) return;
  candidate.columns = std::move(kept);
  ColParRenumber(candidate,
                 [&renumber, count](std::int32_t c) { return c >= 1 && c <= count ? renumber[c] : c; });
}

// The text test of one column of CheckColumnLayout.
bool ColParIsTextColumn(const ColumnCandidate& candidate, std::int32_t column) {
  // The extent is in twips while entry widths are in page units, hence the factor 20 in the
  // comparisons below. `column` counts from 0, the entries' own numbers from 1.
  const ColumnExtent& extent = candidate.columns[column];
  const double width = extent.right - extent.left;
  double sum = 0;
  std::int32_t entries = 0, lines = 0, numbers = 0, filling = 0;
  std::int32_t line = INT_MIN;
  for (const Token* t = candidate.first; t; t = t->next) {
    if (ColParIsLive(*t) && t->columnParagraphIndex == 0 && t->paragraphColumn == column + 1) {
      const double w = static_cast<double>(t->right) - t->left;
      sum += w;
      ++entries;
      // Several entries of one line count as one line, which works because the lines of a stretch
      // ascend along the sequence.
      if (t->lineIndex > line) {
        ++lines;
        line = t->lineIndex;
      }
      if (t->isNumber) ++numbers;
      if (w * 20 >= 0.9 * width) ++filling;
    }
    if (t == candidate.last) break;
  }
  // The entries must fill 60 percent of the column's area of lines times width, or 55 percent
  // beyond 20 lines. Example: a column 2000 twips wide with 10 lines needs entry widths adding up
  // to 600 units. A column without entries passes, since both sides of each test are then 0.
  const bool covered = sum * 20 >= 0.6 * lines * width || (sum * 20 >= 0.55 * lines * width && lines > 20);
  if (covered && numbers <= 0.7 * entries) return true;
  // A column that misses the cover test, or holds over 70 percent numbers, still counts as text
  // when six or more entries span 90 percent of its width.
  return filling > 5;
}

}  // namespace

// `first` and `last` are 0-based, while the entries and pairs carry 1-based numbers. Example:
// joining 1 to 2 of four columns sends entries of columns 2 and 3 to 2 and those of 4 to 3. The
// left edge stays that of `first`, which holds because columns are kept from left to right. A
// range outside the columns, or of one column, changes nothing.
void JoinColumnRange(ColumnCandidate& candidate, std::int32_t first, std::int32_t last) {
  const auto count = static_cast<std::int32_t>(candidate.columns.size());
  if (first < 0 || last >= count || first >= last) return;
  candidate.columns[first].right = std::max(candidate.columns[first].right, candidate.columns[last].right);
  candidate.columns.erase(candidate.columns.begin() + first + 1, candidate.columns.begin() + last + 1);
  const std::int32_t removed = last - first;
  ColParRenumber(candidate, [first, last, removed](std::int32_t c) {
    if (c > first + 1 && c <= last + 1) return first + 1;
    if (c > last + 1) return c - removed;
    return c;
  });
}

// Answers 0 for no vertical overlap, and 1 or 2 when there is one. The position across the page
// chooses between 1 and 2 and never turns an overlap into 0; the scan below tests just for
// non-zero.
std::int32_t GetVerticalOverlapKind(const Token& token, const Token& other) {
  const double ts = token.averageHeight;
  const double os = other.averageHeight;
  const auto both = [ts, os](double limit) { return ts < limit && os < limit; };
  // The limits go from large to small, so the last one that both heights stay under wins. Example:
  // two entries of height 9 pass 14.3 and 10.3 and get 2.0; heights of 12 and 20 pass none and
  // keep 5.0.
  double tolerance = both(14.3) ? 2.5 : 5.0;
  if (both(10.3)) tolerance = 2.0;
  if (both(8.3)) tolerance = 1.5;
  if (both(5.0)) tolerance = 1.0;
  if (both(2.0)) tolerance = 0.5;
  const double tTop = token.top, tBase = token.baseline, oTop = other.top, oBase = other.baseline;
  const bool spansMeet = ColParWithin(oBase, tTop, tBase) || ColParWithin(tTop, oTop, oBase) ||
                         ColParWithin(tBase, oTop, oBase) || ColParWithin(oTop, tTop, tBase);
  const auto answer = [&token, &other]() -> std::int32_t {
    // 2 means that the extents across the page meet, give or take 10 twips, and 1 that they lie
    // apart. Example: for an entry from 100 to 200, another from 150 to 300 gives 2, and one from
    // 210 to 300 gives 1.
    const bool sideBySide = (static_cast<double>(other.right) - token.left) * 20 >= 10 &&
                            (static_cast<double>(other.left) - token.right) * 20 <= 10;
    return sideBySide ? 2 : 1;
  };
  // A short entry of the line just above, in type 0.6 to 0.8 times as large, whose foot reaches
  // into this one but stays clear of its baseline, is treated like raised text. It gives 0 here,
  // before the test for earlier lines could count it as an overlap.
  if (token.lineIndex == other.lineIndex + 1 && static_cast<double>(token.left) - other.right < ts &&
      os > 0.6 * ts && os < 0.8 * ts && oBase - tTop > 0.3 * os && tBase - oBase > 0.3 * ts &&
      other.text.size() <= 3) {
    return os < 0.5 * ts && spansMeet ? answer() : 0;
  }
  // Vertical positions grow down the page, so this asks how far the foot of an earlier line's
  // entry hangs below the top of this one.
  if (other.lineIndex < token.lineIndex && oBase - tTop > tolerance) return answer();
  if (os < 0.5 * ts && (ColParWithin(oBase, tTop, tBase) || ColParWithin(tTop, oTop, oBase))) return answer();
  // An entry less than half as tall as the other is first trimmed at both ends by a tenth of the
  // other's height, so that grazing its edge does not count. Example: beside a height of 30, a
  // span of 100 to 112 shrinks to 103 to 109. If nothing is left of the span, there is no overlap.
  if (ts < 0.5 * os) {
    const double low = tTop + 0.1 * os;
    const double high = tBase - 0.1 * os;
    if (low <= high && high >= oTop && low <= oBase) return answer();
  }
  return 0;
}

// Answers 0 when nothing changed, 1 when `token` was moved, and 2 when it was joined into
// `earlier` and deleted; after a 2 the caller must not touch `token` again. With `shifting` set, a
// pair fit for joining is left as it is.
std::int32_t SeparateTokenPair(Token* earlier, Token* token, Tokenizer& analyser, bool shifting) {
  Token* p = earlier;
  Token* q = token;
  if (!p || !q || p->text.empty() || q->text.empty()) return 0;
  // A lone period or dollar sign is left where it stands, whatever its size.
  if (p->text == u"." || p->text == u"$" || q->text == u"." || q->text == u"$") return 0;
  const double pHeight = static_cast<double>(p->baseline) - p->top;
  const double qHeight = static_cast<double>(q->baseline) - q->top;
  const double pMiddle = (static_cast<double>(p->top) + p->baseline) / 2;
  const double qMiddle = (static_cast<double>(q->top) + q->baseline) / 2;
  const bool middlesMeet =
      ColParWithin(pMiddle, q->top, q->baseline) || ColParWithin(qMiddle, p->top, p->baseline);
  const double larger = std::max(p->averageHeight, q->averageHeight);
  const bool sizesDiffer = std::fabs(p->averageHeight - q->averageHeight) > 1.5;
  const double qWidth = static_cast<double>(q->right) - q->left;
  bool planned = false;
  double newLeft = 0, newRight = 0;
  // First case: the later entry begins close to the earlier one's right edge, in clearly different
  // type and at a height that meets it. Top, baseline and gap all within a tenth of the taller
  // height lead to a join, anything else to a move. Example: p from 100 to 150 and q from 148 to
  // 178 plan q at 155 to 185.
  if (p->left < q->left && q->left < p->right + 0.5 &&
      std::fabs(static_cast<double>(q->left) - p->right) < larger && middlesMeet && sizesDiffer) {
    const double close = 0.1 * std::max(pHeight, qHeight);
    if (std::fabs(static_cast<double>(q->baseline) - p->baseline) < close &&
        std::fabs(static_cast<double>(q->top) - p->top) < close &&
        std::fabs(static_cast<double>(q->left) - p->right) < close) {
      if (shifting) return 0;
      if (analyser.MergeTokens(p, q)) {
        // The join leaves q in the list, so it is unlinked on both sides before it is deleted.
        p->next = q->next;
        if (q->next) q->next->previous = p;
        delete q;
        return 2;
      }
    } else {
      planned = true;
      newLeft = p->right + 5.0;
      newRight = newLeft + qWidth;
    }
  }
  // Second case, the mirror of the first: q ends close to p's left edge and goes 5 units before
  // it. Example: p from 100 to 150 and q from 80 to 103 plan q at 72 to 95. If both cases hold,
  // this plan replaces the one above.
  if (p->left - 0.5 < q->right && q->right < p->right &&
      std::fabs(static_cast<double>(q->right) - p->left) < std::min(20.0, larger) && middlesMeet &&
      sizesDiffer) {
    planned = true;
    newRight = p->left - 5.0;
    newLeft = newRight - qWidth;
  }
  if (!planned) return 0;
  // The move is given up if either new edge would land in another live entry at the same height,
  // since that would trade one overlap for another. Nothing has been changed up to this point, so
  // returning 0 is true to the list.
  for (const Token* t = analyser.firstSequenceToken; t; t = t->next) {
    if (t == q || !ColParIsLive(*t)) continue;
    const bool holds =
        (t->left < newLeft && newLeft < t->right + 0.5) || (t->left - 0.5 < newRight && newRight < t->right);
    if (holds &&
        (ColParWithin(t->baseline, q->top, q->baseline) || ColParWithin(q->baseline, t->top, t->baseline)))
      return 0;
  }
  // The character positions and the edges shift by the same amount, which keeps the text's inner
  // spacing.
  const auto shift = static_cast<float>(newLeft - q->left);
  for (float& x : q->charX) x += shift;
  q->left = static_cast<float>(newLeft);
  q->right = static_cast<float>(newRight);
  // The entry moves whole: the edges the writers measure from go with it.
  q->textRight += shift;
  q->gapRight += shift;
  // A negative leader end marks that there is no leader and has to stay negative.
  if (q->leaderEnd >= 0) q->leaderEnd += shift;
  return 1;
}

// `p` is the live entry before `q` and `p2` the one before that. After a join `p` stays, so it can
// take in the next entry too.
void SeparateOverlappingTokens(Tokenizer& analyser) {
  Token* p = nullptr;
  Token* p2 = nullptr;
  Token* q = analyser.firstSequenceToken;
  while (q) {
    if (q->kind != Token::kText || !q->isSelected) {
      q = q->next;
      continue;
    }
    if (p && SeparateTokenPair(p, q, analyser, false) == 2) {
      q = p->next;
      continue;
    }
    // Entries taller than 20 are also held against the one before last. That call may just shift:
    // joining would link p2 straight to what follows q and so lose p, which lies between them.
    if (q->averageHeight > 20.0) SeparateTokenPair(p2, q, analyser, true);
    p2 = p;
    p = q;
    q = q->next;
  }
}

// Looks for a line from which one column of the candidate splits into narrower columns side by
// side, and answers the earliest such line, or -1. A negative `column` searches each of them.
// Lines up to and including `startLine` are passed over.
std::int32_t FindNestedColumns(const Tokenizer& analyser, std::int32_t column,
                               const ColumnCandidate& candidate, const Token* last, std::int32_t startLine) {
  const std::int32_t w = ColParMinWidthTwips(analyser);
  const auto count = static_cast<std::int32_t>(candidate.columns.size());
  if (!candidate.first || !last || count == 0) return -1;
  std::int32_t best = -1;
  for (std::int32_t k = column < 0 ? 0 : column; k < (column < 0 ? count : std::min(column + 1, count));
       ++k) {
    const ColumnExtent& extent = candidate.columns[k];
    // A column too narrow to hold two of minimum width is skipped. With w = 1944, the distance to
    // the next column's left must exceed 3908 twips; the last column is measured by its own width,
    // which must exceed 3888.
    if (k < count - 1 ? candidate.columns[k + 1].left - extent.left <= 2 * (10 + w)
                      : extent.right - extent.left <= 2 * w) {
      continue;
    }
    std::vector<ColumnExtent> subs;
    // `n` is 0 until a line opens a pattern, then the number of sub-columns; `filled` counts the
    // entries placed in them, those of the opening line included by their sub-columns.
    std::int32_t n = 0, filled = 0, patternStart = -1, answer = -1;
    bool givenUp = false;
    std::vector<const Token*> line;
    const auto examine = [&](const std::vector<const Token*>& entries) {
      if (n == 0) {
        subs.clear();
        const Token& head = *entries.front();
        // A pattern opens on a line with two or more entries whose first ends more than the
        // minimum width before the column's right edge. Another sub-column begins where an entry
        // starts more than that width right of the latest sub-column's start; entries nearer than
        // that add none.
        if (!(ColParRight(head) < extent.right - w && entries.size() > 1)) return;
        subs.push_back({extent.left, ColParRight(head)});
        for (std::size_t i = 1; i < entries.size() && subs.size() < kMaxSubColumns; ++i) {
          if (ColParLeft(*entries[i]) > subs.back().left + w)
            subs.push_back({ColParLeft(*entries[i]), ColParRight(*entries[i])});
        }
        if (subs.size() >= 2) {
          n = static_cast<std::int32_t>(subs.size());
          filled = n;
          patternStart = head.lineIndex;
        } else {
          subs.clear();
        }
        return;
      }
      // Each later entry has to fit one sub-column and stay more than 20 twips clear of its
      // neighbours; the outer two are bounded by the column's own edges. A fitting entry may widen
      // its sub-column.
      for (const Token* t : entries) {
        const std::int32_t l = ColParLeft(*t), r = ColParRight(*t);
        std::int32_t fit = -1;
        for (std::int32_t j = 0; j < n && fit < 0; ++j) {
          const bool leftFits = j == 0 ? l >= extent.left : l > subs[j - 1].right + 20;
          const bool rightFits = j < n - 1 ? r < subs[j + 1].left - 20 : r <= extent.right;
          if (leftFits && rightFits) fit = j;
        }
        if (fit < 0) {
          // A misfit within four lines of the opening discards the pattern, and a following line
          // may open a new one. Later than that, the column is given up.
          if (t->lineIndex > patternStart + 4) {
            givenUp = true;
          } else {
            n = 0;
            subs.clear();
          }
          return;
        }
        subs[fit].left = std::min(subs[fit].left, l);
        subs[fit].right = std::max(subs[fit].right, r);
        ++filled;
        // The division is on integers, so each sub-column needs five entries on average: with two
        // sub-columns, `filled` must reach 10. The width test comes at the same moment because
        // sub-columns grow as entries arrive.
        if (n > 1 && filled / n > 4 && std::all_of(subs.begin(), subs.end(), [w](const ColumnExtent& s) {
              return s.right - s.left >= w;
            })) {
          answer = patternStart;
          return;
        }
      }
    };
    // Entries are gathered line by line, and a line is examined when the first entry of the next
    // one turns up. The walk is bounded by the line of `last`, not by the candidate's own last
    // entry.
    for (const Token* t = candidate.first; t && !givenUp && answer < 0; t = t->next) {
      if (t->lineIndex > last->lineIndex) break;
      if (!ColParIsLive(*t) || t->columnParagraphIndex != 0 || t->lineIndex <= startLine ||
          t->paragraphColumn != k + 1)
        continue;
      if (!line.empty() && t->lineIndex != line.front()->lineIndex) {
        examine(line);
        line.clear();
      }
      line.push_back(t);
    }
    if (answer >= 0 && (best < 0 || answer < best)) best = answer;
  }
  return best;
}

// Joins columns below the minimum width to a neighbour, as far as conflicts and vertical lines
// allow, and answers whether any join was made. A narrow column with both sides barred stays as it
// is.
bool JoinNarrowColumns(const Tokenizer& analyser, ColumnCandidate& candidate, const Page* page) {
  const Options* options = ColParOptions(analyser);
  const std::int32_t w = ColParMinWidthTwips(analyser);
  // Columns no wider than this, 60 twips without options, are joined even across a conflict pair.
  const std::int32_t shifted = ColParTwips(options ? options->GetColParMinWidthShifted() : 3);
  const bool useLines = options && options->GetUseVertGraphicLines() && page;
  const double minWidth = options ? options->GetColParMinWidth() : 97.2;
  // The vertical lines that may forbid joins: long enough, beside the stretch's first or last
  // baseline, and with no other such line close to them.
  std::vector<std::int32_t> rules;
  if (useLines && candidate.first && candidate.last) {
    const auto minLength = static_cast<std::int64_t>(options->GetVertGraphicLineMinLen());
    const std::size_t inUse = ColParLinesInUse(page->VertGraphicLines, page->VertGraphicLineCount);
    const auto holdsBaseline = [&candidate](const GraphicLine& line) {
      const double low = std::min(line.start, line.end), high = std::max(line.start, line.end);
      return ColParWithin(candidate.first->baseline, low, high) ||
             ColParWithin(candidate.last->baseline, low, high);
    };
    for (std::size_t i = 0; i < inUse; ++i) {
      const GraphicLine& line = page->VertGraphicLines[i];
      if (static_cast<std::int64_t>(std::fabs(line.end - line.start)) <= minLength || !holdsBaseline(line))
        continue;
      bool crowded = false;
      for (std::size_t j = 0; j < inUse && !crowded; ++j) {
        if (j == i || !holdsBaseline(page->VertGraphicLines[j])) continue;
        const double other = page->VertGraphicLines[j].position;
        // The distance is signed by list order: a later line that stands left of this one gives a
        // negative value and so counts as close too.
        crowded = j > i ? other - line.position < minWidth : line.position - other < minWidth;
      }
      if (!crowded) rules.push_back(ColParTwips(line.position));
    }
  }
  const auto conflict = [&candidate](std::int32_t a, std::int32_t b) {
    return std::find(candidate.conflicts.begin(), candidate.conflicts.end(), std::make_pair(a, b)) !=
           candidate.conflicts.end();
  };
  // A line anywhere between the outer edges of the two columns, edges included, forbids joining
  // them, not just one in the gap.
  const auto ruled = [&rules](std::int32_t low, std::int32_t high) {
    return std::any_of(rules.begin(), rules.end(),
                       [low, high](std::int32_t x) { return x >= low && x <= high; });
  };
  bool joined = false;
  std::int32_t b = 0;
  while (candidate.columns.size() >= 2 && b < static_cast<std::int32_t>(candidate.columns.size())) {
    auto& cols = candidate.columns;
    const auto count = static_cast<std::int32_t>(cols.size());
    const auto width = [&cols](std::int32_t c) { return cols[c].right - cols[c].left; };
    if (width(b) >= w) {
      ++b;
      continue;
    }
    bool leftOk = b > 0;
    bool rightOk = b < count - 1;
    if (width(b) > shifted) {
      // Conflict pairs hold 1-based column numbers.
      if (leftOk && conflict(b, b + 1)) leftOk = false;
      if (rightOk && conflict(b + 1, b + 2)) rightOk = false;
    }
    if (leftOk && ruled(cols[b - 1].left, cols[b].right)) leftOk = false;
    if (rightOk && ruled(cols[b].left, cols[b + 1].right)) rightOk = false;
    if (!leftOk && !rightOk) {
      ++b;
      continue;
    }
    bool toLeft = leftOk;
    // With both sides open, a column under 100 twips goes across the smaller gap, to the left on a
    // tie. A wider one joins the narrower neighbour, to the right on a tie. Example: a gap of 40
    // on the left and 30 on the right sends a sliver to the right.
    if (leftOk && rightOk) {
      if (width(b) < 100) {
        toLeft = !(cols[b + 1].left - cols[b].right < cols[b].left - cols[b - 1].right);
      } else {
        toLeft = width(b - 1) < width(b + 1);
      }
    }
    if (toLeft) {
      JoinColumnRange(candidate, b - 1, b);
    } else {
      JoinColumnRange(candidate, b, b + 1);
    }
    joined = true;
    // A join changes the widths, numbers and neighbours, so the search starts over. It ends
    // because each join takes away at least one column.
    b = 0;
  }
  return joined;
}

// Decides whether a stretch reads as columns of text. Joins made on the way stay in `candidate`
// and in its entries' column numbers, even when the answer is false.
bool CheckColumnLayout(const Tokenizer& analyser, ColumnCandidate& candidate, const Page* page) {
  const std::int32_t w = ColParMinWidthTwips(analyser);
  auto& cols = candidate.columns;
  if (cols.size() < 2) return false;
  {
    const auto count = static_cast<std::int64_t>(cols.size());
    std::int64_t gaps = 0, widths = 0;
    std::int32_t lastWide = -1;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
      const std::int64_t gap = cols[i + 1].left - cols[i].right;
      gaps += gap;
      if (gap > 1440) lastWide = i;
    }
    for (const ColumnExtent& c : cols) widths += c.right - c.left;
    // A gap over 1440 twips makes a portrait page suspect unless the page's middle falls into the
    // last such gap. Example: columns at 0 to 3000 and 5000 to 8000 on a page 612 wide and 792
    // high have their gap beside the middle at 6120, and the mean gap of 2000 rejects them.
    if (lastWide >= 0 && page) {
      Page& shown = const_cast<Page&>(*page);
      const std::int64_t pageWidth = shown.GetWidth(true);
      const std::int64_t pageHeight = shown.GetHeight(true);
      const std::int64_t middle = pageWidth * 20 / 2;
      const bool middleInGap = middle >= cols[lastWide].right && middle <= cols[lastWide + 1].left;
      if (pageWidth < pageHeight && !middleInGap) {
        const std::int64_t meanGap = gaps / (count - 1);
        if (meanGap > 1440 || meanGap > widths / count) return false;
      }
    }
  }
  for (;;) {
    const auto count = static_cast<std::int32_t>(cols.size());
    std::int32_t b = -1;
    // The leftmost column below the minimum width goes to its narrower neighbour, to the right on
    // a tie. Conflict pairs and vertical lines have no say here.
    for (std::int32_t i = 0; i < count && b < 0; ++i) {
      if (cols[i].right - cols[i].left < w) b = i;
    }
    if (b < 0) break;
    if (count < 2) return false;
    const bool toLeft = b > 0 && (b == count - 1 || cols[b - 1].right - cols[b - 1].left <
                                                        cols[b + 1].right - cols[b + 1].left);
    if (toLeft) {
      JoinColumnRange(candidate, b - 1, b);
    } else {
      JoinColumnRange(candidate, b, b + 1);
    }
    if (cols.size() < 2) return false;
  }
  {
    ColumnCandidate withoutPairs = candidate;
    withoutPairs.conflicts.clear();
    JoinNarrowColumns(analyser, withoutPairs, page);
    candidate.columns = withoutPairs.columns;
  }
  if (cols.size() < 2) return false;
  std::vector<bool> text;
  for (;;) {
    const auto count = static_cast<std::int32_t>(cols.size());
    text.assign(count, false);
    std::int32_t nonText = 0, which = -1;
    for (std::int32_t i = 0; i < count; ++i) {
      text[i] = ColParIsTextColumn(candidate, i);
      if (!text[i]) {
        ++nonText;
        which = i;
      }
    }
    // One column that fails the text test among three or more is joined to the one on its right,
    // and the tests run again because the joined column has a new width and more entries. A
    // failing last column is left alone, as the final answer tolerates it.
    if (count >= 3 && nonText == 1 && which < count - 1) {
      JoinColumnRange(candidate, which, which + 1);
      continue;
    }
    break;
  }
  const auto count = static_cast<std::int32_t>(cols.size());
  const auto textColumns = static_cast<std::int32_t>(std::count(text.begin(), text.end(), true));
  // Passes when each column is text, when one of two is, or when just the last one is not.
  // Example: text, text, other passes; text, other, other fails.
  if (textColumns == count) return true;
  if (count == 2 && textColumns == 1) return true;
  return std::all_of(text.begin(), text.end() - 1, [](bool t) { return t; });
}

namespace {

// The scan of BuildColumnParagraphs over one page's sequence.
class ColParScan {
 public:
  // Without options, horizontal lines are ignored and the footer distance is 0.
  ColParScan(Tokenizer& analyser, Page& page) : analyser_(analyser), page_(page) {
    const Options* options = ColParOptions(analyser);
    w_ = ColParMinWidthTwips(analyser);
    if (options) {
      useHorLines_ = options->GetUseHorGraphicLines();
      horMinLength_ = static_cast<std::int64_t>(options->GetHorGraphicLineMinLen());
      footerDistance_ = options->GetFooterDistance();
    }
    pageHeight_ = page.GetHeight(true);
  }

  // Handle answers the entry to go on from, which can lie before the one it was given when a
  // stretch is scanned again. Lines up to lastHandledLine_ are passed over because their stretch
  // is already stored.
  void Run() {
    Token* n = analyser_.firstSequenceToken;
    while (n && !stop_) {
      if (analyser_.columnParagraphs.size() >= kMaxColumnParagraphs) break;
      if (!ColParIsFree(*n) || n->lineIndex <= lastHandledLine_) {
        n = n->next;
        continue;
      }
      n = Handle(n);
    }
  }

 private:
  // The reason a candidate ends: an overlap within one column, an entry reaching over several, the
  // end after the current entry, or the line where nested columns begin.
  enum class End { kInside, kReach, kAfter, kNested };

  // Where the candidate stood at the first entry of the current line.
  struct Snapshot {
    ColumnCandidate candidate;
    // The column numbers of the candidate's entries as they were, saved before the first
    // renumbering on the line.
    std::vector<std::pair<Token*, std::int32_t>> entryColumns;
    bool columnsSaved = false;
  };

  // The live entry before P on P's line, or none.
  Token* EntryBeforePrevious() const {
    // Entries that are not live are stepped over; a live one on another line or in a stored
    // stretch ends the search with none.
    if (!prev_) return nullptr;
    for (Token* t = prev_->previous; t; t = t->previous) {
      if (!ColParIsLive(*t)) continue;
      if (t->columnParagraphIndex != 0 || t->lineIndex != prev_->lineIndex) return nullptr;
      return t;
    }
    return nullptr;
  }

  // Saves the column numbers of the entries the current line's snapshot holds before the
  // candidate's columns are renumbered.
  void SaveSnapshotColumns() {
    // Runs once per line: a second save would record numbers that the first renumbering had
    // already changed.
    if (snapshot_.columnsSaved || !snapshot_.candidate.first || !snapshot_.candidate.last) return;
    snapshot_.columnsSaved = true;
    for (Token* t = snapshot_.candidate.first; t; t = t->next) {
      snapshot_.entryColumns.emplace_back(t, t->paragraphColumn);
      if (t == snapshot_.candidate.last) break;
    }
  }

  // The snapshot stays empty when the candidate holds nothing above the current line. An end on
  // that line then finds no stretch to store.
  void TakeSnapshot() {
    snapshot_ = Snapshot{};
    if (open_ && candidate_.last && candidate_.last->lineIndex < currentLine_)
      snapshot_.candidate = candidate_;
  }

  // Resetting currentLine_ makes Handle treat the line of `n` as new and set up its line state.
  // pendingNested_ and regrown_ are left alone, because a candidate grown again from the same
  // start needs both.
  void StartCandidate(Token* n) {
    candidate_ = ColumnCandidate{};
    candidate_.first = n;
    lastInColumn_.clear();
    open_ = true;
    startLine_ = n->lineIndex;
    currentLine_ = INT_MIN;
  }

  // The columns and lastInColumn_ run in parallel and must change together. Example: inserting at
  // 1 turns entry numbers 2 and 3 into 3 and 4; the new entry gets its own number later, in
  // Handle.
  void InsertColumn(std::size_t at, ColumnExtent extent) {
    SaveSnapshotColumns();
    candidate_.columns.insert(candidate_.columns.begin() + static_cast<std::ptrdiff_t>(at), extent);
    lastInColumn_.insert(lastInColumn_.begin() + static_cast<std::ptrdiff_t>(at), nullptr);
    const auto number = static_cast<std::int32_t>(at) + 1;
    ColParRenumber(candidate_, [number](std::int32_t c) { return c >= number ? c + 1 : c; });
  }

  void JoinRange(std::int32_t a, std::int32_t b) {
    SaveSnapshotColumns();
    // The latest entry is picked before the slots are erased, so that the joined column still
    // knows what stands above the next line. On the same line the leftmost one stays.
    Token* latest = nullptr;
    for (std::int32_t c = a; c <= b; ++c) {
      Token* t = lastInColumn_[c];
      if (t && (!latest || t->lineIndex > latest->lineIndex)) latest = t;
    }
    JoinColumnRange(candidate_, a, b);
    lastInColumn_.erase(lastInColumn_.begin() + a + 1, lastInColumn_.begin() + b + 1);
    lastInColumn_[a] = latest;
  }

  void AddConflict(std::int32_t a, std::int32_t b, bool overlap) {
    std::pair<std::int32_t, std::int32_t> pair{std::min(a, b), std::max(a, b)};
    auto& pairs = candidate_.conflicts;
    // The flag is set before the early return, so an overlap is remembered even when its pair is
    // already known or the list is full.
    if (overlap) candidate_.overlapConflicts = true;
    if (pairs.size() >= kMaxConflictPairs || std::find(pairs.begin(), pairs.end(), pair) != pairs.end())
      return;
    pairs.push_back(pair);
  }

  // The first free entry after `t`, or none.
  static Token* NextFree(Token* t) {
    for (Token* u = t->next; u; u = u->next) {
      // Unlike ColParIsFree, this lets through entries held by a grid table; Handle depends on
      // that to notice a table coming next.
      if (ColParIsLive(*u) && u->columnParagraphIndex == 0) return u;
    }
    return nullptr;
  }

  // Whether the horizontal rule taken for the new line cuts the candidate's columns.
  bool RuleCuts(const Token& n) const {
    if (!useHorLines_ || !prev_ || candidate_.columns.empty()) return false;
    const std::size_t inUse = ColParLinesInUse(page_.HorGraphicLines, page_.HorGraphicLineCount);
    for (std::size_t i = 0; i < inUse; ++i) {
      const GraphicLine& line = page_.HorGraphicLines[i];
      // Takes a line between the previous entry's baseline and one unit below the new entry's top.
      // The first one that is long enough settles the answer.
      if (!(line.position > prev_->baseline && line.position < n.top + 1.0)) continue;
      if (static_cast<std::int64_t>(std::fabs(line.end - line.start)) <= horMinLength_) continue;
      const auto& cols = candidate_.columns;
      if (cols.size() == 1) return false;
      const std::int32_t x1 = ColParTwips(std::min(line.start, line.end));
      const std::int32_t x2 = ColParTwips(std::max(line.start, line.end));
      // A line wholly left of the columns, inside a gap, or starting right of the last column but
      // one cuts nothing. Example: with columns at 1000 to 3000 and 3400 to 5400, a line from 1000
      // to 5400 cuts and one from 3400 to 5400 does not.
      for (std::size_t k = 0; k < cols.size(); ++k) {
        if ((k == 0 || cols[k - 1].right < x1) && (k + 1 == cols.size() || x2 < cols[k].left)) return false;
      }
      return true;
    }
    return false;
  }

  // Drops the open candidate; its entries keep their places.
  void Drop() {
    // This also clears the marks for nested columns, so EndCandidate reads regrown_ before the
    // call and sets new marks after it.
    open_ = false;
    candidate_ = ColumnCandidate{};
    lastInColumn_.clear();
    pendingNested_ = -1;
    regrown_ = false;
  }

  Token* Handle(Token* n) {
    // Overlaps with P, with the entry before P on its line, and (on the start line) with the
    // entry that was P when the line began.
    std::int32_t overP = prev_ ? GetVerticalOverlapKind(*n, *prev_) : 0;
    Token* beforeP = EntryBeforePrevious();
    std::int32_t overBefore = beforeP ? GetVerticalOverlapKind(*n, *beforeP) : 0;
    // An entry over half again as tall as its predecessor may reach further up the page, so up to
    // four free entries before that one are tried as well.
    if (prev_ && !overP && n->lineIndex == prev_->lineIndex &&
        prev_->averageHeight * 1.5 < n->averageHeight) {
      std::int32_t tried = 0;
      for (Token* t = prev_->previous; t && tried < 4; t = t->previous, ++tried) {
        if (!ColParIsFree(*t)) break;
        const std::int32_t kind = GetVerticalOverlapKind(*n, *t);
        if (kind) {
          overBefore = kind;
          break;
        }
      }
    }
    const bool newLine = !open_ || n->lineIndex != currentLine_;
    // A candidate grown again stops at the line where the nested columns begin, so the part above
    // can be stored by itself. If it started at that line or later, the mark has served its
    // purpose.
    if (open_ && newLine && pendingNested_ >= 0 && n->lineIndex >= pendingNested_) {
      if (startLine_ < pendingNested_) return EndCandidate(End::kNested, n, overP);
      pendingNested_ = -1;
    }
    if (open_ && !newLine && n->lineIndex == startLine_ && lineFirst_ &&
        n->averageHeight * 0.8 > lineFirst_->averageHeight && n->text.size() > 1 && n->text.front() != u'-' &&
        prevAtLineStart_) {
      overP = GetVerticalOverlapKind(*n, *prevAtLineStart_);
    }
    if (candidate_.overlapConflicts && prev_ && !overP && !overBefore &&
        (n->right < prev_->left || n->top > prev_->baseline)) {
      // Once set, the mark takes away the leniency for early lines further down and lets a stretch
      // through without the layout check.
      skip_ = true;
    }
    bool start = !open_;
    // While there is a single column and nothing overlaps, each new line starts the candidate
    // afresh, which keeps plain text above the columns out of the stretch. An overlap of one of
    // the next four entries with the previous one prevents that.
    if (open_ && candidate_.columns.size() < 2 && prev_ && n->lineIndex > prev_->lineIndex && !overP &&
        !overBefore && candidate_.conflicts.empty()) {
      start = true;
      std::int32_t looked = 0;
      for (Token* t = NextFree(n); t && looked < 4; t = NextFree(t), ++looked) {
        if (GetVerticalOverlapKind(*t, *prev_)) start = false;
      }
    }
    if (start) StartCandidate(n);
    if (n->lineIndex != currentLine_) {
      // The line number has to be set before TakeSnapshot, which compares the candidate's last
      // entry with it.
      currentLine_ = n->lineIndex;
      lineFirst_ = n;
      prevAtLineStart_ = prev_;
      TakeSnapshot();
    }
    // A large single letter just right of a column's left is pulled left into it.
    std::int32_t x1 = ColParLeft(*n);
    std::int32_t x2 = ColParRight(*n);
    if (n->text.size() == 1 && n->averageHeight > 15.0) {
      for (const ColumnExtent& c : candidate_.columns) {
        if (x2 >= c.left - 10 && x2 <= c.left + 2) {
          // 1.1 units are 22 twips. A right edge that lay between 10 twips before the column's
          // left and 2 past it ends up about 20 to 32 before it, outside the 10-twip tolerance of
          // the column search below.
          n->left -= 1.1f;
          n->right -= 1.1f;
          n->textRight -= 1.1f;
          x1 = ColParLeft(*n);
          x2 = ColParRight(*n);
          break;
        }
      }
    }
    const bool cut = newLine && !start && RuleCuts(*n);
    if (cut && candidate_.columns.size() < 2) {
      Drop();
      prev_ = nullptr;
      return n;
    }
    auto& cols = candidate_.columns;
    // Column search.
    std::int32_t a = -1, b = -1;
    // A cutting line makes the entry count as reaching over each of the columns, which leads to
    // the branch that ends or drops the candidate.
    if (cut) {
      a = 0;
      b = static_cast<std::int32_t>(cols.size()) - 1;
    } else {
      // An edge counts as inside a column up to 10 twips beyond it on either side.
      const auto holds = [](const ColumnExtent& c, std::int32_t x) {
        return x >= c.left - 10 && x <= c.right + 10;
      };
      for (std::size_t k = 0; k < cols.size() && a < 0; ++k) {
        if (holds(cols[k], x1) || holds(cols[k], x2)) a = static_cast<std::int32_t>(k);
      }
      if (a >= 0) {
        // Every column the entry's extent reaches into.
        std::int32_t low = a, high = a;
        for (std::size_t k = 0; k < cols.size(); ++k) {
          if (x2 >= cols[k].left - 10 && x1 <= cols[k].right + 10) {
            low = std::min(low, static_cast<std::int32_t>(k));
            high = std::max(high, static_cast<std::int32_t>(k));
          }
        }
        a = low;
        b = high;
      } else {
        // The entry touches no column with its edges, so it may open one: before the first, after
        // the last, or in a gap with more than 10 twips to spare on both sides.
        std::int32_t at = -1;
        if (cols.empty() || x2 <= cols.front().left - 10) {
          at = 0;
        } else if (x1 >= cols.back().right + 10) {
          at = static_cast<std::int32_t>(cols.size());
        } else {
          for (std::size_t k = 0; k + 1 < cols.size() && at < 0; ++k) {
            if (x1 > cols[k].right + 10 && x2 < cols[k + 1].left - 10) at = static_cast<std::int32_t>(k) + 1;
          }
        }
        if (at >= 0) {
          // At the limit of columns the whole scan ends, and the open candidate is not stored.
          if (cols.size() >= kMaxCandidateColumns) {
            stop_ = true;
            return nullptr;
          }
          InsertColumn(static_cast<std::size_t>(at), {x1, x2});
          a = b = at;
        } else {
          // Neither edge lies in a column, yet the entry covers some. Example: columns at 1000 to
          // 2000 and 3000 to 4000 with an entry from 500 to 4500 give a = 0 and b = 1.
          for (std::size_t k = 0; k < cols.size(); ++k) {
            if (x2 >= cols[k].left && x1 <= cols[k].right) {
              if (a < 0) a = static_cast<std::int32_t>(k);
              b = static_cast<std::int32_t>(k);
            }
          }
          if (a < 0) {
            // Inside a gap narrower than the tolerances: the nearest columns on both sides.
            for (std::size_t k = 0; k + 1 < cols.size(); ++k) {
              if (x1 > cols[k].right && x2 < cols[k + 1].left) a = static_cast<std::int32_t>(k), b = a + 1;
            }
          }
          if (a < 0) a = b = 0;
        }
      }
    }
    // Column numbers of the previous entry mean something here just when it belongs to the open
    // candidate.
    const bool inCandidate = prev_ && prev_->lineIndex >= startLine_ && open_;
    if (a == b) {
      const std::int32_t number = a + 1;
      const Token* above = lastInColumn_[a];
      const bool inside =
          (overP && inCandidate && prev_->paragraphColumn == number) ||
          (overBefore && inCandidate && beforeP && beforeP->paragraphColumn == number) ||
          (above && above != prev_ && above->lineIndex < n->lineIndex && GetVerticalOverlapKind(*n, *above));
      // Overlapping entries in one column suggest that it is not a single run of lines. Passing
      // `a` on confines the search for nested columns to this column.
      if (inside) return EndCandidate(End::kInside, n, overP, a);
      cols[a].left = std::min(cols[a].left, x1);
      cols[a].right = std::max(cols[a].right, x2);
    } else {
      std::int32_t wide = 0;
      for (std::int32_t k = a; k <= b; ++k) {
        if (cols[k].right - cols[k].left >= w_) ++wide;
      }
      const bool pairInside =
          std::any_of(candidate_.conflicts.begin(), candidate_.conflicts.end(),
                      [a, b](const auto& p) { return p.first >= a + 1 && p.second <= b + 1; });
      const bool overInside =
          overP && inCandidate && prev_->paragraphColumn >= a + 1 && prev_->paragraphColumn <= b + 1;
      // Joining would merge two columns of full width, or columns known to conflict, so the
      // candidate ends. In its first five lines, with no conflict, overlap or skip_ mark, it is
      // joined or dropped instead.
      bool ends = wide > 1 || pairInside || overInside;
      if (ends && candidate_.conflicts.empty() && !overP && !skip_ && n->lineIndex - startLine_ < 5)
        ends = false;
      if (ends) return EndCandidate(End::kReach, n, overP, a);
      // With three or more columns and no cutting line the reached ones become one, and the
      // candidate goes on. Otherwise no two columns would be sure to remain: it is dropped, and
      // the same entry starts a new one.
      if (cols.size() >= 3 && !cut) {
        JoinRange(a, b);
        b = a;
      } else {
        Drop();
        prev_ = nullptr;
        return n;
      }
    }
    n->paragraphColumn = a + 1;
    // Columns skipped between two entries of one line may not be joined over them; a new line
    // that starts left of where the line above ended is no conflict.
    const bool skipsColumns = prev_ && prev_->lineIndex == n->lineIndex &&
                              std::abs(n->paragraphColumn - prev_->paragraphColumn) > 1;
    // Such pairs keep JoinNarrowColumns from joining the two columns later if they are neighbours.
    // An overlap also marks the candidate as a whole.
    if (prev_ && inCandidate && (overP || skipsColumns)) {
      AddConflict(n->paragraphColumn, prev_->paragraphColumn, overP != 0);
    }
    if (prev_ && inCandidate) {
      // Earlier entries of P's line and of the line above N that N overlaps.
      const std::int32_t lowest = std::min(prev_->lineIndex, n->lineIndex - 1);
      for (Token* t = prev_->previous; t && t != candidate_.first->previous; t = t->previous) {
        if (!ColParIsLive(*t)) continue;
        if (t->lineIndex < lowest) break;
        if (GetVerticalOverlapKind(*n, *t)) AddConflict(n->paragraphColumn, t->paragraphColumn, true);
      }
    }
    prev_ = n;
    candidate_.last = n;
    lastInColumn_[a] = n;
    // The end of the sequence, a grid table next, or the page's foot.
    Token* nextEntry = NextFree(n);
    if (!nextEntry) {
      EndCandidate(End::kAfter, n, overP, a);
      stop_ = true;
      return nullptr;
    }
    // A grid table ends the stretch after this entry, but unlike the two neighbouring cases the
    // scan goes on behind it.
    if (nextEntry->gridTableIndex >= 0) {
      return EndCandidate(End::kAfter, n, overP, a);
    }
    // Example: with a footer distance of 50 on a page 792 high, a next entry with its baseline
    // below 742 ends the scan if its line does not fit the columns. A line that does fit is still
    // taken as column text.
    if (nextEntry->baseline > static_cast<double>(pageHeight_) - footerDistance_ &&
        LineOutsideColumns(*nextEntry)) {
      EndCandidate(End::kAfter, n, overP, a);
      stop_ = true;
      return nullptr;
    }
    return n->next;
  }

  // Whether some free entry of `entry`'s line fits inside none of the columns.
  bool LineOutsideColumns(const Token& entry) const {
    for (const Token* t = &entry; t && t->lineIndex == entry.lineIndex; t = t->next) {
      if (!ColParIsFree(*t)) continue;
      // The right edge is taken without the leader here, so a leader running past the column does
      // not count as outside.
      const std::int32_t l = ColParLeft(*t), r = ColParTwips(t->right);
      const bool fits =
          std::any_of(candidate_.columns.begin(), candidate_.columns.end(),
                      [l, r](const ColumnExtent& c) { return l > c.left - 10 && r < c.right + 10; });
      if (!fits) return true;
    }
    return false;
  }

  // Ends the open candidate at N (after it for kAfter, before its line otherwise) and answers
  // where the scan goes on.
  Token* EndCandidate(End end, Token* n, std::int32_t overP, std::int32_t column = -1) {
    ColumnCandidate stretch;
    if (end == End::kAfter) {
      stretch = candidate_;
    } else {
      // The whole line of `n` is left out: the stretch goes back to where it stood when the line
      // began, and the entries get back the column numbers they had then.
      stretch = snapshot_.candidate;
      for (auto& [t, c] : snapshot_.entryColumns) t->paragraphColumn = c;
    }
    const std::int32_t endedStart = startLine_;
    const bool wasRegrown = regrown_;
    const std::int32_t lines = end == End::kAfter ? n->lineIndex - startLine_ + 1 : n->lineIndex - startLine_;
    // Where the scan goes on when the candidate is dropped: after N, or the first entry of N's
    // line (N itself when the candidate began on that line).
    Token* resume =
        end == End::kAfter ? n->next : (lineFirst_ && lineFirst_->lineIndex > endedStart ? lineFirst_ : n);
    // Drop clears pendingNested_ and regrown_, so it has to come before the nested search that may
    // set them.
    Drop();
    prev_ = nullptr;
    if (!stretch.first || !stretch.last || stretch.columns.empty()) return resume;
    // A long stretch is searched for nested columns once. If a line is found, the scan returns to
    // the stretch's first entry and grows it again up to that line; the regrown_ mark stops this
    // from repeating without end.
    if (!wasRegrown && n->lineIndex - endedStart > 5) {
      const std::int32_t line =
          FindNestedColumns(analyser_, end == End::kInside ? column : -1, stretch, n, endedStart);
      if (line > endedStart) {
        pendingNested_ = line;
        regrown_ = true;
        return stretch.first;
      }
    }
    // Pairs that only record skipped columns still leave the stretch to the layout check: a
    // table with empty cells skips columns without any entry overlapping another.
    const bool clean = !stretch.overlapConflicts && !overP && !skip_;
    bool keep = true;
    if (clean) {
      // The stretch needs four lines when it ends after `n`, and five in the other cases.
      const bool longEnough = end == End::kAfter ? lines > 3 : end == End::kNested ? lines > 4 : lines >= 5;
      keep = longEnough && CheckColumnLayout(analyser_, stretch, &page_);
      if (longEnough) skip_ = keep;
    }
    // A stretch with overlaps, or under skip_, arrives here without any test of length or layout.
    // This join respects conflicts and lines, and two columns must be left for a record.
    if (keep) {
      JoinNarrowColumns(analyser_, stretch, &page_);
      ColParRemoveEmptyColumns(stretch);
      keep = stretch.columns.size() >= 2;
    }
    if (!keep) return resume;
    Token* after = Store(stretch);
    skip_ = false;
    return after;
  }

  // Stores the stretch as a record (or widens the record of the stretch right before it) and
  // relinks its entries column by column; answers the entry after it.
  Token* Store(ColumnCandidate& stretch) {
    auto& records = analyser_.columnParagraphs;
    const auto& cols = stretch.columns;
    // A stretch that begins right where the last stored one ended, with the same number of
    // columns, continues that record, provided each column stays clear of its neighbour in the
    // other stretch.
    bool widen = lastRecordNext_ == stretch.first && !records.empty() &&
                 records.back().columns.size() == cols.size() && lastRecordHead_;
    if (widen) {
      const auto& stored = records.back().columns;
      for (std::size_t u = 1; u < cols.size() && widen; ++u) {
        // A record's left edge lies 10 twips before the extent and its width is the extent's own,
        // so its right edge is the extent's less 10. Example: 1000 to 3000 is stored as left 990
        // and width 2000, ending at 2990.
        const std::int32_t storedEnd = stored[u - 1].left + stored[u - 1].width;
        const std::int32_t newEnd = cols[u - 1].right - 10;
        widen = cols[u].left - 20 >= storedEnd && stored[u].left - 20 >= newEnd;
      }
    }
    Token* head = stretch.first;
    if (widen) {
      for (std::size_t u = 0; u < cols.size(); ++u) {
        ColumnParagraphColumn& c = records.back().columns[u];
        const std::int32_t end = std::max(c.left + c.width, cols[u].right - 10);
        c.left = std::min(c.left, cols[u].left - 10);
        c.width = end - c.left;
      }
      // The earlier stretch is relinked together with the new one, so that the first column of
      // both comes before the second column of either.
      head = lastRecordHead_;
    } else {
      ColumnParagraph record;
      for (const ColumnExtent& c : cols) record.columns.push_back({c.left - 10, c.right - c.left});
      records.push_back(std::move(record));
    }
    const auto index = static_cast<std::int32_t>(records.size());
    const auto count = static_cast<std::int32_t>(cols.size());
    // Both outer neighbours are read now because the links are rewritten below.
    Token* before = head->previous;
    Token* after = stretch.last->next;
    std::vector<std::vector<Token*>> byColumn(count);
    std::int32_t column = 1;
    std::int32_t lastLine = INT_MIN;
    for (Token* t = head; t; t = t->next) {
      // Entries that are not live take the column of the live one before them, or column 1 at the
      // very start, so none is lost from the list.
      if (ColParIsLive(*t)) column = std::clamp(t->paragraphColumn, 1, count);
      t->paragraphColumn = column;
      byColumn[column - 1].push_back(t);
      lastLine = std::max(lastLine, t->lineIndex);
      if (t == stretch.last) break;
    }
    Token* link = before;
    Token* firstOfStretch = nullptr;
    Token* lastOfStretch = nullptr;
    for (std::int32_t c = 0; c < count; ++c) {
      for (std::size_t i = 0; i < byColumn[c].size(); ++i) {
        Token* t = byColumn[c][i];
        t->columnParagraphIndex = index;
        // 1 marks the first entry of the first column, 2 the first of a later one and 0 the rest;
        // the last entry of the stretch becomes 3, or 6 if it also opens its column. Example: two
        // columns of three entries read 1, 0, 0, 2, 0, 3.
        t->columnParagraphMark = i == 0 ? (c == 0 ? 1 : 2) : 0;
        t->previous = link;
        if (link) {
          link->next = t;
        } else {
          analyser_.firstSequenceToken = t;
        }
        link = t;
        if (!firstOfStretch) firstOfStretch = t;
        lastOfStretch = t;
      }
    }
    if (link) link->next = after;
    if (after) after->previous = link;
    if (lastOfStretch) lastOfStretch->columnParagraphMark = lastOfStretch->columnParagraphMark == 2 ? 6 : 3;
    lastRecordHead_ = firstOfStretch;
    lastRecordNext_ = after;
    // The highest line is kept, not that of the final entry: after relinking by columns, the entry
    // at the end need not stand on the lowest line of the page.
    lastHandledLine_ = std::max(lastHandledLine_, lastLine);
    return after;
  }

  Tokenizer& analyser_;
  Page& page_;
  std::int32_t w_ = 0;
  bool useHorLines_ = false;
  std::int64_t horMinLength_ = 0;
  double footerDistance_ = 0;
  std::uint32_t pageHeight_ = 0;

  ColumnCandidate candidate_;
  bool open_ = false;
  std::int32_t startLine_ = INT_MIN;
  std::int32_t currentLine_ = INT_MIN;
  // The previous entry handled; null after a candidate ends or is dropped, so the next one is not
  // held against it.
  Token* prev_ = nullptr;
  Token* lineFirst_ = nullptr;
  Token* prevAtLineStart_ = nullptr;
  // One slot for each candidate column, null until an entry is placed in a new one.
  std::vector<Token*> lastInColumn_;
  Snapshot snapshot_;
  bool skip_ = false;
  // The line where nested columns begin, or -1 for none.
  std::int32_t pendingNested_ = -1;
  bool regrown_ = false;
  bool stop_ = false;
  std::int32_t lastHandledLine_ = INT_MIN;
  Token* lastRecordHead_ = nullptr;
  // The entry after the last stored stretch; a new stretch starting there may widen that record.
  Token* lastRecordNext_ = nullptr;
};

}  // namespace

// Overlapping entries are separated first because the scan builds its columns from their edges,
// and a join deletes entries, which must not happen while the scan holds pointers to them.
void BuildColumnParagraphs(Tokenizer& analyser, const std::shared_ptr<Page>& page) {
  if (!page) return;
  SeparateOverlappingTokens(analyser);
  ColParScan scan(analyser, *page);
  scan.Run();
}

}  // namespace Velmora::Tolk
