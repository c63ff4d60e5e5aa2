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

TEST_F(SheetHostileTest, WorksheetFilesPastTheRowLimits) {
  constexpr int kRows = 65540;
  FixtureDocument document(std::vector<PageSpec>{PageSpec{612, 14 * kRows + 100}, PageSpec{}});
  const std::int32_t font = AddFixtureFont(document, {});
  std::vector<WriterTokenDef> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const float baseline = 100.0f + 14.0f * static_cast<float>(i);
    rows.push_back({u"r" + U8ToU16(std::to_string(i + 1)), font, 72, baseline - 10, 0, baseline, i + 1});
  }
  auto drawer = std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, rows}, {2, {{u"next", font}}}});
  document.SetDrawer(drawer);
  Velmora::Testing::ScratchFolder folder;
  const auto run = [&](std::int32_t mode, const char* name) {
    std::u16string text;
    PreviewTable table;
    SectionSet sections;
    PDF2Spreadsheet writer(&document);
    try {
      writer.Conversion_Excel_Auto21(nullptr, U8ToU16((folder.Path() / name).string()), text, table, mode, {}, false,
                                     sections);
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  };

  // One page past the BIFF2 rows: a message in their place.
  document.SelectPage(1);
  ASSERT_EQ(run(0, "one.xls"), 0);
  const std::string biff = Velmora::Testing::ReadFile(folder.Path() / "one.xls");
  EXPECT_NE(biff.find("Amount of rows exceeds the limit (page 1)"), std::string::npos);
  EXPECT_EQ(biff.find("r65540"), std::string::npos);
  if (Velmora::Testing::ExitsWith("/usr/bin/python3 -c 'import xlrd' 2>/dev/null")) {
    const std::string out = Velmora::Testing::RunCommand(
        "/usr/bin/python3 -c 'import sys,xlrd; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
        "print(s.nrows, s.cell_value(s.nrows - 1, 0))' " +
        Velmora::Testing::ShellQuote(folder.Path() / "one.xls"));
    EXPECT_EQ(out, "65534 Amount of rows exceeds the limit (page 1)\n");
  }

  // More than 65,000 rows before another page: ODS and BIFF2 stop, XLSX and CSV go on.
  document.SelectAllPages();
  EXPECT_EQ(run(2, "all.ods"), ERR_OUT_DOC_CANNOT_FIT_DATA);
  EXPECT_EQ(run(0, "all.xls"), ERR_OUT_DOC_CANNOT_FIT_DATA);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "all.ods"));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "all.xls"));
  EXPECT_EQ(run(4, "all.xlsx"), 0);
  EXPECT_EQ(run(1, "all.csv"), 0);
  const std::string csv = Velmora::Testing::ReadFile(folder.Path() / "all.csv");
  EXPECT_NE(csv.find("r65540"), std::string::npos);
  EXPECT_NE(csv.find("next"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
