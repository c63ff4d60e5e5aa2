// Tab stops, line breaks and section breaks inserted into the paragraph properties after the
// fact: the texts they leave in the RTF, DOCX and PPTX streams.
#include <gtest/gtest.h>

#include "engine/writers/document/pdf2document.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Runs `body` on the writer of a one-page RTF conversion and answers what it returned.
std::string TabStopsRun(const std::filesystem::path& out, const Options& options,
                        const std::function<std::string(PDF2Document&, FixtureDocument&)>& body,
                        std::int32_t mode = 0) {
  // The single default page carries no drawn words, because the drawer's map is empty. What a case
  // sees in the streams therefore comes from its own calls.
  FixtureDocument document({PageSpec{}}, options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  // The order of these two calls matters: the cases name fonts by number, and 3 has to be the
  // Liberation Sans entry with its colour 0A0B0C and its underline. A font added before or between
  // them would shift those numbers.
  AddFixtureFont(document, {u"Liberation Serif", 10});
  AddFixtureFont(document, {u"Liberation Sans", 11, 0xA0B0C, false, false, true});
  std::string result;
  // The conversion is borrowed only to get a writer in a usable state. Its page-text step is
  // replaced by the case's body, and the RTF written up to that point is cleared, so offsets in
  // rtfBody count from 0 and the golden strings hold no file header.
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           w.rtfBody.Clear();
                           result = body(w, document);
                         }}});
  // The constructor itself runs the conversion, so the temporary is enough and `result` is filled
  // by the time this statement ends. The body must copy out what it wants to compare, since the
  // writer is gone afterwards. If the step were not reached, the answer would be an empty string.
  PDF2Document(&document, mode, U8ToU16(out.string()), nullptr);
  return result;
}

}  // namespace

class TabStopsTest : public WriterEngineTest {};

