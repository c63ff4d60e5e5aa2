// Hostile pages for the spreadsheet writer: a row far wider than a worksheet, and a page of more
// rows than a worksheet holds before another page.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/error.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {

namespace {

class SheetHostileTest : public WriterEngineTest {};

TEST_F(SheetHostileTest, TwoThousandTokensInOneRow) {
  FixtureDocument document(std::vector<PageSpec>{PageSpec{41000, 792}});
  const std::int32_t font = AddFixtureFont(document, {});
  std::vector<WriterTokenDef> row;
  for (int i = 0; i < 2000; ++i)
    row.push_back({u"w" + Velmora::Tolk::U8ToU16(std::to_string(i)), font, 20.0f * i + 10, 90, 0, 100, 1});
  document.SetDrawer(std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, row}}));
  document.SelectAllPages();
  std::u16string text;
  PreviewTable table;
  SectionSet sections;
  PDF2Spreadsheet writer(&document);
  writer.Conversion_Excel_Auto21(nullptr, {}, text, table, 1, {}, false, sections);
  const std::string csv = U16ToU8(text);
  ASSERT_FALSE(csv.empty());
  EXPECT_LE(std::count(csv.begin(), csv.end(), ','), 254);
  EXPECT_EQ(csv.rfind("\nw0,", 0), 0u) << csv.substr(0, 40);
}

TEST_F(SheetHostileTest, TooManyRowsBeforeAnotherPage) {
  constexpr int kRows = 100000;
  FixtureDocument document(std::vector<PageSpec>{PageSpec{612, 14 * kRows + 100}, PageSpec{}});
  const std::int32_t font = AddFixtureFont(document, {});
  std::vector<WriterTokenDef> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const float baseline = 100.0f + 14.0f * static_cast<float>(i);
    rows.push_back({u"r", font, 72, baseline - 10, 0, baseline, i + 1});
  }
  auto drawer = std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, rows}, {2, {{u"next", font}}}});
  document.SetDrawer(drawer);
  document.SelectAllPages();
  std::u16string text;
  PreviewTable table;
  SectionSet sections;
  PDF2Spreadsheet writer(&document);
  try {
    writer.Conversion_Excel_Auto21(nullptr, {}, text, table, 6, {}, false, sections);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_OUT_DOC_CANNOT_FIT_DATA);
  }
  EXPECT_EQ(drawer->calls.size(), 1u);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
