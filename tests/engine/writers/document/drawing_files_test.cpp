// Writer documents and the ghostscript vector page converted to DXF drawings end to end, in the
// standard palette and in true colours: every file is well formed (code and value pairs,
// balanced sections, EOF last, unique handles below the handle seed), holds one MTEXT per text
// token of the page whose text is the token's and whose insertion point is the origin of the
// token's first glyph in mutool's trace, and ezdxf reads it without an audit error.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/layout/token.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/dxfreader.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// A text token as the drawing step met it.
struct DrawingFilesToken {
  std::uint32_t page = 0;
  std::u16string text;
};

// The MTEXT value as text: the font group taken off, the escapes resolved, the bytes read in
// Windows-1252 (Latin-1 where the two agree; the writer escapes 0x80 to 0x9F).
std::u16string DrawingFilesUnescape(const std::string& value) {
  std::string v = value;
  if (v.starts_with("{\\f")) {
    v = v.substr(v.find(';') + 1);
    if (!v.empty() && v.back() == '}') v.pop_back();
  }
  std::u16string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      if (v[i + 1] == 'U' && i + 6 < v.size() && v[i + 2] == '+') {
        out += static_cast<char16_t>(std::stoi(v.substr(i + 3, 4), nullptr, 16));
        i += 6;
      } else {
        out += static_cast<char16_t>(static_cast<unsigned char>(v[++i]));
      }
      continue;
    }
    out += static_cast<char16_t>(static_cast<unsigned char>(v[i]));
  }
  return out;
}

// The token's text as the drawing keeps it: controls dropped.
std::u16string DrawingFilesKept(const std::u16string& text) {
  std::u16string out;
  for (const char16_t c : text)
    if (c >= 0x20 && c != 0x7F) out += c;
  return out;
}

// The origin of one glyph: its character and its baseline point, y upwards, in points.
struct DrawingFilesGlyph {
  char32_t code;
  double x, y;
};

// The glyph origins of page `page` (1-based) as mutool's trace gives them.
std::vector<DrawingFilesGlyph> DrawingFilesGlyphs(const std::string& pdf, std::uint32_t page) {
  const std::string trace = Velmora::Testing::RunCommand("mutool draw -F trace -o - " +
                                                         Velmora::Testing::ShellQuote(pdf) + " " +
                                                         std::to_string(page) + " 2>/dev/null");
  std::vector<DrawingFilesGlyph> glyphs;
  const std::regex glyph(R"re(<g unicode="([^"]*)" glyph="[^"]*" x="([-0-9.]+)" y="([-0-9.]+)")re");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), glyph); it != std::sregex_iterator(); ++it) {
    const std::u16string text = U8ToU16((*it)[1].str());
    glyphs.push_back({text.empty() ? U'\0' : static_cast<char32_t>(text[0]), std::stod((*it)[2]), std::stod((*it)[3])});
  }
  return glyphs;
}

// What a drawing file holds, read by the test's reader: its problems, its entities.
struct DrawingFilesRead {
  std::vector<std::string> problems;
  std::vector<std::vector<DxfGroup>> entities;
};

DrawingFilesRead DrawingFilesCheck(const std::string& text) {
  DrawingFilesRead read;
  std::vector<DxfGroup> groups;
  if (!ReadDxfGroups(text, groups)) read.problems.push_back("not code and value pairs");
  if (groups.empty() || groups.back().code != 0 || groups.back().value != "EOF") read.problems.push_back("no EOF last");
  bool open = false;
  std::string section;
  std::set<std::string> handles;
  std::string seed;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const DxfGroup& g = groups[i];
    if (g.code == 0 && g.value == "SECTION") {
      if (open) read.problems.push_back("section inside a section");
      open = true;
      section = i + 1 < groups.size() ? groups[i + 1].value : "";
    } else if (g.code == 0 && g.value == "ENDSEC") {
      if (!open) read.problems.push_back("ENDSEC outside a section");
      open = false;
    }
    if (g.code == 9 && g.value == "$HANDSEED" && i + 1 < groups.size()) {
      seed = groups[++i].value;
      continue;
    }
    if ((g.code == 5 || g.code == 105) && !handles.insert(g.value).second)
      read.problems.push_back("handle " + g.value + " twice");
    if (section == "ENTITIES" && open) {
      if (g.code == 0) read.entities.emplace_back();
      if (!read.entities.empty()) read.entities.back().push_back(g);
    }
  }
  if (open) read.problems.push_back("a section left open");
  const unsigned long long limit = seed.empty() ? 0 : std::stoull(seed, nullptr, 16);
  for (const std::string& h : handles)
    if (std::stoull(h, nullptr, 16) >= limit) read.problems.push_back("handle " + h + " not below the seed " + seed);
  return read;
}

