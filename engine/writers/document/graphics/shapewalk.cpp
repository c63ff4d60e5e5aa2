// The page walk's entries for shapes: where the cursors start on a page, and which call of the
// shape writer each place of the walk makes.
#include <algorithm>
#include <cmath>

#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/writers/document/graphics/shapeorder.h"
#include "engine/writers/document/pdf2document.h"

namespace Velmora::Tolk {

void PDF2Document::StartPageShapes() {
  shapeCursor = {};
  zoneShapeCursor = {};
  zoneShapeWalk = 0;
  clipCursor = 0;
  nextShapeBand = 0;
  if (!page) return;
  page->shapeBands.clear();
  shapeCursor = page->firstShape;
  const Options& options = document->GetOptions();
  if ((WritesRtf() || docx) && document->vectorGraphicsAsShapes && options.GetAnchorVGrToPar() &&
      !shapeCursor.IsEnd()) {
    SortShapesIntoBands(shapeCursor, page->shapeBands);
    // The walk of a later conversion of the page starts where this one does.
    page->firstShape = shapeCursor;
  }
}

void PDF2Document::WriteWalkShapes(std::int32_t stopOrder, std::int32_t zone, Token* chain) {
  if (!page || (shapeCursor.IsEnd() && zone != 1 && zone != 2)) return;
  const Options& options = document->GetOptions();
  // Shapes anchored to paragraphs stand against the paragraph written last.
  paragraphAnchorY = static_cast<std::int32_t>(std::clamp(lastLineY + savedDescent, -1.0e9, 1.0e9));
  // DOCX shapes wait in the pending drawings for their paragraph; those of the header and
  // footer go into their parts.
  std::string* target = docx ? &pendingDrawing : nullptr;
  if (docx && (zone == 1 || zone == 2)) target = zone == 1 ? &docxHeader : &docxFooter;
  if (zone == 1 || zone == 2) {
    // The header and footer each take their shapes in a walk of their own over the page.
    if (zoneShapeWalk != zone) {
      zoneShapeCursor = page->firstShape;
      zoneShapeWalk = zone;
    }
    WriteShapes(zoneShapeCursor, stopOrder, nullptr, false, -1, docx, target, zone, nullptr);
    return;
  }
  if (zone == 0 && options.GetAnchorVGrToPar()) {
    WriteShapeBandsAbove(shapeCursor, currentY + 100, docx, chain);
    return;
  }
  // Body shapes leave the header's and footer's to them.
  WriteShapes(shapeCursor, stopOrder, nullptr, false, -1, docx, target, 0, chain);
}

}  // namespace Velmora::Tolk
