// Row and column numbers of a page's tokens for the paragraph builders, paragraph
// measurement, the space run at a column cut, and the placement of tokens into ruled grids.
#include "engine/layout/rowcolumn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "engine/base/error.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/section.h"
#include "engine/layout/gridfree.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

bool RowColumnIsLive(const Token& token) { return token.kind == Token::kText && token.isSelected; }

std::int32_t RowColumnTrunc(double value) { return LayoutCoordinate(value); }

// A token's horizontal extent, projected onto the row when it is rotated and the analyser
// handles rotation.
std::pair<double, double> RowColumnExtent(const Token& token, bool handleRotation, bool textRight) {
  // An unrotated token keeps its own left edge and takes textRight or right as the caller asks; on
  // the rotated path below, textRight plays no part.
  if (!handleRotation || token.rotation == 0) return {token.left, textRight ? token.textRight : token.right};
  // A rotation beyond 499 either way counts as angle 0, so the extent then runs from left to left
  // plus height. At 90 degrees with left 100, top 20 and baseline 60, the sine is 1 and the height
  // 40, which gives 60 to 100.
  const double angle = std::abs(token.rotation) > 499 ? 0.0 : token.rotation * 3.14159265359 / 180;
  const double height = double(token.baseline) - token.top;
  const double left = double(token.left) - std::sin(angle) * height;
  return {left, left + height};
}

bool RowColumnIsNumber(const Token& token, const Document* document) {
  const bool trailing = document && document->GetOptions().GetTrailMinusesExcel();
  const bool european = document && document->GetOptions().GetEuropNumbers();
  return ClassifyNumericText(token.text, trailing, 0, european) == 1;
}

double RowColumnLow(const GraphicLine& line) { return std::min(line.start, line.end); }
double RowColumnHigh(const GraphicLine& line) { return std::max(line.start, line.end); }
bool RowColumnCovers(const GraphicLine& line, double value) {
  return RowColumnLow(line) <= value && value <= RowColumnHigh(line);
}

// The stored last index is capped to the vector's size. An empty vector gives -1 or less, which
// callers must test before they index.
std::int32_t RowColumnLast(const std::vector<GraphicLine>& lines, std::int32_t last) {
  return std::min(last, static_cast<std::int32_t>(lines.size()) - 1);
}

// `index` moves even when the answer is false, so a caller that still needs its starting line
// passes a copy.
bool RowColumnSpan(std::int32_t& index, double value, const std::vector<GraphicLine>& lines, std::int32_t last) {
  last = RowColumnLast(lines, last);
  if (index < 0 || index > last) return false;
  // Each step compares neighbouring lines, so a border may drift by up to 2 per step. The segments
  // of one border must come in order of their starts. With segments 0 to 50 and 60 to 100, value
  // 55 steps to the second one and fails there, because it lies in the gap.
  while (value > RowColumnHigh(lines[index]) && index < last &&
         std::abs(RowColumnTrunc(lines[index + 1].position) - RowColumnTrunc(lines[index].position)) <= 2) {
    ++index;
  }
  return RowColumnCovers(lines[index], value);
}

// The first line after `from` whose key lies more than 2 from the key of line `from`; -1 for
// none.
std::int32_t RowColumnRunEnd(const std::vector<GraphicLine>& lines, std::int32_t from, std::int32_t last) {
  for (std::int32_t k = from + 1; k <= last; ++k) {
    if (std::fabs(lines[k].position - lines[from].position) > 2) return k;
  }
  return -1;
}

// Clears both links of the removed token, so a walk along the list must not be standing on it;
// work from a separate collection instead.
void RowColumnUnlink(Token*& head, Token* token) {
  if (token->previous) {
    token->previous->next = token->next;
  } else {
    head = token->next;
  }
  if (token->next) token->next->previous = token->previous;
  token->next = token->previous = nullptr;
}

