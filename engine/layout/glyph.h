#pragma once
// One character drawn on a page, as page input hands it to layout analysis. Positions are in
// the page's top-down space: x to the right, y downwards, origin at the top-left corner of the
// page as shown, in page units.
#include <cstdint>
#include <memory>

namespace Velmora::Tolk {

class Font;

struct Glyph {
  // UTF-16 code unit after the font's Unicode mapping.
  std::uint16_t code = 0;
  // Left edge.
  float x = 0;
  // Advance on the page; the characters of one code that maps to several share its advance.
  float width = 0;
  // Baseline; the glyph's top is y - height.
  float y = 0;
  // Font size with the text and page scales applied.
  float height = 0;
  // The 1-based number of the content operator that showed the glyph, counted over the page
  // and its forms: every glyph of one operator shares it.
  std::int32_t order = 0;
  // Degrees: 0, 90, 180, 270 or another angle.
  std::int32_t rotation = 0;
  // Fill colour, ARGB.
  std::uint32_t colour = 0xff000000;
  // The font's underline flag when the glyph was collected.
  std::uint8_t isUnderlined = 0;
  // Empty for a glyph without a font.
  std::shared_ptr<Font> font;
};

}  // namespace Velmora::Tolk
