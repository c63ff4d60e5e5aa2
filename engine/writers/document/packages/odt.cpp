// The ODT package: an OpenDocument text whose pages each have their own page layout and master
// page, paragraphs and text runs in automatic styles named after the page, and the page
// pictures as frames in the first paragraph of their page.
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/base/numbertext.h"
#include "engine/base/archive.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

// Collects an ODT document page by page in strings for page layouts, paragraph styles and text
// styles and in a body stream, then writes them out as package parts in FinishOdt. Styles and
// paragraphs are written complete with their closing tags; later additions cut off a known tail,
// insert and put the tail back. That works only while the element to extend is the last thing
// written. A paragraph names the newest paragraph style of its page, so the style has to be
// written first. Page numbers tie layouts, master pages, styles and pictures together by name.
constexpr std::string_view kOdtStyleTail = ">\n  </style:paragraph-properties>\n </style:style>\n";
// The style tail without its leading ">" and line feed. Cutting this shorter piece leaves the
// opening tag closed, so that child elements can follow.
constexpr std::string_view kOdtPropertiesTail = "  </style:paragraph-properties>\n </style:style>\n";
constexpr std::string_view kOdtTabTail = "   </style:tab-stops>\n  </style:paragraph-properties>\n </style:style>\n";
constexpr std::string_view kOdtParagraphEnd = "</text:p>\n";
// Ends with the paragraph end too, so a check for the paragraph end also accepts a paragraph that
// closes with a span.
constexpr std::string_view kOdtSpanEnd = "</text:span></text:p>\n";

constexpr const char* kOdtNamespaces =
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"\n"
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"\n"
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"\n"
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"\n"
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"\n"
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"\n"
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"\n";
// The namespaces are in two halves because WriteOdtStyles puts the presentation namespace between
// them, while WriteOdtContent joins them directly.
constexpr const char* kOdtNamespacesMiddle =
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"\n"
    " xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\"\n"
    " xmlns:dr3d=\"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0\"\n"
    " xmlns:math=\"http://www.w3.org/1998/Math/MathML\"\n"
    " xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\"\n"
    " xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\"\n"
    " xmlns:ooo=\"http://openoffice.org/2004/office\"\n"
    " xmlns:ooow=\"http://openoffice.org/2004/writer\"\n"
    " xmlns:oooc=\"http://openoffice.org/2004/calc\"\n"
    " xmlns:dom=\"http://www.w3.org/2001/xml-events\"\n";

std::string OdtTwoDecimals(double value) { return FormatFixed(value, 2); }

// Splits at blanks; answers whether `word` was among the words and drops it.
bool OdtRemoveWord(std::u16string& name, std::u16string_view word) {
  std::u16string kept;
  bool found = false;
  std::size_t at = 0;
  // The bound includes the size so that an empty name or a trailing blank still gets a last, empty
  // piece, which is skipped. After the last piece, at becomes size + 1 and the loop ends.
  while (at <= name.size()) {
    std::size_t end = name.find(u' ', at);
    if (end == std::u16string::npos) end = name.size();
    const std::u16string_view piece = std::u16string_view(name).substr(at, end - at);
    if (piece == word) {
      found = true;
    } else if (!piece.empty()) {
      if (!kept.empty()) kept += u' ';
      kept += piece;
    }
    at = end + 1;
  }
  // The name changes only on a match. "Arial  Bold Italic" without "Bold" becomes "Arial Italic"
  // with single blanks, whereas a name without the word keeps its spacing. Only whole words count,
  // so "Boldface" stays.
  if (found) name = kept;
  return found;
}

// Searches a copy, because OdtRemoveWord would take the word out of the caller's name.
bool OdtHasWord(const std::u16string& name, std::u16string_view word) {
  std::u16string copy = name;
  return OdtRemoveWord(copy, word);
}

}  // namespace

