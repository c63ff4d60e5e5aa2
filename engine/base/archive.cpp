/*
 * Writes zip archives through minizip, hiding its zipFile behind an opaque handle and turning its
 * failures into Error exceptions. An archive is opened, then each entry is opened, written and
 * closed in turn, and closing the archive completes it. Text, memory, streams and files on disk
 * all end in one checked write loop, which appends to whichever entry is currently open. The
 * archive itself is opened by the engine's own file function, so that UTF-8 paths work.
 */
#include "engine/base/archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/texthelpers.h"

namespace Velmora::Tolk {

namespace {

constexpr std::size_t kStreamChunk = 65536;
constexpr std::size_t kFileChunk = 1024;
// minizip takes lengths as unsigned int.
constexpr std::size_t kMaxWrite = 1u << 30;
// General-purpose bit 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 0x800;
// MS-DOS "normal file" attribute.
constexpr uLong kExternalAttributes = 0x80;

zipFile AsZip(ArchiveHandle handle) { return static_cast<zipFile>(handle); }

// Stands in for minizip's default open callback. Creating an archive asks for read, write and
// create together, which is not the read-only case and lacks the existing flag, so it ends at "wb"
// and truncates a file already there. The result must be a FILE*, because the remaining callbacks
// are minizip's stdio ones.
voidpf OpenThroughEngine(voidpf /*opaque*/, const void* filename, int mode) {
  const char* cmode = nullptr;
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ) {
    cmode = "rb";
  } else if (mode & ZLIB_FILEFUNC_MODE_EXISTING) {
    cmode = "r+b";
  } else if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
    cmode = "wb";
  }
  if (!filename || !cmode) return nullptr;
  return FileOpenU8(static_cast<const char*>(filename), cmode);
}

// The writes below clear errno first: when minizip fails on its file (a full disk, a file size
// limit) errno then holds the system's reason, which the error carries; 0 otherwise.
void WriteChecked(zipFile zip, const char* data, std::size_t count, const char* function, int line) {
  // Splits the data to fit minizip's length type: 2.5 GiB goes out as 1 GiB, 1 GiB and 0.5 GiB. A
  // count of zero makes no call at all. The function and line in the error are the caller's.
  while (count > 0) {
    const std::size_t part = std::min(count, kMaxWrite);
    errno = 0;
    if (zipWriteInFileInZip(zip, data, static_cast<unsigned>(part)) != ZIP_OK) {
      throw Error(function, ERR_FILE_IO, line, errno, std::string());
    }
    data += part;
    count -= part;
  }
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Reports failure as fopen does, by null and errno. Conversion errors are caught here because
// minizip, which is C code, calls this through the open callback and an Error must not unwind
// through it.
std::FILE* FileOpenU8(const char* path, const char* mode) {
  if (!path || !mode || !*path) {
    errno = EINVAL;
    return nullptr;
  }
  try {
    return FileOpen(U8ToU16(path), U8ToU16(mode));
  } catch (const Error&) {
    errno = EINVAL;
    return nullptr;
  }
}

ArchiveHandle ArchiveOpen(const std::u16string& path) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveOpen";
  std::string u8;
  try {
    u8 = U16ToU8(path);
  } catch (Error& e) {
    // Caught by reference, so the rethrow carries the same error with this function's entry added
    // to it.
    e.Prepend(Error(kFunction, ERR_FILE_CREATE, __LINE__));
    throw;
  }
  // c_str() would end at an embedded NUL and create a file under a shortened name.
  if (u8.empty() || u8.find('\0') != std::string::npos) {
    throw Error(kFunction, ERR_FILE_CREATE, __LINE__, 0, u8);
  }
  zlib_filefunc64_def functions;
  // Fills in every callback, so the replacement of the open one has to follow it.
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = &OpenThroughEngine;
  errno = 0;
  zipFile zip = zipOpen2_64(u8.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) throw Error(kFunction, ERR_FILE_CREATE, __LINE__, errno, u8);
  return zip;
}

// Writes the central directory, without which the file is not a readable zip, and frees the
// handle, which must not be used afterwards.
void ArchiveClose(ArchiveHandle handle) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveClose";
  if (!handle) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  errno = 0;
  if (zipClose(AsZip(handle), nullptr) != ZIP_OK) throw Error(kFunction, ERR_FILE_IO, __LINE__, errno, std::string());
}