// A null `after` makes the token the new head. The token must already be unlinked, since its old
// links are overwritten here.
void RowColumnInsertAfter(Token*& head, Token* after, Token* token) {
  token->previous = after;
  token->next = after ? after->next : head;
  if (token->next) token->next->previous = token;
  if (after) {
    after->next = token;
  } else {
    head = token;
  }
}

}  // namespace

// Must run before AssignColumnIndices, which sizes its counters by lineCount. lineCount ends as
// the highest row number given, not as a count of rows that hold tokens.
void Tokenizer::AssignRowNumbers() {
  lineCount = 0;
  maxTableIndex = 0;
  if (!rows) return;
  for (Token* t = firstToken; t; t = t->next) {
    if (!RowColumnIsLive(*t)) continue;
    const std::int32_t index = rows->GetClosestLineIndex(RowColumnTrunc(t->baseline), 0);
    // A token without a row keeps the lineIndex it had before, which is why AssignColumnIndices
    // checks the range again.
    if (index < 0) continue;
    t->lineIndex = index + 1;
    t->linePosition = rows->GetLinePosition(index);
    lineCount = std::max(lineCount, t->lineIndex);
    if (!t->isParagraphLine) maxTableIndex = std::max(maxTableIndex, t->blockIndex);
  }
}

// Chooses a column in one of three ways: by the user's vertical lines when the page has them, by a
// running count per row for paragraph text, or by the nearest clustered line for table text.
// Column numbers start at 1.
void Tokenizer::AssignColumnIndices(const std::shared_ptr<Page>& page) {
  // Rows are numbered from 1, so the extra slot keeps lineIndex == lineCount inside the vector.
  std::vector<std::int32_t> counters(static_cast<std::size_t>(std::max(lineCount, 0)) + 1, 1);
  columnCount = 0;
  const bool userLines = page && document && document->IsCustSpreadsheetModeEnabled() && page->csData &&
                         page->GetVertLinesMaxNum() != 0;
  for (Token* t = firstToken; t; t = t->next) {
    if (!RowColumnIsLive(*t)) continue;
    if (userLines) {
      // The token's vertical middle picks the section. An answer of -1, given for a page without
      // sections, becomes column 0.
      t->columnIndex = GetClosestLineIndexExcel(*t, RowColumnTrunc((double(t->top) + t->baseline) * 0.5), page) + 1;
    } else if (t->isParagraphLine) {
      if (t->lineIndex < 0 || t->lineIndex > lineCount) continue;
      // Numbers are dealt out in list order, whatever the tokens' left edges are;
      // OrderColumnIndicesByX can put them in order of left afterwards.
      t->columnIndex = counters[static_cast<std::size_t>(t->lineIndex)]++;
    } else {
      TableColumns* columns = t->blockIndex >= 0 && std::size_t(t->blockIndex) < tableColumns.size()
                                  ? tableColumns[static_cast<std::size_t>(t->blockIndex)].get()
                                  : nullptr;
      if (!columns || !columns->left) {
        t->columnIndex = 1;
      } else {
        // For an unrotated token this is the same centre that ProbeOf uses in the cell conflict
        // test. After clustering, `left` holds the merged lines of left edges, centres and right
        // edges, so a centre can be matched against it.
        const auto [left, right] = RowColumnExtent(*t, handleRotation, true);
        std::int32_t index = 0;
        try {
          index = columns->left->GetClosestLineIndex(RowColumnTrunc((right + left) * 0.5), t->isNumber ? 1 : 0);
        } catch (const Error&) {
          // A number in a table without number columns is matched to all its lines.
          index = columns->left->GetClosestLineIndex(RowColumnTrunc((right + left) * 0.5), 0);
        }
        t->columnIndex = std::max(index, 0) + 1;
      }
    }
    columnCount = std::max(columnCount, t->columnIndex);
  }
}

