#include "textlib/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "testutil.h"
#include "textlib/document.h"
#include "textlib/error.h"
#include "textlib/strings.h"

namespace textlib_renderer_test {
using namespace Velmora::Fenn;

namespace {

// The page drawn whole into an array of w x h pixels of `format` at `rotation`, top row first,
// over `fill`.
std::vector<std::uint8_t> RenderWhole(const Page& p, int w, int h, int rotation = 0, int format = PixArray::kGray,
                                      std::uint8_t fill = 0) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * PixArray::BytesPerPixel(format), fill);
  PixArray pix(pixels.data(), w, h, format);
  const double curve = 2.0;
  p.Render(pix, 0, p.GetWidth(), 0, p.GetHeight(), 0, p.GetWidth(), 0, p.GetHeight(), rotation, 2, nullptr, 0,
           &curve);
  return pixels;
}


using FennTest::ErrorCodeOf;

const char* const kEnglish[] = {
    "Plain text pages are drawn with the document font.",
    "Every page is painted white before the text is drawn.",
    "The quick brown fox jumps over the lazy dog near the river bank.",
    "Seven bright lanterns guided the travellers through the valley.",
    "Numbers such as 2024 and 365 should survive the round trip.",
    "Careful readers notice small differences between similar shapes.",
    "A second paragraph begins after an empty line below.",
    "",
    "Morning light crossed the quiet harbour as boats returned home.",
    "Their cargo of fresh fish was sold before noon at the market.",
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (const char* line : kEnglish) text += std::string(line) + "\n";
    FennTest::WriteFile(dir_ / "english.txt", text);
    doc_ = std::make_unique<Document>(U8ToU16((dir_ / "english.txt").string()), "Courier New", 4, 612, 792,
                                      true, true, 36, 36, 36, 36, 0, 10);
    page_ = doc_->GetPage(1);
  }

  // The page drawn whole into a gray array of w x h at `rotation`, top row first.
  std::vector<std::uint8_t> Draw(int w, int h, int rotation = 0, int format = PixArray::kGray,
                                 const Page* page = nullptr) {
    return RenderWhole(page ? *page : *page_, w, h, rotation, format, 77);
  }

  FennTest::ScratchFolder dir_;
  std::unique_ptr<Document> doc_;
  std::shared_ptr<Page> page_;
};

}  // namespace

