// Column paragraphs: how far a paragraph reaches, its pitch, space before and alignment, frames
// in the footer zone, drop capitals and plain mode; then what joins its tokens: tabs on the
// first line, breaks before indented and short lines, large and stretched type, baseline
// shifts, and the closing PPTX paragraph.
#include <gtest/gtest.h>

#include <regex>

#include "tests/engine/writers/document/columnkit.h"
#include "tests/engine/writers/document/officereplay.h"

namespace Velmora::Tolk::Testing {

namespace {

// The first and last token of a chain open and close one section (column 1).
std::vector<ColTok> ColOne(std::vector<ColTok> tokens) {
  tokens.front().mark = 1;
  if (tokens.size() > 1) tokens.back().mark = 3;
  return tokens;
}

ColTok ColWord(const char* text, float left, float bottom, std::int32_t line, float right = 0, double size = 12) {
  ColTok t;
  t.text = U8ToU16(text);
  t.left = left;
  t.bottom = bottom;
  t.line = line;
  t.right = right;
  t.size = size;
  return t;
}

// Space before and pitch of every RTF paragraph ("P X"), empty lines left out.
std::vector<std::string> ColRtfParagraphs(const std::string& rtf) {
  static const std::regex property(R"(\\sb(\d+)\\sl-(\d+)\\slmult0(?! \\par))");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), property); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + " " + (*it)[2].str());
  return out;
}

std::vector<std::string> ColPitches(const std::string& rtf) {
  std::vector<std::string> out;
  for (const std::string& p : ColRtfParagraphs(rtf)) out.push_back(p.substr(p.find(' ') + 1));
  return out;
}

bool ColEndsInLineBreak(const std::string& rtf) {
  static const std::regex ending(R"(\\line ?(\\par|\\sect|$))");
  return std::regex_search(rtf, ending);
}

struct ColExtentCase {
  const char* name;
  std::vector<ColTok> tokens;
  Options options;
  std::vector<std::string> returned;
  std::vector<std::string> pitches;
  std::vector<std::string> present;
};

std::vector<ColExtentCase> ColExtentCases() {
  using Case = ColExtentCase;
  Options plain;
  plain.SetColParToPlainText(true);
  std::vector<ColTok> tall = {ColWord("Introduction-paragraph", 72, 100, 1), ColWord("\u2022 small", 72, 105, 2, 0, 6)};
  tall[1].font = 2;
  const Case cases[] = {
      // A one-line paragraph 10 points below the token before it: the pitch shrinks to 200.
      {"one line close below",
       ColOne({ColWord("Introduction-paragraph", 72, 100, 1), ColWord("\u2022 item-words", 72, 110, 2)}),
       {},
       {"Introduction-paragraph", "none"},
       {"276", "200"},
       {}},
      // 5 points below at 6 points: the pitch keeps its minimum and the space before is 0.
      {"small type, no space before", ColOne(tall), {}, {"Introduction-paragraph", "none"}, {"276", "114"},
       {"\\sb0\\sl-114\\slmult0"}},
      {"three lines 14.4 apart",
       ColOne({ColWord("Three-line-paragraph", 72, 100, 1, 272), ColWord("second-line-words", 72, 114.4f, 2, 272),
               ColWord("third-line-words", 72, 128.8f, 3, 272)}),
       {},
       {"none"},
       {"288"},
       {}},
      {"list item ends the scan",
       ColOne({ColWord("Opening-paragraph", 72, 100, 1, 272), ColWord("1. item-text-here", 72, 114, 2, 272)}),
       {},
       {"Opening-paragraph", "none"},
       {},
       {}},
      {"wide line gap ends the scan",
       ColOne({ColWord("Opening-paragraph", 72, 100, 1, 272), ColWord("after-the-gap", 72, 140, 2, 272)}),
       {},
       {"Opening-paragraph", "none"},
       {},
       {}},
      // Word gaps of 3 points and a line set in by 20 points: a new paragraph.
      {"indented line ends the scan",
       ColOne({ColWord("Opening-words", 72, 100, 1, 170), ColWord("more-words", 173, 100, 1, 272),
               ColWord("second-line", 72, 114, 2, 170), ColWord("and-words", 173, 114, 2, 272),
               ColWord("indented", 92, 128, 3, 140)}),
       {},
       {"and-words", "none"},
       {},
       {}},
      // Justified lines: the paragraph ends after the line that ends 30 points short.
      {"justified paragraph ends after a short line",
       ColOne({ColWord("First-justified", 72, 100, 1, 272), ColWord("second-justified", 72, 114, 2, 272),
               ColWord("third-justified", 72, 128, 3, 272), ColWord("fourth-short", 72, 142, 4, 242),
               ColWord("next-paragraph", 72, 156, 5, 272)}),
       {},
       {"fourth-short", "none"},
       {},
       {}},
      // Two ragged lines ending together by chance do not make the third, shorter one an end.
      {"ragged lines stay one paragraph",
       ColOne({ColWord("First-ragged", 72, 100, 1, 272), ColWord("second-ragged", 72, 114, 2, 262),
               ColWord("third-ragged", 72, 128, 3, 230), ColWord("fourth-ragged", 72, 142, 4, 272)}),
       {},
       {"none"},
       {},
       {}},
      {"plain mode", ColOne({ColWord("Plain-paragraph", 72, 100, 1), ColWord("second-line", 72, 114, 2)}), plain,
       {"none"}, {"240"}, {"\\par\\pard\\li1400\\ri1200\\sb0\\sl-240\\slmult0"}},
  };
  return {std::begin(cases), std::end(cases)};
}

