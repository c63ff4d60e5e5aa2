// The presentation writer's slide content: the automatic styles of the paragraphs and fonts of
// each page, and the slides with their picture and text frames.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/fontstyles.h"
#include "engine/base/numbertext.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/writers/pdf2ooimpress.h"
#include "engine/writers/pdf2ooimpress_text.h"

namespace Velmora::Tolk {

namespace {

// Accepts null, so callers can hand over the next pointer at the end of a page. The styles pass
// and the body pass both filter with this test; if they picked different tokens, the paragraph
// style names of the two would no longer agree.
bool OdpIsSelectedText(const Token* t) { return t && t->isSelected && t->kind == Token::kText && !t->isBlank; }

// A paragraph is two tokens or more of one paragraph block in a row; a paragraph line alone
// stands as a single token.
bool OdpContinuesParagraph(const Token* first, const Token* t) {
  // The null test inside OdpIsSelectedText comes first, so the fields of `t` are read only for a
  // real token. A blank, an object or another block index ends the run.
  return OdpIsSelectedText(t) && t->isParagraphLine && t->blockIndex == first->blockIndex;
}

// The last token of a page has no next one and so counts as a single token. The walks jump past a
// whole run once it is written, so they do not ask this again for the tokens inside it.
bool OdpStartsParagraph(const Token* t) { return t->isParagraphLine && OdpContinuesParagraph(t, t->next); }

// The end (one past) of the run of equal font index starting at `start`.
std::size_t OdpRunEnd(const Token& token, std::size_t start) {
  // The result is greater than `start`, which the loops over the runs rely on to move on. With
  // charFonts {3, 3, 5} for three characters, start 0 gives 2 and start 2 gives 3.
  const std::size_t n = token.text.size();
  const std::int32_t font = start < token.charFonts.size() ? token.charFonts[start] : 0;
  std::size_t end = start + 1;
  while (end < n && (end < token.charFonts.size() ? token.charFonts[end] : 0) == font) ++end;
  return end;
}

// charFonts may be shorter than the text; characters past its end take the font of the whole
// token.
std::int32_t OdpCharFontIndex(const Token& token, std::size_t index) {
  return index < token.charFonts.size() ? token.charFonts[index] : token.fontIndex;
}

// 72 points give 2.54 cm.
double OdpCm(double points) { return points * kOdpCmPerPoint; }

}  // namespace

// Gives the horizontal scale in percent. `doubledSize` is twice the size in points, so 29 parts
// small from large type at 14.5 points. Small type drawn at 66.6 to 92.5 percent of its natural
// width splits the narrowing: one part goes into the scale, the rest into GetLetterSpacing. With
// 24, ten characters and 80 percent, v is about 86.49 and the scale becomes 83.
std::int32_t PDF2OOoImpress::GetTextScale(std::int32_t doubledSize, std::size_t length, bool isNumber,
                                          double widthPercent) {
  const double p = widthPercent;
  double v = p;
  if (p > 66.6 && p < 92.5 && doubledSize < 29) v = p * 100 / 92.5;
  // Tests the width as measured, not the adjusted v. Small type this close to its natural width
  // keeps the full scale, and GetLetterSpacing makes up the difference.
  if (p >= 92.5 && p < 103.5 && doubledSize < 29) return 100;
  if (length > 70) return std::max(50, static_cast<std::int32_t>(std::trunc(v - 1.5)));
  // A lone character that is no number stays within 80 and 120: 60 percent gives 57, which is
  // raised to 80. Single digits and longer texts have only the lower limit of 50.
  if (length == 1 && !isNumber) return std::clamp(static_cast<std::int32_t>(std::trunc(v - 2.5)), 80, 120);
  return std::max(50, static_cast<std::int32_t>(std::trunc(v - 2.5)));
}

// The counterpart of GetTextScale, in twentieths of a point: the caller divides by 20. For 24, ten
// characters and 80 percent, w is 92.5 and the result is (92.5 - 103.5) * 24 / 24 = -11, written
// as -0.55pt.
double PDF2OOoImpress::GetLetterSpacing(std::int32_t doubledSize, std::size_t length, double widthPercent) {
  const double p = widthPercent;
  double w = p;
  if (p > 66.6 && p < 92.5 && doubledSize < 29) w = 92.5;
  // Large type, wide text and text at 66.6 percent or less get no spacing; there the scale does
  // all the work.
  if (w < 92.5 || p >= 103.5 || doubledSize >= 29) return 0;
  return (w - (length > 70 ? 102.5 : 103.5)) * doubledSize / 24;
}

// The seven digits keep these names apart from the fixed style P1: counter 1 gives P0000001. The
// name follows paragraphCounter, so it has to be read before the counter is raised.
std::string PDF2OOoImpress::ParagraphStyleName() const { return "P" + OdpPadded(paragraphCounter, 7); }

// Returns a record in every case, as callers read its name and size without a test. A negative
// index is caught before the cast, which would turn it into a huge unsigned number.
FontDataPtr PDF2OOoImpress::CharFont(const Token& token, std::size_t index) {
  const std::int32_t fontIndex = OdpCharFontIndex(token, index);
  if (fontIndex >= 0) {
    if (FontDataPtr font = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(fontIndex))) return font;
  }
  // Made anew for each call and not entered in the tracker, so changing it affects no other token.
  // The height of the token serves as size when it is known, otherwise 12 points.
  auto standIn = std::make_shared<FontData>();
  standIn->name = u"Times New Roman";
  standIn->size = token.averageHeight > 0 ? token.averageHeight : 12.0;
  standIn->colour = 0;
  return standIn;
}

