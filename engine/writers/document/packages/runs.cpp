// The characters of one token as WordprocessingML runs in the DOCX body (fonts, spacing, width
// scale, sub- and superscript, hyperlinks with their relationships) and as DrawingML runs in
// the PPTX slide.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/bidiorder.h"
#include "engine/base/encoding.h"
#include "engine/base/fontstyles.h"
#include "engine/base/options.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

// Cuts a token's characters into runs of uniform formatting and writes them as markup.
// WriteTokenDocxBody passes any pending drawing to WriteTokenDocx, which breaks at font, link and
// script changes; WriteTokenPptx breaks at font changes only and appends to the slide already
// started in pptxSlide. For each hyperlink, the DOCX path writes an element to the body and a
// relationship to docxDocumentRels side by side, joined by one id from relationshipCounter. Both
// paths may put the text in reading order first, DOCX on a copy and PPTX in the token itself.
bool RunsStartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Only web, mail and file-transfer addresses become hyperlinks; any other scheme stays text.
bool RunsMakesHyperlink(const TokenLink& link) {
  const std::u16string_view a = link.address;
  // Character positions in a link count from 1, so a first position of 0 or less means there is no
  // link. The comparison ignores case, so "HTTP:" counts too.
  return link.firstChar > 0 && (RunsStartsWithNoCase(a, u"http:") || RunsStartsWithNoCase(a, u"https:") ||
                                RunsStartsWithNoCase(a, u"mailto:") || RunsStartsWithNoCase(a, u"ftp:"));
}

// The mask keeps the value to six hex digits, which with the terminator fit the buffer; a set high
// byte would otherwise give eight digits and a cut-off result. Small values are padded: 0xFF
// becomes "0000FF".
std::string RunsColour(std::uint32_t colour) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour & 0xFFFFFF));
  return hex;
}

// charFonts may be shorter than the text; characters past its end get font 0, for which
// WriteTokenPptx uses its default look.
std::int32_t RunsFontAt(const Token& token, std::size_t i) {
  return i < token.charFonts.size() ? token.charFonts[i] : 0;
}

}  // namespace

void PDF2Document::WriteTokenDocxBody(Token& token, std::int32_t shift, std::int32_t spaceMode, bool columnBreak,
                                      double scalePercent) {
  // Taking the drawing and emptying the member in one step keeps the next token from writing it
  // again.
  const std::string prefix = std::exchange(pendingDrawing, std::string());
  WriteTokenDocx(GetDocxStream(), prefix, shift, spaceMode, columnBreak, scalePercent, token);
}

