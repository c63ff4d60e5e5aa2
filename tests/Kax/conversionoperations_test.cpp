// The document's conversion operations: what each hands the engine (through stand-in writers
// that record their calls), the AutoCAD options, the text buffer, the previews with their
// cancellation and lock, the option hand-over and the failures.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QVector>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/errortexts.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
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
using Kax::Testing::KaxLogWatch;
using Kax::Testing::KaxTestDocument;

// Every writer entry replaced by one that records its call as a line of text and then runs
// `action` (which may fill the text output or throw).
class ConvOpsRecorder {
 public:
  // Starts from the entries now installed and overwrites them one by one. The lambdas hold `this`,
  // so the recorder must stay at its address while they are installed.
  ConvOpsRecorder() {
    Tolk::WriterEntries entries = Tolk::GetWriterEntries();
    entries.documentWriter = [this](Tolk::Document&, std::int32_t kind, const std::u16string& path,
                                    Tolk::ProgressMonitor* progress) {
      Record("document " + std::to_string(kind), path, progress);
    };
    entries.frameWriter = [this](Tolk::Document&, std::int32_t kind, const std::u16string& path,
                                 Tolk::ProgressMonitor* progress) {
      Record("frames " + std::to_string(kind), path, progress);
    };
    entries.textWriter = [this](const std::u16string& path, std::u16string& text, Tolk::Document&,
                                Tolk::ProgressMonitor* progress) {
      Record("text", path, progress);
      // Set after Record(), so an action that throws leaves the engine's text untouched.
      text = u"converted text";
    };
    entries.impressWriter = [this](const std::u16string& path, Tolk::Document&,
                                   Tolk::ProgressMonitor* progress) { Record("impress", path, progress); };
    entries.htmlWriter = [this](const std::u16string& path, std::string&, Tolk::Document&,
                                Tolk::ProgressMonitor* progress) { Record("html", path, progress); };
    // A line such as "images 1 report.v2 01 0 800 0 85 1 [/tmp/out dir]" gives the kind, file
    // name, greyscale and index flags as two digits, resolution, height, width, quality, frame
    // delay and folder.
    entries.imageWriter = [this](const std::u16string& folder, Tolk::Document&,
                                 const std::u16string& fileName, std::int32_t kind,
                                 const Tolk::ImageNumbers& n, Tolk::ProgressMonitor* progress) {
      std::ostringstream what;
      what << "images " << kind << " " << Tolk::U16ToU8(fileName) << " " << int(n.greyscale)
           << int(n.htmlIndex) << " " << n.resolution << " " << n.height << " " << n.width << " "
           << int(n.quality) << " " << n.frameDelay;
      Record(what.str(), folder, progress);
    };
    // This entry is a factory: each request gets a new Sheet that reports to this recorder, so its
    // calls end up in the same list as the others.
    entries.spreadsheetWriter = [this](Tolk::Document&) -> std::unique_ptr<Tolk::SpreadsheetWriter> {
      return std::make_unique<Sheet>(*this);
    };
    entries.excelExtension = [this]() -> std::u16string {
      // There is no path and no monitor here, but both lists still get an entry, which keeps them
      // in step.
      Record("excel extension", u"", nullptr);
      return u"xlsx";
    };
    // Installing returns the previous set, which the destructor puts back.
    saved_ = Tolk::SetWriterEntries(std::move(entries));
    // Clears the default extensions known so far, so that the next question for one reaches the
    // recording entry above.
    Tolk::ClearDefaultExtensionsForTesting();
  }
  // Puts back the set found at construction, so recorders alive at the same time have to end in
  // reverse order. The extensions are cleared again so that the recorder's "xlsx" does not outlast
  // it.
  ~ConvOpsRecorder() {
    Tolk::SetWriterEntries(std::move(saved_));
    Tolk::ClearDefaultExtensionsForTesting();
  }
  // A copy would install nothing itself, yet its destructor would put the entries back a second
  // time.
  ConvOpsRecorder(const ConvOpsRecorder&) = delete;
  ConvOpsRecorder& operator=(const ConvOpsRecorder&) = delete;

  // One line per call, with monitors[i] belonging to calls[i]. Tests that clear only `calls` must
  // have finished with `monitors` first.
  std::vector<std::string> calls;
  std::vector<Tolk::ProgressMonitor*> monitors;
  // Runs inside the writer call, after the call was recorded. A test can look at the lock, cancel
  // the monitor or throw from there, and the call still counts.
  std::function<void()> action;

