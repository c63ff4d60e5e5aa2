#include "engine/base/namedmutexlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "platform/folders.h"

namespace Velmora::Tolk {

struct NamedMutexLock::Handle {
  int fd = -1;
};

namespace {

// The name becomes a file name in the runtime folder; anything that could point elsewhere is
// refused rather than followed.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

int OpenLockFile(const std::string& name) {
  if (!IsPlainFileName(name)) return -1;
  std::filesystem::path folder;
  try {
    folder = Platform::PrivateTempRoot();
  } catch (const std::exception&) {
    return -1;
  }
  const std::filesystem::path path = folder / name;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

NamedMutexLock::NamedMutexLock(const std::string& name) : name_(name), handle_(std::make_unique<Handle>()) {
  int fd = OpenLockFile(name_);
  if (fd < 0) return;
  // No time-out: the wait ends when the holder releases the lock, closes the file or dies.
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return;
  }
  handle_->fd = fd;
}

NamedMutexLock::~NamedMutexLock() {
  if (handle_ && handle_->fd >= 0) {
    ::flock(handle_->fd, LOCK_UN);
    ::close(handle_->fd);
    handle_->fd = -1;
  }
}

bool NamedMutexLock::IsHeld() const { return handle_ && handle_->fd >= 0; }

}  // namespace Velmora::Tolk
