/*
 * Gives positioned access to one regular file through pread and pwrite, so these reads and writes
 * depend on no current file offset. GetChar serves single bytes from one cached block, while
 * GetChars reads around it. Writes go straight to the descriptor and then patch or drop the cached
 * block. size_ is set on opening and moved only after a write or resize succeeds; GetChar checks
 * positions against it.
 */
#include "pdf/io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "pdf/error.h"

namespace Velmora::Mosk::IO {

namespace {

// Initialised by position: the strings must stay in the order of the members of File::Names, or
// errors name the wrong method.
constexpr File::Names kFileNames{
    "Velmora::Mosk::IO::File::GetChar",    "Velmora::Mosk::IO::File::GetChars",
    "Velmora::Mosk::IO::File::FindString", "Velmora::Mosk::IO::File::PutChar",
    "Velmora::Mosk::IO::File::PutChars",   "Velmora::Mosk::IO::File::Resize",
    "Velmora::Mosk::IO::File::Seek",       "Velmora::Mosk::IO::File::File",
};

// The largest transfer handed to one read or write call (Linux caps them near 2 GiB).
constexpr std::uint64_t kMaxTransfer = 1u << 30;

std::string NativePath(std::string_view path) { return std::string(path); }

File::State FileStateOf(const struct stat& st) {
  File::State state;
  state.device = static_cast<std::uint64_t>(st.st_dev);
  state.inode = static_cast<std::uint64_t>(st.st_ino);
  state.size = static_cast<std::int64_t>(st.st_size);
  state.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  state.links = static_cast<std::uint64_t>(st.st_nlink);
  return state;
}

}  // namespace

// Asks the open descriptor, not the path, so the answer stays about this file even after the path
// is renamed or replaced.
File::State File::GetState() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0)
    throw Error(ERR_FILE_IO, "Velmora::Mosk::IO::File::GetState", __LINE__, fd_ < 0 ? EBADF : errno,
                NativePath(path_));
  return FileStateOf(st);
}

// False leaves the reason in errno. c_str() would end at an embedded NUL and name a different
// file, so such a path counts as not found. `state` may be null.
bool File::GetPathState(std::string_view path, State* state) {
  const std::string native = NativePath(path);
  struct stat st {};
  if (native.find('\0') != native.npos) {
    errno = ENOENT;
    return false;
  }
  if (::stat(native.c_str(), &st) != 0) return false;
  if (state) *state = FileStateOf(st);
  return true;
}

File::File(std::string_view path, bool create, bool readOnly)
    : path_(path.data(), path.size()), names_(&kFileNames) {
  static const char* const kFunction = "Velmora::Mosk::IO::File::File";
  if (create) {
    if (readOnly) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    CreateFile(0666, kFunction, __LINE__);
    return;
  }
  // A path holding a NUL byte would name another file at the system call.
  if (path.find('\0') != path.npos)
    throw Error(ERR_FILE_OPEN, kFunction, __LINE__, ENOENT, std::string(path));
  // O_NONBLOCK keeps a FIFO at the path from blocking the open; only regular files are
  // accepted, so the flag has no other effect.
  const std::string native = NativePath(path);
  fd_ = ::open(native.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw Error(ERR_FILE_OPEN, kFunction, __LINE__, errno, native);
  struct stat st {};
  // The destructor does not run when a constructor throws, so each failure from here on closes the
  // descriptor itself.
  if (::fstat(fd_, &st) != 0) {
    ::close(fd_);
    throw Error(ERR_FILE_IO, kFunction, __LINE__);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw Error(ERR_FILE_OPEN, kFunction, __LINE__, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, native);
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags != -1) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = st.st_size;
  readOnly_ = readOnly;
}

// Keeps the address of `names`, so the table must outlive this object.
File::File(std::string_view path, unsigned mode, const Names& names)
    : path_(path.data(), path.size()), names_(&names) {
  CreateFile(mode, names.create, __LINE__);
}

// O_EXCL makes an existing path an error, so creation never truncates a file. The process umask
// still removes bits from `mode`: 0666 under umask 022 gives 0644.
void File::CreateFile(unsigned mode, const char* function, int line) {
  const std::string native = NativePath(path_);
  if (native.find('\0') != native.npos) throw Error(ERR_FILE_CREATE, function, line, ENOENT, native);
  fd_ = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd_ < 0) throw Error(ERR_FILE_CREATE, function, line, errno, native);
  size_ = 0;
  readOnly_ = false;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
  Memory::Free(cache_);
}

