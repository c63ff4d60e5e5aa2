#pragma once
// The renderer's record of the current graphics state. It has value semantics: copying it
// copies every member, and typed-object pointers are shared by reference count.
//
// The clip is the one member that is not copied deeply: the polygons of ClipPath are
// immutable and shared between the saved states of q until one of them intersects a new
// clip, which builds a fresh polygon set (so q costs the same whatever the clip's size).
#include <cstdint>
#include <memory>
#include <vector>

#include <agg_path_storage.h>

#include "pdf/geometry/matrix.h"
#include "pdf/memory.h"
#include "pdf/render/pixelformats.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class ColorSpace;
class Dictionary_Font;
class Dictionary_Pattern_Type2;
class Function;
class Stream_Pattern_Type1;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL::Rendering {

// Closed polygons in device coordinates (pixels, y up).
using ClipPolygons = agg::path_storage;
using ClipPathPtr = std::shared_ptr<const ClipPolygons>;

// A list of reals that copies share until one of them is given a new list: the dash array,
// which a file may make as long as it likes, costs nothing to save with q.
class SharedReals {
 public:
  using List = std::vector<double>;
  using const_iterator = List::const_iterator;

  SharedReals() = default;
  SharedReals(List values) { *this = std::move(values); }
  SharedReals& operator=(List values) {
    if (values.empty()) {
      list_.reset();
    } else {
      list_ = std::make_shared<const List>(std::move(values));
    }
    return *this;
  }
  template <class It>
  void assign(It first, It last) {
    *this = List(first, last);
  }
  void clear() { list_.reset(); }

  const List& Get() const { return list_ ? *list_ : Empty(); }
  operator const List&() const { return Get(); }
  std::size_t size() const { return Get().size(); }
  bool empty() const { return Get().empty(); }
  double operator[](std::size_t i) const { return Get()[i]; }
  double front() const { return Get().front(); }
  double back() const { return Get().back(); }
  const double* data() const { return Get().data(); }
  const_iterator begin() const { return Get().begin(); }
  const_iterator end() const { return Get().end(); }
  friend bool operator==(const SharedReals& x, const List& y) { return x.Get() == y; }

 private:
  static const List& Empty() {
    static const List empty;
    return empty;
  }
  std::shared_ptr<const List> list_;
};

// Rendering intents, as ri and the ExtGState's RI name them.
inline constexpr std::int32_t kIntentAbsoluteColorimetric = 0;
inline constexpr std::int32_t kIntentRelativeColorimetric = 1;
inline constexpr std::int32_t kIntentSaturation = 2;
inline constexpr std::int32_t kIntentPerceptual = 3;

class GraphicsState {
 public:
  GraphicsState();
  GraphicsState(const GraphicsState&) = default;
  GraphicsState& operator=(const GraphicsState&) = default;
  GraphicsState(GraphicsState&&) = default;
  GraphicsState& operator=(GraphicsState&&) = default;
  ~GraphicsState() = default;

  // Every member back to its default: the clip empty (not active), typed pointers released,
  // vectors emptied.
  void Reset();

  // A clip path of the rectangle (0, 0)–(width, height), closed, not active.
  void SetClipRectangle(double width, double height);

  Matrix CTM;  // user space to device pixels
  ClipPathPtr ClipPath;  // never null after construction; empty polygons clip everything away
  bool ClipActive = false;  // a clipping path has been intersected into ClipPath

  Sarn::SwapablePtr<Sarn::ColorSpace> StrokeColorSpace;
  Sarn::SwapablePtr<Sarn::ColorSpace> FillColorSpace;
  std::vector<double> StrokeColor;  // converted to the output format: 1, 3 or 4 components in 0..1
  Sarn::SwapablePtr<Sarn::Stream_Pattern_Type1> StrokeTilingPattern;
  Sarn::SwapablePtr<Sarn::Dictionary_Pattern_Type2> StrokeShadingPattern;
  std::vector<double> FillColor;
  Sarn::SwapablePtr<Sarn::Stream_Pattern_Type1> FillTilingPattern;
  Sarn::SwapablePtr<Sarn::Dictionary_Pattern_Type2> FillShadingPattern;

  double CharSpacing = 0;
  double WordSpacing = 0;
  double HorizontalScaling = 1.0;
  double Leading = 0;
  Sarn::SwapablePtr<Sarn::Dictionary_Font> Font;
  double FontSize = 0;
  std::int32_t TextRenderingMode = 0;
  double TextRise = 0;

  double LineWidth = 1.0;
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double MiterLimit = 10.0;
  SharedReals DashArray;  // shared between saved states until d or gs /D replaces it
  double DashPhase = 1.0;  // no effect while DashArray is empty

  std::int32_t RenderingIntent = kIntentRelativeColorimetric;
  bool StrokeOverprint = false;
  bool FillOverprint = false;
  bool OverprintMode = false;
  Sarn::SwapablePtr<Sarn::Function> BlackGeneration;
  bool BlackGenerationDefault = true;
  Sarn::SwapablePtr<Sarn::Function> UndercolorRemoval;
  bool UndercolorRemovalDefault = true;
  std::uint8_t Flatness = 1;
  // Constant alpha of stroking (CA) and of everything else (ca), 0..1.
  double StrokeAlpha = 1.0;
  double FillAlpha = 1.0;
  // The blend mode (BM); the modes the renderer does not paint are Normal.
  BlendMode Blend = BlendMode::Normal;
};

}  // namespace Velmora::Mosk::DAL::Rendering
