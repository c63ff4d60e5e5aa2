// DXF drawings: the palette lookup, text tokens as MTEXT entities, the header templates and their
// patching, and whole drawing conversions of fixture pages (files, entity order, line ends, the
// failures), with ezdxf reading what the writer made.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/writers/document/drawing/drawing.h"
#include "engine/writers/document/drawing/dwg.h"
#include "engine/writers/document/graphics/acicolour.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/dxfreader.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

std::filesystem::path DrawingTemplateFolder() {
  return std::filesystem::path(Velmora::Testing::Paths::Source()) / "data" / "AutoCAD";
}

// What one TokenToMText call is given.
struct DrawingToken {
  std::u16string text = u"Word";
  std::u16string font = u"Liberation Serif";
  double fontSize = 10;
  std::uint32_t colour = 0;
  bool italic = false;
  bool withFont = true;
  float left = 100;
  float right = 400;
  std::int32_t rotation = 0;
  double x = 100, yTop = 712, yBottom = 700;
  bool rgb = false;
};

// The MTEXT entity TokenToMText writes for `def` inside a one-page drawing conversion with
// `options`.
std::string DrawingMText(const std::filesystem::path& out, const Options& options, const DrawingToken& def) {
  FixtureDocument document({PageSpec{}}, options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  std::string text;
  RecordingSteps steps({{"writeDrawingPage", [&](PDF2Document& w) {
                           WriterTokenDef token{def.text};
                           token.font = def.withFont ? AddFixtureFont(*w.document, {def.font, def.fontSize, def.colour,
                                                                                  false, def.italic})
                                                     : 0;
                           token.left = def.left;
                           token.right = def.right;
                           token.size = def.fontSize;
                           std::unique_ptr<Token> t(MakeFixtureToken(token));
                           t->rotation = def.rotation;
                           w.rtfBody.Clear();
                           w.TokenToMText(101, *t, def.rgb, def.x, def.yTop, def.yBottom);
                           text = w.rtfBody.MemoryText();
                           w.rtfBody.Clear();
                         }}});
  try {
    PDF2Document(&document, 8, U8ToU16(out.string()), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  return text;
}

// The one value of `code` in `entity`; "" when it has none, "<n values>" when it has several.
std::string DrawingValue(const std::vector<DxfGroup>& entity, int code) {
  const std::vector<std::string> values = DxfValues(entity, code);
  if (values.size() == 1) return values[0];
  return values.empty() ? "" : "<" + std::to_string(values.size()) + " values>";
}

// The text of an MTEXT entity: its group-3 chunks and its group-1 value joined.
std::string DrawingMTextValue(const std::vector<DxfGroup>& entity) {
  std::string text;
  for (const DxfGroup& g : entity)
    if (g.code == 3 || g.code == 1) text += g.value;
  return text;
}

// A fixture document of `pages` letter pages drawn with `tokens`, selected as `selected` (all
// when empty).
struct DrawingDocument {
  FixtureDocument document;
  std::shared_ptr<TokenDrawer> drawer;

  DrawingDocument(std::uint32_t pages, const Options& options,
                  std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens,
                  const std::vector<std::uint32_t>& selected = {})
      : document(std::vector<PageSpec>(pages), options) {
    drawer = std::make_shared<TokenDrawer>(&document, std::move(tokens));
    document.SetDrawer(drawer);
    if (selected.empty()) {
      document.SelectAllPages();
    } else {
      for (const std::uint32_t n : selected) document.SelectPage(n);
    }
    AddFixtureFont(document, {u"Liberation Serif", 12});
  }

  // Converts in `mode`; answers the error code (0 on success).
  std::int32_t Convert(std::int32_t mode, const std::filesystem::path& out) {
    try {
      PDF2Document(&document, mode, U8ToU16(out.string()), nullptr);
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  }
};

std::vector<WriterTokenDef> DrawingWords(const std::vector<std::u16string>& words) {
  std::vector<WriterTokenDef> defs;
  float left = 72;
  for (const std::u16string& w : words) {
    WriterTokenDef def{w};
    def.left = left;
    def.right = left + 8.0f * static_cast<float>(w.size());
    defs.push_back(def);
    left = def.right + 6;
  }
  return defs;
}

// The names of the regular files in `folder`, sorted.
std::vector<std::string> DrawingFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A drawing file cut into its template header, its entities and the footer.
struct DrawingParts {
  std::string header, body, footer;
};

DrawingParts DrawingSplit(const std::string& file, bool trueColour) {
  const std::string header = Velmora::Testing::ReadFile(DrawingTemplateFolder() / (trueColour ? "Header18" : "Header"));
  const std::string footer = Velmora::Testing::ReadFile(DrawingTemplateFolder() / "Footer");
  DrawingParts parts;
  if (file.size() < header.size() + footer.size()) return parts;
  parts.header = file.substr(0, header.size());
  parts.body = file.substr(header.size(), file.size() - header.size() - footer.size());
  parts.footer = file.substr(file.size() - footer.size());
  return parts;
}

}  // namespace

class DrawingTest : public WriterEngineTest {};
class DrawingFilesTest : public WriterTemplatesTest {};

TEST(DrawingColourTest, NearestPaletteEntry) {
  struct Case {
    std::uint32_t rgb;
    std::int32_t index;
  };
  const Case cases[] = {{0x000000, 18}, {0xFFFFFF, 7}, {0xFF0000, 1}, {0x808080, 8},
                        {0x5B5B5B, 251}, {0x646464, 251}, {0xFF0000FF, 5}};
  for (const Case& c : cases) EXPECT_EQ(GetNearestACIColor(c.rgb), c.index) << std::hex << c.rgb;
  // Black lies 38.25 from entry 18, the first of several entries that far.
  const ACIColour e18 = GetACIPaletteEntry(18);
  EXPECT_DOUBLE_EQ(std::sqrt(e18.r * e18.r + e18.g * e18.g + e18.b * e18.b), 38.25);

  struct Entry {
    std::int32_t index;
    double r, g, b;
  };
  const Entry entries[] = {{10, 255, 0, 0},          {11, 255, 127.5, 127.5},   {12, 165.75, 0, 0},
                           {20, 255, 63.75, 0},      {21, 255, 159.375, 127.5}, {23, 165.75, 103.6065, 82.875},
                           {186, 19.125, 0, 76.5},   {250, 51, 51, 51},         {9, 192, 192, 192}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.index);
    const ACIColour c = GetACIPaletteEntry(e.index);
    EXPECT_DOUBLE_EQ(c.r, e.r);
    EXPECT_DOUBLE_EQ(c.g, e.g);
    EXPECT_DOUBLE_EQ(c.b, e.b);
  }
}

// One token as MTEXT: geometry, units, colours and the attachment, read back group by group.
TEST_F(DrawingTest, TokenAsMText) {
  struct Case {
    const char* name;
    DrawingToken token;
    bool mm = true;
    double scale = 1;
    // Expected values; an empty text is not checked.
    std::string x, y, height, angle, attachment;
    bool colours = false;
  };
  const double k = 0.352777778;
  const auto fixed = [](double v, int decimals) { return FormatFixed(v, decimals); };
  DrawingToken rotated;
  rotated.rotation = 90;
  DrawingToken narrow;
  narrow.right = 101;  // far narrower than "Word" measures at 10 points
  DrawingToken courier;
  courier.font = u"Courier New";
  DrawingToken coloured;
  coloured.rgb = true;
  coloured.colour = 0x0000FF;
  DrawingToken noFont;
  noFont.withFont = false;
  noFont.rgb = true;
  DrawingToken paletteOnly;
  paletteOnly.colour = 0xFF0000;
  const std::vector<Case> cases = {
      {"12 points high in a 10-point font", {}, true, 1, fixed(100 * k, 1), fixed(700 * k, 1), "2.6", "", "7"},
      {"rotated by 90 degrees", rotated, true, 1, fixed((100 - 21.0 * 12 / 23) * k, 1),
       fixed((std::cos(3.14159265359 / 2) * 21 * 12 / 23 + 700) * k, 1), "2.6", "90.0", "1"},
      {"inches at scale 2", {}, false, 2, fixed(100 * 2 / 72.0, 3), fixed(700 * 2 / 72.0, 3),
       fixed(17 * 10 / 23.0 * 2 / 72, 3), "", "7"},
      {"Courier at 0.8", courier, false, 1, "", "", fixed(0.8 * 17 * 10 / 23.0 / 72, 3), "", "7"},
      {"true colours", coloured, true, 1, "", "", "", "", "7", true},
      {"true colours without a font", noFont, true, 1, "", "", "", "", "7"},
      {"standard palette", paletteOnly, true, 1, "", "", "", "", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.SetACADUnitsMM(c.mm);
    options.SetACADScale(c.scale);
    const std::string text = DrawingMText(Path("m.dxf"), options, c.token);
    const std::vector<std::vector<DxfGroup>> entities = DxfEntities(text);
    ASSERT_EQ(entities.size(), 1u) << text;
    const std::vector<DxfGroup>& e = entities[0];
    EXPECT_EQ(e[0].value, "MTEXT");
    EXPECT_EQ(DrawingValue(e, 5), "101");
    EXPECT_EQ(DrawingValue(e, 8), "T");
    if (!c.x.empty()) {
      EXPECT_EQ(DrawingValue(e, 10), c.x);
    }
    if (!c.y.empty()) {
      EXPECT_EQ(DrawingValue(e, 20), c.y);
    }
    if (!c.height.empty()) {
      EXPECT_EQ(DrawingValue(e, 40), c.height);
    }
    EXPECT_EQ(DrawingValue(e, 50), c.angle);
    EXPECT_EQ(DrawingValue(e, 71), "     " + c.attachment);
    EXPECT_EQ(DrawingValue(e, 62), c.colours ? "5" : "");
    EXPECT_EQ(DrawingValue(e, 420), c.colours ? "255" : "");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
  }
  // A token set narrower than it measures gets a smaller height, at the same bottom.
  Options options;
  const std::vector<std::vector<DxfGroup>> fit = DxfEntities(DrawingMText(Path("n.dxf"), options, narrow));
  ASSERT_EQ(fit.size(), 1u);
  EXPECT_LT(std::stod(DrawingValue(fit[0], 40)), 2.6);
  EXPECT_GT(std::stod(DrawingValue(fit[0], 40)), 0);
  EXPECT_EQ(DrawingValue(fit[0], 20), FormatFixed(700 * k, 1));
}

// The text value: the font code, characters as bytes or escapes, the decisions' escapes and
// dropped controls, and long texts in chunks that cut no escape.
TEST_F(DrawingTest, MTextText) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string font;
    bool italic;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"plain", u"Word", u"Liberation Serif", false, "{\\fLiberation Serif|b0|i0|c0|p18;Word}"},
      {"italic by name", u"Word", u"Liberation Serif Italic", false, "{\\fLiberation Serif|b0|i1|c0|p18;Word}"},
      {"italic by flag, bold name", u"Word", u"Liberation Serif Bold", true,
       "{\\fLiberation Serif|b0|i1|c0|p18;Word}"},
      {"Omega, e acute, y diaeresis", u"\u03A9a\u00E9\u00FF", u"Liberation Serif", false,
       "{\\fLiberation Serif|b0|i0|c0|p18;\\U+03A9a\xE9\\U+00FF}"},
      {"C1 codes and the euro", u"\u0085\u20AC5", u"Liberation Serif", false,
       "{\\fLiberation Serif|b0|i0|c0|p18;\\U+0085\\U+20AC5}"},
      {"escapes and controls", u"a\\b{c}\r\nd\te", u"Liberation Serif", false,
       "{\\fLiberation Serif|b0|i0|c0|p18;a\\\\b\\{c\\}de}"},
      {"font name delimiters", u"x", u"Odd{Font}|;\\\nName", false, "{\\fOddFontName|b0|i0|c0|p18;x}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingToken token;
    token.text = c.text;
    token.font = c.font;
    token.italic = c.italic;
    const std::string text = DrawingMText(Path("t.dxf"), Options{}, token);
    const std::vector<std::vector<DxfGroup>> entities = DxfEntities(text);
    ASSERT_EQ(entities.size(), 1u) << text;
    EXPECT_EQ(DrawingValue(entities[0], 1), c.value);
    EXPECT_EQ(DrawingValue(entities[0], 3), "");
  }
  // A line feed inside the text cannot start groups of its own.
  DrawingToken injected;
  injected.text = u"x\n  0\nLINE\n";
  const std::vector<std::vector<DxfGroup>> one = DxfEntities(DrawingMText(Path("i.dxf"), Options{}, injected));
  EXPECT_EQ(one.size(), 1u);

  // 600 characters, an escape at every seventh: chunks of at most 250 characters, none ending
  // inside an escape, joined back to the whole value.
  DrawingToken long600;
  long600.font = u"Arial";
  long600.right = 100000;
  std::string expected = "{\\fArial|b0|i0|c0|p18;";
  long600.text.clear();
  for (int i = 0; i < 600; ++i) {
    long600.text += i % 7 == 3 ? u'\u20AC' : static_cast<char16_t>(u'a' + i % 26);
    expected += i % 7 == 3 ? std::string("\\U+20AC") : std::string(1, static_cast<char>('a' + i % 26));
  }
  expected += "}";
  const std::vector<std::vector<DxfGroup>> chunked = DxfEntities(DrawingMText(Path("l.dxf"), Options{}, long600));
  ASSERT_EQ(chunked.size(), 1u);
  const std::vector<std::string> chunks = DxfValues(chunked[0], 3);
  EXPECT_GE(chunks.size(), 4u);
  for (const std::string& chunk : chunks) {
    EXPECT_LE(chunk.size(), 250u);
    EXPECT_GT(chunk.size(), 243u);
    const std::size_t escape = chunk.rfind('\\');
    EXPECT_TRUE(escape == std::string::npos || chunk.size() - escape >= 7) << chunk.substr(escape);
  }
  EXPECT_LE(DrawingValue(chunked[0], 1).size(), 250u);
  EXPECT_EQ(DrawingMTextValue(chunked[0]), expected);
}

// The templates: each a part of a DXF file with CR LF line ends, the anchors of the patching at
// their offsets, the two versions and the code page; the committed files are the generator's.
TEST(DrawingTemplateTest, TemplatesHoldTheirAnchors) {
  const std::filesystem::path folder = DrawingTemplateFolder();
  struct Case {
    const char* name;
    const char* version;
    std::size_t viewport;
  };
  for (const Case& c : {Case{"Header", "AC1015", 7181}, Case{"Header18", "AC1018", 7614}}) {
    SCOPED_TRACE(c.name);
    const std::string text = Velmora::Testing::ReadFile(folder / c.name);
    ASSERT_FALSE(text.empty());
    const std::size_t seed = text.find("$HANDSEED");
    EXPECT_GE(seed, 2501u);
    EXPECT_LE(seed, 3499u);
    EXPECT_EQ(text.substr(seed + 9, 7), "\r\n  5\r\n");
    EXPECT_EQ(text.substr(seed + 24, 2), "\r\n");
    const std::size_t units = text.find("$INSUNITS");
    EXPECT_GE(units, 4501u);
    EXPECT_LE(units, 6499u);
    EXPECT_EQ(text[units + 21], '4');
    EXPECT_EQ(text.find("AcDbViewportTableRecord"), c.viewport);
    std::vector<DxfGroup> groups;
    ASSERT_TRUE(ReadDxfGroups(text, groups));
    const auto variable = [&](const std::string& name) {
      for (std::size_t i = 0; i + 1 < groups.size(); ++i)
        if (groups[i].code == 9 && groups[i].value == name) return groups[i + 1].value;
      return std::string();
    };
    EXPECT_EQ(variable("$ACADVER"), c.version);
    EXPECT_EQ(variable("$DWGCODEPAGE"), "ANSI_1252");
    std::vector<std::string> layers;
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
      if (groups[i].code == 0 && groups[i].value == "LAYER") {
        for (std::size_t j = i + 1; j < groups.size() && groups[j].code != 0; ++j)
          if (groups[j].code == 2) layers.push_back(groups[j].value);
      }
      // Handles stay below hexadecimal 101, where the writer's entities begin.
      if (groups[i].code == 5 || groups[i].code == 105) {
        if (groups[i - 1].value == "$HANDSEED") continue;
        EXPECT_LT(std::stoul(groups[i].value, nullptr, 16), 0x101u) << groups[i].value;
      }
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "B", "T", "P", "H"}));
    EXPECT_EQ(groups.back().code, 2);
    EXPECT_EQ(groups.back().value, "ENTITIES");
  }
  for (const char* name : {"Header", "Header18", "Footer"}) {
    const std::string text = Velmora::Testing::ReadFile(folder / name);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name << " at " << i;
      }
      if (text[i] == '\r') {
        ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << " at " << i;
      }
    }
  }
  EXPECT_TRUE(Velmora::Testing::ReadFile(folder / "Footer").ends_with("  0\r\nEOF\r\n"));

  const std::filesystem::path made =
      std::filesystem::temp_directory_path() / ("tolk-acad-" + std::to_string(::getpid()));
  const std::string script = (std::filesystem::path(Velmora::Testing::Paths::Source()) / "scripts" /
                              "make_acad_templates.py")
                                 .string();
  int status = 0;
  Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(script) + " " +
                                   Velmora::Testing::ShellQuote(made.string()),
                               &status);
  EXPECT_EQ(status, 0);
  for (const char* name : {"Header", "Header18", "Footer"})
    EXPECT_EQ(Velmora::Testing::ReadFile(made / name), Velmora::Testing::ReadFile(folder / name)) << name;
  std::error_code ec;
  std::filesystem::remove_all(made, ec);
}

