#pragma once
// What the tests of the conversion document and of the engine stages over it share: a page of
// given size, rotation and kind that records what it is asked to render, and one that renders
// white (for the recognition, say); a document of such
// pages, also laid out as pdfinfo reports a PDF's pages; a drawer that fills a page's layout
// analyser with one token per word pdftotext finds on the page (or per word it is given) and
// counts its drawings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/recordingmonitor.h"

namespace Velmora::Tolk::Testing {

inline std::string DocumentFixture(const std::string& name) {
  return std::string(QUARLIN_TEST_DATA_DIR) + "/document/" + name;
}

inline bool HavePoppler() {
  return Velmora::Testing::HaveTool("pdfinfo") && Velmora::Testing::HaveTool("pdftotext");
}

struct PageSpec {
  std::uint32_t width = 612;
  std::uint32_t height = 792;
  std::uint32_t rotation = 0;
  std::int32_t pageType = 0;
};

class FixturePage : public Page {
 public:
  struct RenderCall {
    double x0, y0, x1, y1;
    std::uint16_t rotation, resolution;
    bool colour;
  };

  FixturePage(Document* document, std::uint32_t number, const PageSpec& spec) : Page(document, number) {
    width = spec.width;
    height = spec.height;
    rotation = originalRotation = spec.rotation;
    pageType = spec.pageType;
  }

  std::uint32_t DetectRotation(ProgressMonitor*) override {
    rotationDetermined = true;
    return detectedAngle;
  }

  // Records the call and reports a pixel size as a text page would; draws nothing.
  std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1, std::uint16_t rotation_,
                                         std::uint16_t resolution, bool colour, std::uint32_t& pixelWidth,
                                         std::uint32_t& pixelHeight, std::uint32_t& bytesPerRow) override {
    renders.push_back({x0, y0, x1, y1, rotation_, resolution, colour});
    pixelWidth = static_cast<std::uint32_t>(std::ceil((x1 - x0) * resolution / 72.0));
    pixelHeight = static_cast<std::uint32_t>(std::ceil((y1 - y0) * resolution / 72.0));
    if (rotation_ % 180 != 0) std::swap(pixelWidth, pixelHeight);
    bytesPerRow = pixelWidth * (colour ? 3 : 1);
    return nullptr;
  }

  std::uint32_t detectedAngle = 0;
  std::vector<RenderCall> renders;
};

// A fixture page whose renders, still recorded, are white pictures of the reported size.
class WhitePage : public FixturePage {
 public:
  using FixturePage::FixturePage;
  std::unique_ptr<std::uint8_t[]> Render(double x0, double y0, double x1, double y1, std::uint16_t rotation_,
                                         std::uint16_t resolution, bool colour, std::uint32_t& w, std::uint32_t& h,
                                         std::uint32_t& stride) override {
    FixturePage::Render(x0, y0, x1, y1, rotation_, resolution, colour, w, h, stride);
    auto bytes = std::make_unique<std::uint8_t[]>(std::size_t{stride} * h);
    std::memset(bytes.get(), 255, std::size_t{stride} * h);
    return bytes;
  }
};

// The pages, sizes truncated to whole points, and rotations pdfinfo reports for a PDF.
inline std::vector<PageSpec> PdfinfoPages(const std::string& pdf) {
  int status = -1;
  const std::string out = Velmora::Testing::RunCommand(
      "pdfinfo -box -f 1 -l 100000 " + Velmora::Testing::ShellQuote(pdf), &status);
  std::map<int, PageSpec> pages;
  static const std::regex size(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
  static const std::regex rot(R"(Page\s+(\d+) rot:\s+(\d+))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), size); it != std::sregex_iterator(); ++it) {
    PageSpec& spec = pages[std::stoi((*it)[1])];
    spec.width = static_cast<std::uint32_t>(std::stod((*it)[2]));
    spec.height = static_cast<std::uint32_t>(std::stod((*it)[3]));
  }
  for (auto it = std::sregex_iterator(out.begin(), out.end(), rot); it != std::sregex_iterator(); ++it) {
    pages[std::stoi((*it)[1])].rotation = static_cast<std::uint32_t>(std::stoi((*it)[2]));
  }
  std::vector<PageSpec> list;
  for (const auto& [number, spec] : pages) list.push_back(spec);
  return list;
}

class FixtureDocument : public Document {
 public:
  FixtureDocument(const std::vector<PageSpec>& specs, const Options& options = {},
                  std::int32_t kind = kPdfDocument)
      : Document(kind, options) {
    for (std::uint32_t n = 1; n <= specs.size(); ++n) {
      pages.push_back(std::make_shared<FixturePage>(this, n, specs[n - 1]));
    }
  }
  // Pages as pdfinfo reports them for `pdf`.
  static std::unique_ptr<FixtureDocument> FromPdf(const std::string& pdf, const Options& options = {}) {
    return std::make_unique<FixtureDocument>(PdfinfoPages(pdf), options);
  }

  void ClearCache() override {}

  FixturePage& Fixture(std::uint32_t n) { return static_cast<FixturePage&>(*GetPage(n)); }
  void SetDrawer(std::shared_ptr<Draw> d) { drawer = std::move(d); }
  void SetCustomSpreadsheetMode(bool on) { customSpreadsheetMode = on; }
  void SetMayNeedOCR(bool on) { mayNeedOCR = on; }
  const std::map<std::uint32_t, std::vector<TokenInfo>>& CachedTokenInfos() const { return tokenInfos; }
};

// One word as pdftotext -bbox-layout gives it: text, box (y downwards) and the number of its
// line element on the page, from 1.
struct Word {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::int32_t line = 1;
};

inline std::string XmlText(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, std::strlen(from), to);
    }
  }
  return text;
}

