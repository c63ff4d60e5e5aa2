/*
 * Wraps C streams in owners that decide what becomes of the file on disk. New files go through
 * FileCreateNew, which refuses a path already taken, and both Write methods share WriteBytes for
 * the text-mode line ends. A File that created its output keeps it only if Close succeeds, while a
 * TempFile and the file held by FileAutoRemove are removed on destruction. Writers therefore need
 * to call Close before they let go of a File whose output should stay.
 */
#include "engine/base/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"

namespace Velmora::Tolk {

namespace {

// The UTF-8 form handed to open(2); a NUL inside would silently cut the path short.
std::string SystemPath(const std::u16string& path, const char* function) {
  std::string u8 = U16ToU8(path);
  if (u8.find('\0') != std::string::npos) throw Error(function, ERR_WRONG_PARAM, __LINE__);
  return u8;
}

// Writes the bytes, in text mode with every line feed stored as CR LF. False on a short write.
bool WriteBytes(std::FILE* stream, const void* bytes, std::size_t count, bool binary) {
  const char* data = static_cast<const char*>(bytes);
  if (binary) return std::fwrite(data, 1, count, stream) == count;
  const char* end = data + count;
  while (data < end) {
    // Text goes out in runs between line feeds: "a\nb" is written as "a", CR LF, "b".
    const void* lf = std::memchr(data, '\n', static_cast<std::size_t>(end - data));
    const char* stop = lf ? static_cast<const char*>(lf) : end;
    const auto run = static_cast<std::size_t>(stop - data);
    // A run is empty when the text starts with a line feed or has two in a row; there is nothing
    // to write then but the CR LF.
    if (run && std::fwrite(data, 1, run, stream) != run) return false;
    if (!lf) break;
    if (std::fwrite("\r\n", 1, 2, stream) != 2) return false;
    data = stop + 1;
  }
  return true;
}

void RemoveQuietly(const std::u16string& path) noexcept {
  try {
    FileRemove(path);
  } catch (...) {
    // A destructor may run while an error unwinds the writer; a file that cannot be removed
    // must not end the program.
  }
}

}  // namespace

std::FILE* FileCreateNew(const std::u16string& path, bool read, bool temporary) {
  const std::string u8 = SystemPath(path, "Velmora::Tolk::FileCreateNew");
  // O_EXCL makes open fail with EEXIST when the path exists, so no existing file is truncated, and
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  int flags = (read ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC;
  if (temporary) flags |= O_NOFOLLOW;
  int fd;
  do {
    // Temporary files are readable and writable by their owner alone; others get the usual mode,
    // narrowed by the process umask.
    fd = ::open(u8.c_str(), flags, temporary ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, read ? "w+" : "w");
  if (!stream) {
    // close and unlink may change errno, and callers report the value fdopen left.
    const int err = errno;
    ::close(fd);
    ::unlink(u8.c_str());
    errno = err;
  }
  return stream;
}

// ---- File ----

File::File(const std::u16string& path, bool create, bool read, bool write, bool binary)
    : path_(path), create_(create), read_(read), write_(write), binary_(binary) {
  static const char* const kFunction = "Velmora::Tolk::File::File";
  if (!read && !write) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (create) {
    if (!write) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
    const std::string u8 = SystemPath(path, kFunction);
    // Reports a taken path early; a file that appears after this check is still refused by O_EXCL
    // in FileCreateNew.
    if (FileDirExists(path)) throw Error(kFunction, ERR_FILE_CREATE, __LINE__, EEXIST, u8);
    handle_ = FileCreateNew(path, read, false);
    if (!handle_) throw Error(kFunction, ERR_FILE_CREATE, __LINE__, errno, u8);
  } else {
    const std::string u8 = SystemPath(path, kFunction);
    if (!FileDirExists(path)) throw Error(kFunction, ERR_FILE_OPEN, __LINE__, ENOENT, u8);
    // "r+" opens for reading and writing without truncating, and it also serves write-only use,
    // since "w" would empty the existing file.
    std::u16string mode = (read && !write) ? u"r" : u"r+";
    if (binary) mode += u'b';
    handle_ = FileOpen(path, mode);
    if (!handle_) throw Error(kFunction, ERR_FILE_OPEN, __LINE__, errno, u8);
  }
}

File::~File() {
  if (!handle_) return;
  std::fclose(handle_);
  handle_ = nullptr;
  // A handle still open here means Close was never called, as when an error unwinds the writer, so
  // the unfinished output is removed. Files that were merely opened stay.
  if (create_) RemoveQuietly(path_);
}

std::FILE* File::GetHandle() const {
  if (!handle_) throw Error("Velmora::Tolk::File::GetHandle", ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  return handle_;
}

std::size_t File::Write(const void* bytes, std::size_t count) {
  static const char* const kFunction = "Velmora::Tolk::File::Write";
  if (!handle_ || !write_) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  // Checked before the pointer, so null bytes are accepted when the count is zero.
  if (count == 0) return 0;
  if (!bytes) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (!WriteBytes(handle_, bytes, count, binary_)) throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
  return count;
}

void File::Close() {
  if (!handle_) return;
  std::FILE* stream = handle_;
  // fclose ends the stream even when it fails, so the handle is dropped first; the destructor then
  // neither closes it again nor removes a finished file.
  handle_ = nullptr;
  if (std::fclose(stream) != 0) {
    // Saved before the removal, which may change errno.
    const int err = errno;
    // Buffered bytes were lost: what stays on disk is not the whole output.
    if (create_) RemoveQuietly(path_);
    throw Error("Velmora::Tolk::File::Close", ERR_FILE_IO, __LINE__, err, U16ToU8(path_));
  }
}

// ---- TempFile ----

TempFile::TempFile(const std::u16string& prefix, const std::u16string& extension, bool binary)
    : path_(GetTempFilePath(prefix, extension)), binary_(binary) {
  static const char* const kFunction = "Velmora::Tolk::TempFile::TempFile";
  const std::string u8 = SystemPath(path_, kFunction);
  if (FileDirExists(path_)) throw Error(kFunction, ERR_FILE_CREATE, __LINE__, EEXIST, u8);
  // Opened for writing only; `binary_` plays no part here and only decides how Write stores line
  // feeds.
  handle_ = FileCreateNew(path_, false, true);
  if (!handle_) throw Error(kFunction, ERR_FILE_CREATE, __LINE__, errno, u8);
}

TempFile::~TempFile() {
  if (handle_) std::fclose(handle_);
  handle_ = nullptr;
  // Runs whether or not Close was called: closing flushes the content for others to read, but the
  // file lives only as long as this object.
  RemoveQuietly(path_);
}

std::size_t TempFile::Write(const void* bytes, std::size_t count) {
  static const char* const kFunction = "Velmora::Tolk::TempFile::Write";
  if (!handle_) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  if (count == 0) return 0;
  if (!bytes) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (!WriteBytes(handle_, bytes, count, binary_)) throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
  return count;
}

void TempFile::Close() {
  if (!handle_) return;
  std::FILE* stream = handle_;
  handle_ = nullptr;
  if (std::fclose(stream) != 0) {
    // The file is left in place here, because the destructor removes it in any case.
    throw Error("Velmora::Tolk::TempFile::Close", ERR_FILE_IO, __LINE__, errno, U16ToU8(path_));
  }
}

// ---- FileAutoRemove ----

FileAutoRemove::~FileAutoRemove() {
  if (!path_.empty()) RemoveQuietly(path_);
}

bool FileAutoRemove::Attach(const std::u16string& path) {
  // One path is held at a time, so the file held before is removed before the new path replaces
  // it.
  if (!path_.empty()) FileRemove(path_);
  path_ = path;
  if (path.empty() || !FileDirExists(path)) {
    throw Error("Velmora::Tolk::FileAutoRemove::Attach", ERR_WRONG_PARAM, __LINE__);
  }
  return true;
}

}  // namespace Velmora::Tolk
