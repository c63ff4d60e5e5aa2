// RTF character runs: the characters of a token with the format switches they need, hyperlink
// fields and escapes; the natural width of a token's text; the character scale and spacing
// formulas the paragraph writers share.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/bidiorder.h"
#include "engine/base/options.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/layout/token.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Only web, mail and file-transfer addresses become fields: a reader follows any other scheme
// (script, file, application links) as the address says.
bool MakesLinkField(std::u16string_view address) {
  return StartsWithNoCase(address, u"http:") || StartsWithNoCase(address, u"https:") ||
         StartsWithNoCase(address, u"mailto:") || StartsWithNoCase(address, u"ftp:");
}

void AppendPercent(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The address as the field instruction quotes it: RTF's own characters escaped, and quotes,
// blanks, controls and all beyond ASCII percent-encoded as UTF-8, so that nothing in the
// address can end the quoted text or the field.
std::string LinkInstructionAddress(std::u16string_view address) {
  std::string out;
  for (std::size_t i = 0; i < address.size(); ++i) {
    char32_t c = address[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < address.size() && address[i + 1] >= 0xDC00 &&
        address[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(address[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '"' || c <= 0x20 || c == 0x7F) {
      AppendPercent(out, static_cast<unsigned char>(c));
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      unsigned char bytes[4];
      int count = 0;
      if (c < 0x800) {
        bytes[count++] = static_cast<unsigned char>(0xC0 | (c >> 6));
      } else if (c < 0x10000) {
        bytes[count++] = static_cast<unsigned char>(0xE0 | (c >> 12));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      } else {
        bytes[count++] = static_cast<unsigned char>(0xF0 | (c >> 18));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      }
      bytes[count++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      for (int b = 0; b < count; ++b) AppendPercent(out, bytes[b]);
    }
  }
  return out;
}

// One character of run text, appended to the run being gathered.
void AppendRtfChar(std::string& run, char16_t c) {
  if (c == u'{' || c == u'}' || c == u'\\') {
    run += '\\';
    run += static_cast<char>(c);
  } else if (c == u'\t') {
    run += "\\tab ";
  } else if (c < 0x20) {
    // Other controls mean nothing in text and would be read as RTF syntax bytes.
  } else if (c >= 0xFF || (c >= 0x80 && c <= 0x9F)) {
    // U+0080 to U+009F as raw bytes would read as the code page's letters in that range.
    run += "\\u";
    run += std::to_string(static_cast<std::int32_t>(static_cast<std::int16_t>(c)));
    run += '?';
  } else {
    run += static_cast<char>(static_cast<unsigned char>(c));
  }
}

const ScriptRun* CoveringRun(const std::vector<ScriptRun>& runs, std::int32_t i) {
  const ScriptRun* found = nullptr;
  for (const ScriptRun& run : runs)
    if (run.first <= i && i <= run.last) found = &run;
  return found;
}

}  // namespace

FontDataPtr PDF2Document::RunFont(std::int32_t fontIndex, double fallbackSize) const {
  if (fontIndex >= 2) {
    if (FontDataPtr font = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(fontIndex))) return font;
  }
  auto fallback = std::make_shared<FontData>();
  fallback->name = fallback->name2 = u"Times New Roman";
  fallback->size = fallbackSize > 0 ? fallbackSize : 12.0;
  fallback->colour = 0;
  return fallback;
}

bool PDF2Document::SwitchRtfFormat(std::int32_t fontIndex, std::int32_t position, double fallbackSize) {
  // A subscript switch for the current font is written in full, as a superscript one is.
  if (fontIndex == currentFont && position == 0) return false;
  const Options& options = document->GetOptions();
  const bool known = fontIndex >= 2 && document->GetFontTracker().GetFont(static_cast<std::uint32_t>(fontIndex));
  const FontDataPtr font = RunFont(fontIndex, fallbackSize);
  const double s = font->size;
  if (odt) {
    const double difference = std::fabs(odtTextState.size - s);
    if (difference > 0.2 || odtTextState.fontName != font->name || odtTextState.colour != font->colour) {
      odtTextState.size = s;
      odtTextState.fontName = font->name;
      odtTextState.familyName = font->name2;
      odtTextState.italic = font->isItalic;
      odtTextState.bold = font->isBold;
      odtTextState.colour = font->colour;
      odtTextState.styleChanged = true;
    }
    currentFont = fontIndex;
    return false;
  }
  if (!font->isStrikeOut && strikeOpen) {
    rtfBody << "}";
    strikeOpen = false;
  }
  std::int32_t fs = 0;
  if (position > 0) {
    double addend = 0.49;
    if (currentFont != 0) {
      const FontDataPtr previous =
          currentFont >= 2 ? document->GetFontTracker().GetFont(static_cast<std::uint32_t>(currentFont)) : nullptr;
      if (previous && s + 0.5 < 2.0 / 3.0 * previous->size) addend = 1;
    }
    fs = static_cast<std::int32_t>(3 * s + addend);
    rtfBody << "\\ul0\\super\\cf";
  } else if (position < 0) {
    fs = static_cast<std::int32_t>(3 * s + 0.49);
    rtfBody << "\\ul0\\sub\\cf";
  } else {
    fs = static_cast<std::int32_t>(2 * options.GetFontRoundUpValueRTF() + 2 * s);
    rtfBody << "\\ul0\\nosupersub\\cf";
  }
  // A font index without a record is set in the fallback font in the automatic colour.
  if (known) {
    rtfBody << fontIndex - 1 << "\\f" << fontIndex;
  } else {
    rtfBody << "0\\f" << kFallbackFont;
  }
  rtfBody << "\\fs" << fs;
  if (options.GetBoldInRTF()) rtfBody << (font->isBold ? "\\b" : "\\b0");
  rtfBody << (font->isItalic ? "\\i" : "\\i0");
  bool underline = false;
  if (font->isUnderlined == 1) {
    rtfBody << "\\ul";
    underline = true;
  }
  if (options.GetStrikeInRTF() && font->isStrikeOut && !strikeOpen) {
    rtfBody << "{\\strike";
    strikeOpen = true;
  }
  rtfBody << " ";
  currentFont = fontIndex;
  return underline;
}

void PDF2Document::WriteHyperlinkStart(const std::u16string& address) {
  rtfBody << "{\\field{\\*\\fldinst {HYPERLINK \"" << LinkInstructionAddress(address) << "\" }}{\\fldrslt {";
}

void PDF2Document::WriteTokenRtf(Token& token, bool group, bool keepTrailingHyphen, bool forceFormat) {
  std::size_t n = token.text.size();
  if (n == 0) return;
  const Options& options = document->GetOptions();
  if (!group && token.text[n - 1] == u'-' && !keepTrailingHyphen) --n;
  // A PDF page shows its lines left to right; a text file's lines are in reading order already.
  if (options.GetReverseArabicInRtfPPT() && n > 0 && document->GetDocumentKind() != Document::kTextDocument)
    PutShownTextInReadingOrder(token.text, n, token.charFonts);
  strikeOpen = false;
  bool underlineOn = false;
  if (group) {
    currentFont = 0;
    if (!odt) rtfBody << "{";
  }
  const bool links = !odt && options.GetProcessHyperLinks();
  if (links) token.DetectHyperLink();
  const bool hasLinks = links && token.linkCount > 0;
  const bool scripts = options.GetProcessSubSupers() && !token.scriptRuns.empty();
  bool forcePending = forceFormat;
  std::int32_t linkIndex = -1;
  // Plain characters are gathered and written as one piece before anything else is written.
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    rtfBody << run;
    run.clear();
  };
  for (std::size_t at = 0; at < n; ++at) {
    const auto i = static_cast<std::int32_t>(at);
    bool fieldOpened = false;
    if (hasLinks) {
      std::int32_t starting = -1;
      if (token.links[0].firstChar == i + 1) starting = 0;
      if (token.linkCount >= 2 && token.links[1].firstChar == i + 1) starting = 1;
      if (starting >= 0 && MakesLinkField(token.links[starting].address)) {
        flush();
        linkIndex = starting;
        WriteHyperlinkStart(token.links[starting].address);
        inHyperlinkField = true;
        fieldOpened = true;
      }
    }
    const ScriptRun* rangeHere = nullptr;
    bool rangeEnded = false;
    if (scripts) {
      for (const ScriptRun& run : token.scriptRuns) {
        if (run.first == i) rangeHere = &run;
        if (run.last == i - 1) rangeEnded = true;
      }
    }
    const std::int32_t font = at < token.charFonts.size() ? token.charFonts[at] : 0;
    const bool due = font != currentFont || fieldOpened || rangeEnded || (inHyperlinkField && linkIndex == -1) ||
                     forcePending || rangeHere != nullptr;
    if (due) {
      flush();
      if (forcePending) {
        forcePending = false;
        currentFont = 0;
      }
      if (fieldOpened || rangeEnded) currentFont = 0;
      if (inHyperlinkField && linkIndex == -1) {
        currentFont = 0;
        inHyperlinkField = false;
      }
      const ScriptRun* covering = scripts ? CoveringRun(token.scriptRuns, i) : nullptr;
      if (covering && !odt) {
        underlineOn = SwitchRtfFormat(font, covering->raised ? 1 : -1, token.averageHeight);
      } else if (font != currentFont) {
        underlineOn = SwitchRtfFormat(font, 0, token.averageHeight);
      } else {
        underlineOn = false;
      }
    }
    if (odt) {
      HandOffOdtChar(token, at);
      continue;
    }
    // Without a format switch (which ends in a space) the token's text follows whatever the
    // paragraph writer put before it, a control word included.
    if (at == 0) rtfBody.EndRtfControlWord();
    AppendRtfChar(run, token.text[at]);
    if (linkIndex >= 0 && token.links[linkIndex].lastChar != 0 && i + 1 == token.links[linkIndex].lastChar) {
      flush();
      rtfBody << "}}}";
      linkIndex = -1;
    }
  }
  flush();
  if (!odt && linkIndex >= 0) rtfBody << "}}}";
  // The space ends the switch: a blank the paragraph writer puts next would be taken for it.
  if (underlineOn) rtfBody << "\\ul0 ";
  if (strikeOpen) {
    rtfBody << "}";
    strikeOpen = false;
    currentFont = 0;
  }
  if (!odt && group) rtfBody << "}";
}

void PDF2Document::HandOffOdtChar(const Token& token, std::size_t at) {
  const char16_t c = token.text[at];
  if (at == 0 || odtTextState.styleChanged) {
    // A character beyond Latin-1 at the token's start reuses the page's last style.
    if (c < 255 || odtTextState.styleChanged || odtTextStyleCounter == 0) WriteOdtTextStyle();
    AppendToOdtParagraph("<text:span text:style-name=\"T" + std::to_string(pageNumber) + "_" +
                         std::to_string(odtTextStyleCounter) + "\"></text:span>");
  }
  // The character's UTF-8 bytes; what XML does not allow is left out, a surrogate pair is
  // written at its first half and an unpaired surrogate as U+FFFD.
  char32_t code = c;
  if (c >= 0xD800 && c <= 0xDBFF && at + 1 < token.text.size() && token.text[at + 1] >= 0xDC00 &&
      token.text[at + 1] <= 0xDFFF) {
    code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(token.text[at + 1]) - 0xDC00);
  } else if (c >= 0xDC00 && c <= 0xDFFF && at > 0 && token.text[at - 1] >= 0xD800 && token.text[at - 1] <= 0xDBFF) {
    return;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    code = 0xFFFD;
  }
  if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE || code == 0xFFFF) return;
  char bytes[4];
  int count = 0;
  if (code < 0x80) {
    bytes[count++] = static_cast<char>(code);
  } else if (code < 0x800) {
    bytes[count++] = static_cast<char>(0xC0 | (code >> 6));
    bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes[count++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes[count++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  for (int b = 0; b < count; ++b) InsertOOCharTextSpan(bytes[b]);
}

double PDF2Document::GetTokenTextWidth(Token& token) {
  if (token.measuredWidth != 0) return token.measuredWidth;
  FontTracker& fonts = document->GetFontTracker();
  const double roundUp = document->GetOptions().GetFontRoundUpValueRTF();
  const std::size_t n = token.text.size();
  const std::size_t counted = n > 0 && token.text[n - 1] == u' ' ? n - 1 : n;
  double total = 0;
  for (std::size_t i = 0; i < counted; ++i) {
    const std::int32_t index = i < token.charFonts.size() ? token.charFonts[i] : 0;
    if (index != fontCacheIndex || fontCacheIndex == 0) {
      fontCacheFont = RunFont(index, token.averageHeight);
      fontCacheWidthFont = fonts.FindFontByName(fontCacheFont->name);
      if (!fontCacheWidthFont) fontCacheWidthFont = fontCacheFont;
      // A stand-in record is sized by its token: it is never kept for the next one.
      const bool known = index >= 2 && fonts.GetFont(static_cast<std::uint32_t>(index));
      fontCacheIndex = known ? index : 0;
    }
    const double size = std::max(0.1, std::trunc(2 * (roundUp + fontCacheFont->size)) / 2);
    const char16_t code = token.text[i];
    const double m = code > 255 ? 1.5 : 1.0;
    const double x = i < token.charX.size() ? token.charX[i] : token.left;
    const double nextX = i + 1 < n && i + 1 < token.charX.size() ? token.charX[i + 1] : token.right;
    const double hint = (nextX - x) * m / size;
    double w = fonts.GetCharWidth(fontCacheWidthFont, code, hint);
    if (code == 0x2605 && fontCacheFont->name == u"Arial Unicode MS") w *= 1.2;
    if (fontCacheFont->isBold && fontCacheFont->name.find(u"Console") == std::u16string::npos) w *= 1.07;
    total += w * size;
  }
  token.measuredWidth = total;
  return total;
}

std::int32_t CharScaleFormula(std::int32_t size, std::int32_t count, bool numeric, std::int32_t upLimit,
                              double scale, double width, double gap) {
  const std::int32_t half = (upLimit - 100) / 2 + 100;
  if (scale > upLimit) return upLimit;
  if (scale > half) scale = half + (scale - half) / 2;
  if (size >= 2 && size <= 28 && scale > 66.6 && scale < 103.5) {
    const double v = 100 / (count * gap / width + 1);
    if (scale >= v) return 100;
    scale = 100 * scale / v;
  }
  if (count > 70) return std::max(static_cast<std::int32_t>(std::trunc(scale - 1.5)), 50);
  if (count == 1 && !numeric) return std::min(static_cast<std::int32_t>(std::trunc(scale - 2.5)), 120);
  if (scale > 99 && scale < 102.5) return 100;
  return std::max(static_cast<std::int32_t>(std::trunc(scale - 2.5)), 40);
}

double ExpandTwipsFormula(const PDF2Document& writer, std::int32_t size, std::int32_t count, double scale,
                          double gap, const Token& token) {
  const std::int32_t upLimit = writer.document->GetOptions().GetScalingForFontExpandUpLimit();
  const std::int32_t half = (upLimit - 100) / 2 + 100;
  const double d = static_cast<double>(token.right) - token.left;
  if (count < 1 || d < 0.1 || size < 2 || size > 28 || scale <= 66.6) return 0;
  if (scale >= 103.5 && (count <= 1 || scale <= half)) return 0;
  if (upLimit < scale && count > 1) {
    const double t = (d * (1 - upLimit / scale) / count - 0.1) * 20;
    return std::max(t, 0.0);
  }
  if (half < scale && count > 1) {
    const double c = half + (scale - half) / 2;
    const double t = (d * (1 - c / scale) / count - 0.1) * 20;
    return std::max(t, 0.0);
  }
  const double v = 100 / (count * gap / d + 1);
  const double u = std::max(scale, v);
  const double r = (20 * d / count) * (1 - 100 / u);
  return r > 0 ? r + 0.3 : r - 0.3;
}

}  // namespace Velmora::Tolk
