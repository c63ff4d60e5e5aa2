// Real files through tolkdoc into DOCX (both layouts), ODT and PPTX, checked in one writercheck
// run: sound packages their readers open, one page or slide per source page, the words of the
// source in their order, and web links as hyperlinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

const std::filesystem::path kPackageFilesData = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";

struct PackageFilesScore {
  double recall = -1;
  double order = -1;
};

}  // namespace

class PackagesFilesTest : public WriterEngineTest {};

TEST_F(PackagesFilesTest, FixturesThroughTolkdoc) {
  if (std::string(QUARLIN_TOLKDOC).empty() || !Velmora::Testing::HaveTool("soffice") ||
      !Velmora::Testing::HaveTool("pdftotext") || !Velmora::Testing::HaveTool("unzip"))
    GTEST_SKIP() << "LibreOffice, poppler-utils, unzip or tolkdoc missing";
  const std::string tool = (std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests" / "tools" / "writercheck").string();
  static const std::regex check(R"(^CHECK (\S+) zip=(\S+) xml=(\S+) reader=(\S+) office=(\S+)$)");
  static const std::regex text(R"(^TEXT (\S+) recall=(\S+) precision=\S+ order=(\S+)$)");
  static const std::regex pages(R"(^PAGES (\S+) pages=(\d+) source=(\d+)$)");
  // The picture token writer is not part of the engine yet: the photo page goes to ODT and PPTX.
  const std::map<std::string, std::vector<std::pair<std::string, std::string>>> outputs = {
      {"single-column-1",
       {{"MSWord2007 --layout 0", ".docx"}, {"MSWord2007 --layout 1", ".v.docx"}, {"OOoWriter", ".odt"},
        {"MSPowerPoint2007", ".pptx"}}},
      {"header-footer",
       {{"MSWord2007 --layout 0", ".docx"}, {"MSWord2007 --layout 1", ".v.docx"}, {"OOoWriter", ".odt"},
        {"MSPowerPoint2007", ".pptx"}}},
      {"links", {{"MSWord2007 --layout 0", ".docx"}, {"OOoWriter", ".odt"}, {"MSPowerPoint2007", ".pptx"}}},
      {"photo-page", {{"OOoWriter", ".odt"}, {"MSPowerPoint2007", ".pptx"}}},
  };
  for (const auto& [name, kinds] : outputs) {
    SCOPED_TRACE(name);
    const std::string source = (kPackageFilesData / (name + ".pdf")).string();
    std::string files;
    for (const auto& [request, extension] : kinds) {
      const std::string out = Path(name + extension).string();
      const std::string converted = Velmora::Testing::RunCommand(
          Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) + " --to " + request + " " +
          Velmora::Testing::ShellQuote(out) + " " + Velmora::Testing::ShellQuote(source));
      ASSERT_NE(converted.find("CONVERTED"), std::string::npos) << request << ": " << converted;
      files += " " + Velmora::Testing::ShellQuote(out);
    }
    const std::string report = Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(tool) +
                                                            " --pages --source " +
                                                            Velmora::Testing::ShellQuote(source) + files);
    std::map<std::string, PackageFilesScore> scores;
    std::size_t checked = 0;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_match(line, m, check)) {
        ++checked;
        EXPECT_EQ(m[2].str() + m[3].str() + m[5].str(), "okokok") << line;
        EXPECT_NE(m[4].str(), "fail") << line;
      } else if (std::regex_match(line, m, pages)) {
        EXPECT_EQ(m[2].str(), m[3].str()) << line;
      } else if (std::regex_match(line, m, text)) {
        scores[m[1].str()] = {std::stod(m[2]), std::stod(m[3])};
      }
    }
    EXPECT_EQ(checked, kinds.size()) << report;
    const PackageFilesScore peer = scores["pdftotext"];
    ASSERT_GE(peer.recall, 0) << report;
    for (const auto& [request, extension] : kinds) {
      SCOPED_TRACE(extension);
      if (extension == ".v.docx") {
        // The layout variant sets every line in a frame, which LibreOffice's text export leaves
        // out: its words are read from LibreOffice's PDF of the file.
        const std::string folder = Path("variant-" + name).string();
        Velmora::Testing::RunCommand("soffice --headless -env:UserInstallation=file://" + Path("profile").string() +
                                     " --convert-to pdf --outdir " + Velmora::Testing::ShellQuote(folder) + " " +
                                     Velmora::Testing::ShellQuote(Path(name + extension)) + " 2>&1");
        const auto words = [](const std::string& pdf) {
          std::multiset<std::string> all;
          std::istringstream in(Velmora::Testing::RunCommand("pdftotext " + Velmora::Testing::ShellQuote(pdf) + " -"));
          for (std::string word; in >> word;) all.insert(word);
          return all;
        };
        const std::multiset<std::string> want = words(source);
        const std::multiset<std::string> got = words(folder + "/" + name + ".v.pdf");
        std::size_t found = 0;
        for (auto it = want.begin(); it != want.end(); it = want.upper_bound(*it))
          found += std::min(want.count(*it), got.count(*it));
        EXPECT_GE(static_cast<double>(found), 0.99 * static_cast<double>(want.size()));
        continue;
      }
      const PackageFilesScore ours = scores[Path(name + extension).string()];
      EXPECT_GE(ours.recall, 0.99) << report;
      EXPECT_GE(ours.recall, peer.recall - 0.01) << report;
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
  static const std::regex relationship(
      R"re(<Relationship Id="rId(\d+)"\s+Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"\s+Target="([^"]*)" TargetMode="External" />)re");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(rels.begin(), rels.end(), relationship); it != std::sregex_iterator(); ++it) {
    targets.push_back((*it)[2].str());
    EXPECT_NE(body.find("<w:hyperlink r:id=\"rId" + (*it)[1].str() + "\""), std::string::npos) << (*it)[0].str();
  }
  const std::string pdfLinks = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c \"import pikepdf,sys\nd=pikepdf.open(sys.argv[1])\nfor p in d.pages:\n for a in "
      "p.get('/Annots') or []:\n  u=a.get('/A',{}).get('/URI')\n  print(u) if u is not None else None\" " +
      Velmora::Testing::ShellQuote(kPackageFilesData / "links.pdf"));
  std::istringstream uris(pdfLinks);
  std::size_t sourceLinks = 0;
  for (std::string uri; std::getline(uris, uri);) {
    if (uri.rfind("http", 0) != 0 && uri.rfind("mailto:", 0) != 0) continue;
    ++sourceLinks;
    EXPECT_NE(std::find(targets.begin(), targets.end(), uri), targets.end()) << uri << "\n" << rels;
  }
  EXPECT_GE(sourceLinks, 1u) << pdfLinks;
}

}  // namespace Velmora::Tolk::Testing