 private:
  // Nested, so that it may use the recorder's private Record(). It holds a plain reference, and
  // the recorder must outlive it.
  class Sheet : public Tolk::SpreadsheetWriter {
   public:
    explicit Sheet(ConvOpsRecorder& owner) : owner_(owner) {}
    void Conversion_Excel_Auto21(Tolk::ProgressMonitor* progress, const std::u16string& path,
                                 std::u16string& text, Tolk::PreviewTable& table, std::int32_t kind,
                                 Tolk::PageInterval interval, bool, Tolk::SectionSet&) override {
      // A preview of page 1 alone is recorded as "sheet 1 1-1 []": the kind, the page interval and
      // an empty path, since nothing goes to a file.
      owner_.Record("sheet " + std::to_string(kind) + " " + std::to_string(interval.first) + "-" +
                        std::to_string(interval.last),
                    path, progress);
      // Text and table are both filled whatever the kind, and also when the action has just
      // cancelled the monitor. A preview that keeps its old contents after a cancel has therefore
      // really dropped these results.
      text = u"a;b";
      // The rows differ in length on purpose: the preview has to keep the second row at one cell.
      table = {{u"a", u"b"}, {u"c"}};
    }

   private:
    ConvOpsRecorder& owner_;
  };

  // Records first and acts last. An exception from the action passes on through the writer to
  // whoever called it, just as a real writer's failure would.
  void Record(const std::string& what, const std::u16string& path, Tolk::ProgressMonitor* progress) {
    calls.push_back(what + " [" + Tolk::U16ToU8(path) + "]");
    monitors.push_back(progress);
    if (action) action();
  }

  Tolk::WriterEntries saved_;
};

class KaxConversionOpsTest : public ::testing::Test {
 protected:
  // Gives each test a document of three pages with page 1 selected. The selection matters because
  // converting with nothing selected is refused with ERR_NO_SELECTION.
  void SetUp() override {
    Kax::Testing::KaxUseScratchDataHome();
    engine_ = new Velmora::Tolk::Testing::FixtureDocument(std::vector<Velmora::Tolk::Testing::PageSpec>(3));
    engine_->SelectPage(1);
    // The fixture never deletes the engine document. It hands it to document_ and keeps the
    // pointer only to prepare and inspect it.
    document_.SetConversionDocument(engine_);
  }

  // Whether another thread can take the document's mutex now.
  bool OtherThreadLocks() {
    bool locked = false;
    std::thread other([&] {
      locked = document_.Mutex().try_lock();
      if (locked) document_.Mutex().unlock();
    });
    // The join comes before `locked` is read, so the thread has finished writing it.
    other.join();
    return locked;
  }

  // Gives every page a custom spreadsheet record of one section, skipped or not.
  void MakeSpreadsheetPages(const std::vector<bool>& skipped) {
    engine_->SetCustomSpreadsheetMode(true);
    for (std::uint32_t p = 1; p <= skipped.size(); ++p) {
      auto record = std::make_shared<Tolk::Page::CSData>(Tolk::PageRangeProps(false));
      auto section = std::make_shared<Tolk::Section>(0);
      // One vertical line makes one column, and its format alone decides whether the page counts
      // as skipped.
      section->VertLines = {Tolk::VertLine{0, skipped[p - 1] ? Tolk::kColumnSkip : Tolk::kColumnDefault, 0}};
      record->sections.push_back(section);
      engine_->GetPage(p)->csData = record;
    }
  }

  KaxTestDocument document_;
  Velmora::Tolk::Testing::FixtureDocument* engine_ = nullptr;
};

