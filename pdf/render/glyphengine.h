#pragma once
// The renderer's glyph engine: turns one glyph of a FreeType face into an outline for AGG,
// at a requested size and through a requested matrix, and describes its settings by a
// signature text so that AGG's font cache manager can keep decomposed glyphs.
//
// The engine never opens or owns a face: it is handed the face of a font helper and keeps
// only a weak reference, so a face that the document's font cache has released is noticed
// (its glyphs fail) instead of being used after it is gone. It takes glyph indices, not
// character codes, and always produces outlines.
//
// Each face gets a serial number, printed first in the signature, so glyphs of two faces
// never share a cache even when index, size and matrix agree.
//
// Sizes are asked of FreeType exactly (26.6 at 72 dpi, one unit one pixel). FreeType does
// not go below one pixel, and very large sizes are not asked for at all: the engine asks
// for a size within its working range and scales the outline by what remains, so outlines
// always come out at the requested size.
//
// The lower-case operations are the interface AGG's `font_cache_manager` calls.
#include <agg_basics.h>
#include <agg_font_cache_manager.h>
#include <agg_path_storage_integer.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_storage_bin.h>
#include <agg_trans_affine.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <vector>

#include "pdf/fonts/freetype.h"

struct FT_FaceRec_;

namespace Velmora::Mosk::DAL::Rendering {

// An 8-bit coverage bitmap of one glyph, rows top first.
struct GlyphBitmap {
  std::vector<std::uint8_t> Coverage;
  std::int32_t Width = 0;
  std::int32_t Rows = 0;
  // Offset of the bitmap's top-left corner from the glyph origin, in pixels, y up.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
};

class GlyphEngine {
 public:
  using path_adaptor_type = agg::serialized_integer_path_adaptor<agg::int32, 6>;
  using gray8_adaptor_type = agg::serialized_scanlines_adaptor_aa<agg::int8u>;
  using mono_adaptor_type = agg::serialized_scanlines_adaptor_bin;

  // The resolution the sizes are asked at: one 26.6 unit is 1/64 pixel.
  static constexpr std::uint32_t kResolution = 72;

  GlyphEngine();
  ~GlyphEngine();
  GlyphEngine(const GlyphEngine&) = delete;
  GlyphEngine& operator=(const GlyphEngine&) = delete;

  // Makes `face` current (an empty pointer leaves no face) and rebuilds the signature.
  void SetFace(const FreeType::FacePtr& face);
  // True when `face` is the current face.
  bool HasFace(const FreeType::FacePtr& face) const;
  bool HasFace() const;
  std::uint32_t GetFaceSerial() const { return faceSerial_; }

  // The em size in 26.6 pixels; store and ask FreeType for it.
  void SetHeight(std::int32_t height26_6);
  void SetWidth(std::int32_t width26_6);
  // Both sizes from pixels: d x 64 truncated, clamped to the 26.6 range. A size that is
  // not finite or not above 0 stores 0 (the caller draws nothing at such a size).
  void SetSize(double pixels);
  std::int32_t GetHeight() const { return height_; }
  std::int32_t GetWidth() const { return width_; }

  void SetHinting(bool hinting);
  void SetFlipY(bool flip);
  // The matrix applied to the glyph's pixel coordinates. Non-finite elements are kept as
  // given (the signature clamps them); a caller is expected to draw nothing then.
  void SetMatrix(const agg::trans_affine& matrix);
  const agg::trans_affine& GetMatrix() const { return matrix_; }

  std::int32_t GetLastError() const { return lastError_; }

  // Loads glyph `index` of the current face at the current size and renders its 8-bit
  // coverage bitmap (no hinting, no bitmap strikes). The matrix is not applied. False when
  // there is no face, the glyph cannot be loaded or rendered, or the size is outside what
  // FreeType renders as asked (below one pixel or above the engine's working range).
  // The outline is moved by (shiftX, shiftY) pixels, y up, before it is rendered: the part
  // of a glyph's position below one pixel, so that the bitmap can be placed on whole pixels
  // and still show the glyph where its outline would be. Shifts are taken to 1/64 pixel and
  // must lie within ±1.
  bool RenderBitmap(std::uint32_t index, GlyphBitmap& bitmap, double shiftX = 0.0, double shiftY = 0.0);

