#pragma once
// What the renderer's text drawing keeps beyond one string: the glyph engine and its cache,
// made on the first string a renderer shows and kept for the renderer's life.
#include <cstdint>

#include "pdf/render/glyphengine.h"

namespace Velmora::Mosk::DAL::Rendering {

class Renderer;

struct TextDrawing {
  GlyphEngine Engine;
  GlyphCacheHolder Cache{Engine};
  // How outlines are keyed. True: under the glyph's matrix without its position, and moved
  // into place when they are drawn, so that a glyph is found again wherever it is shown.
  // False: the position is part of the matrix and so of the cache signature, and a glyph is
  // found again only at the same place (every glyph of a page is prepared anew).
  bool PlaceByTranslation = true;
  // Strings left out because their font could not be used (no helper could be made for
  // it, or it needs a font program and has none).
  std::uint64_t SkippedStrings = 0;
};

// The renderer's text drawing, made on first use.
TextDrawing& TextDrawingOf(Renderer& renderer);

}  // namespace Velmora::Mosk::DAL::Rendering
