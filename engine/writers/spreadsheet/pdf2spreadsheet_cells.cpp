// Cell placement and the CSV and table preview outputs of the spreadsheet writer.
#include <algorithm>

#include "engine/base/bidiorder.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "engine/writers/spreadsheet/tokengrid.h"
#include "engine/writers/spreadsheet/worksheetcells.h"

namespace Velmora::Tolk {

namespace {

// Turns the laid-out tokens of a page into spreadsheet cells and writes them as CSV text, a
// preview table, Excel automation calls or worksheet records. PlacePageCells walks the token list,
// works out a row and column for each token it keeps, and either writes the cell through WriteCell
// or gathers it in customRow_ until FlushCustomRow writes the whole row. WriteCell picks the
// output from `mode`. The CSV and preview outputs share previewRow and previewColumn and move only
// forward, so cells must arrive row by row and left to right. A CSV is opened before its first
// cell and closed after its last.
constexpr const char* kCellDriver = "Velmora::Tolk::PDF2Spreadsheet::Conversion_Excel_Auto21";

bool CellsIsDigitOrLetter(char16_t c) { return (c >= u'0' && c <= u'9') || IsGridLetter(c); }

// Moves a trailing minus of a number in front of its first non-blank character.
void CellsMoveTrailingMinus(std::u16string& text, bool courier, bool europNumbers) {
  if (text.size() < 2) return;
  std::size_t p = 0;
  bool found = false;
  // The scan stops before index 0, so a minus already in front is left alone. Reaching a digit or
  // letter before a minus means that the number has no trailing sign, and the text stays as it is.
  for (std::size_t i = text.size() - 1; i >= 1; --i) {
    const char16_t c = text[i];
    if (c == u'-' || (courier && c == u'\u2212')) {
      p = i;
      found = true;
      break;
    }
    if (CellsIsDigitOrLetter(c)) return;
  }
  if (!found) return;
  const std::u16string head = text.substr(0, p);
  // Only the part before the minus is tested, so a word or code that ends in a hyphen is not
  // rewritten.
  const bool number = ClassifyNumericText(head, false, 0, europNumbers) == 1 ||
                      ClassifySpaceGroupedNumber(head, europNumbers) == 1 ||
                      (europNumbers && IsEuropeanGroupedNumber(head) != 0);
  if (!number) return;
  const std::size_t start = head.find_first_not_of(u' ');
  if (start == std::u16string::npos) return;
  // Shifts the number one place right over the old minus, which keeps the length and the leading
  // blanks: "  12.5-" becomes "  -12.5". Because the length holds, a font list with one entry per
  // character still covers the text.
  for (std::size_t i = p; i > start; --i) text[i] = text[i - 1];
  text[start] = u'-';
}

// A cell's text as it is read: a PDF page's line as shown is put in reading order under
// ReverseArabicInExcel; a text file's lines are in reading order already.
std::u16string CellsReadingOrder(const Document& document, const std::u16string& text) {
  if (!document.GetOptions().GetReverseArabicInExcel() || document.GetDocumentKind() == Document::kTextDocument)
    return text;
  return ShownLineInReadingOrder(text);
}

}  // namespace

// Replaces each surrogate that lacks its partner with U+FFFD before converting, because a lone
// half has no valid UTF-8 form. Proper pairs are copied together and the index skips the second
// half.
std::string CellTextToUtf8(const std::u16string& text) {
  std::u16string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      clean.push_back(c);
      clean.push_back(text[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      clean.push_back(u'\uFFFD');
    } else {
      clean.push_back(c);
    }
  }
  return U16ToU8(clean);
}

// Without this call csvStream stays null and PutCsvBytes collects the text in memory instead. The
// path is attached to outputFile only once the file has opened, and CloseCsv detaches it after a
// successful close.
void PDF2Spreadsheet::OpenCsv(const std::u16string& path) {
  try {
    csvStream = std::make_unique<File>(path, true, false, true, false);
  } catch (const Error& error) {
    throw Error(kCellDriver, ERR_FILE_OPEN, __LINE__, error.GetCode());
  }
  outputFile.Attach(path);
  // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding. It must come ahead
  // of any cell.
  PutCsvBytes("\xEF\xBB\xBF");
}

void PDF2Spreadsheet::PutCsvBytes(const std::string& bytes) {
  if (csvStream) {
    if (csvWriteHookForTesting) csvWriteHookForTesting(bytes);
    csvStream->Write(bytes.data(), bytes.size());
  } else {
    csvPreview += bytes;
  }
}

// With a file open, previewText is left untouched. Only the in-memory form fills it, and then
// empties the buffer so that the next preview starts afresh.
void PDF2Spreadsheet::CloseCsv(std::u16string& previewText) {
  if (csvStream) {
    csvStream->Close();
    csvStream.reset();
    outputFile.Detach();
    return;
  }
  previewText = U8ToU16(csvPreview);
  csvPreview.clear();
}

void PDF2Spreadsheet::WriteCsvCell(std::int32_t row, std::int32_t column, const std::u16string& text,
                                   bool forceQuote) {
  const Options& options = document->GetOptions();
  std::u16string body = CellsReadingOrder(*document, text);
  bool quote = forceQuote;
  if (!quote &&
      ClassifyNumericText(text, options.GetTrailMinusesExcel(), 0, options.GetEuropNumbers()) == 1) {
    // Grouping commas would force quotes around a number, so they are taken out: "1,234.50" is
    // written as 1234.50. A cell with forced quotes keeps its commas, since the quotes already
    // protect them.
    body.erase(std::remove(body.begin(), body.end(), u','), body.end());
  }
  if (!quote) quote = body.find_first_of(u",\"\r\n") != std::u16string::npos;
  std::u16string cell;
  if (quote) cell.push_back(u'"');
  for (const char16_t c : body) {
    cell.push_back(c);
    // A quote inside a quoted cell is doubled, so that a reader does not take it for the end of
    // the cell.
    if (c == u'"' && quote) cell.push_back(u'"');
  }
  if (quote) cell.push_back(u'"');
  std::string bytes;
  // A change of row writes a single line break however many row numbers were passed over, so empty
  // rows do not appear in the CSV.
  if (row != previewRow) {
    bytes.push_back('\n');
    previewColumn = 1;
  }
  // Columns count from 1 and a new row starts at 1, so the difference is the number of separators
  // due: a first cell in column 4 gets three commas before it, and one in column 1 gets none.
  if (column > previewColumn) bytes.append(static_cast<std::size_t>(column - previewColumn), ',');
  bytes += CellTextToUtf8(cell);
  PutCsvBytes(bytes);
  previewRow = row;
  previewColumn = column;
}

void PDF2Spreadsheet::AddPreviewCell(PreviewTable& table, std::int32_t row, std::int32_t column,
                                     const std::u16string& text) {
  if (table.empty()) {
    table.reserve(100);
    table.emplace_back();
  }
  if (row != previewRow) {
    if (table.size() % 100 == 0) table.reserve(table.size() + 100);
    table.emplace_back();
    // Starts at 0 and not at 1 as in WriteCsvCell, because here it counts the cells already in the
    // row and not the separators.
    previewColumn = 0;
  }
  std::vector<std::u16string>& last = table.back();
  // Fills the columns passed over with empty strings so that a cell's position in the vector
  // matches its column. After column 1, a cell for column 4 first adds two empty ones.
  if (column - previewColumn - 1 > 0)
    last.resize(last.size() + static_cast<std::size_t>(column - previewColumn - 1));
  last.push_back(CellsReadingOrder(*document, text));
  previewRow = row;
  previewColumn = column;
}

// `quote` matters to the CSV output alone. `buffered` is set for a cell that comes from
// customRow_, which brings its own format, font and token; otherwise these come from cellToken and
// cellFonts_.
void PDF2Spreadsheet::WriteCell(PreviewTable& table, std::int32_t row, std::int32_t column,
                                const std::u16string& text, bool quote, const CustomCell* buffered) {
  if (mode == 1) {
    WriteCsvCell(row, column, text, quote);
  } else if (mode == 6) {
    AddPreviewCell(table, row, column, text);
  } else if (mode == 5) {
    WriteExcelCell(row, column, text, buffered, buffered ? nullptr : &cellFonts_);
  } else if (sheet) {
    if (buffered) {
      // "D" marks a buffered cell with no format of its own, and the worksheet gets an empty
      // format in its place.
      PutWorksheetCell(row, column, text, buffered->format == "D" ? std::string() : buffered->format,
                       buffered->token, false);
    } else {
      PutWorksheetCell(row, column, text, WorksheetCellFormat(text, cellToken), cellToken, true);
    }
  }
}

// Keeps the section number, which PlacePageCells compares with the next token's section to detect
// a change.
void PDF2Spreadsheet::ClearCustomRow() {
  for (CustomCell& cell : customRow_.cells) {
    cell.text.clear();
    cell.font = 0;
    cell.format = "D";
    cell.token = nullptr;
  }
  customRow_.columns = 0;
}

// `index` counts from 0 while a token's columnIndex counts from 1, so callers subtract one. Null
// covers a missing section or line as well as a page without section data, and callers then treat
// the column as an ordinary one.
const VertLine* PDF2Spreadsheet::ColumnLine(std::int32_t section, std::int32_t index) const {
  if (section < 0 || index < 0 || !page->csData) return nullptr;
  const auto& sections = page->csData->sections;
  if (static_cast<std::size_t>(section) >= sections.size()) return nullptr;
  const std::vector<VertLine>& lines = sections[static_cast<std::size_t>(section)]->VertLines;
  if (static_cast<std::size_t>(index) >= lines.size()) return nullptr;
  return &lines[static_cast<std::size_t>(index)];
}

// Places a token by the middle between its top and baseline, so one that slightly overlaps a
// border goes where most of its height lies. With sections starting at 0 and 300, a token from 290
// to 304 has its middle at 297 and belongs to section 0. A token that matches no section gets the
// last one, and -1 means the page has no sections.
std::int32_t PDF2Spreadsheet::SectionOf(const Token& token) const {
  if (!page->csData || page->csData->sections.empty()) return -1;
  const auto& sections = page->csData->sections;
  const double middle = (double(token.top) + token.baseline) / 2;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (sections[s]->PosTop < middle && (s + 1 == sections.size() || sections[s + 1]->PosTop > middle))
      return static_cast<std::int32_t>(s);
  }
  return static_cast<std::int32_t>(sections.size() - 1);
}

