// Hostile pages for the spreadsheet writer: a row far wider than a worksheet, pages of more rows
// than a worksheet holds, and the column-line recalculation of a page of 80,000 tokens and of a
// row of 250 intervals.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/section.h"
#include "engine/base/options.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "engine/writers/spreadsheet/sectioncolumns.h"
#include "tests/engine/writers/spreadsheet/sheetkit.h"

namespace Velmora::Tolk::Testing {

namespace {

class SheetHostileTest : public WriterEngineTest {};

TEST_F(SheetHostileTest, TwoThousandTokensInOneRow) {
  // The last token starts at 20 * 1999 + 10 = 39,990, so a width of 41,000 keeps the whole row on
  // the page.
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
  // Mode 1 is the mode the CSV run further down uses. The path is empty here, so the result is
  // read from `text`.
  writer.Conversion_Excel_Auto21(nullptr, {}, text, table, 1, {}, false, sections);
  const std::string csv = U16ToU8(text);
  ASSERT_FALSE(csv.empty());
  // No token holds a comma, so commas count the separators: 254 of them part at most 255 cells,
  // far fewer than the 2,000 tokens.
  EXPECT_LE(std::count(csv.begin(), csv.end(), ','), 254);
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix check. The comma after w0 shows that the first token has a cell to itself.
  EXPECT_EQ(csv.rfind("\nw0,", 0), 0u) << csv.substr(0, 40);
}

TEST_F(SheetHostileTest, TooManyRowsBeforeAnotherPage) {
  constexpr int kRows = 100000;
  // The last baseline is 100 + 14 * 99,999 = 1,400,086, just inside the page height of 1,400,100.
  // The second page is there so that the rows run out with another page still to come.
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
    // Reached when the conversion returns normally; without it a missing error would pass
    // unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_OUT_DOC_CANNOT_FIT_DATA);
  }
  // The single recorded call shows that the error came before page 2 was drawn.
  EXPECT_EQ(drawer->calls.size(), 1u);
}

// Runs the driver in `mode` on the selected pages into `path`; the error code, or 0.
std::int32_t SheetHostileRun(FixtureDocument& document, std::int32_t mode, const std::filesystem::path& path) {
  std::u16string text;
  PreviewTable table;
  SectionSet sections;
  PDF2Spreadsheet writer(&document);
  try {
    // Text, table and sections are new for each run, but the document is the caller's, so
    // successive runs share its state. An exception other than Error is not turned into a code and
    // fails the calling test.
    writer.Conversion_Excel_Auto21(nullptr, U8ToU16(path.string()), text, table, mode, {}, false, sections);
  } catch (const Error& e) {
    return e.GetCode();
  }
  return 0;
}

TEST_F(SheetHostileTest, Biff2RowsPastTheLimit) {
  Options options;
  // With 65,500 rows set between pages, a page of 40 short rows is enough to meet the row limit,
  // and no huge page has to be laid out.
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
  // The labels end at r40, so neither "r30" nor "r31" can match as the start of a longer label.
  EXPECT_EQ(biff.find("r31"), std::string::npos) << "the rest of the page is dropped";
  // The label's row and column stand 8 bytes before its text.
  const std::size_t message = biff.find("Amount of rows exceeds the limit (page 1)");
  // This must stop the test on failure: with npos, the substr below would start past the end and
  // throw.
  ASSERT_NE(message, std::string::npos);
  // The row is stored low byte first, so FD FF reads as 0xFFFD = 65,533. The explicit length of 4
  // is needed because the literal holds zero bytes, at the first of which the string would
  // otherwise end.
  EXPECT_EQ(biff.substr(message - 8, 4), std::string("\xFD\xFF\x00\x00", 4)) << "row 65533, column 0";
}

TEST_F(SheetHostileTest, WorksheetFilesPastTheRowLimits) {
  // One page of 33,000 rows stays under 65,000, while two make 66,000, so the limit is passed just
  // before the third page.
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
  // The failed run must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "all.ods"));
  EXPECT_EQ(SheetHostileRun(document, 4, folder.Path() / "all.xlsx"), 0);
  EXPECT_EQ(SheetHostileRun(document, 1, folder.Path() / "all.csv"), 0);
  const std::string csv = Velmora::Testing::ReadFile(folder.Path() / "all.csv");
  // "next" stands on page 3 alone, so finding it proves that the CSV went on past both long pages.
  EXPECT_NE(csv.find("next"), std::string::npos);
}

// Draws many tokens into page 1 in one pass, linking each after the last.
class SheetHostileDrawer : public Draw {
 public:
  SheetHostileDrawer(Document* document, std::vector<WriterTokenDef> tokens)
      : Draw(document), tokens_(std::move(tokens)) {}
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t, bool, bool, bool,
                                              std::int32_t formMode, ProgressMonitor*) override {
    // The tokens go to whichever page is asked for, so this drawer suits a document of one page,
    // as the helper below builds.
    page = document->GetPage(pageNumber);
    page->CreateTokenizer();
    Tokenizer& analyser = *page->tokenizer;
    // A page whose tokens are done is left alone; a second pass would put a new chain in place of
    // the first.
    if (analyser.tokensDone) return nullptr;
    Token* tail = nullptr;
    // Keeping the tail makes each append a constant step, so 80,000 tokens are linked without
    // walking the chain again.
    for (const WriterTokenDef& def : tokens_) {
      Token* token = MakeFixtureToken(def);
      if (tail) {
        tail->next = token;
        token->previous = tail;
      } else {
        analyser.firstToken = token;
      }
      tail = token;
    }
    analyser.currentToken = tail;
    analyser.formMode = formMode;
    // Set once the chain is complete, since this is the flag the check at the top relies on.
    analyser.tokensDone = true;
    page->drawn = true;
    return nullptr;
  }

