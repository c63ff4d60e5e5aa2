// Flowing paragraphs: fixture chains written by the flowing writer into the RTF of a one-page
// conversion, checked on the text and on the vertical state the writer carries from line to
// line.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/layout/rowcolumn.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/engine/writers/document/officereplay.h"
#include "tests/common/rtfscan.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// One token of a chain: text, box and line, its column within the paragraph's line.
struct FlowingTokenDef {
  std::u16string text;
  float left = 72;
  float baseline = 100;
  std::int32_t line = 1;
  std::int32_t column = 1;
  float right = 0;
  // The line's baseline when it differs from the token's; 0: the token's.
  std::int32_t lineBaseline = 0;
  std::int32_t font = 2;
};

struct FlowingOutcome {
  std::string rtf;
  std::int32_t targetY = 0;
  std::int32_t currentY = 0;
  std::int32_t lastLineY = 0;
  double carriedDescent = 0;
  bool frameMode = false;
  bool suppressNextPar = false;
  float firstLeft = 0;
  std::string returned;
};

using FlowingSetup = std::function<void(PDF2Document&, std::vector<std::unique_ptr<Token>>&)>;

// The chain of `defs`, selected and linked in order.
std::vector<std::unique_ptr<Token>> FlowingChain(const std::vector<FlowingTokenDef>& defs) {
  std::vector<std::unique_ptr<Token>> tokens;
  for (const FlowingTokenDef& d : defs) {
    WriterTokenDef def;
    def.text = d.text;
    def.font = d.font;
    def.left = d.left;
    def.top = d.baseline - 10;
    def.baseline = d.baseline;
    def.right = d.right;
    def.line = d.line;
    tokens.emplace_back(MakeFixtureToken(def));
    Token& t = *tokens.back();
    t.isSelected = true;
    t.columnIndex = d.column;
    if (d.lineBaseline != 0) t.linePosition = d.lineBaseline;
    if (tokens.size() > 1) {
      t.previous = tokens[tokens.size() - 2].get();
      t.previous->next = &t;
    }
  }
  return tokens;
}

// The writer as a fresh page leaves it before the chain's paragraph (the first token written,
// all positions 0, margins and the text top 0, paragraph group 0), then what `setup` changes.
void FlowingStart(PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens, const FlowingSetup& setup) {
  w.rtfBody.Clear();
  w.marginLeft = w.marginRight = w.marginTop = w.pageTopOffset = 0;
  w.targetY = w.currentY = w.lastLineY = 0;
  w.carriedDescent = 0;
  w.currentParagraphGroup = 0;
  w.firstTokenWritten = tokens.front().get();
  CalcParagraphBounds(w.paragraphBounds, tokens.front().get());
  if (setup) setup(w, tokens);
}

// A one-page document in the fixture fonts (2 Liberation Serif, 3 Times New Roman, both 12).
struct FlowingDocument {
  explicit FlowingDocument(const Options& options) : document({PageSpec{}}, options) {
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
    document.SelectAllPages();
    AddFixtureFont(document, {u"Liberation Serif", 12});
    AddFixtureFont(document, {u"Times New Roman", 12});
  }
  FixtureDocument document;
};

// Writes the paragraph of `tokens` from its first token and answers what it left.
FlowingOutcome FlowingRun(PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens, bool variant,
                          std::int32_t publisher = 0, std::int32_t presentation = 0) {
  FlowingOutcome outcome;
  Token* last = w.WriteFlowingParagraph(tokens.front().get(), variant, publisher, presentation, false);
  outcome.rtf = w.rtfBody.MemoryText();
  EXPECT_EQ(Velmora::Testing::RtfControlWordReport(outcome.rtf), "");
  outcome.targetY = w.targetY;
  outcome.currentY = w.currentY;
  outcome.lastLineY = w.lastLineY;
  outcome.carriedDescent = w.carriedDescent;
  outcome.frameMode = w.frameMode;
  outcome.suppressNextPar = w.suppressNextPar;
  outcome.firstLeft = tokens.front()->left;
  outcome.returned = last ? U16ToU8(last->text) : "none";
  // The chain is the test's: the writer must not keep it.
  w.firstTokenWritten = nullptr;
  return outcome;
}

