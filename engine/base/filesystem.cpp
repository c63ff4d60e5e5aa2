/*
 * Keeps the process-wide file-system state (resource folders, handler, temporary folder, program
 * folder) and does the path and file work of the engine. InitFileSystem fills the state once and
 * UnInitFileSystem sweeps this process's temporary files and empties it again; the lookups in
 * between read it under one mutex and fail while it is unset. The path and file functions below
 * them need no state: they reject an empty path, turn UTF-16 into UTF-8 where they reach the
 * system, and report failures as Error, except that FileOpen answers null when the open itself
 * fails. Because they take no lock, the lookups may call them while holding the mutex.
 */
#include "engine/base/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "platform/folders.h"
#include "platform/random.h"

namespace Velmora::Tolk {

namespace fs = std::filesystem;

namespace {

class MissingResourceHandlerStub final : public MissingResourceHandler {
 public:
  bool GetMissingResource(const std::u16string&) override { return false; }
};

MissingResourceHandlerStub gStub;

// The process-wide file-system state, guarded by `mutex` (taken after the start-up lock when
// both are held).
struct FileSystemState {
  // Not recursive: a function that holds it must not call another one that locks the state.
  std::mutex mutex;
  // Unset means no resource folders were given; set but empty means that all those given were
  // empty strings. GetResourceFullPath reports the two differently.
  std::optional<std::vector<std::u16string>> resourceFolders;
  // Never null, as InitFileSystem ignores a null handler and UnInitFileSystem goes back to the
  // stub.
  MissingResourceHandler* handler = &gStub;
  // Doubles as the "is initialised" mark: empty before start-up, otherwise ending in "/".
  std::u16string tempFolder;
  // The number in the last temporary name handed out; the search for the next one starts just
  // after it.
  std::uint32_t counter = 0;
  std::optional<std::u16string> programFolder;
};

// A function-local static is built on first use and under the language's own locking, so the first
// call may come from any thread.
FileSystemState& State() {
  static FileSystemState state;
  return state;
}

// "tolk" and the process id in eight lower-case hex digits, then "_".
std::u16string ProcessPrefix() {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  auto pid = static_cast<std::uint32_t>(::getpid());
  std::u16string prefix = u"tolk";
  // Highest digit first and always eight of them: process 4660 (0x1234) gives "tolk00001234_". The
  // fixed width keeps one process's prefix from being the beginning of another's, which the sweep
  // in UnInitFileSystem relies on.
  for (int shift = 28; shift >= 0; shift -= 4) prefix.push_back(kHex[(pid >> shift) & 0xF]);
  prefix.push_back(u'_');
  return prefix;
}

// Appends exactly eight digits, zero-padded: 255 becomes "000000ff".
void AppendHex8(std::u16string& text, std::uint32_t value) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kHex[(value >> shift) & 0xF]);
}

// Takes the caller's name and line, so the error points at the public function and not at this
// helper. Callers that go on to use path.back() depend on this check.
void RequirePath(const std::u16string& path, const char* function, int line) {
  if (path.empty()) throw Error(function, ERR_WRONG_PARAM, line);
}

// A wide path as the system takes it; ERR_WRONG_PARAM (from the conversion) for broken UTF-16.
fs::path ToSystem(const std::u16string& path) { return fs::path(U16ToU8(path)); }

// "/usr/bin" becomes "/usr/bin/", while "/" stays as it is. The result is never empty, so it can
// serve as the mark in tempFolder.
std::u16string FolderText(const fs::path& folder) {
  std::u16string text = U8ToU16(folder.string());
  if (text.empty() || text.back() != u'/') text.push_back(u'/');
  return text;
}

}  // namespace

