/*
 * Keeps a list of distinct fonts, told apart by name, size, colour and style, and measures
 * character widths with FreeType. The index methods search the list for an equal entry and append
 * one if there is none, so a number handed out stays valid until the list is cleared. Width
 * requests load an entry's font file and open its face on first need, then keep both in the entry.
 * The entries share one FreeType library. The last size used is carried from call to call, so the
 * order of font requests matters.
 */
#include "engine/layout/fonttracker.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/input/font.h"
#include "engine/input/fontenum.h"
#include "platform/installedfonts.h"

namespace Velmora::Tolk {

namespace FreeType {

Library::Library() {
  if (const FT_Error error = FT_Init_FreeType(&library)) {
    library = nullptr;
    throw Error("Velmora::Tolk::FreeType::Library::Library", ERR_UNKNOWN, __LINE__, error);
  }
}

Library::~Library() {
  if (library) FT_Done_FreeType(library);
}

// FT_New_Memory_Face does not copy the bytes, so the caller must keep `data` alive and unchanged
// as long as the face. Holding the library pointer makes sure the library is closed only after the
// face is.
Face::Face(const unsigned char* data, std::int64_t size, std::shared_ptr<Library> library_,
           std::int32_t faceIndex)
    : library(std::move(library_)) {
  // FT_Long is 32 bits wide on some platforms, where the cast below would cut off a larger size.
  if (!library || !library->library || !data || size <= 0 || size > std::numeric_limits<FT_Long>::max())
    throw Error("Velmora::Tolk::FreeType::Face::Face", ERR_WRONG_PARAM, __LINE__);
  if (const FT_Error error =
          FT_New_Memory_Face(library->library, data, static_cast<FT_Long>(size), faceIndex, &face)) {
    face = nullptr;
    throw Error("Velmora::Tolk::FreeType::Face::Face", ERR_UNKNOWN, __LINE__, error);
  }
}

Face::~Face() {
  if (face) FT_Done_Face(face);
}

// FT_LOAD_NO_SCALE leaves the metrics in font units, so the division gives a fraction of the em:
// 1024 units at 2048 per em is 0.5. A glyph that fails to load counts as 0.
double Face::GetGlyphHorAdvance(std::uint32_t glyphIndex) const {
  if (!face->glyph)
    throw Error("Velmora::Tolk::FreeType::Face::GetGlyphHorAdvance", ERR_OBJ_NOT_SUPPORTED_OPERATION,
                __LINE__);
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE) != 0 || face->units_per_EM == 0) return 0;
  return static_cast<double>(face->glyph->metrics.horiAdvance) / face->units_per_EM;
}

}  // namespace FreeType

FontTracker::FontTracker() : library(std::make_shared<FreeType::Library>()) { fonts.reserve(10); }

// Returned numbers are the list position plus 2, so the first entry is 2. A font with its own size
// given a size below 1 takes the last one used: after a request at 12, a request at 0 also means
// 12. Other fonts are fixed at 8, which then becomes the carried size.
std::int32_t FontTracker::GetFontIndex(const std::shared_ptr<Font>& font, double size, std::uint32_t colour,
                                       bool useFallback) {
  if (!font) throw Error("Velmora::Tolk::FontTracker::GetFontIndex", ERR_WRONG_PARAM, __LINE__);
  if (font->hasOwnSize) {
    if (size < 1) {
      size = currentSize;
    } else {
      currentSize = size;
    }
  } else {
    size = currentSize = 8;
  }
  const std::u16string& wanted = useFallback ? font->fallbackFontName : font->systemFontName;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const FontData& entry = *fonts[i];
    // Sizes are compared exactly, so 12 and 12.1 make two entries.
    if (entry.size == size && entry.colour == colour && entry.isUnderlined == font->isUnderlined &&
        entry.isItalic == font->isItalic && entry.isBold == font->isBold && entry.name == wanted)
      return static_cast<std::int32_t>(i) + 2;
  }
  auto entry = std::make_shared<FontData>();
  entry->library = library;
  entry->size = size;
  entry->colour = colour;
  entry->isUnderlined = font->isUnderlined;
  entry->isItalic = font->isItalic;
  entry->isBold = font->isBold;
  entry->name = wanted;
  entry->name2 = font->systemFontName2.empty() ? wanted : font->systemFontName2;
  entry->name3 = font->systemFontName3;
  fonts.push_back(std::move(entry));
  // The list has already grown: with one entry the size is 1 and its number is 2.
  return static_cast<std::int32_t>(fonts.size()) + 1;
}

