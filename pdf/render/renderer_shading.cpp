// Shadings of the renderer: the sh operator and DrawShading, which also paints shading
// patterns. DrawShading limits the painted area by the shading's BBox and paints the
// function-based (1), axial (2) and radial (3) shadings here; the meshes (4 to 7) go to
// DrawMeshShading.
//
// Axial and radial shadings evaluate their function 1024 times into a colour table; per
// pixel only the gradient value is computed, in 1/16 units of a gradient space, and looked
// up. Function-based shadings evaluate the function for every painted pixel, a span at a time.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/error.h"
#include "pdf/functions/functions.h"
#include "pdf/render/pathgeometry.h"
#include "pdf/render/renderer.h"
#include "pdf/render/shadingsupport.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/shading.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

constexpr const char* kOperatorSh = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_sh";
constexpr const char* kRendererShadingDrawShading = "Velmora::Mosk::DAL::Rendering::Renderer::DrawShading";

constexpr int kRendererShadingTableSize = 1024;
// Gradient values (1/16 units) are kept within this range, so that their products with the
// table size and the radial function's squares stay exact enough in 64-bit integers and
// doubles.
constexpr double kGradientLimit = 1e12;

double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// A value in 1/16 units as a bounded integer; NaN becomes 0.
std::int64_t Sixteenths(double v) {
  const double scaled = RoundHalfAway(v * 16);
  if (!(scaled == scaled)) return 0;
  return static_cast<std::int64_t>(std::clamp(scaled, -kGradientLimit, kGradientLimit));
}

template <class Color>
using ColorTable = std::array<Color, kRendererShadingTableSize>;

// The parametric range [t0 t1] of an axial or radial shading: its Domain, [0 1] when the
// Domain is missing, short or not finite.
std::pair<double, double> ParametricRange(const Sarn::Shading& shading) {
  if (shading.Domain.size() >= 2 && std::isfinite(shading.Domain[0]) && std::isfinite(shading.Domain[1])) {
    return {shading.Domain[0], shading.Domain[1]};
  }
  return {0.0, 1.0};
}

// The colour table of an axial or radial shading: start and end extension flags, reversal
// and the inner fraction of a radial shading whose inner circle is extended to a point. The
// table runs from t0 to t1 of the shading's Domain.
template <class Color>
void BuildShadingColorTable(const Renderer& r, ColorTable<Color>& table, bool extendStart, bool extendEnd,
                            bool reverse, const Sarn::Shading& shading, const ShadingFunctions& functions,
                            double inner) {
  const Sarn::SwapablePtr<Sarn::ColorSpace>& space = shading.ColorSpace;
  const auto [t0, t1] = ParametricRange(shading);
  if (!(inner > 0 && inner < 1)) inner = 0;
  int lead = 0;
  if (extendStart && inner != 0)
    lead = std::clamp(static_cast<int>(std::floor(kRendererShadingTableSize * inner)), 0,
                      kRendererShadingTableSize - 1);
  std::vector<double> t(kRendererShadingTableSize, t0);
  for (int p = 0; lead + p < kRendererShadingTableSize; ++p)
    t[lead + p] = t0 + (t1 - t0) * (p / (kRendererShadingTableSize - kRendererShadingTableSize * inner));
  const std::uint32_t components = r.Colors->GetNumberOfComponents(space);
  std::vector<double> values(std::size_t{kRendererShadingTableSize} * components, 0.0);
  EvaluateShadingFunctions(*r.Functions, functions, t.data(), kRendererShadingTableSize, 1, components,
                           values.data());
  std::vector<double> converted;
  ConvertShadingColors(r, space, values.data(), kRendererShadingTableSize, converted);
  const std::size_t channels = converted.size() / kRendererShadingTableSize;
  ColorTable<Color> built;
  for (int i = 0; i < kRendererShadingTableSize; ++i)
    built[i] = ShadingPixel<Color>(converted.data() + i * channels);
  if (reverse) {
    for (int i = 0; i < lead; ++i) table[i] = built[kRendererShadingTableSize - 1];
    for (int j = 0; lead + j < kRendererShadingTableSize; ++j)
      table[lead + j] = built[kRendererShadingTableSize - 1 - j];
  } else {
    table = built;
  }
  if ((extendStart && inner != 0) || (!extendStart && inner == 0)) table[0] = TransparentPixel<Color>();
  if (!extendEnd) table[kRendererShadingTableSize - 1] = TransparentPixel<Color>();
}

