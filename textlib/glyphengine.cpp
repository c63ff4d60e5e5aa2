/*
 * Turns FreeType glyphs into AGG paths in page units and keeps them for reuse. SetFace comes
 * first, then SetSize, because the size is stored in the FreeType face while the scales stay in
 * the engine. GetGlyph and GetGlyphByIndex look in their own caches and leave misses to
 * LoadOutline, which feeds the outline through Decomposer. Changing face, hinting or size empties
 * both caches, which ends the life of the paths handed out before.
 */
#include "textlib/glyphengine.h"

#include FT_OUTLINE_H

#include <cmath>

namespace Velmora::Fenn {

namespace {

// Receives FreeType's outline callbacks; returning 0 lets the walk continue. FreeType reports no
// end of contour, so `open` records that one still has to be closed.
struct Decomposer {
  agg::path_storage* path;
  double sx;  // 26.6 device units to page units
  double sy;
  bool open = false;

  double X(const FT_Vector* v) const { return static_cast<double>(v->x) * sx; }
  double Y(const FT_Vector* v) const { return static_cast<double>(v->y) * sy; }

  static int MoveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    if (d->open) d->path->close_polygon();
    d->path->move_to(d->X(to), d->Y(to));
    d->open = true;
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->path->line_to(d->X(to), d->Y(to));
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->path->curve3(d->X(control), d->Y(control), d->X(to), d->Y(to));
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->path->curve4(d->X(c1), d->Y(c1), d->X(c2), d->Y(c2), d->X(to), d->Y(to));
    return 0;
  }
};

}  // namespace

void GlyphEngine::SetFace(FT_Face face) {
  if (face == face_) return;
  face_ = face;
  cache_.clear();
  indexCache_.clear();
}

void GlyphEngine::SetHinting(bool hinting) {
  if (hinting == hinting_) return;
  hinting_ = hinting;
  cache_.clear();
  indexCache_.clear();
}

bool GlyphEngine::SetSize(double widthPixels, double heightPixels, double scaleX, double scaleY) {
  if (!face_) return false;
  // FreeType sizes are 26.6 fixed point; its own limit on sizes is far below this bound.
  static constexpr double kLimit = 1 << 20;
  // Written as positive tests so that NaN fails too; the bound also keeps the products below
  // within range.
  if (!(widthPixels > 0 && widthPixels < kLimit && heightPixels > 0 && heightPixels < kLimit)) return false;
  if (!(scaleX > 0 && scaleY > 0)) return false;
  const auto w = static_cast<FT_F26Dot6>(std::lround(widthPixels * 64));
  const auto h = static_cast<FT_F26Dot6>(std::lround(heightPixels * 64));
  // FreeType reads a zero size as "same as the other axis", so a size that rounds to 0, such as
  // 0.005 pixels (0.32 units), is refused.
  if (w < 1 || h < 1) return false;
  // A transform left on the face would be applied to each glyph loaded, so it is reset.
  FT_Set_Transform(face_, nullptr, nullptr);
  // At 72 dpi a point is a pixel, so 12.5 pixels is passed as 800.
  if (FT_Set_Char_Size(face_, w, h, 72, 72) != 0) return false;
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  cache_.clear();
  indexCache_.clear();
  return true;
}

const agg::path_storage* GlyphEngine::GetGlyph(char16_t c) {
  auto found = cache_.find(c);
  if (found != cache_.end()) return found->second.get();
  std::unique_ptr<agg::path_storage> path = LoadOutline(FT_Get_Char_Index(face_, c));
  const agg::path_storage* result = path.get();
  // A null result is stored too, so a glyph that failed is not loaded again. The path lives on the
  // heap, so the returned pointer survives growth of the map.
  cache_.emplace(c, std::move(path));
  return result;
}

const agg::path_storage* GlyphEngine::GetGlyphByIndex(FT_UInt index) {
  auto found = indexCache_.find(index);
  if (found != indexCache_.end()) return found->second.get();
  std::unique_ptr<agg::path_storage> path = LoadOutline(index);
  const agg::path_storage* result = path.get();
  indexCache_.emplace(index, std::move(path));
  return result;
}

std::unique_ptr<agg::path_storage> GlyphEngine::LoadOutline(FT_UInt index) {
  std::unique_ptr<agg::path_storage> path;
  if (!face_) return path;
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinting_ ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
  if (FT_Load_Glyph(face_, index, flags) == 0 && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    path = std::make_unique<agg::path_storage>();
    // With a scale of 2, an x of 640 is 10 pixels and comes out as 5 page units.
    Decomposer d{path.get(), 1.0 / (64.0 * scaleX_), 1.0 / (64.0 * scaleY_)};
    FT_Outline_Funcs funcs{};
    funcs.move_to = &Decomposer::MoveTo;
    funcs.line_to = &Decomposer::LineTo;
    funcs.conic_to = &Decomposer::ConicTo;
    funcs.cubic_to = &Decomposer::CubicTo;
    if (FT_Outline_Decompose(&face_->glyph->outline, &funcs, &d) != 0) {
      path.reset();
    } else if (d.open) {
      // MoveTo closes a contour when the next one starts, which leaves the last for here. A glyph
      // without contours, such as a space, gives an empty path, not null.
      path->close_polygon();
    }
  }
  return path;
}

}  // namespace Velmora::Fenn
