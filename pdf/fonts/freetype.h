#pragma once
// The PDF library's access to FreeType: Library owns one FreeType library instance, Face one
// opened font face with the queries the font helpers need (character map selection, glyph
// names, glyph indices by name, the PostScript name, glyph advances).
//
// A face opened from memory reads the caller's bytes in place: they must stay alive and
// unchanged for the face's whole life. A face opened from a file owns a copy of the file, or,
// opened on demand, keeps the file open and reads the parts FreeType asks for.
// A face keeps its library alive and closes itself before letting go of it.
//
// FreeType failures carry FreeType's error code as the error's secondary value; FreeType
// itself never prints anything. Neither class takes a lock.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/memory.h"
#include "pdf/string.h"

// FreeType's handle types, declared here so that users need not include FreeType's headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

namespace Velmora::Mosk::IO {
class File;
}  // namespace Velmora::Mosk::IO

namespace Velmora::Mosk::FreeType {

class Library : public Memory::MemCountable {
 public:
  // ERR_UNKNOWN with FreeType's error code when FreeType cannot start.
  Library();
  virtual ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  FT_LibraryRec_* GetHandle() const { return handle_; }

 private:
  FT_LibraryRec_* handle_ = nullptr;
};

using LibraryPtr = std::shared_ptr<Library>;

class Face : public Memory::MemCountable {
 public:
  // Character map kinds of SetCharmap and CharmapEncodingIs.
  static constexpr std::int32_t kAnyCharmap = 0;
  static constexpr std::int32_t kUnicode = 1;
  static constexpr std::int32_t kAdobeStandard = 2;
  static constexpr std::int32_t kAdobeCustom = 3;
  static constexpr std::int32_t kMacRoman = 4;        // platform 1, encoding 0
  static constexpr std::int32_t kWindowsSymbol = 5;   // platform 3, encoding 0
  static constexpr std::int32_t kWindowsUnicode = 6;  // platform 3, encoding 1

  // Face 0 of `count` bytes at `bytes`, read in place. Empty library, null bytes or zero
  // count: ERR_WRONG_PARAM; bytes FreeType rejects: ERR_UNKNOWN with its error code.
  Face(const void* bytes, std::uint64_t count, LibraryPtr library);
  // Face 0 of the file at the UTF-8 `path`, read whole into the face. Empty library, empty
  // path or no such file: ERR_WRONG_PARAM; errors of the file stream pass through.
  Face(std::string_view path, LibraryPtr library);
  // Face 0 of the file at the UTF-8 `path`, read piece by piece as FreeType needs its tables
  // and glyphs, the file held open for the face's life (one descriptor for all faces of
  // the same file): a page drawn with an installed font
  // needs a few tables and glyphs of a file of several hundred KB. A file cut short later
  // makes later reads fail as FreeType errors. Empty library or empty file: ERR_WRONG_PARAM;
  // the file layer's errors (ERR_FILE_OPEN for a missing file) pass through; a file FreeType
  // rejects: ERR_UNKNOWN with its error code.
  struct OnDemand {};
  Face(std::string_view path, LibraryPtr library, OnDemand);
  virtual ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // FreeType's handle, for the glyph engine's own outline loads.
  FT_FaceRec_* GetHandle() const { return face_; }

  // The PostScript name; empty when the face has none.
  String GetPostScriptName() const;
  // The position of the current character map in the face's list; -1 when none is current.
  // ERR_INCONSISTENCY when the current one is not in the list.
  std::int32_t GetCharmapNo() const;
  // Whether the current character map is of `kind`; false when none is current. A kind
  // outside 0-6 is ERR_WRONG_PARAM.
  bool CharmapEncodingIs(std::int32_t kind) const;
  // Selects the character map at `index`; true when FreeType accepts it. A negative index
  // leaves no map current and gives true; an index past the list is ERR_WRONG_PARAM.
  bool SetCharmapNo(std::int32_t index);
  // Selects the first character map of `kind` (kind 0: the first one FreeType accepts).
  // False, the current map unchanged, when there is none or FreeType refuses it. A kind
  // outside 0-6 is ERR_WRONG_PARAM.
  bool SetCharmap(std::int32_t kind);
  // The glyph index of a glyph name; 0 when the face does not know it.
  std::uint32_t GetGlyphIndex(std::string_view glyphName) const;
  // The name of glyph `index`; empty when the face has no glyph names or no such glyph.
  // Index 0 is ERR_WRONG_PARAM.
  String GetGlyphName(std::uint32_t index) const;
  // The index of character code `code` under the current character map; 0 when unmapped.
  std::uint32_t GetCharIndex(std::uint32_t code) const;
  // The horizontal advance of glyph `index` in ems: font units over units per em. 0 for a
  // glyph FreeType cannot load and for a face without units per em (bitmap-only faces).
  double GetGlyphHorAdvance(std::uint32_t index);
  std::int32_t GetCharmapCount() const;

 private:
  void Open(const void* bytes, std::uint64_t count);

  LibraryPtr library_;
  FT_FaceRec_* face_ = nullptr;
  String fontData_;
  // What a face opened on demand reads through.
  std::shared_ptr<IO::File> file_;
  std::unique_ptr<FT_StreamRec_> stream_;
};

using FacePtr = std::shared_ptr<Face>;

}  // namespace Velmora::Mosk::FreeType
