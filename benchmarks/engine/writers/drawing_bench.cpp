// DXF drawings of 100 Writer pages (the layout benchmarks' generated text document): pages per
// second of the whole conversion (pages drawn and analysed, the token copies, the MTEXT
// entities, each page's file between its patched header and the footer), in the standard palette
// and in true colours. No program on this machine writes DXF from PDF: pdftotext -bbox over the
// same file, which reads every word with its box, is timed beside it as a reference for reading
// the pages, not as a peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/layout/layoutbench.h"
#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/writers/document/pagesteps.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

constexpr int kDrawingPages = 100;

Velmora::Benchmarks::WriterPagesSample& TheDrawingSample() {
  static Velmora::Benchmarks::WriterPagesSample sample("tolk-drawingbench", kDrawingPages);
  return sample;
}

// One conversion into per-page DXF files; answers its seconds.
double DrawingBenchConvert(bool rgb) {
  Velmora::Benchmarks::WriterPagesSample& sample = TheDrawingSample();
  const std::filesystem::path out = sample.Folder() / (rgb ? "dxf-rgb" : "dxf");
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const auto start = std::chrono::steady_clock::now();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(sample.Path(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  Tolk::Options options;
  Tolk::PDF::Document document(options, pdf, 0, nullptr);
  document.SelectAllPages();
  Tolk::PageSteps previous = Tolk::SetPageSteps(Tolk::DefaultPageSteps());
  try {
    document.ConvertToACAD((out / "page.dxf").u16string(), false, rgb, nullptr);
  } catch (const Tolk::Error& e) {
    std::fprintf(stderr, "%s\n", e.ToString().c_str());
    std::abort();
  }
  Tolk::SetPageSteps(std::move(previous));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove_all(out);
  return seconds;
}

void BM_DxfPages(benchmark::State& state, bool rgb) {
  for (auto _ : state) state.SetIterationTime(DrawingBenchConvert(rgb));
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kDrawingPages), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_DxfPages, palette, false)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_DxfPages, true_colours, true)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Reference_PdftotextBboxPages(benchmark::State& state) {
  Velmora::Benchmarks::WriterPagesSample& sample = TheDrawingSample();
  const std::string command =
      "pdftotext -bbox '" + sample.Path() + "' '" + (sample.Folder() / "words.html").string() + "' 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kDrawingPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reference_PdftotextBboxPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