// The table index of a gradient value g (1/16 units) over the range d1 .. d1 + span.
int TableIndex(std::int64_t g, std::int64_t d1, std::int64_t span) {
  const std::int64_t index = (g - d1) * kRendererShadingTableSize / span;
  return static_cast<int>(std::clamp<std::int64_t>(index, 0, kRendererShadingTableSize - 1));
}

// The gradient space point of device pixel centres along a span: a start and a step.
struct SpanWalk {
  SpanWalk(const Matrix& inverse, int x, int y) {
    inverse.Apply(x + 0.5, y + 0.5, px, py);
    dx = inverse.a;
    dy = inverse.b;
  }
  double px, py, dx, dy;
};

// A gradient coordinate in 1/16 units, as AGG's interpolators give them: the coordinate at
// 1/256, shifted down by four bits.
std::int64_t GradientCoordinate(double v) {
  const double at256 = RoundHalfAway(v * 256);
  if (!(at256 == at256)) return 0;
  const auto fixed = static_cast<std::int64_t>(std::clamp(at256, -kGradientLimit * 16, kGradientLimit * 16));
  return fixed >> 4;
}

// Axial: the gradient value is the x coordinate of the gradient space.
template <class Color>
class AxialSpan {
 public:
  AxialSpan(const ColorTable<Color>& table, const Matrix& inverse, std::int64_t d1, std::int64_t d2)
      : table_(table), inverse_(inverse), d1_(d1), span_(std::max<std::int64_t>(1, d2 - d1)) {}
  void prepare() {}
  void generate(Color* span, int x, int y, unsigned len) {
    SpanWalk walk(inverse_, x, y);
    for (unsigned i = 0; i < len; ++i) {
      const double gx = walk.px + walk.dx * i;
      span[i] = table_[TableIndex(GradientCoordinate(gx), d1_, span_)];
    }
  }

 private:
  const ColorTable<Color>& table_;
  Matrix inverse_;
  std::int64_t d1_, span_;
};

// The radius (1/16 units) of the circle through a point of a radial shading.
class RadialShadingFunction {
 public:
  RadialShadingFunction(double x0, double y0, double r0, double x1, double y1, double r1, bool extendOuter)
      : x0_(Sixteenths(x0)),
        y0_(Sixteenths(y0)),
        r0_(Sixteenths(r0)),
        x1_(Sixteenths(x1)),
        y1_(Sixteenths(y1)),
        r1_(Sixteenths(r1)),
        extendOuter_(extendOuter) {
    const double dx = double(x1_ - x0_), dy = double(y1_ - y0_);
    if (double(r0_) * double(r0_) - dx * dx - dy * dy == 0) --r0_;
    if (double(r1_) * double(r1_) - dx * dx - dy * dy == 0) ++r1_;
    dx_ = dx;
    dy_ = dy;
    dr_ = double(r1_ - r0_);
    a_ = dx_ * dx_ + dy_ * dy_ - dr_ * dr_;
    nested_ = std::sqrt(dx_ * dx_ + dy_ * dy_) < std::fabs(dr_);
  }

  // False where the point lies on no circle of the shading (no real root, or A = 0).
  bool Calculate(std::int64_t x, std::int64_t y, std::int64_t& radius) const {
    if (a_ == 0) return false;
    const double px = double(x - x0_), py = double(y - y0_), r0 = double(r0_);
    const double b = -2 * (px * dx_ + py * dy_ + r0 * dr_);
    const double c = px * px + py * py - r0 * r0;
    const double discriminant = b * b - 4 * a_ * c;
    if (!(discriminant >= 0)) return false;
    const double root = std::sqrt(discriminant);
    const double s1 = (-b + root) / (2 * a_), s2 = (-b - root) / (2 * a_);
    const double larger = s2 > s1 ? s2 : s1, smaller = s2 < s1 ? s2 : s1;
    double s;
    if (extendOuter_) {
      s = larger;
    } else if (!nested_) {
      const double qx = double(x - x1_), qy = double(y - y1_), r1 = double(r1_);
      s = qx * qx + qy * qy <= r1 * r1 ? smaller : larger;
    } else {
      s = r1_ > r0_ ? larger : smaller;
    }
    const double value = RoundHalfAway(double(r0_) * (1 - s) + double(r1_) * s);
    if (!(value == value)) return false;
    radius = static_cast<std::int64_t>(std::clamp(value, -kGradientLimit, kGradientLimit));
    return true;
  }

