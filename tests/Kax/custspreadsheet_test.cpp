// The custom spreadsheet mode of the document: entering it over real PDFs with a stand-in
// spreadsheet writer, the normalisation of structures the tests build, templates written and
// read back, positions on turned pages, the text search and the table preview model.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/errortexts.h"
#include "Kax/errortexts.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/section.h"
#include "engine/document/writerentries.h"
#include "pdf/library/startup.h"
#include "tests/Kax/documentkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"

namespace {

namespace Kax = Velmora::Kax;
namespace Tolk = Velmora::Tolk;
using Kax::Testing::KaxTestDocument;
using Kax::Testing::KaxTestPage;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

using SheetLines = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Safe to call from every test: the library initialisation runs once per process, while the
// scratch data home is asked for again on each call.
void SheetStartLibraries() {
  // The initialiser of a function-local static runs on the first pass only and is thread-safe, so
  // later calls skip Initialize. The bool itself carries nothing; it exists to tie the call to
  // that single run.
  static const bool started = [] {
    Velmora::Mosk::DAL::Initialize({Velmora::Testing::Paths::Data()}, "", nullptr, 1, 3, 6, false);
    return true;
  }();
  (void)started;
  Kax::Testing::KaxUseScratchDataHome();
}

std::string SheetKaxFixture(const std::string& name) {
  return (std::filesystem::path(Velmora::Testing::Paths::TestData()) / "kax" / name).string();
}

// The column lines of the ruled tables of twotables.pdf, a skip margin on either side.
const std::map<std::uint32_t, SheetLines> kSheetRules{
    {1, {{0, 2}, {72, 0}, {216, 0}, {324, 0}, {468, 2}}},
    {2, {{0, 2}, {72, 0}, {162, 0}, {252, 0}, {342, 0}, {432, 2}}},
};

// Stands in for the spreadsheet writer while it lives: a recalculation gives the sections asked
// for the column lines where the rules of its range's first page are.
class SheetStandIn {
 public:
  // Starts from a copy of the current entries and replaces the spreadsheet writer alone, so the
  // other writers stay as they were. SetWriterEntries hands back the previous set, which is kept
  // for the destructor to restore.
  SheetStandIn() {
    Tolk::WriterEntries entries = Tolk::GetWriterEntries();
    entries.spreadsheetWriter = [this](Tolk::Document& document) -> std::unique_ptr<Tolk::SpreadsheetWriter> {
      return std::make_unique<Writer>(document, *this);
    };
    saved_ = Tolk::SetWriterEntries(std::move(entries));
  }
  ~SheetStandIn() { Tolk::SetWriterEntries(std::move(saved_)); }
  SheetStandIn(const SheetStandIn&) = delete;
  SheetStandIn& operator=(const SheetStandIn&) = delete;

  // Counts recalculations over all documents since construction and is not reset, so a test that
  // loops has to compare differences.
  int runs = 0;

 private:
  class Writer : public Tolk::SpreadsheetWriter {
   public:
    Writer(Tolk::Document& document, SheetStandIn& owner) : document_(document), owner_(owner) {}
    // Of all the arguments only the interval and the section set matter here. The lines go
    // straight into the page's structure, bypassing the page's own setters, so the structures must
    // exist before the call; the output text and the preview table are left untouched.
    void Conversion_Excel_Auto21(Tolk::ProgressMonitor*, const std::u16string&, std::u16string&, Tolk::PreviewTable&,
                                 std::int32_t, Tolk::PageInterval interval, bool, Tolk::SectionSet& sections) override {
      ++owner_.runs;
      // The rules are looked up by the first page of the range alone. For a range of pages 1 to 2
      // the lines of page 1 are used, and those of page 2 play no part.
      const auto rules = kSheetRules.find(interval.first);
      Tolk::Page& page = *document_.GetPage(interval.first);
      for (std::uint32_t s : sections.sections) {
        page.csData->sections.at(s)->VertLines.clear();
        // A page without rules of its own, or a fixture page beyond 2, gets a single line at 0 of
        // type 0, so that a section asked for does not end up without lines.
        const SheetLines& lines = rules != kSheetRules.end() ? rules->second : SheetLines{{0, 0}};
        for (const auto& [pos, type] : lines) page.csData->sections.at(s)->VertLines.push_back({pos, type, 0});
      }
    }

   private:
    Tolk::Document& document_;
    SheetStandIn& owner_;
  };