// Lines that start and end together, and one line.
std::vector<ColTok> ColEvenLines() {
  return ColOne({ColWord("Justified-paragraph", 72, 100, 1, 272), ColWord("second-line-words", 72, 114, 2, 272),
                 ColWord("third-line-words", 72, 128, 3, 272)});
}
std::vector<ColTok> ColSingleLine() { return ColOne({ColWord("Single-line-paragraph", 72, 100, 1, 272)}); }

struct ColTabCase {
  const char* name;
  std::vector<ColTok> tokens;
  std::string rtf, odt, docx;
};

std::vector<ColTabCase> ColTabCases() {
  using Case = ColTabCase;
  ColTok first8 = ColWord("12", 72, 100, 1, 82, 8);
  ColTok second8 = ColWord("34", 87, 100, 1, 97, 8);
  ColTok line8 = ColWord("more-text-here", 72, 110, 2, 160, 8);
  ColTok letters1 = first8;
  letters1.text = u"ab";
  ColTok letters2 = second8;
  letters2.text = u"cd";
  const Case cases[] = {
      {"30 points", ColOne({ColWord("Name-of-thing", 72, 100, 1, 150), ColWord("Value-thing", 180, 100, 1, 246)}),
       "\\tx3595", "style:position=\"107.75pt\"", "<w:tab w:val=\"left\" w:pos=\"3595\" />"},
      {"near the right limit",
       ColOne({ColWord("Name-of-thing", 72, 100, 1, 260), ColWord("Value", 290, 100, 1, 322)}), "\\tx5750",
       "style:position=\"215.50pt\"", "<w:tab w:val=\"left\" w:pos=\"5750\" />"},
      {"numbers 5 points apart", ColOne({first8, second8, line8}), "\\tx1735", "style:position=\"14.75pt\"",
       "<w:tab w:val=\"left\" w:pos=\"1735\" />"},
      {"words 5 points apart", ColOne({letters1, letters2, line8}), "", "", ""},
  };
  return {std::begin(cases), std::end(cases)};
}

// Equal lines of one token: the last token is narrow against the paragraph, a short line; and
// a line set in after two words.
std::vector<ColTok> ColEqualLines() {
  return ColOne({ColWord("First-line-words", 72, 100, 1, 272), ColWord("second-line-words", 72, 114, 2, 272),
                 ColWord("third-line-words", 72, 128, 3, 272)});
}
std::vector<ColTok> ColIndentedLine() {
  return ColOne({ColWord("Alpha-words", 72, 100, 1, 138), ColWord("beta-words", 139.5f, 100, 1, 199.5f),
                 ColWord("gamma-words", 102, 114, 2, 160)});
}

