#pragma once
// What the document-model tests share: a small PDF writer for hand-made object graphs (page
// trees with loops, malformed Kids, form hierarchies), and a fixture that starts the library
// in a scratch folder and opens documents from files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/document.h"
#include "pdf/fonts/fontcollector.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"

namespace Velmora::Mosk::DAL::Testing {

// Objects numbered from 1 in the order added, written with a classic cross-reference table.
class MiniPdf {
 public:
  // Reserves the next number; its body is set later with Set.
  int Reserve() {
    bodies_.emplace_back("null");
    return static_cast<int>(bodies_.size());
  }
  int Add(std::string body) {
    bodies_.push_back(std::move(body));
    return static_cast<int>(bodies_.size());
  }
  void Set(int number, std::string body) { bodies_.at(static_cast<std::size_t>(number - 1)) = std::move(body); }
  static std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

  // The file with `root` as the catalog.
  std::string Bytes(int root, const std::string& version = "1.7") const {
    std::string out = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    offsets.reserve(bodies_.size());
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (const std::size_t offset : offsets) {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " + Ref(root) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

 private:
  std::vector<std::string> bodies_;
};

// What pdfinfo -box says of one page.
struct PdfinfoPage {
  int rotation = -1;
  Rect media;
  Rect crop;
};

// pdfinfo's per-page lines ("Page    3 rot:  90", "Page    3 MediaBox: x1 y1 x2 y2", ...) by
// page number.
inline std::map<int, PdfinfoPage> ReadPdfinfoPages(const std::string& text) {
  std::map<int, PdfinfoPage> pages;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    int number = 0;
    char key[32] = {};
    double a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(line.c_str(), "Page %d %31[A-Za-z]: %lf %lf %lf %lf", &number, key, &a, &b, &c, &d) < 3) continue;
    const std::string k = key;
    if (k == "rot") pages[number].rotation = static_cast<int>(a);
    if (k == "MediaBox") pages[number].media = Rect{a, b, c, d};
    if (k == "CropBox") pages[number].crop = Rect{a, b, c, d};
  }
  return pages;
}

class DalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Error e = Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, false);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      // The process's collection of installed fonts is made on first use and kept; it goes
      // here so that a test run on its own ends with the counted total it began with (a
      // corpus slice keeps it over its files and drops it at its end).
      if (!Velmora::Testing::CorpusKeepsProcessState())
        Helpers::Fonts::FontCollector::SetSystemFontsForTesting(nullptr);
      const Error e = UnInitialize();
      EXPECT_TRUE(e.IsEmpty()) << e.ToString();
    }
  }

  // Writes `bytes` into the scratch folder under `name` and answers its path.
  std::filesystem::path WriteScratch(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = scratch_ / name;
    Velmora::Testing::WriteFile(path, bytes);
    return path;
  }
  // A copy of `source` in the scratch folder.
  std::filesystem::path CopyToScratch(const std::filesystem::path& source, const std::string& name) {
    const std::filesystem::path path = scratch_ / name;
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }

  static std::unique_ptr<Document> Open(const std::filesystem::path& path, bool writable = false,
                                        const std::string& password = {}, DocumentOptions options = {}) {
    std::shared_ptr<COS::SecurityHandler> handler;
    if (!password.empty()) handler = std::make_shared<COS::StandardSecurityHandler>(String(password.c_str()));
    return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, !writable), handler, options);
  }

  Velmora::Testing::ScratchFolder scratch_;
  bool started_ = false;
};

}  // namespace Velmora::Mosk::DAL::Testing