// Link targets are left half written in docxDocumentRels while their element is open, so nothing
// else may append there until the link is closed. The space mode adds a space before the first run
// at -1, after the last run when positive, and none otherwise.
void PDF2Document::WriteTokenDocx(WriterBody& stream, const std::string& prefix, std::int32_t shift,
                                  std::int32_t spaceMode, bool columnBreak, double scalePercent, Token& token) {
  const std::size_t n = token.text.size();
  if (n == 0) return;
  const Options& options = document->GetOptions();
  // The characters as they are written: a PDF page's line as it is read (a text file's lines
  // are in reading order already), each with its font. The token itself stays as it is.
  std::u16string ordered = token.text;
  std::vector<std::int32_t> fonts = token.charFonts;
  if (options.GetReverseArabicInRtfPPT() && document->GetDocumentKind() != Document::kTextDocument)
    PutShownTextInReadingOrder(ordered, n, fonts);
  const auto fontAt = [&fonts](std::size_t i) { return i < fonts.size() ? fonts[i] : 0; };
  const bool processLinks = options.GetProcessHyperLinks() && !docxLinksOff;
  // Has to come before the links are read below, as it is the step that looks for them.
  if (processLinks) token.DetectHyperLink();
  // The links that become hyperlinks, as character index ranges.
  struct Range {
    std::int32_t first = -1;
    std::int32_t last = -1;
    const std::u16string* address = nullptr;
  };
  std::vector<Range> links;
  if (processLinks) {
    for (std::int32_t l = 0; l < std::min(token.linkCount, 2); ++l) {
      const TokenLink& link = token.links[l];
      // Positions counted from 1 become indexes from 0, both ends included: 1 to 5 becomes 0 to 4.
      // The address is only pointed at, so the token's links must stay unchanged until the loop
      // ends.
      if (RunsMakesHyperlink(link)) links.push_back({link.firstChar - 1, link.lastChar - 1, &link.address});
    }
  }
  const bool scripts = options.GetProcessSubSupers() && !token.scriptRuns.empty();
  const auto count = static_cast<std::int32_t>(n);
  const auto startsLink = [&](std::int32_t i) -> const Range* {
    for (const Range& r : links)
      if (r.first == i) return &r;
    return nullptr;
  };
  // Cuts at the first character of a script run and at the first one after it. In "H2O" with a
  // script run on the 2, the cuts fall at 1 and 2 and give three runs.
  const auto scriptCut = [&](std::int32_t i) {
    if (!scripts) return false;
    for (const ScriptRun& r : token.scriptRuns)
      if (r.first == i || r.last + 1 == i) return true;
    return false;
  };

  // The per-token factors of the spacing and width formulas.
  double f = 0.39;
  if (n > 2 && token.fontIndex != 0) {
    const FontDataPtr firstFont = RunFont(fontAt(0), token.averageHeight);
    if (firstFont->name.find(u"Times") != std::u16string::npos) f = 0.44;
  }
  if (n == 1) f = 0;
  const double gap = page ? token.GetGapToNextToken(*page) : 0;
  // Only the Times factor exceeds 0.43, so only those tokens get the wider value, and only for the
  // width scale. Ten characters before a wide gap give 0.44 + 0.3 = 0.74.
  double f2 = f;
  if (f > 0.43 && gap > 10) f2 = f + 3.0 / count;
  const std::int32_t upLimit = options.GetScalingForFontExpandUpLimit();
  const std::int32_t minShift = static_cast<std::int32_t>(std::trunc(options.GetMinVertShift()));

  // The link whose element is still open; it outlives one pass because a link can span several
  // runs of different fonts.
  const Range* open = nullptr;
  bool firstRun = true;
  std::int32_t s = 0;
  while (s < count) {
    const std::int32_t font = fontAt(static_cast<std::size_t>(s));
    const Range* starting = startsLink(s);
    const Range* active = starting ? starting : open;
    std::int32_t e = s;
    // e is the last character of the run, included. The link end is tested against e, before the
    // step, so the character after a link always begins a new run.
    while (e + 1 < count) {
      const std::int32_t i = e + 1;
      if (fontAt(static_cast<std::size_t>(i)) != font || startsLink(i) || (active && active->last == e) ||
          scriptCut(i))
        break;
      e = i;
    }
    const bool lastRun = e + 1 >= count;
    // currentFont survives from token to token, so a script run at the start of a token is
    // compared with the font of the text written before it.
    const std::int32_t previousFont = currentFont;
    currentFont = font;
    bool linkStarted = false;
    if (starting) {
      // A link that starts inside another one ends the earlier one here, in the body and in the
      // relationships alike, because hyperlink elements cannot be nested.
      if (open) stream << "         </w:hyperlink>\n";
      if (open) docxDocumentRels += "\" TargetMode=\"External\" />\n";
      open = starting;
      linkStarted = true;
      // The same number goes into both places. The target attribute stays open here and receives
      // its address after the run.
      const std::int32_t k = ++relationshipCounter;
      docxDocumentRels += " <Relationship Id=\"rId" + std::to_string(k) + "\"";
      docxDocumentRels += "  Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" ";
      docxDocumentRels += "  Target=\"";
      stream << "         <w:hyperlink r:id=\"rId" << k << "\" w:history=\"1\">\n";
    }

    const std::string text = XmlText(std::u16string_view(ordered).substr(static_cast<std::size_t>(s),
                                                                           static_cast<std::size_t>(e - s + 1)));
    const FontDataPtr record = RunFont(font, token.averageHeight);
    const std::string name = XmlText(record->name);
    const double size = record->size;
    // Word takes sizes in half points. With a round-up value of 0.25, a size of 10.3 gives 21.1,
    // cut to 21.
    std::int32_t sz = static_cast<std::int32_t>(std::trunc(2 * (options.GetFontRoundUpValueRTF() + size)));
    std::int32_t position = 0;
    if (scripts) {
      // The run must lie wholly inside the script run. The cuts made above ensure that no run is
      // only partly covered.
      for (const ScriptRun& r : token.scriptRuns)
        if (r.first <= s && r.last >= e) position = r.raised ? 1 : -1;
    }
    if (position != 0) {
      // Word shrinks raised and lowered text itself, so the size is written at one and a half
      // times: 6 points give 18 half points. A raised run much smaller than the font before it
      // rounds up instead; after 12 points, 6.5 is below 8, and the result is 19.
      double a = 0.49;
      if (position > 0 && previousFont >= 2) {
        const FontDataPtr previous = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(previousFont));
        if (previous && size + 0.5 < 2.0 / 3.0 * previous->size) a = 1;
      }
      sz = static_cast<std::int32_t>(std::trunc(3 * size + a));
    }
    std::int32_t sp = static_cast<std::int32_t>(std::trunc(ExpandTwipsFormula(*this, sz, count, scalePercent, f, token)));
    // Before a wide gap there is room to spare, so strong tightening is eased by one: -9 becomes
    // -8, while -7 stays.
    if (gap > 10 && sp < -7) sp += 1;
    const std::int32_t w = CharScaleFormula(sz, count, false, upLimit, scalePercent,
                                            static_cast<double>(token.right) - token.left, f2);

    if (firstRun && !prefix.empty()) stream << prefix;
    stream << "          <w:r>\n            <w:rPr>\n";
    stream << "            <w:rFonts w:ascii=\"" << name << "\" w:hAnsi=\"" << name << "\" w:cs=\"" << name
           << "\" />\n";
    if (record->isItalic) stream << "            <w:i />\n";
    if (record->isBold) stream << "            <w:b />\n";
    if (record->isStrikeOut) stream << "            <w:strike />\n";
    stream << "            <w:color w:val=\"" << RunsColour(record->colour) << "\" /> \n";
    stream << "            <w:spacing w:val=\"" << sp << "\" /> \n";
    // Shifts below the configured minimum, or of 5 and more in either direction, are left out.
    // With a minimum of 2, only 2 to 4 up or down are written.
    if (minShift <= std::abs(shift) && std::abs(shift) < 5)
      stream << "            <w:position w:val=\"" << shift << "\" /> \n";
    stream << "            <w:w w:val=\"" << w << "\" /> \n";
    stream << "            <w:sz w:val=\"" << sz << "\" /> \n";
    if (record->isUnderlined == 1) stream << "            <w:u w:val=\"single\" /> \n";
    stream << "            <w:szCs w:val=\"" << sz << "\" /> \n";
    if (position > 0) stream << "            <w:vertAlign w:val=\"superscript\" /> \n";
    if (position < 0) stream << "            <w:vertAlign w:val=\"subscript\" /> \n";
    stream << "            </w:rPr>\n";
    // The break stands ahead of the text in the first run, so the whole token moves to the new
    // column.
    if (firstRun && columnBreak) stream << "            <w:br w:type=\"column\" />\n";
    if (firstRun && spaceMode == -1) {
      stream << "            <w:t xml:space=\"preserve\"> " << text << "</w:t>\n";
    } else if (lastRun && spaceMode > 0) {
      stream << "            <w:t xml:space=\"preserve\">" << text << " </w:t>\n";
    } else {
      stream << "            <w:t xml:space=\"preserve\">" << text << "</w:t>\n";
    }
    stream << "          </w:r>\n";
    // Added only in the run that opened the link, so a link spread over several runs gets its
    // address once. It must precede the closing of the attribute below.
    if (linkStarted) docxDocumentRels += XmlText(*open->address);
    // Updated after every run, so it ends at the offset behind the token's last run but before a
    // closing hyperlink tag.
    if (options.GetAnchorVGrToPar()) anchorPosition = stream.Size();
    // A link ends with its last character, or at the latest with the token.
    if (open && (open->last == e || lastRun)) {
      stream << "         </w:hyperlink>\n";
      docxDocumentRels += "\" TargetMode=\"External\" />\n";
      open = nullptr;
    }
    firstRun = false;
    s = e + 1;
  }
}

