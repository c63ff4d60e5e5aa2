/*
 * Turns a page's text into black anti-aliased pixels in two stages. Render checks its arguments,
 * whitens the array, works out the page-to-device mapping and walks the text line by line,
 * gathering glyph outlines in pagePath_, still in page units. FillPath then streams that path
 * through the mapping, curve flattening and the rasterizer, which hands coverage to the blender
 * one scanline at a time. The path and the glyph engine are members that Render changes, so one
 * Renderer must not draw on two threads at once. The text is held by reference and must outlive
 * the object.
 */
#include "textlib/renderer.h"

#include <agg_conv_curve.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "textlib/error.h"

namespace Velmora::Fenn {

namespace {

constexpr const char* kRenderFunction = "Velmora::Fenn::Renderer::Render";

// The page path: vertices in page units with agg path commands, handed to the rasterizer
// in device pixels.
class TransformedPath {
 public:
  // Both arguments are kept by reference, so the path must not grow or go away while the
  // rasterizer reads from it.
  TransformedPath(const std::vector<Renderer::Vertex>& path, const Renderer::Transform& t)
      : path_(path), t_(t) {}
  void rewind(unsigned) { next_ = 0; }
  unsigned vertex(double* x, double* y) {
    if (next_ >= path_.size()) return agg::path_cmd_stop;
    const Renderer::Vertex& v = path_[next_++];
    *x = v.x;
    *y = v.y;
    // Curve control points count as vertices too, and mapping them maps the whole curve, since the
    // transform is affine. Closing commands carry no coordinates and pass unchanged.
    if (agg::is_vertex(v.cmd)) t_.Apply(*x, *y);
    return v.cmd;
  }

 private:
  const std::vector<Renderer::Vertex>& path_;
  const Renderer::Transform& t_;
  std::size_t next_ = 0;
};

// Blends the drawing colour into every channel by the pixel's coverage: each channel moves
// linearly from its old value to the colour's, reaching it at full coverage.
class CoverageBlender {
 public:
  CoverageBlender(agg::rendering_buffer& buffer, int bytesPerPixel, const std::uint8_t* colour, int width)
      : buffer_(buffer), bpp_(bytesPerPixel), colour_(colour), width_(width) {}
  // agg::render_scanlines calls this before the first scanline; there is nothing to set up.
  void prepare() {}
  template <typename Scanline>
  void render(const Scanline& sl) {
    const int y = sl.y();
    if (y < 0 || y >= static_cast<int>(buffer_.height())) return;
    std::uint8_t* row = buffer_.row_ptr(y);
    auto span = sl.begin();
    for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
      int x = span->x;
      const agg::int8u* covers = span->covers;
      int len = span->len;
      // A span starting left of the array loses its outside part: with x = -3 and len = 10, covers
      // moves on by 3, len becomes 7 and x becomes 0.
      if (x < 0) {
        covers -= x;
        len += x;
        x = 0;
      }
      // For a span wholly right of the array this goes negative, and the loop below does not run.
      len = std::min(len, width_ - x);
      for (int i = 0; i < len; ++i) {
        const unsigned cover = covers[i];
        if (cover == 0) continue;
        std::uint8_t* p = row + static_cast<std::size_t>(x + i) * bpp_;
        // Adding 127 rounds to the nearest value: white 255 under black at cover 128 gives (255 *
        // 127 + 127) / 255 = 127. At cover 255 the result is exactly the colour.
        for (int k = 0; k < bpp_; ++k)
          p[k] = static_cast<std::uint8_t>((p[k] * (255 - cover) + colour_[k] * cover + 127) / 255);
      }
    }
  }

 private:
  agg::rendering_buffer& buffer_;
  int bpp_;
  const std::uint8_t* colour_;
  int width_;
};

}  // namespace

Renderer::Renderer(double pageWidth, double pageHeight, double left, double right, double top, double bottom,
                   double lineGap, std::shared_ptr<Font> font, const std::u16string& text, double curveScale)
    : pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      left_(left),
      right_(right),
      top_(top),
      bottom_(bottom),
      lineGap_(lineGap),
      font_(std::move(font)),
      text_(text),
      curveScale_(curveScale > 0 ? curveScale : 1.0) {}

