// Building the page range items of the custom spreadsheet panel (every table of every page
// range with its columns and row settings, read from the conversion pages) on a 1,000-page
// document: the eight pages of tests/data/kax/tables8.pdf 125 times, joined by qpdf, in the
// custom spreadsheet mode. Beside poppler's pdfinfo listing every page's boxes of the same file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpanel.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/cecbench.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

const std::string& CecPanelBenchFile() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    return Velmora::Benchmarks::KaxBenchJoinCopies("tables8.pdf", 125, "quarlin-bench-1000-tables8.pdf");
  }();
  return file;
}

void BM_KaxBuildPageRangeItems1000Pages(benchmark::State& state) {
  if (CecPanelBenchFile().empty()) return state.SkipWithError("qpdf failed");
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxCECBenchSession session(CecPanelBenchFile());
  Kax::PdfDocument* document = session.document.get();
  Kax::MainDocView* view = session.view.get();
  Kax::CECPanel panel(nullptr, nullptr);
  panel.SwapDocument(nullptr, view);
  qint64 ranges = 0;
  qint64 tables = 0;
  for (auto _ : state) {
    const QVector<Kax::CEC::PageRangeDialogItem> items = panel.BuildPageRangeItems();
    ranges = items.size();
    tables = 0;
    for (const Kax::CEC::PageRangeDialogItem& item : items) tables += item.tables.size();
  }
  state.counters["pages"] = document->GetPageCount();
  state.counters["ranges"] = double(ranges);
  state.counters["tables"] = double(tables);
  panel.SwapDocument(view, nullptr);
}
BENCHMARK(BM_KaxBuildPageRangeItems1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfinfoBoxes1000Pages(benchmark::State& state) {
  if (CecPanelBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string command = "pdfinfo -box -f 1 -l 1000 '" + CecPanelBenchFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdfinfo failed");
  }
}
BENCHMARK(BM_PdfinfoBoxes1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
