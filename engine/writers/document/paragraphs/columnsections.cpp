// Column sections: regions of a page whose text runs in several columns side by side, which the
// analysis relinks column after column and records with their column extents (twips from the
// page's left edge). Before a page is written, each column's lines are split into paragraphs
// (the last token of each gets the paragraph-break mark); the section's columns get their
// written widths and gaps here.
//
// A record of fewer than two columns, or a section holding a token whose column its record
// does not list, is no column section for the writers: its text is written in a single column.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/document/page.h"
#include "engine/layout/columnparagraphs.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

bool SectionsIgnored(const Token& token) { return token.kind != Token::kText || token.isBlank || !token.isSelected; }

// One text line of a column while the paragraphs are split.
struct SectionsLine {
  Token* first = nullptr;
  Token* last = nullptr;
  std::int32_t number = 0;
  std::int32_t tokens = 0;
  double largestGap = 0;
  double width = 0;
  double bottom = 0;
  // A token of the line stops short of its dot leader.
  bool beforeLeader = false;
};

// Whether the line counts as irregular: a gap wider than its last token's size, or a single
// token set in from the paragraph's left.
bool SectionsIrregular(const SectionsLine& line, double smallestLeft) {
  if (line.tokens > 1 && line.largestGap > line.last->averageHeight) return true;
  return line.first->left - smallestLeft > line.first->averageHeight / 5;
}

}  // namespace

const ColumnParagraph* PDF2Document::UsableColumnSection(const Token& token) const {
  if (token.columnParagraphIndex <= 0 || !page || !page->tokenizer) return nullptr;
  const auto& records = page->tokenizer->columnParagraphs;
  const auto index = static_cast<std::size_t>(token.columnParagraphIndex);
  if (index > records.size()) return nullptr;
  const ColumnParagraph& record = records[index - 1];
  if (record.columns.size() < 2) return nullptr;
  if (token.paragraphColumn < 1 || static_cast<std::size_t>(token.paragraphColumn) > record.columns.size()) return nullptr;
  if (index <= columnSectionUsable.size() && !columnSectionUsable[index - 1]) return nullptr;
  return &record;
}

void PDF2Document::MarkColumnParagraphBreaks() {
  if (!page || !page->tokenizer) return;
  Tokenizer& analyser = *page->tokenizer;
  const auto& records = analyser.columnParagraphs;
  // A section is written with columns only when all its tokens lie in its column list; the
  // first token of each section starts the walks over it.
  columnSectionUsable.assign(records.size(), true);
  std::vector<Token*> firsts(records.size(), nullptr);
  for (Token* t = analyser.firstSequenceToken; t; t = t->next) {
    t->paragraphBreak = false;
    if (t->columnParagraphIndex <= 0) continue;
    const auto index = static_cast<std::size_t>(t->columnParagraphIndex);
    if (index > records.size()) continue;
    if (!firsts[index - 1]) firsts[index - 1] = t;
    if (t->paragraphColumn < 1 || static_cast<std::size_t>(t->paragraphColumn) > records[index - 1].columns.size())
      columnSectionUsable[index - 1] = false;
  }
  for (std::size_t s = 0; s < records.size(); ++s) {
    if (records[s].columns.size() < 2) columnSectionUsable[s] = false;
    if (!columnSectionUsable[s] || !firsts[s]) continue;
    const auto columns = static_cast<std::int32_t>(records[s].columns.size());
    for (std::int32_t c = 1; c <= columns; ++c) MarkColumnParagraphBreaks(firsts[s], c, static_cast<std::int32_t>(s + 1));
  }
}

