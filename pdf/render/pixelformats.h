#pragma once
// The pixel formats every painting of the renderer writes through: gray and RGB over AGG's
// pixel-format templates with our own blenders, and a CMYK colour type and pixel format of
// our own. All three blend with one integer rule, so that a colour painted at a given
// coverage gives the same bytes whatever AGG's version rounds:
//   alpha 0 leaves the pixel; the effective alpha e is the colour's alpha at full coverage
//   (255) and (alpha × (coverage + 1)) >> 8 otherwise; e = 255 copies the colour; any other
//   e moves each channel p to p + ((e × (v − p)) >> 8), a signed difference shifted
//   arithmetically.
// Real colour components (0..1) become 8-bit channels by the helpers at the end.
#include <cstdint>
#include <cstring>
#include <string_view>

#include <agg_basics.h>
#include <agg_color_gray.h>
#include <agg_color_rgba.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rendering_buffer.h>

namespace Velmora::Mosk::DAL::Rendering {

// The effective alpha of a colour with alpha `alpha` painted at coverage `cover`.
constexpr unsigned EffectiveAlpha(unsigned alpha, unsigned cover) {
  return cover >= 255 ? alpha : (alpha * (cover + 1)) >> 8;
}

// One channel blended with effective alpha `e` (1..254).
constexpr std::uint8_t BlendChannel(std::uint8_t p, std::uint8_t v, unsigned e) {
  const int diff = static_cast<int>(v) - static_cast<int>(p);
  // An arithmetic shift of the signed product: the floor of the division by 256.
  const int step = (static_cast<int>(e) * diff) >> 8;
  return static_cast<std::uint8_t>(static_cast<int>(p) + step);
}

// The gray blender for agg::pixfmt_alpha_blend_gray.
struct BlenderGray {
  using color_type = agg::gray8;
  using value_type = color_type::value_type;
  using calc_type = color_type::calc_type;
  using long_type = color_type::long_type;

  static AGG_INLINE void blend_pix(value_type* p, value_type cv, value_type alpha, agg::cover_type cover) {
    BlendEffective(p, cv, EffectiveAlpha(alpha, cover));
  }
  static AGG_INLINE void blend_pix(value_type* p, value_type cv, value_type alpha) { BlendEffective(p, cv, alpha); }

 private:
  static AGG_INLINE void BlendEffective(value_type* p, value_type cv, unsigned e) {
    if (e == 0) return;
    if (e >= 255) {
      *p = cv;
      return;
    }
    *p = BlendChannel(*p, cv, e);
  }
};

// The RGB blender for agg::pixfmt_alpha_blend_rgb.
struct BlenderRgb {
  using color_type = agg::rgba8;
  using order_type = agg::order_rgb;
  using value_type = color_type::value_type;
  using calc_type = color_type::calc_type;
  using long_type = color_type::long_type;

  static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha,
                                   agg::cover_type cover) {
    BlendEffective(p, cr, cg, cb, EffectiveAlpha(alpha, cover));
  }
  static AGG_INLINE void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha) {
    BlendEffective(p, cr, cg, cb, alpha);
  }

 private:
  static AGG_INLINE void BlendEffective(value_type* p, value_type cr, value_type cg, value_type cb, unsigned e) {
    if (e == 0) return;
    if (e >= 255) {
      p[order_type::R] = cr;
      p[order_type::G] = cg;
      p[order_type::B] = cb;
      return;
    }
    p[order_type::R] = BlendChannel(p[order_type::R], cr, e);
    p[order_type::G] = BlendChannel(p[order_type::G], cg, e);
    p[order_type::B] = BlendChannel(p[order_type::B], cb, e);
  }
};

}  // namespace Velmora::Mosk::DAL::Rendering

namespace agg {

// Channel order of a CMYK pixel.
struct order_cmyk {
  enum cmyk_e { C = 0, M = 1, Y = 2, K = 3, N = 4 };
};

// An 8-bit CMYK colour with alpha: five bytes, cyan, magenta, yellow, black, alpha.
struct cmyka8 {
  using value_type = int8u;
  using calc_type = int32u;
  using long_type = int32;
  enum base_scale_e { base_shift = 8, base_scale = 1 << base_shift, base_mask = base_scale - 1 };
  using self_type = cmyka8;

  value_type c = 0;
  value_type m = 0;
  value_type y = 0;
  value_type k = 0;
  value_type a = 0;

  cmyka8() = default;
  cmyka8(unsigned c_, unsigned m_, unsigned y_, unsigned k_, unsigned a_ = base_mask)
      : c(value_type(c_)), m(value_type(m_)), y(value_type(y_)), k(value_type(k_)), a(value_type(a_)) {}

