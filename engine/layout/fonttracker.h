#pragma once
// The font data of one conversion document: the fonts as the writers will use them, one entry
// per face name, size, colour and style. Every character of a token carries an index into it:
// the entry at position i has index i + 2, and 0 and 1 stand for no font. The entries also
// measure character advances from the installed font files.
#include <ft2build.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include FT_FREETYPE_H

namespace Velmora::Tolk {

class Font;

namespace FreeType {

// One FreeType library; ERR_UNKNOWN with FreeType's error as the secondary code when it cannot
// be started.
class Library {
 public:
  Library();
  virtual ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  FT_Library library = nullptr;
};

// A face over font data in memory, which must outlive it. A missing library, data or size:
// ERR_WRONG_PARAM; data FreeType cannot open: ERR_UNKNOWN with FreeType's error.
class Face {
 public:
  Face(const unsigned char* data, std::int64_t size, std::shared_ptr<Library> library,
       std::int32_t faceIndex = 0);
  virtual ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // The glyph's advance in ems; ERR_OBJ_NOT_SUPPORTED_OPERATION when the face has no glyph slot.
  double GetGlyphHorAdvance(std::uint32_t glyphIndex) const;

  std::shared_ptr<Library> library;
  FT_Face face = nullptr;
};

}  // namespace FreeType

// One font as the writers use it.
struct FontData {
  std::shared_ptr<FreeType::Library> library;
  // The installed font file, read on the first width query.
  std::vector<unsigned char> fileData;
  std::int32_t fileSize = 0;
  std::shared_ptr<FreeType::Face> face;
  double size = 12.0;
  // 0x00RRGGBB.
  std::uint32_t colour = 0;
  std::uint8_t isUnderlined = 0;
  std::uint8_t isStrikeOut = 0;
  std::uint8_t isItalic = 0;
  std::uint8_t isBold = 0;
  // The installed face's name, its second and its third name.
  std::u16string name;
  std::u16string name2;
  std::u16string name3;
  // Advances of codes 0 to 255 in ems; 0 until measured.
  std::array<double, 256> widthCache{};
};
using FontDataPtr = std::shared_ptr<FontData>;

class FontTracker {
 public:
  FontTracker();
  FontTracker(const FontTracker&) = delete;
  FontTracker& operator=(const FontTracker&) = delete;

  // The index of the entry for the font at this size and colour, added when missing. With
  // `useFallback` the entry is named by the font's fallback face. A font without a size of its
  // own is set at 8; a size below 1 takes the last size given.
  std::int32_t GetFontIndex(const std::shared_ptr<Font>& font, double size, std::uint32_t colour,
                            bool useFallback);
  // The entry the document writer draws table borders with.
  std::int32_t GetWordTableFontIndex(std::uint32_t colour);
  // Empty for an index without an entry.
  FontDataPtr GetFont(std::uint32_t index) const;
  FontDataPtr FindFontByName(const std::u16string& name) const;
  // The underlined (struck-out) variant of an entry, added when missing; an index without an
  // entry comes back unchanged.
  std::int32_t GetUnderlinedFontIndex(std::int32_t index);
  std::int32_t GetStrikeOutFontIndex(std::int32_t index);
  // The advance of a character in ems, or `defaultWidth` when it cannot be measured.
  double GetCharWidth(const FontDataPtr& entry, std::uint16_t code, double defaultWidth);
  // Reads the installed font file of a face name: the file the font list holds for the name,
  // else fontconfig's match when its family is the name. `faceIndex` is the face's index in
  // the file. `collection` asks for the whole collection file (which is always what is read
  // here). An empty name: ERR_WRONG_PARAM; no file: ERR_MISSING_RESOURCE; a file that cannot be
  // read: ERR_CORRUPTED_RESOURCE.
  void GetSystemFontData(bool collection, std::vector<unsigned char>& data, const std::u16string& faceName,
                         std::int32_t& size, std::int32_t& faceIndex) const;
  void Clear();

  double GetCurrentSize() const { return currentSize; }
  std::size_t GetFontCount() const { return fonts.size(); }

 private:
  std::int32_t GetVariantIndex(std::int32_t index, bool underlined);

  std::shared_ptr<FreeType::Library> library;
  double currentSize = 12.0;
  std::vector<FontDataPtr> fonts;
};

}  // namespace Velmora::Tolk
