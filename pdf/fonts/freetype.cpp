/*
 * Wraps FreeType's library and face handles, opening a font program from memory, from a file read
 * whole, or from a file read piece by piece. Each face holds a reference to its library, which
 * must outlive it. The selected character map is state of the face: GetCharIndex and
 * CharmapEncodingIs answer for whatever SetCharmap or SetCharmapNo selected last. Failing to open
 * a face throws, while a lookup that finds nothing gives 0, false or an empty string.
 */
#include "pdf/fonts/freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/io/filesystem.h"

namespace Velmora::Mosk::FreeType {
namespace {

// Some kinds go by FreeType's encoding tag, others by the platform and encoding numbers in the
// font. One map can pass two kinds: a map with numbers 3 and 1 is kWindowsUnicode and, being
// tagged Unicode, kUnicode as well.
bool PassesKind(const FT_CharMap map, std::int32_t kind) {
  switch (kind) {
    case Face::kAnyCharmap:
      return true;
    case Face::kUnicode:
      return map->encoding == FT_ENCODING_UNICODE;
    case Face::kAdobeStandard:
      return map->encoding == FT_ENCODING_ADOBE_STANDARD;
    case Face::kAdobeCustom:
      return map->encoding == FT_ENCODING_ADOBE_CUSTOM;
    case Face::kMacRoman:
      return map->platform_id == 1 && map->encoding_id == 0;
    case Face::kWindowsSymbol:
      return map->platform_id == 3 && map->encoding_id == 0;
    case Face::kWindowsUnicode:
      return map->platform_id == 3 && map->encoding_id == 1;
    default:
      return false;
  }
}

// Relies on kAnyCharmap and kWindowsUnicode being the lowest and highest kinds; a new kind has to
// lie between them or move this bound.
bool IsKnownKind(std::int32_t kind) { return kind >= Face::kAnyCharmap && kind <= Face::kWindowsUnicode; }

// FreeType's read of a face opened on demand: `count` bytes at `offset` of the file, or with a
// count of 0 a seek, answered 0 when it stays inside the file. A failed read gives 0 bytes,
// which FreeType reports as an error of the face; nothing is thrown through FreeType.
unsigned long ReadFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset <= stream->size ? 0 : 1;
  if (offset >= stream->size) return 0;
  // A read across the end is cut short: 100 bytes at offset 950 of a 1000-byte file become 50. The
  // check above keeps the subtraction from wrapping.
  if (count > stream->size - offset) count = stream->size - offset;
  try {
    return static_cast<unsigned long>(
        static_cast<IO::File*>(stream->descriptor.pointer)->GetChars(static_cast<std::int64_t>(offset), count, buffer));
  } catch (...) {
    return 0;
  }
}

}  // namespace

Library::Library() {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Library::Library";
  FT_Library handle = nullptr;
  const FT_Error error = FT_Init_FreeType(&handle);
  if (error != 0) throw Error(ERR_UNKNOWN, kFunction, __LINE__, error);
  handle_ = handle;
}

Library::~Library() {
  if (handle_ != nullptr) FT_Done_FreeType(handle_);
}

