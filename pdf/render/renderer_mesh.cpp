// Mesh shadings of the renderer: free-form and lattice triangle meshes, Coons and
// tensor-product patch meshes.
//
// The shading is put to the shading validator first; only the whole vertices and patches
// it finds in the data are read. Vertex and corner colours are converted to the output
// format once each. Triangles are painted with three-colour (Gouraud) interpolation over a
// triangle widened by one device pixel, so that neighbours leave no seams; patches are cut
// into quarters until a piece is flat in colour or small against its patch, and each piece
// is filled with one colour. Every piece is limited to the painted area (the caller's
// coverage times the BBox's), which is kept as one 8-bit coverage mask for the whole call.
#include <agg_conv_curve.h>
#include <agg_math.h>
#include <agg_scanline_boolean_algebra.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/functions/functions.h"
#include "pdf/functions/readbits.h"
#include "pdf/limits.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/shading.h"
#include "pdf/typed/resources/validators.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {

constexpr const char* kRendererMeshDrawShading = "Velmora::Mosk::DAL::Rendering::Renderer::DrawShading";
constexpr const char* kDrawMeshShading = "Velmora::Mosk::DAL::Rendering::Renderer::DrawMeshShading";

// Colour channels of the output (1 gray, 3 RGB, 4 CMYK), 8 bits each; alpha is always 255.
using Channels = std::array<std::uint8_t, 4>;

struct Point {
  double x = 0;
  double y = 0;
};

// Device coordinates are kept within the renderer's coordinate limit, so that the
// rasterisers and the colour planes only see finite values of a sane size.
double LimitCoordinate(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -Limits::kMaxDeviceCoordinate, Limits::kMaxDeviceCoordinate);
}

// ---- reading the mesh data ----

class BitReader {
 public:
  BitReader(const unsigned char* data, std::uint64_t size) : data_(data), size_(size) {}
  void Seek(std::uint64_t bit) { bit_ = bit; }
  std::uint32_t Read(std::uint32_t bits) {
    const std::uint32_t v = ReadBits(data_, size_, bit_, bit_ + bits);
    bit_ += bits;
    return v;
  }
  // v of `bits` bits mapped onto [low, high]; 32-bit values are unsigned.
  double Decoded(std::uint32_t bits, double low, double high) {
    const double v = Read(bits);
    const double top = std::ldexp(1.0, static_cast<int>(bits)) - 1;
    return low + v * (high - low) / top;
  }

 private:
  const unsigned char* data_;
  std::uint64_t size_;
  std::uint64_t bit_ = 0;
};