void PDF2Document::WriteTokenPptx(Token& token, bool leadingTab, double scalePercent) {
  const Options& options = document->GetOptions();
  if (options.GetReverseArabicInRtfPPT() && document->GetDocumentKind() != Document::kTextDocument)
    PutShownTextInReadingOrder(token.text, token.text.size(), token.charFonts);
  // Read after the reordering, which works on the token's own text and fonts, so the loop below
  // sees them in their final order.
  const std::size_t n = token.text.size();
  bool firstRun = true;
  std::size_t s = 0;
  while (s < n) {
    const std::int32_t font = RunsFontAt(token, s);
    std::size_t e = s;
    while (e + 1 < n && RunsFontAt(token, e + 1) == font) ++e;
    const std::string text = XmlText(std::u16string_view(token.text).substr(s, e - s + 1));
    // These defaults, black Times New Roman at the token's average height, stay in force when the
    // font number is below 2 or has no record.
    std::string name = "Times New Roman";
    double size = token.averageHeight;
    bool bold = false;
    bool italic = false;
    std::uint32_t colour = 0;
    if (const FontDataPtr record =
            font >= 2 ? document->GetFontTracker().GetFont(static_cast<std::uint32_t>(font)) : nullptr) {
      name = XmlText(record->name);
      // Bold may show only in the font's name, so either the name or the flag is enough.
      bold = FontNameHasStyles("Bold", U16ToU8(record->name)) || record->isBold;
      italic = record->isItalic;
      colour = record->colour;
      size = record->size * token.scale;
    }
    const double sized = bold ? size + 0.1 : size;
    pptxSlide << "          <a:r>\n";
    // DrawingML sizes are in hundredths of a point: 10.257 is written as 1025. Bold text is made a
    // tenth of a point larger beforehand.
    pptxSlide << "            <a:rPr lang=\"en-CA\" sz=\"" << static_cast<std::int32_t>(std::trunc(sized * 100))
              << (bold ? "\" b=\"1\" " : "\" ");
    if (italic) pptxSlide << "  i=\"1\" ";
    if (token.scale < 1 && scalePercent < 100) {
      // The further the requested percentage lies below the token's own scale, the tighter the
      // letters. At scale 0.95, a percentage of 85 gives 10 and spacing -30, 90 gives 5 and -20,
      // and 93 gives 2 and -10, in hundredths of a point.
      const double d = 100 * token.scale - scalePercent;
      if (d > 8) {
        pptxSlide << "spc=\"-30\" smtClean=\"0\">\n";
      } else if (d > 4) {
        pptxSlide << "spc=\"-20\" smtClean=\"0\">\n";
      } else {
        pptxSlide << "spc=\"-10\" smtClean=\"0\">\n";
      }
    } else {
      pptxSlide << "smtClean=\"0\">\n";
    }
    // The fill goes before the typefaces because the schema fixes the order of children in run
    // properties.
    pptxSlide << "              <a:solidFill>\n                <a:srgbClr val=\"" << RunsColour(colour)
              << "\"/>\n              </a:solidFill>\n";
    pptxSlide << "              <a:latin typeface=\"" << name << "\"/>\n";
    pptxSlide << "              <a:cs typeface=\"" << name << "\"/>\n";
    pptxSlide << "            </a:rPr>\n";
    // Only the first run gets the tab, or a token with several fonts would be split by tabs.
    pptxSlide << "            <a:t>" << (leadingTab && firstRun ? "\t" : "") << text << "</a:t>\n";
    pptxSlide << "          </a:r>\n";
    firstRun = false;
    s = e + 1;
  }
}

}  // namespace Velmora::Tolk
