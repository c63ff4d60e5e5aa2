// Page count, boxes and rotations of real files against qpdf and pdfinfo: pikepdf page trees
// with inherited attributes (in object streams, linearized, RC4 and AES encrypted), and the
// LibreOffice, Ghostscript and qpdf files the typed-layer tests use.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pagetree.h"
#include "pdf/dal/document.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

::testing::AssertionResult SameBox(const Rect& ours, const Rect& theirs) {
  // Coordinates may differ by less than 0.006, because pdfinfo prints boxes with two decimals and
  // so rounds by up to 0.005. With 200.50 printed, a box at 200.504 passes and one at 200.51
  // fails. Corners are compared position by position, so both sides must name the lower left one
  // first.
  const bool same = std::fabs(ours.x1 - theirs.x1) < 0.006 && std::fabs(ours.y1 - theirs.y1) < 0.006 &&
                    std::fabs(ours.x2 - theirs.x2) < 0.006 && std::fabs(ours.y2 - theirs.y2) < 0.006;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ours [" << ours.x1 << " " << ours.y1 << " " << ours.x2 << " " << ours.y2
                                       << "], pdfinfo [" << theirs.x1 << " " << theirs.y1 << " " << theirs.x2 << " "
                                       << theirs.y2 << "]";
}

class PagesOracleTest : public Testing::DalTest {};

TEST_F(PagesOracleTest, CountsBoxesAndRotationsMatchQpdfAndPdfinfo) {
  // Starting at -1 makes the test skip unless the command really reports 0.
  int status = -1;
  // The && gives status 0 only when both tools are found; either one missing skips the whole test.
  RunCommand("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "qpdf or pdfinfo missing";
  const fs::path data = QUARLIN_TEST_DATA_DIR;
  // (file, user password)
  const std::vector<std::pair<fs::path, std::string>> files = {
      {data / "pagetree" / "inherited.pdf", ""},
      {data / "pagetree" / "inherited-objstm.pdf", ""},
      {data / "pagetree" / "inherited-linearized.pdf", ""},
      {data / "pagetree" / "inherited-rc4-40.pdf", "user"},
      {data / "pagetree" / "inherited-rc4-128.pdf", "user"},
      {data / "pagetree" / "inherited-aes-128.pdf", "user"},
      {data / "pagetree" / "userunit-15.pdf", ""},
      {data / "pagetree" / "userunit-16.pdf", ""},
      {data / "pagetree" / "flat.pdf", ""},
      {data / "typed" / "libreoffice-fields.pdf", ""},
      {data / "typed" / "libreoffice-annotations.pdf", ""},
      {data / "typed" / "lo-pdfa2b.pdf", ""},
      {data / "typed" / "lo-tagged.pdf", ""},
      {data / "typed" / "gs-pdfa2.pdf", ""},
      {data / "typed" / "title-cjk.pdf", ""},
      {data / "typed" / "title-latin.pdf", ""},
      {data / "typed" / "xobjects.pdf", ""},
      {data / "typed" / "xobjects-objstm.pdf", ""},
      {data / "typed" / "xobjects-aes.pdf", "u"},
      {data / "typed" / "annotations-objstm.pdf", ""},
      {data / "typed" / "structure-aes.pdf", "u"},
  };
  for (const auto& [path, password] : files) {
    SCOPED_TRACE(path.filename().string());
    ASSERT_TRUE(fs::exists(path));
    // An empty password leaves the option out altogether. Passwords go into the command line
    // unquoted, unlike the path, so entries in the list have to be plain words.
    const std::string pw = password.empty() ? "" : "--password=" + password + " ";
    // qpdf's count is the reference for the number of pages and also sets the range pdfinfo is
    // asked for. stoi stops at the newline after the number and throws if the output does not
    // start with one.
    const int npages = std::stoi(RunCommand("qpdf " + pw + "--show-npages " + ShellQuote(path)));
    const std::string upw = password.empty() ? "" : "-upw " + password + " ";
    // Without -f and -l pdfinfo would describe the first page only, and -box adds the page boxes
    // to its output.
    const auto expected = Testing::ReadPdfinfoPages(
        RunCommand("pdfinfo " + upw + "-box -f 1 -l " + std::to_string(npages) + " " + ShellQuote(path)));

    const auto document = Open(path, false, password);
    const auto pages = document->GetPages();
    // This has to stop the test on a mismatch, since the loop below indexes the handles by qpdf's
    // count.
    ASSERT_EQ(static_cast<int>(pages.size()), npages);
    std::vector<PagePtr> collected;
    const PageTreeNodePtr root = document->GetCore()->GetCatalog()->Pages;
    CollectPageObjs(root, collected);
    for (int i = 0; i < npages; ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      const Page& page = *pages[static_cast<std::size_t>(i)];
      // The parsed pdfinfo output is keyed by page number from 1, while the handles are indexed
      // from 0.
      const auto found = expected.find(i + 1);
      ASSERT_NE(found, expected.end());
      EXPECT_EQ(page.GetRotation(), found->second.rotation);
      EXPECT_TRUE(SameBox(page.GetMediaBox(), found->second.media));
      EXPECT_TRUE(SameBox(page.GetCropBox(), found->second.crop));
      EXPECT_EQ(page.GetPageNo(), i + 1);
      // Comparing GetRep checks for the same object, not an equal one: the search by number and
      // the full collection must agree on the page at each position.
      EXPECT_EQ(FindPage(root, static_cast<std::uint32_t>(i + 1)).GetRep(), collected[static_cast<std::size_t>(i)].GetRep());
    }
    // User units are compared with fixed numbers, not with tool output. UserUnit belongs to PDF
    // 1.6 and later, so an older file has to answer the default 1.0.
    if (path.filename() == "userunit-15.pdf") {
      EXPECT_EQ(pages[0]->GetUserUnit(), 1.0);
    }
    if (path.filename() == "userunit-16.pdf") {
      // Two pages with different values show that the unit is read for the page asked and not once
      // for the file.
      EXPECT_EQ(pages[0]->GetUserUnit(), 2.0);
      EXPECT_EQ(pages[1]->GetUserUnit(), 0.5);
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
