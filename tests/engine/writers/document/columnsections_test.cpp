// Column sections and their paragraphs: fixture chains with column-section records written by
// the column-section writer (the flowing writer for text outside the sections) into RTF, DOCX,
// ODT and PPTX bodies, as the page walk hands them on; the gap classes and column widths; the
// paragraph ends marked in a column.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "engine/base/options.h"
#include "engine/layout/columnparagraphs.h"
#include "engine/layout/rowcolumn.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/engine/writers/document/columnkit.h"

namespace Velmora::Tolk::Testing {

class ColumnSectionsTest : public WriterTemplatesTest {};

// Gap classes by the free space beside a column, and the written widths, over a page 612
// points wide without margins (12240 twips).
TEST_F(ColumnSectionsTest, GapsAndWidths) {
  struct Case {
    const char* name;
    std::vector<ColumnParagraphColumn> columns;
    std::int32_t column;
    std::int32_t gap, width;
  };
  const auto two = [](std::int32_t free) {
    return std::vector<ColumnParagraphColumn>{{1440, 4000}, {5440 + free, 4000}};
  };
  const Case cases[] = {
      {"120 free", two(120), 0, 60, 5440 + 120 - 60},
      {"720 free", two(720), 0, 160, 5440 + 720 - 160},
      {"30", two(30), 0, 20, 5450},
      {"31", two(31), 0, 40, 5431},
      {"100", two(100), 0, 40, 5500},
      {"101", two(101), 0, 60, 5481},
      {"150", two(150), 0, 60, 5530},
      {"151", two(151), 0, 110, 5481},
      {"200", two(200), 0, 110, 5530},
      {"201", two(201), 0, 160, 5481},
      // The last column: the free space to the page's edge, its width at least 100 twips.
      {"last column", two(720), 1, 160, 12240 - 6160 - 160},
      {"last column past the page", {{1440, 4000}, {12200, 4000}}, 1, 20, 100},
      {"middle column", {{1440, 2000}, {3600, 2000}, {7200, 2000}}, 1, 160, 7200 - 3600 - 160},
      {"crowded first column", {{1440, 4000}, {100, 4000}}, 0, 20, 100},
  };
  std::vector<std::string> seen;
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           w.page->CreateTokenizer();
                           w.marginLeft = w.marginRight = 0;
                           for (const Case& c : cases) {
                             w.page->tokenizer->columnParagraphs = {ColumnParagraph{c.columns}};
                             std::int32_t width = 10, gap = 10;
                             w.GetColumnWidthAndGap(c.column, 0, width, gap);
                             seen.push_back(std::string(c.name) + " " + std::to_string(w.GetColumnGapClass(c.column, 0)) +
                                            " " + std::to_string(gap) + " " + std::to_string(width));
                           }
                           // Columns and sections the records do not hold leave the outputs alone.
                           std::int32_t width = 10, gap = 10;
                           w.GetColumnWidthAndGap(5, 0, width, gap);
                           w.GetColumnWidthAndGap(0, 3, width, gap);
                           w.page->tokenizer->columnParagraphs = {ColumnParagraph{{{1440, 4000}}}};
                           w.GetColumnWidthAndGap(0, 0, width, gap);
                           seen.push_back("outside " + std::to_string(width) + " " + std::to_string(gap));
                           w.page->tokenizer->columnParagraphs.clear();
                         }}});
  FixtureDocument document({PageSpec{}});
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  PDF2Document(&document, 0, Wide("gaps.rtf"), nullptr);
  std::vector<std::string> expected;
  for (const Case& c : cases)
    expected.push_back(std::string(c.name) + " " + std::to_string(c.gap) + " " + std::to_string(c.gap) + " " +
                       std::to_string(c.width));
  expected.push_back("outside 10 10");
  EXPECT_EQ(seen, expected);
}

