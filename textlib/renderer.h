#pragma once
// Draws the text of one page into a pixel array: black, anti-aliased, on white paper, the
// page area mapped onto the whole array and turned by a multiple of 90 degrees.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "textlib/event.h"
#include "textlib/font.h"
#include "textlib/glyphengine.h"
#include "textlib/pixarray.h"

namespace Velmora::Fenn {

class Renderer {
 public:
  // Page points to device pixels: x' = sx x + shx y + tx, y' = shy x + sy y + ty, device y
  // counting rows from the array's first row as the stride addresses it (the bottom of the
  // image for the usual negative stride).
  struct Transform {
    double sx, shy, shx, sy, tx, ty;
    void Apply(double& x, double& y) const {
      const double px = x;
      x = sx * px + shx * y + tx;
      y = shy * px + sy * y + ty;
    }
  };
  struct Vertex {
    double x, y;
    unsigned cmd;  // an agg path command
  };
  struct Box {
    double left, bottom, right, top;
  };

  Renderer(double pageWidth, double pageHeight, double left, double right, double top, double bottom,
           double lineGap, std::shared_ptr<Font> font, const std::u16string& text, double curveScale);
  virtual ~Renderer() = default;

  // Errors: an empty page or clip area, or a rotation that is not a multiple of 90:
  // ERR_WRONG_PARAM; an unknown pixel format: ERR_NOT_IMPLEMENTED; FreeType refusing the
  // glyph size: ERR_UNKNOWN. A failure before painting leaves the array untouched.
  void Render(PixArray& pix, double pageX1, double pageX2, double pageY1, double pageY2, double clipX1,
              double clipX2, double clipY1, double clipY2, std::int32_t rotation, std::int32_t snapping,
              const std::shared_ptr<Event>& event);

  // The rotation brought into 0, 90, 180 or 270; other angles: ERR_WRONG_PARAM.
  static std::int32_t NormalizeRotation(std::int32_t rotation);
  // The mapping of the page area onto a width x height array at a normalised rotation.
  static Transform PageTransform(double pageX1, double pageX2, double pageY1, double pageY2,
                                 std::int32_t rotation, std::int32_t width, std::int32_t height);
  // The clip area (already inside the page area) in device pixels, snapped by `mode`: 1 in
  // to whole pixels, 2 out, 3 to the nearest (halves away from zero), others unchanged.
  static Box DeviceClipBox(const Transform& t, double clipX1, double clipX2, double clipY1, double clipY2,
                           std::int32_t mode);

 private:
  void FillPath(PixArray& pix, const Transform& t, const Box& clip);

  double pageWidth_, pageHeight_;
  double left_, right_, top_, bottom_;
  double lineGap_;
  std::shared_ptr<Font> font_;
  const std::u16string& text_;
  double curveScale_;
  GlyphEngine engine_;
  std::vector<Vertex> pagePath_;  // every glyph outline of the page, in page units
};

}  // namespace Velmora::Fenn