void InitFileSystem(const std::vector<std::u16string>& resourceFolders, MissingResourceHandler* handler,
                    const std::u16string& tempFolder) {
  static constexpr const char* kFunction = "Velmora::Tolk::InitFileSystem";
  FileSystemState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.tempFolder.empty()) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);

  std::optional<std::vector<std::u16string>> folders;
  // Without any folder the optional stays unset, and resource lookups then answer
  // ERR_NOT_INITIALIZED even after start-up.
  if (!resourceFolders.empty()) {
    folders.emplace();
    for (const std::u16string& folder : resourceFolders) {
      if (!folder.empty()) folders->push_back(AppendTrailingDelimIfMissing(folder));
    }
  }

  // Whatever the lookups in the try block may throw on is gathered in locals first, so a failure
  // there leaves the state unset and a later call can try again.
  std::u16string temp;
  std::u16string program;
  try {
    if (!tempFolder.empty()) {
      temp = AppendTrailingDelimIfMissing(tempFolder);
    } else {
      // Private to the user at every level, so no other account can plant or read our files.
      fs::path folder = Platform::PrivateTempRoot();
      // The path grows by one part per turn, so each parent has been ensured before its child.
      for (const char* part : {"Velmora Inc", "Tolk", "8.0"}) {
        folder /= part;
        Platform::EnsurePrivateFolder(folder);
      }
      temp = FolderText(folder);
    }
    // On Linux this link names the running executable, whatever the current directory or argv[0]
    // say.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    program = FolderText(exe.parent_path());
  } catch (const std::system_error& e) {
    throw Error(kFunction, ERR_UNKNOWN, __LINE__, e.code().value(), e.what());
  }

  state.resourceFolders = std::move(folders);
  // Only the pointer is kept and nothing here deletes it, so the caller's handler has to outlive
  // the engine's use of it.
  if (handler) state.handler = handler;
  state.tempFolder = std::move(temp);
  // Scattered starting points, so names of different runs rarely meet.
  state.counter = static_cast<std::uint32_t>(Platform::RandomU64());
  state.programFolder = std::move(program);
}

void UnInitFileSystem() {
  FileSystemState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.tempFolder.empty()) {
    try {
      // Names are compared exactly (file names are case-sensitive here). Only entries directly
      // in the folder can carry the prefix; remove_all takes a link away as a link and a
      // folder with its contents, and never follows a link out of the folder.
      std::string prefix = U16ToU8(ProcessPrefix());
      fs::path folder = ToSystem(state.tempFolder);
      // Collected first and removed afterwards, since changing a folder while iterating over it
      // leaves open which entries the iterator still reports.
      std::vector<fs::path> doomed;
      std::error_code ec;
      // An error while listing ends the loop, but the entries found so far are still removed.
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(prefix)) doomed.push_back(it->path());
      }
      // The error code is not looked at, so one entry that cannot be removed does not stop the
      // others.
      for (const fs::path& path : doomed) fs::remove_all(path, ec);
    } catch (...) {
      // Clean-up is best effort and never reports.
    }
  }
  // Reached even when the sweep failed, so InitFileSystem can be called again afterwards.
  state.resourceFolders.reset();
  state.handler = &gStub;
  state.tempFolder.clear();
  state.counter = 0;
  state.programFolder.reset();
}

MissingResourceHandler* GetMissingResourceHandler() {
  FileSystemState& state = State();
  std::lock_guard lock(state.mutex);
  return state.handler;
}

std::u16string GetResourceFullPath(const std::u16string& name) {
  static constexpr const char* kFunction = "Velmora::Tolk::GetResourceFullPath";
  FileSystemState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.resourceFolders) throw Error(kFunction, ERR_NOT_INITIALIZED, __LINE__);
  if (name.empty() || name.front() == u'/' || name.back() == u'/') {
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, 0, WStrToStr(name));
  }
  // The order of the folders is their priority: when two hold the name, the earlier one wins.
  // Stored folders end in "/", so plain concatenation gives a valid path.
  for (const std::u16string& folder : *state.resourceFolders) {
    std::u16string path = folder + name;
    if (FileDirExists(path)) return path;
  }
  throw Error(kFunction, ERR_MISSING_RESOURCE, __LINE__, 0, WStrToStr(name));
}

