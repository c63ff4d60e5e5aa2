// The RTF document frame: the document settings, the page properties, bookmarks and section
// breaks, the head with the font and colour tables, and the helpers the RTF writers share.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

// RTF positions stay below 22 inches.
constexpr std::int32_t kMaxTwips = 31680;

// A point is 20 twips; the cast drops the fraction toward zero, so 56.69 points give 1133, not
// 1134.
std::int32_t Twips(double points) { return static_cast<std::int32_t>(points * 20); }

void AppendNumber(std::string& out, std::int64_t value) { out += std::to_string(value); }

}  // namespace

void PDF2Document::WriteRtfDocumentSettings() {
  const Options& options = document->GetOptions();
  rtfBody << "\\viewkind1\\viewscale100";
  // The margin members apply unless the margin option is 2 and a header or footer is on; option 2
  // with both off still comes here.
  if (options.GetPageMargins() != 2 || !(options.GetAddHeader() || options.GetAddFooter())) {
    // The top and bottom margins are written negative (exact); a negative option value must not
    // give "--".
    rtfBody << "\\margl" << Twips(marginLeft) << "\\margr" << Twips(marginRight) << "\\margt-"
            << Twips(std::fabs(marginTop)) << "\\margb-" << Twips(std::fabs(marginBottom));
  } else {
    // -20 is an exact margin of one point, so a header or footer cannot push the body text away; a
    // side without one gets 0.
    rtfBody << "\\margl0\\margr0\\margt" << (options.GetAddHeader() ? -20 : 0) << "\\margb"
            << (options.GetAddFooter() ? -20 : 0);
  }
  rtfBody << "\\deftab80" << "\\dntblnsbdb\\expshrtn";
}

void PDF2Document::WriteRtfPageProperties() {
  const Options& options = document->GetOptions();
  if (options.GetPageMargins() == 1 && flowingDocument) {
    rtfBody << "\\marglsxn" << Twips(marginLeft) << "\\margrsxn" << Twips(marginRight) << "\\margtsxn-"
            << Twips(std::fabs(marginTop)) << "\\margbsxn-" << Twips(std::fabs(marginBottom));
  }
  // The page size goes from points to twips under the cap: a 2000 point width would be 40000 and
  // is written as 31680.
  rtfBody << "\\paperw" << std::min(pageWidth * 20, kMaxTwips) << "\\paperh"
          << std::min(pageHeight * 20, kMaxTwips);
  if (flowingDocument) {
    // The sum is tested after truncation, so a size and spacing that add up to less than one point
    // write no \headery.
    const bool headerZone = options.GetAddHeader() && options.GetHeaderSize() > 0 &&
                            static_cast<std::int32_t>(options.GetHeaderSize() + options.GetHeaderLineSpacing()) != 0;
    // The cast comes before the multiplication, so a fraction of a point is lost: 12.7 gives 240,
    // not 254.
    if (headerZone) rtfBody << "\\headery" << 20 * static_cast<std::int32_t>(options.GetHeaderSize());
    if (options.GetAddFooter() && options.GetFooterSize() > 0)
      rtfBody << "\\footery" << 20 * static_cast<std::int32_t>(options.GetFooterSize());
  }
}

void PDF2Document::WriteRtfPageBookmark() {
  // Start and end stand together, so the bookmark marks a point and not a range; RTF pairs them by
  // name, so both must carry the same number.
  rtfBody << "{\\bkmkstart Pg" << pageNumber << "}{\\bkmkend Pg" << pageNumber << "}";
}

void PDF2Document::WriteRtfFirstParagraphMark() { rtfBody << "\\pard\\sb0\\sl-240"; }

void PDF2Document::WriteRtfEmptyParagraphMark() { rtfBody << "\\pard"; }

void PDF2Document::WriteRtfSectionBreak() {
  // \sectd puts the section properties back to their defaults, so a section needing its own
  // margins or page size must state them after this break.
  rtfBody << "\\par\\pard\\sect\\sectd\\fs24";
  // The break resets the font size: the next run states its whole format again.
  currentFont = 0;
}

std::string RtfFontName(const std::u16string& name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : NarrowToWindows1252(name)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '{' || byte == '}') {
      out += '\\';
      out += c;
    } else if (byte == ';' || byte < 0x20 || byte == 0x7F) {
      // A ";" would end the entry early.
      out += ' ';
    } else if (byte > 127) {
      // A byte above ASCII becomes \' and two hex digits, high half first: 0xE9 gives \'e9.
      out += "\\'";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Writes the font table and then the colour table from the same tracker records. The opening
// {\rtf1 group is left open here, so the body can follow inside it.
void WriteRtfDocumentHead(std::string& out, Document& document) {
  FontTracker& fonts = document.GetFontTracker();
  out += "{\\rtf1";
  out += "{\\fonttbl";
  // Tracked fonts are numbered from 2, and the first index without a record ends both tables.
  std::uint32_t end = 2;
  for (; fonts.GetFont(end); ++end) {
    out += "\n{\\f";
    AppendNumber(out, end);
    out += ' ';
    out += RtfFontName(fonts.GetFont(end)->name);
    out += ";}";
  }
  out += "\n{\\f";
  AppendNumber(out, PDF2Document::kFallbackFont);
  out += " Times New Roman;}";
  out += "\n}";
  // The lone ";" is entry 0, the automatic colour. Font i then owns entry i - 1, which
  // SwitchRtfFormat relies on for \cf, so equal colours must not be merged.
  out += "{\\colortbl;";
  for (std::uint32_t i = 2; i < end; ++i) {
    // The colour is packed as 0xRRGGBB: 0x336699 gives red 51, green 102, blue 153.
    const std::uint32_t colour = fonts.GetFont(i)->colour;
    out += "\n\\red";
    AppendNumber(out, (colour >> 16) & 0xFF);
    out += "\\green";
    AppendNumber(out, (colour >> 8) & 0xFF);
    out += "\\blue";
    AppendNumber(out, colour & 0xFF);
    out += ';';
  }
  out += "\n}";
}

void HexadecimalEncoding(const unsigned char* data, std::string& out, std::size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Null data throws even when the length is 0.
  if (!data)
    throw Error("Velmora::Tolk::`anonymous-namespace'::HexadecimalEncoding", ERR_WRONG_FORMAT, __LINE__);
  out.reserve(out.size() + 2 * length);
  for (std::size_t i = 0; i < length; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
}

void WriteSpaces(std::size_t count, std::string& out) { out.append(count, ' '); }

}  // namespace Velmora::Tolk