// The bytes are not copied, and FreeType reads them for as long as the face lives, so the caller
// must keep them in place until the face is destroyed.
Face::Face(const void* bytes, std::uint64_t count, LibraryPtr library) {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::Face";
  if (!library || bytes == nullptr || count == 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  library_ = std::move(library);
  Open(bytes, count);
}

Face::Face(std::string_view path, LibraryPtr library) {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::Face";
  if (!library || path.empty() || !FileExists(path)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  library_ = std::move(library);
  {
    // The block closes the file before the face is opened. From then on FreeType reads from
    // fontData_, which must not be resized while the face lives.
    IO::File file(path, false, true);
    const std::int64_t size = file.GetSize();
    fontData_.resize(static_cast<std::size_t>(size));
    if (size > 0) file.GetChars(0, static_cast<std::uint64_t>(size), fontData_.data());
  }
  if (fontData_.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  Open(fontData_.data(), fontData_.size());
}

namespace {

// The open file at `path`, shared by every face opened on demand from it while one lives, so
// that a document naming many fonts that one installed font stands in for holds one
// descriptor, not one a font. Reads go through pread, which any number of faces may share.
std::shared_ptr<IO::File> SharedFontFile(std::string_view path) {
  static std::mutex lock;
  // Weak pointers leave ownership with the faces: the file closes when the last of them goes.
  static std::map<std::string, std::weak_ptr<IO::File>, std::less<>> open;
  // Held through the opening below, so that two threads asking for one path at the same time get
  // the same file.
  std::lock_guard<std::mutex> hold(lock);
  std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
  const auto found = open.find(path);
  if (found != open.end()) {
    // The last owner may let go on another thread after the sweep above, so the pointer can still
    // be empty here; a new file then replaces the entry.
    if (std::shared_ptr<IO::File> file = found->second.lock()) return file;
  }
  auto file = std::make_shared<IO::File>(path, false, true);
  open[std::string(path)] = file;
  return file;
}

}  // namespace

Face::Face(std::string_view path, LibraryPtr library, OnDemand) {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::Face";
  if (!library) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  library_ = std::move(library);
  file_ = SharedFontFile(path);
  const std::int64_t size = file_->GetSize();
  // An unsigned long has 32 bits on some platforms, where a larger file could not be described to
  // FreeType.
  if (size <= 0 || static_cast<std::uint64_t>(size) > ULONG_MAX) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  stream_ = std::make_unique<FT_StreamRec>();
  stream_->size = static_cast<unsigned long>(size);
  // A raw pointer, valid because file_ keeps the file open for the life of the face.
  stream_->descriptor.pointer = file_.get();
  stream_->read = ReadFile;
  // FreeType is given nothing to close: the file may be serving other faces, and file_ releases
  // this face's share.
  stream_->close = nullptr;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  // FreeType keeps this pointer until FT_Done_Face, which is why the record is a member and not a
  // local.
  args.stream = stream_.get();
  FT_Face face = nullptr;
  const FT_Error error = FT_Open_Face(library_->GetHandle(), &args, 0, &face);
  if (error != 0) throw Error(ERR_UNKNOWN, kFunction, __LINE__, error);
  face_ = face;
}

void Face::Open(const void* bytes, std::uint64_t count) {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::Face";
  // FreeType counts the bytes in a signed long.
  if (count > static_cast<std::uint64_t>(LONG_MAX)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  FT_Face face = nullptr;
  // Index 0 opens the first face when the data is a collection of several.
  const FT_Error error = FT_New_Memory_Face(library_->GetHandle(), static_cast<const FT_Byte*>(bytes),
                                            static_cast<FT_Long>(count), 0, &face);
  if (error != 0) throw Error(ERR_UNKNOWN, kFunction, __LINE__, error);
  face_ = face;
}

Face::~Face() {
  // The face goes first, since FreeType may still use the font bytes, the stream and the library
  // while closing it. The library goes last: FT_Done_FreeType also destroys faces still open in
  // it, which would leave this handle dangling.
  if (face_ != nullptr) FT_Done_Face(face_);
  face_ = nullptr;
  fontData_.clear();
  fontData_.shrink_to_fit();
  library_.reset();
}

String Face::GetPostScriptName() const {
  const char* name = FT_Get_Postscript_Name(face_);
  return name != nullptr ? String(name) : String();
}

std::int32_t Face::GetCharmapCount() const { return face_->num_charmaps; }

std::int32_t Face::GetCharmapNo() const {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::GetCharmapNo";
  // -1 for no selection is a value SetCharmapNo accepts, so a caller can save the number, try
  // other maps and restore it.
  if (face_->charmap == nullptr) return -1;
  for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
    if (face_->charmaps[i] == face_->charmap) return i;
  }
  throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
}

bool Face::CharmapEncodingIs(std::int32_t kind) const {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::CharmapEncodingIs";
  if (!IsKnownKind(kind)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, kind);
  // With no map selected even kAnyCharmap is answered false.
  if (face_->charmap == nullptr) return false;
  return PassesKind(face_->charmap, kind);
}

bool Face::SetCharmapNo(std::int32_t index) {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::SetCharmapNo";
  if (index >= face_->num_charmaps) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, index);
  if (index < 0) {
    face_->charmap = nullptr;
    return true;
  }
  // FreeType can refuse a listed map, for instance one that holds only variation selectors; the
  // earlier selection then stays.
  return FT_Set_Charmap(face_, face_->charmaps[index]) == 0;
}

bool Face::SetCharmap(std::int32_t kind) {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::SetCharmap";
  if (!IsKnownKind(kind)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, kind);
  for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    if (kind == kAnyCharmap) {
      if (FT_Set_Charmap(face_, map) == 0) return true;
      continue;
    }
    // The first map of a specific kind decides, whether FreeType accepts it or not; only
    // kAnyCharmap goes on to the next. A false result leaves the selection as it was, so callers
    // can chain their preferences with "||".
    if (PassesKind(map, kind)) return FT_Set_Charmap(face_, map) == 0;
  }
  return false;
}

std::uint32_t Face::GetGlyphIndex(std::string_view glyphName) const {
  // FreeType wants a terminated name.
  const String name(glyphName);
  // 0 means that the name is unknown or that the face has no glyph names, and it is also the index
  // of the missing glyph.
  return FT_Get_Name_Index(face_, name.c_str());
}

String Face::GetGlyphName(std::uint32_t index) const {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::GetGlyphName";
  if (index == 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  char buffer[1024] = {};
  // Fails for a face without glyph names, among others. Names of more than 1023 characters are cut
  // to fit the buffer.
  if (FT_Get_Glyph_Name(face_, index, buffer, sizeof buffer) != 0) return String();
  buffer[sizeof buffer - 1] = 0;
  return String(buffer);
}

std::uint32_t Face::GetCharIndex(std::uint32_t code) const {
  if (face_->charmap == nullptr) return 0;
  return FT_Get_Char_Index(face_, code);
}

double Face::GetGlyphHorAdvance(std::uint32_t index) {
  static const char* const kFunction = "Velmora::Mosk::FreeType::Face::GetGlyphHorAdvance";
  if (face_->glyph == nullptr) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kFunction, __LINE__);
  // A glyph that does not load has no advance of its own: the slot would still hold the
  // previous glyph's.
  if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE) != 0) return 0;
  // Unscaled advances are in font units, and dividing by the em size gives a fraction of the em:
  // 1139 of 2048 is about 0.556. Faces that are not scalable can have an em size of 0, which must
  // not reach the division.
  if (face_->units_per_EM == 0) return 0;
  const double advance = static_cast<double>(face_->glyph->advance.x) / face_->units_per_EM;
  return std::isfinite(advance) ? advance : 0;
}

}  // namespace Velmora::Mosk::FreeType
