// Real files through tolkdoc into DOCX (both layouts), ODT and PPTX, checked in one writercheck
// run: sound packages their readers open, one page or slide per source page, the words of the
// source in their order, and web links as hyperlinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/base/startup.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/officeconvert.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

const std::filesystem::path kPackageFilesData = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";

// The recall and order that one TEXT line of the report gives for one file. The map lookups below
// make a default entry for a file that had no such line, and its -1 then fails the lower bounds,
// where a 0 could be taken for a measured score.
struct PackageFilesScore {
  double recall = -1;
  double order = -1;
};

}  // namespace

class PackagesFilesTest : public WriterEngineTest {};

TEST_F(PackagesFilesTest, FixturesThroughTolkdoc) {
  // An empty QUARLIN_TOLKDOC means the build gave no path to the converter. The test then skips,
  // as it does when a helper program is missing.
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("soffice") ||
      !Velmora::Testing::HaveTool("pdftotext") || !Velmora::Testing::HaveTool("unzip"))
    GTEST_SKIP() << "LibreOffice, poppler-utils, unzip or tolkdoc missing";
  const std::string tool = (std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests" / "tools" / "writercheck").string();
  // The groups are the file, then its zip, xml, reader and office results. The pattern must match
  // the whole line, so report lines of other forms are passed over.
  static const std::regex check(R"(^CHECK (\S+) zip=(\S+) xml=(\S+) reader=(\S+) office=(\S+)$)");
  // Precision has to be there but is not captured, which makes group 2 the recall and group 3 the
  // order.
  static const std::regex text(R"(^TEXT (\S+) recall=(\S+) precision=\S+ order=(\S+)$)");
  static const std::regex pages(R"(^PAGES (\S+) pages=(\d+) source=(\d+)$)");
  // Source name, then pairs of converter request and file ending. The ending ".v.docx" keeps
  // layout 1 from overwriting layout 0's file of the same source. Writing and report reading both
  // walk this map, so they meet the sources in the same sorted order, "header-footer" first and
  // "single-column-1" last.
  const std::map<std::string, std::vector<std::pair<std::string, std::string>>> outputs = {
      {"single-column-1",
       {{"MSWord2007 --layout 0", ".docx"}, {"MSWord2007 --layout 1", ".v.docx"}, {"OOoWriter", ".odt"},
        {"MSPowerPoint2007", ".pptx"}}},
      {"header-footer",
       {{"MSWord2007 --layout 0", ".docx"}, {"MSWord2007 --layout 1", ".v.docx"}, {"OOoWriter", ".odt"},
        {"MSPowerPoint2007", ".pptx"}}},
      {"links", {{"MSWord2007 --layout 0", ".docx"}, {"OOoWriter", ".odt"}, {"MSPowerPoint2007", ".pptx"}}},
      {"photo-page", {{"MSWord2007 --layout 0", ".docx"}, {"OOoWriter", ".odt"}, {"MSPowerPoint2007", ".pptx"}}},
  };
  // Every file written first, then all of them checked in one writercheck run (one LibreOffice
  // start), each against its own source; the report's lines name their file.
  std::string arguments = "--pages --keep-pdf " + Velmora::Testing::ShellQuote(Path("office"));
  for (const auto& [name, kinds] : outputs) {
    SCOPED_TRACE(name);
    const std::string source = (kPackageFilesData / (name + ".pdf")).string();
    // The source goes in ahead of its outputs, since the files that follow a --source are the ones
    // checked against it.
    arguments += " --source " + Velmora::Testing::ShellQuote(source);
    for (const auto& [request, extension] : kinds) {
      const std::string out = Path(name + extension).string();
      // The request stays unquoted so that the shell splits "MSWord2007 --layout 0" into three
      // words. The paths are quoted and stay whole.
      const std::string converted = Velmora::Testing::RunCommand(
          Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) + " --to " + request + " " +
          Velmora::Testing::ShellQuote(out) + " " + Velmora::Testing::ShellQuote(source));
      // A failed conversion ends the test here, before the checker is started on an incomplete set
      // of files.
      ASSERT_NE(converted.find("CONVERTED"), std::string::npos) << request << ": " << converted;
      arguments += " " + Velmora::Testing::ShellQuote(out);
    }
  }
  const std::string report = Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(tool) +
                                                          " " + arguments);
  // Each source's files' lines come first, then the peers' lines of that source.
  std::istringstream in(report);
  // The stream and this line live outside the loop over the sources, so each source goes on
  // reading where the one before it stopped.
  std::string line;
  for (const auto& [name, kinds] : outputs) {
    SCOPED_TRACE(name);
    const std::string source = (kPackageFilesData / (name + ".pdf")).string();
    // Keyed by the first field of a TEXT line: the output's path for our files, a plain name such
    // as "pdftotext" for a peer. The map is made anew for each source because the peers' names
    // come back with every one.
    std::map<std::string, PackageFilesScore> scores;
    std::size_t checked = 0;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_match(line, m, check)) {
        ++checked;
        // Three results in one comparison: zip=ok xml=fail office=ok gives "okfailok" and fails,
        // with the report line as the message.
        EXPECT_EQ(m[2].str() + m[3].str() + m[5].str(), "okokok") << line;
        // The reader's result is held only to not being "fail", so another word there than "ok"
        // passes.
        EXPECT_NE(m[4].str(), "fail") << line;
      } else if (std::regex_match(line, m, pages)) {
        EXPECT_EQ(m[2].str(), m[3].str()) << line;
      } else if (std::regex_match(line, m, text)) {
        scores[m[1].str()] = {std::stod(m[2]), std::stod(m[3])};
        // This peer's line closes a source's block. Reading past it would take the next source's
        // lines into this one's count and scores.
        if (m[1] == "pdftotext-layout") break;
      }
    }
    // Catches a file the report left out, and also a block whose closing line never came: "links"
    // has three outputs, so a loop that ran on into "photo-page" would count six.
    EXPECT_EQ(checked, kinds.size()) << report;
    const PackageFilesScore peer = scores["pdftotext"];
    // Without this stop a missing peer would count as -1, and the bound below, -1.01, would let
    // any recall through.
    ASSERT_GE(peer.recall, 0) << report;
    for (const auto& [request, extension] : kinds) {
      SCOPED_TRACE(extension);
      if (extension == ".v.docx") {
        // The layout variant sets every line in a frame, which LibreOffice's text export leaves
        // out: its words are read from LibreOffice's PDF of the file, which writercheck kept.
        const auto words = [](const std::string& pdf) {
          // A multiset, because repeated words must be found as often as the source has them.
          std::multiset<std::string> all;
          std::istringstream in(Velmora::Testing::RunCommand("pdftotext " + Velmora::Testing::ShellQuote(pdf) + " -"));
          for (std::string word; in >> word;) all.insert(word);
          return all;
        };
        const std::multiset<std::string> want = words(source);
        // The kept PDF is named after the whole file name, as in "links.docx.pdf", so outputs of
        // one source that differ only in their ending stay apart.
        const std::multiset<std::string> got = words(Path("office").string() + "/" + name + extension + ".pdf");
        std::size_t found = 0;
        // Steps from one distinct word to the next. A word the source has three times and the
        // output twice adds min(3, 2) = 2, once; stepping by single elements would add that 2
        // three times.
        for (auto it = want.begin(); it != want.end(); it = want.upper_bound(*it))
          found += std::min(want.count(*it), got.count(*it));
        // For a source of 250 words the bound is 247.5, so 248 must be found. The order of the
        // words plays no part here.
        EXPECT_GE(static_cast<double>(found), 0.99 * static_cast<double>(want.size()));
        continue;
      }
      // The path must be spelled exactly as it was passed to the checker, since it is the key. A
      // file without a TEXT line gets -1 and fails the next check.
      const PackageFilesScore ours = scores[Path(name + extension).string()];
      EXPECT_GE(ours.recall, 0.99) << report;
      EXPECT_GE(ours.recall, peer.recall - 0.01) << report;
      // Slides are held to recall alone; their word order is not compared.
      if (extension != ".pptx") {
        EXPECT_GE(ours.order, peer.order - 0.01) << report;
      }
    }
  }
  // Every web and mail link is a hyperlink whose relationship names the address, external.
  const std::filesystem::path links = Path("links.docx");
  const std::string rels = Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(links) +
                                                        " word/_rels/document.xml.rels");
  const std::string body =
      Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(links) + " word/document.xml");
  // The raw string has the delimiter "re" because the pattern itself contains a parenthesis
  // followed by a quote, which would end a plain raw string. Only entries marked External are
  // collected.
  static const std::regex relationship(
      R"re(<Relationship Id="rId(\d+)"\s+Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"\s+Target="([^"]*)" TargetMode="External" />)re");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(rels.begin(), rels.end(), relationship); it != std::sregex_iterator(); ++it) {
    targets.push_back((*it)[2].str());
    // A relationship alone makes no link: the body must also have a hyperlink element that uses
    // its id.
    EXPECT_NE(body.find("<w:hyperlink r:id=\"rId" + (*it)[1].str() + "\""), std::string::npos) << (*it)[0].str();
  }
  // The line breaks and leading blanks in the string are the Python program's own block structure,
  // and the shell's double quotes keep them.
  const std::string pdfLinks = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c \"import pikepdf,sys\nd=pikepdf.open(sys.argv[1])\nfor p in d.pages:\n for a in "
      "p.get('/Annots') or []:\n  u=a.get('/A',{}).get('/URI')\n  print(u) if u is not None else None\" " +
      Velmora::Testing::ShellQuote(kPackageFilesData / "links.pdf"));
  std::istringstream uris(pdfLinks);
  std::size_t sourceLinks = 0;
  for (std::string uri; std::getline(uris, uri);) {
    // A prefix test; "http" covers "https" too. Links of other schemes are not looked for.
    if (uri.rfind("http", 0) != 0 && uri.rfind("mailto:", 0) != 0) continue;
    ++sourceLinks;
    EXPECT_NE(std::find(targets.begin(), targets.end(), uri), targets.end()) << uri << "\n" << rels;
  }
  // With no links read from the source the loop above would check nothing and pass.
  EXPECT_GE(sourceLinks, 1u) << pdfLinks;
}