// Patching the header for a page: the seed right-aligned in its field, the units, the viewport
// numbers; places the template does not hold at their offsets stay as they are.
TEST(DrawingTemplateTest, PatchHeader) {
  const std::string header = Velmora::Testing::ReadFile(DrawingTemplateFolder() / "Header");
  ASSERT_FALSE(header.empty());
  const std::size_t seed = header.find("$HANDSEED");
  const std::size_t units = header.find("$INSUNITS");
  const std::size_t viewport = header.find("AcDbViewportTableRecord");
  const auto field = [](const std::string& text, std::size_t at) { return text.substr(at, text.find('\r', at) - at); };

  DrawingHeaderPatch patch;
  patch.seed = 4711;
  patch.millimetres = true;
  patch.scale = 0.352777778;
  patch.offsetX = 10;
  patch.offsetY = -5;
  patch.pageWidth = 613;
  patch.pageHeight = 792;
  patch.viewportAt = 7181;
  std::string mm = header;
  PatchDrawingHeader(mm, patch);
  EXPECT_EQ(mm.substr(seed + 16, 8), "00004711");
  EXPECT_EQ(mm[units + 21], '4');
  EXPECT_NEAR(std::stod(field(mm, viewport + 97)), 10 + 306 * 0.352777778, 0.0005);
  EXPECT_NEAR(std::stod(field(mm, viewport + 121)), -5 + 396 * 0.352777778, 0.0005);
  EXPECT_NEAR(std::stod(field(mm, viewport + 268)), 892 * 0.352777778, 0.0005);
  EXPECT_EQ(mm.size(), header.size());

  patch.millimetres = false;
  std::string inches = header;
  PatchDrawingHeader(inches, patch);
  EXPECT_EQ(inches[units + 21], '1');

  // The viewport record expected elsewhere: its numbers stay the template's.
  patch.viewportAt = 7614;
  std::string elsewhere = header;
  PatchDrawingHeader(elsewhere, patch);
  EXPECT_EQ(elsewhere.substr(viewport, 300), header.substr(viewport, 300));
  EXPECT_EQ(elsewhere.substr(seed + 16, 8), "00004711");

  // A number too long for its field leaves the field as it was.
  patch.viewportAt = 7181;
  patch.scale = 1e30;
  std::string huge = header;
  PatchDrawingHeader(huge, patch);
  EXPECT_EQ(huge.substr(viewport, 300), header.substr(viewport, 300));

  patch.seed = 123456789;
  std::string failed = header;
  try {
    PatchDrawingHeader(failed, patch);
    ADD_FAILURE() << "a nine-digit seed was written";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_UNKNOWN);
  }
}

