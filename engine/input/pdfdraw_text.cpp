// Text positioning and showing of the PDF page drawer: every character code of Tj, ', " and TJ
// becomes zero or more glyphs of the page's glyph collection, positioned, rotated, coloured
// and clipped, with the replacement text of marked content; kept glyphs are counted by their
// direction for the page's automatic rotation.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdffont.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/charnormalise.h"
#include "engine/layout/tokenizer.h"
#include "pdf/content/operator_markedcontent.h"
#include "pdf/content/operator_text.h"
#include "pdf/cos/object.h"
#include "pdf/render/clipperadaptor.h"

namespace Velmora::Tolk::PDF {

namespace {

namespace Ops = Mosk::Sarn::Content;

// Moves the text matrices and turns shown character codes into glyphs of the page. PositionText
// and ShowText unpack the operators, and each string ends in DrawOperator_TJ, which works out the
// direction of the text, takes a Unicode value per code, places the glyphs and advances
// textMatrix. MarkContent must see a BDC before the text it covers, since it fills actualText,
// which the codes then use up one by one. With clipping in use GlyphVisible decides which glyphs
// are kept, from a clip prepared once per call.
constexpr const char* kDrawTJ = "Velmora::Tolk::PDF::Draw::DrawOperator_TJ";
constexpr double kPi = 3.14159265359;

// A matrix (a, b, c, d, e, f) maps (x, y) to (a·x + c·y + e, b·x + d·y + f); the product
// applies `first` and then `second`.
void TextMultiply(const double first[6], const double second[6], double out[6]) {
  // The product is built in a separate array, so out may be the same matrix as first or second.
  const double r[6] = {first[0] * second[0] + first[1] * second[2], first[0] * second[1] + first[1] * second[3],
                       first[2] * second[0] + first[3] * second[2], first[2] * second[1] + first[3] * second[3],
                       first[4] * second[0] + first[5] * second[2] + second[4],
                       first[4] * second[1] + first[5] * second[3] + second[5]};
  std::copy(std::begin(r), std::end(r), out);
}

// T(tx, 0) × m: the text matrix advanced along its own x axis.
void TextAdvance(double m[6], double tx) {
  m[4] += tx * m[0];
  m[5] += tx * m[1];
}

// An angle in whole degrees, from 0 to 359 for angles below 360.
std::int32_t TextRoundAngle(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  // Negative angles are brought up by a full turn: -90 becomes 270. Rounding can still reach 360,
  // as with 359.7, and that is returned as 0.
  if (value < 0) value = std::fmod(value, 360.0) + 360.0;
  if (value >= 360.0) value = std::fmod(value, 360.0);
  auto rounded = static_cast<std::int32_t>(std::floor(value + 0.5));
  return rounded == 360 ? 0 : rounded;
}

// With RotatedCharsToBkgrnd on, a direction close to a quarter turn becomes that turn.
std::int32_t TextSnapQuarter(std::int32_t angle) {
  // The distance must be below 3 degrees, so 88 becomes 90 while 87 stays. Angles near 0 are not
  // handled here.
  for (const std::int32_t quarter : {270, 90, 180}) {
    if (std::abs(angle - quarter) < 3) return quarter;
  }
  return angle;
}

// Callers test with this before narrowing to float, because converting a double beyond the float
// range is undefined.
bool TextFitsFloat(double value) { return std::isfinite(value) && std::fabs(value) <= FLT_MAX; }

}  // namespace

// ---- positioning ----

void Draw::MoveTextLine(double tx, double ty) {
  // The move counts from the start of the current line, not from where the last string ended, and
  // goes through the line matrix: with a scale of 2, a tx of 10 moves by 20. Both matrices then
  // agree at the new line start.
  lineMatrix[4] += tx * lineMatrix[0] + ty * lineMatrix[2];
  lineMatrix[5] += tx * lineMatrix[1] + ty * lineMatrix[3];
  std::copy(std::begin(lineMatrix), std::end(lineMatrix), std::begin(textMatrix));
}

void Draw::PositionText(const Operator& op) {
  switch (op.GetId()) {
    case Ops::kOperator_Td: {
      const auto& td = static_cast<const Ops::Operator_Td&>(op);
      MoveTextLine(td.tx, td.ty);
      break;
    }
    case Ops::kOperator_TD: {
      const auto& td = static_cast<const Ops::Operator_TD&>(op);
      // The leading is the negated ty, so TD with ty -14 stores 14, and a later T* moves down by
      // the same 14.
      state->leading = -td.ty;
      MoveTextLine(td.tx, td.ty);
      break;
    }
    case Ops::kOperator_Tm: {
      const Mosk::Matrix& m = static_cast<const Ops::Operator_Tm&>(op).matrix;
      const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
      // Tm replaces both matrices and does not multiply, so nothing of the earlier position
      // remains.
      std::copy(std::begin(values), std::end(values), std::begin(textMatrix));
      std::copy(std::begin(values), std::end(values), std::begin(lineMatrix));
      break;
    }
    case Ops::kOperator_T_star:
      MoveTextLine(0, -state->leading);
      break;
    default:
      break;
  }
}

// ---- showing ----

bool Draw::ShowText(const Operator& op) {
  TextElement one;
  switch (op.GetId()) {
    case Ops::kOperator_Tj: {
      const Mosk::String& text = static_cast<const Ops::Operator_Tj&>(op).text;
      one.codes = std::string_view(text.data(), text.size());
      return DrawOperator_TJ(&one, 1);
    }
    case Ops::kOperator_SingleQuote: {
      const Mosk::String& text = static_cast<const Ops::Operator_SingleQuote&>(op).text;
      MoveTextLine(0, -state->leading);
      one.codes = std::string_view(text.data(), text.size());
      return DrawOperator_TJ(&one, 1);
    }
    case Ops::kOperator_DoubleQuote: {
      const auto& quote = static_cast<const Ops::Operator_DoubleQuote&>(op);
      // The spacings are stored in the state and stay in force for later strings. They must be set
      // before DrawOperator_TJ, which reads them.
      state->wordSpacing = quote.wordSpacing;
      state->charSpacing = quote.characterSpacing;
      MoveTextLine(0, -state->leading);
      one.codes = std::string_view(quote.text.data(), quote.text.size());
      return DrawOperator_TJ(&one, 1);
    }
    case Ops::kOperator_TJ: {
      const auto& tj = static_cast<const Ops::Operator_TJ&>(op);
      // The elements hold views into the operator's own bytes, not copies, so they are good only
      // while op lives; DrawOperator_TJ finishes within that time.
      std::vector<TextElement> elements(tj.elements.size());
      for (std::size_t i = 0; i < elements.size(); ++i) {
        elements[i].isNumber = tj.elements[i].isNumber;
        elements[i].number = tj.elements[i].number;
        elements[i].codes = std::string_view(tj.elements[i].text.data(), tj.elements[i].text.size());
      }
      return DrawOperator_TJ(elements.data(), elements.size());
    }
    default:
      return true;
  }
}

// Shows a list of strings and adjustments with the current font. The text matrix is advanced even
// when no glyphs are made, for instance in render mode 3, so that following text keeps its place.
// It returns false when the text is to be left out of the picture, and in that case returns before
// moving the matrix.
bool Draw::DrawOperator_TJ(const TextElement* elements, std::size_t count) {
  const auto* font = dynamic_cast<const Font*>(state->font.get());
  if (!font) throw Error(kDrawTJ, ERR_INCONSISTENCY, __LINE__);
  const Options& options = pdfDocument->GetOptions();
  const bool toBackground = options.GetRotatedCharsToBkgrnd();
  // Text shown in a clipping mode (4 to 7) becomes the clip of what is painted after it until
  // the state is restored: such a fill paints the glyphs' shapes rather than covering them.
  if (state->renderMode >= 4) state->textClip = true;
  const GraphicsState& gs = *state;
  const double th = gs.horizontalScale;
  const double fontSize = gs.fontSize;

  // The directions of the text's x and y axes on the page.
  double ctm[6];
  gs.ctm.store_to(ctm);
  double m[6];
  TextMultiply(textMatrix, ctm, m);
  if (fontSize < 0) m[3] = -m[3];
  // Page y runs downwards, so the y parts are negated to make angles count anticlockwise. Upright
  // text with m = (1, 0, 0, -1) gives 0 for both axes, and text running up the page with (0, -1,
  // -1, 0) gives 90 for both.
  const double xAxis = std::atan2(-m[1], m[0]) * 180 / kPi;
  const double yAxis = std::atan2(-m[2], -m[3]) * 180 / kPi;
  std::int32_t rotation = 0;
  bool rotated = false;
  if (std::fabs(xAxis - yAxis) < 3) {
    // The axes agree, so their mean is the direction. A mean of -90 becomes 270, while one of -1
    // is not shifted and falls to 0 with the test for small angles below.
    double f = (xAxis + yAxis) / 2;
    if (f < -2) f += 360;
    rotation = static_cast<std::int32_t>(std::floor(f + 0.5));
    if (rotation == 360) rotation = 0;
    if (std::abs(rotation) < 3) rotation = 0;
    if (toBackground) rotation = TextSnapQuarter(rotation);
    rotated = rotation > 0;
  } else if (std::fabs(xAxis) < 1 && std::fabs(yAxis) < 30) {
    // A level baseline with a y axis leaning less than 30 degrees is slanted text, as an
    // artificial italic gives, and counts as upright.
    rotation = 0;
  } else if (std::fabs(xAxis - yAxis) > 90) {
    // Axes this far apart have no useful mean. Mirrored text can give 0 and 180, whose mean of 90
    // would be wrong, so the baseline alone decides.
    rotation = TextRoundAngle(xAxis);
    if (toBackground) rotation = TextSnapQuarter(rotation);
  } else {
    rotated = true;
    double f = (xAxis + yAxis) / 2;
    if (f < 0) f += 360;
    rotation = TextRoundAngle(f);
  }
  // The root of the determinant is a single scale for both directions: a matrix that doubles x and
  // y has determinant 4 and scale 2.
  const double scale = std::sqrt(std::fabs(m[0] * m[3] - m[2] * m[1]));
  // Beyond this line rotated means text meant for the background, so without the option turned
  // text makes glyphs like any other.
  if (!toBackground) rotated = false;
  // A picture without text leaves the string to the glyphs, except for rotated text, which makes
  // no glyphs here and so has to stay in the picture.
  if (leaveOutText) {
    if (!rotated) return false;
    pdfDocument->backgroundContentPresent = true;
    pictureContent = true;
  }

  // Font size, horizontal scale and rise as a matrix. It is applied before the text matrix, so the
  // rise moves the glyph without disturbing the line.
  const double tfs[6] = {fontSize * th, 0, 0, fontSize, 0, gs.rise};
  const bool makeGlyphs = gs.renderMode != 3 && !rotated && !(page->tokenizer && page->tokenizer->tokensDone) &&
                          type3Depth == 0;
  const bool useClip = options.GetUseClippingPath();
  const bool expandLigatures = options.GetUnicodeExpandLigatures() != 0;
  const bool type3 = makeGlyphs && font->GetHelper() && font->GetHelper()->GetFontType() == 3;
  const std::uint32_t colour = gs.fillColour;
  bool clipPrepared = false;

  std::size_t i = 0;
  // A run of adjustments before the first string moves the text matrix once.
  {
    double sum = 0;
    bool any = false;
    for (; i < count && elements[i].isNumber; ++i) {
      sum += elements[i].number;
      any = true;
    }
    // Adjustments are in thousandths of the font size and count backwards: -500 at size 10 moves 5
    // forward. The character spacing is added once for the whole run.
    if (any) TextAdvance(textMatrix, (-sum / 1000 * fontSize + gs.charSpacing) * th);
  }
  Mosk::WString expansion;
  for (; i < count; ++i) {
    if (elements[i].isNumber) continue;
    std::string_view work = elements[i].codes;
    bool consumed = false;
    while (!work.empty()) {
      const std::int32_t size = font->GetCharCodeSize(work);
      // When the font reports no code, one byte is dropped without advancing the matrix; otherwise
      // work would never become empty.
      if (size <= 0) {
        work.remove_prefix(1);
        continue;
      }
      const std::size_t q = std::min<std::size_t>(static_cast<std::size_t>(size), work.size());
      double trm[6];
      double tfsTm[6];
      // Computed anew for each code, because textMatrix has moved since the last one. Elements 4
      // and 5 of trm are the glyph's origin on the page.
      TextMultiply(tfs, textMatrix, tfsTm);
      TextMultiply(tfsTm, ctm, trm);
      const double w = font->GetCharWidth_(work);

      std::uint16_t unicode = 0;
      // Several characters of one code (a glyph named by its components, as "T_h").
      bool several = false;
      if (actualTextActive && actualTextNext < actualText.size()) {
        // Each code takes one character of the replacement text, whatever its own meaning. Once
        // the text is used up, the remaining codes go back to the font's values.
        unicode = actualText[actualTextNext++];
      } else {
        unicode = font->GetUnicodeValue(work);
        several = makeGlyphs && font->GetUnicodeText(work, expansion);
      }
      unicode = ReplaceInvalidUnicodeChar(unicode, options);

      // Word spacing applies to a space coded as a single byte; a two-byte code that stands for a
      // space gets none.
      const double ws = q == 1 && work[0] == ' ' ? gs.wordSpacing : 0;
      double adjustment = 0;
      // The last code of a string takes the adjustments after it into its own advance. The flag
      // consumed keeps the loop after the string from applying them a second time.
      if (q >= work.size()) {
        for (std::size_t j = i + 1; j < count && elements[j].isNumber; ++j) adjustment += elements[j].number;
        consumed = true;
      }
      // A width of 0.5 with an adjustment of 100 at size 10, without spacing and unscaled, gives
      // (0.5 - 0.1) * 10 = 4.
      const double tx = ((w - adjustment / 1000) * fontSize + gs.charSpacing + ws) * th;

      if (makeGlyphs && unicode != 0) {
        // The characters come from the font when one code stands for several, otherwise from
        // splitting a ligature if the option asks for it, and failing both from the single value.
        // The result has at least one character, which the division by its size below relies on.
        if (!several) expansion.clear();
        if (expansion.empty() && (!expandLigatures ||
                                  !Mosk::DAL::Helpers::BasicFont::UnicodeSingleToMultiple(unicode, expansion) ||
                                  expansion.empty())) {
          expansion.assign(1, static_cast<char16_t>(unicode));
        }
        const double x0 = trm[4], y0 = trm[5];
        // Uses the width alone, without spacing or adjustments, so the glyph's box covers the
        // character and not the gap after it.
        const double advance = w * fontSize * th * scale;
        const double height = type3 ? th * advance : fontSize * th * scale;
        // Characters from one code share its advance evenly: two characters over an advance of 12
        // get 6 each, the second starting 6 further on.
        const double cw = advance / static_cast<double>(expansion.size());
        for (std::size_t j = 0; j < expansion.size(); ++j) {
          const double dj = cw * static_cast<double>(j);
          double x = x0 + dj, y = y0;
          double centreX = x + cw / 2, centreY = y - height / 2, boxWidth = std::fabs(cw),
                 boxHeight = std::fabs(height);
          if (rotation > 0) {
            const double r = rotation * kPi / 180;
            // Page space runs downwards: a turn of r degrees goes up the page.
            x = x0 + std::cos(r) * dj;
            y = y0 - std::sin(r) * dj;
            // The corner opposite the origin, along the baseline by cw and upwards by height. The
            // visibility test uses the upright box between the two corners; at 90 degrees its
            // width is the height of the glyph.
            const double x2 = x + cw * std::cos(r) - height * std::sin(r);
            const double y2 = y - (cw * std::sin(r) + height * std::cos(r));
            centreX = (x + x2) / 2;
            centreY = (y + y2) / 2;
            boxWidth = std::fabs(x - x2);
            boxHeight = std::fabs(y - y2);
          }
          // A code whose place or size lies beyond the float range makes no glyph.
          if (!TextFitsFloat(x) || !TextFitsFloat(y) || !TextFitsFloat(cw) || !TextFitsFloat(height) ||
              !TextFitsFloat(centreX) || !TextFitsFloat(centreY) || !TextFitsFloat(boxWidth) ||
              !TextFitsFloat(boxHeight)) {
            continue;
          }
          if (useClip) {
            // The clip cannot change within one call, so it is converted once, and not at all if
            // no glyph gets this far. A rectangle avoids polygon work for each glyph.
            if (!clipPrepared) {
              clipIsRectangle = Mosk::DAL::Rendering::ClipperAdaptor::AsRectangle(gs.clipPath, clipRectangle);
              clipPolygons.clear();
              if (!clipIsRectangle) clipPolygons = Mosk::DAL::Rendering::ClipperAdaptor::ToPolygons(gs.clipPath);
              clipPrepared = true;
            }
            if (!GlyphVisible(centreX, centreY, boxWidth, boxHeight)) continue;
          }
          if (!glyphs) throw Error(kDrawTJ, ERR_NOT_INITIALIZED, __LINE__);
          const char16_t character = expansion[j];
          glyphs->AddNewGlyph(character, static_cast<float>(x), static_cast<float>(y), static_cast<float>(cw),
                              static_cast<float>(height), colour, operatorCount, rotation, state->font);
          // Spaces are added as glyphs but not counted, so they have no weight in the choice of
          // the page's direction.
          if (character == u' ') continue;
          switch (rotation) {
            case 0:
              ++pdfPage->glyphsUpright;
              break;
            case 90:
              ++pdfPage->glyphs90;
              ++pdfPage->glyphsRotated;
              break;
            case 180:
              ++pdfPage->glyphs180;
              ++pdfPage->glyphsRotated;
              break;
            case 270:
              ++pdfPage->glyphs270;
              ++pdfPage->glyphsRotated;
              break;
            default:
              ++pdfPage->glyphsRotated;
              break;
          }
        }
      }
      // Reached for codes without a glyph too, such as those with Unicode 0, so the next code
      // starts in the right place.
      TextAdvance(textMatrix, tx);
      work.remove_prefix(q);
    }
    // Adjustments not merged into the string's last code move the text matrix one by one.
    std::size_t j = i + 1;
    // This matters when the string gave no last code to carry the adjustments, as with an empty
    // string.
    for (; j < count && elements[j].isNumber; ++j) {
      if (!consumed) TextAdvance(textMatrix, (-elements[j].number / 1000 * fontSize + gs.charSpacing) * th);
    }
    // Points at the last adjustment passed, so the loop's own increment lands on the next string.
    i = j - 1;
  }
  return true;
}

// Keeps a glyph when the visible part of its box reaches 30 percent of the box in width and in
// height. DrawOperator_TJ must have prepared clipIsRectangle and the matching clip data first.
bool Draw::GlyphVisible(double centreX, double centreY, double width, double height) {
  using Mosk::DAL::Rendering::ClipperAdaptor;
  // A combining mark has no advance of its own: it is seen where a narrow box at its place is,
  // rather than never.
  if (!(width > 0) && height > 0) width = 0.1 * height;
  const double left = centreX - width / 2, right = centreX + width / 2;
  const double top = centreY - height / 2, bottom = centreY + height / 2;
  if (clipIsRectangle) {
    // The intersection of two rectangles on Clipper's grid, as the polygon intersection
    // would give it.
    const double x1 = std::max(ClipperAdaptor::Snap(left), ClipperAdaptor::Snap(clipRectangle[0]));
    const double x2 = std::min(ClipperAdaptor::Snap(right), ClipperAdaptor::Snap(clipRectangle[2]));
    const double y1 = std::max(ClipperAdaptor::Snap(top), ClipperAdaptor::Snap(clipRectangle[1]));
    const double y2 = std::min(ClipperAdaptor::Snap(bottom), ClipperAdaptor::Snap(clipRectangle[3]));
    if (!(x2 > x1 && y2 > y1)) return false;
    // Of a box 10 wide, a visible strip of 3 is enough and one of 2 is not, even if the full
    // height shows.
    return x2 - x1 >= 0.3 * width && y2 - y1 >= 0.3 * height;
  }
  agg::path_storage box;
  box.move_to(left, top);
  box.line_to(right, top);
  box.line_to(right, bottom);
  box.line_to(left, bottom);
  box.close_polygon();
  agg::path_storage result;
  ClipperAdaptor::Intersect(clipPolygons, state->clipSet == 1, ClipperAdaptor::ToPolygons(box), result);
  std::int32_t vertices = 0;
  double previous[2] = {0, 0};
  double largestX = 0, largestY = 0;
  for (unsigned v = 0; v < result.total_vertices() && vertices < 4; ++v) {
    double x = 0, y = 0;
    const unsigned command = result.vertex(v, &x, &y);
    if (!agg::is_move_to(command) && !agg::is_line_to(command)) continue;
    // The first two edges of the result are measured, x and y apart. For a rectangle these are one
    // side in each direction, whichever comes first.
    if (vertices > 0 && vertices < 3) {
      largestX = std::max(largestX, std::fabs(x - previous[0]));
      largestY = std::max(largestY, std::fabs(y - previous[1]));
    }
    previous[0] = x;
    previous[1] = y;
    ++vertices;
  }
  // Fewer than three vertices enclose no area, so an empty intersection makes the glyph invisible.
  return vertices >= 3 && largestX >= 0.3 * width && largestY >= 0.3 * height;
}

// ---- marked content ----

void Draw::MarkContent(const Operator& op) {
  if (op.GetId() == Ops::kOperator_EMC) {
    // Any end of marked content drops the replacement, including the part not yet used, so it
    // cannot run on into later text.
    actualText.clear();
    actualTextNext = 0;
    actualTextActive = false;
    return;
  }
  if (op.GetId() == Ops::kOperator_BDC) DrawOperator_BDC(op);
}

void Draw::DrawOperator_BDC(const Operator& op) {
  // While a replacement still has unused characters, an inner BDC must not overwrite it.
  if (actualTextNext < actualText.size()) return;
  const auto& bdc = static_cast<const Ops::Operator_BDC&>(op);
  // Properties given by name are not looked up here; a replacement is taken from an inline
  // dictionary only.
  if (!bdc.propertiesName.empty()) return;
  const auto found = bdc.properties.find(std::string_view("ActualText"));
  if (found == bdc.properties.end() || !found->second) return;
  const Mosk::COS::ObjectPtr& value = found->second;
  if (!value->IsString()) return;
  const Mosk::String& bytes = value->GetString();
  actualText.clear();
  actualTextNext = 0;
  // Needs the two bytes of a byte order mark and something after them. The mark decides the order
  // of the bytes in each pair.
  if (bytes.size() > 2) {
    const auto byte = [&bytes](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const bool little = byte(0) == 0xFF && byte(1) == 0xFE;
    const bool big = byte(0) == 0xFE && byte(1) == 0xFF;
    if (little || big) {
      // The index stands on the second byte of each pair, so the first pair is bytes 2 and 3 and
      // an odd byte at the end is left out. FE FF 00 41 gives the one character 0x0041, the letter
      // A.
      for (std::size_t k = 3; k < bytes.size(); k += 2) {
        actualText.push_back(little ? static_cast<char16_t>(byte(k - 1) | byte(k) << 8)
                                    : static_cast<char16_t>(byte(k - 1) << 8 | byte(k)));
      }
    }
  }
  // A replacement with control characters is not trusted at all.
  if (std::any_of(actualText.begin(), actualText.end(), [](char16_t c) { return c < 32 && c != 9; })) {
    actualText.clear();
    return;
  }
  actualTextActive = true;
}

}  // namespace Velmora::Tolk::PDF