// Paragraph ends within a column, and the columns and sections kept apart.
TEST_F(ColumnSectionsTest, ParagraphBreaksInColumns) {
  struct Case {
    const char* name;
    std::vector<ColTok> tokens;
    std::vector<std::string> breaks;
  };
  std::vector<ColTok> shortLine = ColLines("s", 5, 72, 100, 14);
  shortLine[2].right = shortLine[2].left + 100;
  std::vector<ColTok> wider = ColLines("w", 5, 72, 100, 14);
  wider[3].bottom = 150;
  wider[4].bottom = 164;
  std::vector<ColTok> sizes = ColLines("z", 4, 72, 100, 16);
  sizes[2].size = 16;
  std::vector<ColTok> fonts = ColLines("f", 4, 72, 100, 14);
  fonts[1].font = 3;
  std::vector<ColTok> leader = ColLines("d", 3, 72, 100, 14);
  // Two tokens a line, 40 points apart: every line is irregular, so lines pair up.
  std::vector<ColTok> irregular = ColLines("i", 5, 72, 100, 14, 1, 1, 60, 2);
  for (ColTok& t : irregular)
    if (t.text.find(u"_1") != std::u16string::npos) {
      t.left += 40;
      t.right += 40;
    }
  std::vector<ColTok> setIn = ColLines("n", 4, 72, 100, 14);
  setIn[3].left += 20;
  setIn[3].right += 20;
  const Case cases[] = {
      {"even lines", ColSection(ColLines("a", 5, 72, 100, 14), ColLines("b", 5, 324, 100, 14, 2)), {}},
      {"short line", ColSection(shortLine, ColLines("b", 2, 324, 100, 14, 2)), {"s3"}},
      {"wider distance", ColSection(wider, ColLines("b", 2, 324, 100, 14, 2)), {"w3"}},
      {"size change", ColSection(sizes, ColLines("b", 2, 324, 100, 14, 2)), {"z2", "z3"}},
      {"font change", ColSection(fonts, ColLines("b", 2, 324, 100, 14, 2)), {"f1", "f2"}},
      {"irregular lines", ColSection(irregular, ColLines("b", 2, 324, 100, 14, 2)), {"i1_1", "i3_1"}},
      {"last line set in", ColSection(setIn, ColLines("b", 2, 324, 100, 14, 2)), {"n3"}},
      // Column 2's lines are judged apart from column 1's.
      {"second column", ColSection(ColLines("a", 3, 72, 100, 14), shortLine), {"s3"}},
  };
  std::vector<ColTok> withLeader = ColSection(leader, ColLines("b", 2, 324, 100, 14, 2));
  for (const Case& c : cases) {
    const ColOutcome o = ColWrite(Path("marks.rtf"), {}, c.tokens);
    EXPECT_EQ(o.breaks, c.breaks) << c.name;
  }
  ColRun dotLeader;
  dotLeader.setup = [](PDF2Document&, std::vector<std::unique_ptr<Token>>& tokens) { tokens[1]->leaderEnd = 400; };
  EXPECT_EQ(ColWrite(Path("leader.rtf"), dotLeader, withLeader).breaks, std::vector<std::string>{"d2"});
}

// RTF sections: the section line with its columns, the column break, and the single-column
// section after it; the page margins as exact (negative) values inside the section only.
TEST_F(ColumnSectionsTest, RtfSectionLines) {
  std::vector<ColTok> tokens = ColSection(ColLines("a", 3, 72, 100, 14), ColLines("b", 3, 324, 100, 14, 2));
  ColTok after{u"After", 72, 200, 4, 0};
  after.group = 5;
  tokens.push_back(after);
  struct Case {
    const char* name;
    std::int32_t pageMargins;
    bool flowing;
    std::string section, single;
  };
  const Case cases[] = {
      {"page margins 1", 1, true,
       "\\sect\\sectd\\sbknone\\cols2\\marglsxn1440\\margrsxn1440\\margtsxn-1440\\margbsxn-1440"
       "\\colno1\\colw4880\\colsr160\\colno2\\colw4300\\colsr20",
       "\\sect\\sectd\\sbknone \\marglsxn1440\\margrsxn1440\\margtsxn1440\\margbsxn1440"},
      {"page margins 2", 2, true, "\\sect\\sectd\\sbknone\\cols2\\colno1\\colw4880\\colsr160\\colno2",
       "\\sect\\sectd\\sbknone \\"},
      {"not flowing", 1, false, "\\sect\\sectd\\sbknone\\cols2\\colno1", "\\sect\\sectd\\sbknone \\"},
  };
  for (const Case& c : cases) {
    ColRun run;
    run.options.SetPageMargins(c.pageMargins);
    run.flowing = c.flowing;
    run.setup = [](PDF2Document& w, std::vector<std::unique_ptr<Token>>&) {
      w.marginLeft = w.marginRight = w.marginTop = w.marginBottom = 72;
    };
    const ColOutcome o = ColWrite(Path("sections.rtf"), run, tokens);
    EXPECT_NE(o.rtf.find(c.section), std::string::npos) << c.name << "\n" << o.rtf;
    EXPECT_NE(o.rtf.find(c.single), std::string::npos) << c.name << "\n" << o.rtf;
    EXPECT_EQ(ColCount(o.rtf, "\\column "), 1u) << c.name;
    // One paragraph per column and the one after the section.
    EXPECT_EQ(o.returned, (std::vector<std::string>{"a3", "b3", "none"})) << c.name;
  }
}

