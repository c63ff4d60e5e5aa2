// Showing the row lines of a 200-page document (the eight pages of tests/data/kax/tables8.pdf 25
// times, joined by qpdf) in the custom spreadsheet mode: the custom row lines of the first page
// range are switched on and given two lines per table, and every page controller reloads the row
// lines of all its table items from the conversion page, as showing rows does for every page;
// timed until every item is reloaded. Beside poppler's pdftotext -bbox reading the words of the
// same 200 pages.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/cecbench.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

const std::string& CecRowLinesBenchFile() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    return Velmora::Benchmarks::KaxBenchJoinCopies("tables8.pdf", 25, "quarlin-bench-200-tables8.pdf");
  }();
  return file;
}

void BM_KaxShowRowLines200Pages(benchmark::State& state) {
  if (CecRowLinesBenchFile().empty()) return state.SkipWithError("qpdf failed");
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxCECBenchSession session(CecRowLinesBenchFile());
  Kax::PdfDocument* document = session.document.get();
  Kax::MainDocView* view = session.view.get();
  const quint32 pages = quint32(document->GetPageCount());
  auto* first = qobject_cast<Kax::BasicConversionPage*>(document->GetPage(1));
  first->EnableCustomHorizontalLines(nullptr);
  for (Kax::CECTableGraphicsItem* item : view->GetPageItem(1)->GetCECPageController()->GetCECTableItems()) {
    const quint64 s = item->GetSectionNumber();
    const qint32 top = first->GetSectionTopPos(s);
    const qint32 bottom = first->GetSectionBottomPos(s);
    first->AddHorizontalLine(s, top + (bottom - top) / 3);
    first->AddHorizontalLine(s, top + (bottom - top) * 2 / 3);
  }
  document->GetCustomSpreadsheetViewState()->horizontalLinesShown = true;
  qint64 items = 0;
  for (auto _ : state) {
    items = 0;
    for (quint32 n = 1; n <= pages; ++n) {
      Kax::CECPageController* controller = view->GetPageItem(n)->GetCECPageController();
      controller->ReloadHorizontalLinesForAllTables();
      items += controller->GetCECTableItems().size();
    }
  }
  state.counters["pages"] = pages;
  state.counters["items"] = double(items);
}
BENCHMARK(BM_KaxShowRowLines200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftotextBbox200Pages(benchmark::State& state) {
  if (CecRowLinesBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string command = "pdftotext -bbox '" + CecRowLinesBenchFile() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK(BM_PdftotextBbox200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
