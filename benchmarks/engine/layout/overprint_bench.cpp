// Token creation over 100 dense text pages (66 lines of 12 words, about 6000 glyphs a page),
// with overprint detection on and off, for the page drawn once and for the page drawn as fake
// bold (every word drawn a second time 0.3 points to the right). One iteration feeds every
// glyph of every page to a fresh layout analyser per page and classifies the last token; the
// difference between the runs with EliminateOverlapped on and off is the overhead of the step,
// and the runs without the walk's index show what the index saves.
// The peer is pdftotext -bbox-layout reading the same pages, written as a PDF in Courier (its
// own parsing and glyph collection included), timed with its start in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/engine/layout/layoutbench.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/font.h"
#include "engine/layout/tokenizer.h"

namespace {

namespace Tolk = Velmora::Tolk;

constexpr int kOverprintPages = 100;
// Lines are 11 points apart from y = 40, so the last one is at 40 + 11 * 65 = 755 on a page 792
// high.
constexpr int kOverprintLines = 66;
// A word has at most 8 letters and a space, so a line takes at most 12 * 9 * 5 = 540 points and
// ends by x = 580, inside the width of 612.
constexpr int kOverprintWords = 12;
// Courier at this size advances 5 points a character.
constexpr double kOverprintSize = 5.0 / 0.6;

// y grows downwards from the top of the page, while the PDF text is placed at 792 - y: the first
// line has y = 40 here and 752 in the file.
struct OverprintBenchGlyph {
  char16_t code;
  float x, y;
};

// Gives the analyser a Letter-sized page without a real file behind it; nothing is rendered, so
// Render returns null and leaves its output arguments alone.
class OverprintBenchPage : public Tolk::Page {
 public:
  OverprintBenchPage(Tolk::Document* document, std::uint32_t number) : Page(document, number) {
    width = 612;
    height = 792;
  }
  std::uint32_t DetectRotation(Tolk::ProgressMonitor*) override { return 0; }
  std::unique_ptr<std::uint8_t[]> Render(double, double, double, double, std::uint16_t, std::uint16_t, bool,
                                         std::uint32_t&, std::uint32_t&, std::uint32_t&) override {
    return nullptr;
  }
};

class OverprintBenchDocument : public Tolk::Document {
 public:
  explicit OverprintBenchDocument(bool eliminate) : Document(kPdfDocument, OptionsFor(eliminate)) {
    // Pages are numbered from 1, matching the p + 1 passed to the analyser.
    for (std::uint32_t n = 1; n <= kOverprintPages; ++n)
      pages.push_back(std::make_shared<OverprintBenchPage>(this, n));
  }
  void ClearCache() override {}

 private:
  // Static because it is called while the base class is still to be constructed, when no member of
  // this object can be used yet.
  static Tolk::Options OptionsFor(bool eliminate) {
    Tolk::Options options;
    options.SetEliminateOverlapped(eliminate);
    return options;
  }
};

class OverprintBenchSample {
 public:
  OverprintBenchSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-overprint-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    path_ = (folder_ / "pages.pdf").string();
    std::vector<std::string> contents;
    // A fixed seed gives the same words in every process, so runs can be compared.
    unsigned seed = 7;
    for (int p = 0; p < kOverprintPages; ++p) {
      std::vector<OverprintBenchGlyph>& once = once_.emplace_back();
      std::vector<OverprintBenchGlyph>& twice = twice_.emplace_back();
      std::string content = "BT /F1 " + std::to_string(kOverprintSize) + " Tf\n";
      for (int line = 0; line < kOverprintLines; ++line) {
        const float y = 40.f + 11.f * static_cast<float>(line);
        float x = 40;
        std::string text;
        for (int w = 0; w < kOverprintWords; ++w) {
          seed = seed * 1103515245u + 12345u;
          // Takes the higher bits, as the low bits of such a generator repeat after short periods.
          // The length is 3 to 8: with a 32-bit unsigned, the first step from 7 gives 3429651764,
          // shifted right by 16 that is 52332, and 52332 % 6 is 0, so the first word has 3
          // letters.
          const int length = 3 + static_cast<int>((seed >> 16) % 6);
          std::u16string word;
          for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            word += static_cast<char16_t>(u'a' + (seed >> 16) % 26);
          }
          // The second copy follows the complete first copy of the word, not letter by letter. The
          // first word has its letters at 40, 45 and 50, then again at 40.3, 45.3 and 50.3.
          for (int pass = 0; pass < 2; ++pass) {
            const float shift = pass == 0 ? 0.f : 0.3f;
            for (std::size_t i = 0; i < word.size(); ++i) {
              const OverprintBenchGlyph g{word[i], x + shift + 5.f * static_cast<float>(i), y};
              if (pass == 0) once.push_back(g);
              twice.push_back(g);
            }
          }
          // Only the letters a to z occur, so narrowing to char loses nothing and the PDF string
          // needs no escapes.
          text += std::string(word.begin(), word.end()) + ' ';
          // Leaves one character for the space, which keeps the glyph positions in step with the
          // text in the PDF. The glyph lists hold no space; a word break shows only as a step of
          // 10 points where letters are 5 apart.
          x += 5.f * static_cast<float>(word.size() + 1);
        }
        // Tm sets an absolute position, so each line is placed independently of the one before.
        content += "1 0 0 1 40 " + std::to_string(792 - 40 - 11 * line) + " Tm (" + text + ") Tj\n";
      }
      content += "ET";
      contents.push_back(content);
      // Counts the single version only; GlyphCount doubles it for the other, where every glyph
      // occurs exactly twice.
      glyphs_ += once.size();
    }
    WritePdf(contents);
  }
  ~OverprintBenchSample() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Path() const { return path_; }
  const std::vector<std::vector<OverprintBenchGlyph>>& Pages(bool doubled) const {
    return doubled ? twice_ : once_;
  }
  std::size_t GlyphCount(bool doubled) const { return doubled ? 2 * glyphs_ : glyphs_; }

 private:
  // Object numbers are places in bodies plus one: 1 to 3 are the catalog, the page tree and the
  // font, then page i is 4 + 2i and its content 5 + 2i. The last of 100 pages is therefore object
  // 202 with content 203. Adding a shared object before the pages means changing both formulas.
  void WritePdf(const std::vector<std::string>& contents) {
    std::vector<std::string> bodies;
    bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < contents.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) +
                     " >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    for (std::size_t i = 0; i < contents.size(); ++i) {
      bodies.push_back(
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
          "/Contents " +
          std::to_string(5 + 2 * i) + " 0 R >>");
      bodies.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                       "\nendstream");
    }
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      // Taken before the object is appended, so it is the byte where the object starts; the first
      // is 9, the length of the header line.
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (const std::size_t offset : offsets) {
      // Cross-reference entries have a fixed length of 20 bytes, hence the zero padding and the
      // space before the newline. The first object gives 0000000009 00000 n.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps the bytes as counted, so the offsets in the table stay right.
    std::ofstream(path_, std::ios::binary) << out;
  }

  std::filesystem::path folder_;
  std::string path_;
  std::vector<std::vector<OverprintBenchGlyph>> once_;
  std::vector<std::vector<OverprintBenchGlyph>> twice_;
  std::size_t glyphs_ = 0;
};

