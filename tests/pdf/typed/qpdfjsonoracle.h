#pragma once
// qpdf's whole JSON of a file (`qpdf --json=2`, every key), the one qpdf run the navigation
// and structure file tests read pages, outlines, attachments, page labels and objects from.
// A file that stays as it is (a fixture, a corpus file) is read through the oracle cache, so
// that qpdf runs on it once per build however many tests look at it; a file a test has just
// written is read afresh.
#include <filesystem>
#include <string>

#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/oraclecache.h"

namespace Velmora::Mosk::Sarn::Testing {

// qpdf's option giving `password`, with the space before it; nothing for no password.
inline std::string QpdfPasswordOption(const std::string& password) {
  return password.empty() ? std::string() : " --password=" + Velmora::Testing::ShellQuote(password);
}

inline std::string QpdfJsonCommand(const std::filesystem::path& path, const std::string& password = "") {
  return "qpdf --json=2" + QpdfPasswordOption(password) + " " + Velmora::Testing::ShellQuote(path.string());
}

// The JSON of a file that does not change while the tests run.
inline std::string QpdfJson(const std::filesystem::path& path, const std::string& password = "") {
  return Velmora::Testing::CachedOracle({QpdfJsonCommand(path, password), {path}, {"qpdf"}});
}

// The JSON of a file a test has written.
inline std::string FreshQpdfJson(const std::filesystem::path& path, const std::string& password = "") {
  return Velmora::Testing::RunCommand(QpdfJsonCommand(path, password));
}

// The output of any other oracle command on files that do not change while the tests run.
inline std::string CachedTool(const std::string& command, const std::filesystem::path& input,
                              const char* tool) {
  return Velmora::Testing::CachedOracle({command, {input}, {tool}});
}

}  // namespace Velmora::Mosk::Sarn::Testing
