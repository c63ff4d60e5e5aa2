// The occupancy grid: made and read by hand, and through the page pass over the glyphs of
// generated Writer pages (boxes from pdftotext): the gutter of a two-column page shows on the
// left of every right-column line and never on single-column pages.
#include "engine/layout/occupancygrid.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/draw.h"
#include "engine/layout/glyphsorter.h"
#include "engine/layout/tokenizer.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

struct GridGlyph {
  std::uint16_t code;
  float x, y, width, height;
  std::int32_t rotation = 0;
};

// Marks a glyph as the page pass does.
void GridMark(OccupancyGrid& grid, const GridGlyph& g) {
  const auto x = static_cast<std::int32_t>(g.x);
  if (g.rotation != 0 || x < 0) return;
  const auto y = static_cast<std::int32_t>(g.y);
  grid.MarkCells(g.code, y + 2, x, y, x + static_cast<std::int32_t>(g.width + 0.5f));
}

// The glyphs of pdftotext's words: the characters spread evenly over each word's box, on a
// baseline a fifth of the box above its bottom.
std::vector<GridGlyph> GridGlyphsOf(const std::vector<Word>& words) {
  std::vector<GridGlyph> glyphs;
  for (const Word& word : words) {
    const std::u16string text = U8ToU16(word.text);
    const double height = word.yMax - word.yMin;
    const double step = (word.xMax - word.xMin) / double(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      glyphs.push_back({static_cast<std::uint16_t>(text[i]), float(word.xMin + step * double(i)),
                        float(word.yMax - height / 5), float(step), float(height)});
  }
  return glyphs;
}

// A drawer whose pages hold given glyphs, drawn in order, then the page pass.
class GridDrawer : public Draw {
 public:
  GridDrawer(Document* document, std::map<std::uint32_t, std::vector<GridGlyph>> pages)
      : Draw(document), pages_(std::move(pages)) {
    Tokenizer::recordFedGlyphs = true;
  }

  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool, bool, bool,
                                              std::int32_t, ProgressMonitor*) override {
    StartDrawing(pageNumber);
    std::int32_t order = 0;
    for (const GridGlyph& g : pages_[pageNumber])
      glyphs->AddNewGlyph(g.code, g.x, g.y, g.width, g.height, 0xff000000, ++order, g.rotation, nullptr);
    CompletePageTokenizationProcess(mode);
    return nullptr;
  }

 private:
  std::map<std::uint32_t, std::vector<GridGlyph>> pages_;
};

TEST(OccupancyGridTest, MarksAndReadsByHand) {
  // Two columns of sixteen lines on a 100 × 100 page: x 0 to 1 and x 5 to 21, x 60 to 90.
  OccupancyGrid grid(100, 100);
  for (std::int32_t y = 5; y < 100; y += 6) {
    grid.MarkCells(u'a', y + 2, 0, y, 0);
    grid.MarkCells(u'a', y + 2, 5, y, 20);
    grid.MarkCells(u'a', y + 2, 60, y, 90);
  }
  EXPECT_EQ(grid.minX, 0);
  EXPECT_EQ(grid.maxX, 91);
  EXPECT_EQ(grid.minY, 5);
  EXPECT_EQ(grid.maxY, 98);
  grid.MarkColumnGaps(1);
  EXPECT_EQ(grid.GetCell(40, 50), OccupancyGrid::kGap);
  EXPECT_EQ(grid.GetCell(3, 50), OccupancyGrid::kGap);
  EXPECT_EQ(grid.GetCell(10, 6), OccupancyGrid::kGlyph);
  for (std::int32_t y = 5; y < 90; y += 6) {
    EXPECT_TRUE(grid.IsGapOnLeft(60, y)) << y;
    EXPECT_TRUE(grid.IsGapOnLeft(5, y)) << y;
    EXPECT_FALSE(grid.IsGapOnLeft(4, y)) << y;  // within five units of the left edge
    EXPECT_FALSE(grid.IsGapOnLeft(15, y)) << y;
  }
  EXPECT_FALSE(grid.IsGapOnLeft(101, 50));
  EXPECT_FALSE(grid.IsGapOnLeft(60, 101));

  // Glyphs reaching outside the page, or with a negative left, are not marked.
  OccupancyGrid outside(100, 100);
  const std::int32_t marks[][4] = {{-1, 10, 10, 12}, {10, 101, 10, 12}, {101, 110, 10, 12},
                                   {10, 20, -1, 1},  {10, 20, 99, 101}, {10, 20, 101, 103}};
  for (const auto& m : marks) outside.MarkCells(u'a', m[3], m[0], m[2], m[1]);
  EXPECT_EQ(outside.maxX, 0);
  EXPECT_EQ(outside.minY, 100);
  outside.MarkCells(u' ', 12, 10, 10, 20);
  EXPECT_EQ(outside.GetCell(21, 13), OccupancyGrid::kSpace);
}