// Whether the shading's Function entry is one function. An entry that is a reference fills
// both members; it is whichever of the two it loads as, so the single function is loaded
// to find out (a pin alone does not load it).
bool LoadsAsOneFunction(const Sarn::Shading& shading) {
  if (shading.Function.IsNull()) return false;
  if (shading.Functions.IsNull()) return true;
  try {
    Sarn::Memory::AutoLockPtr pin(shading.Function);
    (void)shading.Function.operator->();
    return true;
  } catch (const std::bad_cast&) {
    return false;
  } catch (const Error& e) {
    if (e.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
    return false;
  }
}

// Turns the colour values of a vertex or corner (n components, or one parametric value
// through the Function) into output channels.
class MeshColours {
 public:
  MeshColours(Renderer& r, const Sarn::Shading& shading, const Sarn::ShadingCheck& check)
      : r_(r), space_(shading.ColorSpace), channels_(Colors::GetNumberOfComponents(r.OutputFormat)) {
    if (!check.hasFunction) return;
    if (LoadsAsOneFunction(shading)) {
      function_ = shading.Function;
    } else if (shading.Functions.IsNotNull()) {
      const auto functions = shading.Functions;
      Sarn::Memory::AutoLockPtr pin(functions);
      for (const auto& f : *functions) functions_.push_back(f);
    }
  }

  std::uint32_t OutputChannels() const { return channels_; }

  // `values` are the decoded colour values of one point; `truncate` makes every channel
  // ⌊v·255⌋ (patch corners), otherwise gray is truncated and RGB and CMYK are rounded.
  Channels Convert(const std::vector<double>& values, bool truncate) {
    const std::vector<double>* components = &values;
    if (function_.IsNotNull()) {
      r_.Functions->Execute(function_, values, evaluated_);
      components = &evaluated_;
    } else if (!functions_.empty()) {
      evaluated_.resize(functions_.size());
      for (std::size_t j = 0; j < functions_.size(); ++j) evaluated_[j] = r_.Functions->Execute(functions_[j], values);
      components = &evaluated_;
    }
    // Values that are not numbers cannot be ordered: they are converted but not kept.
    bool keep = true;
    for (const double v : *components) keep &= std::isfinite(v);
    if (keep)
      if (const auto known = cache_.find(*components); known != cache_.end()) return known->second;
    r_.Colors->ConvertColor(space_, *components, r_.OutputFormat, r_.OutputProfile, converted_, nullptr, nullptr);
    Channels out{0, 0, 0, 0};
    const bool gray = r_.OutputFormat == kFormatGray;
    for (std::uint32_t k = 0; k < channels_ && k < converted_.size(); ++k)
      out[k] = truncate || gray ? ChannelTruncated(converted_[k]) : ChannelRounded(converted_[k]);
    if (keep) {
      if (cache_.size() > 4096) cache_.clear();
      cache_.emplace(*components, out);
    }
    return out;
  }

 private:
  Renderer& r_;
  Sarn::SwapablePtr<Sarn::ColorSpace> space_;
  std::uint32_t channels_;
  Sarn::SwapablePtr<Sarn::Function> function_;
  std::vector<Sarn::SwapablePtr<Sarn::Function>> functions_;
  std::vector<double> evaluated_;
  std::vector<double> converted_;
  std::map<std::vector<double>, Channels> cache_;
};

// The reading figures shared by all mesh types.
struct MeshLayout {
  std::uint32_t coordBits = 0;
  std::uint32_t compBits = 0;
  std::uint32_t flagBits = 0;
  std::uint32_t colorValues = 0;
  std::vector<double> decode;
};

// Reads a point (x, y) and maps it to device space.
Point ReadPoint(BitReader& in, const MeshLayout& layout, const Matrix& ctm) {
  const double x = in.Decoded(layout.coordBits, layout.decode[0], layout.decode[1]);
  const double y = in.Decoded(layout.coordBits, layout.decode[2], layout.decode[3]);
  Point p;
  ctm.Apply(x, y, p.x, p.y);
  p.x = LimitCoordinate(p.x);
  p.y = LimitCoordinate(p.y);
  return p;
}

Channels ReadColour(BitReader& in, const MeshLayout& layout, MeshColours& colours, std::vector<double>& values,
                    bool truncate) {
  values.resize(layout.colorValues);
  for (std::uint32_t k = 0; k < layout.colorValues; ++k)
    values[k] = in.Decoded(layout.compBits, layout.decode[4 + 2 * k], layout.decode[5 + 2 * k]);
  return colours.Convert(values, truncate);
}

// ---- colours of the pixel formats ----

agg::gray8 MakeColour(const Channels& c, agg::gray8*) { return agg::gray8(c[0], 255); }
agg::rgba8 MakeColour(const Channels& c, agg::rgba8*) { return agg::rgba8(c[0], c[1], c[2], 255); }
agg::cmyka8 MakeColour(const Channels& c, agg::cmyka8*) { return agg::cmyka8(c[0], c[1], c[2], c[3], 255); }

template <class ColorT>
ColorT ColourOf(const Channels& c) {
  return MakeColour(c, static_cast<ColorT*>(nullptr));
}

// ---- Gouraud triangles ----

// A triangle widened by one device pixel: the outline (a hexagon, or the bare triangle
// when it is degenerate) and the colour planes over the triangle of the moved edges.
template <class ColorT>
class GouraudTriangle {
 public:
  GouraudTriangle(const Point (&p)[3], const Channels (&c)[3], std::uint32_t channels) : channels_(channels) {
    Point corners[3] = {p[0], p[1], p[2]};
    const double loc = agg::cross_product(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
    if (std::fabs(loc) > agg::intersection_epsilon) {
      double x[6];
      double y[6];
      agg::dilate_triangle(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, x, y, 1.0);
      for (int k = 0; k < 6; ++k) outline_.push_back({x[k], y[k]});
      // The colour corners are where the moved edges meet.
      const int edges[3][2] = {{4, 0}, {0, 2}, {2, 4}};
      for (int k = 0; k < 3; ++k) {
        const int e1 = edges[k][0];
        const int e2 = edges[k][1];
        double cx = 0;
        double cy = 0;
        if (agg::calc_intersection(x[e1], y[e1], x[e1 + 1], y[e1 + 1], x[e2], y[e2], x[e2 + 1], y[e2 + 1], &cx, &cy) &&
            std::isfinite(cx) && std::isfinite(cy))
          corners[k] = {cx, cy};
      }
    } else {
      for (const Point& q : p) outline_.push_back(q);
    }
    // value(x, y) = v0 + a·(x − x0) + b·(y − y0) for each channel.
    origin_ = corners[0];
    const double x1 = corners[1].x - origin_.x;
    const double y1 = corners[1].y - origin_.y;
    const double x2 = corners[2].x - origin_.x;
    const double y2 = corners[2].y - origin_.y;
    const double det = x1 * y2 - x2 * y1;
    const bool planar = std::fabs(det) > 1e-12 && std::isfinite(det);
    for (std::uint32_t k = 0; k < channels_; ++k) {
      const double v0 = c[0][k];
      const double v1 = c[1][k] - v0;
      const double v2 = c[2][k] - v0;
      base_[k] = v0;
      stepX_[k] = planar ? (v1 * y2 - v2 * y1) / det : 0;
      stepY_[k] = planar ? (x1 * v2 - x2 * v1) / det : 0;
    }
  }

  const std::vector<Point>& Outline() const { return outline_; }

  void Generate(ColorT* span, int x, int y, unsigned len) const {
    const double dx = x + 0.5 - origin_.x;
    const double dy = y + 0.5 - origin_.y;
    double start[4];
    for (std::uint32_t k = 0; k < channels_; ++k) start[k] = base_[k] + stepX_[k] * dx + stepY_[k] * dy;
    Channels c{0, 0, 0, 0};
    for (unsigned i = 0; i < len; ++i) {
      for (std::uint32_t k = 0; k < channels_; ++k) {
        const double v = std::floor(start[k] + stepX_[k] * i + 0.5);
        c[k] = static_cast<std::uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v);
      }
      span[i] = ColourOf<ColorT>(c);
    }
  }

 private:
  std::uint32_t channels_;
  std::vector<Point> outline_;
  Point origin_;
  double base_[4] = {0, 0, 0, 0};
  double stepX_[4] = {0, 0, 0, 0};
  double stepY_[4] = {0, 0, 0, 0};
};

// ---- patches ----

struct Patch {
  Point p[4][4];
  // Corner colours by corner: (0,0), (0,3), (3,3), (3,0).
  Channels c[4];
};

double PatchArea(const Patch& patch) {
  const Point q[4] = {patch.p[0][0], patch.p[0][3], patch.p[3][3], patch.p[3][0]};
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const Point& a = q[k];
    const Point& b = q[(k + 1) % 4];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum) / 2;
}