// Writes the buffered row at nextTableRow and moves that on by one if any column was in use. It
// does not empty the buffer, so callers follow it with ClearCustomRow.
void PDF2Spreadsheet::FlushCustomRow(PreviewTable& table, bool bySection) {
  cellToken = nullptr;
  std::int32_t next = 0;
  for (std::int32_t v = 0; v < customRow_.columns && next < 100; ++v) {
    std::int32_t type = kColumnDefault;
    if (bySection) {
      const VertLine* line = ColumnLine(customRow_.section, v);
      type = line ? line->ColumnType : kColumnDefault;
      if (type == kColumnSkip) continue;
    }
    // The buffer is stored with skipped columns already closed up, while `columns` counts them.
    // With column 2 skipped, v = 2 reads cell 1 and writes it to column 2.
    const std::int32_t l = bySection ? next++ : v;
    CustomCell& cell = customRow_.cells[static_cast<std::size_t>(l)];
    if (cell.text.empty()) continue;
    if (type == kColumnText) cell.format = "@";
    WriteCell(table, nextTableRow, l + 1, cell.text, true, &cell);
  }
  if (customRow_.columns > 0) ++nextTableRow;
}

// Row numbers come from the token's line index, shifted by sheetRowOffset and counted from the
// first line placed on this page. At the end rowCount is raised by the rows the page took up.
void PDF2Spreadsheet::PlacePageCells(Token* first, PreviewTable& table) {
  const Options& options = document->GetOptions();
  const bool custom = document->IsCustSpreadsheetModeEnabled();
  const std::int32_t rowsBetween = static_cast<std::int32_t>(options.GetNumOfRowsBetweenPagesExcel());
  std::int32_t firstRow = 0, lastRowIndex = 0, maxRowIndex = 0, extraRows = 0, lastMergedRow = -1;
  std::int32_t gapRows = 0, eliminatedRows = 0, prevOutRow = 0, prevOutColumn = 0;
  std::uint32_t rowLineIndex = 0, firstCrossedLine = 0;
  bool rowDone = true, pageHasOutput = false;
  std::int32_t bufferedRow = 0;
  const bool sections = custom && page->csData;
  const std::uint32_t lineCount = sections ? page->GetNumberOfHorLines(nullptr) : 0;

  // The skipped columns of the section before the column line at `count`, within its list.
  const auto skippedBefore = [&](std::int32_t section, std::int32_t count) {
    std::int32_t skipped = 0;
    for (std::int32_t k = 0; k < count; ++k) {
      const VertLine* line = ColumnLine(section, k);
      if (!line) break;
      if (line->ColumnType == kColumnSkip) ++skipped;
    }
    return skipped;
  };

  for (Token* t = first; t; t = t->next) {
    cellToken = t;
    decimalComma = options.GetEuropNumbers();
    const std::int32_t section = custom ? SectionOf(*t) : -1;
    bool skipped = t->kind != Token::kText || t->object || !t->isSelected || t->isBlank || t->text.empty();
    if (!skipped && custom) {
      const bool firstOfSelection = static_cast<std::uint32_t>(pageNumber) <= pages.front();
      // The first and last pages of the selection can keep their header or footer when the page
      // settings ask for it.
      const bool lastOfSelection = static_cast<std::uint32_t>(pageNumber) >= pages.back();
      if (sections && page->GetUseHeader() && (!page->GetShowFirstHeader() || !firstOfSelection) &&
          t->baseline <= page->GetHeaderPos())
        skipped = true;
      if (sections && page->GetUseFooter() && (!page->GetShowLastFooter() || !lastOfSelection) &&
          0.8 * t->top + 0.2 * t->baseline >= page->GetFooterPos())
        skipped = true;
      const VertLine* line = ColumnLine(section, t->columnIndex - 1);
      if (section < 0 || t->columnIndex < 1 || (line && line->ColumnType == kColumnSkip)) skipped = true;
    }
    if (!skipped) {
      while (!t->text.empty() && t->text.back() == u' ') t->RemoveLastChar();
      // Excel: each page fills a worksheet of its own, taken at its first cell.
      if (mode == 5 && !options.GetExcelSingleWorksheet() && !pageHasOutput) StartExcelPageWorksheet();
      pageHasOutput = true;
      maxRowIndex = std::max(maxRowIndex, t->lineIndex);
      // Excel in one worksheet: past its last row the rows go on in the next worksheet.
      if (mode == 5 && options.GetExcelSingleWorksheet() && sheetRowOffset + t->lineIndex > 65535) {
        StartExcelOverflowWorksheet();
        sheetRowOffset = 2 - t->lineIndex;
        rowCount = 1 - t->lineIndex;
      }
      // Zero stands for not yet set. Rows are then counted from this line, so blank space at the
      // top of a page adds no rows.
      if (firstRow == 0) firstRow = t->lineIndex;
      if (t->columnIndex > 255) continue;
      // BIFF2 addresses rows with 16 bits: past the limit one message stands for the rest.
      if (mode != 1 && mode != 2 && mode != 3 && mode != 4 && mode != 5 && mode != 6 &&
          sheetRowOffset + t->lineIndex > 65530) {
        if (sheet && !sheet->rowLimitNoted) {
          WorksheetCellInput input;
          input.mode = mode;
          AddCellToWorkbook(*sheet, 65533, 1,
                            u"Amount of rows exceeds the limit (page " + U8ToU16(std::to_string(pageNumber)) + u")",
                            "@", 40, 0, input);
          sheet->rowLimitNoted = true;
        }
        break;
      }
      std::int32_t outColumn = t->columnIndex;
      std::int32_t outRow = sheetRowOffset + t->lineIndex - firstRow + 1 - (extraRows >= 1 ? extraRows : 0);

      bool customRowToken = false;
      if (custom) {
        // A token goes through the row buffer when the page has horizontal lines and either uses
        // custom ones or its section calculates or shifts them. Otherwise it is written directly.
        const bool byRows = (lineCount > 0 && page->IsCustHorLinesEnabled()) ||
                            (lineCount > 0 && section >= 0 &&
                             (page->GetHorLinesCalcMode(static_cast<std::uint32_t>(section)) == 1 ||
                              page->GetHorLinesCalcMode(static_cast<std::uint32_t>(section)) == 2 ||
                              page->GetHorLinesShift(static_cast<std::uint32_t>(section)) != 0));
        if (byRows) {
          customRowToken = true;
          inCustomRow = true;
          // Multi-line cells of custom rows are shown wrapped.
          if (mode == 3 || mode == 4) wrapText = true;
          // A token on the line being buffered, or an earlier one, joins the row without looking
          // at the horizontal lines again.
          if (bufferedRow >= t->lineIndex) {
            rowDone = false;
          } else {
            bool crossed = false;
            firstCrossedLine = 0;
            // Steps past the horizontal lines lying more than 2 units above the token. The index
            // never goes back, so this relies on tokens running down the page. If no line was
            // crossed and the section is the same, the text line joins the row being gathered.
            while (rowLineIndex < lineCount && page->GetHorLinePos(rowLineIndex) < t->linePosition - 2) {
              if (!crossed && options.GetKeepEmptyHLRowsExcel()) firstCrossedLine = rowLineIndex + 1;
              crossed = true;
              ++rowLineIndex;
            }
            if (section != customRow_.section || crossed) {
              FlushCustomRow(table, true);
              if (options.GetKeepEmptyHLRowsExcel() && firstCrossedLine > 0 &&
                  static_cast<std::int32_t>(rowLineIndex) - static_cast<std::int32_t>(firstCrossedLine) >= 1)
                nextTableRow += static_cast<std::int32_t>(rowLineIndex - firstCrossedLine);
              ClearCustomRow();
            }
            bufferedRow = t->lineIndex;
            rowDone = false;
          }
        } else {
          // The pending row has to be written before a direct cell, or it would come out after
          // text that stands below it.
          if (!rowDone && section >= 0) {
            FlushCustomRow(table, true);
            ClearCustomRow();
            rowDone = true;
          }
          inCustomRow = false;
        }
        // Closes up the skipped columns: with column 2 skipped, a token in column 4 moves to
        // column 3.
        if (section >= 0) outColumn -= skippedBefore(section, std::min(t->columnIndex, 250));
      }
      if (options.GetExtraRowsExcel() && t->previous && t->baseline > 100 &&
          t->baseline > t->previous->baseline + 20)
        ++gapRows;
      if (custom) {
        std::int32_t x = outRow;
        if (options.GetEliminateEmptyRows() && prevOutRow != 0 && prevOutColumn >= outColumn) {
          x = prevOutRow + 1;
          eliminatedRows += outRow - prevOutRow - 1;
        }
        if (options.GetExcelTableUnfold() && x > 255) continue;
        if (prevOutColumn == 0) prevOutColumn = outColumn;
        outRow = x;
        prevOutRow = x;
        prevOutColumn = outColumn;
      }
      // Unfolding swaps rows and columns, so the row number becomes a column number and is held to
      // 255.
      if (mode == 5 && !custom && options.GetExcelTableUnfold() && outRow > 255) continue;
      if (sheet) NoteWorksheetColumn(*t, outColumn);
      if (options.GetTrailMinusesExcel())
        CellsMoveTrailingMinus(t->text, fontName == u"Courier New", options.GetEuropNumbers());
      if (options.GetEuropNumbers() && IsEuropeanGroupedNumber(t->text) != 0) {
        // Swaps the two separators, so "1.234,5" becomes "1,234.5". decimalComma is then cleared
        // because the later number tests must read the point as the decimal sign.
        for (char16_t& c : t->text) {
          if (c == u'.') {
            c = u',';
          } else if (c == u',') {
            c = u'.';
          }
        }
        decimalComma = false;
      }
      std::u16string text = t->text;
      cellFonts_ = t->charFonts;
      if (ClassifySpaceGroupedNumber(text, decimalComma) == 1) {
        // The fonts of the characters kept go with them.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (text[i] == u' ') continue;
          if (i < cellFonts_.size() && kept < cellFonts_.size()) cellFonts_[kept] = cellFonts_[i];
          ++kept;
        }
        // Must come before the blanks are erased, because it compares the font list with the
        // length of the unshortened text.
        if (cellFonts_.size() >= text.size()) cellFonts_.resize(kept);
        text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
      }
      if (!customRowToken) {
        WriteCell(table, outRow, outColumn, text, false);
        // Keeps the next buffered row below the cells written directly.
        nextTableRow = outRow + 1;
      } else {
        // The row buffer takes columns 1 to 100, so a token further right ends the conversion with
        // an error instead of being dropped.
        if (t->columnIndex >= 101)
          throw Error(kCellDriver, ERR_OUT_DOC_CANNOT_FIT_DATA, __LINE__, t->columnIndex);
        const std::int32_t k = t->columnIndex - skippedBefore(section, t->columnIndex - 1);
        CustomCell& cell = customRow_.cells[static_cast<std::size_t>(std::max(k, 1) - 1)];
        // A second piece of text goes on a new line of the same cell, which becomes text because
        // the joined lines are no longer one number. extraRows rises once per text line however
        // many columns merge, so the rows below move up by the right amount.
        if (!cell.text.empty()) {
          cell.text.push_back(u'\n');
          cell.format = "@";
          if (t->lineIndex != lastMergedRow) {
            ++extraRows;
            lastMergedRow = t->lineIndex;
          }
        } else if (sheet) {
          cell.format = WorksheetCellFormat(text, t);
        }
        // The first token to fill the cell decides its font and its token. Font index 0 counts as
        // not set.
        if (cell.font == 0 && !t->charFonts.empty()) cell.font = t->charFonts.front();
        if (!cell.token) cell.token = t;
        // In mode 0 a cell is held to 253 characters, and a piece that would pass this is left out
        // whole.
        if (mode != 0 || cell.text.size() + text.size() <= 253) cell.text += text;
        customRow_.columns = std::max(customRow_.columns, t->columnIndex);
        customRow_.section = section;
      }
      lastRowIndex = t->lineIndex - extraRows;
    }
    // A blank row between two paragraphs far apart.
    Token* n = t->next;
    // Compares the gap with 1.5 times the larger font size: sizes 10 and 12 with lines at 100 and
    // 120 give 20 against 18, so a row is added. Raising sheetRowOffset moves the rest of this
    // page down, and rowCount carries the row on past it.
    if (!custom && n && (n->blockIndex != t->blockIndex || n->gridTableIndex != t->gridTableIndex) &&
        t->linePosition >= 1 &&
        n->linePosition - t->linePosition > 1.5 * std::max(GridFontSize(*t), GridFontSize(*n))) {
      ++sheetRowOffset;
      ++rowCount;
    }
  }
  // No later token will trigger the flush of the last row, so it happens here. The clearing that
  // follows also drops the buffer's pointers to this page's tokens.
  if (inCustomRow && customRow_.columns > 0) {
    FlushCustomRow(table, false);
  }
  ClearCustomRow();
  if (pageHasOutput) {
    if (!custom) {
      rowCount += rowsBetween + maxRowIndex;
    } else if (options.GetExtraRowsExcel()) {
      rowCount += lastRowIndex - firstRow + gapRows + 2;
    } else if (options.GetEliminateEmptyRows()) {
      rowCount += lastRowIndex - firstRow - eliminatedRows + 2;
    } else {
      rowCount += rowsBetween + lastRowIndex - firstRow + 1;
    }
  }
}

}  // namespace Velmora::Tolk
