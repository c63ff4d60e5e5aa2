// The paragraph sequence of a page for the writers: one token copy per cell (a line and a
// column) in reading order, line and column numbers made dense, columns that never share a
// line folded together, and an alignment for every run of paragraph lines. In custom
// spreadsheet mode the cells follow the column lines the user drew, and tokens crossing
// them are cut as the page range's split kind says.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_set>
#include <utility>

#include "engine/base/error.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/section.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

bool ParagraphsIsLive(const Token& token) { return token.kind == Token::kText && token.isSelected; }

// The list links of a copy are its own.
Token* ParagraphsCopy(const Token& token) {
  auto* copy = new Token(token);
  copy->next = copy->previous = nullptr;
  return copy;
}

void ParagraphsAppend(Token*& head, Token*& tail, Token* token) {
  // A null tail means an empty list. The tail passed in must be the real last entry, or the
  // entries behind it are cut off.
  token->previous = tail;
  token->next = nullptr;
  if (tail) {
    tail->next = token;
  } else {
    head = token;
  }
  tail = token;
}

// Takes `token` out of the list from `head` and deletes it.
void ParagraphsDelete(Token*& head, Token* token) {
  if (token->previous) {
    token->previous->next = token->next;
  } else {
    head = token->next;
  }
  if (token->next) token->next->previous = token->previous;
  // Only the head is kept up to date here. A caller that also holds a tail must move it back
  // itself when the last entry goes.
  delete token;
}

// The live tokens of each cell, in list order, by (line, column).
using ParagraphsCells = std::map<std::pair<std::int32_t, std::int32_t>, std::vector<Token*>>;

// Exchange sort by left: a later token moves before an earlier one only when strictly left of
// it, so equal lefts keep list order.
void ParagraphsSortByLeft(std::vector<Token*>& cell) {
  std::stable_sort(cell.begin(), cell.end(), [](const Token* a, const Token* b) { return a->left < b->left; });
}

// The entry for a cell of two or more tokens: a copy of the leftmost, with the others merged
// into it left to right.
// The cell sorted by left, with the copy of its leftmost token in the place of `entry` (which
// is deleted when it was another token's copy); answers the entry now in the sequence.
Token* ParagraphsLeftmostFirst(Tokenizer& analyser, std::vector<Token*>& cell, Token* entry) {
  ParagraphsSortByLeft(cell);
  // The entry was copied from the cell's first token in list order. When its left equals the
  // leftmost one, the stable sort has kept that very token in front, so the entry already stands
  // for cell[0] and need not be replaced.
  if (cell.front() != cell.back() && entry->left != cell.front()->left) {
    Token* leftmost = ParagraphsCopy(*cell.front());
    leftmost->previous = entry->previous;
    leftmost->next = entry->next;
    if (entry->previous) entry->previous->next = leftmost;
    if (entry->next) entry->next->previous = leftmost;
    // The old entry is deleted next, so the head must not keep pointing to it; callers likewise
    // take the returned entry as their new tail.
    if (analyser.firstSequenceToken == entry) analyser.firstSequenceToken = leftmost;
    delete entry;
    entry = leftmost;
  }
  return entry;
}

Token* ParagraphsMergeCell(Tokenizer& analyser, std::vector<Token*>& cell, Token* entry) {
  entry = ParagraphsLeftmostFirst(analyser, cell, entry);
  // Starts at 1 because the entry is already the copy of cell[0]; merging that as well would
  // double its text.
  for (std::size_t k = 1; k < cell.size(); ++k) analyser.MergeTokens(entry, cell[k]);
  return entry;
}