TEST(FennPixArray, Checks) {
  std::uint8_t buf[64] = {};
  struct Case {
    const char* what;
    std::uint8_t* data;
    int w, h, format;
    void* extra;
    int stride;
    bool ok;
  };
  const Case cases[] = {
      {"null data", nullptr, 4, 4, 20, nullptr, 0, false},
      {"width 1", buf, 1, 4, 20, nullptr, 0, false},
      {"height 1", buf, 4, 1, 20, nullptr, 0, false},
      {"width 0", buf, 0, 4, 20, nullptr, 0, true},
      {"negative height", buf, 4, -2, 20, nullptr, 0, false},
      {"format 25", buf, 4, 4, 25, nullptr, 0, false},
      {"extra buffer", buf, 4, 4, 20, buf, 0, false},
      {"stride shorter than a row", buf, 4, 2, 30, nullptr, 8, false},
      {"CMYK", buf, 4, 4, 40, nullptr, 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto make = [&] { PixArray(c.data, c.w, c.h, c.format, {}, c.extra, nullptr, c.stride); };
    if (c.ok)
      EXPECT_NO_THROW(make());
    else
      EXPECT_EQ(ErrorCodeOf(make), ERR_WRONG_PARAM);
  }
  const PixArray rgb(buf, 4, 4, PixArray::kRgb, {0.5});
  EXPECT_EQ(rgb.GetStride(), -12);
  EXPECT_EQ(rgb.GetPaper(), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(PixArray(buf, 2, 2, PixArray::kCmyk).GetPaper(), (std::vector<double>(4, 0.0)));
}

TEST(FennRenderer, AreaRotationAndSnapping) {
  // Rotations: brought into 0..359 with one modulo; other angles refused.
  const std::pair<int, int> rotations[] = {{0, 0},    {360, 0},    {-90, 270},
                                           {450, 90}, {-450, 270}, {720 + 180, 180}};
  for (const auto& [in, out] : rotations) EXPECT_EQ(Renderer::NormalizeRotation(in), out) << in;
  EXPECT_EQ(ErrorCodeOf([] { Renderer::NormalizeRotation(45); }), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorCodeOf([] { Renderer::NormalizeRotation(-30); }), ERR_WRONG_PARAM);

  // Page corners of a 612 x 792 page drawn onto 612 x 792 (upright) and 792 x 612 (turned).
  struct Corner {
    int rotation;
    double x, y;
    double devX, devY;
  };
  const Corner corners[] = {
      {0, 0, 0, 0, 0},        {0, 612, 792, 612, 792}, {90, 0, 0, 0, 612},
      {90, 0, 792, 792, 612}, {90, 612, 0, 0, 0},      {180, 0, 0, 612, 792},
      {180, 612, 792, 0, 0},  {270, 0, 0, 792, 0},     {270, 612, 792, 0, 612},
  };
  for (const Corner& c : corners) {
    const bool turned = c.rotation == 90 || c.rotation == 270;
    const auto t =
        Renderer::PageTransform(0, 612, 0, 792, c.rotation, turned ? 792 : 612, turned ? 612 : 792);
    double x = c.x, y = c.y;
    t.Apply(x, y);
    EXPECT_NEAR(x, c.devX, 1e-9) << c.rotation << " " << c.x << "," << c.y;
    EXPECT_NEAR(y, c.devY, 1e-9) << c.rotation << " " << c.x << "," << c.y;
  }

  // Snapping a device clip box of 0.4 to 9.6.
  const Renderer::Transform identity{1, 0, 0, 1, 0, 0};
  struct Snap {
    int mode;
    double low, high;
  };
  for (const Snap& s : {Snap{1, 1, 9}, Snap{2, 0, 10}, Snap{3, 0, 10}, Snap{0, 0.4, 9.6}}) {
    const auto box = Renderer::DeviceClipBox(identity, 0.4, 9.6, 0.4, 9.6, s.mode);
    EXPECT_EQ(box.left, s.low) << s.mode;
    EXPECT_EQ(box.bottom, s.low) << s.mode;
    EXPECT_EQ(box.right, s.high) << s.mode;
    EXPECT_EQ(box.top, s.high) << s.mode;
  }
  EXPECT_EQ(Renderer::DeviceClipBox(identity, 0.5, 9.5, 0, 1, 3).left, 1);  // halves away from zero
}

TEST_F(RenderTest, RefusedAreasLeaveTheArrayUntouched) {
  std::vector<std::uint8_t> pixels(100 * 100, 77);
  PixArray pix(pixels.data(), 100, 100, PixArray::kGray);
  struct Case {
    double px1, px2, py1, py2, cx1, cx2, cy1, cy2;
    int rotation;
  };
  const Case cases[] = {
      {10, 10, 0, 792, 0, 612, 0, 792, 0},  // page x1 == x2
      {0, 612, 792, 0, 0, 612, 0, 792, 0},  // page y reversed
      {0, 612, 0, 792, 5, 5, 0, 792, 0},    // empty clip
      {0, 612, 0, 792, 0, 612, 0, 792, 45},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeOf([&] {
                page_->Render(pix, c.px1, c.px2, c.py1, c.py2, c.cx1, c.cx2, c.cy1, c.cy2, c.rotation, 2,
                              nullptr, 0, nullptr);
              }),
              ERR_WRONG_PARAM);
  }
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 77; }));
}

