// Hostile pages for the spreadsheet writer: a row far wider than a worksheet, and pages of more
// rows than a worksheet holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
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

// Runs the driver in `mode` on the selected pages into `path`; the error code, or 0.
std::int32_t SheetHostileRun(FixtureDocument& document, std::int32_t mode, const std::filesystem::path& path) {
  std::u16string text;
  PreviewTable table;
  SectionSet sections;
  PDF2Spreadsheet writer(&document);
  try {
    writer.Conversion_Excel_Auto21(nullptr, U8ToU16(path.string()), text, table, mode, {}, false, sections);
  } catch (const Error& e) {
    return e.GetCode();
  }
  return 0;
}

TEST_F(SheetHostileTest, Biff2RowsPastTheLimit) {
  Options options;
  options.SetNumOfRowsBetweenPagesExcel(65500);
  FixtureDocument document(std::vector<PageSpec>{PageSpec{}}, options);
  const std::int32_t font = AddFixtureFont(document, {});
  std::vector<WriterTokenDef> rows;
  for (int i = 0; i < 40; ++i) {
    const float baseline = 100.0f + 14.0f * static_cast<float>(i);
    rows.push_back({u"r" + U8ToU16(std::to_string(i + 1)), font, 72, baseline - 10, 0, baseline, i + 1});
  }
  document.SetDrawer(
      std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, rows}}));
  document.SelectAllPages();
  Velmora::Testing::ScratchFolder folder;
  ASSERT_EQ(SheetHostileRun(document, 0, folder.Path() / "rows.xls"), 0);
  const std::string biff = Velmora::Testing::ReadFile(folder.Path() / "rows.xls");
  EXPECT_NE(biff.find("r30"), std::string::npos);
  EXPECT_EQ(biff.find("r31"), std::string::npos) << "the rest of the page is dropped";
  // The label's row and column stand 8 bytes before its text.
  const std::size_t message = biff.find("Amount of rows exceeds the limit (page 1)");
  ASSERT_NE(message, std::string::npos);
  EXPECT_EQ(biff.substr(message - 8, 4), std::string("\xFD\xFF\x00\x00", 4)) << "row 65533, column 0";
}

TEST_F(SheetHostileTest, WorksheetFilesPastTheRowLimits) {
  constexpr int kRows = 33000;
  FixtureDocument document(
      std::vector<PageSpec>{PageSpec{612, 14 * kRows + 100}, PageSpec{612, 14 * kRows + 100}, PageSpec{}});
  const std::int32_t font = AddFixtureFont(document, {});
  std::vector<WriterTokenDef> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const float baseline = 100.0f + 14.0f * static_cast<float>(i);
    rows.push_back({u"r", font, 72, baseline - 10, 0, baseline, i + 1});
  }
  auto drawer = std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, rows}, {2, rows}, {3, {{u"next", font}}}});
  document.SetDrawer(drawer);
  document.SelectAllPages();
  Velmora::Testing::ScratchFolder folder;
  // More than 65,000 rows before another page: the ODS stops, XLSX and CSV go on.
  EXPECT_EQ(SheetHostileRun(document, 2, folder.Path() / "all.ods"), ERR_OUT_DOC_CANNOT_FIT_DATA);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "all.ods"));
  EXPECT_EQ(SheetHostileRun(document, 4, folder.Path() / "all.xlsx"), 0);
  EXPECT_EQ(SheetHostileRun(document, 1, folder.Path() / "all.csv"), 0);
  const std::string csv = Velmora::Testing::ReadFile(folder.Path() / "all.csv");
  EXPECT_NE(csv.find("next"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