// Splits the cubic a b c d at ½ into l[0..3] and r[0..3].
void SplitCubic(const Point& a, const Point& b, const Point& c, const Point& d, Point* l, Point* r) {
  auto mid = [](const Point& u, const Point& v) { return Point{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
  const Point ab = mid(a, b);
  const Point bc = mid(b, c);
  const Point cd = mid(c, d);
  const Point abc = mid(ab, bc);
  const Point bcd = mid(bc, cd);
  const Point m = mid(abc, bcd);
  l[0] = a;
  l[1] = ab;
  l[2] = abc;
  l[3] = m;
  r[0] = m;
  r[1] = bcd;
  r[2] = cd;
  r[3] = d;
}

Channels Average(const Channels& a, const Channels& b) {
  Channels m;
  for (int k = 0; k < 4; ++k) m[k] = static_cast<std::uint8_t>((a[k] + b[k]) / 2);
  return m;
}

// Cuts `patch` into quarters: (i low, j low), (i high, j low), (i low, j high), (i high, j high).
void SplitPatch(const Patch& patch, Patch (&q)[4]) {
  Point left[4][4];
  Point right[4][4];
  for (int i = 0; i < 4; ++i)
    SplitCubic(patch.p[i][0], patch.p[i][1], patch.p[i][2], patch.p[i][3], left[i], right[i]);
  const Point(*halves[2])[4] = {left, right};
  for (int h = 0; h < 2; ++h) {
    Patch& low = q[h == 0 ? 0 : 2];
    Patch& high = q[h == 0 ? 1 : 3];
    for (int j = 0; j < 4; ++j) {
      Point lo[4];
      Point hi[4];
      SplitCubic(halves[h][0][j], halves[h][1][j], halves[h][2][j], halves[h][3][j], lo, hi);
      for (int i = 0; i < 4; ++i) {
        low.p[i][j] = lo[i];
        high.p[i][j] = hi[i];
      }
    }
  }
  const Channels& c00 = patch.c[0];
  const Channels& c03 = patch.c[1];
  const Channels& c33 = patch.c[2];
  const Channels& c30 = patch.c[3];
  const Channels top = Average(c00, c03);
  const Channels right3 = Average(c03, c33);
  const Channels bottom = Average(c33, c30);
  const Channels left0 = Average(c30, c00);
  const Channels centre = Average(right3, left0);
  q[0].c[0] = c00, q[0].c[1] = top, q[0].c[2] = centre, q[0].c[3] = left0;
  q[1].c[0] = left0, q[1].c[1] = centre, q[1].c[2] = bottom, q[1].c[3] = c30;
  q[2].c[0] = top, q[2].c[1] = c03, q[2].c[2] = right3, q[2].c[3] = centre;
  q[3].c[0] = centre, q[3].c[1] = right3, q[3].c[2] = c33, q[3].c[3] = bottom;
}

bool FlatInColour(const Patch& patch, std::uint32_t channels) {
  for (int e = 0; e < 4; ++e) {
    const Channels& a = patch.c[e];
    const Channels& b = patch.c[(e + 1) % 4];
    for (std::uint32_t k = 0; k < channels; ++k)
      if (std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k])) > 2) return false;
  }
  return true;
}

