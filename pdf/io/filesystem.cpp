/*
 * Keeps one process-wide temporary folder and a name counter behind a single mutex, and builds
 * temporary paths from them. InitFileSystem has to run first, since an empty folder string marks
 * the state as unset and makes GetTempFilePath throw. Path building holds the lock while it probes
 * the disk through FileExists, then stores the counter value it used, so the next call starts
 * beyond it. RemoveFile and FileExists touch no shared state and work without that set-up.
 */
#include "pdf/io/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "pdf/error.h"
#include "platform/folders.h"
#include "platform/random.h"

namespace Velmora::Mosk {

namespace {

struct TempState {
  std::mutex lock;
  String folder;  // ends in "/" once set
  std::uint32_t counter = 0;
};

TempState& State() {
  static TempState state;
  return state;
}

// Appends `value` as eight lower-case hexadecimal digits.
void AppendHex8(String& out, std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

bool HoldsSeparator(std::string_view text) {
  // The length 3 is explicit because the set ends in a NUL, which a conversion from a plain
  // literal would take as the terminator and leave out of the search.
  return text.find_first_of(std::string_view("/\\\0", 3)) != text.npos;
}

// The UTF-8 form of UTF-16 text; ERR_WRONG_PARAM for text that is not valid UTF-16.
std::string ToUtf8(std::u16string_view text) {
  try {
    std::u8string u8 = std::filesystem::path(text).u8string();
    return std::string(u8.begin(), u8.end());
  } catch (const std::exception&) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::GetTempFilePath", __LINE__);
  }
}

}  // namespace

void InitFileSystem(std::string_view folder) {
  TempState& state = State();
  std::lock_guard guard(state.lock);
  if (!state.folder.empty()) return;

  String path;
  if (!folder.empty()) {
    path.assign(folder.data(), folder.size());
  } else {
    std::filesystem::path root;
    try {
      root = Platform::PrivateTempRoot();
    } catch (const std::system_error& e) {
      throw Error(ERR_DIR_GET_DEFAULT, "Velmora::Mosk::InitFileSystem", __LINE__, e.code().value(), e.what());
    }
    std::filesystem::path ours = root / "mosk";
    try {
      Platform::EnsurePrivateFolder(ours);
    } catch (const std::system_error& e) {
      throw Error(ERR_DIR_CREATE, "Velmora::Mosk::InitFileSystem", __LINE__, e.code().value(), e.what());
    }
    const std::string& native = ours.native();
    path.assign(native.data(), native.size());
  }
  // back() needs a non-empty string, which both branches give: the caller's folder was tested, and
  // the default one ends in "mosk".
  if (path.back() != '/') path.push_back('/');

  // The counter only needs to be hard to predict, so that another program cannot lay
  // the names down ahead of us; its start is random, then it counts up.
  std::uint32_t seed;
  try {
    seed = static_cast<std::uint32_t>(Platform::RandomU64());
  } catch (const std::system_error& e) {
    throw Error(ERR_UNKNOWN, "Velmora::Mosk::InitFileSystem", __LINE__, e.code().value(), e.what());
  }
  // Stored last, after everything that can throw, so a failed call leaves the folder empty and
  // InitFileSystem can be tried again.
  state.folder = std::move(path);
  state.counter = seed;
}

void UnInitFileSystem() {
  TempState& state = State();
  std::lock_guard guard(state.lock);
  state.folder.clear();
  state.folder.shrink_to_fit();
}

String GetTempFolder() {
  TempState& state = State();
  std::lock_guard guard(state.lock);
  return state.folder;
}

void GetTempFilePath(std::string_view kind, String& result, std::string_view extension) {
  static const char* const kFunction = "Velmora::Mosk::GetTempFilePath";
  TempState& state = State();
  std::lock_guard guard(state.lock);
  if (state.folder.empty()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  if (HoldsSeparator(kind) || HoldsSeparator(extension)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);

  String prefix = state.folder;
  prefix += "mosk";
  AppendHex8(prefix, static_cast<std::uint32_t>(::getpid()));
  prefix += '_';
  prefix.append(kind.data(), kind.size());

  String candidate;
  // Unsigned arithmetic wraps, so after counter 0xFFFFFFFF the next name tried ends in 00000000.
  // The loop stops on coming back round to the stored counter.
  std::uint32_t i = state.counter + 1;
  do {
    candidate = prefix;
    AppendHex8(candidate, i);
    if (!extension.empty()) {
      candidate += '.';
      candidate.append(extension.data(), extension.size());
    }
    if (!FileExists(candidate)) {
      // The file is not created here, so the disk alone would not stop the next call from choosing
      // this name; moving the counter on does.
      state.counter = i;
      result = std::move(candidate);
      return;
    }
    ++i;
  } while (i != state.counter);
  throw Error(ERR_NOT_ENOUGH_RESOURCES, kFunction, __LINE__);
}

void GetTempFilePath(std::u16string_view kind, String& result, std::u16string_view extension) {
  // Separators are looked for in the converted text, by the UTF-8 overload.
  GetTempFilePath(ToUtf8(kind), result, ToUtf8(extension));
}

void RemoveFile(std::string_view path) {
  const std::string native(path);
  if (::unlink(native.c_str()) != 0) throw Error(ERR_UNKNOWN, "Velmora::Mosk::RemoveFile", __LINE__);
}

bool FileExists(std::string_view path) {
  const std::string native(path);
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as existing and its name is not
  // handed out.
  if (::lstat(native.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throw Error(ERR_UNKNOWN, "Velmora::Mosk::FileExists", __LINE__, errno, native);
}

}  // namespace Velmora::Mosk
