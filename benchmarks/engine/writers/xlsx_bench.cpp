// XLSX output: the spreadsheet conversion over 100 pages of the generated spreadsheet fixtures
// (repeated by qpdf), in pages per second, and the package writer alone on a worksheet model of
// 100,000 cells. No peer turns a PDF into a spreadsheet, so there is no peer figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/files/oocalchelper.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

constexpr int kXlsxBenchPages = 100;

Velmora::Benchmarks::SheetPagesSample& XlsxSample() {
  static Velmora::Benchmarks::SheetPagesSample sample("tolk-xlsxbench", kXlsxBenchPages);
  return sample;
}

void BM_XlsxPages(benchmark::State& state) {
  for (auto _ : state) {
    auto pdf =
        std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(XlsxSample().Path(), false, true),
                                              nullptr, Mosk::DAL::DocumentOptions{});
    Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
    document.SelectAllPages();
    document.ConvertToMSExcel2007(std::filesystem::path(XlsxSample().Output("out.xlsx")).u16string(), nullptr);
  }
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kXlsxBenchPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XlsxPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 10,000 rows of 10 cells: texts, numbers in a few formats, fonts in a few sizes and colours.
void BM_WriteToExcel2007_100kCells(benchmark::State& state) {
  using Velmora::Tolk::CMiniExcel;
  CMiniExcel model(true);
  Velmora::Benchmarks::FillSheetModel(model, 180, 7);
  for (auto _ : state) {
    Velmora::Tolk::OOoCalcHelper helper(&model);
    helper.WriteToExcel2007(std::filesystem::path(XlsxSample().Output("model.xlsx")).u16string());
  }
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteToExcel2007_100kCells)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
