// Text under a fill drawn after it, in every output format: a translucent fill (30 % opacity, in
// a form XObject or on the page), a fill with a soft mask or a picture drawn at 30 % opacity lets
// its title through, so every format keeps the title's words; an opaque fill hides its title, as
// before. The fixture is made
// at test time (tests/fixtures/make_translucent.py) and converted with tests/tools/tolkdoc.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

struct CoveredFormat {
  const char* request;
  const char* layout;
  const char* extension;
  // Whether the output is a zip package whose parts hold the text.
  bool package;
};

TEST(CoveredTextFiles, OnlyOpaqueFillsHideTheirTitle) {
  const std::string tolkdoc = Velmora::Testing::Paths::TolkDoc();
  if (tolkdoc.empty() || !Velmora::Testing::HaveTool("unzip") ||
      !Velmora::Testing::PythonImports("import pikepdf"))
    GTEST_SKIP() << "tolkdoc, unzip or pikepdf missing";
  Velmora::Testing::ScratchFolder scratch;
  const fs::path pdf = scratch.Path() / "covered.pdf";
  Velmora::Testing::RunCommand(
      "/usr/bin/python3 " +
      Velmora::Testing::ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests/fixtures/make_translucent.py") + " " +
      Velmora::Testing::ShellQuote(pdf));
  ASSERT_TRUE(fs::exists(pdf));

  const std::vector<CoveredFormat> formats = {
      {"Text", "0", "txt", false},          {"RTF", "0", "rtf", false},
      {"RTF", "1", "rtf", false},           {"RTF", "2", "rtf", false},
      {"MSWord2007", "0", "docx", true},    {"OOoWriter", "0", "odt", true},
      {"HTML", "0", "html", false},         {"CSV", "0", "csv", false},
      {"MSExcel2007", "0", "xlsx", true},   {"OOoCalc", "0", "ods", true},
      {"MSPowerPoint2007", "0", "pptx", true}, {"OOoImpress", "0", "odp", true},
  };
  // The titles over the translucent and the soft-masked fills and the translucent picture, and
  // the body lines (not covered).
  const std::vector<std::string> kept = {"Translucent", "Form",    "Page",    "Softmasked", "Cover",
                                         "Glassy",      "Picture", "Heading", "visible"};
  const std::vector<std::string> hidden = {"Concealed", "Beneath", "Paint"};
  for (const CoveredFormat& format : formats) {
    const std::string name = std::string(format.request) + format.layout;
    SCOPED_TRACE(name);
    const fs::path out = scratch.Path() / (name + "." + format.extension);
    const std::string answer = Velmora::Testing::RunCommand(
        Velmora::Testing::ShellQuote(tolkdoc) + " --to " + format.request + " --layout " + format.layout + " " +
        Velmora::Testing::ShellQuote(out) + " " + Velmora::Testing::ShellQuote(pdf) + " 2>&1");
    ASSERT_NE(answer.find("CONVERTED"), std::string::npos) << answer;
    const std::string text =
        format.package ? Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(out))
                       : Velmora::Testing::ReadFile(out);
    for (const std::string& word : kept) EXPECT_NE(text.find(word), std::string::npos) << word;
    for (const std::string& word : hidden) EXPECT_EQ(text.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
