/*
 * Sets up the state that a page's drawing starts from, copies it, and keeps the alpha byte of each
 * colour in step with the alpha stored beside it. Both alpha setters and the copy constructor go
 * through WithAlpha, so a colour stored without its alpha byte gets it at the next copy. The start
 * transformation and SetClipRectangle work towards the same top-down page space.
 */
#include "engine/input/graphicsstate.h"

#include <cmath>

#include "engine/input/font.h"
#include "engine/input/pdfpage.h"
#include "pdf/typed/resources/colorspace.h"

namespace Velmora::Tolk::PDF {

// The unit u multiplies only the user coordinates; origin and size are added as they stand. At
// rotation 0 with u = 1, origin (0,0) and height 792, the point (0,792) goes to (0,0). A rotation
// other than the four listed gives the identity.
agg::trans_affine InitialPageTransform(Page& page) {
  const double u = page.GetUserUnit();
  const double ox = page.originX;
  const double oy = page.originY;
  const double w = page.width;
  const double h = page.height;
  switch (page.GetPageRotation()) {
    case 0:
      return agg::trans_affine(u, 0, 0, -u, -ox, oy + h);
    case 90:
      return agg::trans_affine(0, u, u, 0, -oy, -ox);
    case 180:
      return agg::trans_affine(-u, 0, 0, u, ox + w, -oy);
    case 270:
      return agg::trans_affine(0, -u, -u, 0, oy + h, ox + w);
    default:
      return agg::trans_affine();
  }
}

GraphicsState::GraphicsState(Mosk::DAL::Colors* colours_, Page& page)
    : ctm(InitialPageTransform(page)), colours(colours_) {
  strokeColourSpace = ColorSpacePtr(new Mosk::Sarn::ColorSpace(Mosk::Sarn::ColorSpace::kDeviceGray));
  fillColourSpace = strokeColourSpace;
}

GraphicsState::GraphicsState(const GraphicsState& other)
    : ctm(other.ctm),
      clipPath(other.clipPath),
      clipSet(other.clipSet),
      colours(other.colours),
      strokeColourSpace(other.strokeColourSpace),
      fillColourSpace(other.fillColourSpace),
      strokeColour(other.strokeColour),
      fillColour(other.fillColour),
      charSpacing(other.charSpacing),
      wordSpacing(other.wordSpacing),
      horizontalScale(other.horizontalScale),
      leading(other.leading),
      font(other.font),
      fontSize(other.fontSize),
      renderMode(other.renderMode),
      textClip(other.textClip),
      rise(other.rise),
      lineWidth(other.lineWidth),
      strokeAlpha(other.strokeAlpha),
      fillAlpha(other.fillAlpha),
      softMask(other.softMask),
      blending(other.blending) {
  strokeColour = WithAlpha(strokeColour, strokeAlpha);
  fillColour = WithAlpha(fillColour, fillAlpha);
}

GraphicsState::~GraphicsState() = default;

std::uint32_t GraphicsState::WithAlpha(std::uint32_t colour, double alpha) {
  // NaN fails both tests and counts as opaque.
  if (!(alpha >= 0)) alpha = std::isnan(alpha) ? 1 : 0;
  // The range is enforced before the conversion to an integer; 0.5 gives 127, the byte 0x7f.
  if (alpha > 1) alpha = 1;
  const auto byte = static_cast<std::uint32_t>(alpha * 255);
  return (colour & 0x00ffffffu) | (byte << 24);
}

// The NaN test agrees with WithAlpha, which makes such a fill opaque.
bool GraphicsState::FillCovers() const {
  return (fillAlpha >= 1 || std::isnan(fillAlpha)) && !softMask && !blending;
}

void GraphicsState::SetFillAlpha(double alpha) {
  fillAlpha = alpha;
  fillColour = WithAlpha(fillColour, alpha);
}

void GraphicsState::SetStrokeAlpha(double alpha) {
  strokeAlpha = alpha;
  strokeColour = WithAlpha(strokeColour, alpha);
}

void GraphicsState::SetClipRectangle(double width, double height) {
  clipPath.remove_all();
  clipPath.move_to(0, 0);
  clipPath.line_to(width, 0);
  clipPath.line_to(width, height);
  clipPath.line_to(0, height);
  clipPath.close_polygon();
  clipSet = 1;
}

}  // namespace Velmora::Tolk::PDF