// Links the tokens into one paragraph of group 0, measures its bounds and writes it from the
// first token with the writer state `setup` leaves (a fresh page: the first token written, all
// positions 0). Margins and the text top are 0.
FlowingOutcome FlowingWrite(const std::filesystem::path& out, const Options& options,
                            const std::vector<FlowingTokenDef>& defs, const FlowingSetup& setup = {},
                            bool variant = false) {
  FlowingDocument fixture(options);
  FlowingOutcome outcome;
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           std::vector<std::unique_ptr<Token>> tokens = FlowingChain(defs);
                           FlowingStart(w, tokens, setup);
                           outcome = FlowingRun(w, tokens, variant);
                         }}});
  PDF2Document(&fixture.document, 0, U8ToU16(out.string()), nullptr);
  return outcome;
}

// The three outputs through automation: Publisher with a box per token (layout 2) or the page's
// story (layout 3), and PowerPoint. Each replays in a conversion of its application whose page
// steps are left out; the test creates the page's shapes or story itself.
struct FlowingOfficeOutput {
  const char* transcripts;
  std::int32_t mode;
  std::int32_t publisher;
  std::int32_t presentation;
};
constexpr FlowingOfficeOutput kFlowingOfficeOutputs[] = {
    {"flowing-publisher2.txt", 13, 2, 0}, {"flowing-publisher3.txt", 13, 3, 0}, {"flowing-powerpoint.txt", 17, 0, 2}};

FlowingOutcome FlowingReplay(OfficeTranscripts& transcripts, const std::string& name, const std::filesystem::path& out,
                             const FlowingOfficeOutput& output, const std::vector<FlowingTokenDef>& defs,
                             const FlowingSetup& setup = {}, const Options& options = {}) {
  FlowingOutcome outcome;
  transcripts.Replay(name, [&] {
    FlowingDocument fixture(options);
    RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                             std::vector<std::unique_ptr<Token>> tokens = FlowingChain(defs);
                             FlowingStart(w, tokens, setup);
                             if (output.presentation == 2) {
                               w.powerPointShapes.shapes.ReleaseDispatch();
                               ASSERT_TRUE(w.powerPointShapes.shapes.CreateDispatch("PowerPointShapes"));
                             } else if (output.publisher == 2) {
                               ASSERT_TRUE(w.publisherShapes.shapes.CreateDispatch("PublisherShapes"));
                             } else {
                               ASSERT_TRUE(w.publisherShapes.textRange.CreateDispatch("PublisherStory"));
                             }
                             outcome = FlowingRun(w, tokens, false, output.publisher, output.presentation);
                           }}});
    try {
      PDF2Document(&fixture.document, output.mode, U8ToU16(out.string()), nullptr);
    } catch (const Error& e) {
      ADD_FAILURE() << e.GetFunction() << " " << e.GetCode() << " " << e.GetDescription();
    }
  });
  return outcome;
}

// The line properties written, in order: "li sb sl fi" per line, "empty li sl" per empty line.
std::vector<std::string> FlowingLines(const std::string& rtf) {
  std::vector<std::string> lines;
  static const std::regex property(R"(\\li(-?\d+)\\sb(-?\d+)\\sl-(\d+)\\slmult0(\\fi(-?\d+) |\\par\\pard))");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), property); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[5].matched)
      lines.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[5].str());
    else
      lines.push_back("empty " + m[1].str() + " " + m[3].str());
  }
  return lines;
}

// Sets the state of a line written above, on the same page: current y, no descent carried.
FlowingSetup FlowingAfter(std::int32_t currentY) {
  return [currentY](PDF2Document& w, std::vector<std::unique_ptr<Token>>&) {
    w.firstTokenWritten = nullptr;
    w.currentY = currentY;
  };
}

// The rows of the vertical placement: a 12-point line (size 24 half points: line height 276
// twips, 228 above the baseline, at least 216) whose baseline lies at y 100 (target 2000
// twips), with the line properties and the vertical state RTF leaves.
struct FlowingVerticalCase {
  const char* name;
  std::vector<FlowingTokenDef> tokens;
  FlowingSetup setup;
  std::vector<std::string> lines;
  std::int32_t targetY, currentY, lastLineY;
  double carriedDescent;
};

