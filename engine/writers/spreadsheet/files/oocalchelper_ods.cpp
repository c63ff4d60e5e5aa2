// The OpenDocument spreadsheet of OOoCalcHelper: content.xml is generated line by line, with
// every style an automatic style of its own.
#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/fontstyles.h"
#include "engine/writers/odfpackage.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/files/oocalchelper.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {
namespace {

constexpr const char* kWriteODS = "Velmora::Tolk::OOoCalcHelper::WriteODS";
constexpr const char* kGetCellStyle = "Velmora::Tolk::OOoCalcHelper::GetCellStyleNumberAndHandleFonts";
constexpr const char* kOdsMediaType = "application/vnd.oasis.opendocument.spreadsheet";
// Fonts below 8 points are all written at 8 points, so equal ones share a cell style.
constexpr std::int32_t kOdsSmallFontHeight = 160;

// Ends inside the list of font faces, after declaring three of them. WriteODS seeds `fontFaces`
// with the same three names, and WriteOdsContent goes on from the fourth and closes the list.
const char kOdsContentHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content\n"
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n"
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"\n"
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"\n"
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"\n"
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"\n"
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"\n"
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"\n"
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"\n"
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"\n"
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"\n"
    "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\"\n"
    "xmlns:dr3d=\"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0\"\n"
    "xmlns:math=\"http://www.w3.org/1998/Math/MathML\"\n"
    "xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\"\n"
    "xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\"\n"
    "xmlns:ooo=\"http://openoffice.org/2004/office\"\n"
    "xmlns:ooow=\"http://openoffice.org/2004/writer\"\n"
    "xmlns:oooc=\"http://openoffice.org/2004/calc\"\n"
    "xmlns:dom=\"http://www.w3.org/2001/xml-events\"\n"
    "xmlns:xforms=\"http://www.w3.org/2002/xforms\"\n"
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
    "office:version=\"1.1\">\n"
    "<office:scripts/>\n"
    "<office:font-face-decls>\n"
    "\t\t<style:font-face style:name=\"Arial\" svg:font-family=\"Arial\" style:font-family-generic=\"swiss\" "
    "style:font-pitch=\"variable\"/>\n"
    "\t\t<style:font-face style:name=\"Arial Unicode MS\" svg:font-family=\"&apos;Arial Unicode MS&apos;\" "
    "style:font-family-generic=\"system\" style:font-pitch=\"variable\"/>\n"
    "\t\t<style:font-face style:name=\"Tahoma\" svg:font-family=\"Tahoma\" style:font-family-generic=\"system\" "
    "style:font-pitch=\"variable\"/>\n";

// WriteOdsRows refers to "ro1" and WriteOdsContent to "ta1", so these names must stay the same in
// all three places.
const char kOdsFixedStyles[] =
    "\t\t<style:style style:name=\"ro1\" style:family=\"table-row\">\n"
    "\t\t<style:table-row-properties style:row-height=\"0.1783in\" fo:break-before=\"auto\" "
    "style:use-optimal-row-height=\"true\"/></style:style>\n"
    "\t\t<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">\n"
    "\t\t<style:table-properties table:display=\"true\" style:writing-mode=\"lr-tb\"/></style:style>\n";

// The face name of a font as declared and referenced: its name without trailing "Bold" and
// "Italic", in XML text. Names are stored as UTF-8; bytes that are not are read as Latin-1.
std::string OdsFaceName(const std::string& name) {
  const std::string face = GetFontNameWithoutStyles("Bold Italic", name);
  std::u16string wide;
  try {
    wide = U8ToU16(face);
  } catch (const Error&) {
    wide = StrToWStr(face);
  }
  // The result is already escaped, so callers put it into attributes as it is. `fontFaces` holds
  // such escaped names and is compared in that form.
  return XmlText(wide);
}

// The heights need not be equal: fonts of 120 and 150 both come out at 8 points and so look the
// same if name, style and colour agree.
bool OdsFontsMerge(const CMiniExcel::Font& a, const CMiniExcel::Font& b) {
  return a.height < kOdsSmallFontHeight && b.height < kOdsSmallFontHeight && a.colour == b.colour &&
         a.style == b.style && a.name == b.name;
}

void OdsAppendHex(std::string& out, std::uint32_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.push_back(kDigits[(byte >> 4) & 0xF]);
  out.push_back(kDigits[byte & 0xF]);
}

// The repeat line for `count` columns without a written cell.
void OdsAppendRepeat(std::string& text, std::int64_t count) {
  // `count` must be at least 1; WriteOdsRows calls this only when there is a gap.
  text.append("\t\t<table:table-cell table:number-columns-repeated=\"")
      .append(std::to_string(count))
      .append("\"/>\n");
}

}  // namespace