// Runs a drawing conversion of `pdf` through the document's request, recording the text tokens
// each page's drawing step meets.
void DrawingFilesConvert(const std::string& pdf, const std::filesystem::path& out, bool rgb, const Options& options,
                         std::vector<DrawingFilesToken>* tokens) {
  PageSteps steps = DefaultPageSteps();
  steps.writeDrawingPage = [tokens](PDF2Document& w) {
    for (const Token* t = w.copiedTokens; t && tokens; t = t->next)
      if (t->kind == Token::kText && t->isSelected && !t->isBlank)
        tokens->push_back({static_cast<std::uint32_t>(w.pageNumber), t->text});
    w.WriteDrawingPage();
  };
  const PageSteps previous = SetPageSteps(steps);
  try {
    auto file = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(pdf, false, true), nullptr,
                                                      Mosk::DAL::DocumentOptions{});
    PDF::Document document(options, file, 0, nullptr);
    document.SelectAllPages();
    document.ConvertToACAD(U8ToU16(out.string()), false, rgb, nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  SetPageSteps(previous);
}

std::string DrawingFilesGraphics(const DrawingFilesRead& read) {
  std::string out;
  for (const std::vector<DxfGroup>& e : read.entities) {
    if (e[0].value != "LWPOLYLINE" && e[0].value != "HATCH") continue;
    for (const DxfGroup& g : e)
      if (g.code != 5) out += std::to_string(g.code) + "=" + g.value + ";";
    out += "\n";
  }
  return out;
}

}  // namespace

class DrawingRealFilesTest : public WriterTemplatesTest {};