// Two lines the short-line rule leaves alone (their widths set from the natural widths by the
// run's setup), in type of `size` points stretched by `stretch`.
ColRun ColLargeRun(double size, double stretch, bool lineBreaks) {
  ColRun run;
  run.options.SetLineBreaks(lineBreaks);
  run.records = {ColumnParagraph{{{0, 6000}, {11000, 1000}}}};
  run.setup = [stretch](PDF2Document& w, std::vector<std::unique_ptr<Token>>& tokens) {
    for (auto& t : tokens) {
      t->right = t->left + static_cast<float>(w.GetTokenTextWidth(*t) * stretch);
      t->textRight = t->gapRight = t->right;
      t->measuredWidth = 0;
    }
  };
  return run;
}
std::vector<ColTok> ColLargeLines(double size) {
  ColTok one = ColWord("Large-headline-words-here", 72, 100, 1, 0, size);
  ColTok two = ColWord("second-line", 72, 100 + 1.2f * static_cast<float>(size), 2, 0, size);
  one.font = two.font = size > 20 ? kSerif24 : kSerif;
  return ColOne({one, two});
}

std::vector<ColTok> ColSlideParagraphs() {
  return ColOne({ColWord("Slide-paragraph", 72, 100, 1, 200), ColWord("\u2022 item-words", 72, 130, 2)});
}

}  // namespace

class ColumnParagraphTest : public WriterTemplatesTest {};

TEST_F(ColumnParagraphTest, ExtentPitchAndPlacement) {
  for (const ColExtentCase& c : ColExtentCases()) {
    ColRun run;
    run.options = c.options;
    const ColOutcome o = ColWrite(Path("extent.rtf"), run, c.tokens);
    EXPECT_EQ(o.returned, c.returned) << c.name << "\n" << o.rtf;
    if (!c.pitches.empty()) {
      EXPECT_EQ(ColPitches(o.rtf), c.pitches) << c.name << "\n" << o.rtf;
    }
    for (const std::string& p : c.present) EXPECT_NE(o.rtf.find(p), std::string::npos) << c.name << ": " << p;
    EXPECT_FALSE(ColEndsInLineBreak(o.rtf)) << c.name;
  }
}

// Lines that start and end together are justified, unless NoJustifyAlign; one line never is.
TEST_F(ColumnParagraphTest, Justified) {
  const std::vector<ColTok> even = ColEvenLines();
  const std::vector<ColTok> single = ColSingleLine();
  struct Case {
    std::int32_t mode;
    bool noJustify;
    bool oneLine;
    std::string expected;
  };
  const Case cases[] = {
      {0, false, false, "\\qj "},
      {0, true, false, "\\ql "},
      {0, false, true, "\\ql "},
      {19, false, false, "fo:text-align=\"justify\""},
      {19, true, false, "fo:text-align=\"left\""},
      {6, false, false, "<w:jc w:val=\"both\" />"},
      {6, true, false, "<w:jc w:val=\"left\" />"},
  };
  for (const Case& c : cases) {
    ColRun run;
    run.mode = c.mode;
    run.options.SetNoJustifyAlign(c.noJustify);
    const ColOutcome o = ColWrite(Path("justified.out"), run, c.oneLine ? single : even);
    const std::string& body = c.mode == 0 ? o.rtf : c.mode == 6 ? o.docx : o.odtStyles;
    EXPECT_NE(body.find(c.expected), std::string::npos) << c.mode << " " << c.noJustify << "\n" << body;
  }
}

