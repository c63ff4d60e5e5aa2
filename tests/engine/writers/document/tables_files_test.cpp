// Tables of real files through tolkdoc into DOCX and RTF: ruled tables as real tables whose
// cells python3-docx reads back (the RTF through LibreOffice's DOCX of it), and tables without
// rules as text blocks whose words and cells LibreOffice's text holds at least as well as
// pdftotext -layout's text of the source.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {

namespace {

const std::filesystem::path kTablesData = std::filesystem::path(QUARLIN_TEST_DATA_DIR);

std::string TablesConvert(const std::string& request, const std::string& out, const std::string& source) {
  return Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) + " --to " + request + " " +
                                      Velmora::Testing::ShellQuote(out) + " " + Velmora::Testing::ShellQuote(source));
}

std::string TablesCheck(const std::string& arguments) {
  const std::filesystem::path tool =
      std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" / "writers" / "document" / "tables_check.py";
  return Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(tool) + " " + arguments);
}

bool TablesHaveTools() {
  return !std::string(QUARLIN_TOLKDOC).empty() && Velmora::Testing::HaveTool("soffice") &&
         Velmora::Testing::HaveTool("pdftotext");
}

std::size_t TablesCount(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string TablesRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class TablesFilesTest : public WriterEngineTest {};

// Ruled tables: one DOCX table of the source's rows with merges where the source merges and
// every cell's text; one RTF row per source row, read back the same way through LibreOffice.
TEST_F(TablesFilesTest, RuledTablesAsRealTables) {
  if (!TablesHaveTools()) GTEST_SKIP() << "LibreOffice, poppler-utils or tolkdoc missing";
  struct Fixture {
    std::string source;
    std::string truth;
    std::size_t rows;
    bool merges;
  };
  const Fixture fixtures[] = {
      {"layout/table-ruled.pdf", "layout/table-ruled.json", 0, false},
      {"document/table-merged.pdf", "document/table-merged.json", 5, true},
  };
  static const std::regex grid(R"(^GRID (\S+) tables=(\d+) rows=(\d+) vmerge=(\d+) cells=(\S+)$)");
  // Every fixture's files written first, then all of them read back in one run of each checker
  // (one LibreOffice start each); the checkers' lines name their file.
  std::vector<std::size_t> rowCounts;
  std::string grids = "grid";
  std::string files;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.source);
    const std::string source = (kTablesData / f.source).string();
    const std::string truth = (kTablesData / f.truth).string();
    const std::string stem = std::filesystem::path(f.source).stem().string();
    const std::string docx = Path(stem + ".docx").string();
    const std::string rtf = Path(stem + ".rtf").string();
    ASSERT_NE(TablesConvert("MSWord2007", docx, source).find("CONVERTED"), std::string::npos);
    ASSERT_NE(TablesConvert("RTF --layout 1", rtf, source).find("CONVERTED"), std::string::npos);
    // The truth's rows: the cells of its first page.
    std::size_t rows = f.rows;
    if (rows == 0) {
      const std::string json = TablesRead(truth);
      static const std::regex row(R"(\[\s*(\d+),\s*1,\s*")");
      for (auto it = std::sregex_iterator(json.begin(), json.end(), row); it != std::sregex_iterator(); ++it) ++rows;
    }
    rowCounts.push_back(rows);
    const std::string rtfText = TablesRead(rtf);
    EXPECT_EQ(TablesCount(rtfText, "\\trowd"), rows);
    grids += std::string(grids == "grid" ? " " : " --truth ") + Velmora::Testing::ShellQuote(truth) + " " +
             Velmora::Testing::ShellQuote(docx) + " " + Velmora::Testing::ShellQuote(rtf);
    files += " " + Velmora::Testing::ShellQuote(docx) + " " + Velmora::Testing::ShellQuote(rtf);
  }
  const std::string report = TablesCheck(grids);
  if (report.find("NODOCX") != std::string::npos) GTEST_SKIP() << "python3-docx missing";
  for (std::size_t k = 0; k < std::size(fixtures); ++k) {
    const Fixture& f = fixtures[k];
    SCOPED_TRACE(f.source);
    const std::string stem = std::filesystem::path(f.source).stem().string();
    const std::set<std::string> mine = {Path(stem + ".docx").string(), Path(stem + ".rtf").string()};
    std::size_t seen = 0;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, grid) || !mine.count(m[1].str())) continue;
      SCOPED_TRACE(line);
      ++seen;
      EXPECT_EQ(std::stoul(m[2]), 1u);
      EXPECT_EQ(std::stoul(m[3]), rowCounts[k]);
      if (f.merges) {
        EXPECT_GE(std::stoul(m[4]), 4u);
      } else {
        EXPECT_EQ(std::stoul(m[4]), 0u);
      }
      EXPECT_DOUBLE_EQ(std::stod(m[5]), 1.0);
    }
    EXPECT_EQ(seen, 2u) << report;
  }
  // writercheck fails its run when any file fails; its CHECK lines name the files that did.
  int status = 0;
  const std::string checked = RunWriterCheck(files, &status);
  EXPECT_EQ(status, 0) << checked;
}