// The y axis runs downward, so the top is the smallest value and the bottom the largest baseline.
// Lines with tops 100 and 114 and baselines 110 and 124 give a box from 100 to 124. `last` must
// come after `first` in the list or be the same token; otherwise the walk takes in all tokens to
// the end of the list.
PDF2OOoImpress::Box PDF2OOoImpress::DetermineFrame(const Token* first, const Token* last) {
  constexpr const char* kFunction = "Velmora::Tolk::PDF2OOoImpress::DetermineFrame";
  if (!first) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (!last) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  Box box{first->left, first->right, first->baseline, first->top};
  for (const Token* t = first; t; t = t->next) {
    box.left = std::min<double>(box.left, t->left);
    box.right = std::max<double>(box.right, t->right);
    box.bottom = std::max<double>(box.bottom, t->baseline);
    box.top = std::min<double>(box.top, t->top);
    if (t == last) break;
  }
  return box;
}

// Both passes find their paragraphs through this method, which keeps their grouping the same.
// `first` itself is not tested, and `count` is at least 1.
Token* PDF2OOoImpress::ParagraphEnd(Token* first, std::int32_t& count) {
  Token* last = first;
  count = 1;
  for (Token* t = first->next; OdpContinuesParagraph(first, t); t = t->next) {
    last = t;
    ++count;
  }
  return last;
}

