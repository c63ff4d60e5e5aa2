/*
 * Works out per-user folders from environment variables, with fixed fallbacks, and prepares a
 * private folder for temporary files. The data, cache and temp lookups only build paths and create
 * nothing; EnsurePrivateFolder is the one that touches the disk. Variables are used only when they
 * hold an absolute path.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace Velmora::Platform {
namespace fs = std::filesystem;

namespace {

// Copies the value, since a later change to the environment may invalidate the pointer from
// getenv. Unset and empty look the same to callers.
std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

fs::path UserDataHome() {
  std::string xdg = EnvOrEmpty("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  return HomeFolder() / ".local" / "share";
}

fs::path ProgramDataFolder() { return UserDataHome() / "Velmora Inc" / "Qelt" / "7.0"; }

fs::path UserCacheHome() {
  std::string xdg = EnvOrEmpty("XDG_CACHE_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  return HomeFolder() / ".cache";
}

fs::path ProgramCacheFolder() { return UserCacheHome() / "Velmora Inc" / "Qelt" / "7.0"; }

fs::path SystemTempFolder() {
  std::string tmp = EnvOrEmpty("TMPDIR");
  std::error_code ec;
  // The error_code form makes a missing or unreadable folder lead to /tmp instead of an exception.
  if (!tmp.empty() && tmp.front() == '/' && fs::is_directory(tmp, ec)) return tmp;
  return "/tmp";
}

// Creates one level only, so the parent must exist. An existing folder is not an error at mkdir;
// it goes through the same checks as a new one.
void EnsurePrivateFolder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(errno, "mkdir " + path.string());
  // Check what is there now through a descriptor, so a link swapped in between
  // the check and the chmod cannot redirect the change of mode.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "open " + path.string());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close may change errno, so the cause is saved first.
    int err = errno;
    ::close(fd);
    ThrowErrno(err, "stat " + path.string());
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    ThrowErrno(EPERM, path.string() + " belongs to another user");
  }
  // Also restores owner bits that the umask removed at mkdir. Only the nine permission bits are
  // compared.
  if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
    int err = errno;
    ::close(fd);
    ThrowErrno(err, "chmod " + path.string());
  }
  ::close(fd);
}

fs::path PrivateTempRoot() {
  std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime.front() == '/') {
    struct stat st {};
    // lstat makes a symbolic link fail the folder test. Any group or other bit rules the folder
    // out, so 0750 is refused; it is not narrowed, and the temp folder is used instead.
    if (::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0077) == 0 && ::access(runtime.c_str(), W_OK | X_OK) == 0) {
      return runtime;
    }
  }
  // The user id in the name keeps users who share the temp folder apart.
  fs::path folder = SystemTempFolder() / ("quarlin-" + std::to_string(::geteuid()));
  EnsurePrivateFolder(folder);
  return folder;
}

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Falls back to the working directory, and to an empty path if that cannot be read either.
  if (ec || exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

}  // namespace Velmora::Platform