// Finds the vertical line that starts the token's column, then may move one column on if the token
// reaches past the next line. It also raises HitCount on the page's own lines, so a repeated call
// for one token counts it again.
std::int32_t Tokenizer::GetClosestLineIndexExcel(Token& token, std::int32_t y, const std::shared_ptr<Page>& page) {
  if (!page || !page->csData || page->csData->sections.empty()) return -1;
  const Page::CSData& data = *page->csData;
  const auto [left, right] = RowColumnExtent(token, handleRotation, false);
  std::size_t s = 0;
  // The last section in the list that starts at or above y wins; a token above them all falls to
  // the first section.
  for (std::size_t k = 0; k < data.sections.size(); ++k) {
    if (data.sections[k] && data.sections[k]->PosTop <= y) s = k;
  }
  if (!data.sections[s]) throw Error("Velmora::Tolk::Tokenizer::GetClosestLineIndexExcel", ERR_INCONSISTENCY, __LINE__);
  std::vector<VertLine>& lines = data.sections[s]->VertLines;
  const double shift = page->pageNumber % 2 == 0 ? page->GetEvenPagesShift() : 0;
  const auto count = static_cast<std::int32_t>(lines.size());
  std::int32_t result = -1;
  for (std::int32_t j = 0; j < count; ++j) {
    const double g = shift + lines[j].Pos;
    // Lines at or left of the token's left edge are taken in turn. The first line to the right of
    // it gets one chance under the rules below, and then the walk stops, so the lines must be in
    // ascending order.
    if (left >= g) {
      result = j;
      continue;
    }
    // A number goes by its middle: from 95 to 125 the middle is 110, so a line at 100 already
    // starts its column.
    if (RowColumnIsNumber(token, document) && g < (RowColumnTrunc(left) + RowColumnTrunc(right)) * 0.5) {
      result = j;
    } else if (g - 2 < left && right - left > 10) {
      result = j;
    } else if ((right - left) * 0.2 > g - left) {
      // A token from 90 to 140 with a line at 97 has 7 before it, under a fifth of its width (10).
      // With the next line at 135 it hangs over by 5, less than 7, so it takes this line; with the
      // next at 130 it hangs over by 10 and stays with the previous one.
      if (j == count - 1 || right - (shift + lines[j + 1].Pos) < g - left) result = j;
    }
    break;
  }
  // Reached when the section has no lines, or when the token starts left of the first line and no
  // rule lets it take that line.
  if (result < 0) throw Error("Velmora::Tolk::Tokenizer::GetClosestLineIndexExcel", ERR_INCONSISTENCY, __LINE__);
  if (result + 1 < count && lines[result + 1].Pos + shift < right) {
    const PageRangeProps& props = data.props;
    // The band for moving a token starts 30 above the header position, while hits are counted
    // strictly below it. With HeaderPos 100, a token at y 80 may move but is not counted.
    const bool body = (!props.UseHeader || y > props.HeaderPos - 30) && (!props.UseFooter || y < props.FooterPos);
    if (body && props.SplitMode != 0) {
      if ((!props.UseHeader || y > props.HeaderPos) && (!props.UseFooter || y < props.FooterPos))
        ++lines[result + 1].HitCount;
      if (ShouldMoveToNextColumn(token, shift + lines[result].Pos, shift + lines[result + 1].Pos)) ++result;
    }
  }
  return result;
}

bool Tokenizer::ShouldMoveToNextColumn(const Token& token, double lineX, double nextLineX) const {
  const auto [e, f] = RowColumnExtent(token, handleRotation, false);
  if (nextLineX >= f) return false;
  // A number of several characters moves once it hangs over the next line by more than
  // averageHeight: with 10, an overhang of 12 moves it and 8 does not. A single digit follows the
  // general rule below.
  if (token.text.size() > 1 && RowColumnIsNumber(token, document)) return f - nextLineX > token.averageHeight;
  // With lines at 100 and 150, a token from 130 to 190 moves: its left edge is 20 from the next
  // line against 30 from its own, and 40 of it lies beyond. Ending at 165 it stays, as just 15
  // lies beyond.
  return nextLineX - e < e - lineX && nextLineX - e < f - nextLineX;
}

