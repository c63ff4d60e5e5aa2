// LibreOffice's conversions of many files, of several kinds, with one LibreOffice start: the
// run of tests/tools/officeconvert.py. A start costs several seconds of processor time, more
// than most conversions, so a test gathers its files and converts them in one call.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Testing {

// One kind of conversion: `target` as soffice --convert-to takes it ("pdf",
// "txt:Text (encoded):UTF8", …), each of `files` written as `outdir`/<its stem>.<extension>.
struct OfficeConversion {
  std::string target;
  std::filesystem::path outdir;
  std::vector<std::filesystem::path> files;
};

// Runs all the conversions in one LibreOffice; its report, one line per file ("CONVERTED
// <output>" or "FAILED <file>"). A file LibreOffice cannot open or export leaves no output.
inline std::string OfficeConvert(const std::vector<OfficeConversion>& conversions) {
  std::string command =
      "/usr/bin/python3 " +
      ShellQuote(std::filesystem::path(Paths::Source()) / "tests" / "tools" / "officeconvert.py");
  for (const OfficeConversion& c : conversions) {
    command += " --convert-to " + ShellQuote(c.target) + " --outdir " + ShellQuote(c.outdir);
    for (const std::filesystem::path& file : c.files) command += " " + ShellQuote(file);
  }
  return RunCommand(command);
}

}  // namespace Velmora::Testing