 private:
  std::int64_t x0_, y0_, r0_, x1_, y1_, r1_;
  bool extendOuter_;
  double dx_ = 0, dy_ = 0, dr_ = 0, a_ = 0;
  bool nested_ = false;
};

template <class Color>
class RadialSpan {
 public:
  RadialSpan(const ColorTable<Color>& table, const Matrix& inverse, const RadialShadingFunction& function,
             std::int64_t d1, std::int64_t d2)
      : table_(table), inverse_(inverse), function_(function), d1_(d1), span_(std::max<std::int64_t>(1, d2 - d1)) {}
  void prepare() {}
  void generate(Color* span, int x, int y, unsigned len) {
    SpanWalk walk(inverse_, x, y);
    for (unsigned i = 0; i < len; ++i) {
      std::int64_t radius = 0;
      if (function_.Calculate(GradientCoordinate(walk.px + walk.dx * i), GradientCoordinate(walk.py + walk.dy * i),
                              radius)) {
        span[i] = table_[TableIndex(radius, d1_, span_)];
      } else {
        span[i] = TransparentPixel<Color>();
      }
    }
  }

 private:
  const ColorTable<Color>& table_;
  Matrix inverse_;
  const RadialShadingFunction& function_;
  std::int64_t d1_, span_;
};

// Function-based: the pixel centre mapped into the shading's space (through the inverse of
// CTM and of the shading's Matrix) is the function's input where it lies inside Domain.
template <class Color>
class FunctionSpan {
 public:
  FunctionSpan(const Renderer& r, const Sarn::Shading& shading, const Matrix& inverse)
      : renderer_(r), space_(shading.ColorSpace), inverse_(inverse) {
    functions_.Single = shading.Function;
    if (shading.Domain.size() == 4) {
      domain_[0] = std::min(shading.Domain[0], shading.Domain[1]);
      domain_[1] = std::max(shading.Domain[0], shading.Domain[1]);
      domain_[2] = std::min(shading.Domain[2], shading.Domain[3]);
      domain_[3] = std::max(shading.Domain[2], shading.Domain[3]);
    }
    components_ = r.Colors->GetNumberOfComponents(space_);
  }
  void prepare() {}
  void generate(Color* span, int x, int y, unsigned len) {
    inputs_.clear();
    inside_.assign(len, false);
    const SpanWalk walk(inverse_, x, y);
    for (unsigned i = 0; i < len; ++i) {
      const double u = walk.px + walk.dx * i, v = walk.py + walk.dy * i;
      if (u >= domain_[0] && u <= domain_[1] && v >= domain_[2] && v <= domain_[3]) {
        inside_[i] = true;
        inputs_.push_back(u);
        inputs_.push_back(v);
      }
      span[i] = TransparentPixel<Color>();
    }
    const auto count = static_cast<std::uint32_t>(inputs_.size() / 2);
    if (count == 0) return;
    values_.assign(std::size_t{count} * components_, 0.0);
    EvaluateShadingFunctions(*renderer_.Functions, functions_, inputs_.data(), count, 2, components_,
                             values_.data());
    ConvertShadingColors(renderer_, space_, values_.data(), count, converted_);
    const std::size_t channels = converted_.size() / count;
    std::size_t k = 0;
    for (unsigned i = 0; i < len; ++i) {
      if (inside_[i]) span[i] = ShadingPixel<Color>(converted_.data() + channels * k++);
    }
  }

 private:
  const Renderer& renderer_;
  Sarn::SwapablePtr<Sarn::ColorSpace> space_;
  ShadingFunctions functions_;
  Matrix inverse_;
  double domain_[4] = {0, 1, 0, 1};
  std::uint32_t components_ = 0;
  std::vector<double> inputs_, values_, converted_;
  std::vector<bool> inside_;
};

// The inverse of a matrix from some space to the device, or false when it has none.
bool InvertToDevice(const Matrix& toDevice, Matrix& inverse) {
  if (!toDevice.IsFinite() || toDevice.IsSingular()) return false;
  try {
    inverse = toDevice.Inverted();
  } catch (const Error&) {
    return false;
  }
  return inverse.IsFinite();
}

Matrix Scale(double s) { return Matrix(s, 0, 0, s, 0, 0); }