// "#,##0.00" gives a plain number with grouping, one integer digit and two decimal places. "0.0%"
// gives a percentage with one of each.
OdsNumberStyle OdsAnalyseFormat(const std::string& format) {
  OdsNumberStyle style;
  // Tested before the dollar sign, so a format holding both counts as a percentage. WriteOdsRows
  // tests in the same order.
  if (format.find('%') != std::string::npos) {
    style.kind = OdsNumberStyle::kPercentage;
  } else if (format.find('$') != std::string::npos) {
    style.kind = OdsNumberStyle::kCurrency;
  }
  style.grouping = format.find("#,##") != std::string::npos;
  bool afterPoint = false;
  for (const char c : format) {
    if (c == '.') afterPoint = true;
    // The conditional yields one of the two counters itself, not a copy, so the increment changes
    // the field. Characters other than "0" are not counted.
    if (c == '0') ++(afterPoint ? style.decimalPlaces : style.integerDigits);
  }
  return style;
}

std::string OdsColumnWidth(std::int32_t width) {
  // The cap takes effect from 4400 on: 5000 would be 2.5 inches and is written as 2.200000in.
  const double inches = std::min(static_cast<double>(width) / 2000.0, 2.2);
  char buffer[64];
  // to_chars ignores the locale, so the decimal mark is a point as XML attributes of this kind
  // require.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, inches, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr) + "in";
}

// Gives every font the index of the font that stands for it. With heights 200, 120 and 140 and
// otherwise equal fonts the map is 0, 1, 1: the first is too large to merge, and the third is
// represented by the second. It must run before GetCellStyleNumberAndHandleFonts, which rejects an
// index the map does not cover.
void OOoCalcHelper::BuildFontMergeMap() {
  const auto& fonts = worksheet->fonts;
  canonicalFont.resize(fonts.size());
  // The first of a run of equal small fonts represents them all; larger fonts stand alone.
  std::map<std::tuple<std::string, std::int32_t, std::uint32_t>, std::int32_t> first;
  for (std::size_t t = 0; t < fonts.size(); ++t) {
    // Each font first stands for itself; only a merge below replaces this. A map left from an
    // earlier run is thereby overwritten completely.
    canonicalFont[t] = static_cast<std::int32_t>(t);
    if (fonts[t].height >= kOdsSmallFontHeight) continue;
    // The height is not part of the key, since small fonts may differ in it and still merge.
    // emplace keeps the first index stored for a key, so a representative comes before the fonts
    // it stands for.
    const auto [where, added] =
        first.emplace(std::make_tuple(fonts[t].name, fonts[t].style, fonts[t].colour), static_cast<std::int32_t>(t));
    if (!added && OdsFontsMerge(fonts[static_cast<std::size_t>(where->second)], fonts[t])) {
      canonicalFont[t] = where->second;
    }
  }
}