  // Height in whole pixels of the face's bounding box at the current size: from the row
  // below its lowest point to the row above its highest one. 0 without a face or size.
  std::int32_t GetBoxRows() const;

  // AGG's font cache manager interface.
  int change_stamp() const { return changeStamp_; }
  const char* font_signature() const { return signature_.data(); }
  bool prepare_glyph(unsigned glyphIndex);
  unsigned glyph_index() const { return glyphIndex_; }
  unsigned data_size() const { return dataSize_; }
  agg::glyph_data_type data_type() const { return agg::glyph_data_outline; }
  const agg::rect_i& bounds() const { return bounds_; }
  double advance_x() const { return advanceX_; }
  double advance_y() const { return advanceY_; }
  void write_glyph_to(agg::int8u* data) const;
  bool add_kerning(unsigned, unsigned, double*, double*) { return false; }

  // The largest glyph index the cache can hold apart from others: AGG's font cache keys
  // its records on the low 16 bits of the index.
  static constexpr std::uint32_t kMaxGlyphIndex = 0xFFFF;

 private:
  // Rewrites the whole signature (face, size, hinting, flip and matrix).
  void UpdateSignature();
  // Rewrites the matrix part after the kept prefix.
  void WriteSignature();
  void UpdateCharSize();
  FT_FaceRec_* LockedHandle(FreeType::FacePtr& keep) const;
  // The face's scale after the engine's own size request, to notice another user's.
  void NoteSize(FT_FaceRec_* handle);
  bool SizeIsCurrent(FT_FaceRec_* handle) const;

  int changeStamp_ = 0;
  // Length of the signature's face and size prefix; -1 when it must be written again.
  int prefixLength_ = -1;
  std::int32_t lastError_ = 0;
  std::uint32_t faceSerial_ = 0;
  std::vector<char> signature_;
  std::int32_t height_ = 0;
  std::int32_t width_ = 0;
  bool hinting_ = false;
  bool flipY_ = false;
  std::weak_ptr<FreeType::Face> face_;
  bool hasFace_ = false;
  std::uint32_t glyphIndex_ = 0;
  unsigned dataSize_ = 0;
  agg::rect_i bounds_{1, 1, 0, 0};
  double advanceX_ = 0.0;
  double advanceY_ = 0.0;
  agg::trans_affine matrix_;
  agg::path_storage_integer<agg::int32, 6> outline_;
  // The size asked of FreeType, and the factor from FreeType's outline to the stored size.
  std::int32_t appliedHeight_ = 0;
  std::int32_t appliedWidth_ = 0;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  bool sizeApplied_ = false;
  long scaleStampX_ = 0;
  long scaleStampY_ = 0;
  // Serial numbers of the faces seen, by identity of their owner.
  std::map<std::weak_ptr<FreeType::Face>, std::uint32_t, std::owner_less<std::weak_ptr<FreeType::Face>>> serials_;
  std::uint32_t nextSerial_ = 1;
};

// AGG's cache manager over the engine.
using GlyphCache = agg::font_cache_manager<GlyphEngine>;

// The renderer's glyph cache: AGG's cache manager used as it is, kept from evicting. AGG's
// pool drops its oldest signature with a memcpy over overlapping memory (undefined
// behaviour), so the holder replaces the whole manager, with all its glyphs, before the pool
// would hold more signatures than its capacity.
class GlyphCacheHolder {
 public:
  static constexpr std::size_t kSignatures = 32;

  explicit GlyphCacheHolder(GlyphEngine& engine);
  GlyphCacheHolder(const GlyphCacheHolder&) = delete;
  GlyphCacheHolder& operator=(const GlyphCacheHolder&) = delete;

  // The cached glyph of `index` under the engine's current settings, prepared by the engine
  // when it is not cached; null when it cannot be prepared or the index is beyond what the
  // cache keys apart.
  const agg::glyph_cache* Glyph(std::uint32_t index);
  GlyphCache& Cache() { return *cache_; }
  // Managers started so far (1 at construction).
  std::uint64_t GetGenerations() const { return generations_; }

 private:
  GlyphEngine& engine_;
  std::unique_ptr<GlyphCache> cache_;
  std::set<std::string> signatures_;
  int stamp_ = 0;
  bool synchronized_ = false;
  std::uint64_t generations_ = 1;
};

}  // namespace Velmora::Mosk::DAL::Rendering