// The remainder keeps the sign of the dividend, hence the correction: -90 becomes 270, and 450
// becomes 90.
std::int32_t Renderer::NormalizeRotation(std::int32_t rotation) {
  std::int32_t r = rotation % 360;
  if (r < 0) r += 360;
  if (r % 90 != 0) throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__, rotation);
  return r;
}

Renderer::Transform Renderer::PageTransform(double x1, double x2, double y1, double y2, std::int32_t rotation,
                                            std::int32_t width, std::int32_t height) {
  const double W = width, H = height;
  // a and b scale an upright or half-turned page; c and d serve the quarter turns, where page x
  // runs along the array's height. A 600 x 800 page on a 1600 x 1200 array at 90 degrees gives c =
  // 1200 / 600 = 2 and d = 1600 / 800 = 2, and the corner (x1, y1) lands on (0, H). The divisions
  // need a non-empty page area, which Render checks first.
  const double a = W / (x2 - x1), b = H / (y2 - y1), c = H / (x2 - x1), d = W / (y2 - y1);
  switch (rotation) {
    case 90:
      return {0, -c, d, 0, -d * y1, H + c * x1};
    case 180:
      return {-a, 0, 0, -b, W + a * x1, H + b * y1};
    case 270:
      return {0, c, -d, 0, W + d * y1, -c * x1};
    default:
      return {a, 0, 0, b, -a * x1, -b * y1};
  }
}

Renderer::Box Renderer::DeviceClipBox(const Transform& t, double x1, double x2, double y1, double y2,
                                      std::int32_t mode) {
  double ax = x1, ay = y1, bx = x2, by = y2;
  t.Apply(ax, ay);
  t.Apply(bx, by);
  // A turn can swap which corner is the smaller one, so the edges are sorted again before
  // rounding. Edges 10.2 and 20.7 become 11 and 20 in mode 1, and 10 and 21 in modes 2 and 3.
  Box box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  switch (mode) {
    case 1:
      box = {std::ceil(box.left), std::ceil(box.bottom), std::floor(box.right), std::floor(box.top)};
      break;
    case 2:
      box = {std::floor(box.left), std::floor(box.bottom), std::ceil(box.right), std::ceil(box.top)};
      break;
    case 3:
      box = {std::round(box.left), std::round(box.bottom), std::round(box.right), std::round(box.top)};
      break;
    default:
      break;
  }
  return box;
}