std::int32_t OOoCalcHelper::GetCellStyleNumberAndHandleFonts(std::int32_t fontIndex, std::int32_t formatIndex) {
  // The sign is tested before the casts, because a negative index would turn into a huge unsigned
  // one. A cell with font -1 is refused here, whereas the Office Open XML writer treats it as
  // having no font.
  if (fontIndex < 0 || static_cast<std::size_t>(fontIndex) >= worksheet->fonts.size() ||
      static_cast<std::size_t>(fontIndex) >= canonicalFont.size()) {
    throw Error(kGetCellStyle, ERR_INCONSISTENCY, __LINE__, fontIndex, "no such font");
  }
  // A cell style names its number style, which must exist.
  if (formatIndex < 0 || static_cast<std::size_t>(formatIndex) >= worksheet->formats.size()) {
    throw Error(kGetCellStyle, ERR_INCONSISTENCY, __LINE__, formatIndex, "no such number format");
  }
  // Replacing the font by its representative before the lookup is what lets merged fonts share one
  // cell style.
  const std::int32_t font = canonicalFont[static_cast<std::size_t>(fontIndex)];
  // The number offered for a new pair is the current length of `cellStyles`, which is the position
  // the pair gets when it is appended below. The two containers must therefore grow together.
  const auto [where, added] =
      cellStyleIndex.emplace(std::make_pair(font, formatIndex), static_cast<std::int32_t>(cellStyles.size()));
  if (!added) return where->second;
  // Taken from the cell's own font. Merged fonts have equal names, so the representative would
  // give the same face.
  std::string face = OdsFaceName(worksheet->fonts[static_cast<std::size_t>(fontIndex)].name);
  // Compared in the escaped form without style words, so "Arial Bold" finds the predeclared
  // "Arial" and adds nothing.
  if (std::find(fontFaces.begin(), fontFaces.end(), face) == fontFaces.end()) fontFaces.push_back(std::move(face));
  cellStyles.push_back(std::make_unique<std::pair<std::int32_t, std::int32_t>>(font, formatIndex));
  return where->second;
}

void OOoCalcHelper::WriteODS(const std::u16string& path) {
  if (path.empty()) throw Error(kWriteODS, ERR_WRONG_PARAM, __LINE__, 0, "no output path");
  if (worksheet == nullptr) throw Error(kWriteODS, ERR_WRONG_PARAM, __LINE__, 0, "no worksheet");

  archive = ArchiveOpen(path);
  // Until the archive is finished the file at the path is a partial package.
  FileAutoRemove partial;
  try {
    partial.Attach(path);
    // Must be the first entry: the OpenDocument package format puts the media type at the start,
    // uncompressed, so that the kind of file can be told from its first bytes.
    OdfWriteMimeType(archive, kOdsMediaType);
    // Called by hand, because this entry is not opened through BeginEntry.
    if (entryHookForTesting) entryHookForTesting(u"mimetype");

    // The same faces as in kOdsContentHead. WriteOdsContent skips the first three entries, so
    // their number matters as well.
    fontFaces = {"Arial", "Arial Unicode MS", "Tahoma"};
    BuildFontMergeMap();
    // Every cell, empty ones too, fixes its style before any style is written.
    for (const auto& row : worksheet->rows) {
      // The styles stand before the table in content.xml and may already have gone to the archive
      // when the rows are written, so all pairs must be known by then. An index outside the tables
      // is also found here, before any content is written.
      for (const auto& cell : row) GetCellStyleNumberAndHandleFonts(cell.fontIndex, cell.formatIndex);
    }
    WriteOdsContent();

    if (entryHookForTesting) entryHookForTesting(u"META-INF/manifest.xml");
    // Lists the content part under the name BeginEntry was given in WriteOdsContent.
    OdfWriteManifest(archive, kOdsMediaType, {{"content.xml", "text/xml"}});

    FinishArchive(partial);
  } catch (...) {
    AbandonArchive();
    // The tables describe one run only. Left filled, they would give the next run style numbers
    // and font indexes that belong to the earlier model.
    cellStyles.clear();
    cellStyleIndex.clear();
    fontFaces.clear();
    throw;
  }
  // Cleared after success too, so the object can write again. `canonicalFont` may stay, as
  // BuildFontMergeMap rebuilds it.
  cellStyles.clear();
  cellStyleIndex.clear();
  fontFaces.clear();
}

