// The spreadsheet writer's CSV output over 100 pages of the generated spreadsheet fixtures (the
// numeric grid, text and numbers, dates and two tables, repeated by qpdf): pages per second,
// with pdftotext -layout writing the same pages as text in the same run for scale. No peer
// turns a PDF into a spreadsheet, so there is no peer figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

constexpr int kCsvBenchPages = 100;

Velmora::Benchmarks::SheetPagesSample& Sample() {
  static Velmora::Benchmarks::SheetPagesSample sample("tolk-csvbench", kCsvBenchPages);
  return sample;
}

void BM_CsvPages(benchmark::State& state) {
  for (auto _ : state) {
    auto pdf =
        std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(Sample().Path(), false, true),
                                              nullptr, Mosk::DAL::DocumentOptions{});
    Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
    document.SelectAllPages();
    document.ConvertToCSV(std::filesystem::path(Sample().Output("out.csv")).u16string(), nullptr);
  }
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCsvBenchPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CsvPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Scale_pdftotextLayout(benchmark::State& state) {
  for (auto _ : state) {
    const std::string command =
        "pdftotext -layout '" + Sample().Path() + "' '" + Sample().Output("out.txt") + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCsvBenchPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scale_pdftotextLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