// The words pdftotext finds on page `n` of `pdf`, in its order; positions from the top-left
// corner of the media box, or with `cropBox` of the crop box.
inline std::vector<Word> PdftotextWords(const std::string& pdf, std::uint32_t n, bool cropBox = false) {
  const std::string page = std::to_string(n);
  const std::string out = Velmora::Testing::RunCommand(
      std::string("pdftotext ") + (cropBox ? "-cropbox " : "") + "-bbox-layout -f " + page + " -l " + page +
      " " + Velmora::Testing::ShellQuote(pdf) + " -");
  static const std::regex element(
      R"re(<line |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  std::int32_t line = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), element); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      ++line;
      continue;
    }
    words.push_back(
        {XmlText(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), line});
  }
  return words;
}

// Appends `token` to the end of the analyser's list, linking it both ways. `last` is the
// list's last token when the caller knows it (a loop appending many tokens passes the one it
// appended before, so that the list is not walked again for each); null to find it.
inline Token* AppendToken(Tokenizer& analyser, Token* token, Token* last = nullptr) {
  if (!analyser.firstToken) {
    analyser.firstToken = token;
  } else {
    if (!last) last = analyser.firstToken;
    while (last->next) last = last->next;
    last->next = token;
    token->previous = last;
  }
  analyser.currentToken = token;
  return token;
}

// A kind-0 token for `word`, its characters spread evenly over its box.
inline Token* WordToken(const Word& word) {
  auto* token = new Token;
  token->text = U8ToU16(word.text);
  token->isBlank = false;
  token->left = static_cast<float>(word.xMin);
  token->right = static_cast<float>(word.xMax);
  token->top = static_cast<float>(word.yMin);
  token->baseline = static_cast<float>(word.yMax);
  token->lineIndex = word.line;
  const std::size_t count = token->text.size();
  for (std::size_t i = 0; i < count; ++i) {
    token->charX.push_back(
        static_cast<float>(word.xMin + (word.xMax - word.xMin) * double(i) / double(count)));
  }
  return token;
}

class WordDrawer : public Draw {
 public:
  struct Call {
    std::uint32_t pageNumber;
    std::int32_t mode;
    bool leaveOutText, leaveOutImages, leaveOutPaths;
    std::int32_t formMode;

    bool operator==(const Call&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Call& c) {
      return out << "page " << c.pageNumber << " mode " << c.mode << " leave out " << c.leaveOutText
                 << c.leaveOutImages << c.leaveOutPaths << " form mode " << c.formMode;
    }
  };

  // Words of the PDF's pages, read with pdftotext when first drawn.
  WordDrawer(Document* document, std::string pdf) : Draw(document), pdf_(std::move(pdf)) {}
  // Words given per page number.
  WordDrawer(Document* document, std::map<std::uint32_t, std::vector<Word>> words)
      : Draw(document), words_(std::move(words)) {}

  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor*) override {
    calls.push_back({pageNumber, mode, leaveOutText, leaveOutImages, leaveOutPaths, formMode});
    page = document->GetPage(pageNumber);
    page->CreateTokenizer();
    Tokenizer& analyser = *page->tokenizer;
    if (analyser.tokensDone) return nullptr;
    ++drawings;
    if (!words_.count(pageNumber) && !pdf_.empty()) words_[pageNumber] = PdftotextWords(pdf_, pageNumber);
    for (const Word& word : words_[pageNumber]) AppendToken(analyser, WordToken(word));
    analyser.formMode = formMode;
    analyser.hasFormFields = pageHasFormFields;
    analyser.tokensDone = true;
    page->drawn = true;
    return nullptr;
  }

  const std::vector<Word>& Words(std::uint32_t pageNumber) {
    if (!words_.count(pageNumber)) words_[pageNumber] = PdftotextWords(pdf_, pageNumber);
    return words_[pageNumber];
  }

  int drawings = 0;
  std::vector<Call> calls;
  // Analysers made from now on say that their page has form fields.
  bool pageHasFormFields = false;

 private:
  std::string pdf_;
  std::map<std::uint32_t, std::vector<Word>> words_;
};

}  // namespace Velmora::Tolk::Testing