template <class Pipeline>
void PaintAxial(Renderer& r, Pipeline& pipeline, ShadingArea& area, const Sarn::Shading& shading,
                const ShadingFunctions& functions) {
  using Color = typename Pipeline::ColorType;
  const double x0 = shading.Coords[0], y0 = shading.Coords[1], x1 = shading.Coords[2], y1 = shading.Coords[3];
  const double len = x1 != x0 ? std::fabs(x1 - x0) : std::fabs(y1 - y0);
  // Two points that coincide span no axis: nothing is painted.
  if (!(len > 0) || !std::isfinite(len)) return;
  const double dist = std::hypot(x1 - x0, y1 - y0);
  double angle;
  if (x1 != x0) {
    angle = std::atan2(y1 - y0, x1 - x0);
  } else {
    angle = y1 > y0 ? M_PI / 2 : -M_PI / 2;
  }
  const double cs = std::cos(angle), sn = std::sin(angle);
  const Matrix gradient = Scale(dist / len) * Matrix(cs, sn, -sn, cs, 0, 0) * Matrix(1, 0, 0, 1, 100 * x0, 100 * y0) *
                          Scale(0.01) * r.State.CTM;
  Matrix inverse;
  if (!InvertToDevice(gradient, inverse)) return;
  if (!functions.Present())
    throw Error(ERR_PDF_SYNTAX, kRendererShadingDrawShading, __LINE__, 0, "no function");
  ColorTable<Color> table;
  BuildShadingColorTable(r, table, shading.Extend[0], shading.Extend[1], false, shading, functions, 0);
  AxialSpan<Color> generator(table, inverse, Sixteenths(0), Sixteenths(100 * len));
  area.Render(pipeline.Base, generator);
}

template <class Pipeline>
void PaintRadial(Renderer& r, Pipeline& pipeline, ShadingArea& area, const Sarn::Shading& shading,
                 const ShadingFunctions& functions) {
  using Color = typename Pipeline::ColorType;
  double c[6];
  for (int i = 0; i < 6; ++i) c[i] = shading.Coords[i];
  const bool scaled = std::none_of(c, c + 6, [](double v) { return v > 10; });
  if (scaled)
    for (double& v : c) v *= 100;
  double x0 = c[0], y0 = c[1], r0 = c[2], x1 = c[3], y1 = c[4], r1 = c[5];
  if (r1 == r0) {
    r0 -= 2;
    r1 += 2;
  }
  const bool nested = std::hypot(x1 - x0, y1 - y0) <= std::fabs(r1 - r0);
  const bool reversed = !(r1 > r0);
  double inner, outer;
  if (!reversed) {
    inner = shading.Extend[0] && !nested ? 0 : r0;
    outer = r1;
  } else {
    inner = shading.Extend[1] && !nested ? 0 : r1;
    outer = r0;
  }
  const double fraction = (std::min(r0, r1) - inner) / (outer - inner);
  const bool extendOuter = !nested && (r1 > r0 ? shading.Extend[1] : shading.Extend[0]);
  const Matrix gradient = scaled ? Scale(0.01) * r.State.CTM : r.State.CTM;
  Matrix inverse;
  if (!InvertToDevice(gradient, inverse)) return;
  if (!functions.Present())
    throw Error(ERR_PDF_SYNTAX, kRendererShadingDrawShading, __LINE__, 0, "no function");
  ColorTable<Color> table;
  const bool start = reversed ? shading.Extend[1] : shading.Extend[0];
  const bool end = reversed ? shading.Extend[0] : shading.Extend[1];
  BuildShadingColorTable(r, table, start, end, reversed, shading, functions, std::isfinite(fraction) ? fraction : 0);
  const RadialShadingFunction function(x0, y0, r0, x1, y1, r1, extendOuter);
  RadialSpan<Color> generator(table, inverse, function, Sixteenths(inner), Sixteenths(outer));
  area.Render(pipeline.Base, generator);
}

template <class Pipeline>
void PaintFunctionBased(Renderer& r, Pipeline& pipeline, ShadingArea& area, const Sarn::Shading& shading) {
  using Color = typename Pipeline::ColorType;
  Matrix inverse;
  if (!InvertToDevice(shading.Matrix * r.State.CTM, inverse)) return;
  FunctionSpan<Color> generator(r, shading, inverse);
  area.Render(pipeline.Base, generator);
}

}  // namespace

