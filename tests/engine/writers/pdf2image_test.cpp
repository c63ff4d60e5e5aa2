// The page-image writer: file names, the selection, the argument checks, existing outputs, the
// one-file kinds' frame-by-frame writing and its clean-up, and the pictures and index page of
// a real PDF against pdfrender, Pillow, tiffinfo and gifsicle.
#include "engine/writers/pdf2image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/recordingmonitor.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/writers/imagetestkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

// A page that paints itself grey with a darker band whose place follows its page number, and
// can be told to fail.
class PaintedImagePage : public FixturePage {
 public:
  using FixturePage::FixturePage;

  // The buffer is built for whatever size the base class reports, so the picture follows the
  // resolution or side length that the writer asked for.
  std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1, std::uint16_t rotation_,
                                         std::uint16_t resolution, bool colour, std::uint32_t& pixelWidth,
                                         std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) override {
    // The base call has to come first: it sets pixelWidth, pixelHeight and bytesPerRow, which size
    // the buffer below. Its own returned picture is dropped.
    FixturePage::Render(x0, y0, x1, y1, rotation_, resolution, colour, pixelWidth, pixelHeight, bytesPerRow);
    // The throw comes after the base call. Tests expect this code to come out of the writer
    // unchanged.
    if (fails) throw Error("PaintedImagePage::Render", ERR_INCONSISTENCY, __LINE__);
    auto pixels = std::make_unique<std::uint8_t[]>(std::size_t(bytesPerRow) * pixelHeight);
    for (std::uint32_t y = 0; y < pixelHeight; ++y) {
      // Every tenth row is dark. Page 3 has rows 3, 13, 23 and so on, so neighbouring pages
      // differ, while pages 1 and 11 share the same rows.
      const bool band = y % 10 == pageNumber % 10;
      // The loop runs over bytes, not pixels, so each channel of a pixel gets the same value and
      // the result is grey whether or not colour was asked for.
      for (std::uint32_t x = 0; x < bytesPerRow; ++x)
        pixels[std::size_t(y) * bytesPerRow + x] = band ? 40 : 200;
    }
    return pixels;
  }

  // Read at each Render, so a test can set it on one page after the document has been built.
  bool fails = false;
};

// An in-memory document whose pages differ in width: with the default of 72, pages 1, 2 and 3 are
// made 73, 74 and 75 wide. No page is selected at first; a test must select some, because the
// writer refuses a document without a selection.
class PaintedImageDocument : public Document {
 public:
  explicit PaintedImageDocument(std::uint32_t count, std::uint32_t widthPoints = 72)
      : Document(kPdfDocument, {}) {
    // Page numbers start at 1 and the pages are added in that order.
    for (std::uint32_t n = 1; n <= count; ++n) {
      pages.push_back(std::make_shared<PaintedImagePage>(this, n, PageSpec{widthPoints + n, 72, 0, 0}));
    }
  }
  void ClearCache() override {}
  void SelectAll() {
    for (std::uint32_t n = 1; n <= GetNumberOfPages(); ++n) SelectPage(n);
  }
  // The cast holds because the constructor puts nothing but PaintedImagePage objects into the
  // list. The number must lie between 1 and the page count.
  PaintedImagePage& Painted(std::uint32_t n) { return static_cast<PaintedImagePage&>(*GetPage(n)); }
  // Adds up the render records that the base page keeps, over selected and unselected pages alike.
  // A total of 0 therefore shows that a refused call drew nothing at all.
  std::size_t Renders() {
    std::size_t total = 0;
    for (std::uint32_t n = 1; n <= GetNumberOfPages(); ++n) total += Painted(n).renders.size();
    return total;
  }
};

// The names in `folder`, sorted.
std::set<std::string> ImageFolderNames(const fs::path& folder) {
  // A set makes the comparison independent of the order in which the directory is read. Subfolders
  // are not entered.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Turns the outcome into a number that a table can hold: the code of a thrown Error, or 0 when the
// call returns normally. Any other exception passes through and fails the test.
std::int32_t ImageErrorCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const Error& e) {
    return e.GetCode();
  }
  return 0;
}

