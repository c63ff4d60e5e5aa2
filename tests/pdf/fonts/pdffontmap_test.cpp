// pdffontmap over real files: every font it lists agrees with poppler's pdffonts on the
// name, kind, embedding and ToUnicode columns, and no file of the corpus crashes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace {

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

const fs::path kCorpus = QUARLIN_CORPUS_DIR;

std::vector<fs::path> PdfsBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Runs pdffontmap over `files` in batches; every output line, and whether every batch ended
// as the tool ends (0 or 1), without a sanitizer report.
struct ToolRun {
  std::vector<std::string> lines;
  std::vector<std::string> crashes;
};
ToolRun RunTool(const std::vector<fs::path>& files, const fs::path& scratch) {
  ToolRun run;
  const std::size_t kBatch = 40;
  for (std::size_t at = 0; at < files.size(); at += kBatch) {
    std::string command = "ASAN_OPTIONS=exitcode=99:detect_leaks=1 UBSAN_OPTIONS=exitcode=99 timeout 600 " +
                          ShellQuote(std::string(QUARLIN_PDFFONTMAP));
    for (std::size_t i = at; i < std::min(files.size(), at + kBatch); ++i)
      command += " " + ShellQuote(files[i]);
    const fs::path errors = scratch / "stderr.txt";
    int status = -1;
    const std::string out = RunCommand(command + " 2>" + ShellQuote(errors), &status);
    std::ifstream in(errors);
    const std::string stderrText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if ((status != 0 && status != 1) || stderrText.find("Sanitizer") != std::string::npos ||
        stderrText.find("runtime error") != std::string::npos)
      run.crashes.push_back(files[at].string() + " ... (status " + std::to_string(status) +
                            "): " + stderrText.substr(0, 2000));
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  }
  return run;
}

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
std::vector<PopplerFont> PdfFonts(const fs::path& file) {
  static const char* const kTypes[] = {
      "CID TrueType (OT)", "CID Type 0C (OT)", "CID Type 0C", "CID TrueType", "CID Type 0", "Type 1C (OT)",
      "TrueType (OT)",     "Type 1C",          "TrueType",    "Type 1",       "Type 3",     "unknown"};
  std::vector<PopplerFont> fonts;
  std::istringstream lines(RunCommand("timeout 120 pdffonts " + ShellQuote(file) + " 2>/dev/null"));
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

TEST(PdfFontMapTest, AgreesWithPdffontsOnSamplesAndText) {
  std::vector<fs::path> files = PdfsBelow(kCorpus / "samples");
  const std::vector<fs::path> text = PdfsBelow(kCorpus / "text");
  files.insert(files.end(), text.begin(), text.end());
  if (files.empty()) GTEST_SKIP() << "the corpus is not there";
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  Velmora::Testing::ScratchFolder scratch;
  const ToolRun run = RunTool(files, scratch.Path());
  EXPECT_TRUE(run.crashes.empty()) << run.crashes.front();

  std::map<std::string, std::vector<std::string>> byFile;
  for (const std::string& line : run.lines) {
    if (line.rfind("FONT ", 0) != 0 && line.rfind("ERROR ", 0) != 0) continue;
    const std::size_t page = line.find(" page=");
    ASSERT_NE(page, std::string::npos) << line;
    byFile[line.substr(line.find(' ') + 1, page - line.find(' ') - 1)].push_back(line);
  }
  std::size_t fonts = 0;
  for (const auto& [file, lines] : byFile) {
    const std::vector<PopplerFont> poppler = PdfFonts(file);
    for (const std::string& line : lines) {
      if (line.rfind("ERROR ", 0) == 0) {
        // A file poppler cannot read either (a password) may fail; every font poppler lists
        // must build.
        if (line.find(" page=0 ") == std::string::npos || !poppler.empty()) ADD_FAILURE() << line;
        continue;
      }
      ++fonts;
      const std::string name = Field(line, "base"), type = Field(line, "type"), emb = Field(line, "emb"),
                        uni = Field(line, "uni");
      const bool found = std::any_of(poppler.begin(), poppler.end(), [&](const PopplerFont& p) {
        return p.name == name && SameKind(type, p.type) && p.emb == emb && p.uni == uni;
      });
      std::string listed;
      for (const PopplerFont& p : poppler)
        listed += "\n  " + p.name + " | " + p.type + " | " + p.emb + " | " + p.uni;
      EXPECT_TRUE(found) << line << "\npdffonts:" << listed;
      const std::string path = Field(line, "path");
      if (emb == "no") {
        EXPECT_TRUE(fs::exists(path)) << line;
      }
    }
  }
  EXPECT_GT(fonts, 100u);
}

TEST(PdfFontMapTest, WholeCorpusWithoutCrashes) {
  const std::vector<fs::path> files = PdfsBelow(kCorpus);
  if (files.empty()) GTEST_SKIP() << "the corpus is not there";
  Velmora::Testing::ScratchFolder scratch;
  const ToolRun run = RunTool(files, scratch.Path());
  for (const std::string& crash : run.crashes) ADD_FAILURE() << crash;
  std::size_t reported = 0;
  for (const std::string& line : run.lines)
    if (line.rfind("FONT ", 0) == 0 || line.rfind("ERROR ", 0) == 0) ++reported;
  EXPECT_GT(reported, 1000u);
}

}  // namespace
