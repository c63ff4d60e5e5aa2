// The page structure (rows, blocks, tables and their column clustering) of two pages: a
// generated table page of 5,000 tokens (1,000 rows of a word and four right-aligned numbers,
// built as the spreadsheet writers build it) and a dense Writer text page. BM_BuildPageStructure
// times the build alone over tokens made once; BM_DrawAndBuildPageStructure opens the file,
// draws the page into tokens and builds the structure, as pdftotext -layout, the peer, opens
// the same file and lays out its text in the same run. The counters give the clustering
// attempts per table.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "benchmarks/engine/layout/layoutbench.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "pdf/library/startup.h"
#include "pdf/io/file.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

class StructureBenchSample {
 public:
  const std::string& TablePage() const { return library_.File(); }
  std::string DensePage() const {
    return std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/writer-dense.pdf";
  }

 private:
  Velmora::Benchmarks::LibraryWithFile library_{"tolk-structurebench", "table.pdf",
                                                Velmora::Tolk::Benchmarks::TallTablePage()};
};

StructureBenchSample& TheStructureSample() {
  static StructureBenchSample sample;
  return sample;
}

std::unique_ptr<Tolk::PDF::Document> StructureBenchDrawn(const std::string& path) {
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  auto document = std::make_unique<Tolk::PDF::Document>(Tolk::Options(), pdf, 0, nullptr);
  document->SelectAllPages();
  document->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
  document->MarkAllSelectedTokens(1);
  return document;
}

void StructureBenchCounters(benchmark::State& state, const Tolk::Tokenizer& analyser) {
  std::size_t tokens = 0;
  for (const Tolk::Token* t = analyser.firstToken; t; t = t->next) tokens += t->isSelected ? 1 : 0;
  std::size_t tables = 0;
  double attempts = 0, most = 0;
  for (const auto& set : analyser.tableColumns) {
    if (!set) break;
    ++tables;
    attempts += set->clusterAttempts;
    most = std::max(most, double(set->clusterAttempts));
  }
  state.counters["tokens"] = double(tokens);
  state.counters["rows"] = analyser.rows ? double(analyser.rows->lineCount) : 0;
  state.counters["tables"] = double(tables);
  state.counters["attempts_per_table"] = tables ? attempts / double(tables) : 0;
  state.counters["attempts_max"] = most;
  state.counters["columns_of_first_table"] = tables ? double(analyser.tableColumns[0]->left->lineCount) : 0;
}

void BM_BuildPageStructure(benchmark::State& state, bool table) {
  const StructureBenchSample& sample = TheStructureSample();
  const auto document = StructureBenchDrawn(table ? sample.TablePage() : sample.DensePage());
  Tolk::Tokenizer& analyser = *document->GetPage(1)->tokenizer;
  for (auto _ : state) analyser.BuildPageStructure(table, false);
  StructureBenchCounters(state, analyser);
}
BENCHMARK_CAPTURE(BM_BuildPageStructure, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildPageStructure, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawAndBuildPageStructure(benchmark::State& state, bool table) {
  const StructureBenchSample& sample = TheStructureSample();
  const std::string path = table ? sample.TablePage() : sample.DensePage();
  for (auto _ : state) {
    const auto document = StructureBenchDrawn(path);
    document->GetPage(1)->tokenizer->BuildPageStructure(table, false);
  }
}
BENCHMARK_CAPTURE(BM_DrawAndBuildPageStructure, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawAndBuildPageStructure, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_pdftotextLayout(benchmark::State& state, bool table) {
  const StructureBenchSample& sample = TheStructureSample();
  const std::string command =
      "pdftotext -layout '" + (table ? sample.TablePage() : sample.DensePage()) + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK_CAPTURE(BM_Peer_pdftotextLayout, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer_pdftotextLayout, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