void PDF2Document::WriteOdtManifest() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n";
  const auto entry = [&out](const std::string& type, const std::string& path) {
    out += "\t\t<manifest:file-entry manifest:media-type=\"" + type + "\" manifest:full-path=\"" + path + "\"/>\n";
  };
  // Exactly the stored parts, the package itself first.
  entry("application/vnd.oasis.opendocument.text", "/");
  entry("text/xml", "content.xml");
  entry("text/xml", "styles.xml");
  // The path has to equal the one in the frame's xlink:href, for example "Pictures/7.png" for page
  // 7. The list is filled by WriteOdtPagePicture as it copies each file.
  for (const std::int32_t picture : odtPictures) entry("image/png", "Pictures/" + std::to_string(picture) + ".png");
  out += "</manifest:manifest>\n";
  WritePackagePart(u"META-INF\\manifest.xml", out);
}

// Adds the layout "pm" plus page number, which WriteOdtStyles refers to from the master page of
// the same number. Each number in pages therefore needs one call here while its margins and size
// are current.
void PDF2Document::WriteOdtPageLayout() {
  // Cuts the fraction off instead of rounding: a margin of 56.7 becomes 56pt.
  const auto whole = [](double points) { return std::to_string(static_cast<std::int64_t>(std::trunc(points))); };
  odtPageLayouts += "<style:page-layout style:name=\"pm" + std::to_string(pageNumber) + "\"> \n";
  odtPageLayouts += "<style:page-layout-properties fo:margin-top=\"" + whole(marginTop) + "pt\"" +
                    " fo:margin-bottom=\"" + whole(marginBottom) + "pt\"" + " fo:margin-left=\"" +
                    whole(marginLeft) + "pt\"" + " fo:margin-right=\"" + whole(marginRight) + "pt\"" +
                    " fo:page-width=\"" + std::to_string(pageWidth) + "pt\"" + " fo:page-height=\"" +
                    std::to_string(pageHeight) + "pt\"";
  // A square page counts as landscape.
  odtPageLayouts += pageWidth >= pageHeight ? " style:print-orientation=\"landscape\" /> \n"
                                            : " style:print-orientation=\"portrait\" /> \n";
  odtPageLayouts += "</style:page-layout> \n";
}

// Copies the picture into the package at once but only prepares its frame. The frame waits in
// odtBackgroundFrame until the next WriteOdtParagraph puts it at the start of that paragraph, so a
// page needs at least one paragraph for its picture to show.
void PDF2Document::WriteOdtPagePicture(const std::u16string& pngPath) {
  const std::string page = std::to_string(pageNumber);
  // The page number consists of ASCII digits, so widening it character by character gives the
  // correct UTF-16 name.
  CopyFileToPackage(u"Pictures\\" + std::u16string(page.begin(), page.end()) + u".png", pngPath);
  odtPictures.push_back(pageNumber);
  WriteOdtGraphicStyle();
  const auto whole = [](double points) { return std::to_string(static_cast<std::int64_t>(std::trunc(points))); };
  // The frame size is the page less its left and top margin, cut to whole points: a width of 612
  // with a left margin of 56.7 gives 555pt. The style name "gr1" has to match the one in
  // WriteOdtGraphicStyle.
  odtBackgroundFrame = "   <draw:frame draw:style-name=\"gr1\" draw:name=\"graphics" + page +
                       "\" text:anchor-type=\"char\" svg:width=\"" + whole(pageWidth - marginLeft) +
                       "pt\" svg:height=\"" + whole(pageHeight - marginTop) +
                       "pt\" svg:x=\"0.0pt\" svg:y=\"0.0pt\">\n"
                       "    <draw:image xlink:href=\"Pictures/" +
                       page +
                       ".png\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\" />\n"
                       "   </draw:frame>\n";
}