// Each case compares the whole RTF text, and often the moved offsets too, after a few insertions.
// A tab has two halves: its stop goes into the paragraph properties already written, at the holder
// `h`, while the \tab itself is appended at the end of the text. The holder is passed by reference
// and moves past what was inserted, so the next stop lands behind the previous one.
TEST_F(TabStopsTest, GoldenStreams) {
  using Body = std::function<std::string(PDF2Document&, FixtureDocument&)>;
  struct Case {
    const char* name;
    // Left empty where the default options serve; the loop tests it first, because calling an
    // empty std::function throws.
    std::function<void(Options&)> set;
    Body body;
    std::string expected;
  };
  // A paragraph's properties closed by a blank, the tab holder just before the blank.
  const auto open = [](PDF2Document& w) {
    // The properties are 14 characters and the blank is the fifteenth, so the holder is 14. The
    // blank ends the last control word; stops have to go in front of it, or they would be read as
    // part of the text.
    w.rtfBody << "\\pard\\li0\\sb20 ";
    return static_cast<std::int32_t>(w.rtfBody.Size() - 1);
  };
  const Case cases[] = {
      {"two stops in call order before the blank", {},
       [&](PDF2Document& w, FixtureDocument&) {
         // The holder goes from 14 to 21 with the 7 characters of \tx1440, then to 34 with the 13
         // of \tldot\tx2880. The leader tab also resets character spacing and scaling ahead of its
         // \tab, which the plain one does not.
         std::int32_t h = open(w);
         w.rtfBody << "ab";
         w.InsertTab(h, 1440, false);
         w.rtfBody << "cd";
         w.InsertTab(h, 2880, true);
         return w.rtfBody.MemoryText() + " h=" + std::to_string(h);
       },
       "\\pard\\li0\\sb20\\tx1440\\tldot\\tx2880 ab\\tab cd\\expndtw0\\charscalex100\\tab  h=34"},
      {"plain tab without TabsInParNew writes nothing", [](Options& o) { o.SetTabsInParNew(false); },
       [&](PDF2Document& w, FixtureDocument&) {
         // With the option off, a plain tab leaves neither a stop nor a \tab, and the holder stays
         // at 14. The leader tab that follows is still written in full, so the option governs
         // plain tabs only.
         std::int32_t h = open(w);
         w.InsertTab(h, 1440, false);
         w.rtfBody << "|";
         w.InsertTab(h, 99, true);
         return w.rtfBody.MemoryText();
       },
       "\\pard\\li0\\sb20\\tldot\\tx99 |\\expndtw0\\charscalex100\\tab "},
      {"no properties yet", {},
       [&](PDF2Document& w, FixtureDocument&) {
         // A holder of 0 means that no paragraph properties have been written. Tab and space-after
         // then leave both text and holder alone, and a line break at offset 0 is ignored too.
         std::int32_t h = 0;
         w.InsertTab(h, 1440, true);
         w.InsertSpaceAfter(h, 100);
         w.InsertLineBreak(0);
         return w.rtfBody.MemoryText() + "h=" + std::to_string(h);
       },
       "h=0"},
      {"second holder shifted when after the first", {},
       [&](PDF2Document& w, FixtureDocument&) {
         // The optional second offset is kept in step only if it lies behind the insertion point.
         // \tx7 is 4 characters, so 19 becomes 23; 12 lies before the holder and stays; 0 stays 0
         // as an unset offset. The holder itself takes all three insertions: 14 + 4 + 4 + 4 = 26.
         std::int32_t h = open(w);
         std::int32_t after = h + 5;
         std::int32_t before = h - 2;
         std::int32_t none = 0;
         w.InsertTab(h, 7, false, &after);
         w.InsertTab(h, 8, false, &before);
         w.InsertTab(h, 9, false, &none);
         return std::to_string(h) + " " + std::to_string(after) + " " + std::to_string(before) + " " +
                std::to_string(none);
       },
       "26 23 12 0"},
      {"underlined current font closed", {},
       [&](PDF2Document& w, FixtureDocument&) {
         std::int32_t h = open(w);
         w.currentFont = 3;
         w.InsertTab(h, 10, false);
         const std::string first = std::to_string(w.currentFont);
         w.currentFont = 2;
         w.InsertTab(h, 20, false);
         return w.rtfBody.MemoryText() + " " + first + std::to_string(w.currentFont);
       },
       "\\pard\\li0\\sb20\\tx10\\tx20 \\ul0\\tab \\tab  02"},
      {"space after and line breaks", {},
       [&](PDF2Document& w, FixtureDocument&) {
         // \sa120 goes in at the holder like a tab stop and moves it by 6, from 14 to 20. The line
         // breaks below lie further on and leave it there.
         std::int32_t h = open(w);
         w.InsertSpaceAfter(h, 120);
         w.rtfBody << "alpha beta\\line gamma";
         // Offsets are searched anew for each call, since every insertion shifts the text behind
         // it.
         const auto at = [&](std::string_view text) {
           return static_cast<std::int32_t>(w.rtfBody.MemoryText().find(text));
         };
         // After an existing break, at its start and after its blank: nothing.
         w.InsertLineBreak(at("\\line") + 5);
         w.InsertLineBreak(at("\\line"));
         w.InsertLineBreak(at(" gamma") + 1);
         const std::string unchanged = w.rtfBody.MemoryText();
         // On a blank the break takes its place before it; inside a word it brings its own.
         w.InsertLineBreak(at(" beta"));
         w.InsertLineBreak(at("pha"));
         return unchanged + "\n" + w.rtfBody.MemoryText() + " h=" + std::to_string(h);
       },
       "\\pard\\li0\\sb20\\sa120 alpha beta\\line gamma\n"
       "\\pard\\li0\\sb20\\sa120 al\\line pha\\line beta\\line gamma h=20"},
      {"line break in the first characters", {},
       [&](PDF2Document& w, FixtureDocument&) {
         w.rtfBody << "ab";
         // The first call turns "ab" into "a\line b". Offset 2 then points at the l of \line,
         // inside the control word, and the second call must leave it whole.
         w.InsertLineBreak(1);
         w.InsertLineBreak(2);
         return w.rtfBody.MemoryText();
       },
       "a\\line b"},
  };
  // Numbers the output files, so that no two cases write to the same path.
  int n = 0;
  for (const Case& c : cases) {
    Options options;
    if (c.set) c.set(options);
    EXPECT_EQ(TabStopsRun(Path("t" + std::to_string(++n) + ".rtf"), options, c.body), c.expected) << c.name;
  }
}