TEST(OccupancyGridTest, NoGridForAHugePage) {
  // 200 × 200 inches: 2^27 cells and more.
  OccupancyGrid grid(14400, 14400);
  EXPECT_FALSE(grid.HasCells());
  grid.MarkCells(u'a', 12, 10, 10, 20);
  grid.MarkColumnGaps(15);
  EXPECT_FALSE(grid.IsGapOnLeft(20, 10));
  EXPECT_FALSE(OccupancyGrid(-5, 100).HasCells());

  FixtureDocument document({{14400, 14400}});
  document.SelectAllPages();
  GridDrawer drawer(&document, {{1, {{u'a', 100, 100, 10, 12}, {u'b', 300, 100, 10, 12}}}});
  drawer.DrawSelectedPage(1, false, false, nullptr, 1);
  const auto& fed = document.GetPage(1)->tokenizer->fedGlyphs;
  ASSERT_EQ(fed.size(), 2u);
  for (const GlyphParameters& g : fed) EXPECT_EQ(g.gridValue, 0);
}

TEST(OccupancyGridTest, TwoColumnWriterPage) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string pdf = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/two-columns.pdf";
  const std::unique_ptr<FixtureDocument> document = FixtureDocument::FromPdf(pdf);
  const std::vector<Word> words = PdftotextWords(pdf, 1);
  ASSERT_GT(words.size(), 100u);
  const float middle = float(document->GetPage(1)->GetWidth(true)) / 2;
  // The first glyph of every right-column line, by line.
  std::map<std::int32_t, float> lineStarts;
  float leftColumnEnd = 0, rightColumnTop = 1e9f, rightColumnBottom = 0;
  for (const Word& word : words) {
    if (word.xMin < middle) {
      if (word.yMin > 100) leftColumnEnd = std::max(leftColumnEnd, float(word.xMax));
      continue;
    }
    auto [at, added] = lineStarts.emplace(word.line, float(word.xMin));
    if (!added) at->second = std::min(at->second, float(word.xMin));
    rightColumnTop = std::min(rightColumnTop, float(word.yMax));
    rightColumnBottom = std::max(rightColumnBottom, float(word.yMax));
  }
  ASSERT_GT(lineStarts.size(), 10u);

  std::vector<GridGlyph> glyphs = GridGlyphsOf(words);
  // Fed, never marked: a rotated glyph across the middle of the gutter, one left of the page.
  const float gutter = (leftColumnEnd + 224) / 2;
  const float halfway = (rightColumnTop + rightColumnBottom) / 2;
  glyphs.push_back({u'R', gutter - 8, halfway, 16, 40, 90});
  glyphs.push_back({u'N', -3, halfway, 10, 12});

  OccupancyGrid grid(std::int32_t(document->GetPage(1)->GetHeight(true)),
                     std::int32_t(document->GetPage(1)->GetWidth(true)));
  for (const GridGlyph& g : glyphs) GridMark(grid, g);
  grid.MarkColumnGaps(15);
  for (float y = rightColumnTop; y <= rightColumnBottom; y += 5)
    EXPECT_EQ(grid.GetCell(std::int32_t(gutter), std::int32_t(y)), OccupancyGrid::kGap) << y;

  document->SelectAllPages();
  GridDrawer drawer(document.get(), {{1, glyphs}});
  drawer.DrawSelectedPage(1, false, false, nullptr, 1);
  const auto& fed = document->GetPage(1)->tokenizer->fedGlyphs;
  ASSERT_EQ(fed.size(), glyphs.size());
  std::size_t gaps = 0;
  bool rotatedFed = false, negativeFed = false;
  for (const GlyphParameters& g : fed) {
    rotatedFed |= g.rotation == 90;
    negativeFed |= g.x < 0;
    // The rotated glyph stands in the gutter: it is asked about like any other.
    if (g.gridValue == 0 || g.rotation != 0) continue;
    ++gaps;
    bool starts = false;
    for (const auto& [line, x] : lineStarts) starts |= std::abs(g.x - x) < 0.01f;
    EXPECT_TRUE(starts) << "a gap left of a glyph inside a line at " << g.x << ", " << g.y;
  }
  EXPECT_EQ(gaps, lineStarts.size());
  EXPECT_TRUE(rotatedFed);
  EXPECT_TRUE(negativeFed);
}

TEST(OccupancyGridTest, SingleColumnWriterPagesShowNoGap) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  for (const char* name : {"single-column-1.pdf", "single-column-2.pdf", "single-column-3.pdf"}) {
    const std::string pdf = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/" + name;
    const std::unique_ptr<FixtureDocument> document = FixtureDocument::FromPdf(pdf);
    std::map<std::uint32_t, std::vector<GridGlyph>> pages;
    for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n)
      pages[n] = GridGlyphsOf(PdftotextWords(pdf, n));
    document->SelectAllPages();
    GridDrawer drawer(document.get(), pages);
    for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
      drawer.DrawSelectedPage(n, false, false, nullptr, 1);
      const auto& fed = document->GetPage(n)->tokenizer->fedGlyphs;
      EXPECT_FALSE(fed.empty()) << name;
      for (const GlyphParameters& g : fed)
        EXPECT_EQ(g.gridValue, 0) << name << " page " << n << " at " << g.x;
    }
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
