// Column sections into DOCX over 100 generated Writer pages of two and three columns (the
// layout fixtures columns-two and columns-three in turn): pages per second of the whole DOCX
// conversion (drawing, analysis, page text and package) and of the page text walk alone, which
// here is mostly the column-section writer. The peer, pdftotext -bbox-layout, finds the blocks,
// lines and words of the same file in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

constexpr int kColumnBenchPages = 100;

std::vector<Velmora::Benchmarks::JoinedPagesSample::PagesOf> ColumnBenchPages() {
  std::vector<Velmora::Benchmarks::JoinedPagesSample::PagesOf> list;
  for (int i = 0; i < kColumnBenchPages; ++i) list.emplace_back(i % 2 ? "columns-three.pdf" : "columns-two.pdf", "1");
  return list;
}

Velmora::Benchmarks::JoinedPagesSample& TheColumnSample() {
  static Velmora::Benchmarks::JoinedPagesSample sample("tolk-columnsectionsbench", ColumnBenchPages(), true);
  return sample;
}

// One DOCX conversion of the pages; answers the seconds of the whole conversion, and adds those
// of the page text walk to `walk`.
double ColumnBenchConvert(double& walk) {
  Velmora::Benchmarks::JoinedPagesSample& sample = TheColumnSample();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(sample.Path(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  Tolk::PDF::Document document(Tolk::Options{}, pdf, 0, nullptr);
  document.SelectAllPages();
  Tolk::PageSteps steps = Tolk::GetPageSteps();
  const Tolk::PageSteps::Step text = steps.writePageText;
  steps.writePageText = [&](Tolk::PDF2Document& w) {
    const auto start = std::chrono::steady_clock::now();
    text(w);
    walk += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const Tolk::PageSteps previous = Tolk::SetPageSteps(steps);
  const std::string out = sample.Output("out.docx");
  const auto start = std::chrono::steady_clock::now();
  try {
    Tolk::PDF2Document(&document, 6, std::filesystem::path(out).u16string(), nullptr);
  } catch (const Tolk::Error& e) {
    std::fprintf(stderr, "%s\n", e.ToString().c_str());
    std::abort();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Tolk::SetPageSteps(previous);
  std::filesystem::remove(out);
  return seconds;
}

void BM_ColumnSectionsDocxPages(benchmark::State& state) {
  double walk = 0;
  for (auto _ : state) state.SetIterationTime(ColumnBenchConvert(walk));
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kColumnBenchPages), benchmark::Counter::kIsRate);
  state.counters["walk_pages_per_s"] = walk > 0 ? static_cast<double>(state.iterations() * kColumnBenchPages) / walk : 0;
}
BENCHMARK(BM_ColumnSectionsDocxPages)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Peer_pdftotextBboxLayoutPages(benchmark::State& state) {
  const std::string command = "pdftotext -bbox-layout '" + TheColumnSample().Path() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kColumnBenchPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_pdftotextBboxLayoutPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