void Tokenizer::OrderColumnIndicesByX() {
  // The exchanges never cross rows or blocks: each group of one row and block is ordered on
  // its own. A very long group gets its column indices dealt out in order of left, which is
  // what the exchanges come to, without their quadratic cost.
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<Token*>> groups;
  for (Token* t = firstToken; t; t = t->next) {
    if (RowColumnIsLive(*t)) groups[{t->lineIndex, t->blockIndex}].push_back(t);
  }
  constexpr std::size_t kPairwiseLimit = 2048;
  for (auto& [key, tokens] : groups) {
    if (tokens.size() <= kPairwiseLimit) {
      for (std::size_t a = 0; a < tokens.size(); ++a) {
        for (std::size_t b = 0; b < tokens.size(); ++b) {
          Token* T = tokens[a];
          Token* U = tokens[b];
          // Exchanging keeps the group's column numbers as they are, gaps and duplicates included.
          // Lefts 50 and 10 with columns 1 and 2 end with column 2 at 50 and column 1 at 10; equal
          // lefts are not exchanged.
          if (U->left > T->left && U->columnIndex < T->columnIndex) std::swap(U->columnIndex, T->columnIndex);
        }
      }
      continue;
    }
    std::vector<std::int32_t> columns;
    columns.reserve(tokens.size());
    for (const Token* t : tokens) columns.push_back(t->columnIndex);
    std::sort(columns.begin(), columns.end());
    std::stable_sort(tokens.begin(), tokens.end(), [](const Token* x, const Token* y) { return x->left < y->left; });
    for (std::size_t k = 0; k < tokens.size(); ++k) tokens[k]->columnIndex = columns[k];
  }
}

// Widths are text lengths in UTF-16 units, indexed by column number. Existing entries act as a
// minimum, so results build up over several calls until the vector is cleared elsewhere.
void Tokenizer::CalcColumnTextWidths() {
  for (const Token* t = firstSequenceToken; t; t = t->next) {
    if (!RowColumnIsLive(*t) || t->columnIndex < 0) continue;
    const auto column = static_cast<std::size_t>(t->columnIndex);
    if (column >= columnTextWidths.size()) columnTextWidths.resize(column + 1, 0);
    columnTextWidths[column] = std::max(columnTextWidths[column], static_cast<std::int32_t>(t->text.size()));
  }
}

Token* CalcParagraphBounds(ParagraphBounds& bounds, Token* first) {
  // These start values remain if nothing is measured, so a minLeft greater than maxRight marks an
  // empty box. A null `first` also returns with them in place.
  bounds.minLeft = 100000;
  bounds.maxBaseline = -100000;
  bounds.maxRight = -100000;
  bounds.minTop = 100000;
  std::fill(bounds.columnLeft.begin(), bounds.columnLeft.end(), 100000.0f);
  std::fill(bounds.columnRight.begin(), bounds.columnRight.end(), -100000.0f);
  std::fill(bounds.columnTop.begin(), bounds.columnTop.end(), 100000.0f);
  bounds.lineCount = 0;
  bounds.maxColumn = 0;
  if (!first) return first;
  std::int32_t previousLine = 0;
  bool havePrevious = false;
  for (const Token* t = first; t; t = t->next) {
    // Blanks are skipped before the block test, so a blank from another block does not end the
    // measurement.
    if (t->isBlank) continue;
    if (t->isParagraphLine != first->isParagraphLine || t->blockIndex != first->blockIndex) break;
    // Counts changes of row, not distinct rows: the sequence 1, 1, 2, 1 gives 3. Tokens of one row
    // must stand together for a true row count.
    if (!havePrevious || t->lineIndex != previousLine) ++bounds.lineCount;
    havePrevious = true;
    previousLine = t->lineIndex;
    bounds.maxColumn = std::max(bounds.maxColumn, t->columnIndex);
    bounds.minLeft = std::min(bounds.minLeft, t->left);
    bounds.maxBaseline = std::max(bounds.maxBaseline, t->baseline);
    bounds.maxRight = std::max(bounds.maxRight, t->right);
    bounds.minTop = std::min(bounds.minTop, t->top);
    if (t->columnIndex < 0) continue;
    const auto c = static_cast<std::size_t>(t->columnIndex);
    if (c < bounds.columnLeft.size()) bounds.columnLeft[c] = std::min(bounds.columnLeft[c], t->left);
    if (c < bounds.columnRight.size()) bounds.columnRight[c] = std::max(bounds.columnRight[c], t->right);
    if (c < bounds.columnTop.size()) bounds.columnTop[c] = std::min(bounds.columnTop[c], t->top);
  }
  return first;
}