const OverprintBenchSample& TheOverprintSample() {
  static const OverprintBenchSample sample;
  return sample;
}

void OverprintBenchRate(benchmark::State& state, std::size_t glyphs) {
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["glyphs_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

// range(0): EliminateOverlapped; range(1): every word drawn twice; range(2): the walk meets the
// finished tokens through its index (0: it visits every one, as the tests compare).
void BM_CreateTokensOverprint(benchmark::State& state) {
  const OverprintBenchSample& sample = TheOverprintSample();
  const bool eliminate = state.range(0) != 0;
  const bool doubled = state.range(1) != 0;
  // The flag has the opposite sense of the argument: index 0 sets it to true. It is shared by all
  // analysers in the process.
  Tolk::Tokenizer::overprintWithoutIndex = state.range(2) == 0;
  OverprintBenchDocument document(eliminate);
  auto font = std::make_shared<Tolk::Font>();
  font->systemFontName = u"Courier";
  std::size_t visible = 0;
  for (auto _ : state) {
    visible = 0;
    const auto& pages = sample.Pages(doubled);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      // A new analyser for each page, so no tokens carry over; its construction and destruction
      // are part of the time.
      Tolk::Tokenizer analyser(&document, static_cast<std::uint32_t>(p + 1));
      for (const OverprintBenchGlyph& g : pages[p]) {
        analyser.CreateTokens(g.code, g.x, g.y, 5, 10, 0xff000000, font, 0, nullptr, 0xff000000, 0, 0, 0, 0,
                              0, 0, nullptr, -1, 0, 0, 0);
      }
      // No glyph follows to finish the last token, so it is classified by hand. The pointer is
      // null if no token is open.
      if (analyser.currentToken) analyser.currentToken->Classify(analyser.dotLeader, &document);
      for (const Tolk::Token* t = analyser.firstToken; t; t = t->next) visible += t->isBlank ? 0 : 1;
    }
    benchmark::DoNotOptimize(visible);
  }
  // Restores the indexed walk for benchmarks that run later in the same process.
  Tolk::Tokenizer::overprintWithoutIndex = false;
  state.counters["tokens"] = static_cast<double>(visible);
  OverprintBenchRate(state, sample.GlyphCount(doubled));
}
// Comparing {1, 0, 1} with {0, 0, 1} gives the cost of the step on plain text, and with {1, 0, 0}
// what the index saves. The index isn't varied with elimination off.
BENCHMARK(BM_CreateTokensOverprint)
    ->ArgNames({"eliminate", "doubled", "index"})
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Peer_pdftotextOverprintPages(benchmark::State& state) {
  const OverprintBenchSample& sample = TheOverprintSample();
  const std::string command = "pdftotext -bbox-layout '" + sample.Path() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  // The PDF holds each word once, so the single glyph count is the right one here.
  OverprintBenchRate(state, sample.GlyphCount(false));
}
BENCHMARK(BM_Peer_pdftotextOverprintPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
