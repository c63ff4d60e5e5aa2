/*
 * Turns glyphs of a FreeType face into outlines or coverage bitmaps and caches the outlines under
 * a text that records the settings. While a face is set, changing a setting rewrites that text and
 * raises changeStamp_, which tells the cache to look again. Sizes reach FreeType only when a face
 * is present, so SetFace has to come before the size setters. On a cache miss prepare_glyph loads
 * the glyph and maps it into outline_, and write_glyph_to then copies it out. The face may have
 * other users, so both loading methods first check that its size is still the engine's own.
 */
#include "pdf/render/glyphengine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdf/limits.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

// Has to hold the prefix, 49 characters of matrix digits and, for large matrices, six exact
// values; the writers below check their room against it.
constexpr std::size_t kSignatureBytes = 496;

// A matrix element as the signature prints it: times 65536, truncated toward zero, clamped
// to 32 bits first. Non-finite elements print as 0 (such a matrix draws nothing).
std::uint32_t SignatureUnits(double value) {
  if (!std::isfinite(value)) return 0;
  const double scaled = std::trunc(value * 65536.0);
  const double clamped = std::clamp(scaled, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
  // The step through a signed integer gives negatives their two's complement digits: 1.0 prints as
  // 00010000 and -1.0 as FFFF0000.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
}

// False from a magnitude of about 32768 upwards, where SignatureUnits starts to clamp, and for
// elements that are not finite.
bool FitsSignatureUnits(double value) {
  return std::isfinite(value) && std::fabs(value * 65536.0) <= static_cast<double>(INT32_MAX);
}

// The decomposition's target: FreeType's 26.6 points, scaled to the requested size,
// optionally flipped, mapped through the matrix and stored back as 26.6 integers.
struct Decomposer {
  agg::path_storage_integer<agg::int32, 6>* Outline;
  const agg::trans_affine* Matrix;
  double ScaleX;
  double ScaleY;
  bool FlipY;
  // Whether a contour has been started. FreeType reports no contour ends, so MoveTo closes the
  // previous contour and prepare_glyph closes the last one.
  bool Open = false;

  // The order matters: the size factor and the flip act in glyph space, before the matrix. With a
  // factor of 2 and an identity matrix, 640 units are 10 pixels, become 20, and are stored as
  // 1280.
  void Map(const FT_Vector* point, agg::int32& x, agg::int32& y) const {
    double px = static_cast<double>(point->x) / 64.0 * ScaleX;
    double py = static_cast<double>(point->y) / 64.0 * ScaleY;
    if (FlipY) py = -py;
    Matrix->transform(&px, &py);
    const double limit = Limits::kMaxGlyphCoordinate;
    // A NaN would pass through std::clamp unchanged and make the integer conversion meaningless,
    // so it is replaced first.
    if (!std::isfinite(px)) px = 0.0;
    if (!std::isfinite(py)) py = 0.0;
    x = static_cast<agg::int32>(std::lround(std::clamp(px, -limit, limit) * 64.0));
    y = static_cast<agg::int32>(std::lround(std::clamp(py, -limit, limit) * 64.0));
  }

  static Decomposer* From(void* user) { return static_cast<Decomposer*>(user); }

  // This and the next three are FreeType's outline callbacks, with user pointing to the
  // Decomposer. Returning 0 lets the decomposition go on.
  static int MoveTo(const FT_Vector* to, void* user) {
    Decomposer* self = From(user);
    agg::int32 x = 0;
    agg::int32 y = 0;
    self->Map(to, x, y);
    if (self->Open) self->Outline->close_polygon();
    self->Outline->move_to(x, y);
    self->Open = true;
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    Decomposer* self = From(user);
    agg::int32 x = 0;
    agg::int32 y = 0;
    self->Map(to, x, y);
    self->Outline->line_to(x, y);
    return 0;
  }
  // Curves are stored as curves, not flattened. Mapping only the control points is exact because
  // the matrix is affine.
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    Decomposer* self = From(user);
    agg::int32 cx = 0;
    agg::int32 cy = 0;
    agg::int32 x = 0;
    agg::int32 y = 0;
    self->Map(control, cx, cy);
    self->Map(to, x, y);
    self->Outline->curve3(cx, cy, x, y);
    return 0;
  }
  static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    Decomposer* self = From(user);
    agg::int32 c1x = 0;
    agg::int32 c1y = 0;
    agg::int32 c2x = 0;
    agg::int32 c2y = 0;
    agg::int32 x = 0;
    agg::int32 y = 0;
    self->Map(control1, c1x, c1y);
    self->Map(control2, c2x, c2y);
    self->Map(to, x, y);
    self->Outline->curve4(c1x, c1y, c2x, c2y, x, y);
    return 0;
  }
};