// A ruled table of three rows and two columns (rules at x 72, 250 and 430, rows from y 100 to
// 220 top-down), its text written the way producers that set a whole page in one text object
// do: the first cell's words on the baseline of the second line of the cell right of the rule,
// ending `gap` points before the rule, the right cell's lines starting `gap` points after it.
std::string TablesRuledAreaPdf(double gap) {
  const double width = 117.83;  // "Infrastructure and services" in Helvetica 10
  const struct {
    double x, y;
    const char* text;
  } words[] = {{250 + gap, 117, "Computer systems"}, {250 - gap - width, 131, "Infrastructure and services"},
               {250 + gap, 131, "and networks"},     {76, 163, "Teaching"},
               {254, 163, "Courses"},                {76, 203, "Budget"},
               {254, 203, "Funding"}};
  std::ostringstream content;
  content << "0.5 w\n";
  for (const double y : {100, 140, 180, 220}) content << "72 " << 792 - y << " m 430 " << 792 - y << " l S\n";
  for (const double x : {72, 250, 430}) content << x << " 692 m " << x << " 572 l S\n";
  content << "BT /F1 10 Tf\n";
  for (const auto& w : words) content << "1 0 0 1 " << w.x << " " << 792 - w.y << " Tm (" << w.text << ") Tj\n";
  content << "ET\n";
  Mosk::DAL::Testing::MiniPdf pdf;
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  const int stream = pdf.Add("<< /Length " + std::to_string(content.str().size()) + " >>\nstream\n" +
                             content.str() + "endstream");
  const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + pdf.Ref(pages) + " >>");
  pdf.Set(pages, "<< /Type /Pages /Kids [" + pdf.Ref(page) + "] /Count 1 >>");
  pdf.Set(page, "<< /Type /Page /Parent " + pdf.Ref(pages) + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                    pdf.Ref(font) + " >> >> /Contents " + pdf.Ref(stream) + " >>");
  return pdf.Bytes(catalog);
}

// An area selection over a ruled table, converted to Word: a line of text that a column rule
// crosses is cut there, so the second line of the right cell stays in that cell instead of
// following the left cell's words into the left cell (python3-docx reads the cells back).
TEST_F(TablesFilesTest, AreaOfARuledTableKeepsEachLineInItsColumnsCell) {
  if (std::string(QUARLIN_TOLKDOC).empty()) GTEST_SKIP() << "tolkdoc missing";
  const char* script =
      "import sys\n"
      "try:\n"
      "    import docx\n"
      "except ImportError:\n"
      "    print('NODOCX'); sys.exit(0)\n"
      "for t in docx.Document(sys.argv[1]).tables:\n"
      "    for r in t.rows:\n"
      "        print('ROW ' + ' | '.join(' '.join(c.text.split()) for c in r.cells))\n";
  Velmora::Testing::WriteFile(Path("cells.py"), script);
  for (const double gap : {4.0, 1.0}) {
    SCOPED_TRACE(gap);
    const std::string source = Path("ruled-area.pdf").string();
    const std::string docx = Path("ruled-area.docx").string();
    Velmora::Testing::WriteFile(source, TablesRuledAreaPdf(gap));
    const std::string converted =
        Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) + " --area 1:60,90,440,230 --to MSWord2007 " +
                                     Velmora::Testing::ShellQuote(docx) + " " + Velmora::Testing::ShellQuote(source));
    ASSERT_NE(converted.find("CONVERTED"), std::string::npos) << converted;
    const std::string rows = Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(Path("cells.py").string()) +
                                                          " " + Velmora::Testing::ShellQuote(docx));
    // The boxes the application highlights in the selection: none runs across the rule.
    const std::string tokens = Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) +
                                                            " --tokens 1 " + Velmora::Testing::ShellQuote(source));
    std::istringstream boxes(tokens);
    int seen = 0;
    for (std::string line; std::getline(boxes, line);) {
      int kind = 0;
      double left = 0, top = 0, right = 0, bottom = 0;
      if (std::sscanf(line.c_str(), "TOKEN %d %lf %lf %lf %lf", &kind, &left, &top, &right, &bottom) != 5) continue;
      ++seen;
      EXPECT_FALSE(left < 250 && right > 250) << line;
    }
    EXPECT_EQ(seen, 7) << tokens;
    if (rows.find("NODOCX") != std::string::npos) GTEST_SKIP() << "python3-docx missing";
    EXPECT_EQ(rows,
              "ROW Infrastructure and services | Computer systems and networks\n"
              "ROW Teaching | Courses\n"
              "ROW Budget | Funding\n");
  }
}