// DOCX: a section-break paragraph closes the single-column text before the section, the
// column break rides on the second column's first run, and the section ends with its w:cols.
TEST_F(ColumnSectionsTest, DocxSectionBreaks) {
  std::vector<ColTok> tokens{{u"Heading", 72, 60, 1, 0}};
  for (const ColTok& t : ColSection(ColLines("a", 3, 72, 100, 14, 1, 2), ColLines("b", 3, 324, 100, 14, 2, 2)))
    tokens.push_back(t);
  ColRun run;
  run.mode = 6;
  const ColOutcome o = ColWrite(Path("sections.docx"), run, tokens);
  const std::size_t closing = o.docx.find("<w:sectPr>");
  const std::size_t firstColumn = o.docx.find(">a2-colline");
  const std::size_t columnBreak = o.docx.find("<w:br w:type=\"column\" />");
  const std::size_t secondColumn = o.docx.find(">b2-colline");
  const std::size_t cols = o.docx.find("<w:cols w:num=\"2\"");
  ASSERT_NE(closing, std::string::npos) << o.docx;
  EXPECT_LT(o.docx.find(">Heading<"), closing);
  EXPECT_LT(closing, firstColumn);
  EXPECT_LT(firstColumn, columnBreak);
  EXPECT_LT(columnBreak, secondColumn);
  EXPECT_LT(secondColumn, cols);
  EXPECT_NE(o.docx.find("<w:col w:w=\"6320\" w:space=\"170\" w:equalWidth=\"0\" />"), std::string::npos) << o.docx;
  EXPECT_EQ(ColCount(o.docx, "<w:sectPr>"), 2u);
  EXPECT_EQ(ColCount(o.docx, "<w:p>"), ColCount(o.docx, "</w:p>"));
}

// ODT: the section style and element, the column break, and the first column's first margin
// rewritten when the second column starts higher.
TEST_F(ColumnSectionsTest, OdtSections) {
  ColRun run;
  run.mode = 19;
  // The section starts 69 twips above its first paragraph's room: no empty lines.
  run.setup = [](PDF2Document& w, std::vector<std::unique_ptr<Token>>&) {
    w.firstTokenWritten = nullptr;
    w.currentY = 1700;
  };
  struct Case {
    const char* name;
    float secondTop;
    bool rewritten;
  };
  for (const Case& c : {Case{"level", 100, false}, Case{"second column higher", 96, true}}) {
    const ColOutcome o = ColWrite(Path("sections.odt"), run,
                                  ColSection(ColLines("a", 3, 72, 100, 14), ColLines("b", 3, 324, c.secondTop, 14, 2)));
    EXPECT_NE(o.odtSections.find("<style:columns fo:column-count=\"2\">"), std::string::npos) << o.odtSections;
    EXPECT_NE(o.odtSections.find("style:rel-width=\"6480*\" fo:start-indent=\"0pt\" fo:end-indent=\"8.5pt\""),
              std::string::npos)
        << o.odtSections;
    EXPECT_EQ(ColCount(o.odt, "<text:section text:style-name=\"Sect1\" text:name=\"Section1\">"), 1u) << o.odt;
    EXPECT_EQ(ColCount(o.odt, "</text:section>"), 1u) << o.odt;
    EXPECT_NE(o.odtStyles.find("fo:break-before=\"column\""), std::string::npos);
    EXPECT_EQ(o.odtStyles.find("fo:margin-bottom=") != std::string::npos, c.rewritten) << c.name << o.odtStyles;
    if (c.rewritten) {
      // Column 1's first paragraph had 69 twips before it, column 2's none: the first takes
      // column 2's space before and keeps the difference below it.
      EXPECT_NE(o.odtStyles.find(" fo:margin-top=\"0.00pt\" fo:margin-bottom=\"3.45pt\""), std::string::npos)
          << o.odtStyles;
    }
  }
}