TEST_F(RenderTest, EmptyPagesArePlainPaperInEveryFormat) {
  FennTest::WriteFile(dir_ / "blank.txt", "\n\n");
  Document blank(U8ToU16((dir_ / "blank.txt").string()), "Courier New", 4, 612, 792, true, true, 36, 36, 36,
                 36, 0, 10);
  for (int format : {PixArray::kGray, PixArray::kRgb, PixArray::kCmyk}) {
    SCOPED_TRACE(format);
    const int bpp = PixArray::BytesPerPixel(format);
    const int stride = 30 * bpp + 5;  // bytes past the pixels of a row are painted too
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * 40, 77);
    PixArray pix(pixels.data(), 30, 40, format, {}, nullptr, nullptr, -stride);
    blank.GetPage(1)->Render(pix, 0, 612, 0, 792, 0, 612, 0, 792, 0, 2, nullptr, 0, nullptr);
    const std::uint8_t paper = format == PixArray::kCmyk ? 0 : 255;
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t v) { return v == paper; }));
  }
}

TEST_F(RenderTest, InkStaysInsideTheMarginsAndIsBlack) {
  const int w = 1275, h = 1650;  // 150 dpi
  const auto gray = Draw(w, h);
  const int margin = 75;  // 36 points
  long ink = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t v = gray[static_cast<std::size_t>(y) * w + x];
      if (v == 255) continue;
      ++ink;
      ASSERT_TRUE(x >= margin && x < w - margin && y >= margin && y < h - margin) << x << "," << y;
    }
  EXPECT_GT(ink, 10000);
  EXPECT_EQ(*std::min_element(gray.begin(), gray.end()), 0);

  // CMYK draws with black alone; RGB with equal channels.
  const auto cmyk = Draw(w / 5, h / 5, 0, PixArray::kCmyk);
  bool anyBlack = false;
  for (std::size_t i = 0; i < cmyk.size(); i += 4) {
    ASSERT_EQ(cmyk[i] | cmyk[i + 1] | cmyk[i + 2], 0);
    anyBlack |= cmyk[i + 3] > 0;
  }
  EXPECT_TRUE(anyBlack);
  const auto rgb = Draw(w / 5, h / 5, 0, PixArray::kRgb);
  const auto small = Draw(w / 5, h / 5);
  for (std::size_t i = 0; i < small.size(); ++i) {
    ASSERT_EQ(rgb[3 * i], small[i]);
    ASSERT_EQ(rgb[3 * i + 2], small[i]);
  }
}

TEST_F(RenderTest, QuarterTurnIsTheUprightImageTurnedClockwise) {
  const int w = 612, h = 792;  // 72 dpi
  const auto upright = Draw(w, h, 0);
  const auto turned = Draw(h, w, 90);
  const auto again = Draw(h, w, -270);
  EXPECT_EQ(turned, again);
  int worst = 0;
  for (int r = 0; r < w; ++r)      // rows of the turned image
    for (int c = 0; c < h; ++c) {  // its columns
      const int expected = upright[static_cast<std::size_t>(h - 1 - c) * w + r];
      const int got = turned[static_cast<std::size_t>(r) * h + c];
      worst = std::max(worst, std::abs(expected - got));
    }
  EXPECT_LE(worst, 8);
  // Half a turn is the upright image upside down.
  const auto half = Draw(w, h, 180);
  int worstHalf = 0;
  for (std::size_t i = 0; i < upright.size(); ++i)
    worstHalf = std::max(worstHalf, std::abs(upright[i] - half[upright.size() - 1 - i]));
  EXPECT_LE(worstHalf, 8);
}

