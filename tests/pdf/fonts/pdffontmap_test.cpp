// The font mapping over real files, as tests/tools/pdffontmap lists it: every font of every
// page is made through one document font cache; the fonts agree with poppler's pdffonts on
// the name, kind, embedding and ToUnicode columns, and no file of the corpus crashes the
// mapping (in this process: a sanitizer report ends the run). Corpus checks, one file at a
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/fonts/pdffontsoracle.h"
#include "tests/tools/pdffontmaplist.h"

namespace fonts_pdffontmap_test {
namespace {

namespace fs = std::filesystem;
using namespace Velmora::Mosk;
using Velmora::Testing::CorpusFile;
using Velmora::Testing::CorpusTally;
using Velmora::Testing::HaveTool;

// The lines pdffontmap prints for one file (see tests/tools/pdffontmap.cpp), made here by the
// same listing, with one document font cache per file.
std::vector<std::string> MapFile(const std::string& path) {
  std::vector<std::string> lines;
  Velmora::Testing::PdfFontMap::MapFile(path, nullptr,
                                        [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

class PdfFontMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Error started = DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true);
    ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  }
  void TearDown() override { EXPECT_TRUE(DAL::UnInitialize().IsEmpty()); }

  // The mapping's lines for `file`, made once for both checks.
  static const std::vector<std::string>& Mapped(const CorpusFile& file) {
    return file.Shared<std::vector<std::string>>("pdffontmap.lines", [&] {
      return std::make_unique<std::vector<std::string>>(MapFile(file.Path().string()));
    });
  }
};

// The value of `key=` in a FONT line: up to the next " <word>=" of the known keys.
std::string Field(const std::string& line, const std::string& key) {
  static const char* const keys[] = {
      " page=", " res=", " base=", " type=", " emb=", " uni=", " mapped=", " path="};
  const std::size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size() + 2;
  std::size_t end = line.size();
  for (const char* k : keys) {
    const std::size_t next = line.find(k, start);
    if (next != std::string::npos) end = std::min(end, next);
  }
  return line.substr(start, end - start);
}

struct PopplerFont {
  std::string name, type, emb, uni;
};

// pdffonts' rows: "name type encoding emb sub uni num gen", the type being one of poppler's
// kind names (some with spaces in them).
std::vector<PopplerFont> PdfFonts(const std::string& listing) {
  static const char* const kTypes[] = {
      "CID TrueType (OT)", "CID Type 0C (OT)", "CID Type 0C", "CID TrueType", "CID Type 0", "Type 1C (OT)",
      "TrueType (OT)",     "Type 1C",          "TrueType",    "Type 1",       "Type 3",     "unknown"};
  std::vector<PopplerFont> fonts;
  std::istringstream lines(listing);
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    if (row++ < 2) continue;  // the heading and its rule
    std::vector<std::string> tokens;
    std::istringstream words(line);
    for (std::string w; words >> w;) tokens.push_back(w);
    if (tokens.size() < 7) continue;
    PopplerFont font;
    font.uni = tokens[tokens.size() - 3];
    font.emb = tokens[tokens.size() - 5];
    // What precedes the emb column: name, type and the one-word encoding.
    std::size_t cut = line.size();
    for (int i = 0; i < 5; ++i) {
      cut = line.find_last_not_of(' ', cut - 1);
      cut = line.find_last_of(' ', cut);
    }
    std::string rest = line.substr(0, cut);
    rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
    rest = rest.substr(0, rest.find_last_of(' '));  // the encoding
    rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
    for (const char* type : kTypes) {
      const std::string t = type;
      if (rest.size() > t.size() && rest.compare(rest.size() - t.size(), t.size(), t) == 0 &&
          rest[rest.size() - t.size() - 1] == ' ') {
        font.type = t;
        rest.resize(rest.size() - t.size());
        break;
      }
    }
    font.name = rest.substr(0, rest.find_last_not_of(' ') + 1);
    fonts.push_back(font);
  }
  return fonts;
}

// Whether poppler's kind name belongs to the font dictionary's Subtype. Poppler names the
// kind from the embedded program when there is one, so a Type 1 font carrying a TrueType or
// OpenType program shows as such.
bool SameKind(const std::string& subtype, const std::string& poppler) {
  if (subtype == "Type0") return poppler.rfind("CID ", 0) == 0;
  if (subtype == "Type3") return poppler == "Type 3";
  if (subtype == "TrueType" || subtype == "Type1" || subtype == "MMType1")
    return poppler.rfind("Type 1", 0) == 0 || poppler.rfind("TrueType", 0) == 0;
  return false;
}

QUARLIN_CORPUS_CHECK_F(PdfFontMapTest, AgreesWithPdffontsOnSamplesAndText, "samples", "text") {
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  const std::vector<std::string>& lines = Mapped(file);
  const std::vector<PopplerFont> poppler = PdfFonts(Velmora::Testing::PdfFontsListing(file));
  for (const std::string& line : lines) {
    ASSERT_NE(line.find(" page="), std::string::npos) << line;
    if (line.rfind("ERROR ", 0) == 0) {
      // A file poppler cannot read either (a password) may fail; every font poppler lists
      // must build.
      if (line.find(" page=0 ") == std::string::npos || !poppler.empty()) ADD_FAILURE() << line;
      continue;
    }
    CorpusTally("fonts");
    const std::string name = Field(line, "base"), type = Field(line, "type"), emb = Field(line, "emb"),
                      uni = Field(line, "uni");
    const bool found = std::any_of(poppler.begin(), poppler.end(), [&](const PopplerFont& p) {
      return p.name == name && SameKind(type, p.type) && p.emb == emb && p.uni == uni;
    });
    std::string listed;
    for (const PopplerFont& p : poppler) listed += "\n  " + p.name + " | " + p.type + " | " + p.emb + " | " + p.uni;
    EXPECT_TRUE(found) << line << "\npdffonts:" << listed;
    const std::string path = Field(line, "path");
    if (emb == "no") {
      EXPECT_TRUE(fs::exists(path)) << line;
    }
  }
}

// Every file of the corpus goes through the mapping; a crash or a sanitizer report ends the
// test program, an exception escaping the mapping fails the file.
QUARLIN_CORPUS_CHECK_F(PdfFontMapTest, WholeCorpusWithoutCrashes, "samples", "pdfium", "text", "pdfminer", "qpdf",
                       "jbig2", "encrypted") {
  try {
    CorpusTally("reported", static_cast<std::int64_t>(Mapped(file).size()));
  } catch (...) {
    ADD_FAILURE() << file.Path() << ": an exception escaped the font mapping";
  }
}

QUARLIN_CORPUS_TOTALS(PdfFontMap) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the corpus is not there";
  EXPECT_GT(totals.Get("PdfFontMapTest.WholeCorpusWithoutCrashes", "reported"), 1000);
  if (HaveTool("pdffonts")) {
    EXPECT_GT(totals.Get("PdfFontMapTest.AgreesWithPdffontsOnSamplesAndText", "fonts"), 100);
  }
}

}  // namespace
}  // namespace fonts_pdffontmap_test