// A paragraph in the footer zone becomes a positioned frame, and the space before of the
// paragraph above it shrinks by 60 twips; a first token starting a later column leaves frames.
TEST_F(ColumnParagraphTest, FooterFramesAndColumnStarts) {
  const ColTok body = ColWord("Body-paragraph-text", 72, 300, 1);
  const ColTok foot = ColWord("Footnote-text", 72, 785, 2);
  const ColOutcome alone = ColWrite(Path("frame1.rtf"), {}, ColOne({body}));
  const ColOutcome framed = ColWrite(Path("frame2.rtf"), {}, ColOne({body, foot}));
  const std::vector<std::string> before = ColRtfParagraphs(alone.rtf);
  const std::vector<std::string> after = ColRtfParagraphs(framed.rtf);
  ASSERT_EQ(before.size(), 1u) << alone.rtf;
  ASSERT_EQ(after.size(), 1u) << framed.rtf;
  EXPECT_EQ(std::stoi(after[0]) + 60, std::stoi(before[0])) << framed.rtf;
  EXPECT_NE(framed.rtf.find("\\par\\pard\\qj\\pvpg\\phpg\\posx1440\\posy15460\\absw"), std::string::npos)
      << framed.rtf;
  EXPECT_TRUE(framed.frameMode);

  const ColOutcome docx = [&] {
    ColRun run;
    run.mode = 6;
    return ColWrite(Path("frame.docx"), run, ColOne({body, foot}));
  }();
  EXPECT_NE(docx.docx.find("<w:framePr w:w=\""), std::string::npos);
  EXPECT_NE(docx.docx.find("w:x=\"1440\" w:y=\"15460\""), std::string::npos) << docx.docx;

  // Frames are on from an earlier paragraph; the second column's first paragraph ends them.
  ColRun run;
  run.setup = [](PDF2Document& w, std::vector<std::unique_ptr<Token>>&) { w.frameMode = true; };
  EXPECT_FALSE(
      ColWrite(Path("frame3.rtf"), run, ColSection(ColLines("a", 2, 72, 100, 14), ColLines("b", 2, 324, 100, 14, 2)))
          .frameMode);
  EXPECT_TRUE(ColWrite(Path("frame4.rtf"), run, ColOne(ColLines("a", 2, 72, 100, 14))).frameMode);
}

// A large single letter before the text goes into a text box; the text is the next paragraph.
TEST_F(ColumnParagraphTest, DropCapital) {
  ColTok capital = ColWord("W", 72, 124, 1, 100, 36);
  capital.font = kSerif36;
  const std::vector<ColTok> tokens =
      ColOne({capital, ColWord("ords-that-follow", 104, 110, 2, 300), ColWord("the-second-line", 104, 124, 3, 300)});
  const ColOutcome rtf = ColWrite(Path("capital.rtf"), {}, tokens);
  const std::size_t box = rtf.rtf.find("\\shplid10001");
  ASSERT_NE(box, std::string::npos) << rtf.rtf;
  const std::size_t letter = rtf.rtf.find("W", rtf.rtf.find("\\shptxt", box));
  EXPECT_LT(letter, rtf.rtf.find("{\\par}}}}", box));
  EXPECT_GT(rtf.rtf.find("ords-that-follow"), rtf.rtf.find("{\\par}}}}", box));
  EXPECT_EQ(rtf.returned.front(), "W");

  ColRun run;
  run.mode = 6;
  const ColOutcome docx = ColWrite(Path("capital.docx"), run, tokens);
  const std::size_t content = docx.docx.find("<w:txbxContent>");
  ASSERT_NE(content, std::string::npos) << docx.docx;
  EXPECT_LT(docx.docx.find(">W<", content), docx.docx.find("</w:txbxContent>"));
  EXPECT_GT(docx.docx.find("ords-that-follow"), docx.docx.find("</w:txbxContent>"));
}

// What joins the tokens of a paragraph: tabs for wide first-line gaps (5 twips left of the
// token, 50 near the right limit) and between numbers, blanks for narrow ones.
TEST_F(ColumnParagraphTest, FirstLineTabs) {
  const std::vector<ColTabCase> cases = ColTabCases();
  for (const ColTabCase& c : cases) {
    for (const std::int32_t mode : {0, 19, 6}) {
      ColRun run;
      run.mode = mode;
      const ColOutcome o = ColWrite(Path("tabs.out"), run, c.tokens);
      const std::string& body = mode == 0 ? o.rtf : mode == 6 ? o.docx : o.odtStyles;
      const std::string& expected = mode == 0 ? c.rtf : mode == 6 ? c.docx : c.odt;
      if (expected.empty()) {
        EXPECT_EQ(body.find(mode == 0 ? "\\tx" : mode == 6 ? "<w:tab " : "style:tab-stop"), std::string::npos)
            << c.name << " " << mode << "\n" << body;
      } else {
        EXPECT_NE(body.find(expected), std::string::npos) << c.name << " " << mode << "\n" << body;
      }
    }
  }
  // Two blanks in RTF between the words.
  EXPECT_NE(ColWrite(Path("blanks.rtf"), {}, cases.back().tokens).rtf.find("ab  "), std::string::npos);
}