// Whether the second token of a two-token cell (line, column) moves on to the next column: a
// column line of its section (shifted by `shift`) crosses it well before its right end, and
// neither the sequence nor the token list holds anything in the next cell.
bool ParagraphsSecondMovesOn(const Tokenizer& analyser, const Page& page, std::int32_t shift, std::int32_t line,
                             std::int32_t column, const Token& second) {
  const std::uint32_t s = analyser.iSectForToken(second, page);
  if (!page.csData || s >= page.csData->sections.size()) return false;
  for (const VertLine& vertical : page.csData->sections[s]->VertLines) {
    const std::int32_t x = vertical.Pos + shift;
    if (!second.IsCutByColumnLine(analyser, x, &page)) continue;
    // More than three tenths of the width must lie past the line. For a token from 100 to 200, a
    // line at 160 leaves 40 and qualifies, while one at 180 leaves 20 and does not.
    if (!(double(second.right) - x > 0.3 * (double(second.right) - second.left))) continue;
    for (const Token* t = analyser.firstSequenceToken; t; t = t->next) {
      if (ParagraphsIsLive(*t) && t->lineIndex == line && t->columnIndex == column + 1) return false;
    }
    // The sequence is filled in line and column order, so the next cell may not be in it yet; the
    // token list shows whether it is going to be.
    for (const Token* t = analyser.firstToken; t; t = t->next) {
      if (ParagraphsIsLive(*t) && t->lineIndex == line && t->columnIndex == column + 1) return false;
    }
    return true;
  }
  return false;
}

// Marks the used numbers among `values` (1..count) and gives every value its rank among them.
void ParagraphsCompact(const std::vector<Token*>& entries, std::int32_t Token::*field, std::int32_t count) {
  if (count <= 0) return;
  std::vector<char> used(static_cast<std::size_t>(count) + 1, 0);
  for (const Token* t : entries) {
    const std::int32_t v = t->*field;
    if (v >= 1 && v <= count) used[static_cast<std::size_t>(v)] = 1;
  }
  std::vector<std::int32_t> gaps(static_cast<std::size_t>(count) + 1, 0);
  // gaps[i] counts the unused numbers up to i. With 2, 3 and 5 used out of 5, the gaps are 1, 1,
  // 1, 2, 2, and the values become 1, 2 and 3.
  for (std::int32_t i = 1; i <= count; ++i) gaps[i] = gaps[i - 1] + (used[i] ? 0 : 1);
  for (Token* t : entries) {
    const std::int32_t v = t->*field;
    // Values outside 1 to count were not marked and keep their number.
    if (v >= 1 && v <= count) t->*field = v - gaps[static_cast<std::size_t>(v)];
  }
}

double ParagraphsHorizontalShift(const Token& token) {
  // Matches SpanOf in the page structure: a magnitude of 500 or more counts as angle 0 and gives
  // no shift.
  const double angle = std::abs(token.rotation) > 499 ? 0.0 : token.rotation * 3.14159265359 / 180;
  return std::sin(angle) * (double(token.baseline) - token.top);
}

}  // namespace

bool Token::IsCutByColumnLine(const Tokenizer& analyser, std::int32_t x, const Page* page) const {
  if (kind != kText) return false;
  double from = left;
  double to = textRight;
  if (analyser.handleRotation && rotation != 0) {
    from = left - ParagraphsHorizontalShift(*this);
    to = from + (double(baseline) - top);
  }
  // Both comparisons are strict, so a line that just touches an edge does not cut the token.
  if (!(x > from && x < to)) return false;
  if (page && page->csData) {
    const PageRangeProps& props = page->csData->props;
    if (props.UseHeader && !(props.HeaderPos < baseline)) return false;
    // The footer is compared with a point one fifth of the way down the token. With top 700 and
    // baseline 710 that point is 702: a footer at 705 lets the token be cut, one at 701 leaves it
    // whole.
    if (props.UseFooter && !(props.FooterPos > 0.8 * top + 0.2 * baseline)) return false;
  }
  // A token that follows another of the same cell is not cut. The answer therefore depends on the
  // list the token is linked into, not on its position alone.
  return !previous || previous->lineIndex != lineIndex || previous->columnIndex != columnIndex;
}

