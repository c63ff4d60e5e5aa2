// Objects of an RTF page placed at fixed positions: picture shapes of the background picture and
// its parts, text boxes of header and footer text and of tokens the analysis set apart, and
// rotated text as WordArt. Positions are twips from the page's top left corner.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/error.h"
#include "engine/base/numbertext.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

namespace {

// Box edges stop at 22 inches.
constexpr std::int32_t kBoxMaxTwips = 31680;
// Shape ids of rotated text and of header and footer text boxes.
constexpr std::int32_t kBoxRotatedId = 10001;
constexpr std::int32_t kBoxZoneId = 10002;
// JPEG bytes turned into hexadecimal text at a time.
constexpr std::size_t kBoxHexBlock = 16384;
constexpr double kBoxPi = 3.14159265359;

// A twip value: truncated, far-off values held, capped at 22 inches (no lower limit).
std::int32_t BoxTwips(double twips) {
  // NaN is the one value unequal to itself; it becomes 0 because casting it to an integer is
  // undefined.
  if (!(twips == twips)) return 0;
  // The clamp has to come before the cast, since a double outside the 32-bit range cannot be
  // converted. 40000.7 ends as 31680, while -200.9 becomes -200.
  return std::min(static_cast<std::int32_t>(std::clamp(twips, -4.0e6, 4.0e6)), kBoxMaxTwips);
}

// Writes the JPEG as hexadecimal block by block, so that a large picture never needs its whole
// text in one string. Without bytes, `missing` goes into the body in place of the data and the
// caller can still close its groups.
void BoxHexData(WriterBody& body, const BufferPtr& jpeg, const char* missing) {
  if (!jpeg.bytes || jpeg.size == 0) {
    body << missing;
    return;
  }
  std::string block;
  for (std::uint64_t at = 0; at < jpeg.size; at += kBoxHexBlock) {
    block.clear();
    // The last block takes what is left: 40000 bytes go out as 16384, 16384 and 7232.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBoxHexBlock, jpeg.size - at));
    HexadecimalEncoding(jpeg.bytes.get() + at, block, count);
    body << block;
  }
}

// WordArt text inside an RTF group: "\", "{", "}" escaped, characters from 0x80 on as "\uN?"
// with N the signed 16-bit code, controls left out.
std::string BoxWordArtText(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x20 || c == 0x7F) continue;
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x80) {
      // U+20AC gives 8364 and U+F0B7 gives -3913, because RTF reads the code as a signed 16-bit
      // number. A character beyond U+FFFF goes out as its two surrogates, one after the other.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The token's height and width in points.
double BoxHeight(const Token& token) { return static_cast<double>(token.baseline) - token.top; }
double BoxWidth(const Token& token) { return static_cast<double>(token.right) - token.left; }

}  // namespace

// Writes one JPEG as a picture shape behind the text. With `anchored` the top and bottom count
// from the paragraph instead of the page; left and right count from the page either way.
void PDF2Document::WriteRtfPicture(std::int32_t z, const BufferPtr& jpeg, std::int32_t left, std::int32_t top,
                                   std::int32_t right, std::int32_t bottom, bool anchored) {
  rtfBody << "{\\shp" << "\n{\\*\\shpinst\\shpleft" << left << "\\shptop" << top << "\\shpright" << right
          << "\\shpbottom" << bottom;
  rtfBody << (anchored ? "\\shpwr3\\shpfblwtxt0\\shpbxpage\\shpbypara\\shpz"
                       : "\\shpwr3\\shpfblwtxt0\\shpbxpage\\shpbypage\\shpz");
  rtfBody << z << "\\shplid" << shapeIdCounter << "\n{\\sp{\\sn shapeType}{\\sv 75}}"
          << "\n{\\sp{\\sn fBehindDocument}{\\sv 1}}" << "\n{\\sp{\\sn pib}{\\sv {\\pict\\jpegblip\n";
  BoxHexData(rtfBody, jpeg, "NO PIC IN BASIC RUN (1)!!!");
  // The five braces close the picture, the property value, the property, the shape instructions
  // and the shape, in that order.
  rtfBody << "}}}}}\n";
}

