// Ruled tables: grid records built in the test, with the page's drawn lines and the tokens of
// their cells, written by the grid table writer into RTF and into a DOCX body; the cell
// definitions, merges, borders, spacers and the text of the cells are read back from the text.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/layout/rowcolumn.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/common/rtfscan.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

struct GridHor {
  double y, left, right;
  std::int32_t group;
  std::int32_t drawn = -1;
};
struct GridVert {
  double x, top, bottom;
  std::int32_t column;
  std::int32_t drawn = -1;
};
struct GridWord {
  std::u16string text;
  float left, right, baseline;
  std::int32_t line;
  double size = 10;
};

struct GridFixture {
  std::vector<GridHor> hor;
  std::vector<GridVert> vert;
  std::vector<std::int32_t> colBounds;
  // The page's drawn horizontal lines {left, right, y} and how many vertical ones it has.
  std::vector<std::array<double, 3>> drawnHor;
  std::int32_t drawnVert = 0;
  std::vector<GridWord> words;
  std::uint32_t colour = 0;
};

struct GridOutcome {
  std::string text;
  std::int32_t currentY = 0;
  bool suppressNextPar = false;
  std::string returned;
  std::int32_t tableFont = 0;
};

// Two columns (x 50, 150, 250) and the row lines given; every line drawn unless said.
GridFixture GridTwoColumns(const std::vector<double>& rows) {
  GridFixture f;
  f.colBounds = {50, 150, 250};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    f.hor.push_back({rows[k], 50, 250, static_cast<std::int32_t>(k), static_cast<std::int32_t>(k)});
    f.drawnHor.push_back({50, 250, rows[k]});
  }
  for (std::int32_t c = 0; c < 3; ++c) f.vert.push_back({50.0 + 100 * c, rows.front(), rows.back(), c, c});
  f.drawnVert = 3;
  return f;
}