const char* File::OpName(Op op) const {
  switch (op) {
    case Op::GetChar:
      return names_->getChar;
    case Op::GetChars:
      return names_->getChars;
    case Op::FindString:
      return names_->findString;
    case Op::PutChar:
      return names_->putChar;
    case Op::PutChars:
      return names_->putChars;
    case Op::Resize:
      return names_->resize;
    case Op::Seek:
      return names_->seek;
  }
  return names_->create;
}

// Reads exactly `count` bytes at `position`; a short read is ERR_FILE_IO.
void File::ReadAll(std::int64_t position, char* buffer, std::uint64_t count, Op op) {
  // pread may deliver less than asked, so the loop advances by what arrived; 2.5 GiB takes at
  // least three calls. Reaching the end of the file early returns 0.
  while (count > 0) {
    const ssize_t got = ::pread(fd_, buffer, std::min(count, kMaxTransfer), position);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Throw(op, __LINE__, ERR_FILE_IO);
    buffer += got;
    position += got;
    count -= static_cast<std::uint64_t>(got);
  }
}

// Advances through partial writes as ReadAll does. A result of 0 sets no errno, so it is reported
// with secondary code 0 instead of being retried forever.
void File::WriteAll(std::int64_t position, const char* buffer, std::uint64_t count, Op op) {
  while (count > 0) {
    const ssize_t put = ::pwrite(fd_, buffer, std::min(count, kMaxTransfer), position);
    if (put < 0 && errno == EINTR) continue;
    // The system's reason (a full disk, a quota) goes with the error.
    if (put <= 0) Throw(op, __LINE__, ERR_FILE_IO, put < 0 ? errno : 0);
    buffer += put;
    position += put;
    count -= static_cast<std::uint64_t>(put);
  }
}

char File::GetChar(std::int64_t position) {
  if (position < 0 || position >= size_) Throw(Op::GetChar, __LINE__, ERR_WRONG_PARAM);
  if (position >= cacheStart_ && position < cacheEnd_) return cache_[position - cacheStart_];

  if (!cache_) cache_ = static_cast<char*>(Memory::Allocate(kCacheSize));
  // Blocks start at multiples of kCacheSize; with a size of 4096, position 10000 would load from
  // 8192.
  const std::int64_t start = position - position % kCacheSize;
  std::int64_t filled = 0;
  while (filled < kCacheSize) {
    const ssize_t got =
        ::pread(fd_, cache_ + filled, static_cast<std::size_t>(kCacheSize - filled), start + filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Earlier rounds may have overwritten the buffer while cacheStart_ and cacheEnd_ still
      // describe the previous block, so that range must be dropped before throwing.
      InvalidateCache();
      Throw(Op::GetChar, __LINE__, ERR_FILE_IO);
    }
    // End of file: the last block may be short, and cacheEnd_ records how much of it is valid.
    if (got == 0) break;
    filled += got;
  }
  if (start + filled <= position) {
    // The file is shorter on disk than this stream believes (cut by someone else).
    InvalidateCache();
    Throw(Op::GetChar, __LINE__, ERR_FILE_IO);
  }
  cacheStart_ = start;
  cacheEnd_ = start + filled;
  return cache_[position - start];
}