std::u16string GetTempFilePath(const std::u16string& prefix, const std::u16string& extension) {
  static constexpr const char* kFunction = "Velmora::Tolk::GetTempFilePath";
  FileSystemState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.tempFolder.empty()) throw Error(kFunction, ERR_NOT_INITIALIZED, __LINE__);
  // A separator would move the file into another folder, where UnInitFileSystem, which lists only
  // direct entries, would not find it.
  auto hasSeparator = [](const std::u16string& s) { return s.find_first_of(u"/\\") != std::u16string::npos; };
  if (hasSeparator(prefix) || hasSeparator(extension)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);

  std::u16string stem = state.tempFolder + ProcessPrefix() + prefix;
  // Tries every other number once, wrapping from 0xffffffff to 0. With the counter at 7 it starts
  // at 8 and gives up when it is back at 7.
  for (std::uint32_t i = state.counter + 1; i != state.counter; ++i) {
    std::u16string path = stem;
    AppendHex8(path, i);
    // For process 4660, prefix "img", number 10 and extension "png" the name is
    // "tolk00001234_img0000000a.png".
    if (!extension.empty()) path += u"." + extension;
    if (!FileDirExists(path)) {
      // Remembered under the lock, so the next call starts beyond this name even if the caller has
      // not created the file yet. Another process may still take the path, so the caller should
      // create it exclusively.
      state.counter = i;
      return path;
    }
  }
  throw Error(kFunction, ERR_NOT_ENOUGH_RESOURCES, __LINE__);
}

std::u16string GetTempFolderPath() {
  FileSystemState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.tempFolder.empty())
    throw Error("Velmora::Tolk::GetTempFolderPath", ERR_NOT_INITIALIZED, __LINE__);
  // Returned as a copy, which stays valid after the lock is released and the state is cleared.
  return state.tempFolder;
}

std::u16string GetModuleDirPath() {
  FileSystemState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.programFolder) throw Error("Velmora::Tolk::GetModuleDirPath", ERR_NOT_INITIALIZED, __LINE__);
  return *state.programFolder;
}

bool FileDirExists(const std::u16string& path) {
  static constexpr const char* kFunction = "Velmora::Tolk::FileDirExists";
  RequirePath(path, kFunction, __LINE__);
  struct stat st {};
  // lstat looks at a link itself rather than its target, which is why a dangling link counts as
  // present.
  if (::lstat(ToSystem(path).c_str(), &st) == 0) return true;
  // ENOTDIR means that a parent in the path is not a folder, so nothing can be there. Any other
  // error, such as a denied search, leaves the answer unknown and is thrown.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
}

void FileRemove(const std::u16string& path) {
  static constexpr const char* kFunction = "Velmora::Tolk::FileRemove";
  RequirePath(path, kFunction, __LINE__);
  std::error_code ec;
  // A missing path sets no error code; a folder that still has entries does.
  fs::remove(ToSystem(path), ec);
  if (ec) throw Error(kFunction, ERR_FILE_IO, __LINE__, ec.value());
}

void FileCopy(const std::u16string& source, const std::u16string& destination) {
  static constexpr const char* kFunction = "Velmora::Tolk::FileCopy";
  RequirePath(source, kFunction, __LINE__);
  RequirePath(destination, kFunction, __LINE__);
  std::error_code ec;
  fs::copy_file(ToSystem(source), ToSystem(destination), fs::copy_options::overwrite_existing, ec);
  if (ec) throw Error(kFunction, ERR_FILE_IO, __LINE__, ec.value());
}

std::FILE* FileOpen(const std::u16string& path, const std::u16string& mode) {
  RequirePath(path, "Velmora::Tolk::FileOpen", __LINE__);
  std::string narrowMode = WStrToStr(mode);
  // Close-on-exec, so no child process inherits the engine's files.
  if (narrowMode.find('e') == std::string::npos) narrowMode.push_back('e');
  // The stream belongs to the caller, who closes it with fclose.
  return std::fopen(ToSystem(path).c_str(), narrowMode.c_str());
}

void FileGetContent(const std::u16string& path, std::string& bytes) {
  static constexpr const char* kFunction = "Velmora::Tolk::FileGetContent";
  RequirePath(path, kFunction, __LINE__);
  // Cleared before the file is opened, and again after a short read, so those failures leave no
  // old or partial content behind.
  bytes.clear();
  // Closes the stream on every way out, including the throws below; the deleter does not run for a
  // null stream.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(FileOpen(path, u"rb"), &std::fclose);
  if (!file) throw Error(kFunction, ERR_FILE_OPEN, __LINE__, errno, U16ToU8(path));
  // The size is taken by seeking to the end, so the file must be seekable; a pipe fails here.
  if (::fseeko(file.get(), 0, SEEK_END) != 0) throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
  off_t size = ::ftello(file.get());
  if (size < 0) throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
  if (size == 0) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, 0, U16ToU8(path));
  if (::fseeko(file.get(), 0, SEEK_SET) != 0) throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
  bytes.resize(static_cast<std::size_t>(size));
  // A file that shrinks after it was measured ends as a short read; bytes added after that point
  // are not read.
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    bytes.clear();
    throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
  }
}

