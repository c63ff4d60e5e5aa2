// The custom spreadsheet structure operations of the page over the engine's structure: section
// deletion and edges, column deletion and runs of column types, tables, row lines, bands, the
// split mode and the page range, with the signals the editor redraws from.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/errortexts.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "tests/Kax/documentkit.h"
#include "tests/engine/document/documentkit.h"

namespace {

namespace Kax = Velmora::Kax;
namespace Tolk = Velmora::Tolk;
using Kax::Testing::KaxTestDocument;
using Kax::Testing::KaxTestPage;

using StructLines = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A section by its top and its column lines (position, type).
struct StructSection {
  std::int32_t top;
  StructLines lines;
};

const StructLines kStructSkip{{0, 2}};
const StructLines kStructTable{{0, 2}, {100, 0}, {300, 2}};

// Gives page `page` of the engine document the sections `sections`.
void StructBuild(Tolk::Page& page, const std::vector<StructSection>& sections) {
  for (std::size_t i = 1; i < sections.size(); ++i) page.AddSection(sections[i].top);
  for (std::size_t i = 0; i < sections.size(); ++i)
    page.SetVertLines(static_cast<std::uint32_t>(i), sections[i].lines);
}

// (top, skipped) of each section.
std::vector<std::pair<std::int32_t, bool>> StructShape(const Tolk::Page& page) {
  std::vector<std::pair<std::int32_t, bool>> shape;
  for (std::uint32_t i = 0; i < page.GetNumberOfSections(); ++i)
    shape.emplace_back(page.GetSectTopPos(i), page.IsSkippedSection(i));
  return shape;
}

// A document of letter pages turned by `rotation`, in custom spreadsheet mode with every page a
// skipped range of its own, and the application's page 1 over the engine's.
struct StructSetup {
  explicit StructSetup(std::uint32_t rotation = 0, std::size_t pages = 1) {
    Kax::Testing::KaxUseScratchDataHome();
    std::vector<Tolk::Testing::PageSpec> shapes(pages, Tolk::Testing::PageSpec{612, 792, rotation, 0});
    engine = new Tolk::Testing::FixtureDocument(shapes);
    engine->SetDrawer(std::make_shared<Tolk::Testing::WordDrawer>(
        engine, std::map<std::uint32_t, std::vector<Tolk::Testing::Word>>{}));
    document.SetConversionDocument(engine);
    page = document.AddPage(QRectF(0, -792, 612, 792));
    page->SetTolkPage(engine->GetPage(1));
    engine->CreateCSStructs(0);
  }
  Tolk::Page& Engine() { return *engine->GetPage(1); }
  // The scene position of an engine position across the page (rotation 0).
  qint32 Across(std::int32_t q) { return page->TolkPointToScenePoint(QPoint(0, q)).y(); }
  qint32 Down(std::int32_t q) { return page->TolkPointToScenePoint(QPoint(q, 0)).x(); }

