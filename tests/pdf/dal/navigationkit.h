#pragma once
// What the navigation tests of the document model share: the library started for each
// test, a core opened read-only over a fixture, a copy of the document saved beside the
// test, the fixtures' folder, and pikepdf run as an oracle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/core/core.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/string.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Mosk::DAL::Testing {

inline std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests" / "data" / "dalnavigation" / name;
}

inline CorePtr OpenCore(const std::filesystem::path& path) {
  auto stream = std::make_shared<IO::File>(path.string(), false, true);
  return std::make_shared<Core>(stream, nullptr, DocumentOptions{});
}

// The whole document written anew into `path`.
inline void SaveCopy(const CorePtr& core, const std::filesystem::path& path) {
  core->GetDocument().SaveTo(std::make_shared<IO::File>(path.string(), true, false));
}

// The output of a pikepdf script run over `path` (bound to `pdf`), or empty when pikepdf
// cannot run.
inline std::string Pikepdf(const std::filesystem::path& path, const std::string& script) {
  const std::string program = "import pikepdf, sys\npdf = pikepdf.open(sys.argv[1])\n" + script;
  return Velmora::Testing::RunCommand("/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(program) + " " +
                                      Velmora::Testing::ShellQuote(path));
}

inline bool HavePikepdf() {
  static const bool have = Velmora::Testing::PythonImports("import pikepdf");
  return have;
}

inline String S(const std::string& text) { return String(text.data(), text.size()); }
inline std::string Std(const String& text) { return std::string(text.data(), text.size()); }

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Error e = Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, false);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  void TearDown() override { UnInitialize(); }

  Velmora::Testing::ScratchFolder scratch_;
};

}  // namespace Velmora::Mosk::DAL::Testing
