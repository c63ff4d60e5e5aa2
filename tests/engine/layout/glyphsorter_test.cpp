/*
 * Checks that a glyph sorter stores glyphs in the order they are added while keeping running
 * maxima of their positions. One sorter goes through the whole test, so each expected extent
 * depends on the glyphs added before it. The glyph list is finally dropped to check that both
 * operations report the missing list.
 */
#include "engine/layout/glyphsorter.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/input/font.h"
#include "tests/engine/base/codeof.h"

namespace Velmora::Tolk::Testing {
namespace {

TEST(GlyphSorterTest, CollectsGlyphsAndTheirExtents) {
  GlyphSorter sorter;
  EXPECT_EQ(sorter.maxX, -10000);
  EXPECT_EQ(sorter.maxY, -10000);
  ASSERT_TRUE(sorter.glyphs);
  EXPECT_TRUE(sorter.glyphs->empty());

  auto underlined = std::make_shared<Font>();
  underlined->isUnderlined = true;
  sorter.AddNewGlyph(u'a', -50000, -20000, 5, 10, 0xff112233, 3, 0, nullptr);
  EXPECT_EQ(sorter.maxX, -10000) << "negative glyphs never lower the extents";
  EXPECT_EQ(sorter.maxY, -10000);
  // Extents are cut to whole numbers, 99.9 to 99 and 200.7 to 200. The underline flag comes from
  // the font, and a null font leaves it 0.
  const GlyphIterator at = sorter.AddNewGlyph(u'b', 99.9f, 200.7f, 5, 10, 0xff000000, 4, 90, underlined);
  EXPECT_EQ(at->code, u'b');
  EXPECT_EQ(at->isUnderlined, 1);
  EXPECT_EQ(at->font, underlined);
  EXPECT_EQ(sorter.maxX, 99);
  EXPECT_EQ(sorter.maxY, 200);
  sorter.AddNewGlyph(u'c', 99.9f, 200.7f, 5, 10, 0xff000000, 5, 0, nullptr);
  sorter.AddNewGlyph(u'd', 10, 10, 5, 10, 0xff000000, 6, 0, nullptr);
  EXPECT_EQ(sorter.maxX, 99) << "a smaller glyph leaves them";
  ASSERT_EQ(sorter.glyphs->size(), 4u);
  EXPECT_EQ(std::next(sorter.glyphs->begin(), 2)->code, u'c') << "equal glyphs are both kept, in order";
  EXPECT_EQ(sorter.glyphs->front().colour, 0xff112233u);
  EXPECT_EQ(sorter.glyphs->front().isUnderlined, 0);

  sorter.DeleteGlyphs();
  EXPECT_TRUE(sorter.glyphs->empty());
  // Deleting empties the list but does not reset the extents.
  EXPECT_EQ(sorter.maxX, 99);
  sorter.DeleteGlyphs();

  sorter.glyphs.reset();
  ExpectCode([&] { sorter.AddNewGlyph(u'a', 0, 0, 1, 1, 0, 0, 0, nullptr); }, ERR_NOT_INITIALIZED, "add");
  ExpectCode([&] { sorter.DeleteGlyphs(); }, ERR_NOT_INITIALIZED, "delete");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