// Adds up the widths of the characters at their font sizes, in points: the width the text takes
// unscaled, as against right - left, the width it has on the page. Results are cached by token
// address, so the body pass can reuse those of the styles pass; a cached zero is worked out again.
double PDF2OOoImpress::Experimental_GetTokenLengthInWord(Token* token) {
  if (!token) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::Experimental_GetTokenLengthInWord", ERR_WRONG_PARAM, __LINE__);
  }
  if (const auto found = lengthCache.find(token); found != lengthCache.end() && found->second != 0) {
    return found->second;
  }
  FontTracker& fonts = document->GetFontTracker();
  const std::size_t n = token->text.size();
  // One space at the end does not count towards the width, but it stays in n, by which the
  // fallback share is divided.
  const std::size_t counted = n > 0 && token->text[n - 1] == u' ' ? n - 1 : n;
  double total = 0;
  std::int32_t currentIndex = 0;
  FontDataPtr font;
  FontDataPtr widthFont;
  for (std::size_t i = 0; i < counted; ++i) {
    const std::int32_t index = OdpCharFontIndex(*token, i);
    // The null test is needed for the first character: currentIndex starts at 0, which may also be
    // its real font index.
    if (!font || index != currentIndex) {
      font = CharFont(*token, i);
      // Widths come from the font known by this name where there is one, otherwise from the run's
      // own record. The lookup is repeated only when the font index changes.
      widthFont = fonts.FindFontByName(font->name);
      if (!widthFont) widthFont = font;
      currentIndex = index;
    }
    // The size divides the fallback below, so zero must not get through. A token 60 points wide
    // with 10 characters at size 12 has a fallback of 60 / 10 / 12 = 0.5, which times 12 gives 6
    // points for a character.
    const double size = font->size > 0 ? font->size : 12.0;
    // A character whose width the font cannot tell takes its share of the token's width.
    const double fallback = (token->right - token->left) / static_cast<double>(std::max<std::size_t>(n, 1)) / size;
    total += fonts.GetCharWidth(widthFont, static_cast<std::uint16_t>(token->text[i]), fallback) * size;
  }
  lengthCache[token] = total;
  return total;
}

// Writes the styles the slide bodies refer to by name: the fixed pr1, gr1 and P1, a dp style for
// each slide, a P style for each paragraph and a T style for each font. It must walk the same
// pages and tokens in the same order as WriteContentBody.
void PDF2OOoImpress::WriteContentAutomaticStyles(std::string& out) {
  out += "<office:automatic-styles>\n";
  out += "<style:style style:name=\"pr1\"\nstyle:family=\"presentation\"\n"
         "style:parent-style-name=\"Default-subtitle\"> \n"
         "<style:graphic-properties draw:fill-color=\"#ffffff\" /> \n</style:style> \n";
  out += "<style:style style:name=\"gr1\" style:family=\"graphic\" style:parent-style-name=\"standard\">\n"
         "\t<style:graphic-properties draw:stroke=\"none\" draw:fill=\"none\" draw:color-mode=\"standard\"\n"
         "\t\tdraw:luminance=\"0%\" draw:contrast=\"0%\" draw:gamma=\"100%\"\n"
         "\t\tdraw:red=\"0%\" draw:green=\"0%\" draw:blue=\"0%\"\n"
         "\t\tfo:clip=\"rect(0cm 0cm 0cm 0cm)\" draw:image-opacity=\"100%\" style:mirror=\"none\" />\n"
         "</style:style>\n";
  out += "<style:style style:name=\"P1\"\nstyle:family=\"paragraph\"> \n"
         "<style:paragraph-properties fo:margin-left=\"0cm\"\nfo:text-align=\"start\"\n"
         "fo:margin-right=\"0cm\"\nfo:text-indent=\"0cm\" /> \n"
         "<style:text-properties fo:font-family=\"Georgia\"\nstyle:font-family-generic=\"roman\"\n"
         "style:font-pitch=\"variable\"\nfo:font-size=\"8pt\"\nstyle:font-size-asian=\"8pt\"\n"
         "style:font-size-complex=\"8pt\" /> \n</style:style> \n";
  paragraphCounter = 0;
  WalkPages([&](PassPage& pass) {
    // Slides are counted from 0 but named from 1. The background goes by page number instead: page
    // 7 as the second slide has the style dp2 and the fill image bg7.
    const std::string k = std::to_string(slideCounter + 1);
    const bool stored = backgroundStored[static_cast<std::size_t>(slideCounter)];
    out += "<style:style style:name=\"dp" + k + "\" style:family=\"drawing-page\">\n";
    out += "\t<style:drawing-page-properties presentation:background-visible=\"true\" \n";
    if (stored) {
      out += "\tpresentation:background-objects-visible=\"true\" draw:fill=\"bitmap\"\n";
      out += "\tdraw:fill-image-name=\"bg" + std::to_string(pass.number) + "\" style:repeat=\"stretch\"\n";
    } else {
      out += "\tpresentation:background-objects-visible=\"true\" draw:fill=\"none\"\n";
    }
    out += "\tpresentation:display-footer=\"true\" presentation:display-page-number=\"false\" "
           "presentation:display-date-time=\"false\"/>\n</style:style>\n";
    for (Token* t = pass.first; t; t = t->next) {
      if (!OdpIsSelectedText(t)) continue;
      if (OdpStartsParagraph(t)) {
        // Moves `t` to the last token of the paragraph, so that the loop goes on behind it.
        WriteParagraphTextTokensToContentStyles(t, out);
      } else {
        WriteTextTokenToContentStyles(t, out);
      }
    }
  });
  out += "</office:automatic-styles>\n";
}

