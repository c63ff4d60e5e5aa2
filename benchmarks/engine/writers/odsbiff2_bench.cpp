// ODS and BIFF2 output: the spreadsheet conversion over 100 pages of the generated spreadsheet
// fixtures (repeated by qpdf), in pages per second, beside the XLSX output of the same pages;
// and the ODS, BIFF2 and XLSX writers alone on one worksheet model of 100,000 cells, beside
// LibreOffice turning that model's XLSX into ODS and into XLS (start-up included). No peer
// turns a PDF into a spreadsheet.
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
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

constexpr int kOdsBenchPages = 100;

Velmora::Benchmarks::SheetPagesSample& OdsSample() {
  static Velmora::Benchmarks::SheetPagesSample sample("tolk-odsbench", kOdsBenchPages);
  return sample;
}

// Mode 2 ODS, 0 BIFF2, 4 XLSX.
void BM_SheetPages(benchmark::State& state) {
  const auto mode = static_cast<std::int32_t>(state.range(0));
  const char* name = mode == 2 ? "out.ods" : mode == 0 ? "out.xls" : "out.xlsx";
  for (auto _ : state) {
    auto pdf =
        std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(OdsSample().Path(), false, true),
                                              nullptr, Mosk::DAL::DocumentOptions{});
    Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
    document.SelectAllPages();
    const std::u16string out = std::filesystem::path(OdsSample().Output(name)).u16string();
    std::u16string text;
    Velmora::Tolk::PreviewTable table;
    Velmora::Tolk::SectionSet sections;
    {
      Velmora::Tolk::PDF2Spreadsheet writer(&document);
      writer.Conversion_Excel_Auto21(nullptr, out, text, table, mode, {}, false, sections);
    }
    document.UnmarkAllTokens();
  }
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kOdsBenchPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SheetPages)->Arg(2)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 10,000 rows of 10 cells: texts, numbers in a few formats, fonts in a few sizes and colours.
Velmora::Tolk::CMiniExcel& OdsModel() {
  using Velmora::Tolk::CMiniExcel;
  static CMiniExcel model = [] {
    CMiniExcel m(true);
    Velmora::Benchmarks::FillSheetModel(m, 100, 9);
    return m;
  }();
  return model;
}

// 0 WriteODS, 1 SaveToExcel21File, 2 WriteToExcel2007.
void BM_Write100kCells(benchmark::State& state) {
  const auto writer = state.range(0);
  const char* name = writer == 0 ? "model.ods" : writer == 1 ? "model.xls" : "model.xlsx";
  for (auto _ : state) {
    const std::u16string out = std::filesystem::path(OdsSample().Output(name)).u16string();
    if (writer == 0) {
      Velmora::Tolk::OOoCalcHelper(&OdsModel()).WriteODS(out);
    } else if (writer == 1) {
      OdsModel().SaveToExcel21File(out);
    } else {
      Velmora::Tolk::OOoCalcHelper(&OdsModel()).WriteToExcel2007(out);
    }
  }
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Write100kCells)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// LibreOffice converting the model's XLSX (written by the run above) to ODS or XLS.
void BM_Peer_sofficeFromXlsx(benchmark::State& state) {
  const std::string filter = state.range(0) == 0 ? "ods" : "xls";
  const std::string xlsx = OdsSample().Output("peer.xlsx");
  Velmora::Tolk::OOoCalcHelper(&OdsModel()).WriteToExcel2007(std::filesystem::path(xlsx).u16string());
  const std::string folder = std::filesystem::path(xlsx).parent_path().string();
  for (auto _ : state) {
    const std::string command = "cd '" + folder + "' && HOME='" + folder + "' soffice --headless --convert-to " +
                                filter + " peer.xlsx >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
  }
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_sofficeFromXlsx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