void Renderer::Render(PixArray& pix, double pageX1, double pageX2, double pageY1, double pageY2,
                      double clipX1, double clipX2, double clipY1, double clipY2, std::int32_t rotation,
                      std::int32_t snapping, const std::shared_ptr<Event>& /*event*/) {
  // Written as negated comparisons so that a NaN bound is refused as well. The clamps below also
  // need ordered page bounds.
  if (!(pageX1 < pageX2) || !(pageY1 < pageY2) || !(clipX1 < clipX2) || !(clipY1 < clipY2))
    throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__);
  clipX1 = std::clamp(clipX1, pageX1, pageX2);
  clipX2 = std::clamp(clipX2, pageX1, pageX2);
  clipY1 = std::clamp(clipY1, pageY1, pageY2);
  clipY2 = std::clamp(clipY2, pageY1, pageY2);
  // Done before the array is whitened, so that a bad angle leaves the pixels as they were.
  rotation = NormalizeRotation(rotation);

  const int bpp = PixArray::BytesPerPixel(pix.GetFormat());
  if (bpp == 0) throw Error(ERR_NOT_IMPLEMENTED, kRenderFunction, __LINE__, pix.GetFormat());
  const std::int32_t W = pix.GetWidth(), H = pix.GetHeight();
  // The data pointer is the lowest address whichever sign the stride has, so a single fill of
  // stride size times height covers the rows with their padding: a stride of -304 and 10 rows make
  // 3040 bytes.
  const std::size_t rowBytes = static_cast<std::size_t>(std::llabs(static_cast<long long>(pix.GetStride())));
  // White paper: no ink in gray and RGB, no colorant in CMYK.
  std::memset(pix.GetData(), pix.GetFormat() == PixArray::kCmyk ? 0 : 255,
              rowBytes * static_cast<std::size_t>(H));
  if (W == 0 || H == 0) return;

  const Transform t = PageTransform(pageX1, pageX2, pageY1, pageY2, rotation, W, H);
  const Box clip = DeviceClipBox(t, clipX1, clipX2, clipY1, clipY2, snapping);

  // Glyphs are made at their size on the device, each axis at its own scale, so that a
  // turned page shows the same glyphs as an upright one.
  const bool quarterTurn = rotation == 90 || rotation == 270;
  // At a quarter turn sx and sy are 0 and the scales sit in the shear terms: page x moves device y
  // through shy, and page y moves device x through shx.
  const double scaleX =
      quarterTurn ? std::abs(t.shy) : std::abs(t.sx);  // device pixels per page unit along x
  const double scaleY = quarterTurn ? std::abs(t.shx) : std::abs(t.sy);
  const double size = font_->GetSize();
  engine_.SetFace(font_->GetFace());
  engine_.SetHinting(true);
  if (size * scaleX * 64 < 1 || size * scaleY * 64 < 1) return;  // below 1/64 pixel: nothing shows
  if (!engine_.SetSize(size * scaleX, size * scaleY, scaleX, scaleY))
    throw Error(ERR_UNKNOWN, kRenderFunction, __LINE__);

  // Lines wholly outside the clip area vertically are not laid out; the face's bounding box
  // (with a line of slack for hinting) bounds how far a glyph reaches from its baseline.
  FT_Face face = font_->GetFace();
  // The fallback keeps a face without an em size from causing a division by zero. With em 1000,
  // yMax 900, yMin -200 and size 10, reachUp is (0.9 + 1) * 10 = 19 and reachDown is (0.2 + 1) *
  // 10 = 12.
  const double em = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  const double reachUp = (std::max<double>(face->bbox.yMax, 0) / em + 1) * size;
  const double reachDown = (std::max<double>(-face->bbox.yMin, 0) / em + 1) * size;

  // Render may run more than once on the same object; outlines from the last run must not be drawn
  // again.
  pagePath_.clear();
  const double rightLimit = pageWidth_ - right_;
  // The first baseline lies one font size below the top margin: height 842, top 50 and size 10
  // give 782.
  double penY = pageHeight_ - top_ - size;
  // Marks without advance (combining accents) pile up on one spot; past a few, more of them
  // change nothing visible, and a file of nothing else must not grow the path without bound.
  static constexpr int kMaxGlyphsOnOneSpot = 4;
  // NaN equals nothing, itself included, so the first glyph cannot match a previous spot.
  double spotX = std::numeric_limits<double>::quiet_NaN();
  int onSpot = 0;
  const auto addGlyph = [&](const agg::path_storage* glyph, double x, double y) {
    if (x == spotX) {
      ++onSpot;
    } else {
      spotX = x;
      onSpot = 1;
    }
    if (!glyph || onSpot > kMaxGlyphsOnOneSpot) return;
    const unsigned total = glyph->total_vertices();
    for (unsigned v = 0; v < total; ++v) {
      double gx = 0, gy = 0;
      const unsigned cmd = glyph->vertex(v, &gx, &gy);
      // Only real vertices are moved to the pen position; closing commands are copied without an
      // offset.
      if (agg::is_vertex(cmd))
        pagePath_.push_back({gx + x, gy + y, cmd});
      else
        pagePath_.push_back({gx, gy, cmd});
    }
  };
  // The engines of the installed faces a line shows, by face number (0, this font's, is engine_).
  std::vector<std::unique_ptr<GlyphEngine>> engines;
  // Builds an engine the first time a face number turns up and returns null when the face cannot
  // be used. A refused size clears the engine's face but keeps the engine in its slot, so the
  // set-up is not tried again for later glyphs; those glyphs are left out. Slot 0 stays empty,
  // because face 0 is served by engine_.
  const auto engineFor = [&](std::int32_t face) -> GlyphEngine* {
    if (face == 0) return &engine_;
    if (face < 0) return nullptr;
    if (engines.size() <= static_cast<std::size_t>(face)) engines.resize(static_cast<std::size_t>(face) + 1);
    // Taken after the resize, which may move the slots and would leave an earlier reference
    // dangling.
    std::unique_ptr<GlyphEngine>& engine = engines[static_cast<std::size_t>(face)];
    if (!engine) {
      engine = std::make_unique<GlyphEngine>();
      engine->SetFace(font_->GetShowingFace(face));
      engine->SetHinting(true);
      if (!engine->SetSize(size * scaleX, size * scaleY, scaleX, scaleY)) engine->SetFace(nullptr);
    }
    return engine->GetFace() ? engine.get() : nullptr;
  };

  const std::size_t n = text_.size();
  std::size_t i = 0;
  Font::LineLayout layout;
  while (i < n) {
    if (penY + reachUp < clipY1) break;  // this and every later line lie below the clip area
    const std::size_t lf = text_.find(u'\n', i);
    const std::size_t lineEnd = lf == std::u16string::npos ? n : lf;
    // A line above the clip area is skipped but its end is still looked up, since the baselines
    // below depend on counting it.
    if (penY - reachDown <= clipY2) {
      // Just the view is capped; the plain branch walks on towards lineEnd until the right margin
      // stops it.
      const std::u16string_view line(text_.data() + i, std::min(lineEnd - i, Font::kMaxLaidOutUnits));
      if (font_->IsPlainLine(line)) {
        double penX = left_;
        // The margin is tested against the glyph's start, so the last glyph may stick out past it.
        // The rest of the line is dropped, not wrapped.
        for (std::size_t k = i; k < lineEnd && penX < rightLimit; ++k) {
          const char16_t c = text_[k];
          addGlyph(engine_.GetGlyph(c), penX, penY);
          penX += font_->GetCharWidth(c) * size;
        }
      } else {
        font_->LayOutLine(line, layout);
        for (const Font::ShownGlyph& shown : layout.glyphs) {
          const double x = left_ + shown.x * size;
          // Skipping instead of leaving the loop means the glyphs need not come sorted by x.
          if (x >= rightLimit) continue;
          GlyphEngine* engine = engineFor(shown.face);
          if (engine) addGlyph(engine->GetGlyphByIndex(shown.glyph), x, penY + shown.y * size);
        }
      }
    }
    if (lf == std::u16string::npos) break;
    i = lf + 1;
    // With size 10 and a gap of 2, baselines run 782, 770, 758. An empty line takes the same step.
    penY -= size + lineGap_;
  }
  FillPath(pix, t, clip);
}

