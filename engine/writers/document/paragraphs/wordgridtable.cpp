// The ruled-table writer of the flowing RTF and DOCX outputs: a table that the page's drawn lines
// enclose becomes a real word-processor table. Every row band of the page's grid record is a
// table row with an exact (or minimum) height, every column span a cell; a cell whose closing
// line lies further down opens a vertical merge that the cells below it continue. Borders come
// from the drawn lines the grid's segments stand on, in the colour of the table's first row
// line. Inside a cell each text line is a paragraph placed at its height, with tab stops or
// blanks for the gaps between its words.
//
// Every walk over the grid record stays inside its lists: a segment index never passes the last
// segment, and a drawn-line index at or past the page's count is no line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/token.h"
#include "engine/writers/document/paragraphs/twips.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// 22 inches at 1440 twips each, the upper limit for cell edges, indents and tab stops.
constexpr std::int32_t kGridMaxTwips = 31680;
// A line may be stored with its ends in either order, so comparisons go through these two helpers.
double GridLow(const GraphicLine& line) { return std::min(line.start, line.end); }
double GridHigh(const GraphicLine& line) { return std::max(line.start, line.end); }

// One cell of the row being written.
struct GridCell {
  // Both edges are page positions in points; the columns below are the matching indices into
  // colBounds.
  double left = 0;
  double right = 0;
  std::int32_t leftColumn = 0;
  std::int32_t rightColumn = 0;
  // Index of the horizontal segment that closes the cell below, or -1 if none was found.
  std::int32_t closing = -1;
  // Never true together with `continuing`: a cell either opens a vertical merge or carries one on.
  bool mergeStart = false;
  bool continuing = false;
  bool top = false;
  bool leftBorder = false;
  bool rightBorder = false;
  bool bottom = false;
};

}  // namespace