// Writes the fixture's table (grid 0) from its first token with the writer at current y
// `currentY` (twips), margins and the text top 0, into RTF or the DOCX body.
GridOutcome GridWrite(const std::filesystem::path& name, const Options& options, const GridFixture& f, bool docx,
                      std::int32_t currentY = 2000) {
  static int counter = 0;
  const std::filesystem::path out = name.string() + "." + std::to_string(++counter) + ".rtf";
  FixtureDocument document({PageSpec{}}, options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  AddFixtureFont(document, {u"Liberation Serif", 10});
  GridOutcome outcome;
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           Page& page = *w.page;
                           GraphicLineTable table;
                           for (const GridHor& h : f.hor) {
                             table.horLines.push_back({h.left, h.right, h.y, -1, h.drawn, f.colour});
                             table.rowOfHorLine.push_back(h.group);
                           }
                           for (const GridVert& v : f.vert) {
                             table.vertLines.push_back({v.top, v.bottom, v.x, -1, v.drawn, 0});
                             table.colOfVertLine.push_back(v.column);
                           }
                           table.rows = f.hor.empty() ? 0 : f.hor.back().group;
                           table.columns = static_cast<std::int32_t>(f.colBounds.size()) - 1;
                           table.colBounds = f.colBounds;
                           table.lastHorLine = static_cast<std::int32_t>(f.hor.size()) - 1;
                           table.lastVertLine = static_cast<std::int32_t>(f.vert.size()) - 1;
                           page.GraphicLineTables = {table};
                           page.HorGraphicLines.clear();
                           for (const auto& d : f.drawnHor) page.HorGraphicLines.push_back({d[0], d[1], d[2]});
                           page.HorGraphicLineCount = static_cast<std::int32_t>(page.HorGraphicLines.size());
                           page.VertGraphicLines.assign(static_cast<std::size_t>(f.drawnVert), GraphicLine{});
                           page.VertGraphicLineCount = f.drawnVert;
                           std::vector<std::unique_ptr<Token>> tokens;
                           for (const GridWord& g : f.words) {
                             WriterTokenDef def;
                             def.text = g.text;
                             def.left = g.left;
                             def.right = g.right;
                             def.top = g.baseline - static_cast<float>(g.size);
                             def.baseline = g.baseline;
                             def.line = g.line;
                             def.size = g.size;
                             tokens.emplace_back(MakeFixtureToken(def));
                             Token& t = *tokens.back();
                             t.isSelected = true;
                             t.isParagraphLine = false;
                             t.gridTableIndex = 0;
                             if (tokens.size() > 1) {
                               t.previous = tokens[tokens.size() - 2].get();
                               t.previous->next = &t;
                             }
                           }
                           w.rtfBody.Clear();
                           w.docxBody.Clear();
                           w.marginLeft = w.marginRight = w.marginTop = w.pageTopOffset = 0;
                           w.currentY = w.lastLineY = currentY;
                           w.carriedDescent = 0;
                           // RTF: the table opens the page (no paragraph mark before it, no descent
                           // carried); DOCX: it follows other text (no empty paragraph before it).
                           w.firstTokenWritten = docx ? nullptr : tokens.front().get();
                           Token* last = w.WriteWordGridTable(tokens.front().get(), docx);
                           outcome.text = docx ? w.docxBody.MemoryText() : w.rtfBody.MemoryText();
                           if (!docx) {
                             EXPECT_EQ(Velmora::Testing::RtfControlWordReport(outcome.text), "");
                           }
                           outcome.currentY = w.currentY;
                           outcome.suppressNextPar = w.suppressNextPar;
                           outcome.returned = last ? U16ToU8(last->text) : "none";
                           w.firstTokenWritten = nullptr;
                           const std::uint32_t c = f.colour;
                           outcome.tableFont = document.GetFontTracker().GetWordTableFontIndex(
                               0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
                           page.GraphicLineTables.clear();
                         }}});
  try {
    PDF2Document(&document, 0, U8ToU16(out.string()), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  return outcome;
}

// The RTF cell definitions per row: each cell as its merge word and its four border words.
std::vector<std::vector<std::string>> GridRtfCells(const std::string& rtf) {
  std::vector<std::vector<std::string>> rows;
  static const std::regex cell(R"((\\clvmgf|\\clvmrg)?\\clvertalt((?:\\clbrdr[tlrb](?:\\brdrs\\brdrcf\d+\\brdrw14|\\brdrnone))*)\\cltxlrtb\\cellx(-?\d+))");
  std::size_t at = 0;
  while ((at = rtf.find("\\trowd", at)) != std::string::npos) {
    const std::size_t end = rtf.find("\\row", at + 6);
    const std::string row = rtf.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::vector<std::string> cells;
    for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it) {
      std::string borders = (*it)[2].str();
      borders = std::regex_replace(borders, std::regex(R"(\\brdrs\\brdrcf\d+\\brdrw14)"), "+");
      borders = std::regex_replace(borders, std::regex(R"(\\brdrnone)"), "-");
      borders = std::regex_replace(borders, std::regex(R"(\\clbrdr)"), "");
      cells.push_back(((*it)[1].matched ? (*it)[1].str().substr(1) + " " : std::string()) + borders);
    }
    rows.push_back(cells);
    at += 6;
  }
  return rows;
}