// Line starts: an indented line gets a break and a tab; short lines, large type and stretched
// tokens break their line only with LineBreaks; an RTF paragraph never ends with a break.
TEST_F(ColumnParagraphTest, LineBreaks) {
  const std::vector<ColTok> equal = ColEqualLines();
  const std::vector<ColTok> indented = ColIndentedLine();
  struct Case {
    const char* name;
    std::vector<ColTok> tokens;
    bool lineBreaks;
    std::size_t breaks;
    std::vector<std::string> present;
  };
  const Case cases[] = {
      {"indented line", indented, false, 1, {"\\line", "\\tx2040", "\\tab "}},
      {"short lines", equal, true, 2, {}},
      {"short lines without LineBreaks", equal, false, 0, {}},
  };
  for (const Case& c : cases) {
    ColRun run;
    run.options.SetLineBreaks(c.lineBreaks);
    const ColOutcome o = ColWrite(Path("breaks.rtf"), run, c.tokens);
    EXPECT_EQ(ColCount(o.rtf, "\\line"), c.breaks) << c.name << "\n" << o.rtf;
    for (const std::string& p : c.present) EXPECT_NE(o.rtf.find(p), std::string::npos) << c.name << ": " << p;
    EXPECT_FALSE(ColEndsInLineBreak(o.rtf)) << c.name;
  }

  // Two lines the short-line rule leaves alone (their widths set from the natural widths): the
  // first line breaks in type above 20 points, or when stretched above 125 %.
  struct Large {
    const char* name;
    double size;
    double stretch;
    bool lineBreaks;
    std::size_t breaks;
  };
  const Large large[] = {
      {"natural width", 12, 1.0, true, 0},  {"type above 20 points", 24, 1.0, true, 1},
      {"stretched", 12, 1.4, true, 1},      {"type above 20 points without LineBreaks", 24, 1.0, false, 0},
      {"stretched without LineBreaks", 12, 1.4, false, 0},
  };
  for (const Large& c : large) {
    const ColOutcome o = ColWrite(Path("large.rtf"), ColLargeRun(c.size, c.stretch, c.lineBreaks), ColLargeLines(c.size));
    EXPECT_EQ(ColCount(o.rtf, "\\line"), c.breaks) << c.name << "\n" << o.rtf;
    EXPECT_EQ(o.returned, std::vector<std::string>{"none"}) << c.name;
    EXPECT_FALSE(ColEndsInLineBreak(o.rtf)) << c.name;
  }
}

// RTF baseline shifts: 5 half points or more are written as none; smaller ones only where the
// line's tokens disagree on their bottom.
TEST_F(ColumnParagraphTest, BaselineShifts) {
  struct Case {
    const char* name;
    std::int32_t lineBaseline;
    float secondBottom;
    std::string present;
    std::string absent;
  };
  const Case cases[] = {
      {"3 points", 103, 100, "\\up0 \\expndtw", "\\up6"},
      {"2 points, bottoms agree", 102, 100, "", "\\up4"},
      // The second token, 1.5 points below the line's baseline, is below the smallest shift.
      {"2 points, bottoms disagree", 102, 100.5f, "\\up4 ", "\\dn"},
  };
  for (const Case& c : cases) {
    ColTok one = ColWord("Shifted-words", 72, 100, 1, 150);
    ColTok two = ColWord("next-words", 153, c.secondBottom, 1, 220);
    one.lineBaseline = two.lineBaseline = c.lineBaseline;
    const ColOutcome o = ColWrite(Path("shift.rtf"), {}, ColOne({one, two}));
    if (!c.present.empty()) {
      EXPECT_NE(o.rtf.find(c.present), std::string::npos) << c.name << "\n" << o.rtf;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(o.rtf.find(c.absent), std::string::npos) << c.name << "\n" << o.rtf;
    }
  }
}

// PPTX: a text box per paragraph, closed by an empty paragraph whose spacing is the pitch in
// hundredths of a point (X × 5).
TEST_F(ColumnParagraphTest, PptxClosingParagraph) {
  ColRun run;
  run.mode = 18;
  const ColOutcome o = ColWrite(Path("closing.pptx"), run, ColSlideParagraphs());
  EXPECT_EQ(ColCount(o.pptx, "<p:sp>"), 2u) << o.pptx;
  EXPECT_EQ(ColCount(o.pptx, "</p:sp>"), 2u);
  EXPECT_NE(o.pptx.find("<a:spcPts val=\"1400\"/>"), std::string::npos) << o.pptx;
  EXPECT_NE(o.pptx.find("<a:spcPts val=\"1380\"/>"), std::string::npos) << o.pptx;
  EXPECT_NE(o.pptx.find("<a:endParaRPr lang=\"en-CA\" sz=\"1200\">"), std::string::npos);
}

