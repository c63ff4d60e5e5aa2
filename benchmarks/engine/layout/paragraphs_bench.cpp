// The paragraph sequence of two pages: a generated table page of 5,000 tokens (1,000 rows of a
// word and four right-aligned numbers) and a dense Writer text page. BM_BuildParagraphs and
// BM_BuildParagraphsForDocument time the builders alone over a page structure built once;
// BM_DrawAndBuildParagraphs opens the file, draws the page, builds its structure and its
// sequence, as pdftotext -layout, the peer, opens the same file and lays out its text in the
// same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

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
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

// Times paragraph building on page 1 of two files, with one bool choosing the table page or the
// dense page. A static sample gives the file's path, ParagraphsBenchDrawn turns it into a document
// whose tokens are drawn and marked as selected, and BuildPageStructure has to run before either
// paragraph builder. Two benchmarks do that preparation once and loop over the builder alone, then
// read their counters from the tokenizer. Another repeats the whole path in each iteration, and
// the peer runs as a separate process on the same file.
class ParagraphsBenchSample {
 public:
  std::string Page(bool table) const {
    return table ? library_.File() : std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/writer-dense.pdf";
  }

 private:
  // Even the dense page's path is asked of this object, so the library member is constructed
  // before a benchmark opens either file.
  Velmora::Benchmarks::LibraryWithFile library_{"tolk-paragraphsbench", "table.pdf",
                                                Velmora::Tolk::Benchmarks::TallTablePage()};
};

ParagraphsBenchSample& TheParagraphsSample() {
  // Built on the first call and then shared, so a run that filters these benchmarks out doesn't
  // generate the table page.
  static ParagraphsBenchSample sample;
  return sample;
}

std::unique_ptr<Tolk::PDF::Document> ParagraphsBenchDrawn(const std::string& path) {
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true), nullptr,
                                                   Mosk::DAL::DocumentOptions{});
  // The tables' column sets stay for the next build of the timing loop.
  Tolk::Options options;
  options.SetDeleteTokSections(false);
  auto document = std::make_unique<Tolk::PDF::Document>(options, pdf, 0, nullptr);
  // Drawing makes the tokens, so marking them as selected has to come last.
  document->SelectAllPages();
  document->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
  document->MarkAllSelectedTokens(1);
  return document;
}

void ParagraphsBenchCounters(benchmark::State& state, const Tolk::Tokenizer& analyser) {
  // Both walks follow the same next link from different heads, and only the first one filters on
  // isSelected, so the two counts can differ.
  std::size_t tokens = 0, entries = 0;
  for (const Tolk::Token* t = analyser.firstToken; t; t = t->next) tokens += t->isSelected ? 1 : 0;
  for (const Tolk::Token* t = analyser.firstSequenceToken; t; t = t->next) ++entries;
  state.counters["tokens"] = double(tokens);
  state.counters["entries"] = double(entries);
  state.counters["lines"] = double(analyser.lineCount);
  state.counters["columns"] = double(analyser.columnCount);
}

void BM_BuildParagraphs(benchmark::State& state, bool table) {
  const auto document = ParagraphsBenchDrawn(TheParagraphsSample().Page(table));
  // Held through the loop because analyser refers to the tokenizer reached through this page, and
  // the builder takes the page as well.
  const std::shared_ptr<Tolk::Page> page = document->GetPage(1);
  Tolk::Tokenizer& analyser = *page->tokenizer;
  analyser.BuildPageStructure(table, false);
  // Every iteration rebuilds the sequence over the same tokenizer, so the counters describe the
  // last build.
  for (auto _ : state) benchmark::DoNotOptimize(analyser.BuildParagraphs(false, page));
  ParagraphsBenchCounters(state, analyser);
}
BENCHMARK_CAPTURE(BM_BuildParagraphs, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildParagraphs, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildParagraphsForDocument(benchmark::State& state, bool table) {
  const auto document = ParagraphsBenchDrawn(TheParagraphsSample().Page(table));
  const std::shared_ptr<Tolk::Page> page = document->GetPage(1);
  Tolk::Tokenizer& analyser = *page->tokenizer;
  // The flags are fixed for both pages here; table only picks the file.
  analyser.BuildPageStructure(false, true);
  for (auto _ : state) benchmark::DoNotOptimize(analyser.BuildParagraphsForDocument(true, page));
  ParagraphsBenchCounters(state, analyser);
}
BENCHMARK_CAPTURE(BM_BuildParagraphsForDocument, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildParagraphsForDocument, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawAndBuildParagraphs(benchmark::State& state, bool table) {
  const std::string path = TheParagraphsSample().Page(table);
  for (auto _ : state) {
    // Document and page are locals of the loop body, so releasing them is timed too.
    const auto document = ParagraphsBenchDrawn(path);
    const std::shared_ptr<Tolk::Page> page = document->GetPage(1);
    page->tokenizer->BuildPageStructure(table, false);
    benchmark::DoNotOptimize(page->tokenizer->BuildParagraphs(false, page));
  }
}
BENCHMARK_CAPTURE(BM_DrawAndBuildParagraphs, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawAndBuildParagraphs, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_pdftotextLayoutParagraphs(benchmark::State& state, bool table) {
  // The output is discarded, so the peer's time holds no file writing, though it does include
  // starting the shell and the program.
  const std::string command = "pdftotext -layout '" + TheParagraphsSample().Page(table) + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
}
// Wall time is needed because the work happens in a child process, which this process's own CPU
// time would miss.
BENCHMARK_CAPTURE(BM_Peer_pdftotextLayoutParagraphs, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer_pdftotextLayoutParagraphs, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
