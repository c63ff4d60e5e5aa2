// Token creation over a plain-text file of 500 pages (72 lines of about 60 characters each):
// every character of every page goes to CreateTokens as the plain-text drawer lays it out, one
// layout analyser per page, the last token of each page classified. Reported in glyphs per
// second. The peer is `wc -w` splitting the same file into words, timed with its start in the
// same run.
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
#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/textdocument.h"
#include "engine/input/textfont.h"
#include "engine/layout/tokenizer.h"
#include "textlib/document.h"

namespace {

namespace Tolk = Velmora::Tolk;

// Measures how fast single characters become tokens. The sample writes a text file once, lets the
// text document split it into pages, and stores each character's code, position and width, so that
// the timed loop does no reading or font measuring. The loop then feeds each page to a tokenizer
// of its own. Both benchmarks divide the same glyph total by their time, which makes the two rates
// comparable.
constexpr int kCreationPages = 500;
constexpr int kCreationLines = 72;

struct CreationBenchGlyph {
  std::uint16_t code;
  float x, y, width;
};

class CreationBenchSample {
 public:
  CreationBenchSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-creation-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    path_ = folder_ / "pages.txt";
    {
      // The enclosing block closes the stream, so the whole file is on disk before the text
      // document opens it.
      std::ofstream out(path_, std::ios::binary);
      char line[128];
      for (int i = 0; i < kCreationPages * kCreationLines; ++i) {
        // The number and the i % 97 suffix vary the lines: i = 100 gives 000100 at the start and
        // a3 at the end. A line is at most 65 characters, well inside the buffer.
        const int length = std::snprintf(
            line, sizeof line, "%06d  Invoice total ....... 1,234.50 EUR   www.example.com/a%d\n", i, i % 97);
        out.write(line, length);
      }
    }
    text_ = std::make_shared<Velmora::Fenn::Document>(Tolk::U8ToU16(path_.string()), "Courier New", 4, 612,
                                                      792, false, false, 36, 36, 36, 36, 0, 10);
    document_ = std::make_unique<Tolk::Text::Document>(Tolk::Options(), text_, 0, nullptr);
    const Tolk::Text::Font& font = *document_->GetTextFont();
    const float size = static_cast<float>(text_->GetFontSize());
    for (int n = 1; n <= text_->GetPageCount(); ++n) {
      std::vector<CreationBenchGlyph>& glyphs = pages_.emplace_back();
      // Summed as a double and narrowed only when stored, so rounding doesn't build up along a
      // line.
      double x = 36;
      int line = 1;
      for (const char16_t c : text_->GetContentOfPage(n)) {
        // A newline moves the position but adds no glyph, so the glyph total leaves newlines out.
        if (c == u'\n') {
          ++line;
          x = 36;
          continue;
        }
        const double width = font.GetCharWidth_(c) * size;
        glyphs.push_back({c, float(x), float(36 + (size + 0) * line), float(width)});
        x += width;
      }
      glyphCount_ += glyphs.size();
    }
  }
  ~CreationBenchSample() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  // Gives a mutable document from a const sample, which the tokenizer's constructor is handed.
  Tolk::Text::Document& Document() const { return *document_; }
  const std::vector<std::vector<CreationBenchGlyph>>& Pages() const { return pages_; }
  std::size_t GlyphCount() const { return glyphCount_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::shared_ptr<Velmora::Fenn::Document> text_;
  // Declared after text_, so it is destroyed first.
  std::unique_ptr<Tolk::Text::Document> document_;
  std::vector<std::vector<CreationBenchGlyph>> pages_;
  std::size_t glyphCount_ = 0;
};

const CreationBenchSample& TheCreationSample() {
  static const CreationBenchSample sample;
  return sample;
}

void CreationBenchRate(benchmark::State& state, std::size_t glyphs) {
  state.counters["glyphs"] = static_cast<double>(glyphs);
  // kIsRate divides by the elapsed time: 2 iterations of 1,000,000 glyphs in 0.5 seconds give
  // 4,000,000 per second.
  state.counters["glyphs_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

void BM_CreateTokensTextPages(benchmark::State& state) {
  const CreationBenchSample& sample = TheCreationSample();
  Tolk::Text::Document& document = sample.Document();
  const std::shared_ptr<Tolk::Font> font = document.GetTextFont();
  // Another page count would mean a different workload, so the run is reported as an error.
  if (sample.Pages().size() != std::size_t(kCreationPages)) state.SkipWithError("unexpected page count");
  for (auto _ : state) {
    std::size_t tokens = 0;
    for (std::size_t p = 0; p < sample.Pages().size(); ++p) {
      // Page numbers start at 1 while p starts at 0. Creating and destroying the tokenizer is part
      // of the timing.
      Tolk::Tokenizer analyser(&document, static_cast<std::uint32_t>(p + 1));
      for (const CreationBenchGlyph& g : sample.Pages()[p]) {
        // Only code, position and width change between glyphs; the font and the other arguments
        // stay constant.
        analyser.CreateTokens(g.code, g.x, g.y, g.width, 10, 0xff000000, font, 0, nullptr, 0xff000000, 0, 0,
                              0, 0, 0, 0, nullptr, -1, 0, 0, 0);
      }
      // No further character follows the page's last token, so it is classified here, if there is
      // one.
      if (analyser.currentToken) analyser.currentToken->Classify(analyser.dotLeader, &document);
      for (const Tolk::Token* t = analyser.firstToken; t; t = t->next) ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  CreationBenchRate(state, sample.GlyphCount());
}
BENCHMARK(BM_CreateTokensTextPages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WcWordsTextPages(benchmark::State& state) {
  const CreationBenchSample& sample = TheCreationSample();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Velmora::Tolk::Benchmarks::RunPeer("wc -w '" + sample.Path().string() + "'"));
  }
  CreationBenchRate(state, sample.GlyphCount());
}
BENCHMARK(BM_WcWordsTextPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