const std::vector<FlowingVerticalCase>& FlowingVerticalCases() {
  static const std::vector<FlowingVerticalCase> cases = {
      // The page's first paragraph carries 41 twips: 2000 - 228 - 41 - 6 x 276.
      {"first paragraph", {{u"Alpha"}}, {},
       {"empty 1440 276", "empty 1440 276", "empty 1440 276", "empty 1440 276", "empty 1440 276", "empty 1440 276",
        "1440 75 276 0"},
       2000, 2000, 1656, 48},
      {"elsewhere", {{u"Alpha"}}, FlowingAfter(0),
       {"empty 1440 276", "empty 1440 276", "empty 1440 276", "empty 1440 276", "empty 1440 276", "empty 1440 276",
        "1440 116 276 0"},
       2000, 2000, 1656, 48},
      {"gap of one line height", {{u"Alpha"}}, FlowingAfter(1496), {"1440 276 276 0"}, 2000, 2000, 1496, 48},
      {"one twip more", {{u"Alpha"}}, FlowingAfter(1495), {"empty 1440 276", "1440 1 276 0"}, 2000, 2000, 1771, 48},
      // An overlap that shrinking to 0.9 of the size cannot absorb pushes the line down.
      {"overlap 1", {{u"Alpha"}}, FlowingAfter(1823), {"1440 0 216 0"}, 2001, 2001, 1823, 216 * 4.0 / 23},
      {"overlap 299", {{u"Alpha"}}, FlowingAfter(2121), {"1440 0 216 0"}, 2299, 2299, 2121, 216 * 4.0 / 23},
      {"overlap 300", {{u"Alpha"}}, FlowingAfter(2122), {"1440 0 216 0"}, 2000, 2122, 2122, 216 * 4.0 / 23},
      {"shrunk only", {{u"Alpha"}}, FlowingAfter(1773), {"1440 1 274 0"}, 2000, 2000, 1773, 274 * 4.0 / 23},
      // A raised line: the target is its line's baseline, the height takes in the shift.
      {"baseline shift", {{u"Alpha", 72, 100, 1, 1, 0, 103}}, FlowingAfter(0),
       {"empty 1440 322", "empty 1440 322", "empty 1440 322", "empty 1440 322", "empty 1440 322", "1440 184 322 0"},
       2060, 2060, 1610, 56},
      // Two lines: the second line's space before measured from the first's target.
      {"two lines", {{u"Alpha", 72, 100, 1}, {u"Beta", 90, 120, 2}}, FlowingAfter(1496),
       {"1440 276 276 0", "1440 124 276 360"}, 2400, 2400, 2000, 48},
  };
  return cases;
}

// The rows of frames and baseline shifts: texts present and absent in RTF, and whether the
// page went over to frames; whether the row is replayed through Publisher and PowerPoint too
// (not the variant modes, which are the word processors' alone, nor a frame 2000 points down,
// which would fill the story with empty lines).
struct FlowingFrameCase {
  const char* name;
  std::vector<FlowingTokenDef> tokens;
  FlowingSetup setup;
  bool variant;
  std::vector<std::string> present;
  std::vector<std::string> absent;
  bool frameMode;
  bool replayed = true;
};

