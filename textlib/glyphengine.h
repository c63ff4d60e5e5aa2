#pragma once
// Glyph outlines for page drawing, made with the FreeType face of a document's font (the
// engine has no FreeType library or faces of its own). Outlines come out in page units with
// the origin at the glyph's origin, so that the renderer only has to move them to the pen.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <agg_path_storage.h>

#include <memory>
#include <unordered_map>

namespace Velmora::Fenn {

class GlyphEngine {
 public:
  // Sets the face to draw with; a different face forgets the prepared glyphs.
  void SetFace(FT_Face face);
  FT_Face GetFace() const { return face_; }
  void SetHinting(bool hinting);

  // The glyph size in device pixels along the page's x and y axes; `scaleX` and `scaleY`
  // are the page-to-device scales, by which the outlines are divided back into page units.
  // False without a face or when FreeType refuses the size.
  bool SetSize(double widthPixels, double heightPixels, double scaleX, double scaleY);

  // The outline of the character (the face's glyph 0 when the face lacks it), prepared once
  // per code unit and size; null when the glyph cannot be loaded or has no outline.
  const agg::path_storage* GetGlyph(char16_t c);
  // The outline of glyph `index` of the face (as shaping chose it), prepared once per index
  // and size; null as for GetGlyph.
  const agg::path_storage* GetGlyphByIndex(FT_UInt index);

 private:
  std::unique_ptr<agg::path_storage> LoadOutline(FT_UInt index);

  FT_Face face_ = nullptr;
  bool hinting_ = true;
  double scaleX_ = 1;
  double scaleY_ = 1;
  std::unordered_map<char16_t, std::unique_ptr<agg::path_storage>> cache_;
  std::unordered_map<FT_UInt, std::unique_ptr<agg::path_storage>> indexCache_;
};

}  // namespace Velmora::Fenn