  Tolk::WriterEntries saved_;
};

// Holds when skipped sections and tables take turns and both ends are skipped: with three
// sections, 0 and 2 are skipped and 1 is a table. An even count, zero included, cannot have that
// shape and fails at once; a lone skipped section passes.
bool SheetAlternates(const Tolk::Page& page) {
  const std::uint32_t count = page.GetNumberOfSections();
  if (count % 2 == 0) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (page.IsSkippedSection(i) != (i % 2 == 0)) return false;
  }
  return true;
}

TEST(KaxCustomSpreadsheetTest, ActivationOverRealTablesGivesTheEditorsShape) {
  SheetStartLibraries();
  SheetStandIn standIn;
  for (int mode : {2, 0}) {
    SCOPED_TRACE(mode);
    Kax::PdfDocument document(QString::fromStdString(SheetKaxFixture("twotables.pdf")), QString(), nullptr);
    {
      // Never put in the mode, the document answers without its lock, which a render thread may hold.
      QSignalSpy locked(&document, &Kax::PdfDocument::Locked);
      EXPECT_FALSE(document.IsInCustomSpreadsheetMode());
      EXPECT_EQ(locked.count(), 0);
    }
    // The whole-page selections have to be in place before ApplySpreadsheetSelection hands them
    // on, and both steps come before activation because the selection is refused once the mode is
    // on.
    for (quint32 n = 1; n <= 2; ++n) static_cast<Kax::BasicConversionPage*>(document.GetPage(n))->SelectWholePage();
    Kax::Error err;
    document.ApplySpreadsheetSelection(&err);
    ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
    Kax::ProgressMonitor monitor(3);
    document.ActivateCustomSpreadsheetMode(mode, &monitor, &err);
    ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
    EXPECT_TRUE(document.IsInCustomSpreadsheetMode());
    const Tolk::Document& engine = *document.GetConversionDocument();
    std::vector<Kax::CEC::PageRange> ranges;
    // Steps from range to range: the body pushes the range of page n before the increment reads
    // its last page. With {1, 1} the next n is 2; with {1, 2} it is 3 and the loop ends after one
    // round, so page 2 is then covered through page 1.
    for (quint32 n = 1; n <= 2; n = ranges.back().last + 1) {
      ranges.push_back(document.GetPageRange(n, &err));
      const Tolk::Page& page = *engine.GetPage(n);
      EXPECT_TRUE(SheetAlternates(page)) << "page " << n;
      // In the alternating shape the tables sit at the odd indexes, so stepping by two from 1
      // visits the tables and passes over the skipped sections.
      for (std::uint32_t s = 1; s < page.GetNumberOfSections(); s += 2) {
        const SheetLines lines = page.GetVertLines(s);
        // Stops the test before front and back are taken from an empty list.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().second, 2);
        EXPECT_EQ(lines.back().second, 2);
        EXPECT_EQ(lines, kSheetRules.at(n));
      }
    }
    // Mode 2 gives each selected page a range of its own, mode 0 joins alike pages.
    if (mode == 2) {
      EXPECT_EQ(ranges, (std::vector<Kax::CEC::PageRange>{{1, 1}, {2, 2}}));
    } else {
      EXPECT_EQ(ranges, (std::vector<Kax::CEC::PageRange>{{1, 2}}));
    }
    EXPECT_TRUE(document.IsPageFirstInRange(1));
    // Page 1 ends its range only when the range is {1, 1}, which is the mode 2 grouping.
    EXPECT_EQ(document.IsPageLastInRange(1), mode == 2);
    // Selection changes are the engine's to refuse in the mode.
    document.ApplySpreadsheetSelection(&err);
    EXPECT_EQ(err.GetCode(), Kax::ERR_OBJ_NOT_SUPPORTED_OPERATION);
    document.DeactivateCustomSpreadsheetMode(&err);
    EXPECT_FALSE(document.IsInCustomSpreadsheetMode());
    // Page ranges exist only inside the mode, so after leaving it the query reports the same code
    // as a refused selection.
    document.GetPageRange(1, &err);
    EXPECT_EQ(err.GetCode(), Kax::ERR_OBJ_NOT_SUPPORTED_OPERATION);
  }
}

// Structures the tests build on a fixture document in the mode, every page a range of its own.
struct SheetSection {
  // Top edge in engine units. Sections are listed from the top of the page down, and the first
  // starts at 0.
  std::int32_t top;
  SheetLines lines;
};