// Sections the writers cannot write with columns become single-column text: a record of one
// column, a token whose column lies past its record's list, a token of a section the page does
// not record.
TEST_F(ColumnSectionsTest, UnusableSectionsAreSingleColumnText) {
  struct Case {
    const char* name;
    std::vector<ColumnParagraph> records;
    std::int32_t secondColumn;
    std::int32_t section;
  };
  const Case cases[] = {
      {"one column", {ColumnParagraph{{{1440, 4320}}}}, 2, 1},
      {"column past the list", {ColTwoColumns()}, 3, 1},
      {"section past the list", {ColTwoColumns()}, 2, 4},
  };
  for (const std::int32_t mode : {0, 6, 19, 18}) {
    for (const Case& c : cases) {
      std::vector<ColTok> tokens =
          ColSection(ColLines("a", 3, 72, 100, 14), ColLines("b", 3, 324, 100, 14, c.secondColumn));
      for (ColTok& t : tokens) t.section = c.section;
      ColRun run;
      run.mode = mode;
      run.records = c.records;
      const ColOutcome o = ColWrite(Path("single.out"), run, tokens);
      const std::string what = std::string(c.name) + " mode " + std::to_string(mode);
      EXPECT_TRUE(o.breaks.empty()) << what;
      EXPECT_EQ(o.rtf.find("\\cols"), std::string::npos) << what;
      EXPECT_EQ(o.rtf.find("\\column"), std::string::npos) << what;
      EXPECT_EQ(o.docx.find("w:cols"), std::string::npos) << what;
      EXPECT_EQ(o.docx.find("w:type=\"column\""), std::string::npos) << what;
      EXPECT_EQ(o.odt.find("text:section"), std::string::npos) << what;
      EXPECT_TRUE(o.odtSections.empty()) << what;
      // Every word is written.
      const std::string& body = mode == 0 ? o.rtf : mode == 6 ? o.docx : mode == 19 ? o.odt : o.pptx;
      for (const char* word : {"a1", "a3", "b1", "b3"}) EXPECT_NE(body.find(word), std::string::npos) << what;
    }
  }
}

}  // namespace Velmora::Tolk::Testing

namespace Velmora::Tolk::Testing {

// A tall page of 150 two-column stretches, each closed by a line across both columns, through
// the whole pipeline (analysis, column records, marks and writers) into each kind.
TEST_F(ColumnSectionsTest, HostilePageOfManyStretches) {
  std::vector<WriterTokenDef> defs;
  std::int32_t line = 1;
  for (int s = 0; s < 150; ++s) {
    for (int l = 0; l < 5; ++l, ++line) {
      for (const float left : {72.0f, 322.0f}) {
        WriterTokenDef d;
        d.text = u"stretch" + U8ToU16(std::to_string(s)) + u"column" + (left < 100 ? u"a" : u"b");
        d.left = left;
        d.right = left + 218;
        d.baseline = 12.0f * static_cast<float>(line);
        d.top = d.baseline - 10;
        d.line = line;
        d.size = 10;
        defs.push_back(d);
      }
    }
    WriterTokenDef across;
    across.text = u"across-both-columns";
    across.left = 72;
    across.right = 540;
    across.baseline = 12.0f * static_cast<float>(line);
    across.top = across.baseline - 10;
    across.line = line++;
    across.size = 10;
    defs.push_back(across);
  }
  // The page walk without the table text blocks, which the lines across the columns may become.
  PageSteps steps = GetPageSteps();
  steps.writePageText = [](PDF2Document& w) {
    Token* chain = w.page->tokenizer ? w.page->tokenizer->firstSequenceToken : nullptr;
    for (Token* t = chain; t;) {
      if (t->kind != Token::kText || t->isBlank || !t->isSelected ||
          (t->columnParagraphIndex <= 0 && (!t->isParagraphLine || t->gridTableIndex >= 0))) {
        t = t->next;
        continue;
      }
      if (!w.firstTokenWritten) w.firstTokenWritten = t;
      w.paragraphBounds = {};
      CalcParagraphBounds(w.paragraphBounds, t);
      Token* last = nullptr;
      if (t->columnParagraphIndex > 0) {
        last = w.WriteColumnSectionParagraph(t, w.variant, 0, 0, w.docx);
      } else {
        w.currentParagraphGroup = t->blockIndex;
        last = w.WriteFlowingParagraph(t, w.variant, 0, 0, w.docx);
      }
      t = last ? last->next : nullptr;
    }
    w.firstTokenWritten = nullptr;
  };
  const PageSteps previous = SetPageSteps(steps);
  for (const auto& [mode, name] : {std::pair{0, "tall.rtf"}, std::pair{6, "tall.docx"}, std::pair{19, "tall.odt"}}) {
    FixtureDocument document({PageSpec{612, 14400}});
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{
                                                                    {1, defs}}));
    AddFixtureFont(document, {u"Liberation Serif", 10});
    document.SelectAllPages();
    try {
      PDF2Document(&document, mode, Wide(name), nullptr);
    } catch (const Error& e) {
      ADD_FAILURE() << name << ": " << e.ToString();
    }
    EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
  }
  SetPageSteps(previous);
  // The stretches were written as sections.
  std::ifstream rtf(Path("tall.rtf"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(rtf)), std::istreambuf_iterator<char>());
  EXPECT_GE(ColCount(text, "\\cols2"), 2u);
}

}  // namespace Velmora::Tolk::Testing
