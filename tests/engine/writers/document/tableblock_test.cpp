// Table text blocks: fixture chains of one table region written block by block by the table
// text block writer, into RTF and into the DOCX, ODT and PPTX bodies of the same writer, and
// checked on the blocks gathered, the paragraph set-up and the lines written.
#include <gtest/gtest.h>

#include <regex>

#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/layout/rowcolumn.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/engine/writers/document/officereplay.h"
#include "tests/common/rtfscan.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// One token of a table region; 12 points high unless said, 6 points per character unless its
// right edge is given.
struct BlockTokenDef {
  std::u16string text;
  float left = 72;
  float baseline = 100;
  std::int32_t line = 1;
  float right = 0;
  double size = 12;
  std::int32_t column = 1;
  std::int32_t region = 0;
  bool fixed = false;
  std::int32_t alignment = 0;
};

enum class BlockKind { kRtf, kDocx, kOdt, kPptx, kPublisher2, kPublisher3, kPowerPoint };

struct BlockOutcome {
  std::string text;
  // The text of the last token of each block written, "none" when the list ended.
  std::vector<std::string> returned;
  std::vector<float> rights;
  bool frameMode = false;
};

using BlockProbe = std::function<void(PDF2Document&, std::vector<std::unique_ptr<Token>>&)>;