// Pictures are written before text because later frames lie above earlier ones on a slide; the
// other way round a picture could cover the text.
void PDF2OOoImpress::WriteContentBody(std::string& out) {
  out += "<office:body>\n<office:presentation>\n";
  // Starts again from 0, so that each paragraph gets the name its style was written under.
  paragraphCounter = 0;
  WalkPages([&](PassPage& pass) {
    const std::string k = std::to_string(slideCounter + 1);
    out += "<draw:page draw:name=\"Slide " + k + "\"\ndraw:style-name=\"dp" + k +
           "\"\ndraw:master-page-name=\"Default\">\n";
    out += "<office:forms form:automatic-focus=\"false\" form:apply-design-mode=\"false\" /> \n";
    const std::vector<std::int32_t>& numbers = pictureNumbers[static_cast<std::size_t>(slideCounter)];
    std::size_t picture = 0;
    for (Token* t = pass.first; t; t = t->next) {
      if (!t->isSelected || t->kind != Token::kObject) continue;
      const std::int32_t number = picture < numbers.size() ? numbers[picture] : -1;
      // Counts up even for a picture without a number, as the list is matched to the selected
      // object tokens by position.
      ++picture;
      WritePictureToContentBody(t, number, out);
    }
    for (Token* t = pass.first; t; t = t->next) {
      if (!OdpIsSelectedText(t)) continue;
      if (OdpStartsParagraph(t)) {
        WriteParagraphTextTokensToContentBody(t, out);
      } else {
        WriteTextTokenToContentBody(t, out);
      }
    }
    out += "</draw:page> \n";
  });
  out += "<presentation:settings presentation:mouse-visible=\"false\" />\n</office:presentation>\n"
         "</office:body>\n</office:document-content>\n";
}

// Writes one paragraph style and the text styles of its runs, then leaves `token` on the last line
// and raises paragraphCounter, exactly as the body counterpart does.
void PDF2OOoImpress::WriteParagraphTextTokensToContentStyles(Token*& token, std::string& out) {
  if (!token) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::WriteParagraphTextTokensToContentStyles", ERR_WRONG_PARAM,
                __LINE__);
  }
  Token* first = token;
  std::int32_t n = 0;
  Token* last = ParagraphEnd(first, n);
  const Box box = DetermineFrame(first, last);
  // Indentation of the first line against the leftmost line of the paragraph, so it is not
  // negative.
  const double indent = OdpCm(first->left - box.left);
  double lineHeight = 0;
  if (n == 1) {
    lineHeight = CharFont(*first, 0)->size * 0.08 / 12;
  } else if (n == 2) {
    lineHeight = OdpCm(first->next->top - first->baseline);
  } else {
    // With three lines and baselines from 100 to 136 this gives 36 / 3 = 12 points, or 0.42 cm.
    lineHeight = OdpCm((last->baseline - first->baseline) / n);
  }
  WriteParagraphDefinitionToContentStyles(first, indent, lineHeight, out);
  for (Token* t = first;; t = t->next) {
    for (std::size_t i = 0; i < t->text.size(); i = OdpRunEnd(*t, i)) WriteFontIDToContentStyles(t, i, n, out);
    if (t == last) break;
  }
  token = last;
  ++paragraphCounter;
}