std::int32_t FindSpaceRunAtX(const Token& token, std::int32_t& x) {
  const std::u16string& text = token.text;
  const auto n = static_cast<std::int32_t>(text.size());
  if (n <= 2 || token.charX.size() < text.size() || x < token.left || x > token.right) return 0;
  const std::vector<float>& cx = token.charX;
  std::int32_t c = -1;
  for (std::int32_t k = 0; k < n; ++k) {
    if (!(cx[k] <= x && cx[k] < token.right)) continue;
    // An x exactly on the boundary between two characters goes to the earlier one.
    if (k == n - 1 || cx[k + 1] >= x) {
      c = k;
      break;
    }
  }
  if (c < 0) c = 0;
  std::int32_t leftCount = text[c] == u' ' ? 1 : 0;
  for (std::int32_t k = c - 1; k >= 0 && text[k] == u' '; --k) ++leftCount;
  std::int32_t rightRun = text[c] == u' ' ? 1 : 0;
  for (std::int32_t k = c + 1; k < n && text[k] == u' '; ++k) ++rightRun;
  const std::int32_t leftRun = -leftCount;
  // Both counts include the space at c, hence the minus 1: in the middle of three spaces they are
  // 2 and 2, giving 3.
  if (text[c] == u' ') return rightRun - leftRun - 1;
  const double e = c + 1 < n ? cx[c + 1] : token.right;
  // Equal runs on both sides are decided at 60 percent of the character. For a character from 50
  // to 60 with one space each side, the point is 56: x 55 gives -1 and x 58 gives 1.
  const double g = cx[c] * 0.4 + e * 0.6;
  if (rightRun >= leftCount && !(rightRun == leftCount && rightRun >= 1 && g >= x)) {
    // With fewer than two characters after c there is no charX[c + 2] to read, so the run is
    // returned and x stays put.
    if (c >= n - 2 || (leftCount >= rightRun && (rightRun <= 0 || g >= x))) return rightRun;
    x = RowColumnTrunc((double(cx[c + 2]) + cx[c + 1]) * 0.5);
    return rightRun;
  }
  if (c <= 0) return leftRun;
  x = RowColumnTrunc((double(cx[c]) + cx[c - 1]) * 0.5);
  return leftRun;
}

bool FindRowSpan(std::int32_t& index, double value, const GraphicLineTable& grid) {
  return RowColumnSpan(index, value, grid.horLines, grid.lastHorLine);
}

bool FindColumnSpan(std::int32_t& index, double value, const GraphicLineTable& grid) {
  return RowColumnSpan(index, value, grid.vertLines, grid.lastVertLine);
}