// Each operation beside the engine call it stands for: both must reach the writers alike, with
// the path in "/" form and the monitor's engine interface.
TEST_F(KaxConversionOpsTest, OperationsPassTheirRequestToTheEngine) {
  // The space and the second dot show that the path arrives whole, without being quoted or cut at
  // a dot.
  const QString path = QStringLiteral("/tmp/out dir/report.v2.out");
  const std::u16string wide = u"/tmp/out dir/report.v2.out";
  using KaxCall = std::function<void(KaxTestDocument&, Kax::ProgressMonitor*, Kax::Error*)>;
  using EngineCall = std::function<void(Tolk::Document&, Tolk::ProgressMonitor*)>;
  // `kax` calls the wrapper and `engine` makes the matching direct call. Running both against the
  // same recorder spares the table the expected text for each row.
  struct Case {
    const char* name;
    KaxCall kax;
    EngineCall engine;
  };
  // The lambdas hold `path` and `wide` by reference, and both outlive the loop that runs them. In
  // the AutoCAD rows the wrapper's leading 1, 1 stands for the engine's false, true, and 0, 0 for
  // true, false.
  std::vector<Case> cases = {
      {"ConvertToMSExcelAuto", [&](auto& d, auto* m, auto* e) { d.ConvertToMSExcelAuto(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToMSExcelAuto(wide, m, 0); }},
      {"ConvertToMSExcel2007", [&](auto& d, auto* m, auto* e) { d.ConvertToMSExcel2007(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToMSExcel2007(wide, m); }},
      {"ConvertToCSV", [&](auto& d, auto* m, auto* e) { d.ConvertToCSV(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToCSV(wide, m); }},
      {"ConvertToHTML", [&](auto& d, auto* m, auto* e) { d.ConvertToHTML(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToHTML(wide, m); }},
      {"ConvertToOOoImpress", [&](auto& d, auto* m, auto* e) { d.ConvertToOOoImpress(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToOOoImpress(wide, m); }},
      {"ConvertToOOoCalc", [&](auto& d, auto* m, auto* e) { d.ConvertToOOoCalc(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToOOoCalc(wide, m); }},
      {"ConvertToMSPowerPointAuto",
       [&](auto& d, auto* m, auto* e) { d.ConvertToMSPowerPointAuto(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToMSPowerPointAuto(wide, m); }},
      {"ConvertToMSPowerPoint2007",
       [&](auto& d, auto* m, auto* e) { d.ConvertToMSPowerPoint2007(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToMSPowerPoint2007(wide, m); }},
      {"ConvertToOOoWriter", [&](auto& d, auto* m, auto* e) { d.ConvertToOOoWriter(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToOOoWriter(wide, m); }},
      {"ConvertToText", [&](auto& d, auto* m, auto* e) { d.ConvertToText(path, m, e); },
       [&](auto& d, auto* m) { d.ConvertToText(wide, m); }},
      {"ConvertToACAD DXF",
       [&](auto& d, auto* m, auto* e) { d.ConvertToACAD(path, 1, 1, 0, 1, 0, 0, false, 1, m, e); },
       [&](auto& d, auto* m) { d.ConvertToACAD(wide, false, true, m); }},
      {"ConvertToACAD DWG",
       [&](auto& d, auto* m, auto* e) { d.ConvertToACAD(path, 0, 0, 0, 1, 0, 0, false, 1, m, e); },
       [&](auto& d, auto* m) { d.ConvertToACAD(wide, true, false, m); }},
  };
  // `mode` is captured by value in these rows, because the loop variable is gone by the time the
  // cases run. The other captures stay references.
  for (const std::int32_t mode : {0, 1, 2}) {
    cases.push_back({"ConvertToMSWordAuto",
                     [&, mode](auto& d, auto* m, auto* e) { d.ConvertToMSWordAuto(path, m, mode, e); },
                     [&, mode](auto& d, auto* m) { d.ConvertToMSWordAuto(wide, m, mode); }});
    cases.push_back({"ConvertToMSWordRTF",
                     [&, mode](auto& d, auto* m, auto* e) { d.ConvertToMSWordRTF(path, m, mode, e); },
                     [&, mode](auto& d, auto* m) { d.ConvertToRTF(wide, m, mode); }});
    cases.push_back({"ConvertToMSPublisherAuto",
                     [&, mode](auto& d, auto* m, auto* e) { d.ConvertToMSPublisherAuto(path, m, mode, e); },
                     [&, mode](auto& d, auto* m) { d.ConvertToMSPublisherAuto(wide, m, mode); }});
    // This operation is compared for modes 0 and 1 only.
    if (mode < 2) {
      cases.push_back({"ConvertToMSWord2007",
                       [&, mode](auto& d, auto* m, auto* e) { d.ConvertToMSWord2007(path, m, mode, e); },
                       [&, mode](auto& d, auto* m) { d.ConvertToMSWord2007(wide, m, mode); }});
    }
  }
  Kax::ProgressMonitor monitor(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case, so its lists hold only that case's calls and the real entries
    // are back before the next one is made.
    ConvOpsRecorder recorder;
    bool lockedDuring = true;
    // The && keeps one failed look from being covered by a later good one. A case that reaches no
    // writer leaves the flag true, so the flag speaks only for calls that happened.
    recorder.action = [&] { lockedDuring = lockedDuring && !OtherThreadLocks(); };
    // Filled in advance: a success has to clear the old error, not merely leave it alone.
    Kax::Error err(Kax::ERR_FILE_IO, "stale", 1);
    c.kax(document_, &monitor, &err);
    // Copied, because the same recorder is emptied and used again for the direct call.
    const std::vector<std::string> kaxCalls = recorder.calls;
    for (Tolk::ProgressMonitor* m : recorder.monitors) EXPECT_EQ(m, monitor.GetTolkProgressMonitor());
    EXPECT_TRUE(lockedDuring);
    recorder.calls.clear();
    // The lock check applies to the wrapper's call only, so the direct call runs without it.
    recorder.action = nullptr;
    std::int32_t engineCode = 0;
    // The engine reports a failure by throwing where the wrapper fills its Error. Code 0 stands
    // for "nothing thrown", so both results can be compared below.
    try {
      c.engine(*engine_, monitor.GetTolkProgressMonitor());
    } catch (const Tolk::Error& e) {
      engineCode = e.GetCode();
    }
    EXPECT_EQ(kaxCalls, recorder.calls);
    // The writers the plain outputs reach, as the path arrives there.
    const std::string name = c.name;
    // The comparison above would also pass with two empty lists. These fixed texts show that a
    // writer was reached and what path it got.
    if (name == "ConvertToText") {
      EXPECT_EQ(kaxCalls, std::vector<std::string>{"text [" + Tolk::U16ToU8(wide) + "]"});
    }
    if (name == "ConvertToHTML") {
      EXPECT_EQ(kaxCalls, std::vector<std::string>{"html [" + Tolk::U16ToU8(wide) + "]"});
    }
    if (name == "ConvertToOOoImpress") {
      EXPECT_EQ(kaxCalls, std::vector<std::string>{"impress [" + Tolk::U16ToU8(wide) + "]"});
    }
    // Both sides must agree on success, and after a failure the wrapper's code has to be the
    // mapped engine code.
    EXPECT_EQ(err.IsEmpty(), engineCode == 0) << err.GetCode();
    if (engineCode != 0) {
      EXPECT_EQ(err.GetCode(), Kax::MapTolkErrorCode(engineCode));
    }
  }
}

TEST_F(KaxConversionOpsTest, PictureOperationsPassFolderBaseNameAndTheirNumbers) {
  // Only the last extension is cut off: the writer must get the folder "/tmp/out dir" and the file
  // name "report.v2".
  const QString path = QStringLiteral("/tmp/out dir/report.v2.png");
  struct Case {
    const char* name;
    std::function<void(KaxTestDocument&, Kax::ProgressMonitor*)> run;
    std::string call;
  };
  // One file or one per page changes the kind: 3 or 2 for GIF, 5 or 4 for TIFF. In the JPEG row,
  // height 800 and quality 85 arrive as "0 800 0 85"; formats that take no quality or frame delay
  // pass 1 for it.
  const Case cases[] = {
      {"BMP", [&](auto& d, auto* m) { d.ConvertToBMP(path, m, true, false, 150, 0, 0); },
       "images 0 report.v2 10 150 0 0 1 1 [/tmp/out dir]"},
      {"JPEG", [&](auto& d, auto* m) { d.ConvertToJPEG(path, m, false, true, 0, 800, 0, 85); },
       "images 1 report.v2 01 0 800 0 85 1 [/tmp/out dir]"},
      {"GIF one file", [&](auto& d, auto* m) { d.ConvertToGIF(path, m, true, false, false, 0, 0, 640, 30); },
       "images 3 report.v2 00 0 0 640 1 30 [/tmp/out dir]"},
      {"GIF per page", [&](auto& d, auto* m) { d.ConvertToGIF(path, m, false, false, false, 72, 0, 0, 30); },
       "images 2 report.v2 00 72 0 0 1 30 [/tmp/out dir]"},
      {"TIFF one file", [&](auto& d, auto* m) { d.ConvertToTIFF(path, m, true, true, true, 96, 0, 0); },
       "images 5 report.v2 11 96 0 0 1 1 [/tmp/out dir]"},
      {"TIFF per page", [&](auto& d, auto* m) { d.ConvertToTIFF(path, m, false, false, false, 96, 0, 0); },
       "images 4 report.v2 00 96 0 0 1 1 [/tmp/out dir]"},
      {"PNG", [&](auto& d, auto* m) { d.ConvertToPNG(path, m, false, false, 300, 0, 0); },
       "images 6 report.v2 00 300 0 0 1 1 [/tmp/out dir]"},
  };
  Kax::ProgressMonitor monitor(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvOpsRecorder recorder;
    c.run(document_, &monitor);
    // Fatal, since the next line reads the first monitor.
    ASSERT_EQ(recorder.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(recorder.monitors[0], monitor.GetTolkProgressMonitor());
  }
  // Without a monitor the engine gets none.
  ConvOpsRecorder recorder;
  document_.ConvertToPNG(path, nullptr, false, false, 300, 0, 0);
  ASSERT_EQ(recorder.monitors.size(), 1u);
  EXPECT_EQ(recorder.monitors[0], nullptr);
}

TEST_F(KaxConversionOpsTest, AutoCadOptionsAreWrittenInOrderAndStaySet) {
  ConvOpsRecorder recorder;
  Kax::Error err;
  // The four leading numbers are format, palette, units and line width, followed by x, y, merge
  // and scale. Units 1 turns millimetres off, and width 1 turns zero-width lines on.
  document_.ConvertToACAD(QStringLiteral("/tmp/a.dxf"), 1, 1, 1, 1, 12.5, -3.25, true, 2.5, nullptr, &err);
  EXPECT_TRUE(err.IsEmpty());
  const Tolk::Options& options = engine_->GetOptions();
  EXPECT_FALSE(options.GetACADUnitsMM());
  EXPECT_TRUE(options.GetZeroWidthForACADLines());
  EXPECT_EQ(options.GetTransitionX(), 12.5);
  EXPECT_EQ(options.GetTransitionY(), -3.25);
  EXPECT_TRUE(options.GetMergeConsecLinesToPolyLine());
  EXPECT_EQ(options.GetACADScale(), 2.5);
  EXPECT_EQ(recorder.calls.size(), 1u);

  // A scale below 1e-6 stops the operation before the conversion; the options before it stay.
  recorder.calls.clear();
  // Every option differs from the first call, so the checks can tell which ones were written
  // before the refusal. The scale comes last, so it alone keeps the 2.5 set earlier.
  document_.ConvertToACAD(QStringLiteral("/tmp/a.dxf"), 1, 1, 0, 0, 7, 8, false, 1e-7, nullptr, &err);
  EXPECT_EQ(err.GetCode(), Kax::ERR_OUT_OF_RANGE);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(engine_->GetOptions().GetACADUnitsMM());
  EXPECT_FALSE(engine_->GetOptions().GetZeroWidthForACADLines());
  EXPECT_EQ(engine_->GetOptions().GetTransitionX(), 7);
  EXPECT_EQ(engine_->GetOptions().GetTransitionY(), 8);
  EXPECT_FALSE(engine_->GetOptions().GetMergeConsecLinesToPolyLine());
  EXPECT_EQ(engine_->GetOptions().GetACADScale(), 2.5);
}

TEST_F(KaxConversionOpsTest, FailuresFillTheErrorAndOneLogLine) {
  ConvOpsRecorder recorder;
  QString text = QStringLiteral("kept");
  Kax::Error err;
  // A success first: it shows that the recorder's text reaches the buffer, so "kept" in the
  // failing rounds below means the buffer was left alone.
  document_.ConvertToTextBuffer(text, nullptr, &err);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(text, QStringLiteral("converted text"));

  // `code` is the error the application must see: an engine error keeps its meaning, and a thrown
  // value of another type becomes ERR_UNKNOWN.
  struct Thrower {
    const char* name;
    std::function<void()> raise;
    std::int32_t code;
  };
  const Thrower throwers[] = {
      {"engine", [] { throw Tolk::Error("Velmora::Tolk::Writer", Tolk::ERR_FILE_CREATE, 12); },
       Kax::ERR_FILE_CREATE},
      {"int", [] { throw 5; }, Kax::ERR_UNKNOWN},
  };
  for (const Thrower& t : throwers) {
    SCOPED_TRACE(t.name);
    recorder.action = t.raise;
    // Made anew for each round before the failing calls, so NewText() holds only the lines of this
    // round.
    KaxLogWatch log;
    if (!log.Found()) GTEST_SKIP() << "the log of this process is written elsewhere";
    text = QStringLiteral("kept");
    document_.ConvertToTextBuffer(text, nullptr, &err);
    EXPECT_EQ(err.GetCode(), t.code);
    EXPECT_EQ(text, QStringLiteral("kept"));
    // A thrown int carries no place of origin, so the error names the wrapper's own method and a
    // line in it.
    if (t.code == Kax::ERR_UNKNOWN) {
      EXPECT_STREQ(err.GetFunction(), "Velmora::Kax::BasicConversionDocument::ConvertToTextBuffer");
      EXPECT_GT(err.GetLine(), 0);
    }
    // A second operation fails the same way, which shows that the handling is not tied to the text
    // buffer.
    document_.ConvertToPNG(QStringLiteral("/tmp/p.png"), nullptr, false, false, 72, 0, 0, &err);
    EXPECT_EQ(err.GetCode(), t.code);
    const std::string lines = log.NewText();
    std::size_t count = 0;
    // Each comparison adds 0 or 1, so this counts line ends. Two failed operations must give
    // exactly two lines.
    for (const char c : lines) count += c == '\n';
    EXPECT_EQ(count, 2u) << lines;
  }
  // Nothing selected: the engine's own refusal.
  recorder.action = nullptr;
  // With the action removed the recorder would let the call through, so this error can only come
  // from the check of the selection.
  engine_->ClearAllSelections();
  document_.ConvertToPNG(QStringLiteral("/tmp/p.png"), nullptr, false, false, 72, 0, 0, &err);
  EXPECT_EQ(err.GetCode(), Kax::ERR_NO_SELECTION);
}

TEST_F(KaxConversionOpsTest, PreviewsHoldTheLockAndKeepResultsWhenCancelled) {
  ConvOpsRecorder recorder;
  // Page 1 has a normal column and pages 2 and 3 are skipped, which serves both the filled and the
  // empty preview below.
  MakeSpreadsheetPages({false, true, true});
  Kax::ProgressMonitor monitor(1);
  bool lockedDuring = true;
  recorder.action = [&] { lockedDuring = lockedDuring && !OtherThreadLocks(); };

  QString text = QStringLiteral("old");
  Kax::Error err;
  // The same page is asked for as text and then as a table. The two requests differ only in the
  // kind the writer gets, 1 here and 6 for the table.
  document_.ConvertToCsvPreview(text, {1, 1}, &monitor, &err);
  EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
  EXPECT_EQ(text, QStringLiteral("a;b"));
  QVector<QVector<QString>> table{{QStringLiteral("old")}};
  document_.ConvertToTablePreview(table, {1, 1}, &monitor, &err);
  EXPECT_TRUE(err.IsEmpty()) << err.GetCode();
  EXPECT_EQ(table,
            (QVector<QVector<QString>>{{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}}));
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"sheet 1 1-1 []", "sheet 6 1-1 []"}));
  EXPECT_TRUE(lockedDuring);
  for (Tolk::ProgressMonitor* m : recorder.monitors) EXPECT_EQ(m, monitor.GetTolkProgressMonitor());

  // A range whose pages are all skipped leaves the engine uncalled and the preview empty.
  recorder.calls.clear();
  // Unlike a cancelled run, which keeps the old contents, a range with nothing to show has to
  // empty the table.
  document_.ConvertToTablePreview(table, {2, 3}, &monitor, &err);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(table.isEmpty());

  // Cancelled during the engine's run, or before it: the outputs stay.
  table = {{QStringLiteral("old")}};
  text = QStringLiteral("old");
  // The first preview reaches the writer and is cancelled there. The monitor stays cancelled, so
  // the second one stops before the writer, and only one call is recorded for the two.
  recorder.action = [&] { monitor.Cancel(); };
  document_.ConvertToCsvPreview(text, {1, 1}, &monitor, &err);
  document_.ConvertToTablePreview(table, {1, 1}, &monitor, &err);
  EXPECT_EQ(text, QStringLiteral("old"));
  EXPECT_EQ(table, QVector<QVector<QString>>{{QStringLiteral("old")}});
  EXPECT_EQ(recorder.calls.size(), 1u);

  // Outside the mode the engine refuses the previews.
  Kax::ProgressMonitor fresh(1);
  engine_->SetCustomSpreadsheetMode(false);
  recorder.action = nullptr;
  document_.ConvertToCsvPreview(text, {1, 1}, &fresh, &err);
  EXPECT_EQ(err.GetCode(), Kax::ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(text, QStringLiteral("old"));
}

TEST_F(KaxConversionOpsTest, OptionsAndTheSpreadsheetExtension) {
  ConvOpsRecorder recorder;
  // TolkOptions is shared by the whole process. LoadConversionOptions() must carry its value into
  // the engine's options, and the scale is set to 1 again after the check.
  Kax::TolkOptions::Instance().SetACADScale(4.5);
  Kax::Error err(Kax::ERR_FILE_IO, "stale", 1);
  document_.LoadConversionOptions(&err);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(engine_->GetOptions().GetACADScale(), 4.5);
  Kax::TolkOptions::Instance().SetACADScale(1);

  Tolk::Options options;
  // Here the options come from the object handed over, not from the shared instance, so the 4.5
  // loaded before has to give way to 3.
  options.SetACADScale(3);
  document_.SetConversionOptions(options);
  EXPECT_EQ(engine_->GetOptions().GetACADScale(), 3);

  // Called without a document. The answer must come from the recorder's entry, asked exactly once.
  EXPECT_EQ(KaxTestDocument::GetMSExcelAutoDefDocExtension(&err), QStringLiteral("xlsx"));
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"excel extension []"});
}

// The whole road over a real PDF: the selection reaches the engine and the pictures of the
// selected page are written where the path says, named after its base name.
TEST(KaxConversionOpsPdfTest, SelectedPageBecomesPictures) {
  // The local static runs the start-up once per process, even when the test is repeated, and
  // before the first PdfDocument is made.
  static const bool started = [] {
    Velmora::Mosk::DAL::Initialize({Velmora::Testing::Paths::Data()}, "", nullptr, 1, 3, 6, false);
    return true;
  }();
  (void)started;
  Kax::Testing::KaxUseScratchDataHome();
  const Velmora::Testing::ScratchFolder scratch;
  const std::filesystem::path folder = scratch.Path();
  Kax::PdfDocument document(
      QString::fromStdString(
          (std::filesystem::path(Velmora::Testing::Paths::TestData()) / "kax" / "pagesizes.pdf").string()),
      QString(), nullptr);
  document.SelectPage(2);
  Kax::Error err;
  // Hands the selected pages to the engine, so it must come after SelectPage() and before the
  // first conversion.
  document.ApplyConversionSelection(&err);
  ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
  Kax::ProgressMonitor monitor(1);
  document.ConvertToPNG(QString::fromStdString((folder / "shot.png").string()), &monitor, false, true, 72, 0,
                        0, &err);
  ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
  // The page number is added to the base name, giving "shot_2.png". At 72 dots per inch one PDF
  // point becomes one pixel, so the page measures 576 by 360 points. A missing file would give a
  // null image and fail the size check too.
  EXPECT_EQ(QImage(QString::fromStdString((folder / "shot_2.png").string())).size(), QSize(576, 360));
  EXPECT_TRUE(std::filesystem::exists(folder / "shot.htm"));
  EXPECT_FALSE(std::filesystem::exists(folder / "shot_1.png"));
  // One file for all selected pages, in greyscale and without an index page. The resolution and
  // width are 0, so the height of 100 pixels sets the size.
  document.ConvertToTIFF(QString::fromStdString((folder / "all.tif").string()), &monitor, true, true, false,
                         0, 100, 0, &err);
  ASSERT_TRUE(err.IsEmpty()) << err.GetCode();
  // Needs the tiffinfo tool on the machine. It prints a picture's height as "Image Length".
  const std::string info =
      Velmora::Testing::RunCommand("tiffinfo " + Velmora::Testing::ShellQuote(folder / "all.tif"));
  EXPECT_NE(info.find("Image Length: 100"), std::string::npos) << info;
  // The same file again: the engine's refusal comes back as the application's error.
  document.ConvertToTIFF(QString::fromStdString((folder / "all.tif").string()), &monitor, true, true, false,
                         0, 100, 0, &err);
  EXPECT_EQ(err.GetCode(), Kax::ERR_FILE_SAVE);
}

}  // namespace