// The graphic style goes into the same string as the paragraph styles and ends differently from
// them. A paragraph style has to be complete before this call, because adding properties or tab
// stops to it afterwards throws ERR_WRONG_FORMAT.
void PDF2Document::WriteOdtGraphicStyle() {
  odtParagraphStyles +=
      " <style:style style:name=\"gr1\" style:family=\"graphic\" style:parent-style-name=\"standard\">\n"
      "  <style:graphic-properties style:run-through=\"background\" style:wrap=\"run-through\" "
      "style:number-wrapped-paragraphs=\"no-limit\" style:vertical-pos=\"top\" style:vertical-rel=\"page\" "
      "style:horizontal-pos=\"right\" style:horizontal-rel=\"page\" fo:background-color=\"transparent\" "
      "style:background-transparency=\"100%\"  draw:color-mode=\"standard\" draw:luminance=\"0%\" "
      "draw:contrast=\"0%\" draw:gamma=\"100%\" draw:red=\"0%\" draw:green=\"0%\" draw:blue=\"0%\" "
      "fo:clip=\"rect(0pt 0pt 0pt 0pt)\" draw:image-opacity=\"100%\" draw:color-inversion=\"false\" "
      "style:mirror=\"none\">\n"
      "   <style:background-image />\n"
      "  </style:graphic-properties>\n"
      " </style:style>\n";
}

// Opens a new current paragraph style, which WriteOdtParagraph then uses by its number. The
// properties are ready-made XML attributes and may be empty. More can be added later through
// InsertOOStyleProperties.
void PDF2Document::WriteOdtParagraphStyle(std::string_view properties) {
  const std::string page = std::to_string(pageNumber);
  std::string attributes = "style:parent-style-name=\"Standard\"";
  // Tested before the counter goes up, so just the first style of a page names the master page,
  // and its paragraph starts that page with the right layout. On page 3 the first style is P3_1
  // with "master3", the next P3_2 without it. The counter therefore has to be 0 when a page
  // begins.
  if (odtParagraphStyleCounter == 0) attributes += " style:master-page-name=\"master" + page + "\"";
  const std::int32_t n = ++odtParagraphStyleCounter;
  odtParagraphStyles += " <style:style style:name=\"P" + page + "_" + std::to_string(n) +
                        "\" style:family=\"paragraph\" " + attributes + ">\n";
  odtParagraphStyles += "  <style:paragraph-properties ";
  odtParagraphStyles += properties;
  odtParagraphStyles += " ";
  odtParagraphStyles += kOdtStyleTail;
}

// Adds attributes to the opening tag of the newest paragraph style by cutting the tail and writing
// it again. Attributes have to go in before the first tab stop, since a tab stop closes that tag.
void PDF2Document::InsertOOStyleProperties(std::string_view properties, bool rememberPosition) {
  if (!odtParagraphStyles.ends_with(kOdtStyleTail))
    throw Error("Velmora::Tolk::PDF2Document::InsertOOStyleProperties", ERR_WRONG_FORMAT, __LINE__);
  odtParagraphStyles.resize(odtParagraphStyles.size() - kOdtStyleTail.size());
  // Taken after the tail is cut, so the mark is the offset in odtParagraphStyles at which the new
  // properties begin.
  if (rememberPosition) odtStyleMark = static_cast<std::int32_t>(odtParagraphStyles.size());
  odtParagraphStyles += properties;
  odtParagraphStyles += " ";
  odtParagraphStyles += kOdtStyleTail;
}

// Adds a tab stop to the newest paragraph style, with the position in points and two decimals. The
// first one opens the list of tab stops and later ones join it.
void PDF2Document::InsertOOStyleProperties_Tab(bool dotLeader, double position) {
  constexpr const char* kFunction = "Velmora::Tolk::PDF2Document::InsertOOStyleProperties_Tab";
  std::string& styles = odtParagraphStyles;
  if (styles.size() < kOdtTabTail.size()) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
  const std::string at = OdtTwoDecimals(position);
  // This test has to come first, because the tab tail itself ends with the style tail. In the
  // other order a second tab stop would open a second list instead of joining the first.
  if (styles.ends_with(kOdtTabTail)) {
    styles.resize(styles.size() - kOdtTabTail.size());
    styles += "      <style:tab-stop style:position=\"" + at + "pt\" />\n";
  } else {
    // Anything else but a closed paragraph style would be cut in the middle.
    if (!styles.ends_with(kOdtStyleTail)) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
    // Checks for the long tail but cuts the shorter one, so the ">" that ends the opening tag
    // stays and the list becomes a child of the properties.
    styles.resize(styles.size() - kOdtPropertiesTail.size());
    styles += "   <style:tab-stops>\n      <style:tab-stop style:position=\"" + at;
    styles += dotLeader ? "pt\" style:leader-style=\"dotted\" style:leader-text=\".\" />\n" : "pt\" />\n";
  }
  styles += kOdtTabTail;
}

