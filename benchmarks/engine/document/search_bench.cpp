// The text search over a conversion document of 300 pages of 1,000 word tokens each, for a word
// that is on none of them: the search draws every page once (here a drawer that makes the
// tokens, timed on its own), builds its structure and walks its tokens. Reported per page: the
// whole search, the drawing, and what the search costs beyond the drawing. The peer is grep
// looking for the same word, case-blind and as a whole word, in the same words written to a
// text file, timed with its start in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "benchmarks/common/benchpage.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"

namespace {

namespace Tolk = Velmora::Tolk;

constexpr int kPages = 300;
constexpr int kTokensPerPage = 1000;

// The word of token `i` on a page: ordinary words with a number, 4 to 12 letters.
std::string SearchBenchWord(int page, int i) {
  static const char* const stems[] = {"report",  "total",       "Quarterly", "net",
                                      "(sales)", "value-added", "tax,"};
  return stems[(page + i) % 7] + std::to_string(i % 97);
}

// Makes a page's tokens afresh at every drawing, and keeps the time it spent.
class SearchBenchDrawer : public Tolk::Draw {
 public:
  using Draw::Draw;
  std::shared_ptr<Tolk::ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t, bool, bool, bool,
                                                    std::int32_t, Tolk::ProgressMonitor*) override {
    const auto start = std::chrono::steady_clock::now();
    page = document->GetPage(pageNumber);
    page->CreateTokenizer();
    Tolk::Tokenizer& analyser = *page->tokenizer;
    Tolk::Token* last = nullptr;
    for (int i = 0; i < kTokensPerPage; ++i) {
      auto* token = new Tolk::Token;
      const std::string word = SearchBenchWord(static_cast<int>(pageNumber), i);
      token->text.assign(word.begin(), word.end());
      token->isBlank = false;
      const float x = 36.0f + static_cast<float>(i % 10) * 54.0f;
      const float y = 36.0f + static_cast<float>(i / 10) * 7.2f;
      token->left = x;
      token->right = x + 50.0f;
      token->top = y;
      token->baseline = y + 6.0f;
      for (std::size_t c = 0; c < token->text.size(); ++c)
        token->charX.push_back(x + 50.0f * static_cast<float>(c) / static_cast<float>(token->text.size()));
      if (last) {
        last->next = token;
        token->previous = last;
      } else {
        analyser.firstToken = token;
      }
      last = token;
    }
    analyser.currentToken = last;
    drawing += std::chrono::steady_clock::now() - start;
    return nullptr;
  }
  std::chrono::steady_clock::duration drawing{};
};

class SearchBenchDocument : public Tolk::Document {
 public:
  SearchBenchDocument() : Document(kPdfDocument, Tolk::Options()) {
    for (std::uint32_t n = 1; n <= kPages; ++n)
      pages.push_back(std::make_shared<Velmora::Benchmarks::BlankPage>(this, n));
    drawer = bench = std::make_shared<SearchBenchDrawer>(this);
  }
  void ClearCache() override {}
  std::shared_ptr<SearchBenchDrawer> bench;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_FindAbsentWord(benchmark::State& state) {
  SearchBenchDocument document;
  std::uint32_t page = 1;
  double left, top, right, bottom;
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Every call is a new search: a false answer forgets the last one.
    if (document.FindText(page, u"Omega", false, true, nullptr, left, top, right, bottom))
      state.SkipWithError("found");
    total += std::chrono::steady_clock::now() - start;
  }
  const double runs = static_cast<double>(state.iterations()) * kPages;
  state.counters["pages"] = kPages;
  state.counters["search_per_page"] = Seconds(total) / runs;
  state.counters["drawing_per_page"] = Seconds(document.bench->drawing) / runs;
  state.counters["beyond_drawing_per_page"] = Seconds(total - document.bench->drawing) / runs;
}
BENCHMARK(BM_FindAbsentWord)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same words as lines of a text file, one page a line.
class SearchBenchText {
 public:
  SearchBenchText() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-searchbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    std::ofstream out(folder_ / "words.txt");
    for (int p = 1; p <= kPages; ++p) {
      for (int i = 0; i < kTokensPerPage; ++i) out << SearchBenchWord(p, i) << ' ';
      out << '\n';
    }
  }
  ~SearchBenchText() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Path() const { return (folder_ / "words.txt").string(); }

 private:
  std::filesystem::path folder_;
};

void BM_Peer_grepAbsentWord(benchmark::State& state) {
  static const SearchBenchText text;
  // grep answers 1 when nothing matches.
  const std::string command = "grep -F -i -w -c Omega '" + text.Path() + "' > /dev/null";
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) == 0) state.SkipWithError("grep found the word");
    total += std::chrono::steady_clock::now() - start;
  }
  state.counters["pages"] = kPages;
  state.counters["search_per_page"] = Seconds(total) / (static_cast<double>(state.iterations()) * kPages);
}
BENCHMARK(BM_Peer_grepAbsentWord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
