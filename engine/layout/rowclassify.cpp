// Row classification: after the rows of a page have their first guess of paragraph row or table
// row, these passes of the row sorter join table rows over a few dense rows, give lone dense
// rows back to the text, turn rows that read as lines of a paragraph into paragraph rows, and
// number the paragraph blocks and tables.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/layout/linesorter.h"
#include "engine/layout/token.h"

namespace Velmora::Tolk {

namespace {

using RowIt = LineList::iterator;

// The next row after `it` that holds items; `end` when none.
RowIt NextLiveRow(RowIt it, RowIt end) {
  if (it == end) return end;
  for (++it; it != end; ++it) {
    if (it->count != 0) return it;
  }
  return end;
}

// The first two live text tokens of each row, found by one walk of the token list when first
// asked for: the passes that need them ask for many rows, and the rows do not move meanwhile.
class RowTokenPairs {
 public:
  RowTokenPairs(const LineSorter& rows, const Token* tokens) : rows_(rows), tokens_(tokens) {}

  // The row's first and second token; null where the row has fewer.
  std::pair<const Token*, const Token*> Of(const Line& row) {
    if (!built_) Build();
    const auto found = pairs_.find(&row);
    return found == pairs_.end() ? std::pair<const Token*, const Token*>{} : found->second;
  }

 private:
  void Build() {
    built_ = true;
    if (rows_.lines->empty()) return;
    for (const Token* t = tokens_; t; t = t->next) {
      if (t->kind != Token::kText || !t->isSelected) continue;
      auto& pair = pairs_[&*rows_.GetLineWithValue(LayoutCoordinate(t->baseline))];
      if (!pair.first) {
        pair.first = t;
      } else if (!pair.second) {
        pair.second = t;
      }
    }
  }

