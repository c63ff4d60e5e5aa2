#pragma once
// Small helpers shared by the text library's tests: a scratch folder removed at the end,
// file writing, and running the command-line tools used as oracles.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/toolrunner.h"

namespace FennTest {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fenn-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::WriteFile;

// Runs a shell command and answers its standard output; `ok` tells whether it exited 0.
inline std::string Run(const std::string& command, bool* ok = nullptr) {
  int status = -1;
  std::string out = Velmora::Testing::RunCommand(command, &status, Velmora::Testing::StdErr::Keep);
  if (ok) *ok = status == 0;
  return out;
}

}  // namespace FennTest
