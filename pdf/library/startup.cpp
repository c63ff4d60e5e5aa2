/*
 * Keeps one process-wide record behind one mutex and counts start-ups in it. The first Initialize
 * fills the record, and the UnInitialize that matches it drops the folder list again. Folder
 * queries and lookups test for that list rather than the count, whereas the profile choices can be
 * read at any time. A lookup checks the form of the path, searches the folders in order, and may
 * then ask the handler and search once more.
 */
#include "pdf/library/startup.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "pdf/typed/startup.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

// Generated at build time from data/CMaps.txt (predefinedcmaps.cpp in the build tree).
extern const std::string_view kPredefinedCMapNames[];
extern const std::size_t kPredefinedCMapCount;

namespace {

struct LibraryState {
  std::mutex lock;
  std::int32_t nesting = 0;
  // Set exactly while `nesting` is above 0. An absent list means not started; a list that is
  // present but empty means started without a usable folder.
  std::optional<std::vector<String>> dataDirs;
  // Never null: it starts as the stub and is replaced only by a non-null handler, so the lookup
  // calls it without a test.
  MissingResourceHandler* handler = &MissingResourceHandlerStub::Instance();
  std::int32_t gray = 1;
  std::int32_t rgb = 3;
  std::int32_t cmyk = 6;
  std::uint64_t searches = 0;
};

// Never destroyed, so that a lookup during static destruction still finds it.
LibraryState& State() {
  // A local static is initialised once even when several threads arrive together, so they all lock
  // the same mutex.
  static auto* state = new LibraryState;
  return *state;
}

// The three ranges do not overlap (1 to 2, 3 to 5, 6), so a choice belongs to one format only.
bool IsValidGrayChoice(std::int32_t c) { return c == 1 || c == 2; }
bool IsValidRGBChoice(std::int32_t c) { return c >= 3 && c <= 5; }
bool IsValidCMYKChoice(std::int32_t c) { return c == 6; }

// Slashes, backslashes, NUL and bytes outside ASCII are refused, and the rule for the first byte
// also rules out "." and "..".
bool IsFileNameByte(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') return true;
  return !first && (c == '.' || c == '+' || c == '-');
}

// Splits a valid "<folder>/<file>" into its two parts.
bool SplitResourcePath(std::string_view path, std::string_view& folder, std::string_view& file) {
  // Only the first slash splits. In "CMaps/a/b" the file part is "a/b", which fails the byte check
  // below. The two outputs may already be set when the result is false.
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  folder = path.substr(0, slash);
  file = path.substr(slash + 1);
  if (folder != "CMaps" && folder != "ICCs" && folder != "Fonts") return false;
  if (file.empty() || file.size() > 127) return false;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (!IsFileNameByte(file[i], i == 0)) return false;
  }
  return true;
}

// The joined candidate, when it lies lexically inside `dir`.
std::optional<std::filesystem::path> Candidate(const String& dir, std::string_view relativePath) {
  namespace fs = std::filesystem;
  const fs::path base = fs::path(std::string(dir.data(), dir.size())).lexically_normal();
  const fs::path joined =
      fs::path(std::string(dir.data(), dir.size()) + std::string(relativePath)).lexically_normal();
  // The comparison is purely textual. With the folder "/data/", "CMaps/H" gives "CMaps/H" and is
  // kept, while "../x" gives "../x" and is dropped.
  const fs::path rel = joined.lexically_relative(base);
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return std::nullopt;
  return joined;
}

// One pass over the data folders: the first existing candidate, in UTF-8.
std::optional<String> Search(LibraryState& state, std::string_view relativePath) {
  // Counts passes, not folders: a lookup that finds its file at once adds 1, one that searches
  // again after the handler adds 2, and a malformed path adds none. The caller must hold the lock
  // and have checked that the folder list is there, since it is dereferenced untested.
  ++state.searches;
  for (const String& dir : *state.dataDirs) {
    std::optional<std::filesystem::path> candidate = Candidate(dir, relativePath);
    if (!candidate) continue;
    std::error_code ec;
    // With the error code overload, a folder that cannot be examined does not throw; it counts as
    // not holding the file, and the next one is tried.
    if (std::filesystem::exists(*candidate, ec)) {
      String full = dir;
      full.append(relativePath.data(), relativePath.size());
      return full;
    }
  }
  return std::nullopt;
}

}  // namespace

MissingResourceHandlerStub& MissingResourceHandlerStub::Instance() {
  static MissingResourceHandlerStub stub;
  return stub;
}