void PDF2OOoImpress::WriteTextTokenToContentStyles(Token* token, std::string& out) {
  if (!token) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::WriteTextTokenToContentStyles", ERR_WRONG_PARAM, __LINE__);
  }
  // A count of 0 tells WriteFontIDToContentStyles that the token stands alone, so the size is not
  // divided by a number of lines.
  for (std::size_t i = 0; i < token->text.size(); i = OdpRunEnd(*token, i)) WriteFontIDToContentStyles(token, i, 0, out);
}

// Writes the style T<index> once per font. The first token that uses a font settles the scale and
// letter spacing for all later text in it.
void PDF2OOoImpress::WriteFontIDToContentStyles(Token* token, std::size_t index, std::int32_t count,
                                                std::string& out) {
  if (!token) throw Error("Velmora::Tolk::PDF2OOoImpress::WriteFontIDToContentStyles", ERR_WRONG_PARAM, __LINE__);
  // WriteRuns limits the index in the same way; the two must agree, or a span would name a style
  // that was not written.
  const std::int32_t f = std::max(0, OdpCharFontIndex(*token, index));
  const auto slot = static_cast<std::size_t>(f);
  if (slot >= writtenTextStyles.size()) {
    // Some spare room saves resizing for the next fonts; slot + 1 makes sure that the index fits
    // even if the tracker counts fewer fonts.
    writtenTextStyles.resize(std::max(document->GetFontTracker().GetFontCount() + 11, slot + 1), false);
  }
  if (writtenTextStyles[slot]) return;
  writtenTextStyles[slot] = true;

  out += "<style:style style:name=\"T" + std::to_string(f) + "\" style:family=\"text\"> \n";
  WriteTextPropertiesToContentStyles(index, token, false, out);
  const FontDataPtr font = CharFont(*token, index);
  const double size = token->averageHeight > 0 ? token->averageHeight : font->size;
  auto s2 = static_cast<std::int32_t>(size * 2 + 0.4);
  const double length = Experimental_GetTokenLengthInWord(token);
  // Width on the page as a percentage of the natural width: 95 points against 100 gives 95. Tokens
  // of 5 points or less are too short for a useful ratio and count as 100.
  double percent = length > 5 ? (token->right - token->left) * 100 / length : 100;
  if (percent > 100 && font->name.find(u"Times New Roman") != std::u16string::npos) percent -= 2;
  if (count > 0) s2 = static_cast<std::int32_t>(s2 / std::max(count, 1) + 0.5);
  // The answer matters for a text of one character only, where GetTextScale treats digits
  // differently.
  const bool number =
      ClassifyNumericText(token->text, false, 0, document->GetOptions().GetEuropNumbers()) == 1;
  const std::size_t characters = token->text.size();
  out += "\nstyle:text-scale=\"" + OdpFixed(GetTextScale(s2, characters, number, percent), 2) +
         "%\" fo:letter-spacing=\"" + OdpFixed(GetLetterSpacing(s2, characters, percent) / 20, 2) + "pt\"";
  out += " />\n</style:style> \n";
}