  static AGG_INLINE value_type empty_value() { return 0; }
  static AGG_INLINE value_type full_value() { return base_mask; }
  AGG_INLINE bool is_transparent() const { return a == 0; }
  AGG_INLINE bool is_opaque() const { return a == base_mask; }
  self_type& clear() {
    c = m = y = k = a = 0;
    return *this;
  }
  self_type& transparent() {
    a = 0;
    return *this;
  }
  self_type& opacity(double a_) {
    if (!(a_ > 0)) a_ = 0;
    if (a_ > 1) a_ = 1;
    a = value_type(uround(a_ * double(base_mask)));
    return *this;
  }
  double opacity() const { return double(a) / double(base_mask); }
  // Premultiplication is meaningless over the opaque CMYK buffer: these leave the colour as
  // it is, for the span generators that call them.
  self_type& premultiply() { return *this; }
  self_type& demultiply() { return *this; }
  // The colour a fraction k of the way from this colour to `other`, as AGG's gradient
  // helpers of the other colour types compute it.
  self_type gradient(const self_type& other, double k_) const {
    const calc_type ik = uround(k_ * double(base_scale));
    auto step = [ik](value_type from, value_type to) {
      return value_type(calc_type(from) + (((calc_type(to) - from) * ik) >> base_shift));
    };
    return self_type(step(c, other.c), step(m, other.m), step(y, other.y), step(k, other.k), step(a, other.a));
  }
  static self_type no_color() { return self_type(0, 0, 0, 0, 0); }
};

// The CMYK blender: the shared rule on four channels.
struct blender_cmyk {
  using color_type = cmyka8;
  using order_type = order_cmyk;
  using value_type = color_type::value_type;
  using calc_type = color_type::calc_type;
  using long_type = color_type::long_type;

  static AGG_INLINE void blend_pix(value_type* p, const color_type& col, cover_type cover) {
    BlendEffective(p, col, Velmora::Mosk::DAL::Rendering::EffectiveAlpha(col.a, cover));
  }
  static AGG_INLINE void blend_pix(value_type* p, const color_type& col) { BlendEffective(p, col, col.a); }

  static AGG_INLINE void BlendEffective(value_type* p, const color_type& col, unsigned e) {
    using Velmora::Mosk::DAL::Rendering::BlendChannel;
    if (e == 0) return;
    if (e >= 255) {
      p[order_type::C] = col.c;
      p[order_type::M] = col.m;
      p[order_type::Y] = col.y;
      p[order_type::K] = col.k;
      return;
    }
    p[order_type::C] = BlendChannel(p[order_type::C], col.c, e);
    p[order_type::M] = BlendChannel(p[order_type::M], col.m, e);
    p[order_type::Y] = BlendChannel(p[order_type::Y], col.y, e);
    p[order_type::K] = BlendChannel(p[order_type::K], col.k, e);
  }
};

// A CMYK pixel format (four bytes a pixel, no alpha stored) offering what AGG's base
// renderer, the alpha-mask adaptor and the span renderers call on a pixel format.
template <class Blender = blender_cmyk, class RenBuf = rendering_buffer>
class pixfmt_alpha_blend_cmyk {
 public:
  using rbuf_type = RenBuf;
  using row_data = typename rbuf_type::row_data;
  using blender_type = Blender;
  using color_type = typename blender_type::color_type;
  using order_type = typename blender_type::order_type;
  using value_type = typename color_type::value_type;
  using calc_type = typename color_type::calc_type;
  enum { num_components = 4, pix_step = 4, pix_width = 4 };

  pixfmt_alpha_blend_cmyk() = default;
  explicit pixfmt_alpha_blend_cmyk(rbuf_type& rb) : m_rbuf(&rb) {}
  void attach(rbuf_type& rb) { m_rbuf = &rb; }

  AGG_INLINE unsigned width() const { return m_rbuf->width(); }
  AGG_INLINE unsigned height() const { return m_rbuf->height(); }
  AGG_INLINE int stride() const { return m_rbuf->stride(); }
  AGG_INLINE int8u* row_ptr(int y) { return m_rbuf->row_ptr(y); }
  AGG_INLINE const int8u* row_ptr(int y) const { return m_rbuf->row_ptr(y); }
  AGG_INLINE row_data row(int y) const { return m_rbuf->row(y); }
  AGG_INLINE int8u* pix_ptr(int x, int y) { return m_rbuf->row_ptr(y) + x * pix_width; }
  AGG_INLINE const int8u* pix_ptr(int x, int y) const { return m_rbuf->row_ptr(y) + x * pix_width; }

  AGG_INLINE color_type pixel(int x, int y) const {
    const value_type* p = pix_ptr(x, y);
    return color_type(p[order_type::C], p[order_type::M], p[order_type::Y], p[order_type::K]);
  }

  AGG_INLINE void copy_pixel(int x, int y, const color_type& c) { Set(pix_ptr(x, y), c); }