// Name and colour alone decide the match, so there is at most one new entry per colour, at size 8,
// and the carried size is left untouched.
std::int32_t FontTracker::GetWordTableFontIndex(std::uint32_t colour) {
  static constexpr char16_t kName[] = u"MSWordTableFont";
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i]->colour == colour && fonts[i]->name == kName) return static_cast<std::int32_t>(i) + 2;
  auto entry = std::make_shared<FontData>();
  entry->library = library;
  entry->size = 8.0;
  entry->colour = colour;
  entry->name = kName;
  entry->name2 = kName;
  fonts.push_back(std::move(entry));
  return static_cast<std::int32_t>(fonts.size()) + 1;
}

FontDataPtr FontTracker::GetFont(std::uint32_t index) const {
  // Testing for less than 2 first keeps the unsigned subtraction from wrapping round. Numbers 0
  // and 1 and those past the end give null.
  if (index < 2 || index - 2 >= fonts.size()) return {};
  return fonts[index - 2];
}

// Several entries may share a name; the earliest added is returned, whatever its size, colour or
// style.
FontDataPtr FontTracker::FindFontByName(const std::u16string& name) const {
  for (const FontDataPtr& entry : fonts)
    if (entry->name == name) return entry;
  return {};
}

std::int32_t FontTracker::GetUnderlinedFontIndex(std::int32_t index) { return GetVariantIndex(index, true); }

std::int32_t FontTracker::GetStrikeOutFontIndex(std::int32_t index) { return GetVariantIndex(index, false); }

// A number that refers to no entry comes back unchanged. A newly added variant copies only the
// descriptive fields, not the loaded face, so it opens its own when first measured.
std::int32_t FontTracker::GetVariantIndex(std::int32_t index, bool underlined) {
  if (fonts.empty() || index < 2 || static_cast<std::size_t>(index - 2) >= fonts.size()) return index;
  const FontData given = *fonts[static_cast<std::size_t>(index - 2)];
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const FontData& entry = *fonts[i];
    if (entry.size == given.size && entry.colour == given.colour && entry.name == given.name &&
        entry.isBold == given.isBold && entry.isItalic == given.isItalic &&
        (underlined ? entry.isUnderlined : entry.isStrikeOut))
      return static_cast<std::int32_t>(i) + 2;
  }
  auto entry = std::make_shared<FontData>();
  entry->library = library;
  entry->size = given.size;
  entry->colour = given.colour;
  entry->isItalic = given.isItalic;
  entry->isBold = given.isBold;
  entry->name = given.name;
  entry->name2 = given.name2;
  entry->name3 = given.name3;
  entry->isUnderlined = underlined ? 1 : 0;
  entry->isStrikeOut = underlined ? 0 : 1;
  fonts.push_back(std::move(entry));
  return static_cast<std::int32_t>(fonts.size()) + 1;
}

