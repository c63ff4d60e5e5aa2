// The ruled-table search over as many lines as page input collects on one page (999 each way):
// a dense grid of full-length lines, where every inner line is a near-duplicate of the next,
// and random segments around scattered selected words. The search's scans restart after each
// line they drop, so these are its worst inputs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "benchmarks/common/benchpage.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"

namespace {

namespace Tolk = Velmora::Tolk;

constexpr int kLines = 999;

class GridDocument : public Tolk::Document {
 public:
  GridDocument() : Document(kPdfDocument, Tolk::Options()) {
    pages.push_back(std::make_shared<Velmora::Benchmarks::BlankPage>(this, 1));
  }
  void ClearCache() override {}
};

void AddWord(Tolk::Tokenizer& analyser, double x, double y) {
  auto* token = new Tolk::Token;
  token->isBlank = false;
  token->isSelected = true;
  token->text = u"cell";
  token->left = static_cast<float>(x);
  token->right = static_cast<float>(x + 30);
  token->top = static_cast<float>(y);
  token->baseline = static_cast<float>(y + 10);
  token->next = analyser.firstToken;
  if (analyser.firstToken) analyser.firstToken->previous = token;
  analyser.firstToken = token;
}

// Sets the page's lines and words; the search sorts the lists, so each run starts anew.
void Fill(Tolk::Page& page, bool dense) {
  page.HorGraphicLines.clear();
  page.VertGraphicLines.clear();
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(0, 700);
  for (int k = 0; k < kLines; ++k) {
    if (dense) {
      page.HorGraphicLines.push_back({50, 550, 50 + k * 0.7, -1.0, -1, 0});
      page.VertGraphicLines.push_back({50, 750, 50 + k * 0.5, -1.0, -1, 0});
    } else {
      const double a = coordinate(random), b = coordinate(random);
      page.HorGraphicLines.push_back({std::min(a, b), std::max(a, b), coordinate(random), -1.0, -1, 0});
      const double c = coordinate(random), d = coordinate(random);
      page.VertGraphicLines.push_back({std::min(c, d), std::max(c, d), coordinate(random), -1.0, -1, 0});
    }
  }
  page.HorGraphicLineCount = page.VertGraphicLineCount = kLines;
  if (!page.tokenizer) {
    page.CreateTokenizer();
    if (dense) {
      AddWord(*page.tokenizer, 100, 100);
    } else {
      for (int k = 0; k < 50; ++k) AddWord(*page.tokenizer, coordinate(random), coordinate(random));
    }
  }
}

void RunGrid(benchmark::State& state, bool dense) {
  GridDocument document;
  Tolk::Page& page = *document.GetPage(1);
  std::size_t tables = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(page, dense);
    state.ResumeTiming();
    page.BuildGraphicLineTables();
    tables = page.GraphicLineTables.size();
  }
  state.counters["tables"] = static_cast<double>(tables);
}

void BM_GraphicLineTablesDenseGrid(benchmark::State& state) { RunGrid(state, true); }
void BM_GraphicLineTablesRandomSegments(benchmark::State& state) { RunGrid(state, false); }

BENCHMARK(BM_GraphicLineTablesDenseGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphicLineTablesRandomSegments)->Unit(benchmark::kMillisecond);

}  // namespace