void Renderer::OnShading(const std::string& name, bool noPaint) {
  if (PathOpen || ClipPending || InTextObject || noPaint) return;
  if (Resources.IsNull()) throw Error(ERR_PDF_STRUCTURE, kOperatorSh, __LINE__);
  const auto& shadings = Resources->Shading;
  const auto found = shadings.find(std::string_view(name));

  OpacityScope opacity(*this, State.FillAlpha);
  // sh paints the whole clip region.
  ClipRasterizer.reset();
  ClipRasterizer.filling_rule(agg::fill_non_zero);
  ClipRasterizer.clip_box(DeviceBox[0], DeviceBox[1], DeviceBox[2], DeviceBox[3]);
  if (State.ClipPath) {
    PathStorage clip(*State.ClipPath);
    ClipRasterizer.add_path(clip);
  }

  if (found == shadings.end()) {
    // A shading the file holds but that could not be read is left out, not an error.
    if (shadings.GetCarried().Get(std::string_view(name))) {
      ++SkippedObjects;
      return;
    }
    throw Error(ERR_PDF_SYNTAX, kOperatorSh, __LINE__);
  }
  const Sarn::SwapablePtr<Sarn::Shading> shading = found->second;
  try {
    (void)shading.operator->();  // loads it: a shading that cannot be built is left out
  } catch (const Error& e) {
    if (e.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
    ++SkippedObjects;
    return;
  }
  DrawShading(ClipRasterizer, shading);
}

void Renderer::DrawShading(Rasterizer& area, const Sarn::SwapablePtr<Sarn::Shading>& shading) {
  if (shading.IsNull()) return;
  const Sarn::SwapablePtr<Sarn::Shading> held = shading;
  Sarn::Memory::AutoLockPtr pin(held);
  const Sarn::Shading& s = *held;
  const std::int32_t type = s.ShadingType;
  if (type < Sarn::Shading::kFunctionBased || type > Sarn::Shading::kTensorPatchMesh) return;

  // The BBox, in shading space, limits the painted area further.
  Rasterizer bboxRasterizer;
  Rasterizer* bbox = nullptr;
  if (s.BBox.IsNotNull()) {
    const Sarn::SwapablePtr<Sarn::Rectangle> box = s.BBox;
    Sarn::Memory::AutoLockPtr pinBox(box);
    PathStorage outline;
    const double llx = box->LLx.ToDouble(), lly = box->LLy.ToDouble();
    const double urx = box->URx.ToDouble(), ury = box->URy.ToDouble();
    outline.move_to(llx, lly);
    outline.line_to(llx, ury);
    outline.line_to(urx, ury);
    outline.line_to(urx, lly);
    outline.close_polygon();
    PathGeometry::DeviceSource<PathStorage> device(outline, State.CTM);
    bboxRasterizer.clip_box(DeviceBox[0], DeviceBox[1], DeviceBox[2], DeviceBox[3]);
    bboxRasterizer.filling_rule(agg::fill_non_zero);
    bboxRasterizer.add_path(device);
    bbox = &bboxRasterizer;
  }
  if (s.IsMesh()) {
    DrawMeshShading(area, bbox, shading);
    return;
  }

  ShadingFunctions functions;
  if (type == Sarn::Shading::kAxial || type == Sarn::Shading::kRadial) {
    functions = ResolveShadingFunctions(s);
    if (!functions.Present())
      throw Error(ERR_PDF_SYNTAX, kRendererShadingDrawShading, __LINE__, 0, "no function");
    // Coords too short for the type: left out.
    if (s.Coords.size() < (type == Sarn::Shading::kAxial ? 4u : 6u)) {
      ++SkippedObjects;
      return;
    }
  }
  // A function-based shading without its single function fails at its first pixel in the
  // evaluator; anything else the validator finds wrong is reported before painting.
  if (type != Sarn::Shading::kFunctionBased || s.Function.IsNotNull()) {
    const Sarn::ShadingCheck check = Sarn::ValidateShading(s);
    if (!check.usable) throw check.reason;
  }
  if (!Functions || !Colors)
    throw Error(ERR_NOT_IMPLEMENTED, kRendererShadingDrawShading, __LINE__, 0, "no document core");

  ShadingArea painted(area, bbox);
  if (painted.Empty()) return;
  WithPipeline(kRendererShadingDrawShading, [&](auto& pipeline) {
    switch (type) {
      case Sarn::Shading::kFunctionBased:
        PaintFunctionBased(*this, pipeline, painted, s);
        break;
      case Sarn::Shading::kAxial:
        PaintAxial(*this, pipeline, painted, s, functions);
        break;
      default:
        PaintRadial(*this, pipeline, painted, s, functions);
        break;
    }
  });
}

}  // namespace Velmora::Mosk::DAL::Rendering