// ---- painting ----

// Paints pieces (triangles, patch pieces) into one pipeline, each limited to the painted
// area of the shading, which is held as a coverage mask over its bounding box.
template <class Pipeline>
class MeshPainter {
 public:
  using ColorT = typename Pipeline::ColorType;

  MeshPainter(Renderer& r, Pipeline& pipeline, Rasterizer& area, Rasterizer* bbox) : r_(r), pipeline_(pipeline) {
    if (bbox != nullptr) {
      Scanline first;
      Scanline second;
      Scanline result;
      agg::scanline_storage_aa8 storage;
      agg::sbool_intersect_shapes_aa(area, *bbox, first, second, result, storage);
      BuildMask(storage);
    } else {
      BuildMask(area);
    }
    piece_.clip_box(x0_, y0_, x1_, y1_);
    piece_.filling_rule(agg::fill_non_zero);
  }

  bool Empty() const { return x1_ <= x0_ || y1_ <= y0_; }

  // Whether the box [minX, maxX] × [minY, maxY] can touch the painted area.
  bool Touches(double minX, double minY, double maxX, double maxY) const {
    return maxX >= x0_ && minX <= x1_ && maxY >= y0_ && minY <= y1_;
  }

  void PaintTriangle(const Point (&p)[3], const Channels (&c)[3], std::uint32_t channels) {
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Point& q : p) {
      minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
      minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    if (!Touches(minX - 2, minY - 2, maxX + 2, maxY + 2)) return;
    const GouraudTriangle<ColorT> triangle(p, c, channels);
    piece_.reset();
    const auto& outline = triangle.Outline();
    piece_.move_to_d(outline[0].x, outline[0].y);
    for (std::size_t k = 1; k < outline.size(); ++k) piece_.line_to_d(outline[k].x, outline[k].y);
    piece_.close_polygon();
    Render([&](int x, int y, unsigned len, const std::uint8_t* covers) {
      colours_.resize(len);
      triangle.Generate(colours_.data(), x, y, len);
      pipeline_.Base.blend_color_hspan(x, y, len, colours_.data(), covers, agg::cover_full);
    });
  }

  // Fills a patch piece with the colour of its corner (0,0). The piece's outline is pushed
  // out by kPieceOverlap pixels, so that neighbouring pieces overlap instead of meeting in
  // partly covered pixels, where the page would show through between them.
  void FillPatch(const Patch& patch, double extent) {
    const auto& P = patch.p;
    polygon_.clear();
    if (extent <= kSmallPiece) {
      // So small a piece is drawn by its corners: its curves would flatten to them.
      for (const Point& q : {P[0][0], P[0][3], P[3][3], P[3][0]}) AddPolygonPoint(q);
    } else {
      PathStorage& outline = outline_;
      outline.remove_all();
      outline.move_to(P[0][0].x, P[0][0].y);
      outline.curve4(P[0][1].x, P[0][1].y, P[0][2].x, P[0][2].y, P[0][3].x, P[0][3].y);
      outline.curve4(P[1][3].x, P[1][3].y, P[2][3].x, P[2][3].y, P[3][3].x, P[3][3].y);
      outline.curve4(P[3][2].x, P[3][2].y, P[3][1].x, P[3][1].y, P[3][0].x, P[3][0].y);
      outline.curve4(P[2][0].x, P[2][0].y, P[1][0].x, P[1][0].y, P[0][0].x, P[0][0].y);
      agg::conv_curve<PathStorage> flat(outline);
      flat.approximation_scale(1.0);
      flat.rewind(0);
      double x = 0;
      double y = 0;
      for (unsigned cmd = flat.vertex(&x, &y); !agg::is_stop(cmd); cmd = flat.vertex(&x, &y))
        if (agg::is_vertex(cmd)) AddPolygonPoint({x, y});
    }
    while (polygon_.size() > 1 && SamePoint(polygon_.front(), polygon_.back())) polygon_.pop_back();
    if (polygon_.size() < 3) return;
    Widen();
    piece_.reset();
    piece_.move_to_d(widened_[0].x, widened_[0].y);
    for (std::size_t k = 1; k < widened_.size(); ++k) piece_.line_to_d(widened_[k].x, widened_[k].y);
    piece_.close_polygon();
    const ColorT colour = ColourOf<ColorT>(patch.c[0]);
    Render([&](int x, int y, unsigned len, const std::uint8_t* covers) {
      pipeline_.Base.blend_solid_hspan(x, y, len, colour, covers);
    });
  }