bool MatrixIsFinite(const agg::trans_affine& m) {
  return std::isfinite(m.sx) && std::isfinite(m.shy) && std::isfinite(m.shx) && std::isfinite(m.sy) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

}  // namespace

// The zero fill makes font_signature() an empty string until a face is set.
GlyphEngine::GlyphEngine() : signature_(kSignatureBytes, '\0') {}

GlyphEngine::~GlyphEngine() = default;

void GlyphEngine::SetFace(const FreeType::FacePtr& face) {
  if (!face) {
    face_.reset();
    hasFace_ = false;
    faceSerial_ = 0;
    sizeApplied_ = false;
    return;
  }
  // Forget faces that are gone, so the table stays as small as the faces alive.
  for (auto it = serials_.begin(); it != serials_.end();) {
    if (it->first.expired()) {
      it = serials_.erase(it);
    } else {
      ++it;
    }
  }
  std::weak_ptr<FreeType::Face> weak = face;
  auto found = serials_.find(weak);
  // A face that comes back while still alive keeps its number, so its cached glyphs are found
  // again. Numbers are not reused, and 0 stands for no face.
  if (found == serials_.end()) found = serials_.emplace(weak, nextSerial_++).first;
  face_ = weak;
  hasFace_ = true;
  faceSerial_ = found->second;
  // The stored height and width stay, but they have not been asked of this face; glyphs fail until
  // a size setter runs again.
  sizeApplied_ = false;
  UpdateSignature();
}

bool GlyphEngine::HasFace(const FreeType::FacePtr& face) const {
  if (!hasFace_ || !face) return false;
  const std::weak_ptr<FreeType::Face> weak = face;
  // Neither pointer ordering before the other means that both share one owner, which can be
  // compared without locking.
  return !face_.owner_before(weak) && !weak.owner_before(face_) && !face_.expired();
}

bool GlyphEngine::HasFace() const { return hasFace_ && !face_.expired(); }

// Negative heights become 0, which leaves no size applied. Without a face the value is only
// stored.
void GlyphEngine::SetHeight(std::int32_t height26_6) {
  height_ = std::max(height26_6, 0);
  UpdateCharSize();
}

void GlyphEngine::SetWidth(std::int32_t width26_6) {
  width_ = std::max(width26_6, 0);
  UpdateCharSize();
}

void GlyphEngine::SetSize(double pixels) {
  std::int32_t units = 0;
  if (std::isfinite(pixels) && pixels > 0.0) {
    // The limit is applied before the cast, as converting an out-of-range double is undefined.
    // 12.3 pixels give 787.2, stored as 787.
    units = static_cast<std::int32_t>(std::min(std::trunc(pixels * 64.0), static_cast<double>(INT32_MAX)));
  }
  // Both are stored before the single update, so FreeType is not asked for a mix of the old and
  // new sizes.
  height_ = units;
  width_ = units;
  UpdateCharSize();
}

void GlyphEngine::SetHinting(bool hinting) {
  hinting_ = hinting;
  UpdateSignature();
}

void GlyphEngine::SetFlipY(bool flip) {
  flipY_ = flip;
  UpdateSignature();
}

// Only the matrix part is rewritten; the prefix is kept, as its settings have not changed.
void GlyphEngine::SetMatrix(const agg::trans_affine& matrix) {
  matrix_ = matrix;
  WriteSignature();
}

void GlyphEngine::UpdateSignature() {
  prefixLength_ = -1;
  WriteSignature();
}

