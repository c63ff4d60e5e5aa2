#pragma once
// One page of a plain-text document: its number, geometry, the document's font and its
// text, which stays inside the document (a page is valid only while its document lives).
#include <cstdint>
#include <memory>
#include <string>

#include "textlib/event.h"
#include "textlib/font.h"
#include "textlib/pixarray.h"

namespace Velmora::Fenn {

class Page {
 public:
  // A null font: ERR_WRONG_PARAM.
  Page(std::int32_t number, double width, double height, double left, double right, double top, double bottom,
       double lineGap, std::shared_ptr<Font> font, const std::u16string* text);
  virtual ~Page() = default;

  std::int32_t GetNumber() const { return number_; }
  double GetWidth() const { return width_; }
  double GetHeight() const { return height_; }
  double GetLeft() const { return left_; }
  double GetRight() const { return right_; }
  double GetTop() const { return top_; }
  double GetBottom() const { return bottom_; }
  double GetLineGap() const { return lineGap_; }
  const std::shared_ptr<Font>& GetFont() const { return font_; }
  const std::u16string& GetText() const { return *text_; }

  // Draws the page into `pix`: the page area (x1, x2, y1, y2, page points with y upward) is
  // mapped onto the whole array, turned by `rotation` degrees (a multiple of 90) and clipped
  // to the clip area; `snapping` says how the device clip box meets the pixel grid (1 in,
  // 2 out, 3 nearest). The event and `flags` are not consulted: a page is drawn in one pass.
  // The application passes the whole page twice, rotation 0, snapping 2 and a curve scale 2.
  void Render(const PixArray& pix, double pageX1, double pageX2, double pageY1, double pageY2, double clipX1,
              double clipX2, double clipY1, double clipY2, std::int32_t rotation, std::int32_t snapping,
              const std::shared_ptr<Event>& event, int flags, const double* curveScale) const;

 private:
  std::int32_t number_;
  double width_, height_;
  double left_, right_, top_, bottom_;
  double lineGap_;
  std::shared_ptr<Font> font_;
  const std::u16string* text_;
};

}  // namespace Velmora::Fenn