std::uint32_t Tokenizer::iSectForToken(const Token& token, const Page& page) const {
  const std::int32_t y = LayoutCoordinate((double(token.linePosition) + token.top) / 2);
  const auto& sections = page.csData ? page.csData->sections : decltype(page.csData->sections){};
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // A section takes what lies below its own top, down to and including the next section's top.
    // With tops at 0 and 300, a y of 300 belongs to the first section and 301 to the second.
    const bool from = i == 0 || sections[i]->PosTop < y;
    const bool to = i + 1 == sections.size() || sections[i + 1]->PosTop >= y;
    if (from && to) return static_cast<std::uint32_t>(i);
  }
  // Reached only when there are no sections: a section that fails its lower limit makes the next
  // one pass its upper limit, and the last has no lower limit.
  throw Error("Velmora::Tolk::Tokenizer::iSectForToken", ERR_INCONSISTENCY, __LINE__);
}

Token* Tokenizer::BuildParagraphs(bool releaseColumnSets, const std::shared_ptr<Page>& page) {
  // Line and column numbers come first, since both ways of building the sequence group tokens by
  // them.
  AssignRowNumbers();
  AssignColumnIndices(page);
  const bool custom = document && document->IsCustSpreadsheetModeEnabled();
  if (custom && page && page->csData && page->GetVertLinesMaxNum() != 0) {
    firstSequenceToken = SortTokensForSequentialAccessVLines(page);
  } else {
    firstSequenceToken = BuildSequenceCells();
  }
  if (firstSequenceToken) {
    CompactLineIndices();
    // In custom mode the column numbers refer to the drawn lines, so they are neither folded nor
    // made dense.
    if (!custom) {
      FoldDisjointColumns();
      CompactColumnIndices();
      // Folding compares only neighbouring numbers, and an empty number between two columns keeps
      // them apart. Once the gaps are closed, columns that were not neighbours before may fold.
      FoldDisjointColumns();
      AssignParagraphAlignment();
    }
  }
  CalcColumnTextWidths();
  currentToken = nullptr;
  if (releaseColumnSets && document && document->GetOptions().GetDeleteTokSections()) tableColumns.clear();
  return firstSequenceToken;
}

Token* Tokenizer::BuildSequenceCells() {
  DeleteSequence();
  Token* tail = nullptr;
  for (const Token* t = firstToken; t; t = t->next) {
    // Selected objects go in ahead of the text cells; the passes over lines, columns and alignment
    // step over them.
    if (t->kind == Token::kObject && t->isSelected) ParagraphsAppend(firstSequenceToken, tail, ParagraphsCopy(*t));
  }
  ParagraphsCells cells;
  for (Token* t = firstToken; t; t = t->next) {
    if (!ParagraphsIsLive(*t) || t->lineIndex < 1 || t->lineIndex > lineCount || t->columnIndex < 1 ||
        t->columnIndex > columnCount) {
      continue;
    }
    // The map's key order puts the cells in reading order, line by line and then by column, while
    // each cell keeps its tokens in list order.
    cells[{t->lineIndex, t->columnIndex}].push_back(t);
  }
  const Token* previousCopied = nullptr;
  for (auto& [key, cell] : cells) {
    Token* entry = ParagraphsCopy(*cell.front());
    Token* before = tail;
    ParagraphsAppend(firstSequenceToken, tail, entry);
    // Taken before ParagraphsMergeCell sorts the cell, so this is its first token in list order,
    // not necessarily the leftmost.
    const Token* copied = cell.front();
    if (cell.size() == 1) {
      const Token& token = *cell.front();
      if (before && ParagraphsIsLive(*before) && before->lineIndex == token.lineIndex) {
        const double smaller = std::min(before->averageHeight, token.averageHeight);
        // Heights of 10 and 10.5 differ by 0.5, below the limit of 1, so they count as the same
        // size; the gap must then be under 2.1, a fifth of the right token's height. Such a token
        // joins the entry before it, unless its previousKept is the token copied for the preceding
        // cell.
        const bool sizes = std::fabs(before->averageHeight - token.averageHeight) < 0.1 * smaller;
        const bool close = std::fabs(double(token.left) - before->right) < 0.2 * token.averageHeight;
        if (sizes && close && token.previousKept != previousCopied) {
          MergeTokens(before, entry);
          ParagraphsDelete(firstSequenceToken, entry);
          // The deleted entry was the tail, so the tail returns to the entry that took its text.
          tail = before;
        }
      }
    } else {
      entry = ParagraphsMergeCell(*this, cell, entry);
      tail = entry;
    }
    previousCopied = copied;
  }
  return firstSequenceToken;
}