void Renderer::FillPath(PixArray& pix, const Transform& t, const Box& clip) {
  const int bpp = PixArray::BytesPerPixel(pix.GetFormat());
  if (bpp == 0)
    throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Fenn::Renderer::FillPath", __LINE__, pix.GetFormat());
  // An empty page, or one with nothing near the clip area, stays plain white paper.
  if (pagePath_.empty()) return;
  // The blender reads one entry per channel, so gray and RGB can share a row of zeros, while CMYK
  // black is full black ink with the other three at 0.
  static constexpr std::uint8_t kBlack[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 255}};
  const std::uint8_t* colour = pix.GetFormat() == PixArray::kCmyk ? kBlack[2] : kBlack[0];

  // With a negative stride agg puts row 0 at the end of the memory, the bottom of a top-first
  // image. Page y also points upward, so the transform needs no flip.
  agg::rendering_buffer buffer(pix.GetData(), static_cast<unsigned>(pix.GetWidth()),
                               static_cast<unsigned>(pix.GetHeight()), pix.GetStride());
  // Clipping in doubles: an enlarged page can put glyphs far outside the 24.8 fixed-point range.
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
  // Outlines of neighbouring glyphs share one path and may overlap; even-odd filling would punch
  // holes there.
  rasterizer.filling_rule(agg::fill_non_zero);
  // Must come before add_path: setting the box resets the rasterizer, and lines are clipped as
  // they are added.
  rasterizer.clip_box(std::max(clip.left, 0.0), std::max(clip.bottom, 0.0),
                      std::min(clip.right, static_cast<double>(pix.GetWidth())),
                      std::min(clip.top, static_cast<double>(pix.GetHeight())));
  // The transform sits before the curve step, so curves are split in device pixels and the
  // approximation scale keeps its meaning at any enlargement. A higher scale gives finer segments.
  TransformedPath device(pagePath_, t);
  agg::conv_curve<TransformedPath> curves(device);
  curves.approximation_scale(curveScale_);
  rasterizer.add_path(curves);
  agg::scanline_u8 scanline;
  CoverageBlender blender(buffer, bpp, colour, pix.GetWidth());
  agg::render_scanlines(rasterizer, scanline, blender);
}

}  // namespace Velmora::Fenn
