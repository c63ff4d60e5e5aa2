#pragma once
// A private folder for one test (the shared one), a scoped change of an environment variable
// and the shape of the library's temporary names.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tests/common/scratchfolder.h"

namespace QuarlinTest {

using Velmora::Testing::ScratchFolder;

class ScopedEnv {
 public:
  // Sets `name` to `value`, or unsets it for std::nullopt; the old value comes back
  // at the end of the scope.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// True when `path` is `folder` + "mosk" + this process's id in 8 lower-case hex digits + "_"
// + `kind` + 8 lower-case hex digits + ("." + `extension` unless empty); the counter digits
// go to `counter`.
inline bool IsTempName(const std::string& path, const std::string& folder, const std::string& kind,
                       const std::string& extension, std::uint32_t* counter = nullptr) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string pid;
  for (int shift = 28; shift >= 0; shift -= 4)
    pid.push_back(kHex[(static_cast<unsigned>(::getpid()) >> shift) & 15]);
  const std::string head = folder + "mosk" + pid + "_" + kind;
  const std::string tail = extension.empty() ? "" : "." + extension;
  if (path.size() != head.size() + 8 + tail.size() || path.compare(0, head.size(), head) != 0 ||
      path.compare(head.size() + 8, std::string::npos, tail) != 0) {
    return false;
  }
  std::uint32_t value = 0;
  for (std::size_t i = head.size(); i < head.size() + 8; ++i) {
    const char* digit = std::char_traits<char>::find(kHex, 16, path[i]);
    if (!digit) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit - kHex);
  }
  if (counter) *counter = value;
  return true;
}

}  // namespace QuarlinTest