const std::vector<FlowingFrameCase>& FlowingFrameCases() {
  // A page wide enough to hold the token where it stands.
  const auto frame = [](PDF2Document& w, std::vector<std::unique_ptr<Token>>&) {
    w.frameMode = true;
    w.pageWidth = 5000;
  };
  static const std::vector<FlowingFrameCase> cases = {
      // Footer zone from y 772: a line there that does not share the line above switches to
      // frames; every later token is a frame of its own.
      {"footer zone frames", {{u"Body", 72, 700, 1}, {u"Foot", 72, 785, 2}, {u"note", 120, 785, 2}}, {}, false,
       {"\\par\\pard\\qj\\pvpg\\phpg\\posx1440\\posy15500\\absw1840 ", "\\posx2400\\posy15500\\absw880 "},
       {"\\tx"}, true},
      {"footer zone flowing", {{u"Body", 72, 770, 1}, {u"Foot", 72, 785, 2}}, {}, false, {"\\sl-276"}, {"\\posx"},
       false},
      {"capped frame", {{u"Far", 2000, 2000, 1}}, frame, false, {"\\posx31680\\posy31680\\absw0 "}, {}, true, false},
      {"variant", {{u"One", 72, 100, 1}, {u"Two", 120, 100, 1}}, {}, true,
       {"\\par\\pard\\qj\\pvpg\\phpg\\posx1440\\posy1800\\absw0 ", "\\posx2400\\posy1800\\absw0 "}, {"\\sl-"}, false,
       false},
      {"shift of one half point", {{u"Alpha", 72, 100.5f, 1, 1, 0, 101}}, FlowingAfter(1496), false, {"\\up0 "},
       {"\\dn", "\\up1"}, false},
      {"shift of ten", {{u"Alpha", 72, 100, 1, 1, 0, 105}}, FlowingAfter(1496), false, {"\\up0 "}, {"\\up10"}, false},
      {"raised six", {{u"Alpha", 72, 100, 1, 1, 0, 103}}, FlowingAfter(0), false, {"\\up6 "}, {"\\up0"}, false},
      // Characters whose font index has no record count with the token's own size (20 points).
      {"no font record", {{u"Alpha", 72, 100, 1, 1, 0, 0, 99}},
       [](PDF2Document&, std::vector<std::unique_ptr<Token>>& tokens) { tokens[0]->averageHeight = 20; }, false,
       {"\\sl-460\\slmult0"}, {}, false},
      // A lowering by 8 half points is limited to a fifth of 24.
      {"lowered", {{u"Alpha", 72, 100, 1, 1, 0, 96}}, FlowingAfter(0), false, {"\\dn4 "}, {"\\dn8", "\\up"}, false},
  };
  return cases;
}

// Rows of single lines: their chains and writer states.
struct FlowingLineCase {
  const char* name;
  std::vector<FlowingTokenDef> tokens;
  FlowingSetup setup;
};

// A token past the page's right edge (612).
const FlowingLineCase kFlowingOverflow{"overflow", {{u"Edge", 600, 100, 1, 1, 630}}, {}};
// Later tokens of a line at tab stops of their own.
const FlowingLineCase kFlowingTabs{
    "tabs", {{u"One", 72, 100, 1}, {u"Two", 200, 100, 1, 2}, {u"Three", 300, 100, 1, 3}}, {}};
// A token within 2 points of its predecessor, in a later column and in the first.
const FlowingLineCase kFlowingBlank{"blank", {{u"One", 72, 100, 1, 1, 90}, {u"Two", 91.5f, 100, 1, 2}}, {}};
const FlowingLineCase kFlowingFirstColumn{
    "first column", {{u"One", 72, 100, 1, 1, 90}, {u"Two", 91.5f, 100, 1, 1}}, {}};
// A trailing dot leader.
const FlowingLineCase kFlowingLeader{"leader", {{u"Chapter", 72, 100, 1}},
                                     [](PDF2Document&, std::vector<std::unique_ptr<Token>>& tokens) {
                                       tokens[0]->leaderEnd = 400;
                                     }};
// The paragraph ends at a token of another group.
const FlowingLineCase kFlowingEnded{"ended", {{u"One", 72, 100, 1}, {u"Two", 72, 120, 2}, {u"Three", 72, 140, 3}},
                                    [](PDF2Document&, std::vector<std::unique_ptr<Token>>& tokens) {
                                      tokens[2]->blockIndex = 1;
                                    }};

}  // namespace

class FlowingTest : public WriterEngineTest {};