// The width is a fraction of the em, not scaled by the entry's size. The default is returned when
// there is no entry, no usable font file, no glyph, or a width under 0.01.
double FontTracker::GetCharWidth(const FontDataPtr& entry, std::uint16_t code, double defaultWidth) {
  if (!entry) return defaultWidth;
  // A cached 0 means not measured yet, so a glyph whose width really is 0 is looked up each time.
  if (code <= 255 && entry->widthCache[code] != 0)
    return entry->widthCache[code] < 0.01 ? defaultWidth : entry->widthCache[code];
  if (!entry->face) {
    std::int32_t faceIndex = 0;
    try {
      // The bytes go into the entry itself because the face goes on reading from them. After a
      // failure the face stays null, and the next call tries again.
      GetSystemFontData(false, entry->fileData, entry->name, entry->fileSize, faceIndex);
    } catch (const Error&) {
      return defaultWidth;
    }
    try {
      entry->face =
          std::make_shared<FreeType::Face>(entry->fileData.data(), entry->fileSize, library, faceIndex);
    } catch (const Error&) {
      try {
        GetSystemFontData(true, entry->fileData, entry->name, entry->fileSize, faceIndex);
        entry->face =
            std::make_shared<FreeType::Face>(entry->fileData.data(), entry->fileSize, library, faceIndex);
      } catch (const Error&) {
        entry->face.reset();
        return defaultWidth;
      }
    }
  }
  FT_Face face = entry->face->face;
  std::optional<FT_UInt> glyph;
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding != FT_ENCODING_UNICODE) continue;
    // FT_Get_Char_Index returns 0 for a character the map lacks, so `glyph` stays empty and the
    // symbol map gets its turn.
    if (FT_Set_Charmap(face, face->charmaps[i]) == 0)
      if (const FT_UInt found = FT_Get_Char_Index(face, code)) glyph = found;
    break;
  }
  if (!glyph) {
    // Symbol fonts map their characters into the private area from U+F000.
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
      if (face->charmaps[i]->platform_id != 3 || face->charmaps[i]->encoding_id != 0) continue;
      if (FT_Set_Charmap(face, face->charmaps[i]) == 0) {
        // Code 0x41 is tried as 0x41, 0xF041, 0xF141 and 0xF241 in turn, and the first glyph found
        // wins.
        for (const FT_ULong offset : {0x0, 0xF000, 0xF100, 0xF200}) {
          if (const FT_UInt found = FT_Get_Char_Index(face, code + offset)) {
            glyph = found;
            break;
          }
        }
      }
      break;
    }
  }
  double width = 0;
  if (glyph) {
    width = entry->face->GetGlyphHorAdvance(*glyph);
    // The measured width is stored rather than the default, so a later caller with another default
    // still gets its own.
    if (code <= 255) entry->widthCache[code] = width;
  }
  return width < 0.01 ? defaultWidth : width;
}

// Looks the name up in the font enumeration first and asks the platform only if that fails. Each
// failure throws, leaving `data` empty and `size` 0.
void FontTracker::GetSystemFontData(bool collection, std::vector<unsigned char>& data,
                                    const std::u16string& faceName, std::int32_t& size,
                                    std::int32_t& faceIndex) const {
  static const char* const kFunction = "Velmora::Tolk::FontTracker::GetSystemFontData";
  // The whole file is always read: a face inside a collection is opened at its own index.
  (void)collection;
  data.clear();
  data.shrink_to_fit();
  size = 0;
  faceIndex = 0;
  if (faceName.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  std::string file;
  if (!FontEnum_FindFontFile(faceName, file, faceIndex)) {
    std::string family;
    try {
      family = U16ToU8(faceName);
    } catch (const Error&) {
      throw Error(kFunction, ERR_MISSING_RESOURCE, __LINE__);
    }
    const std::optional<Platform::InstalledFont> match = Platform::MatchFont(family, false, false);
    // A match with another family name is refused, so widths are not taken from a substitute font.
    if (!match || match->family != family) throw Error(kFunction, ERR_MISSING_RESOURCE, __LINE__);
    file = match->file;
    faceIndex = match->index;
  }
  // Opening at the end lets tellg give the file length; the stream is moved back to the start
  // before reading.
  std::ifstream stream(std::filesystem::path(file), std::ios::binary | std::ios::ate);
  if (!stream) throw Error(kFunction, ERR_CORRUPTED_RESOURCE, __LINE__);
  const std::streamoff length = stream.tellg();
  if (length <= 0 || length > std::numeric_limits<std::int32_t>::max())
    throw Error(kFunction, ERR_CORRUPTED_RESOURCE, __LINE__);
  data.resize(static_cast<std::size_t>(length));
  stream.seekg(0);
  if (!stream.read(reinterpret_cast<char*>(data.data()), length)) {
    data.clear();
    throw Error(kFunction, ERR_CORRUPTED_RESOURCE, __LINE__);
  }
  size = static_cast<std::int32_t>(length);
}

// Numbers handed out earlier lose their meaning here, while entries still held through a
// FontDataPtr live on. The FreeType library is kept for the next fonts.
void FontTracker::Clear() {
  fonts.clear();
  fonts.reserve(10);
  currentSize = 12.0;
}

}  // namespace Velmora::Tolk