// Per-page files: named after the output path and the page number, header and footer with
// their CR LF, entities with line feeds; the true-colour kind starts each page with the white
// page hatch, the handle running on over the pages.
TEST_F(DrawingFilesTest, PageFiles) {
  const std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens = {
      {1, DrawingWords({u"First", u"page"})}, {2, DrawingWords({u"Second"})}, {3, DrawingWords({u"Third"})}};
  struct Case {
    const char* name;
    std::uint32_t pages;
    std::vector<std::uint32_t> selected;
    std::int32_t mode;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"two pages", 2, {}, 8, {"D_1.dxf", "D_2.dxf"}},
      {"one page", 1, {}, 8, {"D.dxf"}},
      {"one page of three", 3, {2}, 8, {"D_2.dxf"}},
      {"two pages, true colours", 2, {}, 9, {"D_1.dxf", "D_2.dxf"}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = Path("files" + std::to_string(++run));
    std::filesystem::create_directories(folder);
    DrawingDocument d(c.pages, Options{}, tokens, c.selected);
    ASSERT_EQ(d.Convert(c.mode, folder / "D.dxf"), 0);
    EXPECT_EQ(DrawingFiles(folder), c.files);
    EXPECT_FALSE(AnyTokenSelected(d.document));
    const bool trueColour = c.mode == 9;
    std::int32_t handle = 101;
    for (const std::string& name : c.files) {
      SCOPED_TRACE(name);
      const std::string file = Velmora::Testing::ReadFile(folder / name);
      const DrawingParts parts = DrawingSplit(file, trueColour);
      EXPECT_EQ(parts.footer, Velmora::Testing::ReadFile(DrawingTemplateFolder() / "Footer"));
      EXPECT_NE(parts.header.find("\r\n  2\r\nENTITIES\r\n"), std::string::npos);
      EXPECT_EQ(parts.body.find('\r'), std::string::npos);
      const std::vector<std::vector<DxfGroup>> entities = DxfEntities(parts.body);
      ASSERT_FALSE(entities.empty());
      if (trueColour) {
        EXPECT_EQ(entities[0][0].value, "HATCH");
        EXPECT_EQ(DrawingValue(entities[0], 8), "B");
        EXPECT_EQ(DrawingValue(entities[0], 420), "  16777215");
        EXPECT_EQ(DxfValues(entities[0], 10).size(), 5u);
      }
      for (const std::vector<DxfGroup>& e : entities) EXPECT_EQ(DrawingValue(e, 5), std::to_string(handle++));
      // The seed is the next handle plus one; the pages' MTEXT is the page's words.
      const std::size_t seed = parts.header.find("$HANDSEED");
      EXPECT_EQ(std::stoi(parts.header.substr(seed + 16, 8)), handle + 1);
      const std::size_t units = parts.header.find("$INSUNITS");
      EXPECT_EQ(parts.header[units + 21], '4');
    }
  }
  // Inches: the header says so.
  const std::filesystem::path folder = Path("inches");
  std::filesystem::create_directories(folder);
  Options inches;
  inches.SetACADUnitsMM(false);
  DrawingDocument d(1, inches, tokens);
  ASSERT_EQ(d.Convert(8, folder / "D.dxf"), 0);
  const std::string file = Velmora::Testing::ReadFile(folder / "D.dxf");
  EXPECT_EQ(file[file.find("$INSUNITS") + 21], '1');
}