TEST_F(DrawingRealFilesTest, WriterPagesAndVectorPage) {
  if (!Velmora::Testing::HaveTool("mutool") || !Velmora::Testing::HaveTool("pdfinfo"))
    GTEST_SKIP() << "mupdf-tools or poppler-utils missing";
  const std::string layout = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/";
  const std::vector<std::string> fixtures = {"single-column-1", "two-columns", "table-ruled", "header-footer",
                                             "vector-shapes"};
  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
  std::vector<std::string> written;
  const double k = 0.352777778;
  for (const std::string& name : fixtures) {
    const std::string pdf = layout + name + ".pdf";
    if (!std::filesystem::exists(pdf)) continue;
    for (const bool rgb : {false, true}) {
      SCOPED_TRACE(name + (rgb ? " true colours" : " palette"));
      const std::filesystem::path folder = Path(name + (rgb ? "-rgb" : "-aci"));
      std::filesystem::create_directories(folder);
      std::vector<DrawingFilesToken> tokens;
      DrawingFilesConvert(pdf, folder / "D.dxf", rgb, Options{}, &tokens);
      std::map<std::uint32_t, std::vector<std::u16string>> expected;
      for (const DrawingFilesToken& t : tokens) expected[t.page].push_back(DrawingFilesKept(t.text));
      std::size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        const std::string file = entry.path().string();
        written.push_back(file);
        const std::string leaf = entry.path().filename().string();
        std::smatch m;
        std::regex_match(leaf, m, std::regex(R"(D_(\d+)\.dxf)"));
        const std::uint32_t page = m.empty() ? 1 : static_cast<std::uint32_t>(std::stoul(m[1].str()));
        SCOPED_TRACE(entry.path().filename().string());
        const DrawingFilesRead read = DrawingFilesCheck(Velmora::Testing::ReadFile(entry.path()));
        EXPECT_TRUE(read.problems.empty()) << read.problems.front();
        std::vector<std::u16string> texts;
        const std::vector<DrawingFilesGlyph> glyphs = DrawingFilesGlyphs(pdf, page);
        // The drawing's page is as high as the page in whole points: the glyphs' y moves down
        // by the rest.
        const double shift = [&] {
          const std::string info = Velmora::Testing::RunCommand("pdfinfo -f " + std::to_string(page) + " -l " +
                                                                std::to_string(page) + " " +
                                                                Velmora::Testing::ShellQuote(pdf));
          std::smatch size;
          std::regex_search(info, size, std::regex(R"(size:\s+[0-9.]+ x ([0-9.]+))"));
          return size.empty() ? 0.0 : std::stod(size[1]) - std::floor(std::stod(size[1]));
        }();
        std::size_t placed = 0, colours = 0;
        for (const std::vector<DxfGroup>& e : read.entities) {
          colours += DxfValues(e, 420).size();
          if (e[0].value != "MTEXT") continue;
          std::string value;
          for (const DxfGroup& g : e)
            if (g.code == 3 || g.code == 1) value += g.value;
          const std::u16string text = DrawingFilesUnescape(value);
          texts.push_back(text);
          const double x = std::stod(DxfValues(e, 10)[0]), y = std::stod(DxfValues(e, 20)[0]);
          // The first glyph of the text at the insertion point (the token's bottom left).
          for (const DrawingFilesGlyph& g : glyphs) {
            if (text.empty() || g.code != text[0]) continue;
            if (std::fabs(g.x * k - x) <= 0.5 && std::fabs((g.y - shift) * k - y) <= 0.5) {
              ++placed;
              break;
            }
          }
        }
        EXPECT_EQ(texts, expected[page]);
        EXPECT_EQ(placed, texts.size());
        EXPECT_EQ(colours > 0, rgb);
      }
      // Every page of these fixtures has text or graphics.
      EXPECT_EQ(files, static_cast<std::size_t>(std::stoul(Velmora::Testing::RunCommand(
                           "pdfinfo " + Velmora::Testing::ShellQuote(pdf) + " | sed -n 's/^Pages: *//p'"))));
    }
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  ASSERT_FALSE(written.empty());
  const std::string probe = Velmora::Testing::RunCommand("/usr/bin/python3 -c 'import ezdxf' && echo ok");
  if (probe.find("ok") == std::string::npos) GTEST_SKIP() << "python3-ezdxf missing";
  std::string command = "/usr/bin/python3 " + Velmora::Testing::ShellQuote(
                                                  (std::filesystem::path(Velmora::Testing::Paths::Source()) /
                                                   "tests/engine/writers/document/drawing_check.py")
                                                      .string());
  for (const std::string& file : written) command += " " + Velmora::Testing::ShellQuote(file);
  const std::string report = Velmora::Testing::RunCommand(command);
  std::size_t lines = 0;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    ++lines;
    EXPECT_NE(line.find("\"errors\": []"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, written.size());
}

// The vector page's lines and fills: the same LWPOLYLINE and HATCH entities in a drawing made
// first and in one made after a DOCX conversion of the same document, in a locale with a
// decimal comma.
TEST_F(DrawingRealFilesTest, GraphicsAfterADocxConversion) {
  const std::string pdf = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/vector-shapes.pdf";
  if (!std::filesystem::exists(pdf)) GTEST_SKIP() << "no fixture";
  ASSERT_NO_FATAL_FAILURE(StartPdfLibrary());
  std::vector<std::string> graphics;
  try {
    auto file = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(pdf, false, true), nullptr,
                                                      Mosk::DAL::DocumentOptions{});
    PDF::Document document(Options{}, file, 0, nullptr);
    document.SelectAllPages();
    document.ConvertToACAD(Wide("first.dxf"), false, true, nullptr);
    document.ConvertToMSWord2007(Wide("between.docx"), nullptr, 1);
    // A locale with a decimal comma, as a desktop program runs in, changes no number.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    try {
      document.ConvertToACAD(Wide("second.dxf"), false, true, nullptr);
    } catch (...) {
      std::setlocale(LC_NUMERIC, saved.c_str());
      throw;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) std::printf("no de_DE.UTF-8 locale: the second drawing ran in the C locale\n");
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  } catch (const Mosk::Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
  for (const char* name : {"first.dxf", "second.dxf"})
    graphics.push_back(DrawingFilesGraphics(DrawingFilesCheck(Velmora::Testing::ReadFile(Path(name)))));
  // The page's merged paths: 19 lines and 5 fills, besides the white page hatch.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = graphics[0].find(what); at != std::string::npos; at = graphics[0].find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("0=LWPOLYLINE;"), 19u);
  EXPECT_EQ(count("0=HATCH;"), 6u);
  EXPECT_EQ(count("0=HATCH;8=B;"), 1u);
  EXPECT_EQ(graphics[0], graphics[1]);
}

}  // namespace Velmora::Tolk::Testing