namespace {

// A one-page PDF of one paragraph whose font is named A&B"<x> and whose ToUnicode gives "A"
// U+0003, "B" U+FFFE and "C" an unpaired surrogate, written as QDF and fixed by fix-qdf.
constexpr const char* kPackagesHostilePdf = R"(%PDF-1.4
%QDF-1.0

1 0 obj
<< /Type /Catalog /Pages 2 0 R >>
endobj

2 0 obj
<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>
endobj

3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>
endobj

4 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /A#26B#22#3Cx#3E /FirstChar 32 /LastChar 126 /ToUnicode 7 0 R >>
endobj

5 0 obj
<< /Length 6 0 R >>
stream
BT /F1 12 Tf 72 700 Td (Plain words ABC here and more words follow on this line) Tj 0 -16 Td (a second line of ordinary words runs along the page) Tj 0 -16 Td (a third line of ordinary words runs along the page) Tj 0 -16 Td (and a last one ends the paragraph) Tj ET
endstream
endobj

6 0 obj
0
endobj

7 0 obj
<< /Length 8 0 R >>
stream
/CIDInit /ProcSet findresource begin 12 dict begin begincmap
/CMapName /Hostile def /CMapType 2 def
1 begincodespacerange <00> <FF> endcodespacerange
1 beginbfrange <20> <7E> <0020> endbfrange
3 beginbfchar <41> <0003> <42> <FFFE> <43> <D800> endbfchar
endcmap CMapName currentdict /CMap defineresource pop end end
endstream
endobj

8 0 obj
0
endobj

xref
0 9
0000000000 65535 f 
trailer <<
  /Root 1 0 R
  /Size 9
>>
startxref
0
%%EOF
)";

}  // namespace