  const LineSorter& rows_;
  const Token* tokens_;
  bool built_ = false;
  std::unordered_map<const Line*, std::pair<const Token*, const Token*>> pairs_;
};

// Whether the gap between a row's two cells, from the nearer right edge to the farther left
// edge, lies inside [start + 1, end - 1] of `row`.
bool SpansGap(const Token& a, const Token& b, const Line& row) {
  const double inner = std::min(a.right, b.right);
  const double outer = std::max(a.left, b.left);
  const double from = double(row.start) + 1, to = double(row.end) - 1;
  return inner >= from && inner <= to && outer >= from && outer <= to;
}

}  // namespace

void LineSorter::JoinTableRows(bool passNumber, const Token* tokens) {
  RowTokenPairs pairs(*this, tokens);
  const RowIt end = lines->end();
  for (RowIt r = lines->begin(); r != end; ++r) {
    if (r->count == 0 || r->isParagraphRow) continue;
    RowIt d = end;
    int dense = 0;
    for (RowIt it = NextLiveRow(r, end); it != end; it = NextLiveRow(it, end)) {
      if (!it->isParagraphRow) {
        d = it;
        break;
      }
      if (it->fill < 0.9) {
        dense = 0;
        break;
      }
      ++dense;
    }
    if (d == end || dense < 1 || dense > 3) continue;
    if (!isSpreadsheetMode) {
      const RowIt after = NextLiveRow(d, end);
      if (after != end && after->isParagraphRow) continue;
    }
    if (r->count == 2 && tokens) {
      const auto [a, b] = pairs.Of(*r);
      if (a && b) {
        bool spanned = false;
        for (RowIt it = NextLiveRow(r, end); it != d && !spanned; it = NextLiveRow(it, end)) {
          spanned = SpansGap(*a, *b, *it);
        }
        if (spanned) continue;
      }
    }
    RowIt it = r;
    for (int i = 0; i < dense; ++i) {
      it = NextLiveRow(it, end);
      it->isParagraphRow = false;
      it->joinPass = passNumber;
    }
  }
}

void LineSorter::RenumberBlocks() {
  for (Line& row : *lines) row.blockBreak = false;
  MarkBlockBreaks();
  NumberBlocks();
}

void LineSorter::MarkBlockBreaks() {
  const RowIt end = lines->end();
  std::int64_t previousGap = 100000;
  double afterNextSize = 0.0;
  RowIt r = lines->begin();
  while (r != end && r->count == 0) ++r;
  while (r != end) {
    const RowIt n = NextLiveRow(r, end);
    if (n == end) {
      r->blockBreak = true;
      break;
    }
    const std::int64_t gap = std::int64_t{n->position} - r->position;
    if (r->isParagraphRow && n->isParagraphRow) {
      if (r->fontSize - n->fontSize > 1.5) r->blockBreak = true;
      if (r->fontIndex != 0 && n->fontIndex != 0 && r->fontIndex != n->fontIndex) r->blockBreak = true;
      if (n->coveredLength * 0.75 > r->coveredLength) r->blockBreak = true;
      if (r->coveredLength * 0.75 > n->coveredLength) n->blockBreak = true;
    }
    const double factor = r->isParagraphRow ? 1.44 : isSpreadsheetMode ? 3.8 : 2.2;
    const RowIt m = NextLiveRow(n, end);
    if (m != end) {
      const std::int64_t gap2 = std::int64_t{m->position} - n->position;
      afterNextSize = m->fontSize;
      if (n->fontSize < double(gap) && m->fontSize < double(gap2) && double(gap) > double(gap2) * factor) {
        r->blockBreak = true;
      }
    }
    if (n->fontSize < double(gap) && afterNextSize < double(previousGap) &&
        double(gap) > double(previousGap) * factor) {
      r->blockBreak = true;
    }
    previousGap = gap;
    r = n;
  }
}

void LineSorter::NumberBlocks() {
  std::int32_t paragraphs = -1, tables = -1;
  const RowIt end = lines->end();
  for (RowIt r = lines->begin(); r != end; ++r) {
    if (r->count == 0) continue;
    std::int32_t& own = r->isParagraphRow ? paragraphs : tables;
    if (own == -1) own = 0;
    r->blockIndex = own;
    const RowIt n = NextLiveRow(r, end);
    if (n == end) continue;
    if (n->isParagraphRow != r->isParagraphRow) {
      ++(n->isParagraphRow ? paragraphs : tables);
    } else if (r->blockBreak) {
      ++own;
    }
  }
}

void LineSorter::DemoteLoneDenseRows() {
  const RowIt end = lines->end();
  for (RowIt r = lines->begin(); r != end; ++r) {
    if (r->count == 0) continue;
    const RowIt n = NextLiveRow(r, end);
    if (n == end) break;
    if (n->isParagraphRow || !(n->fill > 0.9)) continue;
    if (!r->isParagraphRow && r->blockIndex == n->blockIndex) continue;
    const RowIt after = NextLiveRow(n, end);
    if (after != end && !after->isParagraphRow && after->blockIndex == n->blockIndex) continue;
    n->isParagraphRow = true;
  }
}

void LineSorter::DetectParagraphRows(const Token* tokens) {
  RowTokenPairs pairs(*this, tokens);
  std::vector<Line*> rows;
  rows.reserve(lineCount);
  for (Line& row : *lines) rows.push_back(&row);
  // A marked row moves the block numbers of every row after it by one amount. The moves are
  // summed and given to each row when the walk first reaches it, so that a page of many marked
  // rows is not walked to its end once per mark.
  std::size_t current = 0;
  std::int64_t pending = 0;
  const auto reach = [&](std::size_t k) {
    for (; current <= k && current < rows.size(); ++current) {
      const std::int64_t moved = rows[current]->blockIndex + pending;
      rows[current]->blockIndex = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          moved, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
  };
  const Line* p = nullptr;
  bool previousMarked = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    reach(i);
    Line& r = *rows[i];
    Line* n = i + 1 < rows.size() ? rows[i + 1] : nullptr;
    if (n) reach(i + 1);
    const bool first = i == 0;
    bool marked = false;
    if (!r.isParagraphRow && n) {
      const bool opens = std::fabs(n->fontSize - r.fontSize) < 1 &&
                         double(std::int64_t{n->position} - r.position) < r.fontSize * 1.5 &&
                         (first || double(std::int64_t{r.position} - p->position) > r.fontSize * 2);
      if (opens) {
        if (n->isParagraphRow && double(std::llabs(std::int64_t{n->end} - r.end)) < r.fontSize) {
          marked = true;
        } else if (r.count == 2 && n->count == 1 && tokens) {
          const auto [a, b] = pairs.Of(r);
          if (a && b) marked = SpansGap(*a, *b, r);
        }
      }
    }
    if (!marked && !r.isParagraphRow && previousMarked && !first && p->isParagraphRow &&
        double(std::int64_t{r.position} - p->position) < r.fontSize * 1.5 && r.count == 1) {
      marked = double(std::llabs(std::int64_t{r.start} - p->start)) < r.fontSize ||
               double(std::llabs(std::int64_t{r.end} - p->end)) < r.fontSize;
    }
    p = &r;
    if (marked) {
      r.isParagraphRow = true;
      if (n) {
        if (n->blockIndex != r.blockIndex) {
          const std::int64_t delta = std::int64_t{r.blockIndex} - n->blockIndex;
          n->blockIndex = r.blockIndex;
          pending += delta;
        }
        n->isParagraphRow = true;
        p = n;
        ++i;
      }
    }
    previousMarked = marked;
  }
  reach(rows.size());
}

}  // namespace Velmora::Tolk