// Writes the whole table and returns its last token, from which the caller's walk goes on, or null
// if no token follows the table. A row is described first and filled afterwards, because RTF wants
// all cell definitions of a row before its contents.
Token* PDF2Document::WriteWordGridTable(Token* firstToken, bool docxOutput) {
  if (!firstToken) return nullptr;
  const std::int32_t g = firstToken->gridTableIndex;
  const bool validIndex = page && g >= 0 && static_cast<std::size_t>(g) < page->GraphicLineTables.size();
  const GraphicLineTable* record = validIndex ? &page->GraphicLineTables[static_cast<std::size_t>(g)] : nullptr;
  const auto lastOf = [](const std::vector<GraphicLine>& lines, std::int32_t last) {
    // An empty list gives -1, which the test below rejects.
    return std::min(last, static_cast<std::int32_t>(lines.size()) - 1);
  };
  const std::int32_t lastH = record ? lastOf(record->horLines, record->lastHorLine) : -1;
  const std::int32_t lastV = record ? lastOf(record->vertLines, record->lastVertLine) : -1;
  // A table needs two segments each way and at least one row band. The index lists must reach the
  // last segment, since the helpers below read them without checking again.
  const bool usable = record && record->active && lastH >= 1 && lastV >= 1 &&
                      record->rowOfHorLine.size() > static_cast<std::size_t>(lastH) &&
                      record->colOfVertLine.size() > static_cast<std::size_t>(lastV) && !record->colBounds.empty() &&
                      record->rowOfHorLine.front() < record->rowOfHorLine[static_cast<std::size_t>(lastH)];
  if (!usable) {
    // Nothing is written; the table's tokens are released to the other writers, so that the
    // walk, which continues after the token returned, meets them again and loses none.
    for (Token* t = firstToken; t && t->gridTableIndex == g; t = t->next) t->gridTableIndex = -1;
    return firstToken->previous;
  }
  const GraphicLineTable& grid = *record;
  const std::vector<GraphicLine>& H = grid.horLines;
  const std::vector<GraphicLine>& V = grid.vertLines;
  const auto column = [&](std::int32_t k) {
    const std::int32_t c = grid.colOfVertLine[static_cast<std::size_t>(k)];
    // Clamped so that columnX stays inside colBounds whatever the record holds.
    return std::clamp(c, 0, static_cast<std::int32_t>(grid.colBounds.size()) - 1);
  };
  const auto columnX = [&](std::int32_t k) { return static_cast<double>(grid.colBounds[static_cast<std::size_t>(column(k))]); };
  // Horizontal segments with the same number form one row line; a change of number starts the next
  // band.
  const auto group = [&](std::int32_t k) { return grid.rowOfHorLine[static_cast<std::size_t>(k)]; };
  // The page's drawn line a segment stands on, null for none.
  const auto drawnH = [&](const GraphicLine& s) -> const GraphicLine* {
    const std::int32_t count = std::min(page->HorGraphicLineCount, static_cast<std::int32_t>(page->HorGraphicLines.size()));
    return s.index >= 0 && s.index < count ? &page->HorGraphicLines[static_cast<std::size_t>(s.index)] : nullptr;
  };
  const auto drawnV = [&](const GraphicLine& s) {
    const std::int32_t count =
        std::min(page->VertGraphicLineCount, static_cast<std::int32_t>(page->VertGraphicLines.size()));
    return s.index >= 0 && s.index < count;
  };

  const Options& options = document->GetOptions();
  const bool exact = options.GetMSWordTablesExact();
  FontTracker& fonts = document->GetFontTracker();
  WriterBody& docxOut = GetDocxStream();

  // The border colour: the first row line's colour (red in its low byte) as 0xFFRRGGBB.
  const std::uint32_t raw = H.front().colour;
  // A raw value of 0x0000FF is pure red and is passed on as 0xFFFF0000.
  const std::uint32_t red = raw & 0xFF, green = (raw >> 8) & 0xFF, blue = (raw >> 16) & 0xFF;
  const std::int32_t tableFont = fonts.GetWordTableFontIndex(0xFF000000u | (red << 16) | (green << 8) | blue);
  const std::int32_t rtfColour = tableFont - 1;
  // WordprocessingML takes the colour as six hexadecimal digits without a leading '#'.
  char docxColour[16];
  // The string opens with a quotation mark that is closed only where the border attributes are put
  // together.
  std::snprintf(docxColour, sizeof docxColour, "\"%02x%02x%02x", red, green, blue);

  const double tableLeft = V.front().position;
  const double tableTop = GridLow(V.front());
  const double tableBottom = GridHigh(V.front());
  // Table edge in twips from the left margin: an edge at 90 with a margin of 72 gives 360. It is
  // negative for a table that starts left of the margin.
  const std::int32_t L = std::min(kGridMaxTwips, TwipsTrunc((tableLeft - marginLeft) * 20));

  // Table start.
  if (!docxOutput) {
    const Token* before = firstToken->previous;
    // The paragraph before the table is ended here unless the section break did so, another table
    // stands directly before, or nothing has been written yet.
    if (!BeginSingleColumnSection(*firstToken) && (!before || before->gridTableIndex < 0) &&
        firstToken != firstTokenWritten) {
      rtfBody << "\\par";
      if (carriedDescent < 1) carriedDescent = 34;
    }
  } else if (firstToken == firstTokenWritten && options.GetPageMargins() != 1) {
    WriteDocxEmptyParagraph(L, 240, false);
    if (carriedDescent < 1) carriedDescent = 34;
  }
  bool firstSpacer = true;
  const auto spacer = [&](std::int32_t h) {
    if (docxOutput) {
      WriteDocxEmptyParagraph(L, h, false);
    } else {
      // A table that opens the output got no \par above, so with this margin setting the first
      // spacer supplies it.
      if (firstSpacer && options.GetPageMargins() == 1 && firstToken == firstTokenWritten) rtfBody << "\\par";
      // A negative \sl fixes the line height exactly, so an empty line takes up h twips whatever
      // the font size.
      rtfBody << "\\li" << L << "\\sb0\\sl-" << h << "\\slmult0 \\par\\pard";
    }
    firstSpacer = false;
  };
  const auto gapAbove = [&] {
    return TwipsTrunc((tableTop - pageTopOffset) * 20 - currentY - carriedDescent);
  };
  // Large gaps are filled in steps of 200 twips. A gap of 1000 takes three steps and leaves 400
  // for the single spacer below.
  for (std::int32_t gap = gapAbove(); gap > 401; gap = gapAbove()) {
    spacer(200);
    lastLineY = currentY;
    currentY += 200;
  }
  // A table that starts at or above the current position gets no spacer and leaves carriedDescent
  // as it is.
  if (const std::int32_t gap = gapAbove(); gap > 0) {
    spacer(gap);
    carriedDescent = 0;
    lastLineY = currentY;
    currentY += gap;
  }
  if (docxOutput) {
    docxOut << "   <w:tbl>\n     <w:tblPr>\n       <w:tblInd w:w=\"" << TwipsTrunc((tableLeft - marginLeft) * 20)
            << "\" w:type=\"dxa\" /><w:tblLayout w:type=\"fixed\"/>\n     </w:tblPr>\n";
    // The column grid: readers lay the cells' spans out on it.
    docxOut << "     <w:tblGrid>\n";
    // N bounds make N - 1 columns: 72, 172 and 300 give widths of 2000 and 2560 twips. A bound
    // smaller than the one before gives 0, not a negative width.
    for (std::size_t k = 0; k + 1 < grid.colBounds.size(); ++k) {
      docxOut << "       <w:gridCol w:w=\""
              << std::max(0, TwipsTrunc((static_cast<double>(grid.colBounds[k + 1]) - grid.colBounds[k]) * 20))
              << "\" />\n";
    }
    docxOut << "     </w:tblGrid>\n";
  }

  // The table's tokens run from firstToken while they carry its index.
  Token* tableEnd = firstToken;
  while (tableEnd->next && tableEnd->next->gridTableIndex == g) tableEnd = tableEnd->next;

  const std::int32_t lastGroup = group(lastH);
  std::int32_t writtenGroup = -1;
  bool firstRow = true;
  bool firstCellOfTable = true;
  std::vector<GridCell> cells;
  for (std::int32_t i = 0; i < lastH; ++i) {
    // The first segment of each group opens the row and the others of that group are skipped. The
    // last group is the table's bottom line and opens none. With groups 0, 0, 1, 1, 2 the rows
    // start at segments 0 and 2.
    if (group(i) == writtenGroup || group(i) >= lastGroup) continue;
    writtenGroup = group(i);
    const double T = H[static_cast<std::size_t>(i)].position;
    std::int32_t b = i + 1;
    while (b < lastH && group(b) == group(i)) ++b;
    const double B = H[static_cast<std::size_t>(b)].position;
    // Column lines are tested at mid-height, away from the corners where lines of neighbouring
    // rows meet.
    const double M = (T + B) / 2;

    // Row head.
    if (!docxOutput) {
      if (exact) {
        // A negative \trrh is an exact height, a positive one a minimum, for which one point is
        // taken off. A row from 100 to 118 gives -360 here and 340 in the other branch.
        rtfBody << "\n\\trowd\\trgaph0\\trrh-" << TwipsTrunc(std::fabs(B - T) * 20) << "\\trleft" << L << "\n";
      } else {
        rtfBody << "\n\\trowd\\trgaph0\\trrh" << TwipsTrunc(std::fabs(B - T - 1) * 20) << "\\trleft" << L << "\n";
      }
    } else {
      // The cell margins are set to 0 because indents and tab stops below are measured from the
      // cell's edge; a default margin would shift the text.
      docxOut << "    <w:tr>\n     <w:tblPrEx>\n      <w:tblCellMar>\n"
                 "        <w:top w:w=\"0\" w:type=\"dxa\" />\n        <w:left w:w=\"0\" w:type=\"dxa\" />\n"
                 "        <w:bottom w:w=\"0\" w:type=\"dxa\" />\n        <w:right w:w=\"0\" w:type=\"dxa\" />\n"
                 "      </w:tblCellMar>\n     </w:tblPrEx>\n     <w:trPr>\n";
      if (exact) {
        docxOut << "       <w:trHeight w:hRule=\"exact\" w:val=\"" << TwipsTrunc(std::fabs(B - T) * 20) << "\" />\n";
      } else {
        docxOut << "       <w:trHeight w:val=\"" << TwipsTrunc(std::fabs(B - T) * 20) << "\" />\n";
      }
      docxOut << "     </w:trPr>\n";
    }

    // The cells: the column lines crossing the row's middle.
    cells.clear();
    // Kept for the whole row: the cells come from left to right, so the search for the top line's
    // piece goes on where the last cell left it.
    std::int32_t topCursor = i;
    for (std::int32_t r = 0; r + 1 <= lastV;) {
      // A column line can consist of several pieces. l skips those that end above this row, with 3
      // points of tolerance, and p looks for the next column's piece in the same way.
      std::int32_t l = r;
      while (l < lastV && column(l + 1) == column(l) && GridHigh(V[static_cast<std::size_t>(l)]) < T + 3) ++l;
      std::int32_t p = r + 1;
      if (column(p) == column(l)) {
        while (p < lastV) {
          if (column(p) != column(l) &&
              (column(p + 1) != column(p) || GridHigh(V[static_cast<std::size_t>(p)]) > T + 3))
            break;
          ++p;
        }
      }
      if (M < GridLow(V[static_cast<std::size_t>(l)])) {
        r = p;
        continue;
      }
      // FindColumnSpan gets a copy, because l is still needed for the cell's edge and border.
      std::int32_t reached = l;
      if (!FindColumnSpan(reached, M, grid)) {
        r = p;
        continue;
      }
      std::int32_t right = -1;
      // Column lines that do not cross this band are passed over, so a cell spanning several
      // columns ends at the first line that does.
      for (std::int32_t q = p; q <= lastV && right < 0; ++q) {
        std::int32_t k = q;
        if (FindColumnSpan(k, M, grid)) right = k;
      }
      if (right < 0 || column(right) <= column(l)) {
        r = p;
        continue;
      }
      GridCell cell;
      cell.left = columnX(l);
      cell.right = columnX(right);
      cell.leftColumn = column(l);
      cell.rightColumn = column(right);
      const double C = (cell.left + cell.right) / 2;
      // Looks downwards from the row's lower line for a segment over the cell's centre. If the
      // lower line has none there, the one found belongs to a later group, and the cell extends
      // over several rows.
      for (std::int32_t k = b; k <= lastH && cell.closing < 0; ++k) {
        std::int32_t s = k;
        if (FindRowSpan(s, C, grid)) cell.closing = s;
      }
      cell.mergeStart = cell.closing >= 0 && group(cell.closing) > group(b);
      if (cell.mergeStart) {
        cell.bottom = true;
      } else if (cell.closing >= 0) {
        const GraphicLine* line = drawnH(H[static_cast<std::size_t>(cell.closing)]);
        // An ordinary cell gets a bottom border only if a drawn line really passes under its
        // centre.
        cell.bottom = line && C > GridLow(*line) && C < GridHigh(*line);
      }
      cell.leftBorder = drawnV(V[static_cast<std::size_t>(l)]);
      cell.rightBorder = drawnV(V[static_cast<std::size_t>(right)]);
      // The cell's top piece: the cursor moves along the pieces of the top line.
      const bool ordinary = !(C < GridLow(H[static_cast<std::size_t>(topCursor)])) && FindRowSpan(topCursor, C, grid);
      // Without a piece of the top line over its centre, the cell belongs to one opened in a row
      // above.
      cell.continuing = !ordinary;
      if (const GraphicLine* line = drawnH(H[static_cast<std::size_t>(topCursor)])) {
        // The drawn line has to cover the full width of the cell, give or take 3 points at each
        // end.
        cell.top = GridLow(*line) - 3 < cell.left && GridHigh(*line) + 3 > cell.right;
      }
      // In a merge over three rows the middle cell also closes further down and would otherwise
      // open a second merge.
      if (cell.continuing) cell.mergeStart = false;
      if (!docxOutput) {
        if (cell.continuing) {
          rtfBody << "\\clvmrg\\clvertalt";
        } else {
          if (cell.mergeStart) rtfBody << "\\clvmgf";
          rtfBody << "\\clvertalt";
        }
        const auto border = [&](bool present, const char* side) {
          if (present) {
            rtfBody << "\\clbrdr" << side << "\\brdrs\\brdrcf" << rtfColour << "\\brdrw14";
          } else {
            rtfBody << "\\clbrdr" << side << "\\brdrnone";
          }
        };
        border(cell.top || firstRow, "t");
        border(cell.leftBorder, "l");
        border(cell.rightBorder, "r");
        border(cell.bottom, "b");
        // \cellx ends a cell's definition, so the merge and border keywords have to come before
        // it. It takes the right edge only, measured from the margin: 300 with a margin of 72
        // gives 4560.
        rtfBody << "\\cltxlrtb\\cellx" << std::min(kGridMaxTwips, TwipsTrunc((cell.right - marginLeft) * 20)) << "\n";
      }
      cells.push_back(cell);
      // The line that closes this cell on the right is the left line of the next.
      r = right;
    }

    if (cells.empty()) {
      // A row needs a cell: one empty cell over the whole table.
      GridCell whole;
      whole.left = tableLeft;
      whole.right = grid.colBounds.back();
      whole.rightColumn = static_cast<std::int32_t>(grid.colBounds.size()) - 1;
      // Closing at the row's own lower line lets the empty-looking row still take in tokens that
      // lie within its height.
      whole.closing = b;
      if (whole.right <= whole.left) whole.right = whole.left + 1;
      if (!docxOutput) {
        rtfBody << "\\clvertalt\\clbrdrt\\brdrnone\\clbrdrl\\brdrnone\\clbrdrr\\brdrnone\\clbrdrb\\brdrnone"
                   "\\cltxlrtb\\cellx"
                << std::min(kGridMaxTwips, TwipsTrunc((whole.right - marginLeft) * 20)) << "\n";
      }
      cells.push_back(whole);
    }
    // The cells' contents.
    for (std::size_t k = 0; k < cells.size(); ++k) {
      GridCell& cell = cells[k];
      // The left edge is the previous cell's right edge, not the cell's own left line. A stretch
      // where no cell was found is thus added to the next cell, and widths and spans still add up.
      const double left = k == 0 ? tableLeft : cells[k - 1].right;
      const std::int32_t leftColumn = k == 0 ? 0 : cells[k - 1].rightColumn;
      if (docxOutput) {
        docxOut << "     <w:tc>\n      <w:tcPr>\n        <w:tcW w:w=\"" << TwipsTrunc((cell.right - left) * 20)
                << "\" w:type=\"dxa\" />\n";
        // Counted from the previous cell's right column: from column 1 to column 3 the span is 2.
        const std::int32_t span = cell.rightColumn - leftColumn;
        if (span > 1) docxOut << "        <w:gridSpan w:val=\"" << span << "\" />\n";
        if (cell.mergeStart) docxOut << "        <w:vMerge w:val=\"restart\" />\n";
        if (cell.continuing) docxOut << "        <w:vMerge />\n";
        const std::string tail = std::string(" w:val=\"single\" w:sz=\"5\" w:space=\"0\" w:color=") + docxColour + "\" />\n";
        // The borders go into their own element, as the schema asks.
        if (cell.top || cell.leftBorder || cell.bottom || cell.rightBorder) {
          docxOut << "        <w:tcBorders>\n";
          if (cell.top) docxOut << "          <w:top   " << tail;
          if (cell.leftBorder) docxOut << "          <w:left  " << tail;
          if (cell.bottom) docxOut << "          <w:bottom" << tail;
          if (cell.rightBorder) docxOut << "          <w:right " << tail;
          docxOut << "        </w:tcBorders>\n";
        }
        docxOut << "      </w:tcPr>\n";
      }
      // Tells whether this cell has an open paragraph, which decides how the next line starts and
      // how the cell ends.
      bool wrote = false;
      // A continuing cell stays empty. Its text is written in the cell that opened the merge,
      // whose range reaches down to its closing line.
      if (!cell.continuing) {
        const double closingY =
            cell.closing >= 0 ? H[static_cast<std::size_t>(cell.closing)].position : B;
        // Each cell starts again at the top of the row, since the cells stand side by side.
        currentY = TwipsTrunc((T - pageTopOffset) * 20);
        double descent = 0;
        std::int32_t rtfTab = -1;
        std::int32_t docxTab = -1;
        const Token* previous = nullptr;
        for (Token* t = firstToken; t; t = t->next) {
          if (t->gridTableIndex == g && t->kind == Token::kText && t->isSelected && !t->isBlank && !t->text.empty()) {
            const double cx = (static_cast<double>(t->left) + t->right) / 2;
            const double cy = (static_cast<double>(t->top) + t->baseline) / 2;
            // Lower bounds are inclusive and upper ones exclusive, so a token centred on a shared
            // edge goes into one of the two cells and not both.
            if (cx >= left && cx < cell.right && cy >= T && cy < closingY) {
              const double size = t->averageHeight;
              // A token ending within 2 points of the right edge is placed one point further left,
              // which leaves it a little room before it would wrap.
              const bool touchesRight = cell.right - t->right < 2;
              std::int32_t spaceMode = 0;
              if (!previous || previous->lineIndex != t->lineIndex) {
                // The line height is 1.15 times the distance from top to baseline, 23 twips per
                // point, split 19 to 4 around the baseline. A distance of 10 points gives 230: 190
                // above and 40 below.
                std::int32_t Z = TwipsTrunc((static_cast<double>(t->baseline) - t->top) * 23);
                const std::int32_t m = TwipsTrunc(size * 18);
                std::int32_t O = std::max(1, TwipsTrunc((t->baseline - pageTopOffset) * 20));
                if (wrote) {
                  if (docxOutput) {
                    docxOut << "   </w:p>\n";
                  } else {
                    rtfBody << "\\par";
                  }
                }
                const std::int32_t indent = std::max(0, TwipsTrunc((t->left - left) * 20));
                std::int32_t S = O - TwipsTrunc(Z * 19.0 / 23 + descent);
                // Gaps larger than a line are filled with empty lines. With Z 230, currentY 2000,
                // baseline 3000 and no descent yet, three of them bring currentY to 2690, and the
                // remaining 80 become the space before.
                if (S - currentY > Z && Z > 0) {
                  descent = Z * 4.0 / 23;
                  S = O - TwipsTrunc(Z * 19.0 / 23 + descent);
                  do {
                    if (docxOutput) {
                      WriteDocxEmptyParagraph(indent, Z, false);
                    } else {
                      rtfBody << "\\pard\\intbl\\li" << indent << "\\sb0\\sl-" << Z << "\\slmult0 \\par";
                    }
                    currentY += Z;
                  } while (S - currentY > Z);
                }
                if (S - currentY < 0 && Z > m) {
                  // A line too close to the one above is made lower, but not below 0.9 of the font
                  // height. With Z 230, m 180, 200 twips between the baselines and a descent of
                  // 40, Z becomes 194.
                  Z = std::min(Z, TwipsTrunc((O - currentY - descent) * 23 / 19 + 1));
                  Z = std::max(Z, m);
                }
                std::int32_t sb = O - TwipsTrunc(Z * 19.0 / 23 + descent) - currentY;
                if (sb < 0) {
                  // If even the smallest height does not fit, the baseline moves down by what is
                  // missing. currentY takes over the moved value, so the next line is placed from
                  // where this one really stands.
                  O -= sb;
                  sb = 0;
                }
                const std::int32_t li =
                    touchesRight ? std::max(0, TwipsTrunc((t->left - left - 1) * 20)) : indent;
                if (docxOutput) {
                  docxOut << "   <w:p>\n    <w:pPr>\n";
                  // Remembered ahead of w:spacing because the schema wants w:tabs before it;
                  // InsertDocxTab puts the list here.
                  docxTab = static_cast<std::int32_t>(docxOut.Size());
                  docxOut << "      <w:spacing w:before=\"" << sb << "\" w:after=\"0\" w:line=\"" << Z
                          << "\" w:lineRule=\"exact\" />\n      <w:ind w:left=\"" << std::min(kGridMaxTwips, li)
                          << "\" />\n    </w:pPr>\n";
                  anchorPosition = docxOut.Size();
                  docxParagraphMark = static_cast<std::int32_t>(docxOut.Size());
                } else {
                  rtfBody << "\\pard\\intbl\\li" << std::min(kGridMaxTwips, li) << "\\sb" << sb << "\\sl-" << Z;
                  // End of the paragraph's properties, where InsertTab adds stops once a later
                  // word of the line needs one.
                  rtfTab = static_cast<std::int32_t>(rtfBody.Size());
                }
                descent = Z * 4.0 / 23;
                currentY = O;
              } else {
                const double gap = static_cast<double>(t->left) - previous->right;
                // With a height of 10, a gap of 1.5 is ignored, 4 gives one blank in RTF, 7 gives
                // two, and 12 a tab stop.
                if (gap > 0.2 * size) {
                  const double x = touchesRight ? t->left - 1.0 : t->left;
                  const std::int32_t stop = std::min(kGridMaxTwips, TwipsTrunc((x - left) * 20));
                  if (x - previous->right > size) {
                    if (docxOutput) {
                      InsertDocxTab(docxTab, *t, stop, false);
                    } else {
                      InsertTab(rtfTab, stop, false);
                    }
                  } else if (docxOutput) {
                    spaceMode = -1;
                  } else {
                    rtfBody << " ";
                    if (x - previous->right > 0.5 * size) rtfBody << " ";
                  }
                }
              }
              const double width = static_cast<double>(t->right) - t->left;
              const double natural = GetTokenTextWidth(*t);
              // Horizontal scale in percent that brings the text to its width on the page: 45 over
              // a natural 50 gives 90. Natural widths of 5 or less keep 100, as the quotient would
              // mean little.
              const double c = natural > 5 ? width * 100 / natural : 100;
              if (docxOutput) {
                WriteTokenDocxBody(*t, 0, spaceMode, false, c);
              } else {
                rtfBody << "\\expndtw0\\charscalex"
                        << CharScaleFormula(TwipsTrunc(2 * size), static_cast<std::int32_t>(t->text.size()), false,
                                            options.GetScalingForFontExpandUpLimit(), c, width, 0.39)
                        << " ";
                WriteTokenRtf(*t, false, true, false);
              }
              previous = t;
              wrote = true;
            }
          }
          // Tested after the token is handled, so the table's last token is still written.
          if (t == tableEnd) break;
        }
      }
      if (!docxOutput) {
        // An empty cell still needs \intbl to belong to the table. \cell also ends the cell's last
        // paragraph, which is why no \par follows the last line.
        if (!wrote) rtfBody << (firstCellOfTable ? "\\pard\\intbl\\li0\\sb0\\fs20" : "\\pard\\intbl\\li0\\sb0");
        rtfBody << "\\cell\n";
      } else {
        // A w:tc must hold at least one paragraph, so an empty cell opens one for the closing tag
        // below.
        if (!wrote) docxOut << "      <w:p>\n";
        docxOut << "      </w:p>\n     </w:tc>\n";
      }
      firstCellOfTable = false;
    }
    if (docxOutput) {
      docxOut << "     </w:tr>\n";
    } else {
      rtfBody << "\\row";
    }
    firstRow = false;
  }

  // Table end: the following text is placed below the table.
  if (docxOutput) {
    docxOut << "   </w:tbl>\n";
  } else {
    rtfBody << "\\pard\\fs20";
  }
  // Positions inside the cells no longer matter: the text after the table is measured from the
  // lower end of its first column line.
  currentY = lastLineY = TwipsTrunc((tableBottom - pageTopOffset) * 20);
  carriedDescent = 0;
  suppressNextPar = true;
  currentFont = 0;
  return tableEnd->next ? tableEnd : nullptr;
}

}  // namespace Velmora::Tolk