// The drawer is given an empty word map, so the pages carry no text and the outcome depends on the
// built structure alone. CreateCSStructs gives each page the one section that Build then extends.
struct SheetFixture {
  explicit SheetFixture(std::size_t pages = 1) {
    Kax::Testing::KaxUseScratchDataHome();
    engine = new Tolk::Testing::FixtureDocument(std::vector<Tolk::Testing::PageSpec>(pages));
    engine->SetDrawer(std::make_shared<Tolk::Testing::WordDrawer>(
        engine, std::map<std::uint32_t, std::vector<Tolk::Testing::Word>>{}));
    document.SetConversionDocument(engine);
    engine->CreateCSStructs(0);
  }
  // The first section already exists, so adding starts at index 1 and the top of sections[0] is
  // not used; it has to be 0. The tops must ascend, because the second pass assumes that section i
  // of the list is section i of the page. Call it once per page, as it adds to what is there.
  void Build(std::uint32_t n, const std::vector<SheetSection>& sections) {
    Tolk::Page& page = *engine->GetPage(n);
    for (std::size_t i = 1; i < sections.size(); ++i) page.AddSection(sections[i].top);
    for (std::size_t i = 0; i < sections.size(); ++i)
      page.SetVertLines(static_cast<std::uint32_t>(i), sections[i].lines);
  }
  // The counterpart of Build: returns the page in the same form, so that a result can be compared
  // with a literal list.
  std::vector<SheetSection> Read(std::uint32_t n) const {
    const Tolk::Page& page = *engine->GetPage(n);
    std::vector<SheetSection> sections;
    for (std::uint32_t i = 0; i < page.GetNumberOfSections(); ++i)
      sections.push_back({page.GetSectTopPos(i), page.GetVertLines(i)});
    return sections;
  }
  // Runs over the whole document, not one page, so structures on all pages must be built before it
  // is called.
  void Normalize() {
    Kax::ProgressMonitor monitor(3);
    Kax::Error err;
    document.NormalizeCSStructuresForKax(&monitor, &err);
    EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
  }

  KaxTestDocument document;
  Tolk::Testing::FixtureDocument* engine = nullptr;
};

// The equality and the stream output let the test framework compare lists of sections and print
// them readably, as in [100: 0/2 1/0 200/1].
bool operator==(const SheetSection& a, const SheetSection& b) { return a.top == b.top && a.lines == b.lines; }
std::ostream& operator<<(std::ostream& out, const SheetSection& s) {
  out << "[" << s.top << ":";
  for (const auto& [pos, type] : s.lines) out << " " << pos << "/" << type;
  return out << "]";
}