void FileSetContent(const std::u16string& path, const std::string& bytes) {
  static constexpr const char* kFunction = "Velmora::Tolk::FileSetContent";
  RequirePath(path, kFunction, __LINE__);
  fs::path target = ToSystem(path);
  // One exclusive open: an entry (or link) that appears after any earlier test is never
  // written over or through.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Reported with its own code, so callers can tell an occupied path from a folder that cannot
    // be written to.
    if (errno == EEXIST) throw Error(kFunction, ERR_FILE_SAVE, __LINE__, EEXIST, U16ToU8(path));
    throw Error(kFunction, ERR_FILE_CREATE, __LINE__, errno, U16ToU8(path));
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  int err = 0;
  // write may take only part of the data: of 10 bytes it may store 6, and the next turn offers the
  // other 4. Empty content skips the loop and leaves an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as EIO; retrying it could loop forever.
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close. An earlier error is kept, as it is the
  // cause.
  if (::close(fd) != 0 && err == 0) err = errno;
  // Reached only after our own exclusive creation, so the entry removed here is the incomplete
  // file made above.
  if (err != 0) {
    ::unlink(target.c_str());
    throw Error(kFunction, ERR_FILE_IO, __LINE__, err, U16ToU8(path));
  }
}

void CreateDir(const std::u16string& path) {
  static constexpr const char* kFunction = "Velmora::Tolk::CreateDir";
  RequirePath(path, kFunction, __LINE__);
  fs::path folder = ToSystem(path);
  std::error_code ec;
  // status follows links, so a link to a folder passes as a folder. The error code is not tested
  // here because create_directories sets it anew.
  fs::file_status status = fs::status(folder, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw Error(kFunction, ERR_FILE_IO, __LINE__, ENOTDIR);
    return;
  }
  fs::create_directories(folder, ec);
  if (ec) throw Error(kFunction, ERR_FILE_IO, __LINE__, ec.value());
}

std::u16string AppendTrailingDelimIfMissing(const std::u16string& path) {
  RequirePath(path, "Velmora::Tolk::AppendTrailingDelimIfMissing", __LINE__);
  return path.back() == u'/' ? path : path + u'/';
}

std::u16string GetFileDirPath(const std::u16string& path) {
  RequirePath(path, "Velmora::Tolk::GetFileDirPath", __LINE__);
  std::size_t slash = path.rfind(u'/');
  // "a/b.txt" gives "a/", and "b.txt" gives an empty string.
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

namespace {

// The file name split at its last dot, as std::filesystem splits it: a leading dot (".profile")
// and the names "." and ".." have no extension.
void SplitFileName(const std::u16string& path, const char* function, int line, std::u16string& stem,
                   std::u16string& extension) {
  RequirePath(path, function, line);
  if (path.back() == u'/') throw Error(function, ERR_OBJ_NOT_SUPPORTED_OPERATION, line);
  std::u16string name = path.substr(path.rfind(u'/') + 1);  // npos + 1 == 0
  std::size_t dot = name.rfind(u'.');
  if (name == u"." || name == u".." || dot == std::u16string::npos || dot == 0) {
    stem = name;
    extension.clear();
  } else {
    // "a.tar.gz" splits into "a.tar" and "gz". "name." gives "name" and an empty extension, the
    // same as "name" without a dot.
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

}  // namespace

std::u16string GetFileStemName(const std::u16string& path) {
  std::u16string stem, extension;
  SplitFileName(path, "Velmora::Tolk::GetFileStemName", __LINE__, stem, extension);
  return stem;
}

std::u16string GetFileExtension(const std::u16string& path) {
  std::u16string stem, extension;
  SplitFileName(path, "Velmora::Tolk::GetFileExtension", __LINE__, stem, extension);
  return extension;
}

}  // namespace Velmora::Tolk