// Tables without rules: the word recall of LibreOffice's text of each output against the
// cells' words, beside pdftotext's, and its cells against pdftotext -layout's.
TEST_F(TablesFilesTest, UnruledTablesAsTextBlocks) {
  if (!TablesHaveTools()) GTEST_SKIP() << "LibreOffice, poppler-utils or tolkdoc missing";
  static const std::regex text(R"(^TEXT (\S+) recall=(\S+) cells=(\S+)$)");
  // Every fixture's files written first, then the text of all of them read back in one
  // tables_check run (one LibreOffice start), each fixture's lines after its CASE line.
  std::vector<std::string> names;
  std::string arguments = "text";
  for (const std::string name :
       {"table-unruled", "sheet-numeric-grid", "sheet-text-numbers", "sheet-dates", "sheet-two-tables"}) {
    SCOPED_TRACE(name);
    const std::string source = (kTablesData / "layout" / (name + ".pdf")).string();
    const std::string truth = (kTablesData / "layout" / (name + ".json")).string();
    const std::string docx = Path(name + ".docx").string();
    const std::string rtf = Path(name + ".rtf").string();
    const std::string converted = TablesConvert("MSWord2007", docx, source);
    if (converted.find("the column-section writer is not part of the engine yet") != std::string::npos) {
      // The page also holds column sections, whose writer is not part of the engine yet.
      std::printf("TABLES %s needs the column-section writer\n", name.c_str());
      continue;
    }
    ASSERT_NE(converted.find("CONVERTED"), std::string::npos) << converted;
    ASSERT_NE(TablesConvert("RTF --layout 1", rtf, source).find("CONVERTED"), std::string::npos);
    arguments += std::string(names.empty() ? " " : " --case ") + Velmora::Testing::ShellQuote(source) + " " +
                 Velmora::Testing::ShellQuote(truth) + " " + Velmora::Testing::ShellQuote(docx) + " " +
                 Velmora::Testing::ShellQuote(rtf);
    names.push_back(name);
  }
  if (names.empty()) return;
  const std::string all = TablesCheck(arguments);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // This fixture's block: from its CASE line to the next one.
    const std::string head = "CASE " + (kTablesData / "layout" / (name + ".pdf")).string() + "\n";
    const std::size_t at = all.find(head);
    ASSERT_NE(at, std::string::npos) << all;
    const std::size_t next = all.find("\nCASE ", at);
    const std::string report = all.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::map<std::string, std::pair<double, double>> scores;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, text)) continue;
      const std::string who = m[1] == "pdftotext" || m[1] == "pdftotext-layout" ? m[1].str() : m[1].str().substr(m[1].str().rfind('.'));
      scores[who] = {std::stod(m[2]), m[3] == "-" ? -1.0 : std::stod(m[3])};
    }
    EXPECT_EQ(scores.size(), 4u) << report;
    if (scores.size() != 4u) continue;
    for (const std::string kind : {".docx", ".rtf"}) {
      SCOPED_TRACE(kind);
      EXPECT_GE(scores[kind].first, 0.99) << report;
      EXPECT_GE(scores[kind].first, scores["pdftotext"].first - 0.01) << report;
      EXPECT_GE(scores[kind].second, scores["pdftotext-layout"].second) << report;
    }
    std::printf("TABLES %s docx recall=%.4f cells=%.4f rtf recall=%.4f cells=%.4f pdftotext recall=%.4f "
                "layout cells=%.4f\n",
                name.c_str(), scores[".docx"].first, scores[".docx"].second, scores[".rtf"].first,
                scores[".rtf"].second, scores["pdftotext"].first, scores["pdftotext-layout"].second);
  }
}

}  // namespace Velmora::Tolk::Testing