// Writes one token as a text box without line or fill, its edges in twips. WriteTokenRtf supplies
// the text, and a character scale computed from the token's width and `scaleBase` fits it to its
// place. A token without text leaves no empty box behind.
void PDF2Document::WriteRtfTextBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                   std::int32_t lineSpacing, bool behindText, double scaleBase, std::int32_t shapeId,
                                   Token& token) {
  if (token.text.empty()) return;
  const Options& options = document->GetOptions();
  rtfBody << "\n\n{\\shp {\\*\\shpinst" << "\\shpleft" << left << "\\shptop" << top << "\\shpright" << right
          << "\\shpbottom" << bottom << "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz"
          << shapeId << "\\shplid" << shapeId;
  rtfBody << "\n{\\sp{\\sn shapeType}{\\sv 202}}" << "{\\sp{\\sn fFlipH}{\\sv 0}}" << "{\\sp{\\sn fFlipV}{\\sv 0}}";
  // Quarter turns are made by the text flow inside an unrotated box: 2 runs the text upwards, 3
  // downwards.
  if (token.rotation == 90) rtfBody << "{\\sp{\\sn txflTextFlow}{\\sv 2}}";
  if (token.rotation == 270) rtfBody << "{\\sp{\\sn txflTextFlow}{\\sv 3}}";
  rtfBody << "{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}" << "{\\sp{\\sn fUseShapeAnchor}{\\sv 0}}"
          << "{\\sp{\\sn fLine}{\\sv 0}}" << "{\\sp{\\sn fFilled}{\\sv 0}}" << "{\\sp{\\sn fLayoutInCell}{\\sv 1}}"
          << (behindText ? "{\\sp{\\sn fBehindDocument}{\\sv 1}}" : "{\\sp{\\sn fBehindDocument}{\\sv 0}}");
  // Turned text gets no inner margins and so starts right at the box edges; an upright box keeps
  // the reader's default margins.
  if (token.rotation > 0) {
    rtfBody << "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
               "{\\sp{\\sn dyTextBottom}{\\sv 0}}";
  }
  rtfBody << "{\\shptxt\\pard\\plain \\qj\\sl" << lineSpacing << " \\li0\\ri0 " << "\\expndtw" << 0;
  const double size = std::clamp(token.averageHeight, 0.0, 1.0e6);
  // RTF counts font sizes in half-points. A size of 10.25 gives 20.99 and is cut to 20, while 10.3
  // gives 21.09 and becomes 21.
  const auto halfPoints = static_cast<std::int32_t>(2 * size + 0.49);
  const auto count = static_cast<std::int32_t>(token.text.size());
  const bool numeric = ClassifyNumericText(token.text, false, 0, options.GetEuropNumbers()) == 1;
  // Held at 0.1 point or more, so that a token with no width or with swapped edges does not pass
  // zero or a negative width to the scale formula.
  const double width = std::max(BoxWidth(token), 0.1);
  rtfBody << "\\charscalex"
          << CharScaleFormula(halfPoints, count, numeric, options.GetScalingForFontExpandUpLimit(), scaleBase, width,
                              0.39)
          << " ";
  WriteTokenRtf(token, false, true, true);
  rtfBody << "{\\par}}}}\n";
  // RTF drops character formatting when its group closes, so the font set inside the box does not
  // hold for the text that follows, and the record of the current font is cleared.
  currentFont = 0;
}

// Writes the token as a filled WordArt shape in Arial. The angle is a property of the shape, so
// the edges must describe its frame before turning. An empty token returns ahead of the DOCX check
// and therefore does not throw.
void PDF2Document::WriteRotatedText(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                    bool docxOutput, Token& token) {
  if (token.text.empty()) return;
  if (docxOutput) {
    throw Error("Velmora::Tolk::PDF2Document::WriteRotatedText", ERR_NOT_IMPLEMENTED, __LINE__, 0,
                "DOCX rotated text is not part of the engine yet");
  }
  std::uint32_t colour = token.colour;
  // The first character's font decides the colour of the whole token; with no font list, a
  // negative index or no such font, the token's own colour stays.
  if (!token.charFonts.empty() && token.charFonts[0] >= 0) {
    if (const FontDataPtr font = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(token.charFonts[0])))
      colour = font->colour;
  }
  // Shape colours keep red in the lowest byte, so red and blue change places: 0x336699 becomes
  // 0x996633, written as 10053171.
  const std::uint32_t bgr = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  const std::int64_t rotation = token.rotation < 0 ? token.rotation + 360 : 360 - token.rotation;
  // Size and angle are written as 16.16 fixed-point numbers, so 12 points become 786432. The cap
  // of 30000 keeps the size at 1966080000 or less, within a signed 32-bit value.
  const double size = std::clamp(token.averageHeight, 0.0, 30000.0);
  rtfBody << "\n\n{\\shp {\\*\\shpinst" << "\\shpleft" << left << "\\shptop" << top << "\\shpright" << right
          << "\\shpbottom" << bottom << "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz"
          << token.drawOrder << "\\shplid" << kBoxRotatedId;
  rtfBody << "\n{\\sp{\\sn shapeType}{\\sv 136}}" << "{\\sp{\\sn fFlipH}{\\sv 0}}" << "{\\sp{\\sn fFlipV}{\\sv 0}}"
          << "{\\sp{\\sn fBehindDocument}{\\sv 1}}" << "{\\sp{\\sn fillColor}{\\sv "
          << static_cast<std::int64_t>(bgr) << "}}" << "{\\sp{\\sn rotation}{\\sv " << rotation * 65536 << "}}"
          << "{\\sp{\\sn gtextUNICODE}{\\sv " << BoxWordArtText(token.text) << "}}" << "{\\sp{\\sn gtextSize}{\\sv "
          << static_cast<std::int64_t>(size * 65536) << "}}" << "{\\sp{\\sn gtextFont}{\\sv Arial}}"
          << "{\\sp{\\sn fLine}{\\sv 0}}" << "{\\sp{\\sn fFilled}{\\sv 1}}" << "{\\sp{\\sn fGtext}{\\sv 1}}"
          << "{\\sp{\\sn gtextFKern}{\\sv 1}}" << "{\\sp{\\sn gtextFStretch}{\\sv 1}}"
          << "{\\sp{\\sn gtextFStretch}{\\sv 1}}" << "{\\sp{\\sn fHitTestFill}{\\sv 1}}}}";
}