void GlyphEngine::WriteSignature() {
  if (!hasFace_) return;
  if (prefixLength_ < 0) {
    // Face 3 at 12 pixels, with neither hinting nor flip, gives 3,72:768x768,0,0,00000000.
    const int written = std::snprintf(signature_.data(), signature_.size(), "%u,%u:%dx%d,%d,%d,%08X", faceSerial_,
                                      kResolution, height_, width_, hinting_ ? 1 : 0, flipY_ ? 1 : 0, 0u);
    // snprintf returns the length it wanted, or a negative value on failure; the clamp keeps the
    // offset inside the buffer.
    prefixLength_ = std::clamp(written, 0, static_cast<int>(signature_.size()) - 1);
  }
  int length = prefixLength_;
  const double elements[6] = {matrix_.sx, matrix_.shy, matrix_.shx, matrix_.sy, matrix_.tx, matrix_.ty};
  // ",%08X" six times, written by hand: this runs for every string drawn.
  if (static_cast<std::size_t>(length) + 1 + 6 * 8 < signature_.size()) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char* out = signature_.data() + length;
    *out++ = ',';
    // The digits follow one another without separators; the fixed width of eight keeps the
    // elements apart.
    for (double element : elements) {
      const std::uint32_t units = SignatureUnits(element);
      for (int shift = 28; shift >= 0; shift -= 4) *out++ = kDigits[(units >> shift) & 0xF];
    }
    *out = '\0';
    length = static_cast<int>(out - signature_.data());
  }
  // Elements beyond the printed range would make different matrices look alike: such a
  // matrix adds its exact values, so it never shares another matrix's cache.
  bool fits = true;
  for (double element : elements) fits = fits && FitsSignatureUnits(element);
  if (!fits) {
    for (double element : elements) {
      // The room of 32 exceeds the longest comma and hexadecimal double, so a value is written
      // whole or not at all.
      if (static_cast<std::size_t>(length) + 32 >= signature_.size()) break;
      length += std::snprintf(signature_.data() + length, signature_.size() - static_cast<std::size_t>(length),
                              ",%a", std::isfinite(element) ? element : 0.0);
    }
  }
  // Raised even when the text comes out the same; readers then compare the signature itself.
  ++changeStamp_;
}

void GlyphEngine::UpdateCharSize() {
  if (!hasFace_) return;
  // Cleared first, so that a zero size, a released face or a FreeType error all leave the engine
  // refusing glyphs.
  sizeApplied_ = false;
  FreeType::FacePtr keep;
  FT_Face handle = LockedHandle(keep);
  if (handle != nullptr && height_ > 0 && width_ > 0) {
    const std::int32_t lowest = 64;
    const std::int32_t highest = Limits::kMaxGlyphRequestPixels * 64;
    appliedHeight_ = std::clamp(height_, lowest, highest);
    appliedWidth_ = std::clamp(width_, lowest, highest);
    // The factor makes up for the clamp: half a pixel is 32 units, is asked for as 64, and leaves
    // a factor of 0.5. Within the range it is exactly 1.
    scaleX_ = static_cast<double>(width_) / appliedWidth_;
    scaleY_ = static_cast<double>(height_) / appliedHeight_;
    lastError_ = FT_Set_Char_Size(handle, appliedWidth_, appliedHeight_, kResolution, kResolution);
    sizeApplied_ = lastError_ == 0;
    if (sizeApplied_) NoteSize(handle);
  }
  UpdateSignature();
}

void GlyphEngine::NoteSize(FT_FaceRec_* handle) {
  scaleStampX_ = handle->size != nullptr ? handle->size->metrics.x_scale : 0;
  scaleStampY_ = handle->size != nullptr ? handle->size->metrics.y_scale : 0;
}

bool GlyphEngine::SizeIsCurrent(FT_FaceRec_* handle) const {
  return handle->size != nullptr && handle->size->metrics.x_scale == scaleStampX_ &&
         handle->size->metrics.y_scale == scaleStampY_;
}

// The raw handle stays valid only while keep holds the face, so the caller's keep must live as
// long as the handle is used. A released face gives nullptr.
FT_FaceRec_* GlyphEngine::LockedHandle(FreeType::FacePtr& keep) const {
  if (!hasFace_) return nullptr;
  keep = face_.lock();
  return keep ? keep->GetHandle() : nullptr;
}