std::uint64_t File::GetChars(std::int64_t position, std::uint64_t count, void* buffer) {
  if (!buffer) Throw(Op::GetChars, __LINE__, ERR_WRONG_PARAM);
  CheckReadRange(position, count, Op::GetChars);
  ReadAll(position, static_cast<char*>(buffer), count, Op::GetChars);
  return count;
}

void File::PutChar(std::int64_t position, char byte) {
  if (readOnly_) Throw(Op::PutChar, __LINE__, ERR_FILE_READ_ONLY);
  if (position < 0) Throw(Op::PutChar, __LINE__, ERR_WRONG_PARAM);
  WriteAll(position, &byte, 1, Op::PutChar);
  if (position >= cacheStart_ && position < cacheEnd_) cache_[position - cacheStart_] = byte;
  if (position >= size_) size_ = position + 1;
}

void File::PutChars(std::int64_t position, const void* buffer, std::uint64_t count) {
  if (readOnly_) Throw(Op::PutChars, __LINE__, ERR_FILE_READ_ONLY);
  // An empty write succeeds whatever the buffer or position, but only on a writable file.
  if (count == 0) return;
  if (!buffer || position < 0) Throw(Op::PutChars, __LINE__, ERR_WRONG_PARAM);
  // Compared by subtraction, which cannot overflow because position is not negative; past this
  // check `end` fits in 64 bits. At INT64_MAX − 10 a count of 10 passes and 11 fails.
  if (count > static_cast<std::uint64_t>(INT64_MAX - position))
    Throw(Op::PutChars, __LINE__, ERR_WRONG_PARAM);
  const std::int64_t end = position + static_cast<std::int64_t>(count);
  WriteAll(position, static_cast<const char*>(buffer), count, Op::PutChars);
  // Drops the block when the write overlaps it or starts right at its end. For a block 0 to 100, a
  // write at 100 drops it and one at 101 does not.
  if (cacheStart_ >= 0 && position <= cacheEnd_ && end - 1 >= cacheStart_) InvalidateCache();
  if (end > size_) size_ = end;
}

bool File::Resize(std::int64_t newSize, char fill) {
  if (readOnly_) Throw(Op::Resize, __LINE__, ERR_FILE_READ_ONLY);
  if (newSize < 0) Throw(Op::Resize, __LINE__, ERR_WRONG_PARAM);
  if (newSize == size_) return false;
  if (::ftruncate(fd_, newSize) != 0) Throw(Op::Resize, __LINE__, ERR_FILE_IO, errno);
  const std::int64_t oldSize = size_;
  if (newSize > oldSize && fill != 0) {
    // ftruncate already zero-fills; other fill bytes are written in blocks.
    constexpr std::int64_t kChunk = 64 * 1024;
    // Growing by 100,000 bytes writes 65,536 and then 34,464; smaller growth allocates only what
    // it needs.
    const std::int64_t chunk = std::min(kChunk, newSize - oldSize);
    std::unique_ptr<char, void (*)(void*)> block(static_cast<char*>(Memory::Allocate(chunk)), &Memory::Free);
    std::memset(block.get(), fill, static_cast<std::size_t>(chunk));
    for (std::int64_t at = oldSize; at < newSize; at += chunk) {
      WriteAll(at, block.get(), static_cast<std::uint64_t>(std::min(chunk, newSize - at)), Op::Resize);
    }
  }
  // Cached bytes past the shorter of the two sizes no longer match the file.
  const std::int64_t keep = std::min(oldSize, newSize);
  // Shrinking from 1000 to 600 cuts a block 0 to 1000 down to 600 and drops one starting at 600 or
  // later. After growth, a block ending at the old size stays valid.
  if (cacheEnd_ > keep) {
    cacheEnd_ = keep;
    if (cacheEnd_ <= cacheStart_) InvalidateCache();
  }
  size_ = newSize;
  return true;
}

}  // namespace Velmora::Mosk::IO