void ArchiveCurrentFileOpen(ArchiveHandle handle, const std::u16string& name,
                            ArchiveCompression compression) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveCurrentFileOpen";
  if (!handle) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  std::u16string slashed = name;
  // Zip entry names use forward slashes: docs\a.txt is stored as docs/a.txt.
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  const std::string u8 = U16ToU8(slashed);
  // minizip reads the name up to its first NUL.
  if (u8.empty() || u8.find('\0') != std::string::npos) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);

  const std::tm now = TimeLocal();
  zip_fileinfo info{};
  info.tmz_date.tm_sec = static_cast<uInt>(now.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(now.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(now.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(now.tm_mday);
  info.tmz_date.tm_mon = static_cast<uInt>(now.tm_mon);
  // tm_year counts from 1900, so 124 becomes 2024. The month needs no shift, as minizip also
  // counts it from 0.
  info.tmz_date.tm_year = static_cast<uInt>(now.tm_year + 1900);
  // Zero makes minizip build the timestamp from tmz_date; any other value would be used instead of
  // it.
  info.dosDate = 0;
  info.internal_fa = 0;
  info.external_fa = kExternalAttributes;

  const bool store = compression == ArchiveCompression::Store;
  // Method 0 stores the bytes as they are; otherwise they are deflated at level 9. The negative
  // window size gives raw deflate without a zlib header, as zip requires. The final 0 reserves no
  // zip64 field, so an entry's sizes must stay below 4 GiB.
  const int rc = zipOpenNewFileInZip4_64(AsZip(handle), u8.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         store ? 0 : Z_DEFLATED, store ? 0 : 9, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                         Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8NameFlag, 0);
  // The error carries minizip's return code here, not errno.
  if (rc != ZIP_OK) throw Error(kFunction, ERR_FILE_IO, __LINE__, rc);
}

// Flushes what the compressor still holds and goes back to fill in the CRC and sizes in the
// entry's header.
void ArchiveCurrentFileClose(ArchiveHandle handle) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveCurrentFileClose";
  if (!handle) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  errno = 0;
  if (zipCloseFileInZip(AsZip(handle)) != ZIP_OK)
    throw Error(kFunction, ERR_FILE_IO, __LINE__, errno, std::string());
}

void ArchiveWrite(const std::string& text, ArchiveHandle handle) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveWrite";
  if (!handle) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  WriteChecked(AsZip(handle), text.data(), text.size(), kFunction, __LINE__);
}

void ArchiveWriteN(const void* bytes, ArchiveHandle handle, std::size_t count) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveWriteN";
  // A null pointer is refused even when count is 0.
  if (!handle || !bytes) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  WriteChecked(AsZip(handle), static_cast<const char*>(bytes), count, kFunction, __LINE__);
}

// Copies from the start of the stream, wherever it stood, and at most length bytes. A stream that
// ends sooner gives a shorter entry and no error.
void ArchiveWriteN(std::istream& stream, ArchiveHandle handle, std::uint64_t length) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveWriteN";
  if (!handle) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (length == 0) return;
  // Small copies get a small buffer: 100 bytes allocate 100, while 150,000 go through as 65,536,
  // 65,536 and 18,928.
  const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length, kStreamChunk));
  std::vector<char> buffer(chunk);
  // Must precede the seek, which fails while failbit is set from an earlier read.
  stream.clear();
  stream.seekg(0, std::ios::beg);
  std::uint64_t remaining = length;
  try {
    while (remaining > 0) {
      const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(remaining, chunk));
      stream.read(buffer.data(), want);
      const std::streamsize got = stream.gcount();
      if (got <= 0) break;
      ArchiveWriteN(buffer.data(), handle, static_cast<std::size_t>(got));
      // A short read sets eofbit and failbit but still delivers bytes, so this test comes after
      // they are written.
      if (!stream) break;
      remaining -= static_cast<std::uint64_t>(got);
    }
  } catch (...) {
    // Leaves the stream usable for the caller on the failure path too, as the clear after the loop
    // does on success.
    stream.clear();
    throw;
  }
  stream.clear();
}

void ArchiveWriteContentsOfFile(const std::u16string& path, ArchiveHandle handle) {
  static const char* const kFunction = "Velmora::Tolk::ArchiveWriteContentsOfFile";
  if (!handle) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // Owned by the pointer, so the file is closed even when a write below throws.
  std::unique_ptr<std::FILE, FileCloser> file(FileOpen(path, u"rb"));
  if (!file) throw Error(kFunction, ERR_FILE_OPEN, __LINE__, errno, U16ToU8(path));
  char buffer[kFileChunk];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    // fread returns 0 both at the end and on an error; ferror tells them apart after the loop. An
    // empty file adds nothing to the entry.
    if (got == 0) break;
    ArchiveWriteN(buffer, handle, got);
  }
  // A read error would otherwise pass for the end of the file and leave a truncated entry.
  if (std::ferror(file.get())) throw Error(kFunction, ERR_FILE_IO, __LINE__, errno, U16ToU8(path));
}

}  // namespace Velmora::Tolk