 private:
  std::vector<WriterTokenDef> tokens_;
};

// The column-line recalculation of a custom spreadsheet page of `rows` rows of tokens at
// `lefts`, with one section at 0 of the lines given; answers the section's lines after the call.
std::vector<VertLine> SheetHostileRecalculate(std::int32_t rows, const std::vector<float>& lefts, float width,
                                              const std::vector<VertLine>& lines) {
  FixtureDocument document(std::vector<PageSpec>{PageSpec{612, static_cast<std::uint32_t>(14 * rows + 200)}});
  const std::int32_t font = AddFixtureFont(document, {});
  std::vector<WriterTokenDef> tokens;
  tokens.reserve(static_cast<std::size_t>(rows) * lefts.size());
  for (std::int32_t r = 0; r < rows; ++r) {
    const float baseline = 100.0f + 14.0f * static_cast<float>(r);
    for (const float left : lefts) tokens.push_back({u"7", font, left, baseline - 10, left + width, baseline, r + 1});
  }
  document.SetDrawer(std::make_shared<SheetHostileDrawer>(&document, std::move(tokens)));
  document.SelectAllPages();
  // The structures have to exist before sections[0] can be reached, and the given lines must be in
  // place before the recalculation starts from them.
  document.CreateCSStructs(2);
  document.GetPage(1)->csData->sections[0]->VertLines = lines;
  document.RecalculateVertLines({1, 1}, 0, false, nullptr);
  // The lines are returned by value, because the document that holds them ends with this function.
  return document.GetPage(1)->csData->sections[0]->VertLines;
}

TEST_F(SheetHostileTest, ColumnRecalculationOfTwoThousandRows) {
  std::vector<float> lefts;
  // The 40 lefts run from 20 to 566. At a width of 8 the last token ends at 574, inside the page
  // width of 612, and neighbours stand 6 apart. Over 2,000 rows this gives 80,000 tokens.
  for (int i = 0; i < 40; ++i) lefts.push_back(20.0f + 14.0f * static_cast<float>(i));
  const std::vector<VertLine> lines = SheetHostileRecalculate(2000, lefts, 8, {});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].Pos, 0);
  EXPECT_LE(lines.size(), 252u);
  // Strictly rising positions also rule out two lines at the same place.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i].Pos, lines[i - 1].Pos) << i;
}

TEST_F(SheetHostileTest, RowOfThreeHundredTouchingAndSeparateTokens) {
  // Pairs of touching tokens and lone ones: 250 intervals in one row. The section steps find no
  // table, so the driver leaves the section as it was.
  std::vector<SheetTok> tokens;
  float x = 1;
  for (int i = 0; i < 300; ++i) {
    tokens.push_back({u"7", x, x + 1, 100, 1, 1, 1});
    // A step of 1 equals the token width, so the next token touches; 1.5 leaves a gap of 0.5. The
    // row begins 1-2, 2-3, 3.5-4.5. The first 100 tokens form 50 pairs and the other 200 stand
    // alone, which makes 250 intervals. These steps are exact in float, so touching edges are
    // equal.
    x += i < 100 && i % 2 == 0 ? 1.0f : 1.5f;
  }
  tokens.push_back({u"a", 10, 20, 114, 2, 1, 10});
  tokens.push_back({u"b", 40, 50, 114, 2, 1, 10});
  SheetChain chain(tokens);
  Options options;
  SectionColumnsContext context;
  // The context keeps a pointer, so `options` must outlive the call below.
  context.options = &options;
  SectionColumnsResult result;
  EXPECT_FALSE(ComputeSectionColumns(context, chain.first, {}, 0, result));
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