Error Initialize(const std::vector<std::string>& dataDirs, std::string_view tempPath,
                 MissingResourceHandler* handler, std::int32_t grayChoice, std::int32_t rgbChoice,
                 std::int32_t cmykChoice, bool /*unused*/) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Initialize";
  try {
    LibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Each start counted here needs its own UnInitialize before the library really stops.
    if (state.nesting > 0) {
      ++state.nesting;
      return {};
    }
    // Every check and every allocation comes before the first change.
    if (dataDirs.empty()) return Error(ERR_UNKNOWN, kFunction, __LINE__);
    if (!IsValidGrayChoice(grayChoice) || !IsValidRGBChoice(rgbChoice) || !IsValidCMYKChoice(cmykChoice)) {
      return Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    }
    std::vector<String> dirs;
    dirs.reserve(dataDirs.size());
    for (const std::string& dir : dataDirs) {
      // Skipping empty entries also keeps back() below valid. If all entries are empty the start
      // still succeeds, and lookups then end in ERR_OBJECT_NOT_FOUND instead of ERR_INCONSISTENCY.
      if (dir.empty()) continue;
      String entry(dir.data(), dir.size());
      if (entry.back() != '/') entry.push_back('/');
      dirs.push_back(std::move(entry));
    }
    // This comes after the folder list is built: an allocation failing later would leave the typed
    // layer running while `nesting` is still 0.
    Error started = Sarn::Initialize(tempPath);
    if (started.GetCode() != ERR_SUCCESS) return started;
    // Nothing below can fail.
    state.dataDirs.emplace(std::move(dirs));
    // With null, a handler given in an earlier start stays in force, even across a full stop, so
    // it must still be alive then.
    if (handler != nullptr) state.handler = handler;
    state.gray = grayChoice;
    state.rgb = rgbChoice;
    state.cmyk = cmykChoice;
    state.nesting = 1;
    return {};
  } catch (...) {
    return CurrentExceptionAsError(kFunction, __LINE__);
  }
}

Error UnInitialize() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::UnInitialize";
  try {
    LibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.nesting == 0) return Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
    if (state.nesting > 1) {
      --state.nesting;
      return {};
    }
    // The count is still 1 here, so when the typed layer refuses, nothing has changed and the
    // caller can call again.
    Error stopped = Sarn::UnInitialize();
    if (!stopped.IsEmpty() && stopped.GetCode() != ERR_SUCCESS) return stopped;
    state.dataDirs.reset();
    state.nesting = 0;
    return {};
  } catch (...) {
    return CurrentExceptionAsError(kFunction, __LINE__);
  }
}

std::uint32_t GetDataDirPathsNum() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.dataDirs) throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::DAL::GetDataDirPathsNum", __LINE__);
  return static_cast<std::uint32_t>(state.dataDirs->size());
}

String GetDataDirPath(std::uint32_t index) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::GetDataDirPath";
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.dataDirs) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  if (index >= state.dataDirs->size()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, index);
  // The copy is made before the guard releases the lock, so an UnInitialize on another thread
  // cannot take the entry away meanwhile.
  return (*state.dataDirs)[index];
}

bool IsValidResourcePath(std::string_view relativePath) {
  std::string_view folder, file;
  return SplitResourcePath(relativePath, folder, file);
}

// GetResourceFullPath calls this with the state lock held, so neither this function nor
// GetPredefinedCMapNames may take that lock.
bool IsPredefinedCMapName(std::string_view name) {
  const std::vector<std::string_view>& names = GetPredefinedCMapNames();
  return std::binary_search(names.begin(), names.end(), name);
}

const std::vector<std::string_view>& GetPredefinedCMapNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> sorted(kPredefinedCMapNames, kPredefinedCMapNames + kPredefinedCMapCount);
    // binary_search relies on this order; the sort runs once, on the first call, so the generated
    // table may be in any order.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }();
  return names;
}

String GetResourceFullPath(std::string_view relativePath, bool askHandler) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::GetResourceFullPath";
  try {
    LibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.dataDirs) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
    // A name that reaches here may come from a PDF file: only plain names inside the three
    // folders are looked up, so a file can neither pick another file to open nor make a
    // fetching handler write outside the data folders.
    std::string_view folder, file;
    if (!SplitResourcePath(relativePath, folder, file)) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
    if (std::optional<String> found = Search(state, relativePath)) return *found;
    // Profiles, fonts and unknown CMap names end here without reaching the handler.
    if (!askHandler || folder != "CMaps" || !IsPredefinedCMapName(file)) {
      throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
    }
    const String path(relativePath.data(), relativePath.size());
    // The lock is still held, so other threads' lookups, starts and stops wait until the handler
    // returns.
    if (!state.handler->GetMissingResource(path)) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
    // The handler's true is not taken as proof: the file must now be found in one of the folders.
    if (std::optional<String> found = Search(state, relativePath)) return *found;
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  } catch (...) {
    RethrowAsError(kFunction, __LINE__);
  }
}

std::int32_t GetDefaultGrayProfile() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.gray;
}

std::int32_t GetDefaultRGBProfile() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.rgb;
}

std::int32_t GetDefaultCMYKProfile() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.cmyk;
}

// The choice is judged against its own format: 30 with 3 is true, 30 with 2 is false, and an
// unknown format is false for any choice.
bool IsValidProfileChoice(std::int32_t format, std::int32_t choice) {
  switch (format) {
    case kFormatGray:
      return IsValidGrayChoice(choice);
    case kFormatRGB:
      return IsValidRGBChoice(choice);
    case kFormatCMYK:
      return IsValidCMYKChoice(choice);
    default:
      return false;
  }
}

// Stopping the library does not reset the count, so compare two readings to measure one lookup.
std::uint64_t GetResourceSearchCount() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.searches;
}

}  // namespace Velmora::Mosk::DAL