// One string passes through the styles and the rows. WriteOdsRows may empty it into the open entry
// on the way, and EndEntry writes what remains.
void OOoCalcHelper::WriteOdsContent() {
  BeginEntry(u"content.xml");
  std::string text = kOdsContentHead;
  // Starts at 3 because the head has already declared the first three faces.
  for (std::size_t k = 3; k < fontFaces.size(); ++k) {
    text.append("\t\t<style:font-face style:name=\"")
        .append(fontFaces[k])
        .append("\" svg:font-family=\"")
        .append(fontFaces[k])
        .append("\" style:font-family-generic=\"swiss\" style:font-pitch=\"variable\"/>\n");
  }
  text.append("</office:font-face-decls>\n<office:automatic-styles>\n");
  WriteOdsStyles(text);
  text.append("</office:automatic-styles>\n<office:body>\n<office:spreadsheet>\n");
  text.append("\t\t<table:table table:name=\"Sheet1\" table:style-name=\"ta1\" table:print=\"false\">\n");
  // Refers to the "co" styles that WriteOdsStyles makes. Both loops need the same condition, or a
  // column would name a style that does not exist.
  for (std::int32_t j = 1; j <= worksheet->columnCount && worksheet->columnWidths != nullptr; ++j) {
    text.append("\t\t<table:table-column table:style-name=\"co")
        .append(std::to_string(j))
        .append("\" table:default-cell-style-name=\"Default\"/>\n");
  }
  WriteOdsRows(text);
  text.append("\t\t</table:table>\n</office:spreadsheet>\n</office:body>\n</office:document-content>\n");
  EndEntry(text);
}

void OOoCalcHelper::WriteOdsStyles(std::string& text) {
  for (std::int32_t j = 1; j <= worksheet->columnCount && worksheet->columnWidths != nullptr; ++j) {
    text.append("\t\t<style:style style:name=\"co")
        .append(std::to_string(j))
        .append("\" style:family=\"table-column\">\n\t\t<style:table-column-properties fo:break-before=\"auto\" "
                "style:column-width=\"")
        .append(OdsColumnWidth(worksheet->columnWidths[j - 1]))
        .append("\"/></style:style>\n");
  }
  // Has to stay inside the automatic styles element, which WriteOdsContent opens before this
  // method and closes after it.
  text.append(kOdsFixedStyles);
  for (std::size_t k = 0; k < worksheet->formats.size(); ++k) {
    const OdsNumberStyle style = OdsAnalyseFormat(worksheet->formats[k]);
    // Indexed by the style's kind, so the order must be that of the enumerators: number, currency,
    // percentage.
    static constexpr const char* kElement[] = {"number:number-style", "number:currency-style",
                                               "number:percentage-style"};
    const char* element = kElement[style.kind];
    text.append("\t\t<").append(element).append(" style:name=\"N").append(std::to_string(k)).append("\">\n");
    // The order of the child elements is the order of display: the currency symbol comes before
    // the number, the percent sign further down after it.
    if (style.kind == OdsNumberStyle::kCurrency) {
      text.append("\t\t<number:currency-symbol>$</number:currency-symbol>\n");
    }
    text.append("\t\t<number:number number:decimal-places=\"")
        .append(std::to_string(style.decimalPlaces))
        .append("\" number:min-integer-digits=\"")
        .append(std::to_string(style.integerDigits))
        .append("\" number:grouping=\"")
        .append(style.grouping ? "true" : "false")
        .append("\"/>\n");
    if (style.kind == OdsNumberStyle::kPercentage) text.append("\t\t<number:text>%</number:text>\n");
    text.append("\t\t</").append(element).append(">\n");
  }
  // The position is the style number that GetCellStyleNumberAndHandleFonts returned, so the list
  // must be written in order and without gaps.
  for (std::size_t k = 0; k < cellStyles.size(); ++k) {
    // Both indexes were checked when the pair was made, and the font is already the representative
    // one.
    const auto [fontIndex, formatIndex] = *cellStyles[k];
    const CMiniExcel::Font& font = worksheet->fonts[static_cast<std::size_t>(fontIndex)];
    text.append("\t\t<style:style style:name=\"ce")
        .append(std::to_string(k))
        .append("\" style:family=\"table-cell\" style:parent-style-name=\"Default\"");
    // Format 0 is left to the parent style, so the number style N0 is declared but not referred to
    // here.
    if (formatIndex > 0) text.append(" style:data-style-name=\"N").append(std::to_string(formatIndex)).append("\"");
    // Twentieths of a point with the fraction dropped, then raised to at least 8: 190 gives 9pt,
    // 150 gives 7 and so 8pt. This lower limit is what makes the small fonts mergeable.
    const std::string points = std::to_string(std::max(font.height / 20, 8)) + "pt";
    text.append(">\n\t\t<style:text-properties style:font-name=\"")
        .append(OdsFaceName(font.name))
        .append("\" fo:font-size=\"")
        .append(points)
        .append("\" style:font-size-asian=\"")
        .append(points)
        .append("\" style:font-size-complex=\"")
        .append(points)
        .append("\" ");
    const std::uint32_t red = (font.colour >> 16) & 0xFF;
    const std::uint32_t green = (font.colour >> 8) & 0xFF;
    const std::uint32_t blue = font.colour & 0xFF;
    // An automatic colour is left out, so the reader's default text colour applies.
    if (!SheetColourIsAutomatic(font.colour)) {
      text.append(" fo:color=\"#");
      OdsAppendHex(text, red);
      OdsAppendHex(text, green);
      OdsAppendHex(text, blue);
      text.append("\" ");
    }
    // The style value is 1 for bold, 2 for italic and 3 for both, so 3 passes this test and the
    // next.
    if (font.style == 1 || font.style == 3) {
      text.append(" fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\" ");
    }
    if (font.style == 2 || font.style == 3) {
      text.append(" fo:font-style=\"italic\" style:font-style-asian=\"italic\" style:font-style-complex=\"italic\" ");
    }
    text.append("\t/></style:style>\n");
  }
}