 private:
  static constexpr double kPieceOverlap = 0.7;
  static constexpr double kSmallPiece = 2.0;

  static bool SamePoint(const Point& a, const Point& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
  }

  void AddPolygonPoint(const Point& q) {
    if (polygon_.empty() || !SamePoint(polygon_.back(), q)) polygon_.push_back(q);
  }

  // widened_ := polygon_ with every edge moved outward by kPieceOverlap (corners on the
  // bisector, their distance limited to twice the overlap). A piece without area stays.
  void Widen() {
    const std::size_t n = polygon_.size();
    widened_ = polygon_;
    double area = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const Point& a = polygon_[k];
      const Point& b = polygon_[(k + 1) % n];
      area += a.x * b.y - b.x * a.y;
    }
    if (!(std::fabs(area) > 1e-12)) return;
    const double side = area > 0 ? 1.0 : -1.0;
    auto normal = [&](const Point& a, const Point& b) {
      const double dx = b.x - a.x;
      const double dy = b.y - a.y;
      const double len = std::hypot(dx, dy);
      if (!(len > 0)) return Point{0, 0};
      return Point{side * dy / len, -side * dx / len};
    };
    for (std::size_t k = 0; k < n; ++k) {
      const Point n1 = normal(polygon_[(k + n - 1) % n], polygon_[k]);
      const Point n2 = normal(polygon_[k], polygon_[(k + 1) % n]);
      const Point m{n1.x + n2.x, n1.y + n2.y};
      const double len = std::hypot(m.x, m.y);
      Point offset{n1.x * kPieceOverlap, n1.y * kPieceOverlap};
      if (len > 1e-6) {
        const double cosHalf = (m.x * n1.x + m.y * n1.y) / len;
        const double reach = kPieceOverlap / std::max(cosHalf, 0.5);
        offset = {m.x / len * reach, m.y / len * reach};
      }
      widened_[k].x += offset.x;
      widened_[k].y += offset.y;
    }
  }

  template <class Source>
  void BuildMask(Source& source) {
    if (!source.rewind_scanlines()) return;
    const int width = static_cast<int>(r_.PixTarget.width());
    const int height = static_cast<int>(r_.PixTarget.height());
    x0_ = std::max(source.min_x(), 0);
    y0_ = std::max(source.min_y(), 0);
    x1_ = std::min(source.max_x() + 1, width);
    y1_ = std::min(source.max_y() + 1, height);
    if (Empty()) return;
    stride_ = static_cast<std::size_t>(x1_ - x0_);
    mask_.assign(stride_ * static_cast<std::size_t>(y1_ - y0_), 0);
    Scanline scanline;
    scanline.reset(source.min_x(), source.max_x());
    while (source.sweep_scanline(scanline)) {
      const int y = scanline.y();
      if (y < y0_ || y >= y1_) continue;
      std::uint8_t* row = &mask_[static_cast<std::size_t>(y - y0_) * stride_];
      auto span = scanline.begin();
      for (unsigned n = scanline.num_spans(); n > 0; --n, ++span) {
        const int len = span->len;
        const int count = len < 0 ? -len : len;
        for (int i = 0; i < count; ++i) {
          const int x = span->x + i;
          if (x < x0_ || x >= x1_) continue;
          row[x - x0_] = len < 0 ? *span->covers : span->covers[i];
        }
      }
    }
  }

  // Sweeps the piece rasteriser and hands each span, its coverage multiplied by the mask,
  // to `paint` (x, y, length, covers).
  template <class Paint>
  void Render(Paint&& paint) {
    if (Empty() || !piece_.rewind_scanlines()) return;
    scanline_.reset(piece_.min_x(), piece_.max_x());
    while (piece_.sweep_scanline(scanline_)) {
      const int y = scanline_.y();
      if (y < y0_ || y >= y1_) continue;
      const std::uint8_t* row = &mask_[static_cast<std::size_t>(y - y0_) * stride_];
      auto span = scanline_.begin();
      for (unsigned n = scanline_.num_spans(); n > 0; --n, ++span) {
        int x = span->x;
        int len = span->len;
        const std::uint8_t* covers = span->covers;
        const bool solid = len < 0;
        if (solid) len = -len;
        int skip = 0;
        if (x < x0_) skip = x0_ - x;
        const int end = std::min(x + len, x1_);
        if (x + skip >= end) continue;
        covers_.resize(static_cast<std::size_t>(end - x - skip));
        for (int i = x + skip; i < end; ++i) {
          const unsigned cover = solid ? covers[0] : covers[i - x];
          covers_[static_cast<std::size_t>(i - x - skip)] =
              static_cast<std::uint8_t>((cover * row[i - x0_] + 255) >> 8);
        }
        paint(x + skip, y, static_cast<unsigned>(end - x - skip), covers_.data());
      }
    }
  }

  Renderer& r_;
  Pipeline& pipeline_;
  int x0_ = 0;
  int y0_ = 0;
  int x1_ = 0;
  int y1_ = 0;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> mask_;
  Rasterizer piece_;
  PathStorage outline_;
  std::vector<Point> polygon_;
  std::vector<Point> widened_;
  Scanline scanline_;
  std::vector<std::uint8_t> covers_;
  std::vector<ColorT> colours_;
};

