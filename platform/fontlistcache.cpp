#include "platform/fontlistcache.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/folders.h"

namespace Velmora::Platform::FontListCache {
namespace {

namespace fs = std::filesystem;

// The layout of the file below; a file of another version is rebuilt.
constexpr std::uint32_t kFormatVersion = 1;
constexpr char kMagic[4] = {'Q', 'F', 'L', 'C'};
constexpr std::size_t kHeaderBytes = 4 + 4 + 8 + 8;
// Bounds of a file worth reading: a system lists some thousands of fonts in well under 1 MiB.
constexpr std::uint64_t kMaxFileBytes = 8u << 20;
constexpr std::uint32_t kMaxEntries = 200000;
// An answer is not stored while a file it depends on changed less than this long before
// fontconfig was asked: the change may have come after fontconfig read it, with a time stamp
// (taken from the kernel's coarse clock) no later than the question's.
constexpr std::int64_t kSettleNanoseconds = 100'000'000;

// What fontconfig reads from the environment: where its configuration lies (FONTCONFIG_*, and
// the home and XDG folders its "~" and "xdg" paths stand on), the default language its
// matching adds (FC_LANG, then the locale variables) and the desktop its rules may test.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",   "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",   "XDG_CACHE_HOME",  "FC_LANG",            "LC_ALL", "LC_CTYPE",
    "LANG",            "XDG_CURRENT_DESKTOP",
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The running program's file name, which fontconfig's rules see as "prgname". Looked up once:
// it stays for the process's life.
const std::string& ProgramName() {
  static const std::string name = [] {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::string();
    const std::string_view path(buf, static_cast<std::size_t>(n));
    return std::string(path.substr(path.rfind('/') + 1));
  }();
  return name;
}

// The file of the fontconfig library this process loaded, empty when it is linked in.
const std::string& FontconfigLibrary() {
  static const std::string library = [] {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          if (!info->dlpi_name || !std::strstr(info->dlpi_name, "/libfontconfig.so")) return 0;
          *static_cast<std::string*>(data) = info->dlpi_name;
          return 1;
        },
        &found);
    return found;
  }();
  return library;
}

// Everything of fontconfig's answer that is not a file: versions, program, environment.
std::string CurrentKey() {
  std::string key = "format " + std::to_string(kFormatVersion) + "\nfontconfig " + std::to_string(FcGetVersion()) +
                    "\nprogram " + ProgramName() + "\nlibrary " + FontconfigLibrary() + '\n';
  for (const char* name : kEnvironment) {
    key += name;
    if (const char* value = std::getenv(name)) {
      key += '=';
      key += value;
    } else {
      key += '!';
    }
    key += '\n';
  }
  return key;
}

// A file or folder the answer depends on, as it was: present with its identity and times, or
// missing (then its nearest existing folder is watched too, so that creating it is seen).
struct Watch {
  std::string path;
  bool present = false;
  std::uint64_t dev = 0, ino = 0, size = 0, mode = 0;
  std::int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
};

std::optional<Watch> Stat(const std::string& path) {
  struct stat st {};
  Watch w;
  w.path = path;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;  // unreadable: cannot be watched
    return w;
  }
  w.present = true;
  w.dev = st.st_dev;
  w.ino = st.st_ino;
  w.size = static_cast<std::uint64_t>(st.st_size);
  w.mode = st.st_mode & S_IFMT;
  w.mtimeSec = st.st_mtim.tv_sec;
  w.mtimeNsec = st.st_mtim.tv_nsec;
  w.ctimeSec = st.st_ctim.tv_sec;
  w.ctimeNsec = st.st_ctim.tv_nsec;
  return w;
}

bool Same(const Watch& a, const Watch& b) {
  return a.present == b.present && a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mode == b.mode &&
         a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec && a.ctimeSec == b.ctimeSec &&
         a.ctimeNsec == b.ctimeNsec;
}

class WatchList {
 public:
  // False when `path` cannot be watched (a stat error other than its absence): then the
  // answer is not stored.
  bool Add(const std::string& path) {
    if (path.empty() || path.front() != '/') return true;
    if (!seen_.insert(path).second) return true;
    std::optional<Watch> w = Stat(path);
    if (!w) return false;
    const bool present = w->present;
    watches_.push_back(std::move(*w));
    if (present) return true;
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty() || parent == fs::path(path)) return true;
    return Add(parent.string());
  }
  // Adds `path` and the folder holding it.
  bool AddWithFolder(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return Add(path) && (parent.empty() || Add(parent.string()));
  }
  const std::vector<Watch>& watches() const { return watches_; }

 private:
  std::set<std::string> seen_;
  std::vector<Watch> watches_;
};