// Results of the previous glyph are cleared first, so a failure leaves an empty outline and a data
// size of 0. On success outline_, bounds_ and the advances describe this glyph until the next
// call.
bool GlyphEngine::prepare_glyph(unsigned glyphIndex) {
  glyphIndex_ = glyphIndex;
  dataSize_ = 0;
  outline_.remove_all();
  FreeType::FacePtr keep;
  FT_Face handle = LockedHandle(keep);
  if (handle == nullptr || !sizeApplied_ || !MatrixIsFinite(matrix_)) return false;
  if (glyphIndex > kMaxGlyphIndex || glyphIndex >= static_cast<unsigned>(handle->num_glyphs)) {
    lastError_ = FT_Err_Invalid_Glyph_Index;
    return false;
  }
  // Another user of the face may have asked for another size since.
  if (!SizeIsCurrent(handle)) {
    lastError_ = FT_Set_Char_Size(handle, appliedWidth_, appliedHeight_, kResolution, kResolution);
    if (lastError_ != 0) return false;
    NoteSize(handle);
  }
  // Embedded bitmaps are ruled out in both cases, because only an outline can be decomposed.
  // Hinting uses FreeType's own auto-hinter.
  const FT_Int32 flags = hinting_ ? (FT_LOAD_FORCE_AUTOHINT | FT_LOAD_NO_BITMAP) : (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  lastError_ = FT_Load_Glyph(handle, glyphIndex, flags);
  if (lastError_ != 0) return false;
  FT_GlyphSlot slot = handle->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;

  Decomposer decomposer{&outline_, &matrix_, scaleX_, scaleY_, flipY_};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &Decomposer::MoveTo;
  funcs.line_to = &Decomposer::LineTo;
  funcs.conic_to = &Decomposer::ConicTo;
  funcs.cubic_to = &Decomposer::CubicTo;
  // Zero shift and delta pass the 26.6 points on unchanged, as Map expects them.
  funcs.shift = 0;
  funcs.delta = 0;
  lastError_ = FT_Outline_Decompose(&slot->outline, &funcs, &decomposer);
  if (lastError_ != 0) {
    // An error midway would otherwise leave part of a glyph behind.
    outline_.remove_all();
    return false;
  }
  if (decomposer.Open) outline_.close_polygon();

  dataSize_ = outline_.byte_size();
  // A glyph without contours, such as a space, still succeeds: it gets an inverted, empty box and
  // keeps its advance.
  if (outline_.size() == 0) {
    bounds_ = agg::rect_i(1, 1, 0, 0);
  } else {
    const agg::rect_d box = outline_.bounding_rect();
    // Rounded outwards, so the whole-pixel box covers the outline on all sides.
    bounds_ = agg::rect_i(static_cast<int>(std::floor(box.x1)), static_cast<int>(std::floor(box.y1)),
                          static_cast<int>(std::ceil(box.x2)), static_cast<int>(std::ceil(box.y2)));
  }
  // FreeType's advance belongs to the size asked for, so it needs the same factors as the outline.
  double ax = static_cast<double>(slot->advance.x) / 64.0 * scaleX_;
  double ay = static_cast<double>(slot->advance.y) / 64.0 * scaleY_;
  matrix_.transform(&ax, &ay);
  advanceX_ = ax;
  advanceY_ = ay;
  return true;
}

// Uses the stored height, not the clamped one, and leaves the matrix out. At 12 pixels with 1000
// units per em, yMax 900 and yMin -200 give 10.8 and -2.4, rounded outwards to 11 and -3: 14 rows.
std::int32_t GlyphEngine::GetBoxRows() const {
  FreeType::FacePtr keep;
  FT_Face handle = LockedHandle(keep);
  // Zero units per em would divide by zero below; a face that is not scalable can have it.
  if (handle == nullptr || handle->units_per_EM == 0 || height_ <= 0) return 0;
  const double scale = static_cast<double>(height_) / 64.0 / handle->units_per_EM;
  const double rows = std::ceil(handle->bbox.yMax * scale) - std::floor(handle->bbox.yMin * scale);
  if (!std::isfinite(rows) || rows <= 0) return 0;
  return static_cast<std::int32_t>(std::min(rows, static_cast<double>(INT32_MAX)));
}

// The buffer must hold data_size() bytes, and the outline is that of the latest prepare_glyph.
void GlyphEngine::write_glyph_to(agg::int8u* data) const {
  if (data != nullptr && dataSize_ > 0) outline_.serialize(data);
}

bool GlyphEngine::RenderBitmap(std::uint32_t index, GlyphBitmap& bitmap, double shiftX, double shiftY) {
  bitmap = GlyphBitmap{};
  // Written as negated comparisons so that a NaN shift is refused too.
  if (!(std::fabs(shiftX) <= 1.0) || !(std::fabs(shiftY) <= 1.0)) return false;
  FreeType::FacePtr keep;
  FT_Face handle = LockedHandle(keep);
  // A factor other than 1 means the size was clamped, and a bitmap cannot be scaled afterwards as
  // an outline can.
  if (handle == nullptr || !sizeApplied_ || scaleX_ != 1.0 || scaleY_ != 1.0) return false;
  if (index == 0 || index >= static_cast<std::uint32_t>(handle->num_glyphs)) return false;
  if (!SizeIsCurrent(handle)) {
    lastError_ = FT_Set_Char_Size(handle, appliedWidth_, appliedHeight_, kResolution, kResolution);
    if (lastError_ != 0) return false;
    NoteSize(handle);
  }
  lastError_ = FT_Load_Glyph(handle, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  if (lastError_ != 0) return false;
  // The shift moves the copy in the glyph slot, which the next load replaces. A shift of 0.25
  // pixel is 16 units.
  if (handle->glyph->format == FT_GLYPH_FORMAT_OUTLINE && (shiftX != 0.0 || shiftY != 0.0)) {
    FT_Outline_Translate(&handle->glyph->outline, static_cast<FT_Pos>(std::lround(shiftX * 64.0)),
                         static_cast<FT_Pos>(std::lround(shiftY * 64.0)));
  }
  lastError_ = FT_Render_Glyph(handle->glyph, FT_RENDER_MODE_NORMAL);
  if (lastError_ != 0) return false;
  const FT_Bitmap& source = handle->glyph->bitmap;
  // A negative pitch means rows stored bottom first, which the copy below does not handle.
  if (source.pixel_mode != FT_PIXEL_MODE_GRAY || source.pitch < 0) return false;
  bitmap.Width = static_cast<std::int32_t>(source.width);
  bitmap.Rows = static_cast<std::int32_t>(source.rows);
  bitmap.Left = handle->glyph->bitmap_left;
  bitmap.Top = handle->glyph->bitmap_top;
  bitmap.Coverage.resize(static_cast<std::size_t>(bitmap.Width) * static_cast<std::size_t>(bitmap.Rows));
  // Rows are copied one at a time because the source pitch may be wider than the bitmap, while
  // Coverage is packed tightly.
  for (std::int32_t row = 0; row < bitmap.Rows; ++row) {
    const unsigned char* from = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
    std::memcpy(bitmap.Coverage.data() + static_cast<std::size_t>(row) * bitmap.Width, from,
                static_cast<std::size_t>(bitmap.Width));
  }
  return true;
}

// The engine is kept by reference and must outlive the holder.
GlyphCacheHolder::GlyphCacheHolder(GlyphEngine& engine)
    : engine_(engine), cache_(std::make_unique<GlyphCache>(engine, static_cast<unsigned>(kSignatures))) {}

// The returned glyph belongs to the current manager, so a later call that replaces the manager
// leaves the pointer dangling.
const agg::glyph_cache* GlyphCacheHolder::Glyph(std::uint32_t index) {
  if (index > GlyphEngine::kMaxGlyphIndex) return nullptr;
  // The stamp spares building a signature string for every glyph. synchronized_ covers the first
  // call, when the engine's stamp may still equal the initial 0.
  if (!synchronized_ || stamp_ != engine_.change_stamp()) {
    synchronized_ = true;
    stamp_ = engine_.change_stamp();
    // Only a signature not seen before can overfill the pool: the 33rd distinct one starts a new
    // manager, and the set then restarts with that signature alone.
    if (signatures_.insert(engine_.font_signature()).second && signatures_.size() > kSignatures) {
      cache_ = std::make_unique<GlyphCache>(engine_, static_cast<unsigned>(kSignatures));
      signatures_.clear();
      signatures_.insert(engine_.font_signature());
      ++generations_;
    }
  }
  return cache_->glyph(index);
}

}  // namespace Velmora::Mosk::DAL::Rendering