TEST(KaxCustomSpreadsheetTest, NormalisationOfBuiltStructures) {
  // A skipped section has one line of type 2. The table has a left margin from 0, one data column
  // from 100 and a right margin from 300, so its column is line index 1.
  const SheetLines skip{{0, 2}}, table{{0, 2}, {100, 0}, {300, 2}};
  const struct {
    const char* name;
    // A table with no skipped section above it gets a strip one unit high: a table at 300 becomes
    // a skipped section at 300 and the table at 301. Neighbouring skipped sections merge into the
    // upper one, and a skipped section at 792 closes the page after a last table. Lines without
    // margins gain them: 0/0 turns into 0/2 and 1/0, and a margin is added at 612, or at 613 when
    // a line already stands at 612.
    std::vector<SheetSection> before, after;
  } cases[] = {
      {"two tables",
       {{0, table}, {300, table}},
       {{0, skip}, {1, table}, {300, skip}, {301, table}, {792, skip}}},
      {"two skipped and a table", {{0, skip}, {100, skip}, {300, table}}, {{0, skip}, {300, table}, {792, skip}}},
      {"typed columns", {{0, skip}, {100, {{0, 0}, {200, 1}}}, {500, skip}},
       {{0, skip}, {100, {{0, 2}, {1, 0}, {200, 1}, {612, 2}}}, {500, skip}}},
      {"last line at the page width", {{0, skip}, {100, {{0, 0}, {612, 1}}}, {500, skip}},
       {{0, skip}, {100, {{0, 2}, {1, 0}, {612, 1}, {613, 2}}}, {500, skip}}},
      {"already in shape", {{0, skip}, {100, table}, {500, skip}}, {{0, skip}, {100, table}, {500, skip}}},
      {"a table one unit high on top", {{0, table}, {1, table}}, {{0, skip}, {1, table}, {792, skip}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh page, since Build extends the existing structure and the normalised
    // result of one case would leak into the next.
    SheetFixture fixture;
    fixture.Build(1, c.before);
    fixture.Normalize();
    EXPECT_EQ(fixture.Read(1), c.after);
  }

  // A page without sections stays without; a range of three pages is normalised through its
  // first page, and the walk goes on with the range after it.
  SheetFixture fixture(4);
  fixture.engine->GetPage(1)->csData->sections.clear();
  fixture.Build(2, {{0, table}, {300, table}});
  // Copied after Build, so pages 3 and 4 take over the finished sections and join page 2 in one
  // range. The loop below then reads all three pages, though only the first is worked on directly.
  fixture.engine->CopyPageStructure(2, {3, 4});
  fixture.Normalize();
  EXPECT_EQ(fixture.engine->GetPage(1)->GetNumberOfSections(), 0u);
  EXPECT_EQ(fixture.engine->GetPageRange(2), (Tolk::PageRange{2, 4}));
  for (std::uint32_t n = 2; n <= 4; ++n)
    EXPECT_EQ(fixture.Read(n),
              (std::vector<SheetSection>{{0, skip}, {1, table}, {300, skip}, {301, table}, {792, skip}}));
}

TEST(KaxCustomSpreadsheetTest, KeyColumnStaysOnItsDataColumn) {
  const struct {
    SheetLines lines;
    std::int32_t key, keyAfter;
  } cases[] = {
      {{{0, 0}, {200, 1}}, 0, 1},
      {{{0, 0}, {100, 0}, {200, 1}}, 1, 2},
      {{{0, 0}, {100, 0}, {200, 1}}, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    SheetFixture fixture;
    // The table already lies between two skipped sections, so no section is inserted and it keeps
    // index 1; only the lines within it change.
    fixture.Build(1, {{0, {{0, 2}}}, {100, c.lines}, {500, {{0, 2}}}});
    // The arguments are section, mode, key column and shift, in the order the getter returns them.
    fixture.engine->GetPage(1)->SetHorLinesCalcParams(1, 2, c.key, 0);
    fixture.Normalize();
    EXPECT_EQ(fixture.engine->GetPage(1)->GetHorLinesCalcKeyColumn(1), c.keyAfter);
  }
  // A table moved below a new skipped strip takes its row settings with it.
  SheetFixture fixture;
  // Here the lines already have their margins while the strip above is missing. The table moves
  // from section 0 to section 1, so the settings must follow it, but the key stays 1 because no
  // line was put in front.
  fixture.Build(1, {{0, {{0, 2}, {100, 0}, {300, 2}}}});
  fixture.engine->GetPage(1)->SetHorLinesCalcParams(0, 2, 1, 4);
  fixture.Normalize();
  std::int32_t mode = 0, key = 0, shift = 0;
  fixture.engine->GetPage(1)->GetHorLinesCalcParams(1, mode, key, shift);
  EXPECT_EQ(std::vector<std::int32_t>({mode, key, shift}), std::vector<std::int32_t>({2, 1, 4}));
}

// Mode 5 keeps the two pages apart and runs no recalculation; mode 1 joins them into one range and
// runs exactly one for it.
TEST(KaxCustomSpreadsheetTest, ModesAskForTheEnginesGroupings) {
  SheetStandIn standIn;
  for (const auto& [mode, ranges, runs] :
       std::vector<std::tuple<int, std::vector<Tolk::PageRange>, int>>{{5, {{1, 1}, {2, 2}}, 0}, {1, {{1, 2}}, 1}}) {
    SCOPED_TRACE(mode);
    KaxTestDocument document;
    auto* engine = new Tolk::Testing::FixtureDocument(std::vector<Tolk::Testing::PageSpec>(2));
    engine->SetDrawer(std::make_shared<Tolk::Testing::WordDrawer>(
        engine, std::map<std::uint32_t, std::vector<Tolk::Testing::Word>>{}));
    document.SetConversionDocument(engine);
    const int before = standIn.runs;
    Kax::ProgressMonitor monitor(3);
    Kax::Error err;
    document.ActivateCustomSpreadsheetMode(mode, &monitor, &err);
    EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
    std::vector<Tolk::PageRange> found;
    for (std::uint32_t n = 1; n <= 2; n = found.back().last + 1) found.push_back(engine->GetPageRange(n));
    EXPECT_EQ(found, ranges);
    EXPECT_EQ(standIn.runs - before, runs);
    // A cancelled monitor enters nothing.
    KaxTestDocument other;
    other.SetConversionDocument(new Tolk::Testing::FixtureDocument(std::vector<Tolk::Testing::PageSpec>(1)));
    // Comes last in the round because the monitor was shared with the activation above, which
    // needed it live. The next round makes a new one.
    monitor.Cancel();
    other.ActivateCustomSpreadsheetMode(mode, &monitor, &err);
    EXPECT_FALSE(other.IsInCustomSpreadsheetMode());
  }
}

// What a template carries, read through the engine's getters.
std::string SheetDescribe(const Tolk::Document& engine) {
  // The text form lets two documents be compared in one check, and a mismatch prints both in full.
  // The document must be in the mode, since the walk relies on its page ranges.
  std::ostringstream out;
  // Visits the first page of each range and lets it speak for the rest. The range itself is
  // printed too, so a different grouping shows even where the settings agree.
  for (std::uint32_t n = 1; n <= engine.GetNumberOfPages(); n = engine.GetPageRange(n).last + 1) {
    Tolk::Page& page = *engine.GetPage(n);
    out << "range " << engine.GetPageRange(n) << " split " << page.GetSplitMode() << " header "
        << page.GetHeaderPos() << "/" << page.GetUseHeader() << "/" << page.GetShowFirstHeader() << " footer "
        << page.GetFooterPos() << "/" << page.GetUseFooter() << "/" << page.GetShowLastFooter() << "\n";
    for (std::uint32_t s = 0; s < page.GetNumberOfSections(); ++s) {
      std::int32_t mode = 0, key = 0, shift = 0;
      page.GetHorLinesCalcParams(s, mode, key, shift);
      out << "  section " << page.GetSectTopPos(s) << " rows " << mode << "/" << key << "/" << shift << " lines";
      for (const auto& [pos, type] : page.GetVertLines(s)) out << " " << pos << "/" << type;
      out << "\n";
    }
  }
  return out.str();
}

class KaxTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SheetStartLibraries();
    path_ = SheetKaxFixture("twotables.pdf");
  }
  // Each call opens the same file anew, so a second document shares no settings with an edited
  // one.
  std::unique_ptr<Kax::PdfDocument> Open() {
    return std::make_unique<Kax::PdfDocument>(QString::fromStdString(path_), QString(), nullptr);
  }
  // A document of the fixture in the mode, with settings of every kind away from their defaults.
  std::unique_ptr<Kax::PdfDocument> OpenEdited() {
    auto document = Open();
    // The options are a copy: changing them has no effect until SetConversionOptions hands them
    // back.
    Tolk::Options options = document->GetConversionDocument()->GetOptions();
    options.SetACADScale(3.5);
    document->SetConversionOptions(options);
    for (quint32 n = 1; n <= 2; ++n) static_cast<Kax::BasicConversionPage*>(document->GetPage(n))->SelectWholePage();
    Kax::Error err;
    document->ApplySpreadsheetSelection(&err);
    Kax::ProgressMonitor monitor(3);
    // Mode 2 gives page 2 a range of its own, so the edits below make it differ from page 1 and a
    // template has to carry two distinct ranges.
    document->ActivateCustomSpreadsheetMode(2, &monitor, &err);
    EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
    auto* page = static_cast<Kax::BasicConversionPage*>(document->GetPage(2));
    // Section 1 is the first table below the skipped strip. Mode, key and shift get three
    // different values, so a mix-up of two of them would show in the comparison.
    page->SetHorizontalLinesCalcParams(1, 2, 3, 4, &err);
    page->SetSplitMode(Kax::CEC::SplitMode2, &err);
    page->SetUseHeader(true, &err);
    // The setter takes a scene position, so engine position 30 is converted first. The page is not
    // turned, which is why y is the coordinate to take.
    page->SetHeaderPos(page->TolkPointToScenePoint(QPoint(0, 30)).y(), &err);
    page->SetShowLastFooter(true, &err);
    EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
    return document;
  }

  Velmora::Testing::ScratchFolder scratch_;
  std::string path_;
  SheetStandIn standIn_;
};

TEST_F(KaxTemplateTest, SavedTemplateLoadsIntoAFreshDocument) {
  const std::unique_ptr<Kax::PdfDocument> edited = OpenEdited();
  const QString file = QString::fromStdString((scratch_.Path() / "stock.tolkt").string());
  QSignalSpy saved(edited.get(), &Kax::BasicConversionDocument::CECTemplateSaved);
  Kax::ProgressMonitor monitor(3);
  Kax::Error err;
  edited->SaveCustomExcelTemplate(file, &monitor, &err);
  ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
  EXPECT_EQ(saved.count(), 1);
  // An extra check that the file is well-formed XML, made only where the tool is installed. The
  // redirect brings its messages into the failure text.
  if (Velmora::Testing::HaveTool("xmllint")) {
    int status = -1;
    const std::string out = RunCommand("xmllint --noout " + ShellQuote(file.toStdString()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
  }

  const std::unique_ptr<Kax::PdfDocument> fresh = Open();
  QSignalSpy loaded(fresh.get(), &Kax::BasicConversionDocument::CECTemplateLoaded);
  // The document was not put in the mode beforehand; loading the template is what enters it.
  fresh->LoadCustomExcelTemplate(file, &monitor, &err);
  ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_TRUE(fresh->IsInCustomSpreadsheetMode());
  // Covers ranges, header, footer, sections, row settings and column lines. The options, with
  // their changed scale, are not part of this text and are compared separately.
  EXPECT_EQ(SheetDescribe(*fresh->GetConversionDocument()), SheetDescribe(*edited->GetConversionDocument()));
  EXPECT_EQ(fresh->GetConversionDocument()->GetOptions(), edited->GetConversionDocument()->GetOptions());
}

TEST_F(KaxTemplateTest, RefusalsAndCancelsWriteNothing) {
  const std::unique_ptr<Kax::PdfDocument> edited = OpenEdited();
  QSignalSpy saved(edited.get(), &Kax::BasicConversionDocument::CECTemplateSaved);
  Kax::ProgressMonitor monitor(3);
  Kax::Error err;

  // An existing file is refused and kept as it was.
  const std::filesystem::path existing = scratch_.Path() / "existing.tolkt";
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // save looks at the file.
  std::ofstream(existing) << "keep";
  edited->SaveCustomExcelTemplate(QString::fromStdString(existing.string()), &monitor, &err);
  EXPECT_EQ(err.GetCode(), Kax::ERR_WRONG_PARAM);
  std::ifstream in(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");

  // A root of no known template format.
  const std::filesystem::path other = scratch_.Path() / "other.xml";
  std::ofstream(other) << "<Other Version=\"8.0\"/>";
  QSignalSpy loaded(edited.get(), &Kax::BasicConversionDocument::CECTemplateLoaded);
  edited->LoadCustomExcelTemplate(QString::fromStdString(other.string()), &monitor, &err);
  EXPECT_EQ(err.GetCode(), Kax::ERR_WRONG_FORMAT);
  EXPECT_EQ(loaded.count(), 0);

  // Cancelled before the engine call: no file, no signal.
  monitor.Cancel();
  const std::filesystem::path cancelled = scratch_.Path() / "cancelled.tolkt";
  edited->SaveCustomExcelTemplate(QString::fromStdString(cancelled.string()), &monitor, &err);
  // Cancelling is not an error. The variable still held the format error of the load above, so
  // this also shows that the save clears it.
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  // Counts from the start of the test, so it covers the refused save as well as the cancelled one.
  EXPECT_EQ(saved.count(), 0);
}

TEST_F(KaxTemplateTest, SignalsFromTheWorkerReachTheGuiThreadQueued) {
  const std::unique_ptr<Kax::PdfDocument> edited = OpenEdited();
  const QString file = QString::fromStdString((scratch_.Path() / "threads.tolkt").string());
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<std::thread::id> emitted, received;
  QObject receiver;
  // Connects each signal twice. The direct connection runs in whichever thread emits and records
  // it; the other has the receiver, which lives in the test's thread, as its context, so an
  // emission from another thread is queued to that thread's event loop.
  const auto watch = [&](auto signal) {
    QObject::connect(edited.get(), signal, edited.get(), [&] { emitted.push_back(std::this_thread::get_id()); },
                     Qt::DirectConnection);
    QObject::connect(edited.get(), signal, &receiver, [&] { received.push_back(std::this_thread::get_id()); });
  };
  watch(&Kax::BasicConversionDocument::CECTemplateSaved);
  watch(&Kax::BasicConversionDocument::CECTemplateLoaded);
  std::thread::id worker;
  std::thread run([&] {
    worker = std::this_thread::get_id();
    Kax::ProgressMonitor monitor(3);
    edited->SaveCustomExcelTemplate(file, &monitor);
    // Loads the file saved just before, so the expected order is one saved signal followed by one
    // loaded signal.
    edited->LoadCustomExcelTemplate(file, &monitor);
  });
  // Joining comes before any check: it makes the worker's writes to the emitted list and its
  // thread id visible here without a lock.
  run.join();
  EXPECT_EQ(emitted, (std::vector<std::thread::id>{worker, worker}));
  // The queued deliveries wait until this thread processes events, so nothing may have arrived
  // yet.
  EXPECT_TRUE(received.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(received, (std::vector<std::thread::id>{gui, gui}));
}

// Pages of the fixture turned by qpdf, each opened as a document.
class KaxTurnedPagesTest : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps the test body from running, so OpenTurned can count on the tool.
  void SetUp() override {
    if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
    SheetStartLibraries();
  }
  std::unique_ptr<Kax::PdfDocument> OpenTurned(const std::string& source, int rotation) {
    // The file is named by the rotation alone, which the search test relies on to find it again.
    // Two sources turned by the same angle in one test would overwrite each other.
    const std::string out = (scratch_.Path() / (std::to_string(rotation) + ".pdf")).string();
    int status = -1;
    // The plus sign makes the turn relative: it is added to whatever rotation the pages already
    // have.
    RunCommand("qpdf --rotate=+" + std::to_string(rotation) + " " + ShellQuote(source) + " " + ShellQuote(out),
               &status);
    EXPECT_EQ(status, 0);
    return std::make_unique<Kax::PdfDocument>(QString::fromStdString(out), QString(), nullptr);
  }
  Velmora::Testing::ScratchFolder scratch_;
};

// The scene position of engine position q across the engine page, and down it.
qint32 SheetAcross(Kax::BasicConversionPage& page, int rotation, std::int32_t q) {
  // On a page turned by 90 or 270 the engine's vertical axis runs along the scene's horizontal
  // one, so a position such as a section edge is read from x instead of y.
  const QPoint p = page.TolkPointToScenePoint(QPoint(0, q));
  return rotation == 90 || rotation == 270 ? p.x() : p.y();
}
// The same with the axes exchanged, for column lines: the engine's horizontal position is read
// from y when the page lies on its side.
qint32 SheetDown(Kax::BasicConversionPage& page, int rotation, std::int32_t q) {
  const QPoint p = page.TolkPointToScenePoint(QPoint(q, 0));
  return rotation == 90 || rotation == 270 ? p.y() : p.x();
}

TEST_F(KaxTurnedPagesTest, SectionLookupAndPositionsAtEveryRotation) {
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const std::unique_ptr<Kax::PdfDocument> document = OpenTurned(SheetKaxFixture("twotables.pdf"), rotation);
    auto& page = *static_cast<Kax::BasicConversionPage*>(document->GetPage(1));
    // Outside the mode the page has no sections.
    EXPECT_EQ(page.GetSectionIndexAt(0), ~quint64(0));
    document->GetConversionDocument()->CreateCSStructs(0);
    ASSERT_EQ(page.GetTolkRotation(), rotation);
    Kax::Error err;
    const auto across = [&](std::int32_t q) { return SheetAcross(page, rotation, q); };
    const auto down = [&](std::int32_t q) { return SheetDown(page, rotation, q); };
    const std::uint32_t height = page.GetTolkPage()->GetHeight(true);

    // A section edge, a column line, a row line and the header band set at scene positions.
    EXPECT_EQ(page.AddSection(across(200), &err), 1u);
    page.AddSection(across(400), &err);
    // Moves the edge from 200 to 210 and reads it back on both sides. The scene value alone could
    // hide an error that cancels out on the way back; the engine value of 210 pins the conversion
    // itself.
    page.SetSectionTopPos(1, across(210), &err);
    EXPECT_EQ(page.GetSectionTopPos(1), across(210));
    EXPECT_EQ(page.GetTolkPage()->GetSectTopPos(1), 210);
    page.AddVerticalLine(1, down(150), Kax::CEC::ColumnDefault, &err);
    EXPECT_EQ(page.GetVerticalLinePos(1, 1), down(150));
    EXPECT_EQ(page.GetTolkPage()->GetVertLinePos(1, 1), 150);
    page.SetHeaderPos(across(30), &err);
    EXPECT_EQ(page.GetHeaderPos(), across(30));
    EXPECT_EQ(page.GetTolkPage()->GetHeaderPos(), 30);
    Kax::ProgressMonitor monitor(3);
    page.EnableCustomHorizontalLines(&monitor, &err);
    page.AddHorizontalLine(1, across(300), &err);
    // Engine position 300 lies between the edges 210 and 400, hence section 1, where it is the
    // first row line.
    EXPECT_EQ(page.GetTolkPage()->GetHorLinePos(1, 0), 300);
    EXPECT_EQ(page.GetHorizontalLinePos(quint64(1), quint64(0)), across(300));
    EXPECT_TRUE(err.IsEmpty()) << err.GetCode();

    // Sections at 0, 210 and 400 of the engine page.
    const struct {
      std::int32_t q;
      quint64 section;
    } lookups[] = {{100, 0}, {300, 1}, {500, 2}, {static_cast<std::int32_t>(height) + 20, 3}};
    // Position 100 lies above the edge at 210 and gives section 0, 300 gives 1 and 500 gives 2.
    // Twenty units past the page the answer is 3, the number of sections, not the last index. The
    // added quarter makes the argument fractional.
    for (const auto& l : lookups) EXPECT_EQ(page.GetSectionIndexAt(across(l.q) + 0.25), l.section) << l.q;
  }
}

TEST_F(KaxTurnedPagesTest, SearchFindsHitsWherePopplerSeesThem) {
  if (!Tolk::Testing::HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  const std::string words = Tolk::Testing::DocumentFixture("words.pdf");
  for (int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    const std::unique_ptr<Kax::PdfDocument> document = OpenTurned(words, rotation);
    const std::string turned = (scratch_.Path() / (std::to_string(rotation) + ".pdf")).string();
    Kax::Error err;
    // Page and rectangle go in as the starting point and come out as the hit. The first call
    // starts on page 3 with an empty rectangle; the second starts from that hit and must move on
    // to page 5 instead of finding it again.
    quint32 page = 3;
    QRectF rect;
    for (quint32 expected : {3u, 5u}) {
      ASSERT_TRUE(document->Search(page, QStringLiteral("Gamma"), true, true, nullptr, rect, &err))
          << err.GetCode();
      EXPECT_EQ(page, expected);
      EXPECT_GE(rect.width(), 0);
      EXPECT_GE(rect.height(), 0);
      // Poppler's box of the word, in the page as shown, turned back into the scene.
      const auto found = Tolk::Testing::PdftotextWords(turned, expected);
      const auto word = std::find_if(found.begin(), found.end(), [](const auto& w) { return w.text == "Gamma"; });
      // The iterator is dereferenced for the box below, so a word poppler does not list has to end
      // the test here.
      ASSERT_NE(word, found.end());
      // The fixture's crop box starts at the origin: a page as shown from its top-left corner.
      const double top = document->GetPage(expected)->GetCropBox().y();
      // For the page turned by 90 a shown point (x, y) goes to (y, -x). The minus sign swaps the
      // limits of x, so xMax gives the upper edge: x from 100 to 112 and y from 40 to 90 become a
      // box from (40, -112) to (90, -100).
      const QRectF box = rotation == 0 ? QRectF(QPointF(word->xMin, top + word->yMin), QPointF(word->xMax, top + word->yMax))
                                       : QRectF(QPointF(word->yMin, -word->xMax), QPointF(word->yMax, -word->xMin));
      // The hit spans the word from side to side and lies inside poppler's box, which also
      // holds the font's descent below the engine's lower bound.
      EXPECT_NEAR(rect.left(), box.left(), 2);
      EXPECT_NEAR(rect.right(), box.right(), 2);
      EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(rect))
          << rect.x() << " " << rect.y() << " " << rect.width() << " " << rect.height();
    }
    // A miss leaves the caller's page and rectangle.
    const QRectF last = rect;
    // Continues from the hit on page 5 and must not wrap round to the one on page 3. Finding
    // nothing is reported by the return value alone, not as an error.
    EXPECT_FALSE(document->Search(page, QStringLiteral("Gamma"), true, true, nullptr, rect, &err));
    EXPECT_TRUE(err.IsEmpty());
    EXPECT_EQ(page, 5u);
    EXPECT_EQ(rect, last);
  }
}

TEST(KaxTablePreviewTest, CurrentPageAloneOrEveryPage) {
  KaxTestDocument document;
  for (int i = 0; i < 3; ++i) document.AddPage(QRectF(0, -792, 612, 792));
  // Page 2 has two rows and page 3 has one, while page 1 is left without a table, so the row count
  // tells which pages went into the model.
  static_cast<KaxTestPage*>(document.GetPage(2))->SetTablePreview({{"a", "b"}, {"c", "d"}});
  static_cast<KaxTestPage*>(document.GetPage(3))->SetTablePreview({{"e"}});
  QSignalSpy changed(&document, &Kax::BasicConversionDocument::TablePreviewChanged);
  // The model does not exist until the first refresh, so callers have to expect null.
  EXPECT_EQ(document.GetExcelPreviewModel(), nullptr);

  document.GetCustomSpreadsheetViewState()->limitPreviewToCurrentPage = true;
  document.RefreshTablePreview();
  Kax::ExcelPreviewModel* model = document.GetExcelPreviewModel();
  ASSERT_NE(model, nullptr);
  // The current page has no table here. The refresh still creates the model and sends its signal,
  // even though there are no rows to show.
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(changed.count(), 1);

  document.GetCustomSpreadsheetViewState()->limitPreviewToCurrentPage = false;
  document.RefreshTablePreview();
  // The second refresh fills the same model object again, so a pointer taken earlier stays valid.
  EXPECT_EQ(document.GetExcelPreviewModel(), model);
  // Two rows from page 2 and one from page 3; page 1 adds none.
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace
