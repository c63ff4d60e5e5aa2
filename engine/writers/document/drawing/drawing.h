#pragma once
// The pieces of a DXF drawing page that need no writer: the page's file name, and the patching
// of a header template for the page.
#include <cstdint>
#include <string>

#include "engine/base/numbertext.h"

namespace Velmora::Tolk {

// The file of page `pageNumber` for the output path `path`: the path itself for a document of
// one page, else its folder, stem, "_", the page number and its extension.
std::u16string DrawingPagePath(const std::u16string& path, std::uint32_t documentPages, std::int32_t pageNumber);

// What a header template is patched with for one page.
struct DrawingHeaderPatch {
  // The handle seed: the next entity handle plus one, in decimal digits.
  std::int64_t seed = 0;
  bool millimetres = true;
  // Drawing units per point, and the offsets of the drawing.
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;
  // Page size in whole points.
  std::int32_t pageWidth = 0;
  std::int32_t pageHeight = 0;
  // Where the viewport record must start for its numbers to be patched: 7181 in "Header",
  // 7614 in "Header18".
  std::size_t viewportAt = 0;
};

// Patches `header` in place: the handle seed over its eight-character field, the units digit to
// inches when `millimetres` is off, and the viewport's centre and height. Each place is patched
// only where the template holds it at its expected offset; a number is written only where it
// fits its field. A seed of more than eight digits: ERR_UNKNOWN.
void PatchDrawingHeader(std::string& header, const DrawingHeaderPatch& patch);

}  // namespace Velmora::Tolk