// The files and folders fontconfig's answer came from, and those it looks for when they
// exist: the per-user configuration of Debian's rules (50-user.conf) and the file
// FONTCONFIG_FILE names.
std::optional<std::vector<Watch>> WatchesOf(const FontconfigAnswer& answer) {
  WatchList list;
  bool ok = list.Add(FontconfigLibrary());
  for (const std::string& file : answer.configFiles) ok = ok && list.AddWithFolder(file);
  for (const std::string& folder : answer.configFolders) ok = ok && list.Add(folder);
  for (const std::string& folder : answer.list.folders) ok = ok && list.Add(folder);
  const std::string home = Env("HOME");
  std::string configHome = Env("XDG_CONFIG_HOME");
  if (configHome.empty() || configHome.front() != '/') configHome = home.empty() ? "" : home + "/.config";
  if (!configHome.empty()) {
    ok = ok && list.Add(configHome + "/fontconfig/fonts.conf") && list.Add(configHome + "/fontconfig/conf.d");
  }
  if (!home.empty()) ok = ok && list.Add(home + "/.fonts.conf") && list.Add(home + "/.fonts.conf.d");
  const std::string file = Env("FONTCONFIG_FILE");
  if (!file.empty()) ok = ok && list.Add(file);
  if (!ok) return std::nullopt;
  return list.watches();
}

bool StillValid(const std::vector<Watch>& watches) {
  for (const Watch& was : watches) {
    const std::optional<Watch> now = Stat(was.path);
    if (!now || !Same(was, *now)) return false;
  }
  return true;
}

// --- The file: magic, format version, payload size, payload checksum, payload. ---

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

class Writer {
 public:
  void U32(std::uint32_t v) { Raw(&v, sizeof v); }
  void U64(std::uint64_t v) { Raw(&v, sizeof v); }
  void I64(std::int64_t v) { Raw(&v, sizeof v); }
  void Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    out_.append(s);
  }
  std::string& bytes() { return out_; }

 private:
  void Raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool U32(std::uint32_t& v) { return Raw(&v, sizeof v); }
  bool U64(std::uint64_t& v) { return Raw(&v, sizeof v); }
  bool I64(std::int64_t& v) { return Raw(&v, sizeof v); }
  bool Str(std::string& s) {
    std::uint32_t n = 0;
    if (!U32(n) || n > in_.size() - at_) return false;
    s.assign(in_.substr(at_, n));
    at_ += n;
    return true;
  }
  bool Count(std::uint32_t& n) { return U32(n) && n <= kMaxEntries; }
  bool AtEnd() const { return at_ == in_.size(); }

 private:
  bool Raw(void* p, std::size_t n) {
    if (n > in_.size() - at_) return false;
    std::memcpy(p, in_.data() + at_, n);
    at_ += n;
    return true;
  }
  std::string_view in_;
  std::size_t at_ = 0;
};

void PutFiles(Writer& w, const std::vector<FontFile>& files) {
  w.U32(static_cast<std::uint32_t>(files.size()));
  for (const FontFile& f : files) {
    w.Str(f.name);
    w.Str(f.path);
  }
}

bool GetFiles(Reader& r, std::vector<FontFile>& files) {
  std::uint32_t n = 0;
  if (!r.Count(n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    FontFile f;
    if (!r.Str(f.name) || !r.Str(f.path)) return false;
    files.push_back(std::move(f));
  }
  return true;
}

std::string Encode(const std::string& key, const std::vector<Watch>& watches, const SystemFontList& list) {
  Writer payload;
  payload.Str(key);
  payload.U32(static_cast<std::uint32_t>(watches.size()));
  for (const Watch& w : watches) {
    payload.Str(w.path);
    payload.U32(w.present ? 1 : 0);
    payload.U64(w.dev);
    payload.U64(w.ino);
    payload.U64(w.size);
    payload.U64(w.mode);
    payload.I64(w.mtimeSec);
    payload.I64(w.mtimeNsec);
    payload.I64(w.ctimeSec);
    payload.I64(w.ctimeNsec);
  }
  PutFiles(payload, list.fonts);
  PutFiles(payload, list.aliases);
  payload.U32(static_cast<std::uint32_t>(list.folders.size()));
  for (const std::string& folder : list.folders) payload.Str(folder);

  Writer file;
  file.bytes().append(kMagic, sizeof kMagic);
  file.U32(kFormatVersion);
  file.U64(payload.bytes().size());
  file.U64(Checksum(payload.bytes()));
  file.bytes() += payload.bytes();
  return std::move(file.bytes());
}

// The lists stored in `bytes` when they are whole, of this format and for `key`.
std::optional<SystemFontList> Decode(std::string_view bytes, const std::string& key,
                                     std::vector<Watch>& watches) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  Reader header(bytes.substr(sizeof kMagic, kHeaderBytes - sizeof kMagic));
  std::uint32_t version = 0;
  std::uint64_t size = 0, checksum = 0;
  if (!header.U32(version) || !header.U64(size) || !header.U64(checksum)) return std::nullopt;
  const std::string_view payload = bytes.substr(kHeaderBytes);
  if (version != kFormatVersion || size != payload.size() || checksum != Checksum(payload)) return std::nullopt;

  Reader r(payload);
  std::string storedKey;
  if (!r.Str(storedKey) || storedKey != key) return std::nullopt;
  std::uint32_t n = 0;
  if (!r.Count(n)) return std::nullopt;
  for (std::uint32_t i = 0; i < n; ++i) {
    Watch w;
    std::uint32_t present = 0;
    if (!r.Str(w.path) || !r.U32(present) || present > 1 || !r.U64(w.dev) || !r.U64(w.ino) || !r.U64(w.size) ||
        !r.U64(w.mode) || !r.I64(w.mtimeSec) || !r.I64(w.mtimeNsec) || !r.I64(w.ctimeSec) || !r.I64(w.ctimeNsec))
      return std::nullopt;
    w.present = present == 1;
    watches.push_back(std::move(w));
  }
  SystemFontList list;
  if (!GetFiles(r, list.fonts) || !GetFiles(r, list.aliases) || !r.Count(n)) return std::nullopt;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string folder;
    if (!r.Str(folder)) return std::nullopt;
    list.folders.push_back(std::move(folder));
  }
  if (!r.AtEnd()) return std::nullopt;
  return list;
}