// Writes a box for each matching token of the chain and answers whether there was one; a zone
// switched off in the options answers false. DOCX output throws only on reaching a matching token,
// so a page without zone text passes.
bool PDF2Document::WriteZoneTextBoxes(Token* chain, bool header, bool docxOutput) {
  const Options& options = document->GetOptions();
  if (header ? !options.GetAddHeader() : !options.GetAddFooter()) return false;
  bool written = false;
  for (Token* t = chain; t; t = t->next) {
    // Zone text set apart on its own (rotated, overprinted) is a positioned box instead.
    if (t->headerFooterKind != (header ? 1 : 2) || t->isBlank || t->text.empty() || t->kind != Token::kText)
      continue;
    if (docxOutput) {
      throw Error("Velmora::Tolk::PDF2Document::WriteZoneTextBoxes", ERR_NOT_IMPLEMENTED, __LINE__, 0,
                  "DOCX header and footer text boxes are not part of the engine yet");
    }
    const double natural = GetTokenTextWidth(*t);
    // The scale is the room as a percentage of the measured width: 90 points for text measuring
    // 100 give 90. Text measuring 5 points or less stays at 100, which also avoids dividing by
    // zero.
    const double c = natural > 5 ? BoxWidth(*t) * 100 / natural : 100;
    // For tokens up to 100 points high f is 10, so the box starts 2 points above the text and ends
    // 8 points below its baseline.
    const double f = std::max(10.0, BoxHeight(*t) * 0.1);
    const double x1 = t->left, x2 = t->right, y1 = t->top, y2 = t->baseline;
    const std::int32_t left = BoxTwips(x1 * 20 - 140);
    const std::int32_t top = BoxTwips((y1 - 0.2 * f) * 20);
    // The last term adds five text heights of room on the right. With x1 = 72, x2 = 162, c = 90
    // and a height of 12 the edge is (81 + 72) * 20 + 1200 = 4260.
    const std::int32_t right = BoxTwips(((x2 - x1) * c / 100 + x1) * 20 + t->averageHeight * 100);
    // BoxTwips has no lower limit, so the bottom edge is held at 1 or more here.
    const std::int32_t bottom = std::max(1, BoxTwips((0.8 * f + y2) * 20));
    WriteRtfTextBox(left, top, right, bottom, BoxTwips(t->averageHeight * 20), true, c, kBoxZoneId, *t);
    written = true;
  }
  return written;
}

// Writes the background parts that reach into the header or footer zone and marks them as placed.
// A part that touches both zones goes to whichever call comes first, and the other then skips it.
void PDF2Document::WriteZonePictures(bool header) {
  const std::int32_t headerZone = GetHeaderZoneHeight();
  const std::int32_t footerZone = GetFooterZoneHeight();
  for (BackgroundPart& part : backgroundParts) {
    if (part.placed || part.jpeg.size == 0) continue;
    // On a page 842 points high with a footer zone of 50, a part counts once its bottom passes
    // 792. Without the test for a zone above 0, a part hanging over the page's lower edge would
    // count as footer.
    const bool inZone = header ? part.top < headerZone : footerZone > 0 && part.bottom > pageHeight - footerZone;
    if (!inZone) continue;
    if (docx) {
      throw Error("Velmora::Tolk::PDF2Document::WriteZonePictures", ERR_NOT_IMPLEMENTED, __LINE__, 0,
                  "DOCX header and footer pictures are not part of the engine yet");
    }
    WriteRtfPicture(part.zOrder, part.jpeg, BoxTwips(part.left * 20.0), BoxTwips(part.top * 20.0),
                    BoxTwips(part.right * 20.0), BoxTwips(part.bottom * 20.0), false);
    // The bytes are in the body now, so this part gives up its hold on the JPEG.
    part.jpeg = {};
    part.placed = true;
  }
}

