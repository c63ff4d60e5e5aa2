/*
 * Runs the plain-text document over files in a scratch folder and checks what its constructor
 * reports, what its pages answer and what it refuses. OpenText lays the file out as a shared Fenn
 * document, which a Text::Document then wraps, so the page and font checks can ask for the very
 * same objects on both sides. RecordingMonitor notes the progress calls or asks for cancellation,
 * and CodeOf turns a thrown error into its code, 0 if nothing was thrown.
 */
#include "engine/document/textdocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/textdraw.h"
#include "engine/input/textfont.h"
#include "engine/input/textpage.h"
#include "tests/common/scratchfolder.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"
#include "textlib/document.h"
#include "textlib/page.h"

namespace Velmora::Tolk::Testing {
namespace {

// 72 lines of 10 points fit between margins of 36 on a page 792.9 high; 612.7 wide pages show
// the truncation of the size.
std::shared_ptr<Fenn::Document> OpenText(const std::filesystem::path& path) {
  // The usable height is 792.9 - 36 - 36 = 720.9, which holds 72 lines of 10 with 0.9 to spare.
  return std::make_shared<Fenn::Document>(U8ToU16(path.string()), "Courier New", 4, 612.7, 792.9, false,
                                          false, 36, 36, 36, 36, 0, 10);
}

// Every line, the last included, ends in a newline. The tests ask for 216 lines, exactly 3 x 72,
// so a line too many on a page or an extra page for the final newline shows in the page count.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(TextDocumentTest, PagesAndProgressInEveryEncoding) {
  Velmora::Testing::ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "utf8.txt", NumberedLines(216));
  ASSERT_TRUE(Velmora::Testing::ExitsWith("iconv -f UTF-8 -t UTF-16LE " +
                                          Velmora::Testing::ShellQuote(folder / "utf8.txt") + " > " +
                                          Velmora::Testing::ShellQuote(folder / "utf16.txt")));
  // iconv writes no byte-order mark for UTF-16LE: the text library needs one to know it.
  Velmora::Testing::WriteFile(folder / "utf16.txt",
                              "\xFF\xFE" + Velmora::Testing::ReadFile(folder / "utf16.txt"));
  for (const char* name : {"utf8.txt", "utf16.txt"}) {
    SCOPED_TRACE(name);
    const auto text = OpenText(folder / name);
    RecordingMonitor monitor;
    Text::Document document(Options(), text, 0, &monitor);
    // Three pages give two steps between Begin and End; the last page has none of its own.
    EXPECT_EQ(monitor.trace, (std::vector<std::string>{"Begin(0,3,0,5)", "P1", "P2", "End"}));
    ASSERT_EQ(document.GetNumberOfPages(), 3u);
    EXPECT_EQ(document.GetDocumentKind(), Document::kTextDocument);
    EXPECT_FALSE(document.MayNeedOCR());
    for (std::uint32_t n = 1; n <= 3; ++n) {
      const auto page = std::dynamic_pointer_cast<Text::Page>(document.GetPage(n));
      ASSERT_TRUE(page);
      EXPECT_EQ(page->pageNumber, n);
      EXPECT_EQ(page->GetTextPage(), text->GetPage(static_cast<std::int32_t>(n)));
      // Rounding would give 613 x 793 here.
      EXPECT_EQ(page->width, 612u);
      EXPECT_EQ(page->height, 792u);
      EXPECT_EQ(page->GetPageType(), 1);
      EXPECT_EQ(page->DetectRotation(nullptr), 0u);
      EXPECT_TRUE(page->rotationDetermined);
      EXPECT_EQ(page->rotation, 0u);
    }
    EXPECT_EQ(document.GetTextFont()->GetTextFont(), text->GetFont());
    EXPECT_TRUE(std::dynamic_pointer_cast<Text::Draw>(document.GetDrawer()));

    // Clearing the cache must keep the page count and the selection, and pages can still be asked
    // for afterwards.
    document.SelectPage(2);
    document.ClearCache();
    EXPECT_EQ(document.GetNumberOfPages(), 3u);
    EXPECT_TRUE(document.IsAnythingSelectedOnPage(2));
    EXPECT_EQ(document.GetPage(1)->width, 612u);
  }
}

TEST(TextDocumentTest, RefusalsCancellationAndEmptyFiles) {
  Velmora::Testing::ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "lines.txt", NumberedLines(216));
  Velmora::Testing::WriteFile(folder / "empty.txt", "");

  // The flag is set beforehand because the constructor itself does the cancellable work and
  // throws.
  RecordingMonitor cancelling;
  cancelling.cancelled = true;
  const auto text = OpenText(folder / "lines.txt");
  EXPECT_EQ(CodeOf([&] { Text::Document(Options(), text, 0, &cancelling); }), ERR_ABORTED);
  EXPECT_EQ(CodeOf([&] { Text::Document(Options(), nullptr, 0, nullptr); }), ERR_WRONG_PARAM);

  // Without pages, 1 is already out of range for SetSelection, while selecting all pages succeeds
  // and selects nothing.
  Text::Document empty(Options(), OpenText(folder / "empty.txt"), 0, nullptr);
  EXPECT_EQ(empty.GetNumberOfPages(), 0u);
  EXPECT_EQ(CodeOf([&] { empty.SetSelection(1, {}); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { empty.SelectAllPages(); }), 0);
  EXPECT_TRUE(empty.GetSelection().empty());
}

TEST(TextDocumentTest, RefusedParts) {
  Velmora::Testing::ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "lines.txt", "one\ntwo\n");
  Text::Document document(Options(), OpenText(folder / "lines.txt"), 0, nullptr);
  EXPECT_EQ(CodeOf([&] { Text::Font(nullptr); }), ERR_WRONG_PARAM);
  // This call and the next pair one null with one valid argument, so the code can only come from
  // the null one.
  EXPECT_EQ(CodeOf([&] { Text::Page(&document, nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { Text::Page(nullptr, document.GetTextDocument()->GetPage(1)); }), ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