Token* Tokenizer::SortTokensForSequentialAccessVLines(const std::shared_ptr<Page>& page) {
  DeleteSequence();
  if (!page || !page->csData) return nullptr;
  try {
    const std::int32_t V = static_cast<std::int32_t>(page->GetVertLinesMaxNum());
    // The shift is added to every column line position used below, on even pages only.
    const std::int32_t S = page->pageNumber % 2 == 0 ? page->GetEvenPagesShift() : 0;
    Token* tail = nullptr;
    for (const Token* t = firstToken; t; t = t->next) {
      if (t->kind == Token::kObject && t->isSelected) ParagraphsAppend(firstSequenceToken, tail, ParagraphsCopy(*t));
    }
    const auto rowCount = rows ? static_cast<std::int32_t>(rows->lines->size()) : 0;
    if (rowCount == 0 || V == 0) return firstSequenceToken;
    ParagraphsCells cells;
    for (Token* t = firstToken; t; t = t->next) {
      if (!ParagraphsIsLive(*t) || t->lineIndex < 1 || t->lineIndex > std::min(lineCount, rowCount) ||
          t->columnIndex < 1 || t->columnIndex > std::min(columnCount, V)) {
        continue;
      }
      // Overlay tokens are left out unless they are rotated and rotation is being handled.
      if (t->isOverlay && !(handleRotation && t->rotation != 0)) continue;
      cells[{t->lineIndex, t->columnIndex}].push_back(t);
    }
    for (auto& [key, cell] : cells) {
      Token* entry = nullptr;
      try {
        entry = ParagraphsCopy(*cell.front());
      } catch (...) {
        throw Error("Velmora::Tolk::Tokenizer::SortTokensForSequentialAccessVLines", ERR_UNKNOWN, __LINE__,
                    std::int64_t(key.second) * 1000000 + key.first);
      }
      if (handleRotation && entry->rotation != 0) {
        // From here the copy holds its projected extent. The left must be set first because the
        // right is worked out from it; the token in the page's list is unchanged.
        entry->left = static_cast<float>(entry->left - ParagraphsHorizontalShift(*entry));
        entry->right = entry->textRight = static_cast<float>(entry->left + (double(entry->baseline) - entry->top));
      }
      ParagraphsAppend(firstSequenceToken, tail, entry);
      if (cell.size() < 2) continue;
      ParagraphsSortByLeft(cell);
      // Two tokens, the second running well into the next, empty column: it becomes an entry of
      // that column instead of being merged.
      if (cell.size() == 2 && page->csData->props.SplitMode == 0 &&
          ParagraphsSecondMovesOn(*this, *page, S, key.first, key.second, *cell[1])) {
        tail = ParagraphsLeftmostFirst(*this, cell, entry);
        Token* moved = ParagraphsCopy(*cell[1]);
        moved->columnIndex = key.second + 1;
        ParagraphsAppend(firstSequenceToken, tail, moved);
        continue;
      }
      if (handleRotation && entry->rotation != 0 && !entry->text.empty()) {
        entry->PushBackChar(u'\n', entry->charFonts.empty() ? 0 : entry->charFonts.back(),
                            entry->charX.empty() ? entry->right : entry->charX.back(), false);
      }
      tail = ParagraphsMergeCell(*this, cell, entry);
    }

    const PageRangeProps& props = page->csData->props;
    if (props.SplitMode != 1 && props.SplitMode != 2) return firstSequenceToken;
    // A piece cut off at a line must not be tested against that line again. These two remember the
    // latest piece and the line that made it.
    const Token* producedBy = nullptr;
    std::int32_t producingLine = -1;
    // A cut links its right piece in just after T, so the walk reaches it next and can cut it
    // again at a further line.
    for (Token* T = firstSequenceToken; T; T = T->next) {
      if (!ParagraphsIsLive(*T) || T->isBlank) continue;
      const std::uint32_t s = iSectForToken(*T, *page);
      if (s >= page->csData->sections.size()) {
        throw Error("Velmora::Tolk::Tokenizer::SortTokensForSequentialAccessVLines", ERR_INCONSISTENCY, __LINE__);
      }
      const std::vector<VertLine>& lines = page->csData->sections[s]->VertLines;
      const auto count = static_cast<std::int32_t>(lines.size());
      for (std::int32_t N = 0; N < count; ++N) {
        if (T == producedBy && N == producingLine) continue;
        std::int32_t x = lines[N].Pos + S;
        if (!T->IsCutByColumnLine(*this, x, page.get())) continue;
        bool cut = true;
        if (props.SplitMode == 1) {
          const std::int32_t run = FindSpaceRunAtX(*T, x);
          // Split mode 1 cuts only where the run at the line is longer than the allowed number of
          // spaces; in mode 2 each crossing is cut.
          cut = std::abs(run) > props.NumOfSpacesToCutTokens;
        }
        if (!cut) {
          if (N != T->columnIndex) continue;
          // The token crosses the right line of its column: it moves on when it lies mostly
          // past the line.
          if (std::fabs(x - T->left) >= std::fabs(T->textRight - x)) continue;
          double threshold = T->left;
          if (T->text.size() == 2 && T->charX.size() == 2) threshold = (double(T->left) + T->charX[1]) / 2;
          // The threshold lies five sixths of the way from the left edge to the second character:
          // with 100 and 106 it is 105. A line before it lets any text move on; from there on,
          // only text that ClassifyNumericText answers with 1 moves.
          if (T->text.size() > 2 && T->charX.size() > 2) threshold = (5.0 * T->charX[1] + T->left) / 6;
          if (x >= threshold) {
            const bool trailing = document && document->GetOptions().GetTrailMinusesExcel();
            const bool european = document && document->GetOptions().GetEuropNumbers();
            if (ClassifyNumericText(T->text, trailing, 0, european) != 1) continue;
          }
          ++T->columnIndex;
          Token* after = T->next;
          // A cell may hold only one entry, so one already standing in the new column is merged
          // into T and removed.
          if (after && after->lineIndex == T->lineIndex && after->columnIndex == T->columnIndex) {
            MergeTokens(T, after);
            ParagraphsDelete(firstSequenceToken, after);
          }
          // The loop goes on with the next line, which is now the right border of T's new column,
          // so T can move on more than once.
          continue;
        }
        if (!Token::Split(T, static_cast<float>(x), props.SplitMode == 2)) continue;
        Token* piece = T->next;
        Token* before = T->previous;
        // T starts left of its own column, and the entry before it already holds column N or a
        // later one. The left part joins that entry, and T's node is used again for the right
        // part.
        if (T->columnIndex > N && before && before->lineIndex == T->lineIndex && before->columnIndex >= N) {
          MergeTokens(before, T);
          // With N at 2 and the earlier entry in column 2, the right part goes to column 3.
          const std::int32_t column = std::max(before->columnIndex, N) + 1;
          Token* link = T->next = piece->next;
          if (link) link->previous = T;
          // The assignment below overwrites T's links with those of the piece, so both are saved
          // first and put back afterwards.
          Token* keepPrevious = T->previous;
          *T = *piece;
          T->previous = keepPrevious;
          T->next = link;
          delete piece;
          T->columnIndex = column;
          continue;
        }
        if (T->columnIndex > N) T->columnIndex = N;
        std::int32_t column = N + 1;
        for (std::int32_t k = N + 1; k < count; ++k) {
          if (lines[k].Pos + S < piece->left + 0.5) ++column;
        }
        piece->columnIndex = column;
        Token* after = piece->next;
        if (after && after->lineIndex == piece->lineIndex && after->columnIndex == piece->columnIndex) {
          MergeTokens(piece, after);
          ParagraphsDelete(firstSequenceToken, after);
        }
        producedBy = piece;
        producingLine = N;
        break;
      }
    }
  } catch (const Error& e) {
    // These three codes pass through unchanged, which keeps the cell number in the copy error; an
    // Error with another code becomes ERR_UNKNOWN.
    if (e.HasCode(ERR_INCONSISTENCY) || e.HasCode(ERR_UNKNOWN) || e.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
    throw Error("Velmora::Tolk::Tokenizer::SortTokensForSequentialAccessVLines", ERR_UNKNOWN, __LINE__);
  }
  return firstSequenceToken;
}

void Tokenizer::CompactLineIndices() {
  std::vector<Token*> entries;
  for (Token* t = firstSequenceToken; t; t = t->next) {
    if (ParagraphsIsLive(*t)) entries.push_back(t);
  }
  // Lines are made dense over the whole page at once, so that entries in different tables still
  // share one line numbering.
  ParagraphsCompact(entries, &Token::lineIndex, lineCount);
}

void Tokenizer::CompactColumnIndices() {
  std::map<std::int32_t, std::vector<Token*>> tables;
  for (Token* t = firstSequenceToken; t; t = t->next) {
    if (ParagraphsIsLive(*t) && !t->isParagraphLine && t->blockIndex >= 0 && t->blockIndex <= maxTableIndex)
      tables[t->blockIndex].push_back(t);
  }
  // Each table is compacted by itself, so a column number left unused in one table closes up even
  // when another table uses it.
  for (auto& [table, entries] : tables) ParagraphsCompact(entries, &Token::columnIndex, columnCount);
}

void Tokenizer::FoldDisjointColumns() {
  for (Token* t = firstSequenceToken; t;) {
    if (!ParagraphsIsLive(*t)) {
      t = t->next;
      continue;
    }
    const bool paragraph = t->isParagraphLine;
    Token* end = t->next;
    // The row kind is compared as well as the block number, because a paragraph block and a table
    // can carry the same number.
    while (end && ParagraphsIsLive(*end) && end->isParagraphLine == paragraph && end->blockIndex == t->blockIndex)
      end = end->next;
    FoldDisjointColumnsInRange(t, end);
    t = end;
  }
}

void Tokenizer::FoldDisjointColumnsInRange(Token* first, Token* end) {
  // The run's entries by column; folding joins two neighbouring lists.
  std::vector<std::vector<Token*>> columns;
  for (Token* t = first; t && t != end; t = t->next) {
    if (t->columnIndex < 1) continue;
    const auto c = static_cast<std::size_t>(t->columnIndex);
    if (c >= columns.size()) columns.resize(c + 1);
    columns[c].push_back(t);
  }
  const auto limit = static_cast<std::size_t>(std::max(columnCount, 0));
  std::unordered_set<std::int32_t> used;
  std::size_t i = 1;
  while (i < limit && i + 1 < columns.size()) {
    used.clear();
    // An empty column keeps this far-left edge, so a neighbour at ordinary page positions does not
    // overlap it and nothing is folded.
    std::int32_t edge = -10000;
    bool any = false;
    for (const Token* t : columns[i]) {
      used.insert(t->lineIndex);
      const std::int32_t right = LayoutCoordinate(t->textRight);
      edge = any ? std::max(edge, right) : right;
      any = true;
    }
    bool overlap = false;
    bool conflict = false;
    for (const Token* t : columns[i + 1]) {
      if (t->left < edge) overlap = true;
      if (used.count(t->lineIndex) != 0) {
        conflict = true;
        break;
      }
    }
    if (overlap && !conflict) {
      columns[i].insert(columns[i].end(), columns[i + 1].begin(), columns[i + 1].end());
      columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(i + 1));
      for (Token* t : columns[i]) t->columnIndex = static_cast<std::int32_t>(i);
      for (std::size_t k = i + 1; k < columns.size(); ++k) {
        // Erasing a list moves all later ones down by one, and their tokens must follow or the
        // numbers no longer match the positions.
        for (Token* t : columns[k]) t->columnIndex = static_cast<std::int32_t>(k);
      }
      // i stays where it is so that the widened column is tested against its new neighbour. Each
      // fold removes a list, so the loop still ends.
      continue;
    }
    ++i;
  }
}