// Needs row numbers already set, since each cell's tokens are sorted by lineIndex. Every pair of
// neighbouring borders is tried as a cell's top left corner, and the cell then grows down and
// right to the first lines that really close it. A token goes to the first cell that takes it, and
// the sequence is relinked cell by cell.
void Tokenizer::AssignTokensToGridTables(std::vector<GraphicLineTable>& grids) {
  for (std::size_t g = 0; g < grids.size(); ++g) {
    GraphicLineTable& grid = grids[g];
    if (!grid.active) continue;
    const std::vector<GraphicLine>& h = grid.horLines;
    const std::vector<GraphicLine>& v = grid.vertLines;
    const std::int32_t lastH = RowColumnLast(h, grid.lastHorLine);
    const std::int32_t lastV = RowColumnLast(v, grid.lastVertLine);
    // The emptiness tests must come first, because h[0] and v[0] are read in the last one.
    if (lastH < 0 || lastV < 0 || !IsGridFree(firstSequenceToken, h[0], v[0])) {
      grid.active = false;
      continue;
    }
    bool took = false;
    for (std::int32_t i = 0; i <= lastH;) {
      const std::int32_t rowEnd = RowColumnRunEnd(h, i, lastH);
      if (rowEnd < 0) break;
      const double y0 = h[i].position;
      for (std::int32_t j = 0; j <= lastV;) {
        const std::int32_t columnEnd = RowColumnRunEnd(v, j, lastV);
        if (columnEnd < 0) break;
        const double x0 = v[j].position;
        const double xc = (v[columnEnd].position + x0) * 0.5;
        const double yc = (h[rowEnd].position + y0) * 0.5;
        std::int32_t ri = i;
        std::int32_t cj = j;
        // A place without a border above or to the left of its centre is the inside of a merged
        // cell and is skipped. Copies of i and j are passed because the span search moves its
        // index.
        if (!(xc < RowColumnLow(h[i]) || yc < RowColumnLow(v[j])) && FindRowSpan(ri, xc, grid) &&
            FindColumnSpan(cj, yc, grid)) {
          std::int32_t bottom = -1;
          // A line that does not reach the cell's centre is passed over: with borders at 0, 20 and
          // 40 where the one at 20 stops short, the cell runs from 0 to 40.
          for (std::int32_t k = rowEnd; k <= lastH && bottom < 0; ++k) {
            if (RowColumnCovers(h[k], xc)) bottom = k;
          }
          std::int32_t right = -1;
          if (bottom >= 0) {
            // The middle is taken again from the real bottom, so that a tall merged cell looks for
            // its right border at its own half height.
            const double middle = (y0 + h[bottom].position) * 0.5;
            for (std::int32_t k = columnEnd; k <= lastV && right < 0; ++k) {
              if (RowColumnCovers(v[k], middle)) right = k;
            }
          }
          if (right >= 0) {
            const double y1 = h[bottom].position;
            const double x1 = v[right].position;
            std::vector<Token*> cell;
            for (Token* t = firstSequenceToken; t; t = t->next) {
              if (!t->isSelected || t->kind != Token::kText || t->gridTableIndex >= 0) continue;
              const double my = RowColumnTrunc((double(t->top) + t->baseline) * 0.5);
              const double mx = RowColumnTrunc((double(t->left) + t->right) * 0.5);
              // The comparisons are strict, so a token whose middle falls exactly on a border is
              // left out of the cells on both sides.
              if (my > y0 && my < y1 && mx > x0 && mx < x1) cell.push_back(t);
            }
            if (!cell.empty()) {
              took = true;
              for (Token* t : cell) t->gridTableIndex = static_cast<std::int32_t>(g);
              // The cell's tokens stand together where its first one stood, by row and left.
              Token* anchor = cell.front()->previous;
              // The anchor was read before unlinking clears the links. The cell was gathered in
              // list order, so the anchor is not itself a cell token; it is null when the cell
              // begins the sequence.
              for (Token* t : cell) RowColumnUnlink(firstSequenceToken, t);
              std::stable_sort(cell.begin(), cell.end(), [](const Token* a, const Token* b) {
                return a->lineIndex != b->lineIndex ? a->lineIndex < b->lineIndex : a->left < b->left;
              });
              for (Token* t : cell) {
                RowColumnInsertAfter(firstSequenceToken, anchor, t);
                anchor = t;
              }
            }
          }
        }
        j = columnEnd;
      }
      i = rowEnd;
    }
    // A grid that received no tokens is switched off like one that failed the first test.
    if (!took) grid.active = false;
  }
}

}  // namespace Velmora::Tolk