void PDF2Document::WritePositionedBoxes() {
  if (!page || !page->tokenizer) return;
  for (Token* t = page->tokenizer->firstToken; t; t = t->next) {
    // Set-apart tokens that the flow did not write; zone text has its header or footer box.
    if (!t->isApart || t->text.empty() || t->kind != Token::kText) continue;
    // Only a token that is both selected and not blank is skipped here; a blank one with text
    // passes this test and the next, even inside a header or footer zone.
    if (!t->isBlank && t->isSelected) continue;
    if (t->headerFooterKind != 0 && !t->isBlank) continue;
    WritePositionedBox(*t, docx);
  }
}

// Chooses the form by angle: 0 and 90 degrees become text boxes, other angles go to
// WriteRotatedText as WordArt. The token's rotation may be changed on the way, so the caller's
// token does not stay as it was.
void PDF2Document::WritePositionedBox(Token& token, bool docxOutput) {
  if (docxOutput) {
    throw Error("Velmora::Tolk::PDF2Document::WritePositionedBox", ERR_NOT_IMPLEMENTED, __LINE__, 0,
                "DOCX text boxes are not part of the engine yet");
  }
  const double natural = GetTokenTextWidth(token);
  const double w = BoxWidth(token);
  const double h = BoxHeight(token);
  const double s = natural > 5 ? 100 * w / natural : 100;
  const double f = token.averageHeight;
  const double left = token.left, top = token.top, bottom = token.baseline;
  if (token.rotation == 0) {
    // The left edge lies 7 points before the text, leaving room for the box's inner margin. With a
    // top of 100 and a baseline of 120, the box runs from 102 to 130 points, or 2040 to 2600
    // twips.
    WriteRtfTextBox(BoxTwips(left * 20 - 140), BoxTwips((top + 0.1 * h) * 20), BoxTwips((left + w * s / 100) * 20 + 100 * f),
                    std::max(1, BoxTwips((bottom + std::max(0.2 * h, 10.0)) * 20)),
                    static_cast<std::int32_t>(std::clamp(14.8 * f, 0.0, 1.0e6)), false, s, kBoxRotatedId, token);
    return;
  }
  if (token.rotation == 90) {
    // The text runs upwards from the bottom edge, so its scaled width and the five heights of
    // spare room extend the box towards the top, and its height extends it to the left.
    WriteRtfTextBox(BoxTwips((left - h) * 20), BoxTwips((bottom - w * s / 100 - 5 * f) * 20),
                    BoxTwips((left + std::max(0.1 * h, 10.0)) * 20), BoxTwips(bottom * 20),
                    static_cast<std::int32_t>(std::clamp(20 * f, 0.0, 1.0e6)), false, s, kBoxRotatedId, token);
    return;
  }
  double a = 0;
  // One step of 360 is enough below 500: 499 becomes 139. The token itself is changed because
  // WriteRotatedText reads its rotation again. Larger angles keep their value and are placed with
  // a = 0.
  if (std::abs(token.rotation) < 500) {
    if (token.rotation >= 360) token.rotation -= 360;
    if (token.rotation < -359) token.rotation += 360;
    a = token.rotation * kBoxPi / 180;
  }
  const double c = std::cos(a), sn = std::sin(a);
  const double W = w / 2, H = h / 2;
  // The centre lies half the width along the baseline and a quarter of the height above it.
  // Unturned text at left 100, bottom 200, 80 wide and 12 high has its centre at 140, 197.
  const double x = left + c * W - 0.5 * sn * H;
  const double y = bottom - sn * W - 0.5 * c * H;
  const std::int32_t magnitude = std::abs(token.rotation);
  // Office keeps the frame of a steeply turned shape as if it had made a quarter turn, so width
  // and height change places: text 80 by 12 at 60 degrees reaches 6 points to each side and 40 up
  // and down.
  const bool across = (magnitude >= 46 && magnitude <= 135) || (magnitude >= 225 && magnitude <= 315);
  const double dx = across ? H : W, dy = across ? W : H;
  WriteRotatedText(BoxTwips((x - dx) * 20), BoxTwips((y - dy) * 20), BoxTwips((x + dx) * 20), BoxTwips((y + dy) * 20),
                   docxOutput, token);
}

}  // namespace Velmora::Tolk