TEST_F(RenderTest, ClipAreaBoundsTheInk) {
  const int w = 612, h = 792;
  const auto whole = Draw(w, h);
  std::vector<std::uint8_t> big(whole.size()), part(whole.size());
  PixArray bigPix(big.data(), w, h, PixArray::kGray), partPix(part.data(), w, h, PixArray::kGray);
  const double curve = 2.0;
  page_->Render(bigPix, 0, 612, 0, 792, -100, 900, -50, 2000, 0, 2, nullptr, 0, &curve);
  EXPECT_EQ(big, whole);
  // Only the left half of the page: nothing right of x = 306 points.
  page_->Render(partPix, 0, 612, 0, 792, 0, 306, 0, 792, 0, 2, nullptr, 0, &curve);
  long inkLeft = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t v = part[static_cast<std::size_t>(y) * w + x];
      if (x >= 306) {
        ASSERT_EQ(v, 255) << x << "," << y;
      } else {
        ASSERT_EQ(v, whole[static_cast<std::size_t>(y) * w + x]);
        inkLeft += v != 255;
      }
    }
  EXPECT_GT(inkLeft, 0);
}

TEST_F(RenderTest, LongLinesStopAtTheRightMargin) {
  // 200 characters on a page kept at 612 points: each line is cut where the pen passes the
  // right limit, and the next line starts at the left margin again.
  FennTest::WriteFile(dir_ / "long.txt", std::string(200, 'H') + "\n" + "H\n");
  Document doc(U8ToU16((dir_ / "long.txt").string()), "Courier New", 4, 612, 792, false, false, 36, 36, 36,
               36, 0, 10);
  const auto page = doc.GetPage(1);
  const auto pixels = Draw(612, 792, 0, PixArray::kGray, page.get());
  const double advance = doc.GetFont()->GetCharWidth(u'H') * 10;
  const int drawn = static_cast<int>(std::ceil((612 - 72) / advance));  // pens before the limit
  const int lastInk = static_cast<int>(std::ceil(36 + drawn * advance));
  int rightmost = 0, leftmostSecond = 612;
  for (int y = 0; y < 792; ++y)
    for (int x = 0; x < 612; ++x) {
      if (pixels[static_cast<std::size_t>(y) * 612 + x] == 255) continue;
      if (y < 36 + 12)
        rightmost = std::max(rightmost, x);
      else
        leftmostSecond = std::min(leftmostSecond, x);
    }
  EXPECT_GT(rightmost, 612 - 36 - 2);  // the last glyph reaches past the limit
  EXPECT_LE(rightmost, lastInk);
  EXPECT_NEAR(leftmostSecond, 36, 2);
}