class PDF2ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("pdf2image-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name, since the writer stops at
    // outputs that already exist.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the writer with a resolution of 10 dpi unless the size is given.
  void Write(Document& document, const std::u16string& base, std::int32_t kind, bool index = false,
             std::uint16_t resolution = 10, std::int32_t height = 0, std::int32_t width = 0,
             std::uint8_t quality = 80, ProgressMonitor* monitor = nullptr) {
    // The fixed 0 is the greyscale switch. The fixed 7 is the frame delay in hundredths of a
    // second: the PDF fixture passes 25 in this place and gifsicle reports 0.25s. A caller that
    // gives a height or width must also pass a resolution of 0, as the writer refuses the two
    // together.
    PDF2Image(&document, WidePath(folder_), base, kind, 0, index, resolution, height, width, quality, 7,
              monitor);
  }

  fs::path folder_;
};

TEST_F(PDF2ImageTest, NamesFollowThePageCountAndOnlySelectedPagesAreWritten) {
  struct Case {
    std::uint32_t pages;
    std::vector<std::uint32_t> selected;
    std::set<std::string> names;
  };
  // Ten pages need two digits, so page 1 becomes n_01; nine pages need one, so it becomes n_1.
  const Case cases[] = {
      {10,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {"n_01.png", "n_02.png", "n_03.png", "n_04.png", "n_05.png", "n_06.png", "n_07.png", "n_08.png",
        "n_09.png", "n_10.png"}},
      {9, {1, 9}, {"n_1.png", "n_9.png"}},
      {1, {1}, {"n_1.png"}},
      // The width follows the page count, not the number of selected pages.
      {12, {4}, {"n_04.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    // Each case starts from an empty folder. Files of the case before would show up in the set of
    // names and could stop the conversion.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    PaintedImageDocument document(c.pages);
    for (const std::uint32_t p : c.selected) document.SelectPage(p);
    Write(document, u"n", 6);
    EXPECT_EQ(ImageFolderNames(folder_), c.names);
    // The count matches only if each selected page is drawn once: a second drawing, or the drawing
    // of an unselected page, would raise it.
    EXPECT_EQ(document.Renders(), c.selected.size());
  }
}

TEST_F(PDF2ImageTest, IndexListsSelectedPagesByTheirNumbers) {
  PaintedImageDocument document(5);
  document.SelectPage(2);
  document.SelectPage(4);
  Write(document, u"n", 0, true);
  const std::string page = Velmora::Testing::ReadFile(folder_ / "n.htm");
  EXPECT_NE(page.find("<a href=\"n_2.bmp\" target=pic>Page 2</a><br>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"n_4.bmp\" target=pic>Page 4</a><br>"), std::string::npos);
  // Page 1 is not selected, so it must not be listed.
  EXPECT_EQ(page.find("Page 1<"), std::string::npos);
  // The frame opens on the first selected page, here page 2, not on page 1 of the document.
  EXPECT_NE(page.find("<iframe name=pic width=\"100%\" height=\"100%\" src=\"n_2.bmp\">"), std::string::npos);
  // Text mode: every line ends in CR LF.
  EXPECT_NE(page.find("<html>\r\n<head>\r\n"), std::string::npos);
  // With CR LF endings even an empty line gives LF, CR, LF, so two LFs in a row can only come from
  // a bare LF.
  EXPECT_EQ(page.find("\n\n"), std::string::npos);
}

TEST_F(PDF2ImageTest, BadArgumentsAreRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* label;
    std::u16string base;
    std::int32_t kind;
    std::uint16_t resolution;
    std::int32_t height, width;
    std::uint8_t quality;
    std::int32_t code;
  };
  // Exactly one of resolution, height and width must be nonzero: all three at 0 is refused, and so
  // is any pair. The quality must lie in 1 to 100, but only for kind 1. Kinds run from 0 to 6. An
  // expected code of 0 means that the call succeeds.
  const Case cases[] = {
      {"no size", u"n", 6, 0, 0, 0, 80, ERR_WRONG_PARAM},
      {"both sides", u"n", 6, 0, 100, 100, 80, ERR_WRONG_PARAM},
      {"resolution and height", u"n", 6, 150, 100, 0, 80, ERR_WRONG_PARAM},
      {"resolution and width", u"n", 6, 150, 0, 100, 80, ERR_WRONG_PARAM},
      {"quality 0", u"n", 1, 10, 0, 0, 0, ERR_WRONG_PARAM},
      {"quality 101", u"n", 1, 10, 0, 0, 101, ERR_WRONG_PARAM},
      {"backslash", u"a\\b", 6, 10, 0, 0, 80, ERR_WRONG_PARAM},
      {"slash", u"a/b", 6, 10, 0, 0, 80, ERR_WRONG_PARAM},
      {"empty base", u"", 6, 10, 0, 0, 80, ERR_WRONG_PARAM},
      {"kind 7", u"n", 7, 10, 0, 0, 80, ERR_WRONG_PARAM},
      {"kind -1", u"n", -1, 10, 0, 0, 80, ERR_WRONG_PARAM},
      // Accepted forms, the quality ignored outside kind 1.
      {"quality 0 for PNG", u"n", 6, 10, 0, 0, 0, 0},
      {"quality 101 for GIF", u"n", 2, 10, 0, 0, 101, 0},
      {"height only", u"n", 6, 0, 30, 0, 80, 0},
      {"width only", u"n", 6, 0, 0, 30, 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A new document for each case, so that the render count starts at 0.
    PaintedImageDocument document(2);
    document.SelectPage(1);
    // The index is asked for as well, so the empty folder checked below also shows that no index
    // page was left by a refused call.
    EXPECT_EQ(ImageErrorCode(
                  [&] { Write(document, c.base, c.kind, true, c.resolution, c.height, c.width, c.quality); }),
              c.code);
    if (c.code != 0) {
      EXPECT_TRUE(ImageFolderNames(folder_).empty());
      EXPECT_EQ(document.Renders(), 0u);
    }
  }
  // These arguments are all valid; only the selection is empty, and that has a code of its own.
  PaintedImageDocument unselected(2);
  EXPECT_EQ(ImageErrorCode([&] { Write(unselected, u"n", 6); }), ERR_NO_SELECTION);
  PaintedImageDocument document(2);
  document.SelectPage(1);
  // Called directly because the fixture's Write always passes its own existing folder. The writer
  // does not create a missing output folder but refuses it.
  EXPECT_EQ(ImageErrorCode([&] {
              PDF2Image(&document, WidePath(folder_ / "missing"), u"n", 6, 0, 0, 10, 0, 0, 1, 1, nullptr);
            }),
            ERR_WRONG_PARAM);
  // A null document is reported as a wrong parameter, like the other bad arguments.
  EXPECT_EQ(
      ImageErrorCode([&] { PDF2Image(nullptr, WidePath(folder_), u"n", 6, 0, 0, 10, 0, 0, 1, 1, nullptr); }),
      ERR_WRONG_PARAM);
}

// The error code depends on the kind of output: ERR_FILE_CREATE for a per-page picture,
// ERR_FILE_SAVE for a one-file picture or the index. In every case the file that was there keeps
// its content.
TEST_F(PDF2ImageTest, ExistingOutputsStopTheConversion) {
  {
    // A per-page file stops the conversion at its page, the pages before it written.
    PaintedImageDocument document(5);
    document.SelectPage(1);
    document.SelectPage(2);
    document.SelectPage(3);
    document.SelectPage(4);
    Velmora::Testing::WriteFile(folder_ / "name_3.png", "mine");
    EXPECT_EQ(ImageErrorCode([&] { Write(document, u"name", 6); }), ERR_FILE_CREATE);
    // Page 4 is selected too, yet name_4.png is absent: the conversion ends at page 3 and does not
    // skip over it.
    EXPECT_EQ(ImageFolderNames(folder_), (std::set<std::string>{"name_1.png", "name_2.png", "name_3.png"}));
    EXPECT_EQ(Velmora::Testing::ReadFile(folder_ / "name_3.png"), "mine");
  }
  for (const auto& [kind, name] : {std::pair{3, "name.gif"}, std::pair{5, "name.tif"}}) {
    // A one-file picture stops it before any page is drawn.
    SCOPED_TRACE(name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    PaintedImageDocument document(3);
    document.SelectAll();
    Velmora::Testing::WriteFile(folder_ / name, "mine");
    EXPECT_EQ(ImageErrorCode([&] { Write(document, u"name", kind); }), ERR_FILE_SAVE);
    EXPECT_EQ(document.Renders(), 0u);
    EXPECT_EQ(Velmora::Testing::ReadFile(folder_ / name), "mine");
  }
  {
    // An existing index stops it after the pictures.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    PaintedImageDocument document(2);
    document.SelectAll();
    Velmora::Testing::WriteFile(folder_ / "name.htm", "mine");
    EXPECT_EQ(ImageErrorCode([&] { Write(document, u"name", 6, true); }), ERR_FILE_SAVE);
    EXPECT_EQ(Velmora::Testing::ReadFile(folder_ / "name.htm"), "mine");
  }
}

TEST_F(PDF2ImageTest, OneFileKindsRemoveTheirFileWhenAPageFailsOrTheUserCancels) {
  for (const std::int32_t kind : {3, 5}) {
    SCOPED_TRACE(kind);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    PaintedImageDocument document(3);
    document.SelectAll();
    // The last page fails, so the writer has already been through pages 1 and 2 when it has to
    // clean up.
    document.Painted(3).fails = true;
    EXPECT_EQ(ImageErrorCode([&] { Write(document, u"name", kind, true); }), ERR_INCONSISTENCY);
    // The index was requested, so the empty folder also shows that none is written after a
    // failure.
    EXPECT_TRUE(ImageFolderNames(folder_).empty());

    // A second document is needed because page 3 of the first one still fails, which would hide
    // the code for cancelling.
    PaintedImageDocument cancelled(3);
    cancelled.SelectAll();
    RecordingMonitor monitor;
    // Set before the run starts, so the writer meets the cancellation the first time it asks the
    // monitor.
    monitor.cancelled = true;
    EXPECT_EQ(ImageErrorCode([&] { Write(cancelled, u"name", kind, false, 10, 0, 0, 80, &monitor); }),
              ERR_ABORTED);
    EXPECT_TRUE(ImageFolderNames(folder_).empty());
  }
}

// The real renderer over LibreOffice's three pages of different sizes.
class PDF2ImagePdfTest : public Mosk::DAL::Testing::DalTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, since Open below belongs to it.
    DalTest::SetUp();
    folder_ = fs::temp_directory_path() / ("pdf2image-pdf-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The release hands the opened document over to a shared pointer, which the engine's document
    // is then built on.
    const std::shared_ptr<Mosk::DAL::Document> pdf(Open(PdfPath(), false, "").release());
    document_ = std::make_unique<PDF::Document>(Options{}, pdf, 0, nullptr);
    for (std::uint32_t p = 1; p <= 3; ++p) document_->SelectPage(p);
  }
  void TearDown() override {
    // The document goes first, before its folder and the base fixture it was opened through are
    // taken down.
    document_.reset();
    fs::remove_all(folder_);
    DalTest::TearDown();
  }

  static fs::path PdfPath() { return fs::path(QUARLIN_TEST_DATA_DIR) / "kax" / "pagesizes.pdf"; }
  // Calling this again with the same name returns the same folder with its files untouched. The
  // picture test relies on that when it asks for a kind's folder a second time to build its
  // questions.
  fs::path Out(const std::string& sub) {
    const fs::path path = folder_ / sub;
    fs::create_directories(path);
    return path;
  }
  // The default of 72 dpi gives one pixel per point, so picture sizes can be read straight off the
  // page sizes. With a height, the resolution must be passed as 0.
  void Write(const fs::path& out, const std::u16string& base, std::int32_t kind, bool greyscale = false,
             bool index = false, std::uint16_t resolution = 72, std::int32_t height = 0) {
    PDF2Image(document_.get(), WidePath(out), base, kind, greyscale, index, resolution, height, 0, 90, 25,
              nullptr);
  }
  // The arguments go into a shell command as they are, so the caller must quote any path in them
  // with Q.
  static std::string Check(const std::string& args) {
    return Velmora::Testing::RunCommand(
        std::string(kDebianPython) + " " +
        Velmora::Testing::ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" / "writers" /
                                     "pdf2image_check.py") +
        " " + args);
  }
  static std::string Q(const fs::path& path) { return Velmora::Testing::ShellQuote(path); }
  // The answers to several questions (each the words of one Check), in one run of the checker.
  std::vector<std::string> Checks(const std::vector<std::vector<std::string>>& questions) {
    std::string lines;
    for (const std::vector<std::string>& question : questions) {
      // Words are parted by tabs, one question to a line. Paths go in unquoted, as no shell reads
      // this file, and may hold spaces but neither tabs nor line breaks.
      for (std::size_t i = 0; i < question.size(); ++i) lines += (i ? "\t" : "") + question[i];
      lines += "\n";
    }
    const fs::path file = folder_ / "questions.txt";
    Velmora::Testing::WriteFile(file, lines);
    const std::string out = Check("batch " + Q(file));
    std::vector<std::string> answers;
    // Each answer comes as its length in bytes, a line feed, then that many bytes, because answers
    // hold line breaks themselves. For "2\n0\n" the line feed is at 1, the length is 2, the answer
    // is "0\n" and the next one starts at 4.
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t end = out.find('\n', at);
      if (end == std::string::npos) break;
      const std::size_t length = std::stoul(out.substr(at, end - at));
      answers.push_back(out.substr(end + 1, length));
      at = end + 1 + length;
    }
    return answers;
  }

  fs::path folder_;
  std::unique_ptr<PDF::Document> document_;
};