// The cached lists when the file is ours, whole, for this key and its watches unchanged.
std::optional<SystemFontList> ReadCache(const fs::path& file, const std::string& key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size >= 0 &&
            static_cast<std::uint64_t>(st.st_size) <= kMaxFileBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ok = got == bytes.size();
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  std::vector<Watch> watches;
  std::optional<SystemFontList> list = Decode(bytes, key, watches);
  if (!list || !StillValid(watches)) return std::nullopt;
  return list;
}

// Creates the missing folders of `folder`, each for this user alone.
bool MakeFolders(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder || !MakeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes the file whole or not at all: a temporary file (0600) in the same folder, renamed
// over the old one, so that another process reads either file entire.
void WriteCache(const fs::path& file, const std::string& bytes) {
  std::string temp = (file.parent_path() / ".fontlist-XXXXXX").string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return;
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<std::size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && put == bytes.size();
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) ::unlink(temp.c_str());
}

std::int64_t NowNanoseconds() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// True when a watched file changed so shortly before `asked` that fontconfig may have read
// it before the change.
bool RecentlyChanged(const std::vector<Watch>& watches, std::int64_t asked) {
  for (const Watch& w : watches)
    if (w.present && w.mtimeSec * 1'000'000'000 + w.mtimeNsec >= asked - kSettleNanoseconds) return true;
  return false;
}

}  // namespace

fs::path CacheFile() {
  const std::string off = Env("QUARLIN_FONT_CACHE");
  if (off == "off" || off == "0") return {};
  const std::string override = Env("QUARLIN_FONT_CACHE_DIR");
  fs::path folder;
  if (!override.empty()) {
    if (override.front() != '/') return {};
    folder = override;
  } else {
    folder = ProgramCacheFolder();
    if (!folder.is_absolute()) return {};
  }
  // The program's name, kept to characters every file system takes.
  std::string name = ProgramName().substr(0, 64);
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) c = '_';
  }
  return folder / ("fontlist-" + name + ".cache");
}

}  // namespace Velmora::Platform::FontListCache

namespace Velmora::Platform {

SystemFontList LoadSystemFontList(FontListOrigin* origin) {
  namespace Cache = FontListCache;
  const std::filesystem::path file = Cache::CacheFile();
  std::string key;
  if (!file.empty()) {
    key = Cache::CurrentKey();
    if (std::optional<SystemFontList> cached = Cache::ReadCache(file, key)) {
      if (origin) *origin = FontListOrigin::Cache;
      return std::move(*cached);
    }
  }
  // The folder is made before the question, so that making it cannot change a watched folder
  // after the answer (the home folder may be the nearest one of a missing file).
  const bool writable = !file.empty() && Cache::MakeFolders(file.parent_path());
  const std::int64_t asked = Cache::NowNanoseconds();
  Cache::FontconfigAnswer answer = Cache::AskFontconfig();
  if (origin) *origin = FontListOrigin::Fontconfig;
  if (writable) {
    const std::optional<std::vector<Cache::Watch>> watches = Cache::WatchesOf(answer);
    if (watches && !Cache::RecentlyChanged(*watches, asked))
      Cache::WriteCache(file, Cache::Encode(key, *watches, answer.list));
  }
  return std::move(answer.list);
}

}  // namespace Velmora::Platform
