/*
 * Checks which writer each Document conversion request reaches, by swapping the shared table of
 * writer entries for recorders that log the call and return canned results. A table of requests
 * pairs each call with its expected writer and output kind, and the tests run that table against
 * custom spreadsheet mode, page selection, temporary option overrides and errors thrown inside a
 * writer. Further tests cover clearing of token marks, the Excel automation kinds and the keeping
 * of default file extensions. The helpers that replace the table restore the earlier one in their
 * destructors, so nested helpers have to end in reverse order of creation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/writerentries.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// One writer call as the recorder saw it.
struct DispatchCall {
  // Left implicit so that the recorder can pass a braced list such as {"frame", kind, path}
  // straight to Record.
  DispatchCall(std::string writer_, std::int32_t kind_, std::u16string path_, std::u16string text_ = {})
      : writer(std::move(writer_)), kind(kind_), path(std::move(path_)), text(std::move(text_)) {}

  std::string writer;
  // Stays -1 for writers whose entry receives no kind: text, html and impress.
  std::int32_t kind = -1;
  std::u16string path;
  // The text as the writer received it, copied before the writer replaces it.
  std::u16string text;
  // The interval, pass flag and sections are filled in by the spreadsheet driver; for other
  // writers they keep these defaults.
  PageInterval interval;
  bool firstPass = true;
  SectionSet sections;
  // File name and numbers are set for image calls alone.
  std::u16string fileName;
  ImageNumbers numbers;
  // The document's options while the writer ran.
  Options options;
};

// Installs writers that record each call and run `during` inside it (a thrower, a marker),
// and puts the earlier table back when it goes.
class DispatchRecorder {
 public:
  // The entries capture this, so the recorder must stay at one address for as long as its table is
  // installed. The table starts from a default WriterEntries, not from a copy of the one it
  // replaces.
  DispatchRecorder() {
    WriterEntries entries;
    entries.documentWriter = [this](Document& d, std::int32_t kind, const std::u16string& path,
                                    ProgressMonitor*) {
      Record(d, {"document", kind, path});
    };
    entries.frameWriter = [this](Document& d, std::int32_t kind, const std::u16string& path,
                                 ProgressMonitor*) {
      Record(d, {"frame", kind, path});
    };
    entries.textWriter = [this](const std::u16string& path, std::u16string& text, Document& d,
                                ProgressMonitor*) {
      // The incoming text is recorded before it is overwritten. If `during` throws, the assignment
      // below is skipped and the caller's string stays as it was.
      Record(d, {"text", -1, path, text});
      text = u"converted";
    };
    entries.impressWriter = [this](const std::u16string& path, Document& d, ProgressMonitor*) {
      Record(d, {"impress", -1, path});
    };
    entries.htmlWriter = [this](const std::u16string& path, std::string& bytes, Document& d,
                                ProgressMonitor*) {
      DispatchCall call{"html", -1, path};
      // Widens byte by byte, without decoding, which is enough for the comparison with an empty
      // string.
      call.text = std::u16string(bytes.begin(), bytes.end());
      Record(d, call);
    };
    entries.imageWriter = [this](const std::u16string& folder, Document& d, const std::u16string& fileName,
                                 std::int32_t kind, const ImageNumbers& numbers, ProgressMonitor*) {
      DispatchCall call{"image", kind, folder};
      call.fileName = fileName;
      call.numbers = numbers;
      Record(d, call);
    };
    // Making a spreadsheet writer is counted apart from running it: a call is recorded when the
    // driver's conversion method runs, not here.
    entries.spreadsheetWriter = [this](Document& d) -> std::unique_ptr<SpreadsheetWriter> {
      ++writersMade;
      return std::make_unique<Driver>(*this, d);
    };
    // SetWriterEntries hands back the table it replaces, which the destructor reinstalls.
    previous_ = SetWriterEntries(std::move(entries));
  }
  ~DispatchRecorder() { SetWriterEntries(std::move(previous_)); }

  std::vector<DispatchCall> calls;
  // Runs inside the writer call, after the call has been recorded; it may change the document or
  // throw.
  std::function<void(Document&)> during;
  // Compared with writersDestroyed to show that a request releases the writer it obtained, also
  // when the conversion throws.
  int writersMade = 0;
  int writersDestroyed = 0;

 private:
  // Stands in for the spreadsheet writer. It keeps references to the recorder and the document, so
  // it must not outlive either.
  class Driver : public SpreadsheetWriter {
   public:
    Driver(DispatchRecorder& recorder, Document& document) : recorder_(recorder), document_(document) {}
    ~Driver() override { ++recorder_.writersDestroyed; }
    void Conversion_Excel_Auto21(ProgressMonitor*, const std::u16string& path, std::u16string& text,
                                 PreviewTable& table, std::int32_t kind, PageInterval interval,
                                 bool firstPass, SectionSet& sections) override {
      DispatchCall call("spreadsheet", kind, path, text);
      call.interval = interval;
      call.firstPass = firstPass;
      call.sections = sections;
      recorder_.Record(document_, std::move(call));
      // Fixed results that the two preview requests are expected to hand back to their callers.
      // They are set after Record, so a throwing `during` leaves the caller's text and table
      // untouched.
      text = u"a;b";
      table = {{u"a", u"b"}};
    }

   private:
    DispatchRecorder& recorder_;
    Document& document_;
  };

  // The order matters: options are captured while any override is in force, the call is stored
  // next, and `during` comes last. A throw from `during` therefore still leaves the call in the
  // list for the test to inspect.
  void Record(Document& document, DispatchCall call) {
    call.options = document.GetOptions();
    calls.push_back(std::move(call));
    if (during) during(document);
  }

  WriterEntries previous_;
};

// How a request responds to custom spreadsheet mode: kRefused fails while it is on, kRequiredOn
// fails while it is off, kAllowed runs either way. Both failures carry
// ERR_OBJ_NOT_SUPPORTED_OPERATION.
enum class DispatchMode { kRefused, kAllowed, kRequiredOn };
// When a missing selection gives ERR_NO_SELECTION: kRequired whatever the mode, kOutsideMode while
// custom spreadsheet mode is off, kNotChecked not at all.
enum class DispatchSelection { kRequired, kOutsideMode, kNotChecked };

// Filled by position in DispatchRequests, so a new field belongs at the end with a default;
// otherwise the existing rows shift. Rows may leave out the last two fields.
struct DispatchRequest {
  const char* name;
  DispatchMode mode;
  DispatchSelection selection;
  // Whether the layout kind (0 to 3) changes the writer or output kind.
  bool layouts;
  // Runs the request with layout kind `layout`.
  std::function<void(Document&, std::int32_t layout)> run;
  // The writer and output kind it must reach.
  std::function<std::pair<std::string, std::int32_t>(std::int32_t layout)> expect;
  // Options overridden for the writer's length: 0 none, 1 RotatedCharsToBkgrnd, 2 the drawing set.
  int overrides = 0;
  // The writer gets an empty path (output into a string).
  bool toString = false;
};

// Turns the literal into a std::string, so the result compares by content with the recorded writer
// name and kind.
std::pair<std::string, std::int32_t> DispatchTo(const char* writer, std::int32_t kind) {
  return {writer, kind};
}

const std::u16string kDispatchPath = u"/tmp/out.file";

// One row per request overload. Rows with `layouts` false ignore the layout argument and are
// expected to reach the same writer and kind whatever it is.
std::vector<DispatchRequest> DispatchRequests() {
  using M = DispatchMode;
  using S = DispatchSelection;
  return {
      {"ConvertToText (file)", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) { d.ConvertToText(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("text", -1); }},
      {"ConvertToText (string)", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) {
         std::u16string text;
         // This overload is expected to pass the writer an empty path and to return the writer's
         // replacement text, hence the last field of the row.
         d.ConvertToText(text, nullptr, 0);
         EXPECT_EQ(text, u"converted");
       },
       [](std::int32_t) { return DispatchTo("text", -1); }, 0, true},
      {"ConvertToRTF", M::kRefused, S::kRequired, true,
       [](Document& d, std::int32_t l) { d.ConvertToRTF(kDispatchPath, nullptr, l); },
       [](std::int32_t l) {
         // Layout 0 goes to the frame writer. Of the rest, 2 gives document kind 1, while 1 and 3
         // both give document kind 0.
         return l == 0 ? DispatchTo("frame", 0) : DispatchTo("document", l == 2 ? 1 : 0);
       }},
      {"ConvertToMSWordAuto", M::kRefused, S::kRequired, true,
       [](Document& d, std::int32_t l) { d.ConvertToMSWordAuto(kDispatchPath, nullptr, l); },
       [](std::int32_t l) {
         // Same split as RTF with other kinds: layout 0 is frame 2, layout 2 is document 5, and 1
         // and 3 are document 4.
         return l == 0 ? DispatchTo("frame", 2) : DispatchTo("document", l == 2 ? 5 : 4);
       }},
      {"ConvertToMSWord2007", M::kRefused, S::kRequired, true,
       [](Document& d, std::int32_t l) { d.ConvertToMSWord2007(kDispatchPath, nullptr, l); },
       [](std::int32_t l) { return DispatchTo("document", l == 1 ? 7 : 6); }},
      {"ConvertToOOoWriter", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) { d.ConvertToOOoWriter(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("document", 19); }, 1},
      {"ConvertToCSV", M::kAllowed, S::kOutsideMode, false,
       [](Document& d, std::int32_t) { d.ConvertToCSV(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("spreadsheet", 1); }},
      {"ConvertToCSVPreview", M::kRequiredOn, S::kNotChecked, false,
       [](Document& d, std::int32_t) {
         // Non-empty on purpose: the recorder must see "earlier" arrive at the writer, and the
         // caller must get "a;b" back in its place.
         std::u16string text = u"earlier";
         d.ConvertToCSVPreview(text, nullptr, {2, 3});
         EXPECT_EQ(text, u"a;b");
       },
       [](std::int32_t) { return DispatchTo("spreadsheet", 1); }, 0, true},
      {"ConvertToTablePreview", M::kRequiredOn, S::kNotChecked, false,
       [](Document& d, std::int32_t) {
         PreviewTable table;
         d.ConvertToTablePreview(table, nullptr, {2, 3});
         EXPECT_EQ(table, (PreviewTable{{u"a", u"b"}}));
       },
       [](std::int32_t) { return DispatchTo("spreadsheet", 6); }, 0, true},
      {"ConvertToMSExcelAuto", M::kAllowed, S::kOutsideMode, false,
       [](Document& d, std::int32_t) { d.ConvertToMSExcelAuto(kDispatchPath, nullptr, 0); },
       [](std::int32_t) { return DispatchTo("spreadsheet", 5); }},
      {"ConvertToMSExcel2007", M::kAllowed, S::kOutsideMode, false,
       [](Document& d, std::int32_t) { d.ConvertToMSExcel2007(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("spreadsheet", 4); }},
      {"ConvertToOOoCalc", M::kAllowed, S::kRequired, false,
       [](Document& d, std::int32_t) { d.ConvertToOOoCalc(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("spreadsheet", 2); }},
      // The layout kind stands for the two flags: DWG × 2 + RGB.
      {"ConvertToACAD", M::kRefused, S::kRequired, true,
       [](Document& d, std::int32_t l) {
         // Bit 1 of the layout becomes the first flag and bit 0 the second. Layout 2 sets just the
         // first and expects kind 8 + 2 = 10; layout 3 sets both and expects 11.
         d.ConvertToACAD(kDispatchPath, (l & 2) != 0, (l & 1) != 0, nullptr);
       },
       [](std::int32_t l) { return DispatchTo("document", 8 + l); }, 2},
      {"ConvertToMSPublisherAuto", M::kRefused, S::kRequired, true,
       [](Document& d, std::int32_t l) { d.ConvertToMSPublisherAuto(kDispatchPath, nullptr, l); },
       [](std::int32_t l) { return DispatchTo("document", l == 0   ? 14
                                                          : l == 1 ? 13
                                                                   : 12); }, 1},
      {"ConvertToMSPowerPointAuto", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) { d.ConvertToMSPowerPointAuto(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("document", 17); }, 1},
      {"ConvertToMSPowerPoint2007", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) { d.ConvertToMSPowerPoint2007(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("document", 18); }, 1},
      {"ConvertToOOoImpress", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) { d.ConvertToOOoImpress(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("impress", -1); }, 1},
      {"ConvertToImages", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) {
         // The 5 is the output kind. The seven numbers after it must arrive as ImageNumbers in the
         // same order: 1, 1, 150, 0, 0, 80, 25.
         d.ConvertToImages(kDispatchPath, u"page", nullptr, 5, 1, 1, 150, 0, 0, 80, 25);
       },
       [](std::int32_t) { return DispatchTo("image", 5); }},
      {"ConvertToHTML", M::kRefused, S::kRequired, false,
       [](Document& d, std::int32_t) { d.ConvertToHTML(kDispatchPath, nullptr); },
       [](std::int32_t) { return DispatchTo("html", -1); }, 1},
  };
}

// The user's options: each option a request overrides holds the value the override changes.
Options DispatchUserOptions(int overrides) {
  Options options;
  // Override set 1 turns this option on and set 2 turns it off, so it starts at the opposite:
  // false for set 1, true for set 2. Starting at the overridden value would hide a missing
  // override or a missing restore.
  options.SetRotatedCharsToBkgrnd(overrides == 2);
  options.SetSmartVectGr(true);
  options.SetLinesToRTF(false);
  options.SetImagesToBkgrnd(true);
  options.SetOCRMode(2);
  options.SetProcessHyperLinks(true);
  options.SetShadingTilingOn(true);
  // Neither override set touches image quality, so 55 has to reach the writer unchanged.
  options.SetImageQuality(55);
  return options;
}

// Computes what the writer should see from a copy of the user's options. Set 0 returns them
// unchanged. A new override in a request has to be added here and given an opposite starting value
// in DispatchUserOptions.
Options DispatchOverridden(Options options, int overrides) {
  if (overrides == 1) options.SetRotatedCharsToBkgrnd(true);
  if (overrides == 2) {
    options.SetSmartVectGr(false);
    options.SetLinesToRTF(true);
    options.SetImagesToBkgrnd(false);
    options.SetRotatedCharsToBkgrnd(false);
    options.SetOCRMode(3);
    options.SetProcessHyperLinks(false);
    options.SetShadingTilingOn(false);
  }
  return options;
}

// Tries each combination of mode, selection and layout: 2 × 3 × 4 = 24 runs for a request with
// layouts, 6 for one without. Document and recorder are new in each run, so counts start from
// zero.
TEST(DispatchTest, EveryRequestReachesItsWriterAfterItsChecks) {
  // kNoRectangles puts page 2 in the selection with an empty rectangle list. It must count as a
  // selection, so a refusal is expected for kAbsent alone.
  enum class Chosen { kAbsent, kNoRectangles, kRectangles };
  for (const DispatchRequest& request : DispatchRequests()) {
    for (const bool mode : {false, true}) {
      for (const Chosen chosen : {Chosen::kAbsent, Chosen::kNoRectangles, Chosen::kRectangles}) {
        for (std::int32_t layout = 0; layout < (request.layouts ? 4 : 1); ++layout) {
          SCOPED_TRACE(std::string(request.name) + (mode ? ", mode on" : ", mode off") + ", selection " +
                       std::to_string(static_cast<int>(chosen)) + ", layout " + std::to_string(layout));
          FixtureDocument document({{612, 792}, {612, 792}, {612, 792}});
          document.SetOptions(DispatchUserOptions(request.overrides));
          if (chosen == Chosen::kNoRectangles) document.SetSelection(2, {});
          if (chosen == Chosen::kRectangles) document.SelectPage(2);
          document.SetCustomSpreadsheetMode(mode);
          // Read back from the document, so the later comparisons use what it really holds.
          const Options before = document.GetOptions();
          DispatchRecorder recorder;

          std::int32_t refusal = 0;
          // The mode check comes before the selection check. With the mode on and nothing
          // selected, ConvertToRTF must report the unsupported operation, not the missing
          // selection.
          if ((request.mode == DispatchMode::kRefused && mode) ||
              (request.mode == DispatchMode::kRequiredOn && !mode)) {
            refusal = ERR_OBJ_NOT_SUPPORTED_OPERATION;
          } else if (chosen == Chosen::kAbsent &&
                     (request.selection == DispatchSelection::kRequired ||
                      (request.selection == DispatchSelection::kOutsideMode && !mode))) {
            refusal = ERR_NO_SELECTION;
          }
          EXPECT_EQ(CodeOf([&] { request.run(document, layout); }), refusal);
          // Holds for refused and completed requests alike: no override may remain after the call.
          EXPECT_EQ(document.GetOptions(), before);
          if (refusal != 0) {
            // A refusal has to come before any writer is run or even made.
            EXPECT_TRUE(recorder.calls.empty());
            EXPECT_EQ(recorder.writersMade, 0);
            continue;
          }
          // ASSERT rather than EXPECT, because calls[0] is read next.
          ASSERT_EQ(recorder.calls.size(), 1u);
          const DispatchCall& call = recorder.calls[0];
          EXPECT_EQ(std::make_pair(call.writer, call.kind), request.expect(layout));
          EXPECT_EQ(call.options, DispatchOverridden(before, request.overrides));
          // Also holds for requests that make no spreadsheet writer, as 0 equals 0.
          EXPECT_EQ(recorder.writersMade, recorder.writersDestroyed);
          // The two preview requests are the rows that need the mode on, so the mode field serves
          // to recognise them.
          const bool preview = request.mode == DispatchMode::kRequiredOn;
          EXPECT_EQ(call.path, request.toString ? u"" : kDispatchPath);
          if (call.writer == "spreadsheet") {
            // The recorded field defaults to true, so false proves the request passed it.
            EXPECT_FALSE(call.firstPass);
            EXPECT_EQ(call.sections, SectionSet{});
            EXPECT_EQ(call.interval, preview ? (PageInterval{2, 3}) : PageInterval{});
            // The CSV preview gets the caller's text; the others fresh empty ones.
            EXPECT_EQ(call.text, call.kind == 1 && preview ? u"earlier" : u"");
          }
          if (call.writer == "text" || call.writer == "html") {
            EXPECT_EQ(call.text, u"");
          }
          if (call.writer == "image") {
            EXPECT_EQ(call.fileName, u"page");
            EXPECT_EQ(call.numbers, (ImageNumbers{1, 1, 150, 0, 0, 80, 25}));
          }
        }
      }
    }
  }
}

// Each request runs once, with a selected page and the mode it needs, so that it gets past its
// checks and the error comes from the writer itself.
TEST(DispatchTest, AWriterErrorArrivesUnchangedAfterTheOverridesAreUndone) {
  for (const DispatchRequest& request : DispatchRequests()) {
    SCOPED_TRACE(request.name);
    FixtureDocument document({{612, 792}, {612, 792}, {612, 792}});
    document.SetOptions(DispatchUserOptions(request.overrides));
    document.SelectPage(1);
    document.SetCustomSpreadsheetMode(request.mode == DispatchMode::kRequiredOn);
    const Options before = document.GetOptions();
    DispatchRecorder recorder;
    // Distinctive values in each field show whether the request replaced or rewrapped the error on
    // its way out.
    recorder.during = [](Document&) {
      throw Error("Velmora::Tolk::SomeWriter::Write", ERR_MS_OFFICE_MISSING, 4242, 77, "no Office");
    };
    try {
      // Layout 3 is a valid choice for the rows with layouts; the others ignore it.
      request.run(document, 3);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCount(), 1);
      EXPECT_EQ(e.GetCode(), ERR_MS_OFFICE_MISSING);
      EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::SomeWriter::Write");
      EXPECT_EQ(e.GetLine(), 4242);
      EXPECT_EQ(e.GetSecondaryCode(), 77);
      EXPECT_EQ(e.GetDescription(), "no Office");
    }
    ASSERT_EQ(recorder.calls.size(), 1u);
    // The first check shows that the overrides were in force when the writer threw, the second
    // that unwinding took them back.
    EXPECT_EQ(recorder.calls[0].options, DispatchOverridden(before, request.overrides));
    EXPECT_EQ(document.GetOptions(), before);
    EXPECT_EQ(recorder.writersMade, recorder.writersDestroyed);
  }
}

TEST(DispatchTest, OnlyTheOverriddenOptionsGoBack) {
  // A writer that changes an option of the document's copy keeps its change; the overridden
  // option returns to the user's value.
  FixtureDocument document({{612, 792}});
  document.SelectPage(1);
  DispatchRecorder recorder;
  // The copy read here already contains the override, and SetOptions writes it back along with
  // quality 12. Restoring a full snapshot afterwards would lose the 12; restoring nothing would
  // leave RotatedCharsToBkgrnd on.
  recorder.during = [](Document& d) {
    Options changed = d.GetOptions();
    changed.SetImageQuality(12);
    d.SetOptions(changed);
  };
  document.ConvertToHTML(kDispatchPath, nullptr);
  EXPECT_FALSE(document.GetOptions().GetRotatedCharsToBkgrnd());
  EXPECT_EQ(document.GetOptions().GetImageQuality(), 12);
}

// Spreadsheet requests over a page of words: the driver draws the selected page and marks its
// selected tokens, as the real one does.
class DispatchMarkedTokensTest : public ::testing::Test {
 protected:
  // The page holds two words and the selection rectangle is meant to take in one of them. A count
  // of 1 therefore shows that marking took place and that it respected the selection.
  DispatchMarkedTokensTest() : document_({{612, 792}, {612, 792}}) {
    drawer_ = std::make_shared<WordDrawer>(
        &document_, std::map<std::uint32_t, std::vector<Word>>{
                        {1, {{"left", 72, 72, 100, 84, 1}, {"right", 400, 72, 440, 84, 1}}}});
    document_.SetDrawer(drawer_);
    document_.SetSelection(1, {{0, 792, 0, 300}});
    recorder_.during = [this](Document& d) {
      // Drawing comes first because marking works on the page's tokens. The count is saved at
      // once, since the request is expected to clear the marks before it returns. `fail_` is read
      // at call time, so a test can switch it between requests.
      drawer_->DrawThePage(1, 1, false, true, false, 3, nullptr);
      d.MarkAllSelectedTokens(0);
      marked_ = Marked();
      if (fail_) throw Error("Velmora::Tolk::PDF2Spreadsheet::Conversion_Excel_Auto21", ERR_FILE_SAVE, 1);
    };
  }

  // Walks the page's token list and adds each isSelected flag as 0 or 1. A page without a
  // tokenizer counts as 0.
  int Marked() {
    int marked = 0;
    const auto& analyser = document_.GetPage(1)->tokenizer;
    for (Token* t = analyser ? analyser->firstToken : nullptr; t; t = t->next) marked += t->isSelected;
    return marked;
  }

  // Declaration order matters: members go in reverse, so the recorder restores the writer table
  // first, and the drawer pointer held here goes before the document it refers to.
  FixtureDocument document_;
  std::shared_ptr<WordDrawer> drawer_;
  DispatchRecorder recorder_;
  int marked_ = 0;
  bool fail_ = false;
};

// All eight runs share one document, so marks left behind by one request could also disturb the
// count of the next.
TEST_F(DispatchMarkedTokensTest, MarksAreClearedAfterTheDriverAlsoWhenItFails) {
  const std::function<void()> requests[] = {
      [&] { document_.ConvertToCSV(kDispatchPath, nullptr); },
      [&] { document_.ConvertToMSExcel2007(kDispatchPath, nullptr); },
      [&] { document_.ConvertToOOoCalc(kDispatchPath, nullptr); },
      [&] { document_.ConvertToMSExcelAuto(kDispatchPath, nullptr, 0); },
  };
  for (const bool fail : {false, true}) {
    fail_ = fail;
    for (std::size_t i = 0; i < std::size(requests); ++i) {
      SCOPED_TRACE(std::to_string(i) + (fail ? " failing" : ""));
      // Reset so that a count from an earlier request cannot pass for this one if the driver does
      // not run.
      marked_ = 0;
      EXPECT_EQ(CodeOf(requests[i]), fail ? ERR_FILE_SAVE : 0);
      EXPECT_EQ(marked_, 1);
      EXPECT_EQ(Marked(), 0);
    }
  }
}

// Outside custom spreadsheet mode, kind 2 is rejected before a writer is made, and the error
// carries the rejected value as its secondary code.
TEST(DispatchTest, ExcelAutomationKinds) {
  FixtureDocument document({{612, 792}});
  document.SelectPage(1);
  DispatchRecorder recorder;
  try {
    document.ConvertToMSExcelAuto(kDispatchPath, nullptr, 2);
    ADD_FAILURE() << "kind 2 accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(e.GetSecondaryCode(), 2);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::Document::ConvertToMSExcelAuto");
  }
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(recorder.writersMade, 0);
  // Automatic tables: a first pass without a path, then the workbook, on one writer.
  document.ConvertToMSExcelAuto(kDispatchPath, nullptr, 1);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.writersMade, 1);
  EXPECT_TRUE(recorder.calls[0].firstPass);
  EXPECT_EQ(recorder.calls[0].path, u"");
  EXPECT_FALSE(recorder.calls[1].firstPass);
  EXPECT_EQ(recorder.calls[1].path, kDispatchPath);
  recorder.calls.clear();
  // In custom spreadsheet mode every kind is the one driver run.
  document.SetCustomSpreadsheetMode(true);
  // Kind 2, rejected above, is accepted here, and kind 1 loses its extra first pass: three
  // requests give three calls, not four.
  for (const std::int32_t kind : {0, 1, 2}) document.ConvertToMSExcelAuto(kDispatchPath, nullptr, kind);
  ASSERT_EQ(recorder.calls.size(), 3u);
  for (const DispatchCall& call : recorder.calls) EXPECT_EQ(call.kind, 5);
}

// Kept extensions outlive a single test, so they are cleared at the start, to ignore earlier
// answers, and at the end, to leave none for later tests.
TEST(DispatchTest, DefaultExtensionsWithoutOfficeApplications) {
  // No office application runs here: the save dialogs are offered the current formats.
  ClearDefaultExtensionsForTesting();
  EXPECT_EQ(Document::GetMSWordAutoDefDocExtension(), u"docx");
  EXPECT_EQ(Document::GetMSExcelAutoDefDocExtension(), u"xlsx");
  EXPECT_EQ(Document::GetMSPowerPointAutoDefDocExtension(), u"pptx");
  EXPECT_EQ(Document::GetMSPublisherAutoDefDocExtension(), u"pub");
  ClearDefaultExtensionsForTesting();
}

// Answers the Word query on cue, counting the calls.
class DispatchExtensionQuery {
 public:
  // Starts from the current table and replaces the Word query alone, so the other entries keep
  // their behaviour. Kept extensions are cleared after the swap, which makes the next request
  // reach the new query.
  explicit DispatchExtensionQuery(std::function<std::u16string()> answer) {
    WriterEntries entries = GetWriterEntries();
    // Takes `answer` by copy because the parameter ends with the constructor. The count goes up
    // before the answer runs, so a throwing query is counted too.
    entries.wordExtension = [this, answer] {
      ++asked;
      return answer();
    };
    previous_ = SetWriterEntries(std::move(entries));
    ClearDefaultExtensionsForTesting();
  }
  ~DispatchExtensionQuery() {
    // The old table goes back before the clearing, so a later request asks the restored query and
    // not this object.
    SetWriterEntries(std::move(previous_));
    ClearDefaultExtensionsForTesting();
  }
  // Atomic because the query may be reached from any of the threads a test starts.
  std::atomic<int> asked{0};

 private:
  WriterEntries previous_;
};

TEST(DispatchTest, ADefaultExtensionIsAskedOnceAndKept) {
  DispatchExtensionQuery query([] { return std::u16string(u"docx"); });
  constexpr int kThreads = 8;
  // Holds the threads until all eight have arrived, so that their first requests overlap as far as
  // possible.
  std::latch start(kThreads);
  std::vector<std::u16string> answers(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // `i` is captured by value because the loop goes on changing it. Each thread writes its own
    // element of a vector sized beforehand, so no lock is needed.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      answers[i] = Document::GetMSWordAutoDefDocExtension();
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::u16string& answer : answers) EXPECT_EQ(answer, u"docx");
  // Eight overlapping requests must lead to one query, and the later request below must be served
  // from the kept value.
  EXPECT_EQ(query.asked.load(), 1);
  EXPECT_EQ(Document::GetMSWordAutoDefDocExtension(), u"docx");
  EXPECT_EQ(query.asked.load(), 1);
  // Each application's extension is kept separately: the Word answer must not come back for
  // Publisher.
  EXPECT_EQ(Document::GetMSPublisherAutoDefDocExtension(), u"pub");
}

// A query that throws must leave nothing kept: the error reaches the caller, and the count rises
// to 1, 2 and 3 with the successive requests.
TEST(DispatchTest, AFailedDefaultExtensionIsAskedAgain) {
  DispatchExtensionQuery query([]() -> std::u16string {
    throw Error("Velmora::Tolk::PDF2Document::GetMSWordAutoDefDocExtension", ERR_MS_OFFICE_MISSING, 1);
  });
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(CodeOf([] { Document::GetMSWordAutoDefDocExtension(); }), ERR_MS_OFFICE_MISSING);
    EXPECT_EQ(query.asked.load(), i);
  }
  // The engine's own queries answer the current formats on a system without office applications.
  EXPECT_EQ(GetWriterEntries().excelExtension(), u"xlsx");
  EXPECT_EQ(GetWriterEntries().powerPointExtension(), u"pptx");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
