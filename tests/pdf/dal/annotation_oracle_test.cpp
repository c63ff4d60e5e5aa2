// pdfannots against a script over qpdf's JSON dump, file by file: the committed fixtures
// (with their object-stream and AES copies) and the annotation files of the shared corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pdf/dal/annotationkit.h"

namespace Velmora::Mosk::DAL {
namespace {

using Testing::AnnotationHandleTest;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Splits at newlines and drops them. A final newline adds no empty line, and empty text gives an
// empty list.
std::vector<std::string> AnnotOracleLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AnnotationOracleTest : public AnnotationHandleTest {
 protected:
  // Compares pdfannots with annotsjson.py on `path`: ANNOT and NOCLASS lines exactly, ERROR
  // lines by their position and the error's code name.
  void Compare(const std::filesystem::path& path, const std::string& password = {}) {
    const std::string tool = std::string(Velmora::Testing::Paths::BuildTree()) + "/tests/pdfannots";
    const std::string script = std::string(QUARLIN_SOURCE_DIR) + "/tests/tools/annotsjson.py";
    // The trailing space is part of the argument, so the commands below can insert it
    // unconditionally and an empty password adds nothing.
    const std::string passwordArgument = password.empty() ? "" : "--password " + ShellQuote(password) + " ";
    const auto actual =
        AnnotOracleLines(RunCommand(ShellQuote(tool) + " " + passwordArgument + ShellQuote(path)));
    const auto expected = AnnotOracleLines(
        RunCommand("/usr/bin/python3 " + ShellQuote(script) + " " + passwordArgument + ShellQuote(path)));
    // The loop indexes both lists with one counter, so the counts must agree first. A failure
    // leaves only this call of Compare, and the caller goes on to its next file.
    ASSERT_EQ(actual.size(), expected.size()) << path;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      const std::string& want = expected[i];
      if (want.rfind("ERROR ", 0) == 0) {
        // Searching from the end finds the last " error=", which is 7 characters long. In "ERROR 1
        // error=X" the cut is at 7 and the code starts at 14.
        const std::size_t cut = want.rfind(" error=");
        const std::string code = want.substr(cut + 7);
        EXPECT_EQ(actual[i].substr(0, cut), want.substr(0, cut)) << path;
        // The code name may stand anywhere in the actual line, so the wording around it can differ
        // from the script's.
        EXPECT_NE(actual[i].find(code), std::string::npos) << actual[i];
      } else {
        EXPECT_EQ(actual[i], want) << path;
      }
    }
  }
};

TEST_F(AnnotationOracleTest, FixturesAgreeWithQpdf) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  for (const char* name : {"annotkinds.pdf", "annotkinds-objstm.pdf", "libreoffice-annotations.pdf",
                           "pdfmark-annotations.pdf", "multimedia.pdf", "multimedia-objstm.pdf"})
    Compare(TypedData(name));
  // The encrypted copies are opened with the password "u", which goes to both the tool and the
  // script.
  Compare(TypedData("annotkinds-aes.pdf"), "u");
  Compare(TypedData("multimedia-aes.pdf"), "u");
}

TEST_F(AnnotationOracleTest, CorpusFilesAgreeWithQpdf) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const std::filesystem::path corpus = QUARLIN_CORPUS_DIR;
  if (!std::filesystem::exists(corpus / "pdfium")) GTEST_SKIP() << "no shared corpus";
  std::vector<std::filesystem::path> files = {
      corpus / "samples" / "annotated_pdf.pdf", corpus / "pdfium" / "annots.pdf",
      corpus / "pdfium" / "annotiter.pdf",      corpus / "pdfium" / "links_highlights_annots.pdf",
      corpus / "pdfium" / "ink_annot.pdf",      corpus / "pdfium" / "line_annot.pdf",
      corpus / "pdfium" / "polygon_annot.pdf",  corpus / "pdfium" / "weblinks.pdf"};
  // The iteration order is unspecified, which does no harm since each file is compared on its own.
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "pdfium")) {
    const std::string name = entry.path().filename().string();
    // None of the names listed above begins with "annotation_", so no file is compared twice.
    if (name.rfind("annotation_", 0) == 0 && entry.path().extension() == ".pdf")
      files.push_back(entry.path());
  }
  for (const auto& file : files) {
    // A listed file that this corpus lacks is passed over without failing the test.
    if (std::filesystem::exists(file)) Compare(file);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