  AGG_INLINE void blend_pixel(int x, int y, const color_type& c, int8u cover) {
    CopyOrBlend(pix_ptr(x, y), c, cover);
  }

  AGG_INLINE void copy_hline(int x, int y, unsigned len, const color_type& c) {
    value_type* p = pix_ptr(x, y);
    for (; len; --len, p += pix_step) Set(p, c);
  }

  AGG_INLINE void copy_vline(int x, int y, unsigned len, const color_type& c) {
    for (; len; --len) Set(pix_ptr(x, y++), c);
  }

  void blend_hline(int x, int y, unsigned len, const color_type& c, int8u cover) {
    value_type* p = pix_ptr(x, y);
    for (; len; --len, p += pix_step) CopyOrBlend(p, c, cover);
  }

  void blend_vline(int x, int y, unsigned len, const color_type& c, int8u cover) {
    for (; len; --len) CopyOrBlend(pix_ptr(x, y++), c, cover);
  }

  void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const int8u* covers) {
    value_type* p = pix_ptr(x, y);
    for (; len; --len, p += pix_step) CopyOrBlend(p, c, *covers++);
  }

  void blend_solid_vspan(int x, int y, unsigned len, const color_type& c, const int8u* covers) {
    for (; len; --len) CopyOrBlend(pix_ptr(x, y++), c, *covers++);
  }

  void copy_color_hspan(int x, int y, unsigned len, const color_type* colors) {
    value_type* p = pix_ptr(x, y);
    for (; len; --len, p += pix_step) Set(p, *colors++);
  }

  void copy_color_vspan(int x, int y, unsigned len, const color_type* colors) {
    for (; len; --len) Set(pix_ptr(x, y++), *colors++);
  }

  void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const int8u* covers, int8u cover) {
    value_type* p = pix_ptr(x, y);
    for (; len; --len, p += pix_step) CopyOrBlend(p, *colors++, covers ? *covers++ : cover);
  }

  void blend_color_vspan(int x, int y, unsigned len, const color_type* colors, const int8u* covers, int8u cover) {
    for (; len; --len) CopyOrBlend(pix_ptr(x, y++), *colors++, covers ? *covers++ : cover);
  }

  template <class RenBuf2>
  void copy_from(const RenBuf2& from, int xdst, int ydst, int xsrc, int ysrc, unsigned len) {
    if (const int8u* p = from.row_ptr(ysrc)) {
      std::memmove(m_rbuf->row_ptr(xdst, ydst, len) + xdst * pix_width, p + xsrc * pix_width,
                   std::size_t(len) * pix_width);
    }
  }

 private:
  static AGG_INLINE void Set(value_type* p, const color_type& c) {
    p[order_type::C] = c.c;
    p[order_type::M] = c.m;
    p[order_type::Y] = c.y;
    p[order_type::K] = c.k;
  }
  static AGG_INLINE void CopyOrBlend(value_type* p, const color_type& c, unsigned cover) {
    if (c.a == 0 || cover == 0) return;
    blender_type::blend_pix(p, c, cover_type(cover));
  }

  rbuf_type* m_rbuf = nullptr;
};

}  // namespace agg