std::size_t GridCount(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

class WordGridTableTest : public WriterEngineTest {};

// Cells, merges and borders of small records, in RTF and DOCX.
TEST_F(WordGridTableTest, CellsMergesAndBorders) {
  // Row lines at 100, 120 (right half only), 140, 160: the left cell of the first row closes two
  // bands lower.
  GridFixture merged = GridTwoColumns({100, 120, 140, 160});
  merged.hor[1].left = 150;
  merged.drawnHor[1][0] = 150;
  merged.words = {{u"Merged", 60, 90, 125, 1}, {u"Right", 160, 190, 115, 1}, {u"Lower", 160, 190, 135, 2}};
  // The middle row line is drawn only over the left half.
  GridFixture half = GridTwoColumns({100, 130, 160});
  half.drawnHor[1] = {50, 150, 130};
  half.words = {{u"A", 60, 70, 115, 1}, {u"B", 160, 170, 115, 1}};
  // The top line is not drawn.
  GridFixture undrawnTop = half;
  undrawnTop.hor[0].drawn = -1;

  struct Case {
    const char* name;
    const GridFixture& fixture;
    std::vector<std::vector<std::string>> rtfCells;
    std::vector<std::string> docxHas;
    std::vector<std::string> docxHasNot;
  };
  const Case cases[] = {
      {"merge two bands down", merged,
       {{"clvmgf t+l+r+b+", "t+l+r+b+"}, {"clvmrg t-l+r+b+", "t+l+r+b+"}, {"t+l+r+b+", "t+l+r+b+"}},
       {"<w:vMerge w:val=\"restart\" />", "<w:vMerge />"},
       {}},
      // The second row's right cell has no top border either: the line stops at its left.
      {"row line over the left half", half, {{"t+l+r+b+", "t+l+r+b-"}, {"t+l+r+b+", "t-l+r+b+"}}, {}, {}},
      {"first row without a drawn top line", undrawnTop, {{"t+l+r+b+", "t+l+r+b-"}, {"t+l+r+b+", "t-l+r+b+"}},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridOutcome rtf = GridWrite(Path("grid.rtf"), Options{}, c.fixture, false);
    EXPECT_EQ(GridRtfCells(rtf.text), c.rtfCells) << rtf.text;
    EXPECT_EQ(GridCount(rtf.text, "\\trowd"), c.rtfCells.size());
    for (const GridWord& w : c.fixture.words) EXPECT_EQ(GridCount(rtf.text, U16ToU8(w.text)), 1u) << rtf.text;
    const GridOutcome docx = GridWrite(Path("grid2.rtf"), Options{}, c.fixture, true);
    EXPECT_EQ(GridCount(docx.text, "<w:tr>"), c.rtfCells.size());
    EXPECT_EQ(GridCount(docx.text, "<w:tbl>"), 1u);
    for (const std::string& s : c.docxHas) EXPECT_NE(docx.text.find(s), std::string::npos) << s;
    for (const GridWord& w : c.fixture.words)
      EXPECT_EQ(GridCount(docx.text, "preserve\">" + U16ToU8(w.text) + "<"), 1u) << docx.text;
    // A continuing cell holds an empty paragraph only.
    EXPECT_EQ(GridCount(docx.text, "<w:tc>"), GridCount(docx.text, "</w:tc>"));
  }
  // DOCX: a top border only where a line is drawn; RTF: the first row always has one.
  const GridOutcome drawn = GridWrite(Path("g3.rtf"), Options{}, half, true);
  const GridOutcome undrawn = GridWrite(Path("g4.rtf"), Options{}, undrawnTop, true);
  const std::size_t firstRowEnd = undrawn.text.find("</w:tr>");
  EXPECT_EQ(undrawn.text.substr(0, firstRowEnd).find("<w:top    w:val"), std::string::npos) << undrawn.text;
  EXPECT_NE(drawn.text.substr(0, drawn.text.find("</w:tr>")).find("<w:top    w:val"), std::string::npos);
  // The left-half line: the right cell of the first row has no bottom border in DOCX either.
  const std::string firstRow = drawn.text.substr(0, drawn.text.find("</w:tr>"));
  EXPECT_EQ(GridCount(firstRow, "<w:bottom w:val"), 1u) << firstRow;
}

// The space above a table, the row heights, the border colour and the state left behind.
TEST_F(WordGridTableTest, SpacersHeightsColourAndState) {
  GridFixture f = GridTwoColumns({130, 160});
  f.colour = 0x00FF0000 | 0x80;  // red 0x80 in the low byte, blue 0xff
  f.words = {{u"x", 60, 70, 145, 1}};
  // 30 points below the current y (2000 twips = 100 points): 600 twips, a 200 and a 400 spacer.
  const GridOutcome rtf = GridWrite(Path("a.rtf"), Options{}, f, false);
  const std::regex spacer(R"(\\sb0\\sl-(\d+)\\slmult0 \\par\\pard)");
  std::vector<std::string> heights;
  for (auto it = std::sregex_iterator(rtf.text.begin(), rtf.text.end(), spacer); it != std::sregex_iterator(); ++it)
    heights.push_back((*it)[1].str());
  EXPECT_EQ(heights, (std::vector<std::string>{"200", "400"})) << rtf.text;
  const GridOutcome docx = GridWrite(Path("b.rtf"), Options{}, f, true);
  EXPECT_EQ(GridCount(docx.text, "w:line=\"200\""), 1u);
  EXPECT_EQ(GridCount(docx.text, "w:line=\"400\""), 1u);
  // Exact heights by default; the minimum height is a point less.
  EXPECT_NE(rtf.text.find("\\trrh-600\\trleft1000"), std::string::npos) << rtf.text;
  EXPECT_NE(docx.text.find("<w:trHeight w:hRule=\"exact\" w:val=\"600\" />"), std::string::npos);
  Options atLeast;
  atLeast.SetMSWordTablesExact(false);
  EXPECT_NE(GridWrite(Path("c.rtf"), atLeast, f, false).text.find("\\trrh580\\trleft1000"), std::string::npos);
  EXPECT_NE(GridWrite(Path("d.rtf"), atLeast, f, true).text.find("<w:trHeight w:val=\"600\" />"),
            std::string::npos);
  // The border colour: the table font's colour entry in RTF, the hexadecimal colour in DOCX.
  EXPECT_NE(rtf.text.find("\\brdrcf" + std::to_string(rtf.tableFont - 1) + "\\brdrw14"), std::string::npos);
  EXPECT_NE(docx.text.find("w:color=\"8000ff\""), std::string::npos) << docx.text;
  // Below the table; the next paragraph opens without a paragraph mark.
  EXPECT_EQ(rtf.currentY, 3200);
  EXPECT_TRUE(rtf.suppressNextPar);
  EXPECT_EQ(rtf.returned, "none");
}

// Words of one cell line: a tab stop for a gap wider than the size, one or two blanks for
// narrower ones (DOCX: a leading blank); a line touching the cell's right edge indented a point
// less.
TEST_F(WordGridTableTest, GapsAndIndents) {
  GridFixture f = GridTwoColumns({100, 160});
  f.words = {{u"aa", 60, 72, 115, 1}, {u"bb", 84, 96, 115, 1}, {u"cc", 100, 110, 115, 1},
             {u"dd", 116, 126, 115, 1}, {u"ee", 130, 149, 140, 2}};
  const GridOutcome rtf = GridWrite(Path("a.rtf"), Options{}, f, false);
  EXPECT_NE(rtf.text.find("\\tx680"), std::string::npos) << rtf.text;
  EXPECT_NE(rtf.text.find("\\tab "), std::string::npos);
  EXPECT_NE(rtf.text.find("bb \\expndtw0"), std::string::npos) << rtf.text;
  EXPECT_NE(rtf.text.find("cc  \\expndtw0"), std::string::npos) << rtf.text;
  // "ee" ends a point from the cell's right edge: indent (130 - 50 - 1) x 20.
  EXPECT_NE(rtf.text.find("\\pard\\intbl\\li1580\\sb"), std::string::npos) << rtf.text;
  const GridOutcome docx = GridWrite(Path("b.rtf"), Options{}, f, true);
  EXPECT_NE(docx.text.find("<w:tab w:val=\"left\" w:pos=\"680\""), std::string::npos) << docx.text;
  EXPECT_NE(docx.text.find("> cc</w:t>"), std::string::npos);
  EXPECT_NE(docx.text.find("> dd</w:t>"), std::string::npos);
  EXPECT_NE(docx.text.find("<w:ind w:left=\"1580\" />"), std::string::npos);
}

// Records whose lists end where a walk would read on, groups and columns out of order, drawn
// line indices past the page's lists: written without reading outside them, or released to the
// other writers.
TEST_F(WordGridTableTest, HostileRecords) {
  GridFixture base = GridTwoColumns({100, 130, 160});
  base.words = {{u"w", 60, 70, 115, 1}};
  std::vector<std::pair<const char*, GridFixture>> records;
  {
    GridFixture f = base;
    for (GridHor& h : f.hor) h.drawn = 1000;
    for (GridVert& v : f.vert) v.drawn = 1000;
    records.push_back({"drawn lines past the lists", f});
  }
  {
    GridFixture f = base;
    for (GridVert& v : f.vert) v.column = 0;
    records.push_back({"one column position", f});
  }
  {
    GridFixture f = base;
    for (GridVert& v : f.vert) v.column = 7;
    records.push_back({"column positions past the list", f});
  }
  {
    GridFixture f = base;
    for (GridHor& h : f.hor) h.group = 0;
    records.push_back({"one row group", f});
  }
  {
    GridFixture f = base;
    f.vert.resize(1);
    records.push_back({"one vertical segment", f});
  }
  {
    GridFixture f = base;
    f.vert.back().bottom = 110;
    f.vert[1].top = 150;
    records.push_back({"short column lines", f});
  }
  for (const auto& [name, f] : records) {
    SCOPED_TRACE(name);
    for (const bool docx : {false, true}) {
      const GridOutcome o = GridWrite(Path("h.rtf"), Options{}, f, docx);
      EXPECT_EQ(GridCount(o.text, docx ? "<w:tr>" : "\\trowd"), GridCount(o.text, docx ? "</w:tr>" : "\\row"))
          << o.text;
      EXPECT_EQ(GridCount(o.text, docx ? "<w:tc>" : "\\cellx"), GridCount(o.text, docx ? "</w:tc>" : "\\cell\n"))
          << o.text;
    }
  }
}

// The line collector's densest grids, 999 row and 999 column lines as a lattice and as random
// segments, made into grid records by the table search and written from a word in each table.
TEST_F(WordGridTableTest, DenseLineGridsEnd) {
  FixtureDocument document({PageSpec{}}, Options{});
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  AddFixtureFont(document, {u"Liberation Serif", 10});
  std::size_t tables = 0;
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           Page& page = *w.page;
                           std::mt19937 random(7);
                           std::uniform_real_distribution<double> coordinate(0, 700);
                           for (const bool lattice : {true, false}) {
                             page.HorGraphicLines.clear();
                             page.VertGraphicLines.clear();
                             for (int k = 0; k < 999; ++k) {
                               if (lattice) {
                                 page.HorGraphicLines.push_back({50, 550, 50 + k * 0.7});
                                 page.VertGraphicLines.push_back({50, 750, 50 + k * 0.5});
                               } else {
                                 const double a = coordinate(random), b = coordinate(random);
                                 page.HorGraphicLines.push_back({std::min(a, b), std::max(a, b), coordinate(random)});
                                 const double c = coordinate(random), d = coordinate(random);
                                 page.VertGraphicLines.push_back({std::min(c, d), std::max(c, d), coordinate(random)});
                               }
                             }
                             page.HorGraphicLineCount = page.VertGraphicLineCount = 999;
                             // Words scattered over the page for the search to find tables around.
                             std::vector<std::unique_ptr<Token>> words;
                             for (int k = 0; k < 50; ++k) {
                               WriterTokenDef def;
                               def.text = u"w";
                               def.left = static_cast<float>(coordinate(random));
                               def.baseline = static_cast<float>(coordinate(random)) + 10;
                               def.top = def.baseline - 10;
                               def.right = def.left + 30;
                               Token* t = MakeFixtureToken(def);
                               t->isSelected = true;
                               AppendToken(*page.tokenizer, t);
                             }
                             page.BuildGraphicLineTables();
                             for (std::size_t g = 0; g < page.GraphicLineTables.size(); ++g) {
                               const GraphicLineTable& table = page.GraphicLineTables[g];
                               if (table.colBounds.size() < 2 || table.rowBounds.size() < 2) continue;
                               ++tables;
                               WriterTokenDef def;
                               def.text = u"cell";
                               def.left = static_cast<float>(table.colBounds[0] + 0.2);
                               def.right = def.left + 0.4f;
                               def.baseline = static_cast<float>(table.rowBounds[0] + 0.4);
                               def.top = def.baseline - 0.2f;
                               def.size = 0.2;
                               std::unique_ptr<Token> t(MakeFixtureToken(def));
                               t->isSelected = true;
                               for (const bool docx : {false, true}) {
                                 t->gridTableIndex = static_cast<std::int32_t>(g);
                                 w.rtfBody.Clear();
                                 w.docxBody.Clear();
                                 w.WriteWordGridTable(t.get(), docx);
                                 const std::string text = docx ? w.docxBody.MemoryText() : w.rtfBody.MemoryText();
                                 EXPECT_EQ(GridCount(text, docx ? "<w:tr>" : "\\trowd"),
                                           GridCount(text, docx ? "</w:tr>" : "\\row"));
                               }
                             }
                             page.GraphicLineTables.clear();
                           }
                         }}});
  PDF2Document(&document, 0, U8ToU16(Path("dense.rtf").string()), nullptr);
  std::printf("DENSE grid tables written: %zu\n", tables);
}

}  // namespace Velmora::Tolk::Testing
