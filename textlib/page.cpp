/*
 * Holds one page's checked font and borrowed text together with its geometry, and draws by
 * building a new Renderer for each call, so no glyph engine or path outlives a drawing.
 */
#include "textlib/page.h"

#include "textlib/error.h"
#include "textlib/renderer.h"

namespace Velmora::Fenn {

Page::Page(std::int32_t number, double width, double height, double left, double right, double top,
           double bottom, double lineGap, std::shared_ptr<Font> font, const std::u16string* text)
    : number_(number),
      width_(width),
      height_(height),
      left_(left),
      right_(right),
      top_(top),
      bottom_(bottom),
      lineGap_(lineGap),
      font_(std::move(font)),
      text_(text) {
  if (!font_ || !text_) throw Error(ERR_WRONG_PARAM, "Velmora::Fenn::Page::Page", __LINE__);
}

void Page::Render(const PixArray& pix, double pageX1, double pageX2, double pageY1, double pageY2,
                  double clipX1, double clipX2, double clipY1, double clipY2, std::int32_t rotation,
                  std::int32_t snapping, const std::shared_ptr<Event>& event, int /*flags*/,
                  const double* curveScale) const {
  // A null curve scale counts as 1.0.
  Renderer renderer(width_, height_, left_, right_, top_, bottom_, lineGap_, font_, *text_,
                    curveScale ? *curveScale : 1.0);
  // Renderer::Render wants a non-const PixArray. The copy points at the same memory, so the
  // drawing still lands in the caller's pixels.
  PixArray copy(pix);
  renderer.Render(copy, pageX1, pageX2, pageY1, pageY2, clipX1, clipX2, clipY1, clipY2, rotation, snapping,
                  event);
}

}  // namespace Velmora::Fenn