TEST_F(FlowingTest, VerticalPlacement) {
  int n = 0;
  for (const FlowingVerticalCase& c : FlowingVerticalCases()) {
    const FlowingOutcome o = FlowingWrite(Path("v" + std::to_string(++n) + ".rtf"), {}, c.tokens, c.setup);
    EXPECT_EQ(FlowingLines(o.rtf), c.lines) << c.name << "\n" << o.rtf;
    EXPECT_EQ(o.targetY, c.targetY) << c.name;
    EXPECT_EQ(o.currentY, c.currentY) << c.name;
    EXPECT_EQ(o.lastLineY, c.lastLineY) << c.name;
    EXPECT_NEAR(o.carriedDescent, c.carriedDescent, 1e-9) << c.name;
    EXPECT_FALSE(o.frameMode) << c.name;
  }
}

TEST_F(FlowingTest, FramesAndShifts) {
  int n = 0;
  for (const FlowingFrameCase& c : FlowingFrameCases()) {
    const FlowingOutcome o =
        FlowingWrite(Path("f" + std::to_string(++n) + ".rtf"), {}, c.tokens, c.setup, c.variant);
    for (const std::string& text : c.present) EXPECT_NE(o.rtf.find(text), std::string::npos) << c.name << " " << text << "\n" << o.rtf;
    for (const std::string& text : c.absent) EXPECT_EQ(o.rtf.find(text), std::string::npos) << c.name << " " << text << "\n" << o.rtf;
    EXPECT_EQ(o.frameMode, c.frameMode) << c.name;
  }
}

TEST_F(FlowingTest, OverflowTabsBlanksAndLeaders) {
  // The token moves left by the excess and 0.1.
  EXPECT_FLOAT_EQ(FlowingWrite(Path("o1.rtf"), {}, kFlowingOverflow.tokens).firstLeft, 582.1f);
  const FlowingOutcome refused = FlowingWrite(Path("o2.rtf"), {}, kFlowingOverflow.tokens,
                                              [](PDF2Document&, std::vector<std::unique_ptr<Token>>& tokens) {
                                                // A predecessor outside the chain ending at 590.
                                                static Token before;
                                                before.right = 590;
                                                tokens[0]->previous = &before;
                                              });
  EXPECT_FLOAT_EQ(refused.firstLeft, 600.0f);

  // Later tokens of a line: tab stops inserted into the line's properties.
  const FlowingOutcome tabs = FlowingWrite(Path("o3.rtf"), {}, kFlowingTabs.tokens);
  EXPECT_NE(tabs.rtf.find("\\fi0\\tx4000\\tx6000 "), std::string::npos) << tabs.rtf;
  EXPECT_EQ(tabs.returned, "none");
  // In a later column within 2 points of its predecessor: a blank; in the first column a tab.
  const FlowingOutcome blank = FlowingWrite(Path("o4.rtf"), {}, kFlowingBlank.tokens);
  EXPECT_EQ(blank.rtf.find("\\tx"), std::string::npos) << blank.rtf;
  EXPECT_EQ(blank.rtf.find("\\tab"), std::string::npos) << blank.rtf;
  EXPECT_NE(blank.rtf.find("One \\up0 "), std::string::npos) << blank.rtf;
  const FlowingOutcome firstColumn = FlowingWrite(Path("o5.rtf"), {}, kFlowingFirstColumn.tokens);
  EXPECT_NE(firstColumn.rtf.find("\\tx1830 "), std::string::npos) << firstColumn.rtf;
  // A trailing dot leader: a dotted stop at its end and a tab after the text.
  const FlowingOutcome leader = FlowingWrite(Path("o6.rtf"), {}, kFlowingLeader.tokens, kFlowingLeader.setup);
  EXPECT_NE(leader.rtf.find("\\fi0\\tldot\\tx8000 "), std::string::npos) << leader.rtf;
  EXPECT_NE(leader.rtf.find("Chapter\\expndtw0\\charscalex100\\tab "), std::string::npos) << leader.rtf;

  // The writer answers the token before the one that ended the paragraph.
  const FlowingOutcome ended = FlowingWrite(Path("o7.rtf"), {}, kFlowingEnded.tokens, kFlowingEnded.setup);
  EXPECT_EQ(ended.returned, "Two");
  EXPECT_EQ(ended.rtf.find("Three"), std::string::npos);

  // A paragraph mark suppressed by the table writer is left out once.
  const FlowingOutcome suppressed =
      FlowingWrite(Path("o8.rtf"), {}, {{u"One", 72, 100, 1}, {u"Two", 72, 120, 2}},
                   [](PDF2Document& w, std::vector<std::unique_ptr<Token>>&) { w.suppressNextPar = true; });
  EXPECT_EQ(suppressed.rtf.rfind("\\pard\\li", 0), 0u) << suppressed.rtf;
  EXPECT_NE(suppressed.rtf.find("\\par\\pard\\li1440\\sb"), std::string::npos) << suppressed.rtf;
  EXPECT_FALSE(suppressed.suppressNextPar);
}

