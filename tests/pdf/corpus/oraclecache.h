#pragma once
// Outputs of the oracle tools (qpdf, pdffonts, pdfimages, pdfinfo, pdftoppm, …) kept in the
// build tree, so that a command run on the same file by several tests runs once per build.
//
// An entry is found by the command's text, the contents of its input files and the installed
// version of every tool it names: a changed file, command or tool never meets an old entry.
// Entries live in <build tree>/oracle-cache and are written whole or not at all, so that test
// processes running side by side can share them.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/common/toolrunner.h"

namespace Velmora::Testing {

class CorpusFile;

struct OracleCommand {
  // The shell command, as RunCommand takes it (without a redirection of standard error).
  std::string command;
  // The files the command reads; their contents are part of the key.
  std::vector<std::filesystem::path> inputs;
  // The programs the command runs ("qpdf", "pdffonts", "python3"; "python3-pikepdf" names a
  // Debian package the command uses): their installed versions are part of the key.
  std::vector<std::string> tools;
  StdErr err = StdErr::Discard;
};

// Runs `oracle` through the shell, or answers what it wrote the last time it ran on the same
// inputs with the same tools; `status` gets its exit code as RunCommand gives it.
std::string CachedOracle(const OracleCommand& oracle, int* status = nullptr);

// The same for one corpus file, whose digest is already known.
std::string CachedOracle(const CorpusFile& file, const std::string& command, std::initializer_list<std::string> tools,
                         int* status = nullptr, StdErr err = StdErr::Discard);

// The installed version of a tool or Debian package, as the cache keys name it: the version
// of the package that holds the program, or the program's size and time where no package does.
const std::string& ToolVersion(const std::string& tool);

}  // namespace Velmora::Testing