// Failures: pages without text or graphics (nothing, or only pictures) give
// ERR_NOTHING_TO_CONVERT and no file (the page hatch of the true-colour kinds alone makes none); a handle seed past eight digits
// ERR_UNKNOWN and no file; the DWG modes ERR_FEATURE_NOT_AVAILABLE before any page is drawn.
TEST_F(DrawingFilesTest, Failures) {
  for (const std::int32_t mode : {8, 9}) {
    SCOPED_TRACE(mode);
    const std::filesystem::path folder = Path("empty" + std::to_string(mode));
    std::filesystem::create_directories(folder);
    // Page 1 holds nothing, page 2 only pictures.
    DrawingDocument d(2, Options{}, {{2, DrawingWords({u"picture", u"picture"})}});
    PageSteps steps = DefaultPageSteps();
    steps.copyPageTokens = [](PDF2Document& w) {
      w.CopyPageTokens();
      for (Token* t = w.copiedTokens; t; t = t->next) t->kind = Token::kObject;
    };
    const PageSteps previous = SetPageSteps(steps);
    EXPECT_EQ(d.Convert(mode, folder / "D.dxf"), ERR_NOTHING_TO_CONVERT);
    SetPageSteps(previous);
    EXPECT_TRUE(DrawingFiles(folder).empty());
  }
  {
    const std::filesystem::path folder = Path("seed");
    std::filesystem::create_directories(folder);
    DrawingDocument d(1, Options{}, {{1, DrawingWords({u"a", u"b"})}});
    PageSteps steps = DefaultPageSteps();
    steps.writeDrawingPage = [](PDF2Document& w) {
      w.dxfHandle = 99999998;
      w.WriteDrawingPage();
    };
    const PageSteps previous = SetPageSteps(steps);
    EXPECT_EQ(d.Convert(8, folder / "D.dxf"), ERR_UNKNOWN);
    SetPageSteps(previous);
    EXPECT_TRUE(DrawingFiles(folder).empty());
  }
  for (const std::int32_t mode : {10, 11}) {
    SCOPED_TRACE(mode);
    const std::filesystem::path folder = Path("dwg" + std::to_string(mode));
    std::filesystem::create_directories(folder);
    DrawingDocument d(1, Options{}, {{1, DrawingWords({u"a"})}});
    EXPECT_EQ(d.Convert(mode, folder / "D.dwg"), ERR_FEATURE_NOT_AVAILABLE);
    EXPECT_TRUE(d.drawer->calls.empty());
    EXPECT_TRUE(DrawingFiles(folder).empty());
    EXPECT_TRUE(TempEntries().empty());
  }
  struct Call {
    std::u16string dxf, dwg;
    std::int32_t code;
  };
  for (const Call& c : {Call{u"", u"out.dwg", ERR_WRONG_PARAM}, Call{u"in.dxf", u"", ERR_WRONG_PARAM},
                        Call{u"in.dxf", u"out.dwg", ERR_FEATURE_NOT_AVAILABLE}}) {
    try {
      ODA_DXFtoDWG(c.dxf, c.dwg, true);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code);
    }
  }
}

