#pragma once
// Small helpers shared by the text library's tests: a scratch folder removed at the end,
// file writing, running the command-line tools used as oracles, and the code of a thrown error.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "textlib/error.h"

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

// The code of the Velmora::Fenn::Error `f` throws; 0 when it throws none.
template <typename F>
std::int32_t ErrorCodeOf(F f) {
  try {
    f();
  } catch (const Velmora::Fenn::Error& e) {
    return e.GetCode(0);
  }
  return 0;
}

}  // namespace FennTest