TEST_F(RenderTest, TesseractReadsTheFirstLines) {
  if (!FennTest::HaveTool("tesseract")) GTEST_SKIP() << "tesseract is not available";
  const int w = 1275, h = 1650;  // 150 dpi
  const auto gray = Draw(w, h);
  const int rows = 400;  // the lines compared lie in the top quarter of the page
  std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(rows) + "\n255\n";
  pgm.append(reinterpret_cast<const char*>(gray.data()), static_cast<std::size_t>(w) * rows);
  FennTest::WriteFile(dir_ / "page.pgm", pgm);
  bool ok = false;
  // One OpenMP thread: tesseract's worker threads spin while they wait, and with the other
  // tests running beside it a busy machine slowed the run from seconds to many minutes.
  const std::string text = FennTest::Run(
      "OMP_THREAD_LIMIT=1 tesseract '" + (dir_ / "page.pgm").string() + "' stdout --dpi 150 -l eng 2>/dev/null", &ok);
  ASSERT_TRUE(ok);

  std::multiset<std::string> seen;
  std::istringstream words(text);
  for (std::string word; words >> word;) seen.insert(word);
  int expected = 0, found = 0;
  for (const char* line : kEnglish) {
    std::istringstream in(line);
    for (std::string word; in >> word; ++expected) {
      const auto it = seen.find(word);
      if (it != seen.end()) {
        ++found;
        seen.erase(it);
      }
    }
  }
  EXPECT_GE(found * 100, expected * 95) << found << " of " << expected << " words; OCR:\n" << text;
}
// Lines in eight scripts (tests/fixtures/make_scripttext.py), in UTF-8, UTF-16 and UTF-32,
// drawn as the installed fonts draw them: each line's text after its label is compared with
// Pillow's drawing of it (HarfBuzz and FriBidi through libraqm) in the installed fonts that
// cover it (tests/tools/scriptlines.py). A box in place of a letter, Arabic letters unjoined
// or left to right, or an emoji as two glyphs would not match.
TEST(FennRenderer, ScriptsShowInTheInstalledFontsThatCoverThem) {
  if (FennTest::Run("/usr/bin/python3 -c 'from PIL import features; print(features.check(\"raqm\"))'") !=
      "True\n")
    GTEST_SKIP() << "Pillow with libraqm is not installed";
  FennTest::ScratchFolder dir;
  bool ok = false;
  FennTest::Run("/usr/bin/python3 '" + std::string(QUARLIN_SOURCE_DIR) +
                    "/tests/fixtures/make_scripttext.py' '" + (dir / "s").string() + "'",
                &ok);
  ASSERT_TRUE(ok);
  constexpr double kSize = 20, kGap = 20, kLeft = 36, kTop = 36, kScale = 2;
  std::vector<std::uint8_t> reference;
  for (const char* file : {"scripts.txt", "scripts-16le.txt", "scripts-32be.txt"}) {
    SCOPED_TRACE(file);
    const Document doc(U8ToU16((dir / "s" / file).string()), "Courier New", 4, 612, 792, true, false, kLeft,
                       36, kTop, 36, kGap, kSize);
    const Page& page = *doc.GetPage(1);
    const int w = static_cast<int>(page.GetWidth() * kScale), h = static_cast<int>(page.GetHeight() * kScale);
    const std::vector<std::uint8_t> pixels = RenderWhole(page, w, h);
    if (!reference.empty()) {
      EXPECT_TRUE(pixels == reference) << "every encoding draws the same page";
      continue;
    }
    reference = pixels;
    std::ostringstream pgm;
    pgm << "P5\n" << w << " " << h << "\n255\n";
    pgm.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    FennTest::WriteFile(dir / "page.pgm", pgm.str());
    std::ostringstream command;
    command << "/usr/bin/python3 '" << QUARLIN_SOURCE_DIR << "/tests/tools/scriptlines.py' '"
            << (dir / "page.pgm").string() << "' '" << (dir / "s/scripts.txt").string() << "' '"
            << doc.GetFont()->GetPath() << "' " << kScale << " " << kLeft << " " << kTop << " " << kSize
            << " " << kSize + kGap;
    const std::string report = FennTest::Run(command.str(), &ok);
    ASSERT_TRUE(ok) << report;
    std::istringstream lines(report);
    int count = 0;
    for (std::string label, font; lines >> label;) {
      double score = 0;
      lines >> score >> font;
      ++count;
      EXPECT_GE(score, 0.9) << label << " best matched by " << font;
    }
    EXPECT_EQ(count, 9) << report;
  }
}

