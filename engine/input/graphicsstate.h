#pragma once
// The drawing state of the PDF page drawer: the current transformation into the page's
// top-down space, the clipping path, the colours and alphas, the line width and the text state.
// q pushes a copy of it, Q brings the copy back.
#include <cstdint>
#include <memory>

#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {
class Colors;
}

namespace Velmora::Mosk::Sarn {
class ColorSpace;
}

namespace Velmora::Tolk {
class Font;
}

namespace Velmora::Tolk::PDF {

class Page;

class GraphicsState {
 public:
  using ColorSpacePtr = Mosk::Sarn::SwapablePtr<Mosk::Sarn::ColorSpace>;

  // The state a drawing of `page` starts with: the transformation that maps the page's PDF
  // user space to its top-down space at the page's rotation, DeviceGray black for both colours,
  // an empty clipping path. `colours` (not owned) is the PDF document's colour management.
  GraphicsState(Mosk::DAL::Colors* colours, Page& page);
  // q's copy: every field, the clipping path vertex by vertex; the colours take their alpha
  // bytes from the alphas again.
  GraphicsState(const GraphicsState& other);
  GraphicsState& operator=(const GraphicsState&) = delete;
  virtual ~GraphicsState();

  // The colour with its alpha byte replaced by alpha × 255, truncated; alphas outside 0 to 1
  // are held to that range.
  static std::uint32_t WithAlpha(std::uint32_t colour, double alpha);
  void SetFillAlpha(double alpha);
  void SetStrokeAlpha(double alpha);
  // Whether what is filled in this state covers what lies under it: an opaque fill alpha (NaN
  // counts as 1), no soft mask and a blend mode that shows the fill alone (Normal, Compatible).
  // A translucent fill lets the text drawn before it show through.
  bool FillCovers() const;
  // The clipping path becomes the rectangle (0, 0)–(width, height) of page space, closed.
  void SetClipRectangle(double width, double height);

  // User space to page space: (x, y) goes to (sx·x + shx·y + tx, shy·x + sy·y + ty).
  agg::trans_affine ctm;
  agg::path_storage clipPath;
  // The fill type the clipping path is intersected with: 1 nonzero, 0 even-odd.
  std::int32_t clipSet = 1;
  Mosk::DAL::Colors* colours = nullptr;
  ColorSpacePtr strokeColourSpace;
  ColorSpacePtr fillColourSpace;
  // ARGB.
  std::uint32_t strokeColour = 0xff000000;
  std::uint32_t fillColour = 0xff000000;
  double charSpacing = 0;
  double wordSpacing = 0;
  // A fraction: 1 is 100 percent.
  double horizontalScale = 1;
  double leading = 0;
  std::shared_ptr<Velmora::Tolk::Font> font;
  // -1 until the first Tf.
  double fontSize = -1;
  std::int32_t renderMode = 0;
  // Text was shown in a clipping render mode since this state was saved: its glyphs clip.
  bool textClip = false;
  double rise = 0;
  double lineWidth = 1;
  double strokeAlpha = 1;
  double fillAlpha = 1;
  // Set by a graphics-state dictionary with a soft mask other than None.
  bool softMask = false;
  // Set by a graphics-state dictionary with a blend mode other than Normal and Compatible.
  bool blending = false;
};

// The transformation a drawing of `page` starts with, by the page's rotation.
agg::trans_affine InitialPageTransform(Page& page);

}  // namespace Velmora::Tolk::PDF