TEST_F(FlowingTest, ReplayedInPublisherAndPowerPoint) {
  // The rows above written into Publisher (a box per token, or the page's story) and PowerPoint
  // (a box per token), each compared call by call with its transcript: the boxes at the tokens'
  // places, the story's empty paragraphs and line formats in their order, tab stops found or
  // added. The story's lines land where RTF's do.
  std::vector<FlowingLineCase> lines = {kFlowingOverflow, kFlowingTabs, kFlowingBlank, kFlowingFirstColumn,
                                        kFlowingLeader, kFlowingEnded};
  // Words of a right-to-left line, so that each search for a stop ends at the first: 20 stops
  // added, one found again at the same point, and the 21st, finding 20, not added.
  std::vector<FlowingTokenDef> leftward = {{u"w", 520, 100, 1}};
  for (int i = 0; i < 20; ++i) leftward.push_back({u"w", 500.0f - 20.0f * static_cast<float>(i), 100, 1});
  for (const float left : {120.5f, 100.0f, 72.0f}) leftward.push_back({u"w", left, 100, 1});
  lines.push_back({"twenty stops", leftward, {}});
  // A word left out at the end of a line (a positioned one, say): the line's paragraph still
  // ends after the word before it.
  lines.push_back({"left out at the line's end",
                   {{u"One", 72, 100, 1}, {u"two", 120, 100, 1, 2}, {u"apart", 200, 100, 1, 3}, {u"Three", 72, 120, 2}},
                   [](PDF2Document&, std::vector<std::unique_ptr<Token>>& tokens) { tokens[2]->isSelected = false; }});
  // A box stands where its token stands whatever the heights of the lines, so the box outputs
  // replay the rows whose tokens differ; the story all but the footer rows, whose gap of 600
  // points would fill its transcript with empty paragraphs.
  const std::set<std::string> boxRows = {"two lines", "footer zone frames", "no font record", "overflow", "tabs",
                                         "blank", "first column", "leader", "ended", "left out at the line's end"};
  const std::set<std::string> notInStory = {"footer zone frames", "footer zone flowing"};
  int n = 0;
  for (const FlowingOfficeOutput& output : kFlowingOfficeOutputs) {
    OfficeTranscripts transcripts(output.transcripts, dir_);
    const auto replay = [&](const char* name, const std::vector<FlowingTokenDef>& tokens, const FlowingSetup& setup) {
      const bool wanted = output.publisher == 3 ? notInStory.count(name) == 0 : boxRows.count(name) != 0;
      return wanted ? std::optional(FlowingReplay(transcripts, name, Path("r" + std::to_string(++n)), output, tokens, setup))
                    : std::nullopt;
    };
    for (const FlowingVerticalCase& c : FlowingVerticalCases()) {
      const std::optional<FlowingOutcome> o = replay(c.name, c.tokens, c.setup);
      if (!o || output.publisher != 3) continue;
      EXPECT_EQ(o->targetY, c.targetY) << c.name;
      EXPECT_EQ(o->currentY, c.currentY) << c.name;
      EXPECT_EQ(o->lastLineY, c.lastLineY) << c.name;
      EXPECT_NEAR(o->carriedDescent, c.carriedDescent, 1e-9) << c.name;
    }
    // Frames are the word processors': the applications' lines flow on.
    for (const FlowingFrameCase& c : FlowingFrameCases())
      if (c.replayed) replay(c.name, c.tokens, c.setup);
    for (const FlowingLineCase& c : lines) replay(c.name, c.tokens, c.setup);
  }
}