void Tokenizer::AssignParagraphAlignment() {
  constexpr double kTolerance = 4.0;
  const auto agree = [](double a, double b) { return std::fabs(a - b) <= kTolerance; };
  for (Token* t = firstSequenceToken; t;) {
    if (!ParagraphsIsLive(*t) || !t->isParagraphLine) {
      t = t->next;
      continue;
    }
    std::vector<Token*> run{t};
    Token* end = t->next;
    while (end && ParagraphsIsLive(*end) && end->isParagraphLine && end->blockIndex == t->blockIndex) {
      run.push_back(end);
      end = end->next;
    }
    t = end;
    const std::size_t n = run.size();
    // With only two lines, leaving out the first or the last would leave nothing to compare, so
    // short runs take 1 outright.
    if (n <= 2) {
      for (Token* e : run) e->alignment = 1;
      continue;
    }
    const auto leftOf = [](const Token* e) { return double(e->left); };
    const auto rightOf = [](const Token* e) { return double(e->textRight); };
    const auto centreOf = [](const Token* e) { return (double(e->left) + e->textRight) / 2; };
    bool fullLeft = true, fullRight = true, fullCentre = true;
    bool leftNoFirst = true, centreNoFirst = true, rightNoLast = true;
    // Justified lines end together to a fraction of a point; ragged ones seldom do.
    constexpr double kFlush = 1.0;
    bool flushNoLast = true;
    const Token* first = run[0];
    const Token* second = run[1];
    fullLeft = agree(leftOf(second), leftOf(first));
    fullRight = agree(rightOf(second), rightOf(first));
    fullCentre = agree(centreOf(second), centreOf(first));
    rightNoLast = fullRight;
    flushNoLast = std::fabs(rightOf(second) - rightOf(first)) <= kFlush;
    for (std::size_t k = 2; k < n; ++k) {
      const Token* e = run[k];
      // Lines are measured against the second one, not the one before: small differences cannot
      // add up down the run, and an indented first line does not spoil the comparison.
      const bool left = agree(leftOf(e), leftOf(second));
      const bool right = agree(rightOf(e), rightOf(second));
      const bool centre = agree(centreOf(e), centreOf(second));
      fullLeft = fullLeft && left;
      fullRight = fullRight && right;
      fullCentre = fullCentre && centre;
      leftNoFirst = leftNoFirst && left;
      centreNoFirst = centreNoFirst && centre;
      // The last line is left out of the two right-edge tests because it may end short.
      if (k + 1 < n) {
        rightNoLast = rightNoLast && right;
        flushNoLast = flushNoLast && std::fabs(rightOf(e) - rightOf(second)) <= kFlush;
      }
    }
    std::int32_t alignment = 0;
    // The order decides where several tests hold. For lefts 120, 100, 100, 100 and rights 500,
    // 500.3, 499.8, 300, the full tests fail, but the lefts after the first agree and the rights
    // before the last are flush, so the run gets 4.
    if (fullLeft && fullRight) {
      alignment = 4;
    } else if (fullCentre) {
      alignment = 2;
    } else if (fullRight) {
      alignment = 3;
    } else if (leftNoFirst && flushNoLast) {
      // Justified lines with a short last line (and maybe an indented first one) share the
      // left edge too: lines that end flush come before the plain left test.
      alignment = 4;
    } else if (fullLeft) {
      alignment = 1;
    } else if (leftNoFirst && rightNoLast) {
      alignment = 4;
    } else if (centreNoFirst) {
      alignment = 2;
    } else if (rightNoLast) {
      alignment = 3;
    } else if (leftNoFirst) {
      alignment = 1;
    }
    // When no test holds, the entries keep the alignment they already had.
    if (alignment != 0) {
      for (Token* e : run) e->alignment = alignment;
    }
  }
}

}  // namespace Velmora::Tolk