// ---- the mesh types ----

template <class Pipeline>
class MeshDrawer {
 public:
  MeshDrawer(Renderer& r, Pipeline& pipeline, Rasterizer& area, Rasterizer* bbox, const Sarn::Shading& shading,
             const Sarn::ShadingCheck& check)
      : r_(r),
        shading_(shading),
        check_(check),
        painter_(r, pipeline, area, bbox),
        colours_(r, shading, check),
        in_(reinterpret_cast<const unsigned char*>(shading.MeshData.data()), shading.MeshData.size()) {
    layout_.coordBits = shading.BitsPerCoordinate;
    layout_.compBits = shading.BitsPerComponent;
    layout_.flagBits = shading.ShadingType == Sarn::Shading::kLatticeFormMesh ? 0 : shading.BitsPerFlag;
    layout_.colorValues = check.colorValues;
    layout_.decode.assign(shading.Decode.begin(), shading.Decode.end());
    channels_ = colours_.OutputChannels();
  }

  void Draw() {
    if (painter_.Empty()) return;
    switch (shading_.ShadingType) {
      case Sarn::Shading::kFreeFormMesh:
        FreeForm();
        break;
      case Sarn::Shading::kLatticeFormMesh:
        Lattice();
        break;
      default:
        Patches();
        break;
    }
  }

 private:
  struct Vertex {
    Point p;
    Channels c;
  };

  Vertex ReadVertex() {
    Vertex v;
    v.p = ReadPoint(in_, layout_, r_.State.CTM);
    v.c = ReadColour(in_, layout_, colours_, values_, false);
    return v;
  }

