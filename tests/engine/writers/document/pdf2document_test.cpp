// The document writer's driver: request checks, modes and switches, the page loop with its
// progress, the failure mapping and what a failure leaves, and the automation and DWG outputs
// this system has none of.
#include "engine/writers/document/pdf2document.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "engine/base/error.h"
#include "engine/writers/document/automation/automation.h"
#include "engine/writers/document/automation/officecontrol.h"
#include "pdf/error.h"
#include "tests/engine/writers/document/recordingserver.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"
#include "textlib/error.h"

namespace Velmora::Tolk::Testing {

namespace {

// A document of `pages` letter pages, all selected, drawn from fixture tokens (two words a
// page in font 2).
struct DriverFixture {
  // The font is registered before the token lists are built because each token carries its id.
  // Options go in with the document, so a test must finish setting them before it constructs the
  // fixture.
  explicit DriverFixture(std::uint32_t pages, const Options& options = {})
      : document(std::vector<PageSpec>(pages, PageSpec{}), options) {
    font = AddFixtureFont(document, {});
    std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens;
    for (std::uint32_t p = 1; p <= pages; ++p) {
      // Pages count from 1, and the label is a single character made by adding the page number to
      // the code of '0': page 3 gives "P3". This holds for at most nine pages, since a tenth would
      // come out as a colon.
      tokens[p] = {{u"Page", font, 72, 90, 0, 100, 1}, {u"P" + std::u16string(1, char16_t(u'0' + p)), font, 110}};
    }
    // The drawer is given the address of this fixture's document, so a copied fixture would still
    // draw into the original one.
    drawer = std::make_shared<TokenDrawer>(&document, tokens);
    document.SetDrawer(drawer);
    document.SelectAllPages();
  }

  bool AnyTokenMarked() { return AnyTokenSelected(document); }

