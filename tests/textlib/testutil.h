#pragma once
// Small helpers shared by the text library's tests: a scratch folder removed at the end,
// file writing, and running the command-line tools used as oracles.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace FennTest {

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ScratchFolder;
using Velmora::Testing::WriteFile;

// Runs a shell command and answers its standard output; `ok` tells whether it exited 0.
inline std::string Run(const std::string& command, bool* ok = nullptr) {
  int status = -1;
  std::string out = Velmora::Testing::RunCommand(command, &status, Velmora::Testing::StdErr::Keep);
  if (ok) *ok = status == 0;
  return out;
}

}  // namespace FennTest