// ezdxf reads a drawing of fixture words in both kinds: no audit error, the version of the
// kind, the code page's bytes decoded and the escapes kept as MTEXT codes.
TEST_F(DrawingFilesTest, EzdxfReadsTheDrawing) {
  const std::string probe = Velmora::Testing::RunCommand("/usr/bin/python3 -c 'import ezdxf' && echo ok");
  if (probe.find("ok") == std::string::npos) GTEST_SKIP() << "python3-ezdxf missing";
  for (const std::int32_t mode : {8, 9}) {
    SCOPED_TRACE(mode);
    const std::filesystem::path out = Path("ezdxf" + std::to_string(mode) + ".dxf");
    DrawingDocument d(1, Options{}, {{1, DrawingWords({u"Gr\u00FC\u00DFe \u20AC5", u"{a\\b}"})}});
    ASSERT_EQ(d.Convert(mode, out), 0);
    const std::string tool =
        (std::filesystem::path(Velmora::Testing::Paths::Source()) / "tests/engine/writers/document/drawing_check.py")
            .string();
    const std::string report = Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(tool) +
                                                            " " + Velmora::Testing::ShellQuote(out.string()));
    EXPECT_NE(report.find("\"errors\": []"), std::string::npos) << report;
    EXPECT_NE(report.find(mode == 8 ? "\"version\": \"AC1015\"" : "\"version\": \"AC1018\""), std::string::npos)
        << report;
    EXPECT_NE(report.find("\"encoding\": \"cp1252\""), std::string::npos) << report;
    // "Grüße \U+20AC5" as JSON writes it.
    EXPECT_NE(report.find("Gr\\u00fc\\u00dfe \\\\U+20AC5}"), std::string::npos) << report;
    EXPECT_NE(report.find("\\\\{a\\\\\\\\b\\\\}}"), std::string::npos) << report;
  }
}

}  // namespace Velmora::Tolk::Testing
