#pragma once
// Writing ZIP packages (DOCX, XLSX, PPTX, ODT, ODS, ODP) over minizip. Entry names are given as
// wide text relative to the archive root, "\" or "/" separated, and stored as UTF-8 with "/"
// separators and the UTF-8 name flag set; each entry carries the local time at which it was
// started. Every failure throws Velmora::Tolk::Error; after one, the handle is still the
// caller's to close.
//
// At most one entry is open at a time: starting an entry ends the open one, and closing the
// archive ends it too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>

namespace Velmora::Tolk {

// minizip's handle of an archive being written.
using ArchiveHandle = void*;

enum class ArchiveCompression {
  Deflate,  // method 8 at level 9, for every part of a package
  Store,    // no compression: ODF packages need their first entry, "mimetype", stored
};

// Creates a new archive at the path, replacing a file that is there. ERR_FILE_CREATE when it
// cannot be created.
ArchiveHandle ArchiveOpen(const std::u16string& path);
// Ends an open entry, writes the central directory and frees the handle, also when it fails:
// ERR_FILE_IO then. ERR_WRONG_PARAM for a null handle.
void ArchiveClose(ArchiveHandle handle);

// Starts an entry. ERR_WRONG_PARAM for a null handle or a name that is empty, holds U+0000 or
// is not valid UTF-16; ERR_FILE_IO when minizip refuses.
void ArchiveCurrentFileOpen(ArchiveHandle handle, const std::u16string& name,
                            ArchiveCompression compression = ArchiveCompression::Deflate);
void ArchiveCurrentFileClose(ArchiveHandle handle);

// Writes the bytes of `text` (nothing for an empty text).
void ArchiveWrite(const std::string& text, ArchiveHandle handle);
// Writes `count` bytes; ERR_WRONG_PARAM for null bytes.
void ArchiveWriteN(const void* bytes, ArchiveHandle handle, std::size_t count);
// Copies up to `length` bytes from the start of the stream, in chunks of at most 64 KiB, and
// leaves the stream's error and end flags cleared.
void ArchiveWriteN(std::istream& stream, ArchiveHandle handle, std::uint64_t length);
// Copies the whole file. ERR_FILE_OPEN (errno, path in UTF-8) when it cannot be opened,
// ERR_FILE_IO when reading it fails part-way.
void ArchiveWriteContentsOfFile(const std::u16string& path, ArchiveHandle handle);

// Opens a file named by a UTF-8 path with a C mode ("rb", "r+b", "wb"); minizip's file layer
// opens archives through it. Null on failure, errno set.
std::FILE* FileOpenU8(const char* path, const char* mode);

}  // namespace Velmora::Tolk