TEST_F(FlowingTest, CharacterScaleAndSpacing) {
  // Each token is set 80 % as wide as its text measures, so that the letter-spacing factor
  // shows in the scale: 0 for one character, 0.44 for a Times font of more than two, 0.51
  // when such a token is more than 10 points from the next, 0.39 otherwise.
  struct Case {
    const char* name;
    std::u16string text;
    std::int32_t font;
    bool neighbour;
    double expandFactor;
    double scaleFactor;
  };
  const Case cases[] = {
      {"one character", u"W", 2, true, 0, 0},
      {"serif", u"Words", 2, true, 0.39, 0.39},
      {"times near", u"Words", 3, true, 0.44, 0.44},
      {"times far", u"Words", 3, false, 0.44, 0.51},
  };
  Options options;
  options.SetKeepFontScaleOnPage(false);
  int n = 0;
  for (const Case& c : cases) {
    std::string expected;
    std::vector<FlowingTokenDef> defs = {{c.text, 72, 100, 1, 1, 0, 0, c.font}};
    if (c.neighbour) defs.push_back({u"next", 300, 100, 1, 2});
    const FlowingOutcome o = FlowingWrite(Path("c" + std::to_string(++n) + ".rtf"), options, defs,
                                          [&](PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens) {
                                            Token& t = *tokens[0];
                                            const double natural = w.GetTokenTextWidth(t);
                                            t.right = t.textRight = t.gapRight = static_cast<float>(t.left + 0.8 * natural);
                                            if (c.neighbour) tokens[1]->left = t.right + 3;
                                            const double width = static_cast<double>(t.right) - t.left;
                                            const double scale = width * 100 / natural;
                                            const auto count = static_cast<std::int32_t>(t.text.size());
                                            auto e = static_cast<std::int32_t>(
                                                ExpandTwipsFormula(w, 24, count, scale, c.expandFactor, t));
                                            // Far from the next token a strong narrowing is eased by a twip.
                                            if (!c.neighbour && e < -7) e += 1;
                                            expected = "\\expndtw" + std::to_string(e) + "\\charscalex" +
                                                       std::to_string(CharScaleFormula(24, count, false, 150, scale,
                                                                                       width, c.scaleFactor)) +
                                                       " ";
                                          });
    EXPECT_NE(o.rtf.find(expected), std::string::npos) << c.name << " " << expected << "\n" << o.rtf;
  }
}