// Unlike the test above, these tests call the converter inside the test process, so the fixture
// has to start the engine and the PDF library itself.
class PackagesHostileTest : public WriterEngineTest {
 protected:
  // The base class goes first because the paths used here are built on its folder. The engine is
  // shut down and started again with the source tree's data folder and a temporary folder of the
  // test's own. A fatal failure here keeps the test body from running.
  void SetUp() override {
    WriterEngineTest::SetUp();
    Error error;
    UnInitialize(error);
    Initialize(error, {U8ToU16((std::filesystem::path(QUARLIN_SOURCE_DIR) / "data").string())},
               U8ToU16((dir_ / "temp").string()), nullptr);
    ASSERT_TRUE(error.IsEmpty()) << error.ToString();
    // The folder is made before its path is handed to the PDF library.
    std::filesystem::create_directories(Path("pdf"));
    ASSERT_TRUE(Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false).IsEmpty());
  }
  // Undoes SetUp in reverse order. The check on the library is not fatal, so the base class is
  // still taken down when it fails.
  void TearDown() override {
    EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
    WriterEngineTest::TearDown();
  }
};

TEST_F(PackagesHostileTest, FontNameAndControlsStayText) {
  if (!Velmora::Testing::HaveTool("fix-qdf") || !Velmora::Testing::HaveTool("soffice") ||
      !Velmora::Testing::HaveTool("xmllint") || !Velmora::Testing::HaveTool("unzip"))
    GTEST_SKIP() << "qpdf, LibreOffice, xmllint or unzip missing";
  Velmora::Testing::WriteFile(Path("hostile.qdf"), kPackagesHostilePdf);
  // The literal has 0 for both stream lengths and for the table's offsets; fix-qdf works out the
  // real values, and only its output is a PDF to convert.
  Velmora::Testing::RunCommand("fix-qdf " + Velmora::Testing::ShellQuote(Path("hostile.qdf")) + " > " +
                               Velmora::Testing::ShellQuote(Path("hostile.pdf")));
  const std::string checker =
      (std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests" / "engine" / "writers" / "document" / "packages_check.py")
          .string();
  // Every package written first; LibreOffice then opens all of them in one start.
  std::vector<Velmora::Testing::OfficeConversion> conversions;
  for (const auto& [mode, extension] : std::vector<std::pair<std::int32_t, std::string>>{
           {6, ".docx"}, {19, ".odt"}, {18, ".pptx"}}) {
    SCOPED_TRACE(extension);
    const std::filesystem::path out = Path("hostile" + extension);
    try {
      auto pdf = std::make_shared<Mosk::DAL::Document>(
          std::make_shared<Mosk::IO::File>(Path("hostile.pdf").string(), false, true), nullptr,
          Mosk::DAL::DocumentOptions{});
      Options options;
      // Keeps the source's font name, so that its ampersand, quote and angle brackets reach the
      // package's XML, where they must be escaped.
      options.SetKeepOrigFontNames(true);
      PDF::Document document(options, pdf, 0, nullptr);
      document.SelectAllPages();
      PDF2Document(&document, mode, U8ToU16(out.string()), nullptr);
    } catch (const Error& e) {
      FAIL() << e.ToString();
    } catch (const Mosk::Error& e) {
      FAIL() << e.ToString();
    }
    // The whole output must be "ok", so a Python error message fails as well as a reported defect.
    EXPECT_EQ(Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(checker) + " package " +
                                           Velmora::Testing::ShellQuote(out)),
              "ok\n");
    // Each file gets an output folder of its own: all three are called "hostile", and LibreOffice
    // would write each of them to the same hostile.pdf in a shared one.
    conversions.push_back({"pdf", Path("lo" + extension), {out}});
    // Without python-docx only this font check is left out; the rest of the test still runs.
    if (mode == 6 && Velmora::Testing::PythonImports("import docx")) {
      const std::string runs = Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(checker) +
                                                            " docxfonts " + Velmora::Testing::ShellQuote(out));
      // The name is expected as plain characters, after XML reading. The bar right behind it makes
      // a longer name fail.
      EXPECT_NE(runs.find("A&B\"<x>|"), std::string::npos) << runs;
    }
  }
  Velmora::Testing::OfficeConvert(conversions);
  for (const Velmora::Testing::OfficeConversion& c : conversions) {
    SCOPED_TRACE(c.files[0].extension().string());
    const std::string text = Velmora::Testing::RunCommand(
        "pdftotext " + Velmora::Testing::ShellQuote((c.outdir / "hostile.pdf").string()) + " -");
    // "Plain" has none of the three letters that ToUnicode maps to bad characters, so it must
    // survive whatever becomes of those.
    EXPECT_NE(text.find("Plain"), std::string::npos) << text;
  }
}