// Writes odtTextState as the next automatic text style of the page, named "T", page, underscore
// and number. The font name is reduced to its family, with bold and italic given as attributes.
void PDF2Document::WriteOdtTextStyle() {
  const std::string page = std::to_string(pageNumber);
  const std::int32_t n = ++odtTextStyleCounter;
  odtTextStyles += " <style:style style:name=\"T" + page + "_" + std::to_string(n) + "\" style:family=\"text\">\n";
  const OdtTextState& state = odtTextState;
  bool italic = state.italic != 0 || OdtHasWord(state.fontName, u"Italic");
  bool bold = state.bold != 0 || OdtHasWord(state.fontName, u"Bold");
  std::u16string name = state.fontName;
  // A style word in the name has already set its flag, so this condition covers both words. "Arial
  // Bold" becomes "Arial" with bold set.
  if (italic || bold) {
    OdtRemoveWord(name, u"Bold");
    OdtRemoveWord(name, u"Italic");
  }
  // A family name replaces the name derived above. Its own style words can switch italic or bold
  // on, but what the flags or the font name have set stays set.
  if (!state.familyName.empty()) {
    name = state.familyName;
    if (OdtRemoveWord(name, u"Italic")) italic = true;
    if (OdtRemoveWord(name, u"Bold")) bold = true;
  }
  odtTextStyles += "  <style:text-properties style:font-name=\"" + XmlText(name) + "\"";
  if (italic) odtTextStyles += " fo:font-style=\"italic\"";
  if (bold) odtTextStyles += " fo:font-weight=\"bold\"";
  // Rounds down to half points, with 0.1 added so that a size just under a step still reaches it:
  // 11.96 gives trunc(24.02) / 2 = 12.0, while 11.9 gives trunc(23.9) / 2 = 11.5.
  const std::string size = FormatFixed(std::trunc(state.size * 2 + 0.1) / 2, 1);
  char colour[8];
  std::snprintf(colour, sizeof colour, "%06x", static_cast<unsigned>(state.colour & 0xFFFFFF));
  // Letter spacing is held in twentieths of a point, so 5 is written as 0.25pt.
  odtTextStyles += std::string(" fo:font-size=\"") + size + "pt\" fo:color=\"#" + colour + "\" style:text-scale=\"" +
                   std::to_string(state.textScale) + "%\" fo:letter-spacing=\"" +
                   OdtTwoDecimals(state.letterSpacing / 20.0) + "pt\" />";
  odtTextStyles += " </style:style>\n";
  // The style just written matches the state, so no change is pending. This goes through the
  // member because state is a const reference.
  odtTextState.styleChanged = false;
}

// Uses the newest paragraph style, so calls without a new style in between share one. With the
// counter still at 0 the name would refer to a style that does not exist. The text goes in as
// markup and has to be escaped already.
void PDF2Document::WriteOdtParagraph(std::string_view text) {
  WriterBody& body = GetOdtStream();
  body << "  <text:p text:style-name=\"P" << pageNumber << "_" << odtParagraphStyleCounter << "\">"
       << odtBackgroundFrame << text << kOdtParagraphEnd;
  // Cleared so that the page picture appears in one paragraph and is not repeated in the next.
  odtBackgroundFrame.clear();
}