void OOoCalcHelper::WriteOdsRows(std::string& text) {
  for (const auto& row : worksheet->rows) {
    text.append("\t\t<table:table-row table:style-name=\"ro1\">\n");
    // Starting at -1 lets the first written cell use the same gap formula: if it is in column 3,
    // the gap is 3 - (-1) - 1 = 3 cells. Empty cells after the last written one produce nothing.
    std::int64_t lastWritten = -1;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const CMiniExcel::Cell& cell = row[c];
      // Only a lookup by now, since WriteODS has passed every cell through it. A pair first met
      // here would get a number whose style is missing from the file.
      const std::int32_t style = GetCellStyleNumberAndHandleFonts(cell.fontIndex, cell.formatIndex);
      const bool isText = cell.type == CMiniExcel::kText;
      // A cell that is not text and never received a font is empty.
      if (!isText && cell.fontIndex == 0) continue;
      const auto column = static_cast<std::int64_t>(c);
      if (column - lastWritten > 1) OdsAppendRepeat(text, column - lastWritten - 1);
      lastWritten = column;
      text.append("\t\t<table:table-cell table:style-name=\"ce").append(std::to_string(style));
      if (isText) {
        // Each line of a cell is a paragraph of its own: a line feed inside one reads as a blank.
        text.append("\" office:value-type=\"string\">");
        std::u16string_view rest = cell.text;
        for (;;) {
          // Without a further line feed this is npos, and substr then takes all that is left. "a",
          // a line feed and "b" give two paragraphs; an empty text gives one empty paragraph.
          const std::size_t end = rest.find(u'\n');
          text.append("<text:p>");
          AppendXmlText(rest.substr(0, end), text);
          text.append("</text:p>");
          if (end == std::u16string_view::npos) break;
          // Skips the line feed as well. If it was the last character, the next round writes an
          // empty paragraph and ends.
          rest.remove_prefix(end + 1);
        }
        text.append("</table:table-cell>\n");
      } else {
        // The index is known to be in range, because the style lookup above throws otherwise.
        const std::string& format = worksheet->formats[static_cast<std::size_t>(cell.formatIndex)];
        // Percent before dollar, as in OdsAnalyseFormat, so that the value type of the cell agrees
        // with the kind of its number style.
        const char* type = format.find('%') != std::string::npos   ? "percentage"
                           : format.find('$') != std::string::npos ? "currency"
                                                                   : "float";
        // The same unformatted text serves as the stored value and as the paragraph: 0.5 in a
        // percentage format is written as 0.5 in both.
        const std::string value = XlsxNumberText(cell.value);
        text.append("\" office:value-type=\"")
            .append(type)
            .append("\" office:value=\"")
            .append(value)
            .append("\"><text:p>")
            .append(value)
            .append("</text:p></table:table-cell>\n");
      }
    }
    text.append("\t\t</table:table-row>\n");
    // Limits memory for large tables. The first block also carries the head and the styles, which
    // are still in `text` when the rows begin.
    if (text.size() >= (std::size_t{1} << 20)) {
      ArchiveWrite(text, archive);
      text.clear();
    }
  }
}

}  // namespace Velmora::Tolk
