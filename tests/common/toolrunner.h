#pragma once
// Helpers every test program shares: whole files read and written, and the command-line
// tools used as oracles (qpdf, poppler, iconv, unzip…) found and run through the shell.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace Velmora::Testing {

// Read in one piece where the size is known, else in blocks: through stream iterators, a
// character at a time, the unoptimised test code takes seconds over the rasters the drawing
// tests compare.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (!in) return bytes;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (!ec && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() < size) return bytes;
  }
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `text` as one single-quoted shell word; quotes inside it are closed, escaped and reopened.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
inline std::string ShellQuote(const char* text) { return ShellQuote(std::string(text)); }
inline std::string ShellQuote(const std::filesystem::path& path) { return ShellQuote(path.string()); }

// Where a command's standard error goes: thrown away (so that oracles' complaints do not
// clutter the test output), left to the test's own, or joined to the standard output that
// RunCommand answers. Commands given here carry no redirection of their own for it.
enum class StdErr { Discard, Keep, Merge };

namespace Detail {
inline std::string WithStdErr(const std::string& command, StdErr err) {
  switch (err) {
    case StdErr::Discard:
      return command + " 2>/dev/null";
    case StdErr::Merge:
      return command + " 2>&1";
    case StdErr::Keep:
      break;
  }
  return command;
}

// The exit code of a status from pclose or system; -1 when the command did not exit.
inline int ExitCodeOf(int raw) { return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }
}  // namespace Detail

// Runs `command` through the shell and answers its standard output; `status` gets its exit
// code, or -1 when it could not run or did not exit normally.
inline std::string RunCommand(const std::string& command, int* status = nullptr,
                              StdErr err = StdErr::Discard) {
  std::string out;
  FILE* pipe = ::popen(Detail::WithStdErr(command, err).c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int raw = ::pclose(pipe);
  if (status) *status = Detail::ExitCodeOf(raw);
  return out;
}

// Runs `command` through the shell, its output left where the command sends it: true when it
// exits with one of `codes` (qpdf exits with 3 when it only warns).
inline bool ExitsWith(const std::string& command, std::initializer_list<int> codes = {0},
                      StdErr err = StdErr::Discard) {
  const int code = Detail::ExitCodeOf(std::system(Detail::WithStdErr(command, err).c_str()));
  for (const int ok : codes) {
    if (code == ok) return true;
  }
  return false;
}

namespace Detail {
// Whether `command` exits with 0, run once per command and program.
inline bool ExitsCleanOnce(const std::string& command) {
  static std::map<std::string, bool> known;
  const auto found = known.find(command);
  if (found != known.end()) return found->second;
  const bool clean = ExitsWith(command);
  known.emplace(command, clean);
  return clean;
}
}  // namespace Detail

// True when `tool` is a command the shell finds; asked once per tool and program.
inline bool HaveTool(const std::string& tool) {
  return Detail::ExitsCleanOnce("command -v " + ShellQuote(tool) + " >/dev/null");
}

// True when Debian's Python runs the import statement `imports` ("import pikepdf, PIL"):
// asked once per statement and program, since each start of Python with pikepdf costs a fifth
// of a second of processor time and many tests ask.
inline bool PythonImports(const std::string& imports) {
  return Detail::ExitsCleanOnce("/usr/bin/python3 -c " + ShellQuote(imports));
}

namespace Detail {
// LibreOffice, which the tests' checkers start through tests/tools/officeconvert.py, stays up
// for the rest of this test program once started, shared by its conversions and those of the
// checkers it starts (a start costs several seconds of processor time): the script finds it
// through a folder named by this variable and ends it when this program ends.
inline const bool kSharedOfficeNamed = [] {
  if (std::getenv("QUARLIN_OFFICE_SHARED") == nullptr) {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / ("quarlin-office-" + std::to_string(::getpid()));
    if (!ec) ::setenv("QUARLIN_OFFICE_SHARED", (std::to_string(::getpid()) + ":" + folder.string()).c_str(), 0);
  }
  return true;
}();
}  // namespace Detail

}  // namespace Velmora::Testing