namespace Velmora::Mosk::DAL::Rendering {

using PixFmtGray = agg::pixfmt_alpha_blend_gray<BlenderGray, agg::rendering_buffer, 1, 0>;
using PixFmtRgb = agg::pixfmt_alpha_blend_rgb<BlenderRgb, agg::rendering_buffer, 3, 0>;
using PixFmtCmyk = agg::pixfmt_alpha_blend_cmyk<agg::blender_cmyk, agg::rendering_buffer>;

// ⌊v × 255 + 0.5⌋ as a byte. A non-finite v gives 0; v is limited to 0..1 first, so that
// no conversion sees a value outside the byte's range.
std::uint8_t ChannelRounded(double v);
// ⌊v × 255⌋ as a byte, with the same limits.
std::uint8_t ChannelTruncated(double v);

// The 8-bit colours of real components (each 0..1).
agg::rgba8 MakeRgba8(double r, double g, double b, double a = 1.0);
agg::cmyka8 MakeCmyka8(double c, double m, double y, double k, double a = 1.0);
// A gray colour from a one-component gray: the value truncated, alpha 255.
agg::gray8 MakeGray8FromGray(double g);
// A gray colour from an RGB colour: ⌊(0.299 r + 0.587 g + 0.114 b) × 255 + 0.5⌋, alpha rounded.
agg::gray8 MakeGray8FromRgb(double r, double g, double b, double a = 1.0);

// The separable blend modes of the graphics state's BM. The other modes (Hue, Saturation,
// Color, Luminosity) are painted as Normal.
enum class BlendMode : std::uint8_t {
  Normal,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  HardLight,
  SoftLight,
  Difference,
  Exclusion
};

// The mode a BM name stands for; false for a name that is no separable mode (Normal and
// Compatible give Normal and true).
bool BlendModeOfName(std::string_view name, BlendMode& mode);

// B(backdrop, source) of `mode` on 8-bit values of an additive space (0 black, 255 full).
std::uint8_t BlendFunction(BlendMode mode, unsigned backdrop, unsigned source);

// The 8-bit channels of a colour, in the pixel's byte order; the count is answered.
inline int ColourChannels(const agg::gray8& c, std::uint8_t (&out)[4]) {
  out[0] = c.v;
  return 1;
}
inline int ColourChannels(const agg::rgba8& c, std::uint8_t (&out)[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  return 3;
}
inline int ColourChannels(const agg::cmyka8& c, std::uint8_t (&out)[4]) {
  out[0] = c.c;
  out[1] = c.m;
  out[2] = c.y;
  out[3] = c.k;
  return 4;
}

// A pixel format that paints with the graphics state's blend mode: under Normal every call
// goes to `Base` as it is; under another mode each pixel becomes
//   (1 − e) × backdrop + e × B(backdrop, colour)
// with e the effective alpha of the shared rule, B taken on the complements of the
// channels when `Subtractive` (CMYK ink amounts), as the blend functions are defined on
// additive values. The page's pixels are its backdrop, opaque.
template <class Base, bool Subtractive>
class BlendingPixFmt : public Base {
 public:
  using color_type = typename Base::color_type;
  using rbuf_type = typename Base::rbuf_type;

  explicit BlendingPixFmt(rbuf_type& rb) : Base(rb) {}

  BlendMode Mode = BlendMode::Normal;

  void blend_pixel(int x, int y, const color_type& c, agg::int8u cover) {
    if (Mode == BlendMode::Normal) return Base::blend_pixel(x, y, c, cover);
    BlendAt(x, y, c, cover);
  }
  void blend_hline(int x, int y, unsigned len, const color_type& c, agg::int8u cover) {
    if (Mode == BlendMode::Normal) return Base::blend_hline(x, y, len, c, cover);
    for (unsigned i = 0; i < len; ++i) BlendAt(x + int(i), y, c, cover);
  }
  void blend_vline(int x, int y, unsigned len, const color_type& c, agg::int8u cover) {
    if (Mode == BlendMode::Normal) return Base::blend_vline(x, y, len, c, cover);
    for (unsigned i = 0; i < len; ++i) BlendAt(x, y + int(i), c, cover);
  }
  void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers) {
    if (Mode == BlendMode::Normal) return Base::blend_solid_hspan(x, y, len, c, covers);
    for (unsigned i = 0; i < len; ++i) BlendAt(x + int(i), y, c, covers[i]);
  }
  void blend_solid_vspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers) {
    if (Mode == BlendMode::Normal) return Base::blend_solid_vspan(x, y, len, c, covers);
    for (unsigned i = 0; i < len; ++i) BlendAt(x, y + int(i), c, covers[i]);
  }
  void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const agg::int8u* covers,
                         agg::int8u cover) {
    if (Mode == BlendMode::Normal) return Base::blend_color_hspan(x, y, len, colors, covers, cover);
    for (unsigned i = 0; i < len; ++i) BlendAt(x + int(i), y, colors[i], covers ? covers[i] : cover);
  }
  void blend_color_vspan(int x, int y, unsigned len, const color_type* colors, const agg::int8u* covers,
                         agg::int8u cover) {
    if (Mode == BlendMode::Normal) return Base::blend_color_vspan(x, y, len, colors, covers, cover);
    for (unsigned i = 0; i < len; ++i) BlendAt(x, y + int(i), colors[i], covers ? covers[i] : cover);
  }

 private:
  void BlendAt(int x, int y, const color_type& c, unsigned cover) {
    if (c.a == 0 || cover == 0) return;
    const unsigned e = EffectiveAlpha(c.a, cover);
    if (e == 0) return;
    std::uint8_t source[4];
    const int n = ColourChannels(c, source);
    std::uint8_t* p = this->pix_ptr(x, y);
    for (int i = 0; i < n; ++i) {
      const unsigned b = Subtractive ? 255u - p[i] : p[i];
      const unsigned s = Subtractive ? 255u - source[i] : source[i];
      const std::uint8_t blended = BlendFunction(Mode, b, s);
      const std::uint8_t value = Subtractive ? std::uint8_t(255 - blended) : blended;
      p[i] = e >= 255 ? value : BlendChannel(p[i], value, e);
    }
  }
};

// The line-width floor of the stroker, in device pixels: the larger of `deviceWidth` and a
// floor that depends on the smaller of the two page scales (pixels per user unit).
double MinimumLineWidth(double deviceWidth, double scaleX, double scaleY);

}  // namespace Velmora::Mosk::DAL::Rendering