  FixtureDocument document;
  std::int32_t font = 0;
  std::shared_ptr<TokenDrawer> drawer;
};

// Runs a conversion and turns its failure into a plain number. A run that throws nothing gives 0,
// so comparing with an error code also fails when the conversion wrongly succeeds. `secondary` is
// written only when an ErrorChain is caught, and any other exception type passes through to the
// test framework.
std::int32_t DriverCode(const std::function<void()>& run, std::int64_t* secondary = nullptr) {
  try {
    run();
  } catch (const Platform::ErrorChain& e) {
    if (secondary) *secondary = e.GetSecondaryCode();
    return e.GetCode();
  }
  return 0;
}

// Answers every ProgID with an object that takes any call.
class DriverAnyApplication : public AutomationServer {
 public:
  // Every call answers a version text (Word's build among them).
  class Object : public DispatchObject {
   public:
    // Id, call kind and arguments are ignored, so a version query and any later call get the same
    // text.
    Variant Invoke(std::int32_t, CallKind, const std::vector<Variant>&) override { return Variant::Bstr(u"11.0"); }
  };
  std::shared_ptr<DispatchObject> CreateObject(const std::string& progId) override {
    created.push_back(progId);
    return std::make_shared<Object>();
  }
  std::vector<std::string> created;
};

// SaveToList fills four parallel lists; only the values are returned, which is enough to compare
// two snapshots of the same options.
std::vector<std::u16string> DriverOptionList(const Options& options) {
  std::vector<std::u16string> names, values;
  std::vector<bool> enabled, isDefault;
  options.SaveToList(names, values, enabled, isDefault, true);
  return values;
}

}  // namespace

class PDF2DocumentTest : public WriterEngineTest {};

TEST_F(PDF2DocumentTest, RequestChecks) {
  DriverFixture fixture(1);
  // The recorder is not passed to the converter, so it has to exist before the calls whose steps
  // it is to see.
  RecordingSteps steps;
  EXPECT_EQ(DriverCode([&] { PDF2Document(nullptr, 0, Wide("a.rtf"), nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(DriverCode([&] { PDF2Document(&fixture.document, 0, u"", nullptr); }), ERR_WRONG_PARAM);
  // The other tests show 0, 1, 4 to 14 and 17 to 19 as accepted modes. These six values are the
  // two gaps between them and the first value beyond each end.
  for (const std::int32_t mode : {2, 3, 15, 16, 20, -1})
    EXPECT_EQ(DriverCode([&] { PDF2Document(&fixture.document, mode, Wide("a.rtf"), nullptr); }), ERR_WRONG_PARAM)
        << mode;
  // The fixture selects all pages on construction, so the rejections above come from the
  // arguments. Only this last call, with otherwise valid arguments, meets an empty selection.
  fixture.document.ClearAllSelections();
  EXPECT_EQ(DriverCode([&] { PDF2Document(&fixture.document, 0, Wide("a.rtf"), nullptr); }), ERR_NO_SELECTION);
  // A rejected request must stop before any page is prepared or drawn.
  EXPECT_TRUE(steps.records.empty());
  EXPECT_TRUE(fixture.drawer->calls.empty());
}

TEST_F(PDF2DocumentTest, ModesAndSwitches) {
  // One conversion: its mode, its page count, the options to change, and the switch text the
  // recorder must have seen. `automation` marks the rows that need a server answering for Word.
  struct Case {
    std::int32_t mode;
    std::uint32_t pages;
    std::function<void(Options&)> set;
    std::string switches;
    bool automation = false;
  };
  const auto none = [](Options&) {};
  // The two page thresholds differ at their boundary. With the cleaning threshold at 2, two pages
  // still give pageAtATime=0 and three give 1, so the count must exceed it. With the disk
  // threshold at 3, two pages give diskBuffer=0 and three give 1, so reaching it is enough. Modes
  // 8, 9, 18 and 19 work on all pages together, and mode 18 leaves the disk buffer off even with
  // two pages at a threshold of 2.
  const Case cases[] = {
      {0, 1, none, "flowing=1 pageAtATime=1 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {1, 1, none, "flowing=0 pageAtATime=1 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {4, 1, [](Options& o) { o.SetNoWordAuto(true); },
       "flowing=1 pageAtATime=1 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {6, 1, none, "flowing=1 pageAtATime=1 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {7, 1, none, "flowing=0 pageAtATime=1 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {8, 1, none, "flowing=0 pageAtATime=0 diskBuffer=0 formFieldMode=1 wordAuto=0 formControls=0 discardOld=1"},
      {9, 1, none, "flowing=0 pageAtATime=0 diskBuffer=0 formFieldMode=1 wordAuto=0 formControls=0 discardOld=1"},
      {18, 1, none, "flowing=0 pageAtATime=0 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {19, 1, none, "flowing=0 pageAtATime=0 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      // Form fields: method 1 alone, then 2 with method 2 at 3 (the later rule wins for controls).
      {0, 1, [](Options& o) { o.SetFormConversionMethod1(1); },
       "flowing=1 pageAtATime=1 diskBuffer=0 formFieldMode=1 wordAuto=0 formControls=0 discardOld=0"},
      {0, 1, [](Options& o) { o.SetFormConversionMethod1(2); o.SetFormConversionMethod2(3); },
       "flowing=1 pageAtATime=1 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {4, 1, [](Options& o) { o.SetFormConversionMethod1(2); o.SetFormConversionMethod2(3); },
       "flowing=0 pageAtATime=1 diskBuffer=0 formFieldMode=2 wordAuto=1 formControls=1 discardOld=0", true},
      {5, 1, [](Options& o) { o.SetFormConversionMethod1(2); },
       "flowing=0 pageAtATime=1 diskBuffer=0 formFieldMode=1 wordAuto=1 formControls=0 discardOld=0", true},
      // Page at a time above the threshold only; the disk buffer from its threshold on.
      {0, 2, [](Options& o) { o.SetNumOfPagesToCleanTokVHLines(2); },
       "flowing=1 pageAtATime=0 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {0, 3, [](Options& o) { o.SetNumOfPagesToCleanTokVHLines(2); o.SetNumOfPagesToUseDiskBuf(3); },
       "flowing=1 pageAtATime=1 diskBuffer=1 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {0, 2, [](Options& o) { o.SetNumOfPagesToUseDiskBuf(3); },
       "flowing=1 pageAtATime=1 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {6, 2, [](Options& o) { o.SetNumOfPagesToUseDiskBuf(2); },
       "flowing=1 pageAtATime=1 diskBuffer=1 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
      {18, 2, [](Options& o) { o.SetNumOfPagesToUseDiskBuf(2); },
       "flowing=0 pageAtATime=0 diskBuffer=0 formFieldMode=3 wordAuto=0 formControls=0 discardOld=0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    Options options;
    c.set(options);
    DriverFixture fixture(c.pages, options);
    std::shared_ptr<AutomationServer> previous;
    // Modes 4 and 5 probe Word's version before writing, so the server must be in place before the
    // conversion starts. The former one is kept to be put back afterwards.
    if (c.automation) previous = SetAutomationServer(std::make_shared<DriverAnyApplication>());
    RecordingSteps steps;
    // The result code is dropped on purpose: only the switches matter here, and a later failure
    // does not change what was recorded. Raising `n` inside the call gives each case its own
    // output name, out1, out2 and so on, and the same number appears in the failure message.
    DriverCode([&] { PDF2Document(&fixture.document, c.mode, Wide("out" + std::to_string(++n)), nullptr); });
    if (c.automation) {
      SetAutomationServer(previous);
      ResetMSWordVersionCacheForTesting();
    }
    EXPECT_EQ(steps.seen, c.switches) << "mode " << c.mode << " case " << n;
    // Both output flags belong to the conversion and must be down again after it, whether it
    // finished or failed.
    EXPECT_FALSE(fixture.document.drawingOutput);
    EXPECT_FALSE(fixture.document.flowingTextOutput);
  }
}

TEST_F(PDF2DocumentTest, PageLoopOrderAndProgress) {
  Options options;
  // Three pages stay below the threshold of 5, so page at a time is off and all pages are analysed
  // in a pass of their own before the writing loop.
  options.SetNumOfPagesToCleanTokVHLines(5);
  DriverFixture fixture(3, options);
  RecordingMonitor monitor;
  bool flagsDuringConversion = false;
  // The flags are read from inside a step because they are cleared by the time the conversion
  // returns.
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           flagsDuringConversion = w.document->flowingTextOutput && !w.document->drawingOutput;
                           // Every page was drawn before the first page was written.
                           EXPECT_EQ(fixture.drawer->calls.size(), 3u);
                         }}});
  PDF2Document(&fixture.document, 0, Wide("loop.rtf"), &monitor);
  const std::vector<std::string> expected = {
      "preparePage 1",     "buildParagraphs 1", "placeBackground 1", "guardPage 1", "writePageText 1",
      "preparePage 2",     "buildParagraphs 2", "placeBackground 2", "guardPage 2", "writePageText 2",
      "preparePage 3",     "buildParagraphs 3", "placeBackground 3", "guardPage 3", "writePageText 3"};
  EXPECT_EQ(steps.Steps(), expected);
  // The last value is the form field mode, 3 for mode 0 when no form option is set.
  EXPECT_EQ(fixture.drawer->calls[0], (TokenDrawer::Call{1, true, 3}));
  // The first range is the analysis pass, three pages with two steps reported. The second is the
  // writing loop, four units a page: 3 x 4 = 12, with eleven steps reported before End. The final
  // unit of each range gets no step of its own.
  EXPECT_EQ(monitor.trace, (std::vector<std::string>{"Begin(0,3,0,2)", "P1", "P2", "End", "Begin(0,12,0,0)", "P1",
                                                     "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11",
                                                     "End"}));
  EXPECT_TRUE(flagsDuringConversion);
  EXPECT_FALSE(fixture.AnyTokenMarked());
  EXPECT_FALSE(fixture.document.flowingTextOutput);
  // The analyses stay for later conversions.
  EXPECT_TRUE(fixture.document.GetPage(1)->tokenizer);
}

TEST_F(PDF2DocumentTest, OnePageAndOcrProgress) {
  Options options;
  options.SetOCRMode(2);
  DriverFixture fixture(1, options);
  RecordingMonitor monitor;
  RecordingSteps steps;
  // One page: the analysis pass reports nothing; the page is drawn inside the loop.
  PDF2Document(&fixture.document, 0, Wide("one.rtf"), &monitor);
  // One page makes a range of 1 x 4 = 4 with three steps, by the same rule as in the longer runs.
  EXPECT_EQ(monitor.trace, (std::vector<std::string>{"Begin(0,4,0,0)", "M1", "P1", "P2", "P3", "End"}));
  ASSERT_EQ(fixture.drawer->calls.size(), 1u);

  // Two pages exceed the default cleaning threshold, so this run is page at a time and has no
  // separate analysis range either.
  DriverFixture two(2, options);
  RecordingMonitor monitor2;
  RecordingSteps steps2;
  PDF2Document(&two.document, 0, Wide("two.rtf"), &monitor2);
  // The range is 2 x 4 = 8 with seven steps. M1 comes once at the start of each page's work:
  // before P1 for the first page, and between P4 and P5 for the second.
  EXPECT_EQ(monitor2.trace, (std::vector<std::string>{"Begin(0,8,0,0)", "M1", "P1", "P2", "P3", "P4", "M1", "P5",
                                                      "P6", "P7", "End"}));
  // Page at a time: each page's analysis is let go after it is written.
  EXPECT_FALSE(two.document.GetPage(1)->tokenizer);
}

TEST_F(PDF2DocumentTest, DrawingsDiscardAndReset) {
  DriverFixture fixture(2);
  // Page 1 is drawn beforehand with form field mode 1, the same as mode 8 uses, so a second
  // drawing can only come from discarding old analyses and not from a differing field mode.
  fixture.document.GetDrawer()->DrawSelectedPage(1, true, false, nullptr, 1);
  ASSERT_EQ(fixture.drawer->calls.size(), 1u);
  RecordingSteps steps({{"writeDrawingPage", [&](PDF2Document& w) {
                           EXPECT_TRUE(w.document->drawingOutput);
                           EXPECT_FALSE(w.document->flowingTextOutput);
                         }}});
  PDF2Document(&fixture.document, 8, Wide("drawing"), nullptr);
  // The drawn page was drawn again, and no page keeps an analysis.
  EXPECT_EQ(fixture.drawer->calls.size(), 3u);
  EXPECT_FALSE(fixture.document.GetPage(1)->tokenizer);
  EXPECT_FALSE(fixture.document.GetPage(2)->tokenizer);
  // Drawings take copied page tokens instead of built paragraphs, and finishDrawings runs once,
  // after the last page.
  EXPECT_EQ(steps.Steps(), (std::vector<std::string>{"preparePage 1", "copyPageTokens 1", "placeBackground 1",
                                                     "writeDrawingPage 1", "preparePage 2", "copyPageTokens 2",
                                                     "placeBackground 2", "writeDrawingPage 2", "finishDrawings 2"}));

  // Not for a document output: the page's analysis is kept.
  Options options;
  // With the threshold at 5, page at a time is off, so nothing is released on that account.
  options.SetNumOfPagesToCleanTokVHLines(5);
  DriverFixture text(1, options);
  // Drawn with field mode 3, which mode 0 also uses, so the conversion can take over this analysis
  // and the call count stays at 1.
  text.document.GetDrawer()->DrawSelectedPage(1, true, false, nullptr, 3);
  RecordingSteps textSteps;
  PDF2Document(&text.document, 0, Wide("kept.rtf"), nullptr);
  EXPECT_EQ(text.drawer->calls.size(), 1u);
}

TEST_F(PDF2DocumentTest, FailuresLeaveNothing) {
  // `raise` throws from within the writing of a page; `code` and `secondary` are what the caller
  // must receive in its place.
  struct Case {
    std::string name;
    std::function<void()> raise;
    std::int32_t code;
    std::int64_t secondary;
  };
  // Errors from the engine and the two libraries keep their own code and secondary code. Standard
  // exceptions carry neither, so the driver assigns them, and it must tell bad_alloc and bad_cast
  // apart from the general case, since all three derive from std::exception.
  const Case cases[] = {
      {"engine", [] { throw Error("Velmora::Tolk::Somewhere", ERR_FILE_IO, 1, 77); }, ERR_FILE_IO, 77},
      {"pdf library", [] { throw Mosk::Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Somewhere", 1, 5); }, ERR_PDF_SYNTAX, 5},
      {"text library", [] { throw Fenn::Error(7, "Velmora::Fenn::Somewhere", 1, 8); }, 7, 8},
      {"memory", [] { throw std::bad_alloc(); }, ERR_NOT_ENOUGH_MEMORY, 3},
      {"cast", [] { throw std::bad_cast(); }, ERR_INCONSISTENCY, 0},
      {"other", [] { throw std::runtime_error("x"); }, ERR_UNKNOWN, 3},
  };
  for (const std::int32_t mode : {0, 6}) {
    for (const Case& c : cases) {
      Options options;
      // With a threshold of 1 the four pages go through the disk buffer, so a failure has a
      // temporary file to clean up.
      options.SetNumOfPagesToUseDiskBuf(1);
      DriverFixture fixture(4, options);
      RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                               if (w.IsRtfOutput() && w.pageNumber == 1) {
                                 EXPECT_TRUE(w.rtfBody.IsOnDisk());
                               }
                               // Failing on page 3 of 4 leaves two pages already written and one
                               // never reached, which is the state the cleanup must cope with.
                               if (w.pageNumber == 3) c.raise();
                             }}});
      // Starting at -1 keeps an untouched value from passing for the expected 0 of the bad cast
      // case.
      std::int64_t secondary = -1;
      const std::string name = "fail" + std::to_string(mode) + c.name;
      EXPECT_EQ(DriverCode([&] { PDF2Document(&fixture.document, mode, Wide(name), nullptr); }, &secondary), c.code)
          << c.name;
      if (mode == 0) {
        EXPECT_EQ(secondary, c.secondary) << c.name;
      }
      // Neither a partial output nor a temporary file may survive, and the document must be ready
      // for another conversion: no token marked and both flags down.
      EXPECT_FALSE(std::filesystem::exists(Path(name))) << c.name;
      EXPECT_TRUE(TempEntries().empty()) << c.name;
      EXPECT_FALSE(fixture.AnyTokenMarked()) << c.name;
      EXPECT_FALSE(fixture.document.flowingTextOutput) << c.name;
      EXPECT_FALSE(fixture.document.drawingOutput) << c.name;
    }
  }

  // A cancel through the monitor.
  DriverFixture fixture(3);
  RecordingMonitor monitor;
  // The flag is assigned on every page: false on page 1, true on page 2. The driver has to notice
  // it before page 3 is written, where the same line would set it back to false and the conversion
  // would run to its end.
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) { monitor.cancelled = w.pageNumber == 2; }}});
  EXPECT_EQ(DriverCode([&] { PDF2Document(&fixture.document, 0, Wide("cancelled.rtf"), &monitor); }), ERR_ABORTED);
  EXPECT_FALSE(std::filesystem::exists(Path("cancelled.rtf")));
  EXPECT_TRUE(TempEntries().empty());
  EXPECT_FALSE(fixture.AnyTokenMarked());

  // A drawing's analyses are reset after a failure too.
  DriverFixture drawing(2);
  // The throw comes on the first drawing page, so finishDrawings is never reached and the reset
  // has to happen on the failure path.
  RecordingSteps drawingSteps({{"writeDrawingPage", [](PDF2Document&) { throw std::bad_alloc(); }}});
  EXPECT_EQ(DriverCode([&] { PDF2Document(&drawing.document, 9, Wide("d"), nullptr); }), ERR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(drawing.document.GetPage(1)->tokenizer);
  EXPECT_FALSE(drawing.document.drawingOutput);
}

TEST_F(PDF2DocumentTest, NoOfficeNoDrawingKit) {
  struct Case {
    std::int32_t mode;
    std::int32_t code;
    const char* function;
  };
  // The names are compared as exact text and show which stage refused the request, so renaming or
  // moving one of these functions means changing the string here.
  const char* const driver = "Velmora::Tolk::PDF2Document::PDF2Document";
  const char* const wordProbe = "Velmora::Tolk::`anonymous-namespace'::GetMSWordMajorVersionNumber";
  const char* const publisher = "Velmora::Tolk::CreateDispatchPub";
  const char* const powerPoint = "Velmora::Tolk::`anonymous-namespace'::PptAppInitialization";
  // No automation server is installed in this test. Modes 4 and 5 stop at the Word version probe,
  // 12 to 14 at the publisher and 17 at PowerPoint, while 10 and 11 are refused by the driver
  // itself with a different code.
  for (const Case c : {Case{4, ERR_MS_OFFICE_MISSING, wordProbe}, Case{5, ERR_MS_OFFICE_MISSING, wordProbe},
                       Case{12, ERR_MS_OFFICE_MISSING, publisher}, Case{13, ERR_MS_OFFICE_MISSING, publisher},
                       Case{14, ERR_MS_OFFICE_MISSING, publisher}, Case{17, ERR_MS_OFFICE_MISSING, powerPoint},
                       Case{10, ERR_FEATURE_NOT_AVAILABLE, driver}, Case{11, ERR_FEATURE_NOT_AVAILABLE, driver}}) {
    Options options;
    // A value other than the default makes the before and after comparison meaningful: options
    // reset to their defaults would show up as a difference.
    options.SetNoColPars(true);
    DriverFixture fixture(2, options);
    const std::vector<std::u16string> before = DriverOptionList(fixture.document.GetOptions());
    RecordingSteps steps;
    // DriverCode is not used because the function name and the description are checked as well.
    // Reaching the line after the call means nothing was thrown, which is a failure in its own
    // right.
    try {
      PDF2Document(&fixture.document, c.mode, Wide("office"), nullptr);
      ADD_FAILURE() << c.mode;
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code) << c.mode;
      EXPECT_STREQ(e.GetFunction(), c.function);
      EXPECT_FALSE(e.GetDescription().empty());
    }
    // The refusal must come before any drawing, output file, temporary file or recorded step.
    EXPECT_TRUE(fixture.drawer->calls.empty()) << c.mode;
    EXPECT_FALSE(std::filesystem::exists(Path("office"))) << c.mode;
    EXPECT_TRUE(TempEntries().empty()) << c.mode;
    EXPECT_TRUE(steps.records.empty()) << c.mode;
    EXPECT_EQ(DriverOptionList(fixture.document.GetOptions()), before) << c.mode;
  }
  // Without Word automation mode 4 writes the RTF itself.
  Options options;
  options.SetNoWordAuto(true);
  DriverFixture fixture(1, options);
  RecordingSteps steps({{"writePageText", WriteTokensAsLines}});
  PDF2Document(&fixture.document, 4, Wide("word.rtf"), nullptr);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the file begins with the RTF header.
  EXPECT_EQ(Velmora::Testing::ReadFile(Path("word.rtf")).rfind("{\\rtf1", 0), 0u);
}

TEST_F(PDF2DocumentTest, WordReadsTheRtfFromATemporaryFile) {
  // Word's version is probed before any page is written; the flow itself is a stand-in here.
  auto server = std::make_shared<RecordingAutomationServer>(std::vector<std::string>{
      "active Word.Application -> none", "create Word.Application -> object 1", "invoke 1 47 get -> bstr:12.0",
      "invoke 1 1105 method i4:0 missing missing -> none"});
  // A version cached by an earlier test would let the driver skip the probe, and the scripted
  // replies would stay unused.
  ResetMSWordVersionCacheForTesting();
  std::shared_ptr<AutomationServer> previous = SetAutomationServer(server);
  DriverFixture fixture(2);
  std::string input;
  std::u16string inputPath;
  // The file is read inside the runWord step because that is the only time the test can see it.
  // The path is kept so that its removal can be checked afterwards.
  RecordingSteps steps({{"writePageText", WriteTokensAsLines}, {"runWord", [&](PDF2Document& w) {
                           inputPath = w.wordInputPath;
                           input = Velmora::Testing::ReadFile(std::filesystem::path(inputPath));
                         }}});
  PDF2Document(&fixture.document, 4, Wide("word.doc"), nullptr);
  SetAutomationServer(previous);
  ResetMSWordVersionCacheForTesting();
  // Every scripted exchange was used: no running Word found, one created, its version read as
  // 12.0, and the closing method called.
  EXPECT_EQ(server->Remaining(), 0u);
  EXPECT_EQ(input.rfind("{\\rtf1", 0), 0u);
  // The bookmark of page 2 shows that the input holds the later page too, not just the first.
  EXPECT_NE(input.find("{\\bkmkstart Pg2}"), std::string::npos);
  // The last brace closes the one opened by the header, so the file was complete before Word was
  // given it.
  EXPECT_TRUE(input.ends_with("\\sect\\sectd\\fs24\\sbknone}\r\n"));
  // The input is gone once Word is done; the output is Word's to write.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(inputPath)));
  EXPECT_TRUE(TempEntries().empty());
  // The runWord step is replaced here and writes nothing, so an output file could only have come
  // from the driver itself.
  EXPECT_FALSE(std::filesystem::exists(Path("word.doc")));
}

}  // namespace Velmora::Tolk::Testing