void PDF2Document::MarkColumnParagraphBreaks(Token* first, std::int32_t column, std::int32_t section) {
  constexpr double kNone = std::numeric_limits<double>::max();
  // The paragraph being collected: its finished lines (the last two kept) and their count.
  std::int32_t lines = 0;
  std::int32_t irregular = 0;
  double smallestLeft = kNone;
  SectionsLine before;
  SectionsLine previous;
  SectionsLine current;
  bool seen = false;
  bool inSection = false;

  const auto restart = [&] {
    lines = 0;
    irregular = 0;
    smallestLeft = kNone;
  };
  // The tokens of a line extend the paragraph's smallest left.
  const auto takeLine = [&](const SectionsLine& line) {
    for (Token* t = line.first; t; t = t->next) {
      if (t->columnParagraphIndex == section && t->paragraphColumn == column && !SectionsIgnored(*t))
        smallestLeft = std::min(smallestLeft, static_cast<double>(t->left));
      if (t == line.last) break;
    }
  };

  const auto lineStarts = [&](Token& t) {
    // `current` has just ended: it is the previous line, `previous` the line before it.
    before = previous;
    previous = current;
    ++lines;
    takeLine(previous);
    if (SectionsIrregular(previous, smallestLeft)) ++irregular;
    const bool twoBefore = lines > 1 && before.first;
    const double distance = t.baseline - previous.bottom;
    const double previousDistance = twoBefore ? previous.bottom - before.bottom : 0;
    bool endsBefore = irregular > 1 ||
                      (lines > 2 && previous.first->left - smallestLeft > previous.first->averageHeight / 5);
    if (!endsBefore && twoBefore)
      endsBefore = before.width < 0.75 * previous.width || 1.44 * distance < previousDistance;
    if (endsBefore) {
      if (before.last) before.last->paragraphBreak = true;
      restart();
      lines = 1;
      takeLine(previous);
    }
    const bool stillTwo = lines > 1 && before.first;
    bool endsAfter = std::abs(previous.last->averageHeight - t.averageHeight) > 1.5 ||
                     (previous.last->fontIndex != 0 && t.fontIndex != 0 && previous.last->fontIndex != t.fontIndex) ||
                     previous.beforeLeader;
    if (stillTwo) endsAfter = endsAfter || distance > 1.44 * previousDistance || previous.width < 0.75 * before.width;
    if (endsAfter) {
      previous.last->paragraphBreak = true;
      restart();
    }
  };

  for (Token* t = first; t; t = t->next) {
    if (t->columnParagraphIndex != section) {
      // The section's tokens follow one another.
      if (inSection) break;
      continue;
    }
    inSection = true;
    if (t->paragraphColumn != column || SectionsIgnored(*t)) continue;
    if (!seen || t->lineIndex > current.number) {
      if (seen) lineStarts(*t);
      current = {};
      current.first = current.last = t;
      current.number = t->lineIndex;
      current.tokens = 1;
      current.width = static_cast<double>(t->right) - t->left;
      current.bottom = t->baseline;
      seen = true;
    } else {
      current.largestGap = std::max(current.largestGap, static_cast<double>(t->left) - current.last->right);
      current.width += static_cast<double>(t->right) - current.last->right;
      current.last = t;
      ++current.tokens;
    }
    if (t->right < t->leaderEnd) current.beforeLeader = true;
  }
  if (!seen) return;
  // The column's last line.
  ++lines;
  takeLine(current);
  if (SectionsIrregular(current, smallestLeft)) ++irregular;
  const bool setIn = lines >= 3 && current.first->left - smallestLeft > current.first->averageHeight / 5;
  if ((irregular > 1 || setIn) && lines > 1 && previous.last) previous.last->paragraphBreak = true;
}

std::int32_t PDF2Document::GetColumnGapClass(std::int32_t column, std::int32_t section) const {
  if (!page || !page->tokenizer || section < 0 || column < 0) return 10;
  const auto& records = page->tokenizer->columnParagraphs;
  if (static_cast<std::size_t>(section) >= records.size()) return 10;
  const auto& columns = records[static_cast<std::size_t>(section)].columns;
  const auto c = static_cast<std::size_t>(column);
  if (c >= columns.size()) return 10;
  std::int64_t d = 0;
  if (c + 1 < columns.size()) {
    d = static_cast<std::int64_t>(columns[c + 1].left) - columns[c].width - columns[c].left;
  } else {
    d = static_cast<std::int64_t>(pageWidth) * 20 - columns[c].width - columns[c].left -
        static_cast<std::int64_t>(marginRight * 20);
  }
  if (d > 200) return 160;
  if (d > 150) return 110;
  if (d > 100) return 60;
  if (d > 30) return 40;
  return 20;
}

void PDF2Document::GetColumnWidthAndGap(std::int32_t column, std::int32_t section, std::int32_t& width,
                                        std::int32_t& gap) const {
  if (!page || !page->tokenizer || section < 0 || column < 0) return;
  const auto& records = page->tokenizer->columnParagraphs;
  if (static_cast<std::size_t>(section) >= records.size()) return;
  const auto& columns = records[static_cast<std::size_t>(section)].columns;
  const auto c = static_cast<std::size_t>(column);
  // The first column's width reads the second column's left.
  if (columns.size() < 2 || c >= columns.size()) return;
  gap = GetColumnGapClass(column, section);
  // No column is written narrower than 100 twips: a record whose columns crowd each other or
  // the margin would otherwise give a negative width.
  if (c == 0) {
    width = columns[1].left - gap - static_cast<std::int32_t>(marginLeft * 20);
  } else if (c + 1 < columns.size()) {
    width = columns[c + 1].left - columns[c].left - gap;
  } else {
    width = pageWidth * 20 - columns[c].left - gap - static_cast<std::int32_t>(marginRight * 20);
  }
  width = std::max(width, 100);
}

}  // namespace Velmora::Tolk
