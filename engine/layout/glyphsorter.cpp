#include "engine/layout/glyphsorter.h"

#include "engine/base/error.h"
#include "engine/input/font.h"

namespace Velmora::Tolk {

GlyphSorter::GlyphSorter() : glyphs(std::make_shared<GlyphList>()) {}

GlyphSorter::~GlyphSorter() {
  if (glyphs) glyphs->clear();
}

GlyphIterator GlyphSorter::AddNewGlyph(std::uint16_t code, float x, float y, float width, float height,
                                       std::uint32_t colour, std::int32_t order, std::int32_t rotation,
                                       std::shared_ptr<Font> font) {
  if (!glyphs) throw Error("Velmora::Tolk::GlyphSorter::AddNewGlyph", ERR_NOT_INITIALIZED, __LINE__);
  // The extents compare the float with the integer and keep the truncated value. NaN never
  // compares larger, and values beyond 32 bits are held at the integer range.
  const auto truncated = [](float v) {
    if (v >= 2147483647.0f) return std::int32_t{2147483647};
    return static_cast<std::int32_t>(v);
  };
  if (static_cast<float>(maxX) < x) maxX = truncated(x);
  if (static_cast<float>(maxY) < y) maxY = truncated(y);
  Glyph glyph;
  glyph.code = code;
  glyph.x = x;
  glyph.y = y;
  glyph.width = width;
  glyph.height = height;
  glyph.colour = colour;
  glyph.order = order;
  glyph.rotation = rotation;
  glyph.isUnderlined = font && font->isUnderlined ? 1 : 0;
  glyph.font = std::move(font);
  glyphs->push_back(std::move(glyph));
  return GlyphIterator(glyphs, std::prev(glyphs->end()));
}

void GlyphSorter::DeleteGlyphs() {
  if (!glyphs) throw Error("Velmora::Tolk::GlyphSorter::DeleteGlyphs", ERR_NOT_INITIALIZED, __LINE__);
  glyphs->clear();
}

}  // namespace Velmora::Tolk