// Writes the chain block by block (the page walk's loop) with the writer at the page's top
// (current y `currentY`), margins and the text top 0, the first token not the page's first.
BlockOutcome BlockWrite(const std::filesystem::path& name, const Options& options,
                        const std::vector<BlockTokenDef>& defs, BlockKind kind = BlockKind::kRtf,
                        std::int32_t currentY = 0, const BlockProbe& before = {}, const BlockProbe& after = {}) {
  static int counter = 0;
  const std::filesystem::path out = name.string() + "." + std::to_string(++counter) + ".rtf";
  // Publisher writes through the page's shapes (layout 3: and its story), PowerPoint through the
  // slide's shapes, all of the automation server.
  const std::int32_t publisher = kind == BlockKind::kPublisher2 ? 2 : kind == BlockKind::kPublisher3 ? 3 : 0;
  const std::int32_t presentation = kind == BlockKind::kPptx ? 1 : kind == BlockKind::kPowerPoint ? 2 : 0;
  const std::int32_t mode = publisher != 0 ? 13 : presentation == 2 ? 17 : 0;
  FixtureDocument document({PageSpec{}}, options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  AddFixtureFont(document, {u"Liberation Serif", 12});
  BlockOutcome outcome;
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           std::vector<std::unique_ptr<Token>> tokens;
                           for (const BlockTokenDef& d : defs) {
                             WriterTokenDef def;
                             def.text = d.text;
                             def.left = d.left;
                             def.top = d.baseline - static_cast<float>(d.size);
                             def.baseline = d.baseline;
                             def.right = d.right;
                             def.line = d.line;
                             def.size = d.size;
                             def.block = d.region;
                             tokens.emplace_back(MakeFixtureToken(def));
                             Token& t = *tokens.back();
                             t.isSelected = true;
                             t.isParagraphLine = false;
                             t.columnIndex = d.column;
                             t.isFixed = d.fixed;
                             t.alignment = d.alignment;
                             if (tokens.size() > 1) {
                               t.previous = tokens[tokens.size() - 2].get();
                               t.previous->next = &t;
                             }
                           }
                           w.rtfBody.Clear();
                           w.docxBody.Clear();
                           w.pptxSlide.Clear();
                           const bool odtBefore = w.odt;
                           w.odt = kind == BlockKind::kOdt;
                           w.marginLeft = w.marginRight = w.marginTop = w.marginBottom = w.pageTopOffset = 0;
                           w.targetY = w.currentY = w.lastLineY = currentY;
                           w.carriedDescent = 0;
                           w.firstTokenWritten = nullptr;
                           w.frameMode = false;
                           if (presentation == 2) {
                             ASSERT_TRUE(w.powerPointShapes.shapes.CreateDispatch("PowerPointShapes"));
                           } else if (publisher != 0) {
                             ASSERT_TRUE(w.publisherShapes.shapes.CreateDispatch("PublisherShapes"));
                             if (publisher == 3) {
                               ASSERT_TRUE(w.publisherShapes.textRange.CreateDispatch("PublisherStory"));
                             }
                           }
                           if (before) before(w, tokens);
                           for (Token* t = tokens.front().get(); t;) {
                             w.currentTableNumber = t->blockIndex;
                             w.paragraphBounds = {};
                             CalcParagraphBounds(w.paragraphBounds, t);
                             Token* last =
                                 w.WriteTableTextBlock(t, false, publisher, presentation, kind == BlockKind::kDocx);
                             outcome.returned.push_back(last ? U16ToU8(last->text) : "none");
                             t = last ? last->next : nullptr;
                           }
                           if (after) after(w, tokens);
                           switch (kind) {
                             case BlockKind::kRtf:
                               outcome.text = w.rtfBody.MemoryText();
                               EXPECT_EQ(Velmora::Testing::RtfControlWordReport(outcome.text), "");
                               break;
                             case BlockKind::kDocx: outcome.text = w.docxBody.MemoryText(); break;
                             case BlockKind::kOdt:
                               // The body and the paragraph styles it uses.
                               outcome.text = w.odtBody.MemoryText() + "\n" + w.odtParagraphStyles;
                               break;
                             case BlockKind::kPptx: outcome.text = w.pptxSlide.MemoryText(); break;
                             default: break;
                           }
                           for (const auto& t : tokens) outcome.rights.push_back(t->right);
                           outcome.frameMode = w.frameMode;
                           w.odt = odtBefore;
                           w.odtBody.Clear();
                           w.frameMode = false;
                         }}});
  try {
    PDF2Document(&document, mode, U8ToU16(out.string()), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  return outcome;
}

std::size_t BlockCount(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A line of `count` words of `chars` letters from x 72, each 6 points per letter, 4 points apart.
std::vector<BlockTokenDef> BlockLine(std::int32_t line, float baseline, int count, int chars = 5, float left = 72,
                                     double size = 12) {
  std::vector<BlockTokenDef> words;
  float x = left;
  for (int k = 0; k < count; ++k) {
    BlockTokenDef d;
    d.text = std::u16string(static_cast<std::size_t>(chars), static_cast<char16_t>(u'a' + (line + k) % 26));
    d.left = x;
    d.right = x + 6.0f * static_cast<float>(chars) * static_cast<float>(size / 12);
    d.baseline = baseline;
    d.line = line;
    d.size = size;
    d.column = k == 0 ? 1 : 2;
    words.push_back(d);
    x = d.right + 4;
  }
  return words;
}

std::vector<BlockTokenDef> BlockJoin(std::vector<std::vector<BlockTokenDef>> lines) {
  std::vector<BlockTokenDef> all;
  for (auto& l : lines) all.insert(all.end(), l.begin(), l.end());
  return all;
}


// Where a block ends: the blocks' last tokens as the writer returns them.
struct BlockCase {
  const char* name;
  std::vector<BlockTokenDef> tokens;
  std::vector<std::string> returned;
  // Written right before the given token's text, when set.
  std::string before = {};
  std::string token = {};
};

std::vector<BlockCase> BlockGatheringCases() {
  const auto words = [](std::vector<BlockTokenDef> l, std::u16string first) {
    l.front().text = first;
    return l;
  };
  std::vector<BlockTokenDef> wideGap = BlockJoin({BlockLine(1, 100, 2), BlockLine(2, 114, 1)});
  wideGap.push_back({u"far", 150, 114, 2, 168, 12, 2});
  std::vector<BlockTokenDef> continued = {{u"Text", 72, 100, 1, 96}, {u"1", 96, 96, 1, 100, 8, 2}};
  // A token of another region starting the next line just after the small raised one.
  continued.push_back({u"more", 100, 102, 2, 124, 12, 1, 1});
  return {
      {"one block", BlockJoin({BlockLine(1, 100, 2), BlockLine(2, 114, 2)}), {"none"}},
      {"bullet line", BlockJoin({BlockLine(1, 100, 2), words(BlockLine(2, 114, 2), u"\u2022item")}),
       {"ccccc", "none"}},
      // Pitches 14, 14, then 16.2 (more than 15 % larger).
      {"pitch grows", BlockJoin({BlockLine(1, 100, 1), BlockLine(2, 114, 1), BlockLine(3, 128, 1),
                                 BlockLine(4, 144.2f, 1)}),
       {"ddddd", "none"}},
      // The third line starts 5 points in: more than 2 x S2 / tokens twips.
      {"indented third line", BlockJoin({BlockLine(1, 100, 1), BlockLine(2, 114, 1), BlockLine(3, 128, 1, 5, 77)}),
       {"ccccc", "none"}},
      {"wide gap in a later line", wideGap, {"ccccc", "none"}},
      // The continuation token keeps its place below the raised one: its baseline shift is
      // measured from the raised token's line (6 points lower, 12 half points, at most 10).
      {"continuation token", continued, {"none"}, "\\dn10 ", "more"},
  };
}

// Alignment, line height and space before: a case's RTF holds `present` and not `absent`.
struct BlockSetUpCase {
  const char* name;
  std::vector<BlockTokenDef> tokens;
  std::int32_t currentY;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// Two 12-point lines from x 72 both ending at 300.
std::vector<BlockTokenDef> BlockFullLines() { return BlockJoin({BlockLine(1, 100, 1, 38), BlockLine(2, 114, 1, 38)}); }

std::vector<BlockSetUpCase> BlockSetUpCases() {
  return {
      {"one line of 24 points", BlockLine(1, 100, 1, 5, 72, 24), 0, {"\\ql "}, {"\\qj", "\\qr"}},
      {"one line of 12 points", BlockLine(1, 100, 2), 0, {"\\ql "}, {"\\qj", "\\qr"}},
      {"two full lines justified", BlockFullLines(), 0, {"\\qj "}, {"\\ql "}},
      // Two lines of 20-point text: no justification.
      {"two lines of 20 points", BlockJoin({BlockLine(1, 100, 1, 23, 72, 20), BlockLine(2, 124, 1, 23, 72, 20)}), 0,
       {"\\ql "}, {"\\qj"}},
      // Baseline 790: 308 twips past the bottom margin come off the space before (272 without).
      {"past the bottom margin", BlockLine(1, 790, 1), 15300, {"\\sb1\\sl-232\\slmult0"}, {}},
      // The line height may drop to 8.5 x G for a lone number.
      {"lone number", {{u"123", 72, 100, 1}}, 1900, {"\\sl-204\\slmult0"}, {}},
      {"lone word", {{u"abc", 72, 100, 1}}, 1900, {"\\sl-216\\slmult0"}, {}},
  };
}

// A single line in the footer zone (below 772) after a block: the rest of the page in frames.
std::vector<BlockTokenDef> BlockFooterLines() {
  std::vector<BlockTokenDef> footer = BlockLine(1, 100, 1);
  footer.push_back({u"Foot", 72, 780, 2, 0, 12, 1, 1});
  footer.push_back({u"Note", 200, 786, 3, 0, 12, 1, 2});
  return footer;
}

// Three lines of 24-point text.
std::vector<BlockTokenDef> BlockBigLines() {
  return BlockJoin({BlockLine(1, 100, 1, 10, 72, 24), BlockLine(2, 128, 1, 10, 72, 24),
                    BlockLine(3, 156, 1, 10, 72, 24)});
}

// A hyphenated line end: line 1 of 200 points ends with `end`, line 2 is `second` points long.
std::vector<BlockTokenDef> BlockHyphenated(std::u16string end, float second) {
  std::vector<BlockTokenDef> l = BlockLine(1, 100, 1, 26);
  l.push_back({std::move(end), 232, 100, 1, 272, 12, 2});
  l.push_back({u"ated", 72, 114, 2, 72 + second, 12, 1});
  return l;
}

// Two full lines and a last line `last` points long.
std::vector<BlockTokenDef> BlockThreeLines(float last) {
  return BlockJoin({BlockLine(1, 100, 1, 33), BlockLine(2, 114, 1, 33), {{u"end", 72, 128, 3, 72 + last}}});
}

// A slightly indented second line.
std::vector<BlockTokenDef> BlockIndentedLines() {
  return BlockJoin({BlockLine(1, 100, 1, 33), BlockLine(2, 114, 1, 30, 82), {{u"end", 72, 128, 3, 92}}});
}

// First-line gaps of 3 points and 1 point.
std::vector<BlockTokenDef> BlockGaps() {
  return {{u"ab", 72, 100, 1, 100}, {u"cd", 103, 100, 1, 130, 12, 2}, {u"ef", 131, 100, 1, 160, 12, 2}};
}

// The same letters at the same pitch: the two scales agree within a per cent.
std::vector<BlockTokenDef> BlockLoneLast() {
  return {{u"abcdefghijabcdefghijabcdefghij", 72, 100, 1, 252}, {u"abcdefghij", 72, 114, 2, 132}};
}

}  // namespace

class TableBlockTest : public WriterEngineTest {};

// Where a block ends: the blocks' last tokens as the writer returns them.
TEST_F(TableBlockTest, Gathering) {
  for (const BlockCase& c : BlockGatheringCases()) {
    SCOPED_TRACE(c.name);
    const BlockOutcome o = BlockWrite(Path("g.rtf"), Options{}, c.tokens);
    std::vector<std::string> returned = o.returned;
    if (returned.size() > c.returned.size()) returned.resize(c.returned.size());
    EXPECT_EQ(returned, c.returned) << o.text;
    if (!c.before.empty()) {
      const std::size_t at = o.text.find(c.token);
      ASSERT_NE(at, std::string::npos) << o.text;
      // The last baseline shift written before the token.
      std::size_t shift = std::string::npos;
      for (const char* mark : {"\\up", "\\dn"}) {
        const std::size_t p = o.text.rfind(mark, at);
        if (p != std::string::npos && (shift == std::string::npos || p > shift)) shift = p;
      }
      ASSERT_NE(shift, std::string::npos) << o.text;
      EXPECT_EQ(o.text.substr(shift, c.before.size()), c.before) << o.text;
    }
    for (const BlockTokenDef& d : c.tokens) {
      // Every token is written (the bullet's text stands as an RTF Unicode escape).
      if (d.text[0] < 0x80) {
        EXPECT_NE(o.text.find(U16ToU8(d.text)), std::string::npos) << o.text;
      }
    }
  }
  // A token 3 points past the page's right edge ends 0.1 point inside it; a fixed one stays.
  std::vector<BlockTokenDef> edge = {{u"edge", 585, 100, 1, 615}};
  EXPECT_NEAR(BlockWrite(Path("e.rtf"), Options{}, edge).rights[0], 611.9, 1e-3);
  edge[0].fixed = true;
  EXPECT_NEAR(BlockWrite(Path("f.rtf"), Options{}, edge).rights[0], 615, 1e-3);
}

// Alignment, line height, space before and frames.
TEST_F(TableBlockTest, ParagraphSetUp) {
  const std::vector<BlockTokenDef> full = BlockFullLines();
  for (const BlockSetUpCase& c : BlockSetUpCases()) {
    SCOPED_TRACE(c.name);
    const BlockOutcome o = BlockWrite(Path("p.rtf"), Options{}, c.tokens, BlockKind::kRtf, c.currentY);
    for (const std::string& s : c.present) EXPECT_NE(o.text.find(s), std::string::npos) << s << "\n" << o.text;
    for (const std::string& s : c.absent) EXPECT_EQ(o.text.find(s), std::string::npos) << s << "\n" << o.text;
  }
  EXPECT_NE(BlockWrite(Path("d.rtf"), Options{}, full, BlockKind::kDocx).text.find("<w:jc w:val=\"both\" />"),
            std::string::npos);
  EXPECT_NE(BlockWrite(Path("o.rtf"), Options{}, full, BlockKind::kOdt).text.find("fo:text-align=\"justify\""),
            std::string::npos);

  // A single line in the footer zone (below 772) turns the rest of the page into frames.
  const std::vector<BlockTokenDef> footer = BlockFooterLines();
  const BlockOutcome rtf = BlockWrite(Path("f.rtf"), Options{}, footer);
  EXPECT_EQ(BlockCount(rtf.text, "\\pvpg\\phpg"), 2u) << rtf.text;
  EXPECT_TRUE(rtf.frameMode);
  const BlockOutcome odt = BlockWrite(Path("f2.rtf"), Options{}, footer, BlockKind::kOdt);
  EXPECT_NE(odt.text.find("draw:name=\"Frame1\""), std::string::npos) << odt.text;
  EXPECT_NE(odt.text.find("draw:name=\"Frame2\""), std::string::npos);
  EXPECT_EQ(BlockCount(BlockWrite(Path("f3.rtf"), Options{}, footer, BlockKind::kDocx).text, "<w:framePr"), 2u);
}

// Line breaks, hyphens, tabs and scales of the lines.
TEST_F(TableBlockTest, Lines) {
  // Three lines of 24-point text: a break after every line but the last.
  EXPECT_EQ(BlockCount(BlockWrite(Path("a.rtf"), Options{}, BlockBigLines()).text, "\\line "), 2u);

  // A hyphenated line end: line 1 of 200 points ends with "hyphen-", line 2 of 60 points.
  const auto hyphenated = BlockHyphenated;
  Options keep;
  keep.SetKeepHyphens(true);
  struct Case {
    const char* name;
    std::vector<BlockTokenDef> tokens;
    Options options;
    bool joined;
  };
  const Case cases[] = {
      {"letters joined", hyphenated(u"hyphen-", 60), {}, true},
      {"digit kept", hyphenated(u"hyph3n-", 60), {}, false},
      {"option keeps", hyphenated(u"hyphen-", 60), keep, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockOutcome o = BlockWrite(Path("h.rtf"), c.options, c.tokens);
    const std::string word = U16ToU8(c.tokens[1].text);
    EXPECT_EQ(o.text.find(word) != std::string::npos, !c.joined) << o.text;
    EXPECT_NE(o.text.find(word.substr(0, word.size() - 1)), std::string::npos);
  }
  const BlockOutcome docx = BlockWrite(Path("hd.rtf"), Options{}, hyphenated(u"hyphen-", 60), BlockKind::kDocx);
  const std::size_t hyphen = docx.text.find("hyphen-");
  ASSERT_NE(hyphen, std::string::npos);
  EXPECT_NE(docx.text.find("<w:br />", hyphen), std::string::npos) << docx.text;

  // The short-line test reads the width sum of the last line: with a last line of 100 points
  // the full lines above are not short; with one of 20 points they are.
  const auto threeLines = BlockThreeLines;
  EXPECT_EQ(BlockCount(BlockWrite(Path("s1.rtf"), Options{}, threeLines(100)).text, "\\line"), 0u);
  EXPECT_EQ(BlockCount(BlockWrite(Path("s2.rtf"), Options{}, threeLines(20)).text, "\\line"), 2u);

  // A line break before a slightly indented line becomes a new paragraph opening with a tab,
  // unless the block is centred.
  auto indentedLines = BlockIndentedLines();
  EXPECT_NE(BlockWrite(Path("i1.rtf"), Options{}, indentedLines).text.find("\\par\\sb0\t"), std::string::npos);
  indentedLines.front().alignment = 2;
  const std::string centred = BlockWrite(Path("i2.rtf"), Options{}, indentedLines).text;
  EXPECT_EQ(centred.find("\\par\\sb0\t"), std::string::npos);
  EXPECT_NE(centred.find("\\line "), std::string::npos);

  // First-line gaps: 3 points give a tab stop at the second word, 1 point does not. In a
  // presentation every first-line gap is measured from the block's first token.
  const std::vector<BlockTokenDef> gaps = BlockGaps();
  const std::string rtfGaps = BlockWrite(Path("t1.rtf"), Options{}, gaps).text;
  EXPECT_EQ(BlockCount(rtfGaps, "\\tx"), 1u) << rtfGaps;
  EXPECT_NE(rtfGaps.find("\\tx2060"), std::string::npos);
  const std::string pptx = BlockWrite(Path("t2.rtf"), Options{}, gaps, BlockKind::kPptx).text;
  EXPECT_EQ(BlockCount(pptx, "<a:tab pos="), 2u) << pptx;
}

// A lone last token takes the scale of the line above when the two agree within a per cent, or
// when it is scaled wider by no more than the block's slack less 3: the slack is 0 without a
// vertical line right of the block and 3 with one 20 points away. A taken scale is written as
// for a run of 71 characters.
TEST_F(TableBlockTest, LoneLastTokenTakesTheScaleAbove) {
  struct Case {
    const char* name;
    // The lone token's right edge: 60 points of text at the pitch of the line above, or 2 %
    // wider (a scale about 2.4 points larger).
    float lastRight;
    bool verticalLine;
    bool takesAbove;
  };
  const Case cases[] = {
      {"same pitch", 132, false, true},
      {"2 % wider, no vertical line: slack 0", 133.2f, false, false},
      {"2 % wider, a vertical line 20 points right: slack 3", 133.2f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double above = 0;
    std::int32_t expected = 0;
    std::int32_t plain = 0;
    const auto line = [&](PDF2Document& w, std::vector<std::unique_ptr<Token>>&) {
      w.page->VertGraphicLines.clear();
      if (c.verticalLine) {
        GraphicLine vertical;
        vertical.start = 80;
        vertical.end = 130;
        vertical.position = 272;
        w.page->VertGraphicLines.push_back(vertical);
      }
    };
    const auto probe = [&](PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens) {
      Token& upper = *tokens[0];
      Token& last = *tokens[1];
      above = (upper.right - upper.left) * 100 / w.GetTokenTextWidth(upper);
      const double own = (last.right - last.left) * 100 / w.GetTokenTextWidth(last);
      const std::int32_t limit = w.document->GetOptions().GetScalingForFontExpandUpLimit();
      expected = CharScaleFormula(24, 71, false, limit, above, last.right - last.left, 0.39);
      plain = CharScaleFormula(24, static_cast<std::int32_t>(last.text.size()), false, limit, own,
                               last.right - last.left, 0.39);
      w.page->VertGraphicLines.clear();
    };
    std::vector<BlockTokenDef> tokens = BlockLoneLast();
    tokens[1].right = c.lastRight;
    const std::string rtf = BlockWrite(Path("l.rtf"), Options{}, tokens, BlockKind::kRtf, 0, line, probe).text;
    ASSERT_GT(above, 0);
    ASSERT_NE(expected, plain);
    const std::size_t last = rtf.rfind("\\charscalex");
    ASSERT_NE(last, std::string::npos);
    const std::int32_t wanted = c.takesAbove ? expected : plain;
    EXPECT_EQ(rtf.substr(last, 11 + std::to_string(wanted).size() + 1), "\\charscalex" + std::to_string(wanted) + " ")
        << rtf << " (the scale above: " << expected << ", its own: " << plain << ")";
  }
}

// The chains above written through Publisher (a text box per block, or a paragraph of the
// page's story after its empty lines) and PowerPoint (a text box per block), each compared call
// by call with its transcript: the box at the block, the paragraph format in its order, tab
// stops found or added (from the box's left in PowerPoint), line breaks before indented and
// short lines and after large type, hyphens kept, and the block's end after its last token.
// The blocks end where they end in RTF.
TEST_F(TableBlockTest, ReplayedInPublisherAndPowerPoint) {
  struct Replay {
    std::string name;
    std::vector<BlockTokenDef> tokens;
    std::int32_t currentY = 0;
    std::vector<std::string> returned;
  };
  std::vector<Replay> replays;
  for (const BlockCase& c : BlockGatheringCases()) replays.push_back({c.name, c.tokens, 0, c.returned});
  for (const BlockSetUpCase& c : BlockSetUpCases()) replays.push_back({c.name, c.tokens, c.currentY, {}});
  replays.push_back({"footer zone", BlockFooterLines(), 0, {"bbbbb", "Foot", "none"}});
  replays.push_back({"large type", BlockBigLines(), 0, {"none"}});
  replays.push_back({"hyphenated", BlockHyphenated(u"hyphen-", 60), 0, {"none"}});
  replays.push_back({"short last line", BlockThreeLines(20), 0, {"none"}});
  replays.push_back({"indented line", BlockIndentedLines(), 0, {"none"}});
  replays.push_back({"first-line gaps", BlockGaps(), 0, {"none"}});
  replays.push_back({"lone last token", BlockLoneLast(), 0, {"none"}});
  const struct {
    const char* transcripts;
    BlockKind kind;
  } outputs[] = {{"block-publisher2.txt", BlockKind::kPublisher2},
                 {"block-publisher3.txt", BlockKind::kPublisher3},
                 {"block-powerpoint.txt", BlockKind::kPowerPoint}};
  for (const auto& output : outputs) {
    OfficeTranscripts transcripts(output.transcripts, dir_);
    for (const Replay& r : replays) {
      transcripts.Replay(r.name, [&] {
        const BlockOutcome o = BlockWrite(Path("replay"), Options{}, r.tokens, output.kind, r.currentY);
        std::vector<std::string> returned = o.returned;
        if (returned.size() > r.returned.size()) returned.resize(r.returned.size());
        EXPECT_EQ(returned, r.returned) << r.name;
        // Frames are the word processors'.
        EXPECT_FALSE(o.frameMode) << r.name;
      });
    }
  }
}

// Publisher's layout 1 writes every token by itself: the paragraph writers refuse it.
TEST_F(TableBlockTest, PublisherLayoutOneRefused) {
  std::vector<std::int32_t> codes;
  const auto probe = [&](PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens) {
    for (int writer = 0; writer < 2; ++writer) {
      try {
        if (writer == 0) {
          w.WriteTableTextBlock(tokens.front().get(), false, 1, 0, false);
        } else {
          w.WriteColumnSectionParagraph(tokens.front().get(), false, 1, 0, false);
        }
        codes.push_back(0);
      } catch (const Error& e) {
        codes.push_back(e.GetCode());
      }
    }
  };
  BlockWrite(Path("one.rtf"), Options{}, BlockLine(1, 100, 1), BlockKind::kRtf, 0, probe);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{ERR_INCONSISTENCY, ERR_INCONSISTENCY}));
}

}  // namespace Velmora::Tolk::Testing