// The layout's place for each character of a line is where the page draws it, right-to-left
// lines included: on lines of Arabic, Hebrew, Arabic mixed with a number or a Latin word, and
// Latin, every word's characters together make a box that holds that word's ink and no other
// word's, its ink reaching across the box, and all the line's ink lies in its words' boxes.
// Boxes laid out in typed order from the left would sit over other words of the line.
TEST(FennRenderer, CharacterPlacesLieOverTheirDrawnGlyphs) {
  const std::vector<std::u16string> lines = {
      u"\u0639\u0646\u062F\u064A \u0642\u0637\u0637 \u0643\u0628\u064A\u0631\u0629",  // Arabic
      u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",                           // Hebrew
      u"\u0639\u0646\u062F\u064A 47 \u0642\u0637\u0637",                              // number
      u"\u0627\u0633\u0645\u064A Jeremy \u0641\u064A "
      u"\u0627\u0644\u0627\u0646\u062C\u0644\u064A\u0632\u064A\u0629",
      u"The quick brown fox",
  };
  FennTest::ScratchFolder dir;
  std::u16string all;
  for (const std::u16string& line : lines) all += line + u"\n";
  std::string utf8;
  U16ToU8(all, utf8);
  FennTest::WriteFile(dir / "rtl.txt", utf8);
  constexpr double kSize = 20, kGap = 10, kLeft = 36, kTop = 36, kScale = 2;
  const Document doc(U8ToU16((dir / "rtl.txt").string()), "Courier New", 4, 612, 792, false, false, kLeft, 36,
                     kTop, 36, kGap, kSize);
  const Font& font = *doc.GetFont();
  Font::LineLayout layout;
  // Every glyph found in some installed font: no missing-glyph box.
  const auto allShown = [&layout] {
    return !layout.glyphs.empty() && std::none_of(layout.glyphs.begin(), layout.glyphs.end(),
                                                  [](const auto& g) { return g.glyph == 0; });
  };
  font.LayOutLine(lines[0], layout);
  if (!allShown()) GTEST_SKIP() << "no installed font shows Arabic";
  font.LayOutLine(lines[1], layout);
  if (!allShown()) GTEST_SKIP() << "no installed font shows Hebrew";

  const Page& page = *doc.GetPage(1);
  const int w = static_cast<int>(page.GetWidth() * kScale), h = static_cast<int>(page.GetHeight() * kScale);
  const std::vector<std::uint8_t> pixels = RenderWhole(page, w, h);
  const auto inked = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x] < 160; };

  for (std::size_t n = 0; n < lines.size(); ++n) {
    SCOPED_TRACE(n);
    const std::u16string& line = lines[n];
    font.LayOutLine(line, layout);
    ASSERT_EQ(layout.unitX.size(), line.size());
    // The line's band of rows: from well above its baseline to the descenders, short of the
    // lines next to it.
    const double baseline = kTop + kSize + static_cast<double>(n) * (kSize + kGap);
    const int rowTop = static_cast<int>((baseline - 1.1 * kSize) * kScale);
    const int rowBottom = static_cast<int>((baseline + 0.45 * kSize) * kScale);
    // The words as typed, each with the pixel columns its characters' places cover.
    std::vector<std::pair<double, double>> words;
    for (std::size_t k = 0; k < line.size();) {
      if (line[k] == u' ') {
        ++k;
        continue;
      }
      double low = 1e9, high = -1e9;
      for (; k < line.size() && line[k] != u' '; ++k) {
        low = std::min(low, layout.unitX[k]);
        high = std::max(high, layout.unitX[k] + layout.unitAdvance[k]);
      }
      words.emplace_back((kLeft + low * kSize) * kScale, (kLeft + high * kSize) * kScale);
    }
    // Glyphs may reach a little past their advance (a joining tail, a side bearing).
    constexpr double kSlack = 0.1 * kSize * kScale;
    int inkTotal = 0, inkInWords = 0;
    std::vector<std::pair<int, int>> inkSpan(words.size(), {w, -1});
    for (int y = rowTop; y < rowBottom; ++y)
      for (int x = 0; x < w; ++x) {
        if (!inked(x, y)) continue;
        ++inkTotal;
        for (std::size_t i = 0; i < words.size(); ++i) {
          if (x + 0.5 < words[i].first - kSlack || x + 0.5 > words[i].second + kSlack) continue;
          ++inkInWords;
          inkSpan[i].first = std::min(inkSpan[i].first, x);
          inkSpan[i].second = std::max(inkSpan[i].second, x);
          break;
        }
      }
    ASSERT_GT(inkTotal, 0);
    EXPECT_EQ(inkInWords, inkTotal) << "ink outside the words' places";
    for (std::size_t i = 0; i < words.size(); ++i) {
      SCOPED_TRACE(i);
      const double width = words[i].second - words[i].first;
      // The word's ink spans its place: from near its left edge to near its right edge.
      EXPECT_NEAR(inkSpan[i].first, words[i].first, std::max(kSlack, 0.2 * width));
      EXPECT_NEAR(inkSpan[i].second, words[i].second, std::max(kSlack, 0.2 * width));
    }
  }
}

}  // namespace textlib_renderer_test