TEST_F(PDF2ImagePdfTest, PicturesMatchTheRendererAndEachOther) {
  // Every picture is written first; the checker then answers all the questions about them in
  // one run (Checks), and the answers are compared in the order they were asked.
  const fs::path png = Out("png");
  Write(png, u"p", 6);
  // An empty path means that pdfrender is not available. The same flag guards both the asking and
  // the reading of the peer questions, which keeps the two in step.
  const bool peers = std::string(QUARLIN_PDFRENDER)[0] != '\0';
  if (peers) {
    // The same resolution as our own pictures, so that sizes and pixels can be compared directly.
    Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(QUARLIN_PDFRENDER) + " -cropbox -r 72 " +
                                 Q(PdfPath()) + " " + Q(folder_ / "peer"));
  }
  const fs::path grey = Out("grey");
  Write(grey, u"p", 6, true);
  const fs::path tall = Out("tall");
  Write(tall, u"p", 6, false, false, 0, 800);
  struct Kind {
    std::int32_t kind;
    const char* extension;
  };
  // The kinds that write one file per page, apart from PNG, which serves as the reference for
  // them.
  const std::vector<Kind> kinds = {Kind{0, "bmp"}, Kind{1, "jpg"}, Kind{2, "gif"}, Kind{4, "tif"}};
  for (const Kind k : kinds) Write(Out(k.extension), u"p", k.kind);
  const fs::path tiff = Out("tiff");
  Write(tiff, u"p", 5, false, true);
  // This folder already holds p_1.gif to p_3.gif from kind 2. The animation is p.gif, so the names
  // do not clash.
  const fs::path gif = Out("gif");
  Write(gif, u"p", 3, false, true);

  const auto ours = [&](const fs::path& folder, int p, const std::string& extension) {
    return folder / ("p_" + std::to_string(p) + "." + extension);
  };
  const auto peer = [&](int p) { return folder_ / ("peer-" + std::to_string(p) + ".png"); };
  // The order here is a contract with the reading below: each question added needs one
  // answers[next++] at the matching place and under the same condition. There are 29 questions
  // without the peer pictures and 38 with them.
  std::vector<std::vector<std::string>> questions;
  if (peers) {
    for (int p = 1; p <= 3; ++p) {
      questions.push_back({"size", peer(p).string()});
      questions.push_back({"size", ours(png, p, "png").string()});
      questions.push_back({"psnr", ours(png, p, "png").string(), peer(p).string()});
    }
  }
  for (int p = 1; p <= 3; ++p) questions.push_back({"size", ours(png, p, "png").string()});
  questions.push_back({"size", ours(grey, 2, "png").string()});
  for (int p = 1; p <= 3; ++p) questions.push_back({"size", ours(tall, p, "png").string()});
  for (const Kind k : kinds) {
    for (int p = 1; p <= 3; ++p) {
      const std::string picture = ours(Out(k.extension), p, k.extension).string();
      const std::string reference = ours(png, p, "png").string();
      // JPEG loses detail, so only the mean difference is asked for. GIF is checked by its number
      // of colours and its size. BMP and TIFF keep every pixel, so they are asked for the largest
      // difference.
      if (k.kind == 1) {
        questions.push_back({"meandiff", picture, reference});
      } else if (k.kind == 2) {
        questions.push_back({"colours", picture});
        questions.push_back({"size", picture});
        questions.push_back({"size", reference});
      } else {
        questions.push_back({"maxdiff", picture, reference});
      }
    }
  }
  // Frames count from 0 and pages from 1, so frame 0 is compared with p_1.png.
  for (int p = 0; p < 3; ++p)
    questions.push_back({"framediff", (tiff / "p.tif").string(), std::to_string(p), ours(png, p + 1, "png").string()});
  questions.push_back({"index", (gif / "p.htm").string()});
  const std::vector<std::string> answers = Checks(questions);
  // Stops the test here if the checker's output was cut short, as the reads below index the list
  // without a check of their own.
  ASSERT_EQ(answers.size(), questions.size());
  std::size_t next = 0;

  EXPECT_EQ(ImageFolderNames(png), (std::set<std::string>{"p_1.png", "p_2.png", "p_3.png"}));
  if (peers) {
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE(p);
      const std::string peerSize = answers[next++];
      const std::string ourSize = answers[next++];
      const std::string psnr = answers[next++];
      // Without this, two empty answers would count as equal sizes.
      ASSERT_FALSE(peerSize.empty());
      EXPECT_EQ(ourSize, peerSize);
      // Two renderers do not draw edges identically, so a close match is enough here.
      EXPECT_GE(std::stod(psnr), 35.0);
    }
  }
  EXPECT_EQ(answers[next++], "612 792 RGB\n");
  EXPECT_EQ(answers[next++], "576 360 RGB\n");
  EXPECT_EQ(answers[next++], "432 432 RGB\n");

  // L is Pillow's mode for a single grey channel, where the colour pictures give RGB.
  EXPECT_EQ(answers[next++], "576 360 L\n");
  // The height becomes a whole resolution, truncated: 800 × 72 ÷ 792 gives 72 dpi and 792 rows,
  // 800 × 72 ÷ 360 gives 160 dpi and 800, 800 × 72 ÷ 432 gives 133 dpi and 798.
  const int heights[] = {792, 800, 798};
  for (int p = 1; p <= 3; ++p) {
    std::istringstream size(answers[next++]);
    int w = 0, h = 0;
    // Only the width and height are taken from the answer; the mode after them is left unread.
    size >> w >> h;
    EXPECT_EQ(h, heights[p - 1]) << p;
  }

  for (const Kind k : kinds) {
    SCOPED_TRACE(k.extension);
    for (int p = 1; p <= 3; ++p) {
      if (k.kind == 1) {
        EXPECT_LT(std::stod(answers[next++]), 3.0);
      } else if (k.kind == 2) {
        EXPECT_LE(std::stoi(answers[next++]), 256);
        // Stored first, in a statement of its own, so that our size is read before the
        // reference's, as they were asked.
        const std::string size = answers[next++];
        // Each side has three digits, so seven characters cover a size such as "612 792". The mode
        // after it is left out, as a GIF holds a palette and need not report the same one.
        EXPECT_EQ(size.substr(0, 7), answers[next++].substr(0, 7));
      } else {
        EXPECT_EQ(answers[next++], "0\n");
      }
    }
  }

  EXPECT_EQ(ImageFolderNames(tiff), (std::set<std::string>{"p.htm", "p.tif"}));
  const std::string info = Velmora::Testing::RunCommand("tiffinfo " + Q(tiff / "p.tif"));
  std::size_t directories = 0;
  // tiffinfo prints this heading once for each image in the file, so the count is the number of
  // frames.
  for (std::size_t at = info.find("TIFF Directory"); at != std::string::npos;
       at = info.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, 3u) << info;
  for (int p = 0; p < 3; ++p) EXPECT_EQ(answers[next++], "0\n") << p;

  const std::string gifInfo = Velmora::Testing::RunCommand("gifsicle --info " + Q(gif / "p.gif"));
  EXPECT_NE(gifInfo.find("3 images"), std::string::npos) << gifInfo;
  // This is the size of page 1, which is also the largest of the three both in width and in
  // height.
  EXPECT_NE(gifInfo.find("logical screen 612x792"), std::string::npos) << gifInfo;
  // The fixture passes a delay of 25, which must appear as 0.25s on each of the three frames.
  std::size_t delays = 0;
  for (std::size_t at = gifInfo.find("delay 0.25s"); at != std::string::npos;
       at = gifInfo.find("delay 0.25s", at + 1))
    ++delays;
  EXPECT_EQ(delays, 3u) << gifInfo;
  // A one-file kind has a single link, and the frame shows that same file.
  EXPECT_EQ(answers[next++], "title p\nlink p.gif\nframe p.gif\n");
  for (const fs::path& index : {gif / "p.htm", tiff / "p.htm"}) {
    EXPECT_NE(Velmora::Testing::ReadFile(index).find("target=pic>All pages</a><br>"), std::string::npos)
        << index;
  }
  // Every answer must have been read; a question added without its comparison is caught here.
  EXPECT_EQ(next, answers.size());
}

// The base name needs a different form in each place: HTML escapes in the title, percent codes in
// the links (& becomes %26, < becomes %3C, a space %20), and the plain characters in the file
// names.
TEST_F(PDF2ImagePdfTest, IndexEscapesAndEncodesAnUnusualBaseName) {
  const fs::path out = Out("index");
  Write(out, u"a&b<c d", 6, false, true, 10);
  const std::string page = Velmora::Testing::ReadFile(out / "a&b<c d.htm");
  EXPECT_NE(page.find("<title>a&amp;b&lt;c d</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"a%26b%3Cc%20d_1.png\""), std::string::npos) << page;
  // The checker gives back the decoded names, which shows that the links lead to the files on
  // disk.
  EXPECT_EQ(
      Check("index " + Q(out / "a&b<c d.htm")),
      "title a&b<c d\nlink a&b<c d_1.png\nlink a&b<c d_2.png\nlink a&b<c d_3.png\nframe a&b<c d_1.png\n");
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(fs::exists(out / ("a&b<c d_" + std::to_string(p) + ".png")));
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