// A desktop program runs in its user's locale: a German one, with its decimal comma, changes
// no number in the packages (lengths, font sizes, shape positions).
TEST_F(PackagesHostileTest, NumbersWhateverTheLocale) {
  if (!Velmora::Testing::HaveTool("unzip")) GTEST_SKIP() << "unzip missing";
  // A null argument only asks for the current setting. It is copied because later setlocale calls
  // may overwrite the returned string.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const std::string name : {"vector-shapes", "single-column-1"}) {
    const std::string source = (kPackageFilesData / (name + ".pdf")).string();
    if (!std::filesystem::exists(source)) continue;
    for (const auto& [mode, extension] : std::vector<std::pair<std::int32_t, std::string>>{
             {6, ".docx"}, {19, ".odt"}, {18, ".pptx"}}) {
      SCOPED_TRACE(name + extension);
      std::string parts[2];
      // The first round runs in the locale the test was started with, the second in the German
      // one. Each writes its own file, and the packages' contents are then compared.
      for (const int german : {0, 1}) {
        const std::filesystem::path out = Path(name + (german ? "-de" : "-c") + extension);
        // When the locale is not installed setlocale returns null and changes nothing, so leaving
        // the test here needs no restoring.
        if (german && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
        try {
          auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(source, false, true),
                                                           nullptr, Mosk::DAL::DocumentOptions{});
          PDF::Document document(Options{}, pdf, 0, nullptr);
          document.SelectAllPages();
          PDF2Document(&document, mode, U8ToU16(out.string()), nullptr);
        } catch (const Error& e) {
          // Not FAIL, which would return at once and leave the German locale set for the tests
          // after this one.
          ADD_FAILURE() << e.ToString();
        } catch (const Mosk::Error& e) {
          ADD_FAILURE() << e.ToString();
        }
        // Restored before the package is read, so that the conversion alone runs under the German
        // setting.
        std::setlocale(LC_NUMERIC, saved.c_str());
        // The packages' times of making are the only text allowed to differ.
        static const std::regex stamp(R"(<dcterms:(created|modified)[^<]*</dcterms:)");
        // The unzip output is the contents of all entries in one string, so a difference in any
        // part shows. The time stamps are cut from both sides.
        parts[german] =
            std::regex_replace(Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(out)), stamp, "");
      }
      // Two conversions that wrote nothing would otherwise compare as equal.
      EXPECT_FALSE(parts[0].empty());
      // Compared inside EXPECT_TRUE so that a failure prints the message and not two whole
      // packages.
      EXPECT_TRUE(parts[0] == parts[1]) << "the packages differ between the C and the German locale";
    }
  }
}

}  // namespace Velmora::Tolk::Testing
