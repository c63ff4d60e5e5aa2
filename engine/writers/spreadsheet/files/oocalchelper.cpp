/*
 * Turns the worksheet model into an Office Open XML package. A first pass over the cells gathers
 * the distinct styles and counts the text cells, and these two results decide which optional parts
 * are written and named in the lists of parts. The text of a part is built in a string and handed
 * to the archive between opening and closing its entry, the sheet and the shared strings in
 * blocks. Cells refer to strings and styles by position alone, so the passes must visit the same
 * cells in the same order. A failure closes the archive before the partial file is removed.
 */
#include "engine/writers/spreadsheet/files/oocalchelper.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <map>
#include <tuple>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/texthelpers.h"
#include "engine/writers/spreadsheet/cellreference.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {
namespace {

constexpr const char* kWriteToExcel2007 = "Velmora::Tolk::OOoCalcHelper::WriteToExcel2007";
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A written cell: text, a value other than 0, or a format other than "General".
bool XlsxCellIsWritten(const CMiniExcel::Cell& cell) {
  // CollectCellStyles and WriteSheet1 both ask this, so a style is gathered only for a cell that
  // is also written. A text cell counts even when its text is empty, which keeps the shared string
  // positions in step.
  return cell.type == CMiniExcel::kText || cell.value != 0.0 || cell.formatIndex > 0;
}

// Font names are stored as UTF-8; bytes that are not are read as Latin-1 rather than lost.
std::u16string XlsxFontName(const std::string& name) {
  try {
    return U8ToU16(name);
  } catch (const Error&) {
    return StrToWStr(name);
  }
}

// The count 3 and the three titles must agree with the sheets named in kWorkbookXml.
const char kAppXml[] =
    " <Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"\n"
    " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">\n"
    " <Application>Microsoft Excel</Application>\n"
    " <DocSecurity>0</DocSecurity>\n"
    " <ScaleCrop>false</ScaleCrop>\n"
    " <HeadingPairs>\n"
    "   <vt:vector size=\"2\" baseType=\"variant\">\n"
    "     <vt:variant>\n"
    "       <vt:lpstr>Worksheets</vt:lpstr>\n"
    "     </vt:variant>\n"
    "     <vt:variant>\n"
    "       <vt:i4>3</vt:i4>\n"
    "     </vt:variant>\n"
    "   </vt:vector>\n"
    " </HeadingPairs>\n"
    " <TitlesOfParts>\n"
    "   <vt:vector size=\"3\" baseType=\"lpstr\">\n"
    "     <vt:lpstr>Sheet1</vt:lpstr>\n"
    "     <vt:lpstr>Sheet2</vt:lpstr>\n"
    "     <vt:lpstr>Sheet3</vt:lpstr>\n"
    "   </vt:vector>\n"
    " </TitlesOfParts>\n"
    " <Company>Velmora</Company>\n"
    " <LinksUpToDate>false</LinksUpToDate>\n"
    " <SharedDoc>false</SharedDoc>\n"
    " <HyperlinksChanged>false</HyperlinksChanged>\n"
    " <AppVersion>12.0000</AppVersion>\n"
    "</Properties>\n";

// The targets are the entry names WriteToExcel2007 opens for these parts. A reader starts from
// this list, so a part renamed there must be renamed here too.
const char kRootRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "extended-properties\" Target=\"docProps/app.xml\" />\n"
    " <Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
    "core-properties\" Target=\"docProps/core.xml\" />\n"
    " <Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\" />\n"
    "</Relationships>\n";

// The r:id values are looked up in workbook.xml.rels, where rId1 to rId3 lead to sheet1.xml to
// sheet3.xml. Both places have to change together.
const char kWorkbookXml[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
    " <fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4506\" />\n"
    " <workbookPr defaultThemeVersion=\"124226\" />\n"
    " <bookViews>\n"
    "   <workbookView xWindow=\"240\" yWindow=\"45\" windowWidth=\"14865\" windowHeight=\"8580\" />\n"
    " </bookViews>\n"
    " <sheets>\n"
    "   <sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\" />\n"
    "   <sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\" />\n"
    "   <sheet name=\"Sheet3\" sheetId=\"3\" r:id=\"rId3\" />\n"
    " </sheets>\n"
    " <calcPr calcId=\"125725\" />\n"
    "</workbook>\n";

// Ends with the <cols> element still open: WriteSheet1 puts in the columns and closes it before
// the rows.
const char kSheet1Head[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
    "<dimension ref=\"A1:B1\" />\n"
    "<sheetViews>\n"
    "  <sheetView tabSelected=\"1\" workbookViewId=\"0\">\n"
    "    <selection activeCell=\"A1\" sqref=\"A1\" />\n"
    "  </sheetView>\n"
    "</sheetViews>\n"
    "<sheetFormatPr defaultRowHeight=\"14.25\" /> \n"
    "<cols>\n";

// Stands after the sheet data, because the schema of a worksheet fixes the order of its child
// elements.
const char kPageMargins[] =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\" />\n";

const char kEmptySheetXml[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
    " <dimension ref=\"A1\" />\n"
    " <sheetViews>\n"
    "   <sheetView workbookViewId=\"0\" /> \n"
    " </sheetViews>\n"
    " <sheetFormatPr defaultRowHeight=\"14.25\" />\n"
    " <sheetData />\n"
    " <pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\" />\n"
    "</worksheet>\n";

// Follows the fonts in styles.xml. Its single fill, border and cell style format have position 0,
// which is what the fillId, borderId and xfId of every cell format in WriteStyles refer to.
const char kStylesTail[] =
    " <fills count=\"1\">\n"
    "   <fill> <patternFill patternType=\"none\" /> </fill>\n"
    " </fills>\n"
    " <borders count=\"1\">\n"
    "   <border><left/><right/><top/><bottom/><diagonal/></border>\n"
    " </borders>\n"
    " <cellStyleXfs count=\"1\">\n"
    "   <xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>\n"
    " </cellStyleXfs>\n";

// Begins by closing the <cellXfs> element that WriteStyles opened, so it can only follow the last
// cell format.
const char kStylesEnd[] =
    " </cellXfs>\n"
    " <cellStyles count=\"1\">\n"
    "   <cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>\n"
    " </cellStyles>\n"
    " <dxfs count=\"0\" />\n"
    " <tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\" />\n"
    "</styleSheet>\n";

// Completes an Override element whose PartName has just been appended, including the closing of
// the tag and the line end.
constexpr const char* kWorksheetType =
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n";

// Whether a cell text needs xml:space="preserve": a blank (space, tab, line end) at its start
// or end, or two blanks in a row.
bool XlsxKeepsBlanks(const std::u16string& text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  // This test has to come first, since front() and back() are undefined for an empty string.
  if (text.empty()) return false;
  if (blank(text.front()) || blank(text.back())) return true;
  // Starts at 1 so that each character can be compared with the one before it. "a b" needs no
  // attribute, while "a", two spaces and "b" do, and so does a space next to a line end.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (blank(text[i]) && blank(text[i - 1])) return true;
  }
  return false;
}

// Appends exactly two digits, high half first, so 0x0A gives "0A". Bits above the low eight are
// ignored.
void XlsxAppendHex(std::string& out, std::uint32_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[(byte >> 4) & 0xF]);
  out.push_back(kDigits[byte & 0xF]);
}

}  // namespace

// The ranges do not overlap, so the order of the tests does not matter. In SpreadsheetML values
// above 90 turn the text downwards: 315 gives 90 + 45 = 135, 359 gives 91 and 270 gives 180. Zero,
// negative angles and those from 360 up give 0, for which WriteStyles writes no rotation.
std::int32_t XlsxTextRotation(std::int32_t degrees) {
  if (degrees >= 1 && degrees <= 90) return degrees;
  if (degrees >= 270 && degrees <= 359) return 90 + (360 - degrees);
  if (degrees >= 91 && degrees <= 180) return 90;
  if (degrees >= 181 && degrees <= 269) return 180;
  return 0;
}

std::u16string XlsxFormatCode(const std::string& format) {
  if (format.empty()) return {};
  // Made unsigned because plain char may be signed, and then the bytes 0xA3 and 0xA5 would be
  // negative and match nothing below.
  const auto first = static_cast<unsigned char>(format[0]);
  // Only the first byte can be a currency mark; the rest is carried over behind the bracketed
  // code, so "$0.00" becomes "[$$-809]0.00".
  const std::u16string rest = StrToWStr(std::string_view(format).substr(1));
  if (first == '$') return u"[$$-809]" + rest;
  // The pound and yen signs have the same number in Latin-1 and in Unicode, so the byte can be
  // used directly as the UTF-16 character.
  if (first == 0xA3 || first == 0xA5) return u"[$" + std::u16string(1, char16_t{first}) + u"-809]" + rest;
  if (first == 'E') return u"[$\u20AC-2]" + rest;
  return StrToWStr(format);
}

std::string XlsxNumberText(double value) {
  char buffer[64];
  // Without a format or precision, to_chars picks the shortest form that reads back exactly and
  // does not depend on the locale, so the decimal mark is a point. 64 characters are ample for a
  // double in this form, which is why the error code is not looked at.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool SheetColourIsAutomatic(std::uint32_t colour) {
  const std::uint32_t red = (colour >> 16) & 0xFF;
  const std::uint32_t green = (colour >> 8) & 0xFF;
  const std::uint32_t blue = colour & 0xFF;
  // Near white means all three parts above 250: 0xFBFBFB is automatic, 0xFAFFFF is not, because
  // its red is just 250. The black test masks off the top byte, so whatever is stored there does
  // not matter.
  return colour == CMiniExcel::kAutomaticColour || (red > 250 && green > 250 && blue > 250) || (colour & 0xFFFFFF) == 0;
}

OOoCalcHelper::OOoCalcHelper(CMiniExcel* worksheet) : worksheet(worksheet) {}

OOoCalcHelper::~OOoCalcHelper() {
  // Closes an archive that is still open when the object goes. An exception leaving a destructor
  // would end the program, so it is swallowed.
  if (archive != nullptr) {
    try {
      ArchiveClose(archive);
    } catch (...) {
    }
  }
}

void OOoCalcHelper::BeginEntry(const char16_t* name) {
  ArchiveCurrentFileOpen(archive, name);
  // Runs after the entry is open, so an exception thrown by the hook meets the same state as a
  // failure of the archive in the middle of a part.
  if (entryHookForTesting) entryHookForTesting(name);
}

void OOoCalcHelper::EndEntry(std::string& text) {
  // `text` holds only what has not been handed over yet, since long parts write earlier blocks
  // themselves.
  ArchiveWrite(text, archive);
  ArchiveCurrentFileClose(archive);
  // Emptied so that the caller can build the next part in the same string without repeating this
  // one.
  text.clear();
}

void OOoCalcHelper::FinishArchive(FileAutoRemove& partial) {
  ArchiveHandle finished = archive;
  // Cleared before the close: if ArchiveClose throws, AbandonArchive then finds no archive and
  // does not close the same handle a second time.
  archive = nullptr;
  ArchiveClose(finished);
  // Reached only when the close succeeded. Until then `partial` still holds the path, so a failed
  // close also leaves no file behind.
  partial.Detach();
}

// Called while another exception is being handled. Anything the close throws is dropped so that
// the caller gets the first error, and the handle is cleared so that the destructor does not close
// it again.
void OOoCalcHelper::AbandonArchive() noexcept {
  if (archive == nullptr) return;
  ArchiveHandle failed = archive;
  archive = nullptr;
  try {
    ArchiveClose(failed);
  } catch (...) {
  }
}

// Fills `styles` with the distinct triples of format, font and rotation, stores in each cell that
// needs one its position there, and returns the number of text cells. Cells with the triples
// (2,0,0), (0,1,0) and (2,0,0) get the positions 0, 1 and 0, and the table has two entries.
std::size_t OOoCalcHelper::CollectCellStyles(std::vector<XlsxStyle>& styles) {
  // The table is searched through an index; entries keep the order of first use.
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::int32_t> index;
  std::size_t textCells = 0;
  for (auto& row : worksheet->rows) {
    for (auto& cell : row) {
      // Counted before the test below, because a text cell without a style needs a shared string
      // as well.
      if (cell.type == CMiniExcel::kText) ++textCells;
      // A cell with neither a format nor a font gets no entry, even if it is rotated. Its
      // styleIndex is left as it was, which is why WriteSheet1 checks the entry before using it.
      if (!XlsxCellIsWritten(cell) || (cell.formatIndex <= 0 && cell.fontIndex < 0)) continue;
      const auto key = std::make_tuple(cell.formatIndex, cell.fontIndex, cell.rotation);
      // The proposed position is the current size of `styles`. If the triple is already known,
      // emplace changes nothing and `where` leads to the earlier position.
      const auto [where, added] = index.emplace(key, static_cast<std::int32_t>(styles.size()));
      if (added) styles.push_back({cell.formatIndex, cell.fontIndex, cell.rotation});
      cell.styleIndex = where->second;
    }
  }
  return textCells;
}

void OOoCalcHelper::WriteToExcel2007(const std::u16string& path) {
  if (path.empty()) {
    throw Error(kWriteToExcel2007, ERR_WRONG_PARAM, __LINE__, 0, "no output path");
  }
  if (worksheet == nullptr) {
    throw Error(kWriteToExcel2007, ERR_WRONG_PARAM, __LINE__, 0, "no worksheet");
  }
  std::vector<XlsxStyle> styles;
  // Must come before the parts: the sheet refers to these styles, and both results are needed to
  // list the parts.
  const std::size_t textCells = CollectCellStyles(styles);

  // Outside the try block: if opening throws, `archive` is still null and there is nothing to
  // close.
  archive = ArchiveOpen(path);
  // Until the archive is finished the file at the path is a partial package.
  FileAutoRemove partial;
  // `partial` is declared before this block so that it outlives the handler. The archive is closed
  // there first, and the file is removed when `partial` goes as the exception leaves the method.
  try {
    partial.Attach(path);

    std::string text;
    BeginEntry(u"docProps\\app.xml");
    text.append(kXmlHead).append(kAppXml);
    EndEntry(text);

    std::string stamp;
    {
      // Taken once, so that the created and modified times are equal. The broken-down time is UTC,
      // as the "Z" at the end of the stamp says, and gmtime_r fills a local struct instead of
      // shared static storage.
      const std::time_t now = std::time(nullptr);
      std::tm utc{};
      gmtime_r(&now, &utc);
      std::string part;
      FormatIsoDate(utc, stamp);
      stamp.push_back('T');
      FormatIsoTime(utc, part);
      stamp.append(part).push_back('Z');
    }
    BeginEntry(u"docProps\\core.xml");
    text.append(kXmlHead)
        .append(
            "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
            "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            " <dc:creator>Rov_Azodid</dc:creator>\n"
            " <cp:lastModifiedBy>Rov_Azodid</cp:lastModifiedBy>\n"
            " <dcterms:created xsi:type=\"dcterms:W3CDTF\">")
        .append(stamp)
        .append("</dcterms:created>\n <dcterms:modified xsi:type=\"dcterms:W3CDTF\">")
        .append(stamp)
        .append("</dcterms:modified>\n</cp:coreProperties>\n");
    EndEntry(text);

    BeginEntry(u"_rels\\.rels");
    text.append(kXmlHead).append(kRootRels);
    EndEntry(text);

    BeginEntry(u"xl\\workbook.xml");
    text.append(kXmlHead).append(kWorkbookXml);
    EndEntry(text);

    WriteSheet1(styles);
    // The workbook names three sheets, so these two parts must exist even though they hold no
    // cells.
    for (const char16_t* name : {u"xl\\worksheets\\sheet2.xml", u"xl\\worksheets\\sheet3.xml"}) {
      BeginEntry(name);
      text.append(kXmlHead).append(kEmptySheetXml);
      EndEntry(text);
    }
    // The same two conditions decide below whether the strings and styles are named in the content
    // types and in the workbook's relationships. A part named but not written, or written but not
    // named, would break the package.
    if (textCells > 0) WriteSharedStrings(textCells);
    if (!styles.empty()) WriteStyles(styles);

    BeginEntry(u"[Content_Types].xml");
    text.append(kXmlHead)
        .append("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n");
    // Only parts the package holds are named: it has no theme part.
    if (!styles.empty()) {
      text.append("  <Override PartName=\"/xl/styles.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>\n");
    }
    text.append("  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n")
        .append("  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n")
        .append("  <Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>\n")
        .append("  <Override PartName=\"/docProps/app.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>\n")
        .append("  <Override PartName=\"/xl/worksheets/sheet2.xml\" ").append(kWorksheetType)
        .append("  <Override PartName=\"/xl/worksheets/sheet3.xml\" ").append(kWorksheetType)
        .append("  <Override PartName=\"/xl/worksheets/sheet1.xml\" ").append(kWorksheetType);
    if (textCells > 0) {
      text.append("  <Override PartName=\"/xl/sharedStrings.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>\n");
    }
    text.append("  <Override PartName=\"/docProps/core.xml\" "
                "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n")
        .append("</Types>\n");
    EndEntry(text);

    BeginEntry(u"xl\\_rels\\workbook.xml.rels");
    constexpr const char* kRelType = "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // These identifiers belong to the workbook part alone, so they may repeat the ones in the
    // package's root relationships. Targets are relative to the xl folder.
    text.append(kXmlHead)
        .append("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n")
        .append(" <Relationship Id=\"rId3\" ").append(kRelType).append("worksheet\" Target=\"worksheets/sheet3.xml\" />\n")
        .append(" <Relationship Id=\"rId2\" ").append(kRelType).append("worksheet\" Target=\"worksheets/sheet2.xml\" />\n")
        .append(" <Relationship Id=\"rId1\" ").append(kRelType).append("worksheet\" Target=\"worksheets/sheet1.xml\" />\n");
    if (textCells > 0) {
      text.append(" <Relationship Id=\"rId6\" ").append(kRelType).append("sharedStrings\" Target=\"sharedStrings.xml\" /> \n");
    }
    if (!styles.empty()) {
      text.append(" <Relationship Id=\"rId5\" ").append(kRelType).append("styles\" Target=\"styles.xml\" />\n");
    }
    text.append("</Relationships>\n");
    EndEntry(text);

    FinishArchive(partial);
  } catch (...) {
    // Closes the archive first; the bare throw then passes on the original exception unchanged.
    AbandonArchive();
    throw;
  }
}

void OOoCalcHelper::WriteSheet1(const std::vector<XlsxStyle>& styles) {
  BeginEntry(u"xl\\worksheets\\sheet1.xml");
  std::string text;
  text.append(kXmlHead).append(kSheet1Head);
  // The <cols> element may not be empty, so without widths a single column is written.
  if (worksheet->columnCount < 1 || worksheet->columnWidths == nullptr) {
    text.append("  <col min=\"1\" max=\"1\" width=\"36\" />\n");
  } else {
    for (std::int32_t i = 1; i <= worksheet->columnCount; ++i) {
      // Widths are stored in 256ths of a character and the fraction is dropped. 2560 gives 10; 300
      // gives 1, which the clamp raises to 3. The upper limit 255 is the widest column Excel
      // accepts.
      std::int32_t width = worksheet->columnWidths[i - 1] / 256;
      width = std::clamp(width, 3, 255);
      const std::string number = std::to_string(i);
      text.append("  <col min=\"").append(number).append("\" max=\"").append(number);
      text.append("\" width=\"").append(std::to_string(width)).append("\" />\n");
    }
  }
  text.append("</cols>\n<sheetData>\n");
  // Entries of the shared strings in row-major order, as WriteSharedStrings visits them.
  std::size_t sharedString = 0;
  // Model row r is sheet row r + 1. The spreadsheet driver puts a page's rows, which count from
  // 1, at model rows of the same number, so the sheet's first row stays empty and every row
  // stands one lower than in the CSV output: that is the worksheet model's design, kept.
  for (std::size_t r = 0; r < worksheet->rows.size(); ++r) {
    // Rows and columns count from 0 in the model and from 1 in the file, so both get 1 added.
    const std::int32_t n = static_cast<std::int32_t>(r + 1);
    text.append("  <row r=\"").append(std::to_string(n)).append("\" spans=\"1:2\">\n");
    const auto& row = worksheet->rows[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      const CMiniExcel::Cell& cell = row[c];
      if (!XlsxCellIsWritten(cell)) continue;
      text.append("    <c r=\"").append(CellReference(static_cast<std::int32_t>(c + 1), n));
      const auto s = static_cast<std::size_t>(cell.styleIndex);
      // The entry must match the cell, not just exist, since CollectCellStyles leaves the number
      // of an unstyled cell untouched. An unstyled cell cannot match, because no entry lacks both
      // format and font.
      if (cell.styleIndex >= 0 && s < styles.size() &&
          styles[s] == XlsxStyle{cell.formatIndex, cell.fontIndex, cell.rotation}) {
        // Position 0 of the cell formats is the default one that WriteStyles puts first, so style
        // 0 is written as 1. A cell without this attribute uses the default.
        text.append("\" s=\"").append(std::to_string(s + 1));
      }
      if (cell.type == CMiniExcel::kText) {
        // With t="s" the value is a position in the shared strings. It advances for every text
        // cell, in step with the entries WriteSharedStrings appends.
        text.append("\" t=\"s\">\n      <v>").append(std::to_string(sharedString++));
      } else {
        text.append("\">\n      <v>").append(XlsxNumberText(cell.value));
      }
      text.append("</v>\n    </c>\n");
    }
    text.append("  </row>\n");
    // Hands over blocks of about 1 MiB so that a large sheet is not held in memory as a whole. The
    // test runs between rows, so one long row can exceed the limit.
    if (text.size() >= (std::size_t{1} << 20)) {
      ArchiveWrite(text, archive);
      text.clear();
    }
  }
  text.append("</sheetData>\n").append(kPageMargins).append("</worksheet>\n");
  EndEntry(text);
}

// Writes one entry per text cell without merging equal texts, so count and uniqueCount are the
// same number. Cells are visited row by row, as in WriteSheet1; another order or another test for
// text would attach strings to the wrong cells.
void OOoCalcHelper::WriteSharedStrings(std::size_t textCells) {
  BeginEntry(u"xl\\sharedStrings.xml");
  const std::string count = std::to_string(textCells);
  std::string text;
  text.append(kXmlHead)
      .append("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"")
      .append(count)
      .append("\" uniqueCount=\"")
      .append(count)
      .append("\">\n");
  for (const auto& row : worksheet->rows) {
    for (const auto& cell : row) {
      if (cell.type != CMiniExcel::kText) continue;
      // Readers drop leading, trailing and repeated blanks of a <t> unless told to keep them.
      text.append(XlsxKeepsBlanks(cell.text) ? "<si><t xml:space=\"preserve\">" : "<si><t>");
      AppendXmlText(cell.text, text);
      text.append("</t></si>\n");
    }
    // The entry stays open across these writes; EndEntry hands over the remainder and closes it.
    if (text.size() >= (std::size_t{1} << 20)) {
      ArchiveWrite(text, archive);
      text.clear();
    }
  }
  text.append("</sst>\n");
  EndEntry(text);
}

// Elements refer to each other by position or number, so the tables must keep the order of the
// model: fonts as stored, then the default cell format followed by `styles`.
void OOoCalcHelper::WriteStyles(const std::vector<XlsxStyle>& styles) {
  BeginEntry(u"xl\\styles.xml");
  std::string text;
  text.append(kXmlHead).append("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n");
  const auto& formats = worksheet->formats;
  // Format 0 is the built-in general one and is not declared, hence one less than the table holds.
  // The test for an empty table keeps the unsigned subtraction from wrapping.
  text.append(" <numFmts count=\"").append(std::to_string(formats.empty() ? 0 : formats.size() - 1)).append("\">\n");
  for (std::size_t k = 1; k < formats.size(); ++k) {
    // Numbers for custom formats start at 164, as lower ones are reserved for built-in formats.
    // Format 1 becomes 164 here, and the cell formats below add the same 163.
    text.append("   <numFmt numFmtId=\"").append(std::to_string(k + 163)).append("\" formatCode=\"");
    AppendXmlText(XlsxFormatCode(formats[k]), text);
    text.append("\" />\n");
  }
  text.append(" </numFmts>\n");
  text.append(" <fonts count=\"").append(std::to_string(worksheet->fonts.size())).append("\">\n");
  for (const auto& font : worksheet->fonts) {
    // Heights are in twentieths of a point. Adding 11 before the division rounds up from a
    // remainder of 9: 189 gives 200 / 20 = 10, while 188 gives 199 / 20 = 9.
    text.append("   <font> <sz val=\"").append(std::to_string((font.height + 11) / 20)).append("\" /> ");
    const std::uint32_t red = (font.colour >> 16) & 0xFF;
    const std::uint32_t green = (font.colour >> 8) & 0xFF;
    const std::uint32_t blue = font.colour & 0xFF;
    if (!SheetColourIsAutomatic(font.colour)) {
      // The colour is written as ARGB, and FF makes it opaque: 0x1F497D becomes "FF1F497D".
      text.append("<color rgb=\"FF");
      XlsxAppendHex(text, red);
      XlsxAppendHex(text, green);
      XlsxAppendHex(text, blue);
      text.append("\" /> ");
    }
    text.append("<name val=\"");
    AppendXmlText(XlsxFontName(font.name), text);
    text.append("\" /> <family val=\"2\"/> </font>\n");
  }
  text.append(" </fonts>\n").append(kStylesTail);
  // One more than `styles` holds, for the default format on the next line.
  text.append(" <cellXfs count=\"").append(std::to_string(styles.size() + 1)).append("\">\n");
  text.append("   <xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>\n");
  for (const XlsxStyle& style : styles) {
    // Format 0 keeps the built-in number 0; the others must give the number declared for them
    // above.
    text.append("   <xf numFmtId=\"").append(std::to_string(style.formatIndex > 0 ? style.formatIndex + 163 : 0));
    text.append("\" fontId=\"").append(std::to_string(style.fontIndex));
    text.append("\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" ");
    if (wrapText) text.append("applyAlignment=\"1\" ");
    const std::int32_t rotation = XlsxTextRotation(style.rotation);
    if (rotation >= 1) {
      text.append("> <alignment textRotation=\"").append(std::to_string(rotation)).append("\"/> </xf>\n");
    } else if (wrapText) {
      text.append("> <alignment wrapText=\"1\"/> </xf>\n");
    } else {
      text.append("/>\n");
    }
  }
  text.append(kStylesEnd);
  EndEntry(text);
}

}  // namespace Velmora::Tolk