// Checks the same idea in the XML streams, where a stop must land inside the open property element
// and offsets kept by the writer must follow. The fragments are written by hand, just enough of a
// paragraph and a slide for the insertions to find their places.
TEST_F(TabStopsTest, DocxAndPptx) {
  const std::string result = TabStopsRun(Path("d.rtf"), {}, [](PDF2Document& w, FixtureDocument&) {
    w.docxBody << "   <w:p>\n    <w:pPr>\n";
    // The holder is taken right after the opening w:pPr line, before the spacing element, so the
    // tab list comes first among the properties.
    std::int32_t h = static_cast<std::int32_t>(w.docxBody.Size());
    w.docxBody << "      <w:spacing w:before=\"0\" />\n    </w:pPr>\n";
    w.docxParagraphMark = static_cast<std::int32_t>(w.docxBody.Size());
    // The first token has text and takes name, colour and size from font 3. The second has empty
    // text; its tab run is expected in black Times New Roman at the token's own 9.5 points, not in
    // either of the fonts added by TabStopsRun.
    auto sans = std::unique_ptr<Token>(MakeFixtureToken({u"x", 3}));
    auto empty = std::unique_ptr<Token>(MakeFixtureToken({u"", 2, 72, 90, 0, 100, 1, 0, 9.5}));
    w.InsertDocxTab(h, *sans, 1440, false);
    const std::string first = w.docxBody.MemoryText() + "mark=" + std::to_string(w.docxParagraphMark) + "\n";
    // The w:tabs element exists by now, so the second stop has to join it behind the first. A
    // second w:tabs element in the same properties would break the schema.
    w.InsertDocxTab(h, *empty, 2880, true);
    std::int32_t none = 0;
    // A zero holder again means no properties: nothing is added, neither stop nor run, as the
    // expected text shows.
    w.InsertDocxTab(none, *empty, 99, false);
    std::string out = first + w.docxBody.MemoryText() + "mark=" + std::to_string(w.docxParagraphMark) + "\n";

    w.pptxSlide << "<a:pPr>\n";
    const auto listAt = static_cast<std::int32_t>(w.pptxSlide.Size());
    w.pptxSlide << "</a:pPr>\n";
    // Tab positions are given in points and written in hundredths of a point: 72 becomes 7200.
    w.InsertPptxTabList(listAt, {72, 144});
    w.pptxShapeId = 4;
    // The arguments are top, left, width and height in points, and DrawingML wants EMU at 12700 to
    // the point: left 20 gives x 254000, top 10 gives y 127000. Each box takes the current shape
    // id and then raises it, so the two get 4 and 5.
    w.BeginPptxTextBox(10, 20, 30, 2);
    w.BeginPptxTextBox(1, 2, 3, 4);
    return out + w.pptxSlide.MemoryText();
  });
  // Builds the run that holds one tab. Sizes are in half-points, so 11 points is 22 and 9.5 is 19.
  const auto run = [](const char* font, const char* colour, int size) {
    return std::string("     <w:r>\n       <w:rPr>\n         <w:rFonts w:ascii=\"") + font + "\" w:hAnsi=\"" + font +
           "\" w:cs=\"" + font + "\" />\n         <w:color w:val=\"" + colour + "\" /> \n         <w:sz w:val=\"" +
           std::to_string(size) + "\" /> \n         <w:szCs w:val=\"" + std::to_string(size) +
           "\" /> \n       </w:rPr>\n       <w:tab />\n     </w:r>\n";
  };
  const std::string head = "   <w:p>\n    <w:pPr>\n";
  const std::string tail = "      <w:spacing w:before=\"0\" />\n    </w:pPr>\n";
  const std::string stop1 = "      <w:tab w:val=\"left\" w:pos=\"1440\" />\n";
  const std::string stop2 = "      <w:tab w:val=\"left\" w:leader=\"dot\" w:pos=\"2880\" />\n";
  const std::string sansRun = run("Liberation Sans", "0A0B0C", 22);
  const std::string emptyRun = run("Times New Roman", "000000", 19);
  // The mark after the properties moves with each insertion.
  const std::size_t mark1 = head.size() + 13 + stop1.size() + 14 + tail.size();
  const std::string expected =
      head + "    <w:tabs>\n" + stop1 + "    </w:tabs>\n" + tail + sansRun + "mark=" + std::to_string(mark1) + "\n" +
      head + "    <w:tabs>\n" + stop1 + stop2 + "    </w:tabs>\n" + tail + sansRun + emptyRun +
      "mark=" + std::to_string(mark1 + stop2.size()) + "\n" +
      "<a:pPr>\n<a:tabLst>\n  <a:tab pos=\"7200\" algn=\"l\" />\n  <a:tab pos=\"14400\" algn=\"l\" />\n"
      "</a:tabLst>\n</a:pPr>\n";
  // A fatal check, because the substr below throws if the result is shorter than the expected
  // text.
  ASSERT_EQ(result.substr(0, expected.size()), expected);
  const std::string boxes = result.substr(expected.size());
  const std::string box4 =
      "    <p:sp>\n      <p:nvSpPr>\n        <p:cNvPr id=\"4\" name=\"TextBox 4\"/>\n        <p:cNvSpPr txBox=\"1\" />\n"
      "        <p:nvPr />\n      </p:nvSpPr>\n      <p:spPr>\n        <a:xfrm>\n"
      "          <a:off x=\"254000\" y=\"127000\"/>\n          <a:ext cx=\"381000\" cy=\"25400\"/>\n"
      "        </a:xfrm>\n        <a:prstGeom prst=\"rect\">\n          <a:avLst/>\n        </a:prstGeom>\n"
      "        <a:noFill/>\n      </p:spPr>\n      <p:txBody>\n"
      "        <a:bodyPr vert=\"horz\" wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" rtlCol=\"0\">\n"
      "          <a:spAutoFit/>\n        </a:bodyPr>\n        <a:lstStyle/>\n";
  EXPECT_EQ(boxes.substr(0, box4.size()), box4);
  EXPECT_NE(boxes.find("<p:cNvPr id=\"5\" name=\"TextBox 5\"/>", box4.size()), std::string::npos);
}