// Extends the last paragraph just before its closing tag, so the text lands after a closing span
// and not inside it. The text is taken as markup without escaping. If anything else was written
// since that paragraph, the call throws.
void PDF2Document::AppendToOdtParagraph(std::string_view text) {
  WriterBody& body = GetOdtStream();
  if (!body.EndsWith(kOdtParagraphEnd))
    throw Error("Velmora::Tolk::PDF2Document::AppendToOdtParagraph", ERR_WRONG_FORMAT, __LINE__);
  body.RemoveTail(kOdtParagraphEnd.size());
  body << text << kOdtParagraphEnd;
}

// Adds one blank to the last paragraph, outside any closing span, so it does not take that span's
// text style. The result is true whenever the call returns; a body that does not end in a
// paragraph throws.
bool PDF2Document::InsertOOCharText() {
  WriterBody& body = GetOdtStream();
  if (!body.EndsWith(kOdtParagraphEnd))
    throw Error("Velmora::Tolk::PDF2Document::InsertOOCharText", ERR_WRONG_FORMAT, __LINE__);
  body.RemoveTail(kOdtParagraphEnd.size());
  body << " " << kOdtParagraphEnd;
  return true;
}

// Adds one byte inside the last span of the last paragraph. The body has to end with a closing
// span directly followed by the paragraph end, so a paragraph of plain text throws here.
bool PDF2Document::InsertOOCharTextSpan(char byte) {
  WriterBody& body = GetOdtStream();
  if (!body.EndsWith(kOdtSpanEnd))
    throw Error("Velmora::Tolk::PDF2Document::InsertOOCharTextSpan", ERR_UNKNOWN, __LINE__);
  body.RemoveTail(kOdtSpanEnd.size());
  switch (byte) {
    // OpenDocument collapses a run of blanks into one, so just the first is written as a plain
    // blank and the others as elements: three blanks become " <text:s/><text:s/>".
    case ' ': body << (body.EndsWith(" ") || body.EndsWith("<text:s/>") ? "<text:s/>" : " "); break;
    case '"': body << "&quot;"; break;
    case '&': body << "&amp;"; break;
    case '<': body << "&lt;"; break;
    case '>': body << "&gt;"; break;
    // The unsigned cast lets bytes from 0x80 up through, where a signed char would compare as
    // negative and be dropped. As the tail is cut and restored on each call, the bytes of a
    // multi-byte UTF-8 character end up side by side.
    default:
      // Controls other than tab, line feed and carriage return are not XML characters.
      if (static_cast<unsigned char>(byte) >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') body << byte;
  }
  body << kOdtSpanEnd;
  return true;
}

void PDF2Document::WriteOdtSpacerParagraph() {
  WriteOdtParagraphStyle("fo:margin-top=\"0.00pt\" fo:line-height=\"10.00pt\"");
  WriteOdtParagraph("");
}

// Gives a page without content a paragraph, which also carries the page picture if one is waiting.
// A style is added only if the page has none, so that the paragraph can name an existing one and
// the master page is set.
void PDF2Document::WriteOdtEmptyPageParagraph() {
  if (odtParagraphStyleCounter == 0) WriteOdtParagraphStyle("");
  WriteOdtParagraph("");
}

// Needs the layouts of all pages, so it runs once at the end. Each master page links the name used
// by the first paragraph style of a page to that page's layout.
void PDF2Document::WriteOdtStyles() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n"
      "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n";
  out += kOdtNamespaces;
  out += " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"\n";
  out += kOdtNamespacesMiddle;
  out +=
      " xmlns:smil=\"urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0\"\n"
      " xmlns:anim=\"urn:oasis:names:tc:opendocument:xmlns:animation:1.0\"\n"
      " office:version=\"1.1\"> \n"
      "<office:automatic-styles> \n";
  out += odtPageLayouts;
  out += "</office:automatic-styles><office:master-styles> \n";
  for (const std::uint32_t number : pages) {
    const std::string page = std::to_string(number);
    out += "<style:master-page style:name=\"master" + page + "\"\nstyle:page-layout-name=\"pm" + page + "\" /> \n";
  }
  out += "</office:master-styles> \n</office:document-styles>";
  WritePackagePart(u"styles.xml", out);
}