// Leaves the text-properties element open, so that the caller can add attributes; the caller must
// then close it. In paragraph mode it stops after the font size.
void PDF2OOoImpress::WriteTextPropertiesToContentStyles(std::size_t index, Token* token, bool paragraphMode,
                                                       std::string& out) {
  if (!token) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::WriteTextPropertiesToContentStyles", ERR_WRONG_PARAM, __LINE__);
  }
  const FontDataPtr font = CharFont(*token, index);
  std::string name = U16ToU8(font->name);
  const bool bold = FontNameHasStyles("Bold", name) || font->isBold;
  const bool italic = FontNameHasStyles("Italic", name) || font->isItalic;
  // Bold and italic are written as attributes further down, so the words are taken out of the
  // family name.
  if (bold || italic) name = GetFontNameWithoutStyles("Bold Italic", name);
  // Font names come from the PDF: they may hold any character.
  out += "<style:text-properties fo:font-family=\"" + EscapeXmlText(U8ToU16(name)) + "\"\n";
  out += "style:font-family-generic=\"roman\"\n";
  out += name.find("Courier New") != std::string::npos ? "style:font-pitch=\"fixed\"\n"
                                                       : "style:font-pitch=\"variable\"\n";
  // Whole points, with halves rounded away from zero: 10.5 becomes 11.
  const std::string z = std::to_string(static_cast<std::int64_t>(std::round(font->size)));
  out += "fo:font-size=\"" + z + "pt\"\nstyle:font-size-asian=\"" + z + "pt\"\nstyle:font-size-complex=\"" + z +
         "pt\"";
  if (paragraphMode) return;
  if (bold) out += "\nfo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"";
  if (italic) out += "\nfo:font-style=\"italic\" style:font-style-asian=\"italic\" style:font-style-complex=\"italic\"";
  const std::uint32_t colour = font->colour & 0xffffff;
  // Black is left out as the default colour. Otherwise the digits are taken from the highest down,
  // so 0xff8000 gives "ff8000".
  if (colour != 0) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (int shift = 20; shift >= 0; shift -= 4) hex += kHex[(colour >> shift) & 15];
    out += "\nfo:color=\"#" + hex + "\"";
  }
}

void PDF2OOoImpress::WriteParagraphDefinitionToContentStyles(Token* token, double indent, double lineHeight,
                                                            std::string& out) {
  if (!token) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::WriteParagraphDefinitionToContentStyles", ERR_WRONG_PARAM,
                __LINE__);
  }
  out += "<style:style style:name=\"" + ParagraphStyleName() + "\" style:family=\"paragraph\"> \n";
  out += "<style:paragraph-properties fo:margin-left=\"0cm\"\nfo:margin-right=\"0cm\"\nfo:text-align=\"start\"\n";
  out += "fo:text-indent=\"" + (indent == 0 ? std::string("0.00") : OdpFixed(indent, 2)) + "cm\" \n";
  out += "style:line-height-at-least=\"" + OdpFixed(lineHeight, 2) + "cm\" /> \n";
  WriteTextPropertiesToContentStyles(0, token, true, out);
  out += " />\n </style:style> \n";
}

// Writes a span for each run of one font. `closeSpanLast` asks for an ending in the last span: a
// line break, or a space if the text does not end in one. "word" in the middle of a paragraph
// becomes "word ".
void PDF2OOoImpress::WriteRuns(const Token& token, std::string& out, bool closeSpanLast, bool lineBreak) {
  const std::size_t n = token.text.size();
  for (std::size_t i = 0; i < n;) {
    const std::size_t end = OdpRunEnd(token, i);
    out += "<text:span text:style-name=\"T" + std::to_string(std::max(0, OdpCharFontIndex(token, i))) + "\">";
    out += EscapeXmlText(std::u16string_view(token.text).substr(i, end - i));
    if (end == n && closeSpanLast) {
      if (lineBreak) {
        out += "<text:line-break />";
      } else if (token.text.back() != u' ') {
        // Lines run on in the frame: the last word of one line and the first of the next stay apart.
        out += " ";
      }
    }
    out += "</text:span>\n";
    i = end;
  }
}