// Two queries that look back or around on the page: whether a token follows the end of a column
// section and so needs a section break, and how far the nearest vertical rule lies to the right of
// a token.
TEST_F(TabStopsTest, SectionBreakAndVerticalLines) {
  struct Case {
    std::int32_t pageMargins;
    std::int32_t mark;
    bool object;
    std::string expected;
  };
  // Marks 3 and 6 on the section's last token start a new section; mark 2 does not and writes
  // nothing. Margins appear with page-margin option 1 but not 2, in twips: 36 points times 20 is
  // 720.
  const Case cases[] = {
      {1, 3, false, "1 \\sect\\sectd\\sbknone \\marglsxn720\\margrsxn360\\margtsxn200\\margbsxn100"},
      {2, 6, true, "1 \\sect\\sectd\\sbknone "},
      {1, 2, false, "0 "},
  };
  for (const Case& c : cases) {
    Options options;
    options.SetPageMargins(c.pageMargins);
    const std::string out = TabStopsRun(Path("s" + std::to_string(c.mark) + ".rtf"), options, [&](PDF2Document& w, FixtureDocument&) {
      w.marginLeft = 36;
      w.marginRight = 18;
      w.marginTop = 10;
      w.marginBottom = 5;
      w.flowingDocument = true;
      auto sectionEnd = std::unique_ptr<Token>(MakeFixtureToken({u"a"}));
      sectionEnd->columnParagraphIndex = 1;
      sectionEnd->columnParagraphMark = c.mark;
      auto picture = std::unique_ptr<Token>(MakeFixtureToken({u""}));
      picture->kind = Token::kObject;
      auto token = std::unique_ptr<Token>(MakeFixtureToken({u"b"}));
      // In the object case a picture stands between the two text tokens. The search has to step
      // over it to reach the mark on `sectionEnd`.
      token->previous = c.object ? picture.get() : sectionEnd.get();
      picture->previous = sectionEnd.get();
      const bool began = w.BeginSingleColumnSection(*token);
      return std::to_string(began) + " " + w.rtfBody.MemoryText();
    });
    EXPECT_EQ(out, c.expected) << c.pageMargins << " " << c.mark;
  }
  // Without a previous token: nothing.
  EXPECT_EQ(TabStopsRun(Path("s0.rtf"), {}, [](PDF2Document& w, FixtureDocument&) {
              auto token = std::unique_ptr<Token>(MakeFixtureToken({u"b"}));
              return std::to_string(w.BeginSingleColumnSection(*token)) + w.rtfBody.MemoryText();
            }),
            "0");

  const std::string gaps = TabStopsRun(Path("g.rtf"), {}, [](PDF2Document& w, FixtureDocument&) {
    // A token from y 90 to 100, its right edge at 200.
    auto token = std::unique_ptr<Token>(MakeFixtureToken({u"x", 2, 190, 90, 200, 100}));
    // With no rule on the page the answer is -1, which cannot be mistaken for a distance.
    std::string out = std::to_string(w.GetGapToVerticalLine(*token, *token, 200)) + " ";
    auto& lines = w.page->VertGraphicLines;
    lines.push_back({80, 120, 260});
    lines.push_back({120, 80, 230});   // ends given the other way round
    lines.push_back({96, 200, 205});   // starts below the token's middle
    lines.push_back({0, 94, 206});     // ends above it
    lines.push_back({0, 800, 150});    // left of x
    // The token's middle is at y 95, and a rule must span it to count. That leaves those at x 260
    // and 230, and the nearer gives 230 - 200 = 30. Taking either of the rules at 205 or 206 would
    // have given 5 or 6.
    out += std::to_string(w.GetGapToVerticalLine(*token, *token, 200));
    return out;
  });
  EXPECT_EQ(gaps, "-1.000000 30.000000");
}

}  // namespace Velmora::Tolk::Testing