// Joins the collected styles and the body into content.xml. The head is built in memory, while the
// body is copied to the archive block by block and never has to be one string here.
void PDF2Document::WriteOdtContent() {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> \n"
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n";
  head += kOdtNamespaces;
  head += kOdtNamespacesMiddle;
  head +=
      " xmlns:xforms=\"http://www.w3.org/2002/xforms\"\n"
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
      " office:version=\"1.1\"> \n"
      "<office:scripts /> \n"
      "<office:font-face-decls> \n"
      " <style:font-face style:name=\"Times New Roman\" svg:font-family=\"&apos;Times New Roman&apos;\" "
      "style:font-family-generic=\"roman\" style:font-pitch=\"variable\" /> \n"
      " <style:font-face style:name=\"Arial\" svg:font-family=\"&apos;Arial&apos;\" "
      "style:font-family-generic=\"swiss\" style:font-pitch=\"variable\" /> \n"
      " <style:font-face style:name=\"Tahoma\" svg:font-family=\"&apos;Tahoma&apos;\" "
      "style:font-family-generic=\"system\" style:font-pitch=\"variable\" /> \n";
  // Seeded with the three fonts declared above, so that a document font of the same name is not
  // declared twice.
  std::set<std::u16string> declared{u"Times New Roman", u"Arial", u"Tahoma"};
  const FontTracker& fonts = document->GetFontTracker();
  // Font indexes are read from 2 upwards until the first one without a font, which ends the list.
  for (std::uint32_t index = 2;; ++index) {
    const FontDataPtr font = fonts.GetFont(index);
    if (!font) break;
    std::u16string name = font->name;
    OdtRemoveWord(name, u"Bold");
    // Several fonts can share a name once "Bold" is removed: "Arial Bold" becomes "Arial", which
    // is already declared, and is skipped.
    if (!declared.insert(name).second) continue;
    const std::string escaped = XmlText(name);
    head += " <style:font-face style:name=\"" + escaped + "\" svg:font-family=\"&apos;" + escaped + "&apos;\" /> \n";
  }
  head +=
      "</office:font-face-decls> \n"
      "<office:automatic-styles>\n"
      " <style:style style:name=\"fr1\" style:family=\"graphic\" style:parent-style-name=\"Frame\">\n"
      "  <style:graphic-properties style:wrap=\"run-through\" style:number-wrapped-paragraphs=\"no-limit\" "
      "style:vertical-pos=\"from-top\" style:vertical-rel=\"page\" style:horizontal-pos=\"from-left\" "
      "style:horizontal-rel=\"page\" fo:background-color=\"#ffffff\" style:background-transparency=\"100%\" "
      "fo:border=\"none\" style:writing-mode=\"lr-tb\" draw:wrap-influence-on-position=\"once-successive\">\n"
      "   <style:background-image />\n"
      "  </style:graphic-properties>\n"
      " </style:style>";
  head += odtParagraphStyles;
  head += odtTextStyles;
  head += odtSectionStyles;
  head += "</office:automatic-styles>\n<office:body>\n<office:text>\n";
  // The entry stays open over all the writes below, so that head, body and closing tags form one
  // part. No other part may be started before it is closed.
  ArchiveCurrentFileOpen(archive, u"content.xml");
  ArchiveWrite(head, archive);
  GetOdtStream().CopyTo([this](std::string_view block) { ArchiveWriteN(block.data(), archive, block.size()); });
  ArchiveWrite("</office:text>\n</office:body>\n</office:document-content>\n", archive);
  ArchiveCurrentFileClose(archive);
}

// Call once after the last page, when no style or paragraph will follow. The body may be cleared
// only after WriteOdtContent has run, and the manifest has to be written before the archive is
// closed.
void PDF2Document::FinishOdt() {
  WriteOdtStyles();
  WriteOdtContent();
  odtBody.Clear();
  WriteOdtManifest();
  CloseArchive();
}

}  // namespace Velmora::Tolk