  void Triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    const Point p[3] = {a.p, b.p, c.p};
    const Channels k[3] = {a.c, b.c, c.c};
    painter_.PaintTriangle(p, k, channels_);
  }

  void FreeForm() {
    Vertex slot[3];
    int counter = 0;
    bool triangleMade = false;
    for (std::uint64_t k = 0; k < check_.vertices; ++k) {
      in_.Seek(8 * check_.vertexBytes * k);
      std::uint32_t flag = in_.Read(layout_.flagBits);
      const Vertex v = ReadVertex();
      if (flag > 2)
        throw Error(ERR_PDF_SYNTAX, kRendererMeshDrawShading, __LINE__, flag, "free-form mesh vertex flag");
      // Without a triangle before it, an edge flag has nothing to continue: the vertex
      // starts a triangle.
      if (!triangleMade) flag = 0;
      if (flag == 0) {
        slot[counter] = v;
        if (++counter == 3) {
          counter = 0;
          triangleMade = true;
          Triangle(slot[0], slot[1], slot[2]);
        }
      } else if (flag == 1) {
        slot[0] = slot[1];
        slot[1] = slot[2];
        slot[2] = v;
        Triangle(slot[0], slot[1], slot[2]);
      } else {
        slot[1] = slot[2];
        slot[2] = v;
        Triangle(slot[0], slot[1], slot[2]);
      }
    }
  }

  // Vertices are read where they lie (vertex k at byte k × the vertex size), two new ones
  // per cell, so that no row is held however wide the rows are.
  void Lattice() {
    const std::uint64_t perRow = shading_.VerticesPerRow;
    auto vertex = [&](std::uint64_t row, std::uint64_t column) {
      in_.Seek(8 * check_.vertexBytes * (row * perRow + column));
      return ReadVertex();
    };
    for (std::uint64_t r = 0; r + 1 < check_.rows; ++r) {
      Vertex upperLeft = vertex(r, 0);
      Vertex lowerLeft = vertex(r + 1, 0);
      for (std::uint64_t c = 0; c + 1 < perRow; ++c) {
        const Vertex upperRight = vertex(r, c + 1);
        const Vertex lowerRight = vertex(r + 1, c + 1);
        Triangle(upperLeft, upperRight, lowerLeft);
        Triangle(upperRight, lowerLeft, lowerRight);
        upperLeft = upperRight;
        lowerLeft = lowerRight;
      }
    }
  }

  void Patches() {
    const bool tensor = shading_.ShadingType == Sarn::Shading::kTensorPatchMesh;
    const std::uint64_t colorBits = std::uint64_t{layout_.colorValues} * layout_.compBits;
    const std::uint64_t points[2] = {tensor ? 16u : 12u, tensor ? 12u : 8u};
    std::uint64_t bytes[2];
    for (int k = 0; k < 2; ++k)
      bytes[k] = (layout_.flagBits + points[k] * 2 * layout_.coordBits + (k == 0 ? 4 : 2) * colorBits + 7) / 8;
    tolerance_ = r_.Options.FineShadingSteps ? 0.01 : r_.PageScale > 0.1 ? 0.05 : 0.5;

    // The validator stops counting at a first patch that continues an edge; such patches
    // are stepped over here, with the same rule that only whole patches are read.
    const std::uint64_t size = shading_.MeshData.size();
    Point previous[16];
    Channels previousColours[4];
    bool havePrevious = false;
    std::uint64_t at = 0;
    while (at < size) {
      in_.Seek(8 * at);
      const std::uint32_t flag = in_.Read(layout_.flagBits);
      if (flag > 3) throw Error(ERR_PDF_SYNTAX, kRendererMeshDrawShading, __LINE__, flag, "patch flag");
      const std::uint64_t need = bytes[flag == 0 ? 0 : 1];
      if (size - at < need) break;
      at += need;
      // A first patch that continues an edge has no edge to continue: it is left out.
      if (flag != 0 && !havePrevious) continue;
      Point pts[16];
      Channels cols[4];
      int firstPoint = 0;
      int firstColour = 0;
      if (flag != 0) {
        static constexpr int kShared[4][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
        static constexpr int kSharedColours[4][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}};
        for (int k = 0; k < 4; ++k) pts[k] = previous[kShared[flag][k]];
        cols[0] = previousColours[kSharedColours[flag][0]];
        cols[1] = previousColours[kSharedColours[flag][1]];
        firstPoint = 4;
        firstColour = 2;
      }
      const int lastPoint = tensor ? 16 : 12;
      for (int k = firstPoint; k < lastPoint; ++k) pts[k] = ReadPoint(in_, layout_, r_.State.CTM);
      for (int k = firstColour; k < 4; ++k) cols[k] = ReadColour(in_, layout_, colours_, values_, true);
      if (!tensor) CoonsInterior(pts);
      std::copy(pts, pts + 16, previous);
      std::copy(cols, cols + 4, previousColours);
      havePrevious = true;
      DrawOne(pts, cols, flag);
    }
  }

  // The interior control points of a Coons patch, as a tensor-product patch has them.
  static void CoonsInterior(Point (&pts)[16]) {
    // Stream positions of p_ij.
    auto P = [&](int i, int j) -> const Point& {
      static constexpr int kAt[4][4] = {{0, 1, 2, 3}, {11, 12, 13, 4}, {10, 15, 14, 5}, {9, 8, 7, 6}};
      return pts[kAt[i][j]];
    };
    auto combine = [&](int ci, int cj, int a1i, int a1j, int a2i, int a2j, int b1i, int b1j, int b2i, int b2j,
                       int c1i, int c1j, int c2i, int c2j, int oi, int oj) {
      Point r;
      r.x = (-4 * P(ci, cj).x + 6 * (P(a1i, a1j).x + P(a2i, a2j).x) - 2 * (P(b1i, b1j).x + P(b2i, b2j).x) +
             3 * (P(c1i, c1j).x + P(c2i, c2j).x) - P(oi, oj).x) /
            9;
      r.y = (-4 * P(ci, cj).y + 6 * (P(a1i, a1j).y + P(a2i, a2j).y) - 2 * (P(b1i, b1j).y + P(b2i, b2j).y) +
             3 * (P(c1i, c1j).y + P(c2i, c2j).y) - P(oi, oj).y) /
            9;
      return r;
    };
    const Point p11 = combine(0, 0, 0, 1, 1, 0, 0, 3, 3, 0, 3, 1, 1, 3, 3, 3);
    const Point p12 = combine(0, 3, 0, 2, 1, 3, 0, 0, 3, 3, 3, 2, 1, 0, 3, 0);
    const Point p21 = combine(3, 0, 3, 1, 2, 0, 3, 3, 0, 0, 0, 1, 2, 3, 0, 3);
    const Point p22 = combine(3, 3, 3, 2, 2, 3, 3, 0, 0, 3, 0, 2, 2, 0, 0, 0);
    pts[12] = p11;
    pts[13] = p12;
    pts[14] = p22;
    pts[15] = p21;
  }

  void DrawOne(const Point (&pts)[16], const Channels (&cols)[4], std::uint32_t flag) {
    static constexpr int kAt[4][4] = {{0, 1, 2, 3}, {11, 12, 13, 4}, {10, 15, 14, 5}, {9, 8, 7, 6}};
    Patch patch;
    const bool reversed = flag == 1 || flag == 3;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) patch.p[i][j] = pts[kAt[reversed ? 3 - i : i][j]];
    if (reversed) {
      patch.c[0] = cols[3], patch.c[1] = cols[2], patch.c[2] = cols[1], patch.c[3] = cols[0];
    } else {
      patch.c[0] = cols[0], patch.c[1] = cols[1], patch.c[2] = cols[2], patch.c[3] = cols[3];
    }
    DrawPatch(patch, PatchArea(patch), 0);
  }

  void DrawPatch(const Patch& patch, double whole, int depth) {
    double minX = patch.p[0][0].x, maxX = minX, minY = patch.p[0][0].y, maxY = minY;
    for (const auto& row : patch.p)
      for (const Point& q : row) {
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
      }
    // The control points hold the patch: a piece whose points all lie outside the
    // painted area paints nothing there.
    if (!painter_.Touches(minX - 1, minY - 1, maxX + 1, maxY + 1)) return;
    const double relative = whole > 0 ? PatchArea(patch) / whole * 100 : std::numeric_limits<double>::infinity();
    // Past the budget every piece is filled as it stands; the depth cap only guards the
    // colour halving, which ends far sooner.
    if (pieces_ >= Limits::kMaxPatchPieces || depth >= kMaxPatchDepth || FlatInColour(patch, channels_) ||
        relative <= tolerance_) {
      ++pieces_;
      painter_.FillPatch(patch, std::max(maxX - minX, maxY - minY));
      return;
    }
    Patch quarters[4];
    SplitPatch(patch, quarters);
    for (const Patch& q : quarters) DrawPatch(q, whole, depth + 1);
  }

  static constexpr int kMaxPatchDepth = 16;

  Renderer& r_;
  const Sarn::Shading& shading_;
  const Sarn::ShadingCheck& check_;
  MeshPainter<Pipeline> painter_;
  MeshColours colours_;
  BitReader in_;
  MeshLayout layout_;
  std::uint32_t channels_ = 1;
  std::vector<double> values_;
  double tolerance_ = 0.01;
  std::uint64_t pieces_ = 0;
};

}  // namespace

