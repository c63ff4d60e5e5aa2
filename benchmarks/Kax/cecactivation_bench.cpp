// Entering the custom spreadsheet mode over a 200-page document (the two pages of
// tests/data/kax/twotables.pdf a hundred times, joined by qpdf: one ruled table a page) through
// the document view's controller: the time from ActivateCustomExcelConversion to the document's
// return to the custom spreadsheet sub-mode (2, 4), the operation running on the document's
// worker thread while the GUI thread waits for its result; beside poppler's pdftotext -layout
// laying out the text of the same 200 pages.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

const std::string& CecActivationBenchFile() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    return Velmora::Benchmarks::KaxBenchJoinCopies("twotables.pdf", 100, "quarlin-bench-200-tables.pdf");
  }();
  return file;
}

void BM_KaxActivateCustomSpreadsheet200Pages(benchmark::State& state) {
  if (CecActivationBenchFile().empty()) return state.SkipWithError("qpdf failed");
  auto document = std::make_unique<Velmora::Kax::PdfDocument>(QString::fromStdString(CecActivationBenchFile()),
                                                               QString(), nullptr);
  std::unique_ptr<Velmora::Kax::MainDocView> view(
      Velmora::Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->FinishSetUp();
  view->resize(1024, 768);
  view->show();
  QCoreApplication::processEvents();
  Velmora::Kax::CECDocController* controller = view->GetCECDocController();
  const auto inMode = [&] {
    return document->GetDocumentInteractionMode() == Velmora::Kax::DocumentModeConversion &&
           document->GetDocumentInteractionSubMode() == Velmora::Kax::DocumentSubModeCustomSpreadsheet;
  };
  for (auto _ : state) {
    state.PauseTiming();
    controller->DeactivateCustomExcelConversion();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    controller->ActivateCustomExcelConversion(new Velmora::Kax::CustomExcel2007ConversionOptions);
    while (!inMode()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if (!document->IsInCustomSpreadsheetMode()) return state.SkipWithError("the mode was not entered");
  controller->DeactivateCustomExcelConversion();
  state.counters["pages"] = 200;
  view.reset();
  document.reset();
}
BENCHMARK(BM_KaxActivateCustomSpreadsheet200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftotextLayout200Pages(benchmark::State& state) {
  if (CecActivationBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string command = "pdftotext -layout '" + CecActivationBenchFile() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK(BM_PdftotextLayout200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