// The chains above, and column sections, written through Publisher (a text box per paragraph,
// or the page's story with a text box per column of a section) and PowerPoint (a text box per
// paragraph), each compared call by call with its transcript: the boxes where the paragraphs
// and columns stand, the paragraph formats in their order, the empty lines of the story, tab
// stops found or added (from the box's left in PowerPoint), line breaks and blanks passed with
// the tokens' text, the paragraph's end after its last token. The paragraphs reach as far as
// in RTF.
TEST_F(ColumnParagraphTest, ReplayedInPublisherAndPowerPoint) {
  struct Replay {
    std::string name;
    std::vector<ColTok> tokens;
    ColRun run;
    std::vector<std::string> returned;
  };
  std::vector<Replay> replays;
  for (const ColExtentCase& c : ColExtentCases()) {
    // Plain mode is RTF's.
    if (c.options.GetColParToPlainText()) continue;
    replays.push_back({c.name, c.tokens, ColRun{0, c.options}, c.returned});
  }
  replays.push_back({"justified", ColEvenLines(), {}, {"none"}});
  replays.push_back({"single line", ColSingleLine(), {}, {"none"}});
  for (const ColTabCase& c : ColTabCases()) replays.push_back({std::string("tabs, ") + c.name, c.tokens, {}, {"none"}});
  ColRun lineBreaks;
  lineBreaks.options.SetLineBreaks(true);
  replays.push_back({"short lines", ColEqualLines(), lineBreaks, {"none"}});
  replays.push_back({"indented line", ColIndentedLine(), {}, {"none"}});
  replays.push_back({"type above 20 points", ColLargeLines(24), ColLargeRun(24, 1.0, true), {"none"}});
  replays.push_back({"stretched", ColLargeLines(12), ColLargeRun(12, 1.4, true), {"none"}});
  replays.push_back({"slide paragraphs", ColSlideParagraphs(), {}, {"Slide-paragraph", "none"}});
  ColTok capital = ColWord("W", 72, 124, 1, 100, 36);
  capital.font = kSerif36;
  replays.push_back({"large initial",
                     ColOne({capital, ColWord("ords-that-follow", 104, 110, 2, 300),
                             ColWord("the-second-line", 104, 124, 3, 300)}),
                     {},
                     {}});
  replays.push_back(
      {"footer zone", ColOne({ColWord("Body-paragraph-text", 72, 300, 1), ColWord("Footnote-text", 72, 785, 2)}), {}, {}});
  // Two columns of three lines and a paragraph after the section; a heading before one.
  std::vector<ColTok> section = ColSection(ColLines("a", 3, 72, 100, 14), ColLines("b", 3, 324, 100, 14, 2));
  ColTok after{u"After", 72, 200, 4, 0};
  after.group = 5;
  section.push_back(after);
  replays.push_back({"two columns and a paragraph", section, {}, {"a3", "b3", "none"}});
  std::vector<ColTok> headed{{u"Heading", 72, 60, 1, 0}};
  for (const ColTok& t : ColSection(ColLines("a", 3, 72, 100, 14, 1, 2), ColLines("b", 3, 324, 100, 14, 2, 2)))
    headed.push_back(t);
  replays.push_back({"heading and two columns", headed, {}, {"Heading", "a4", "none"}});

  const struct {
    const char* transcripts;
    std::int32_t mode;
    std::int32_t publisher;
  } outputs[] = {{"column-publisher2.txt", 13, 2}, {"column-publisher3.txt", 13, 3}, {"column-powerpoint.txt", 17, 0}};
  for (const auto& output : outputs) {
    OfficeTranscripts transcripts(output.transcripts, dir_);
    for (Replay& r : replays) {
      r.run.mode = output.mode;
      r.run.publisher = output.publisher;
      transcripts.Replay(r.name, [&] {
        const ColOutcome o = ColWrite(Path("replay.out"), r.run, r.tokens);
        if (!r.returned.empty()) {
          EXPECT_EQ(o.returned, r.returned) << r.name;
        }
      });
    }
  }
}

}  // namespace Velmora::Tolk::Testing