void Renderer::DrawMeshShading(Rasterizer& area, Rasterizer* bbox, const Sarn::SwapablePtr<Sarn::Shading>& shading) {
  if (shading.IsNull()) throw Error(ERR_WRONG_PARAM, kDrawMeshShading, __LINE__, 0, "no shading");
  const Sarn::SwapablePtr<Sarn::Shading> held = shading;
  Sarn::Memory::AutoLockPtr pin(held);
  const Sarn::Shading& s = *held;
  if (!s.IsMesh()) return;
  const Sarn::ShadingCheck check = Sarn::ValidateShading(s);
  if (!check.usable) {
    // Bit widths outside the PDF values, a short Decode or a lattice row of fewer than two
    // vertices would divide by zero or read past the fields; the shading is refused.
    Error e(ERR_PDF_SYNTAX, kRendererMeshDrawShading, __LINE__, s.ShadingType,
            "mesh shading refused: " + check.reason.ToString());
    throw e;
  }
  if (Functions == nullptr || Colors == nullptr) throw Error(ERR_NOT_IMPLEMENTED, kDrawMeshShading, __LINE__);
  WithPipeline(kDrawMeshShading, [&](auto& pipeline) {
    using Pipeline = std::remove_reference_t<decltype(pipeline)>;
    MeshDrawer<Pipeline> drawer(*this, pipeline, area, bbox, s, check);
    drawer.Draw();
  });
}

}  // namespace Velmora::Mosk::DAL::Rendering