  KaxTestDocument document;
  Tolk::Testing::FixtureDocument* engine = nullptr;
  KaxTestPage* page = nullptr;
};

TEST(KaxPageStructureTest, DeleteSectionMergesSkippedBands) {
  const auto S = [](std::int32_t top) { return StructSection{top, kStructSkip}; };
  const auto T = [](std::int32_t top) { return StructSection{top, kStructTable}; };
  using Shape = std::vector<std::pair<std::int32_t, bool>>;
  const struct {
    const char* name;
    std::vector<StructSection> sections;
    quint64 deleted;
    Shape after;
  } cases[] = {
      {"table between skipped", {S(0), T(100), S(300)}, 1, {{0, true}}},
      {"last after a table", {S(0), T(100), T(300)}, 2, {{0, true}, {100, false}, {300, true}}},
      {"last after a skipped", {T(0), S(100), T(300)}, 2, {{0, false}, {100, true}}},
      {"only the one before skipped", {S(0), T(100), T(300), S(500)}, 1, {{0, true}, {300, false}, {500, true}}},
      {"only the one after skipped", {T(0), T(100), S(300)}, 1, {{0, false}, {100, true}}},
      {"no skipped neighbour", {T(0), T(100), T(300)}, 1, {{0, false}, {100, true}, {300, false}}},
      {"first with a skipped second", {T(0), S(100), T(300)}, 0, {{0, true}, {300, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StructSetup setup;
    StructBuild(setup.Engine(), c.sections);
    QSignalSpy lines(setup.page, &Kax::BasicConversionPage::CECLineDeleted);
    Kax::Error err(Kax::ERR_FILE_IO, "stale", 1);
    setup.page->DeleteSection(c.deleted, &err);
    EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
    EXPECT_EQ(StructShape(setup.Engine()), c.after);
    EXPECT_EQ(lines.count(), 0);
  }

  // The only section: the engine refuses to delete section 1, and nothing changes.
  StructSetup single;
  single.Engine().SetVertLines(0, kStructTable);
  Kax::Error err;
  single.page->DeleteSection(0, &err);
  EXPECT_EQ(err.GetCode(), Kax::ERR_WRONG_PARAM);
  EXPECT_EQ(StructShape(single.Engine()), (Shape{{0, false}}));
}

TEST(KaxPageStructureTest, SectionEdgesKeepClearOfTables) {
  StructSetup setup;
  StructBuild(setup.Engine(), {{0, kStructSkip}, {100, kStructTable}, {300, kStructTable}, {500, kStructSkip}});
  const auto tops = [&] {
    std::vector<std::int32_t> all;
    for (const auto& [top, skipped] : StructShape(setup.Engine())) all.push_back(top);
    return all;
  };
  QSignalSpy deleted(setup.page, &Kax::BasicConversionPage::CECLineDeleted);
  Kax::Error err;
  // The first section's top and the last section's bottom are the page's edges.
  setup.page->SetSectionTopPos(0, setup.Across(50), &err);
  setup.page->SetSectionBottomPos(3, setup.Across(700), &err);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(tops(), (std::vector<std::int32_t>{0, 100, 300, 500}));
  // Above the bottom of the table before it: one unit below that bottom.
  setup.page->SetSectionTopPos(2, setup.Across(150), &err);
  EXPECT_EQ(tops(), (std::vector<std::int32_t>{0, 100, 301, 500}));
  // After a skipped section: as given.
  setup.page->SetSectionTopPos(1, setup.Across(50), &err);
  EXPECT_EQ(tops(), (std::vector<std::int32_t>{0, 50, 301, 500}));
  // Below the top of a table after it: one unit above that top; before a skipped one: as given.
  setup.page->SetSectionBottomPos(1, setup.Across(400), &err);
  EXPECT_EQ(tops(), (std::vector<std::int32_t>{0, 50, 300, 500}));
  setup.page->SetSectionBottomPos(2, setup.Across(450), &err);
  EXPECT_EQ(tops(), (std::vector<std::int32_t>{0, 50, 300, 450}));
  EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
  EXPECT_EQ(setup.page->GetSectionTopPos(2), setup.Across(300));
  EXPECT_EQ(setup.page->GetSectionBottomPos(3), setup.Across(792));
  EXPECT_EQ(deleted.count(), 0);
}

TEST(KaxPageStructureTest, ColumnsDeletedAndTyped) {
  using Lines = StructLines;
  const struct {
    const char* name;
    Lines lines;
    quint64 column;
    Lines after;
    std::vector<quint64> deletedLines;
  } cases[] = {
      {"first column", {{0, 2}, {100, 0}, {200, 1}, {300, 2}}, 0, {{0, 2}, {200, 1}, {300, 2}}, {1}},
      {"first column before a skip line", {{0, 0}, {100, 2}, {200, 0}}, 0, {{0, 0}, {100, 2}, {200, 0}}, {}},
      {"middle column", {{0, 2}, {100, 0}, {200, 1}, {300, 0}, {400, 2}}, 2, {{0, 2}, {100, 0}, {400, 2}}, {3, 2}},
      {"last column", {{0, 2}, {100, 0}, {200, 2}}, 2, {{0, 2}, {100, 0}}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StructSetup setup;
    StructBuild(setup.Engine(), {{0, kStructSkip}, {100, c.lines}});
    QSignalSpy lines(setup.page, &Kax::BasicConversionPage::CECLineDeleted);
    QSignalSpy columns(setup.page, &Kax::BasicConversionPage::CECColumnDeleted);
    setup.page->DeleteColumn(1, c.column);
    EXPECT_EQ(setup.Engine().GetVertLines(1), c.after);
    ASSERT_EQ(lines.count(), static_cast<int>(c.deletedLines.size()));
    for (std::size_t i = 0; i < c.deletedLines.size(); ++i) {
      EXPECT_EQ(lines[i][0].value<quint64>(), 1u);
      EXPECT_EQ(lines[i][1].value<Kax::CEC::LineType>(), Kax::CEC::ColumnLine);
      EXPECT_EQ(lines[i][2].value<quint64>(), c.deletedLines[i]);
    }
    ASSERT_EQ(columns.count(), 1);
    EXPECT_EQ(columns[0][1].value<quint64>(), c.column);
  }

  // A run of types stops at the last line; a run that starts past it changes nothing.
  StructSetup setup;
  StructBuild(setup.Engine(), {{0, kStructSkip}, {100, {{0, 2}, {100, 0}, {200, 0}, {300, 2}}}});
  setup.page->SetVerticalLineColumnType(1, 2, 10, Kax::CEC::ColumnText);
  EXPECT_EQ(setup.Engine().GetVertLines(1), (Lines{{0, 2}, {100, 0}, {200, 1}, {300, 1}}));
  setup.page->SetVerticalLineColumnType(1, 4, 6, Kax::CEC::ColumnSkip);
  setup.page->SetVerticalLineColumnType(1, 2, 1, Kax::CEC::ColumnSkip);
  EXPECT_EQ(setup.Engine().GetVertLines(1), (Lines{{0, 2}, {100, 0}, {200, 1}, {300, 1}}));
  EXPECT_EQ(setup.page->GetFirstUsedVerticalLine(1), 1u);
  EXPECT_EQ(setup.page->GetLastUsedVerticalLine(1), 3u);

  // A new line reports the caller's type and scene position.
  QSignalSpy added(setup.page, &Kax::BasicConversionPage::CECNewVerticalLineAdded);
  Kax::Error err;
  EXPECT_EQ(setup.page->AddVerticalLine(1, setup.Down(150), Kax::CEC::ColumnText, &err), 2u);
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added[0][2].toInt(), setup.Down(150));
  EXPECT_EQ(setup.page->GetVerticalLinePos(1, 2), setup.Down(150));
  // Outside the section list: the engine's refusal, the default, no signal.
  EXPECT_EQ(setup.page->GetVerticalLinePos(7, 0, &err), -1);
  EXPECT_EQ(err.GetCode(), Kax::ERR_WRONG_PARAM);
  setup.page->AddVerticalLine(7, 10, Kax::CEC::ColumnDefault, &err);
  EXPECT_EQ(added.count(), 1);
}

TEST(KaxPageStructureTest, CancelledTableCallsNoEngine) {
  StructSetup setup;
  const qint32 top = setup.Across(100), bottom = setup.Across(200);
  QSignalSpy locked(&setup.document, &KaxTestDocument::Locked);
  Kax::ProgressMonitor monitor(3);
  monitor.Cancel();
  Kax::Error err(Kax::ERR_FILE_IO, "stale", 1);
  EXPECT_EQ(setup.page->AddTable(10, top, 300, bottom, false, &monitor, &err), ~quint64(0));
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(locked.count(), 0);
  EXPECT_EQ(setup.Engine().GetNumberOfSections(), 1u);
}

TEST(KaxPageStructureTest, RowLinesOfASection) {
  StructSetup setup;
  StructBuild(setup.Engine(), {{0, kStructSkip}, {100, kStructTable}, {500, kStructSkip}});
  Kax::ProgressMonitor monitor(3);
  Kax::Error err;
  setup.page->EnableCustomHorizontalLines(&monitor, &err);
  ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
  // Fills the section with lines at 200, 300 and 400 (and a page-wide one at 600 below it).
  const auto refill = [&] {
    while (setup.page->GetCachedNumberOfHorizontalLines() > 0) setup.page->DeleteHorizontalLine(0);
    for (std::int32_t y : {200, 300, 400}) setup.page->AddHorizontalLine(1, setup.Across(y), &err);
    setup.page->AddHorizontalLine(setup.Across(600), &err);
  };
  const auto inside = [&] {
    std::vector<std::int32_t> lines;
    for (double p : setup.page->GetSectionHorizontalLinePositions(1))
      lines.push_back(setup.page->ScenePointToTolkPoint(QPoint(0, static_cast<int>(p))).y());
    return lines;
  };
  QSignalSpy addedLines(setup.page, &Kax::BasicConversionPage::CECNewHorizontalLineAdded);
  refill();
  EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
  EXPECT_EQ(addedLines.count(), 3);
  EXPECT_EQ(setup.page->GetCachedNumberOfHorizontalLines(), 4u);
  EXPECT_EQ(inside(), (std::vector<std::int32_t>{200, 300, 400}));

  const struct {
    quint64 row;
    std::vector<std::int32_t> left;
  } rows[] = {{0, {300, 400}}, {1, {400}}, {3, {200, 300}}};
  for (const auto& c : rows) {
    SCOPED_TRACE(c.row);
    refill();
    QSignalSpy deleted(setup.page, &Kax::BasicConversionPage::CECRowDeleted);
    setup.page->DeleteRow(1, c.row);
    EXPECT_EQ(inside(), c.left);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted[0][1].value<quint64>(), c.row);
  }

  refill();
  QSignalSpy lineDeleted(setup.page, &Kax::BasicConversionPage::CECLineDeleted);
  setup.page->DeleteSectionHorizontalLine(1, 3, true, &err);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(lineDeleted.count(), 0);
  EXPECT_EQ(setup.page->GetCachedNumberOfHorizontalLines(), 4u);
  setup.page->DeleteSectionHorizontalLine(1, 1, true, &err);
  ASSERT_EQ(lineDeleted.count(), 1);
  EXPECT_EQ(lineDeleted[0][1].value<Kax::CEC::LineType>(), Kax::CEC::RowLine);
  EXPECT_EQ(inside(), (std::vector<std::int32_t>{200, 400}));

  // A cancelled count answers 0 and keeps the cache.
  monitor.Cancel();
  EXPECT_EQ(setup.page->GetNumberOfHorizontalLines(&monitor, &err), 0u);
  EXPECT_EQ(setup.page->GetCachedNumberOfHorizontalLines(), 3u);
  Kax::ProgressMonitor fresh(3);
  EXPECT_EQ(setup.page->GetNumberOfHorizontalLines(&fresh, &err), 3u);
}

TEST(KaxPageStructureTest, SplitModeBandsAndRange) {
  StructSetup setup;
  StructBuild(setup.Engine(), {{0, kStructSkip}, {100, kStructTable}, {500, kStructSkip}});
  QSignalSpy split(setup.page, &Kax::BasicConversionPage::CECSplitModeChanged);
  Kax::Error err;
  setup.page->SetSplitMode(Kax::CEC::SplitMode3, &err);
  EXPECT_EQ(split.count(), 1);
  setup.page->SetSplitMode(static_cast<Kax::CEC::SplitMode>(5), &err);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(split.count(), 1);
  EXPECT_EQ(setup.page->GetSplitMode(), Kax::CEC::SplitMode3);

  QSignalSpy header(setup.page, &Kax::BasicConversionPage::CECHeaderUsageChanged);
  setup.page->SetUseHeader(true, &err);
  ASSERT_EQ(header.count(), 1);
  EXPECT_TRUE(header[0][0].toBool());
  EXPECT_TRUE(setup.page->GetUseHeader());
  setup.page->SetHeaderPos(setup.Across(40), &err);
  EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
  EXPECT_EQ(setup.Engine().GetHeaderPos(), 40);
  EXPECT_EQ(setup.page->GetHeaderPos(), setup.Across(40));
  EXPECT_EQ(setup.page->GetRange(), (Kax::CEC::PageRange{1, 1}));

  // Without an engine page: the crop box's lower edge, and a range of (0, 0) that leaves the
  // caller's error as it was.
  KaxTestDocument bare;
  KaxTestPage* page = bare.AddPage(QRectF(10, -800, 600, 780));
  EXPECT_EQ(page->GetHeaderPos(), -20);
  EXPECT_EQ(page->GetFooterPos(), -20);
  Kax::Error stale(Kax::ERR_FILE_IO, "stale", 1);
  EXPECT_EQ(page->GetRange(&stale), (Kax::CEC::PageRange{0, 0}));
  EXPECT_EQ(stale.GetCode(), Kax::ERR_FILE_IO);
}

}  // namespace