// Puts all lines of a paragraph into one frame and one text paragraph, under the style name
// written for the same paragraphCounter in the styles pass.
void PDF2OOoImpress::WriteParagraphTextTokensToContentBody(Token*& token, std::string& out) {
  if (!token) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::WriteParagraphTextTokensToContentBody", ERR_WRONG_PARAM,
                __LINE__);
  }
  Token* first = token;
  std::int32_t n = 0;
  Token* last = ParagraphEnd(first, n);
  const Box box = DetermineFrame(first, last);
  const double width = box.right - box.left;
  const std::string style = ParagraphStyleName();
  out += "<draw:frame presentation:style-name=\"pr1\"\n";
  out += "draw:text-style-name=\"" + style + "\"\ndraw:layer=\"layout\"\n";
  out += "svg:width=\"" + OdpFixed(OdpCm(width), 6) + "cm\"\n";
  out += "svg:height=\"" + OdpFixed(OdpCm(box.bottom - box.top), 6) + "cm\"\n";
  out += "svg:x=\"" + OdpFixed(OdpCm(box.left), 6) + "cm\"\n";
  out += "svg:y=\"" + OdpFixed(OdpCm(box.top), 6) + "cm\"\n";
  out += "presentation:class=\"subtitle\"\npresentation:user-transformed=\"true\">\n<draw:text-box> \n";
  out += "<text:p text:style-name=\"" + style + "\">\n";
  for (Token* t = first;; t = t->next) {
    // A line that fills less than 90 percent of the frame ends with a break, as the next line
    // would otherwise move up into it. In a frame of 400 points that means less than 360; for the
    // last line the limit is 40.
    const double limit = (t == last ? 0.1 : 0.9) * width;
    const bool lineBreak = Experimental_GetTokenLengthInWord(t) < limit;
    WriteRuns(*t, out, t != last || lineBreak, lineBreak);
    if (t == last) break;
  }
  out += "</text:p>\n</draw:text-box>\n</draw:frame>\n";
  token = last;
  ++paragraphCounter;
}

void PDF2OOoImpress::WriteTextTokenToContentBody(Token* token, std::string& out) {
  if (!token) {
    throw Error("Velmora::Tolk::PDF2OOoImpress::WriteTextTokenToContentBody", ERR_WRONG_PARAM, __LINE__);
  }
  const double height = token->baseline - token->top;
  out += "<draw:frame presentation:style-name=\"pr1\"\ndraw:text-style-name=\"P1\"\ndraw:layer=\"layout\"\n";
  // A tenth is added to the width, which leaves the text some room before it would wrap.
  out += "svg:width=\"" + OdpFixed(OdpCm(token->right - token->left) * 1.1, 6) + "cm\"\n";
  out += "svg:height=\"" + OdpFixed(OdpCm(height), 6) + "cm\"\n";
  out += "svg:x=\"" + OdpFixed(OdpCm(token->left), 6) + "cm\"\n";
  // The frame starts a quarter of the height below the token's top: top 100 and height 12 give 103
  // points.
  out += "svg:y=\"" + OdpFixed(OdpCm(token->top + height * 0.25), 6) + "cm\"\n";
  out += "presentation:class=\"subtitle\"\npresentation:user-transformed=\"true\">\n<draw:text-box> \n";
  out += "<text:p text:style-name=\"P1\"> \n";
  WriteRuns(*token, out, false, false);
  out += "</text:p>\n</draw:text-box>\n</draw:frame>\n";
}

void PDF2OOoImpress::WritePictureToContentBody(Token* token, std::int32_t number, std::string& out) {
  if (!token) throw Error("Velmora::Tolk::PDF2OOoImpress::WritePictureToContentBody", ERR_WRONG_PARAM, __LINE__);
  // Only a picture the pictures pass stored gets a frame.
  if (number < 0) return;
  out += "<draw:frame draw:style-name=\"gr1\"\ndraw:layer=\"layout\"\n";
  out += "svg:width=\"" + OdpFixed(OdpCm(token->right - token->left), 6) + "cm\"\n";
  out += "svg:height=\"" + OdpFixed(OdpCm(token->baseline - token->top), 6) + "cm\"\n";
  out += "svg:x=\"" + OdpFixed(OdpCm(token->left), 6) + "cm\"\n";
  out += "svg:y=\"" + OdpFixed(OdpCm(token->top), 6) + "cm\"\n";
  out += "presentation:class=\"graphic\">\n";
  // Number 4 gives Pictures/1000000004.bmp. The sum is formed in 64 bits, as a large number would
  // not fit into 32.
  out += "<draw:image xlink:href=\"Pictures/" + std::to_string(1000000000LL + number) +
         ".bmp\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\" />\n";
  out += "</draw:frame>\n";
  pictureCounter = number + 1;
}

}  // namespace Velmora::Tolk
