#pragma once
// The glyph collection of the page being drawn: every glyph in drawing order until the page
// pass puts them in reading order and feeds them to the page's layout analyser. It lives for
// one drawing and belongs to the page drawer.
#include <cstdint>
#include <list>
#include <memory>

#include "engine/base/iterator.h"
#include "engine/layout/glyph.h"

namespace Velmora::Tolk {

using GlyphList = std::list<Glyph>;

template <>
struct IteratorListName<GlyphList> {
  static constexpr const char* value =
      "class std::list<class Velmora::Tolk::Glyph,class std::allocator<class Velmora::Tolk::Glyph> >";
};

// A position in the glyph list; it keeps the list reachable only while the list lives.
using GlyphIterator = Iterator<GlyphList>;

class GlyphSorter {
 public:
  GlyphSorter();
  ~GlyphSorter();
  GlyphSorter(const GlyphSorter&) = delete;
  GlyphSorter& operator=(const GlyphSorter&) = delete;

  // Appends one glyph and answers its position. Without a list: ERR_NOT_INITIALIZED.
  GlyphIterator AddNewGlyph(std::uint16_t code, float x, float y, float width, float height,
                            std::uint32_t colour, std::int32_t order, std::int32_t rotation,
                            std::shared_ptr<Font> font);
  // Empties the list; the extents stay. Without a list: ERR_NOT_INITIALIZED.
  void DeleteGlyphs();

  // The largest glyph x and baseline seen, truncated towards zero; -10000 before any glyph.
  std::int32_t maxX = -10000;
  std::int32_t maxY = -10000;
  std::shared_ptr<GlyphList> glyphs;
};

}  // namespace Velmora::Tolk