TEST_F(FlowingTest, KeepFontScaleOnPage) {
  // Two tokens on a line, the first set narrow (80 %), the second wide (120 %): the paragraph
  // scale lies between. The first keeps its own scale, lowered a little as its neighbour follows
  // within 5 points; the second takes the paragraph's.
  const auto scaleOf = [](const std::string& rtf, std::size_t which) {
    static const std::regex scale(R"(\\charscalex(\d+) )");
    std::vector<int> values;
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), scale); it != std::sregex_iterator(); ++it)
      values.push_back(std::stoi((*it)[1].str()));
    return which < values.size() ? values[which] : -1;
  };
  double p = 0, c1 = 0, w1 = 0, w2 = 0;
  const FlowingOutcome pair = FlowingWrite(
      Path("k1.rtf"), {}, {{u"narrowing", 72, 100, 1}, {u"widening", 200, 100, 1, 2}},
      [&](PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens) {
        Token& a = *tokens[0];
        Token& b = *tokens[1];
        const double na = w.GetTokenTextWidth(a);
        const double nb = w.GetTokenTextWidth(b);
        a.right = a.textRight = a.gapRight = static_cast<float>(a.left + 0.8 * na);
        b.left = a.right + 2;
        b.right = b.textRight = b.gapRight = static_cast<float>(b.left + 1.2 * nb);
        w1 = static_cast<double>(a.right) - a.left;
        w2 = static_cast<double>(b.right) - b.left;
        c1 = w1 * 100 / na;
        p = static_cast<float>((w1 + (static_cast<double>(b.right) - b.left)) * 100 / (na + nb));
        CalcParagraphBounds(w.paragraphBounds, &a);
      });
  const double lowered = c1 * std::max(0.97, 1 - 3 / w1);
  EXPECT_EQ(scaleOf(pair.rtf, 0), CharScaleFormula(24, 9, false, 150, lowered, w1, 0.39)) << pair.rtf;
  EXPECT_EQ(scaleOf(pair.rtf, 1), CharScaleFormula(24, 8, false, 150, p, w2, 0.39)) << pair.rtf;
  // Alone on its line, the narrow token takes the paragraph's scale unless that would carry it
  // into the right margin.
  for (const float left : {72.0f, 560.0f}) {
    double own = 0, para = 0, width = 0;
    const FlowingOutcome alone = FlowingWrite(
        Path("k3.rtf"), {}, {{u"narrowing", left, 100, 1}, {u"widening", 72, 120, 2}},
        [&](PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens) {
          Token& a = *tokens[0];
          Token& b = *tokens[1];
          const double na = w.GetTokenTextWidth(a);
          const double nb = w.GetTokenTextWidth(b);
          a.right = a.textRight = a.gapRight = static_cast<float>(a.left + 0.8 * na);
          b.right = b.textRight = b.gapRight = static_cast<float>(b.left + 1.2 * nb);
          width = static_cast<double>(a.right) - a.left;
          own = width * 100 / na;
          para = static_cast<float>((width + (static_cast<double>(b.right) - b.left)) * 100 / (na + nb));
          CalcParagraphBounds(w.paragraphBounds, &a);
        });
    const double expected = left < 100 ? para : own;
    EXPECT_EQ(scaleOf(alone.rtf, 0), CharScaleFormula(24, 9, false, 150, expected, width, 0.39)) << left << alone.rtf;
    std::filesystem::remove(Path("k3.rtf"));
  }
  // Without the option each keeps its own.
  Options off;
  off.SetKeepFontScaleOnPage(false);
  const FlowingOutcome own = FlowingWrite(
      Path("k2.rtf"), off, {{u"narrowing", 72, 100, 1}, {u"widening", 200, 100, 1, 2}},
      [&](PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens) {
        Token& a = *tokens[0];
        Token& b = *tokens[1];
        a.right = a.textRight = a.gapRight = static_cast<float>(a.left + 0.8 * w.GetTokenTextWidth(a));
        b.left = a.right + 2;
        b.right = b.textRight = b.gapRight = static_cast<float>(b.left + 1.2 * w.GetTokenTextWidth(b));
      });
  EXPECT_EQ(scaleOf(own.rtf, 0), CharScaleFormula(24, 9, false, 150, c1, w1, 0.39)) << own.rtf;
  EXPECT_NE(scaleOf(own.rtf, 0), scaleOf(pair.rtf, 0));
}

TEST_F(FlowingTest, HostileChainsEnd) {
  // One paragraph of 20,000 lines.
  std::vector<FlowingTokenDef> lines;
  for (std::int32_t i = 0; i < 20000; ++i) lines.push_back({u"line", 72, 100.0f + 14.0f * i, i + 1});
  const FlowingOutcome tall = FlowingWrite(Path("h1.rtf"), {}, lines);
  std::size_t paragraphs = 0;
  for (std::size_t at = tall.rtf.find("\\fi0 "); at != std::string::npos; at = tall.rtf.find("\\fi0 ", at + 1)) ++paragraphs;
  EXPECT_EQ(paragraphs, 20000u);
  // One line of 5,000 tokens, each at a tab stop of its own.
  std::vector<FlowingTokenDef> wide;
  for (std::int32_t i = 0; i < 5000; ++i) wide.push_back({u"w", 72.0f + 0.1f * i, 100, 1, 1, 72.05f + 0.1f * i});
  const FlowingOutcome many = FlowingWrite(Path("h2.rtf"), {}, wide);
  std::size_t stops = 0;
  for (std::size_t at = many.rtf.find("\\tx"); at != std::string::npos; at = many.rtf.find("\\tx", at + 1)) ++stops;
  EXPECT_EQ(stops, 4999u);
  EXPECT_LT(many.rtf.find("\\tx"), many.rtf.find("\\up0"));
}

}  // namespace Velmora::Tolk::Testing
