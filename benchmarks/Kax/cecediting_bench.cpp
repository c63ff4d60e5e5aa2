// The custom spreadsheet editor's column-line drags: 1,000 successive moves of one column line
// of the table on the range of pages 1-3 of tables8.pdf, each going to the conversion page and
// reloading the table items of the three pages, timed per request; beside pdftotext -bbox
// reading the words of the same three pages once.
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
#include "benchmarks/Kax/kaxbench.h"

namespace {

const std::string& CecEditingBenchFile() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    return Velmora::Benchmarks::KaxBenchJoinCopies("tables8.pdf", 1, "quarlin-bench-tables8.pdf");
  }();
  return file;
}

void BM_KaxColumnLineDragsOnAThreePageRange(benchmark::State& state) {
  if (CecEditingBenchFile().empty()) return state.SkipWithError("qpdf failed");
  namespace Kax = Velmora::Kax;
  auto document = std::make_unique<Kax::PdfDocument>(QString::fromStdString(CecEditingBenchFile()), QString(), nullptr);
  std::unique_ptr<Kax::MainDocView> view(Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->FinishSetUp();
  view->resize(1024, 768);
  view->show();
  QCoreApplication::processEvents();
  // Pages 1-3 selected whole make one page range.
  for (quint32 n = 1; n <= 3; ++n) qobject_cast<Kax::BasicConversionPage*>(document->GetPage(n))->SelectWholePage();
  view->GetCECDocController()->ActivateCustomExcelConversion(new Kax::CustomExcel2007ConversionOptions);
  while (document->GetDocumentInteractionMode() != Kax::DocumentModeConversion ||
         document->GetDocumentInteractionSubMode() != Kax::DocumentSubModeCustomSpreadsheet)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  Kax::CECPageController* controller = view->GetPageItem(1)->GetCECPageController();
  auto* page = qobject_cast<Kax::BasicConversionPage*>(document->GetPage(1));
  const QList<Kax::CECTableGraphicsItem*> items = controller->GetCECTableItems();
  if (items.isEmpty() || page->GetRange().last != 3) return state.SkipWithError("no table on a range of 1-3");
  Kax::CECTableGraphicsItem* table = items.first();
  const quint64 section = table->GetSectionNumber();
  const quint32 line = quint32(table->GetFirstKeptColumn() + 1);
  const qint32 start = page->GetVerticalLinePos(section, line);
  qint64 requests = 0;
  for (auto _ : state) {
    controller->LinePositionChangeRequested(section, Kax::CEC::ColumnLine, line, start + (requests % 2 == 0 ? 1 : 0));
    ++requests;
  }
  state.counters["pages"] = 3;
  view->GetCECDocController()->DeactivateCustomExcelConversion();
  view.reset();
  document.reset();
}
BENCHMARK(BM_KaxColumnLineDragsOnAThreePageRange)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PdftotextBboxThreePages(benchmark::State& state) {
  if (CecEditingBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string command = "pdftotext -bbox -f 1 -l 3 '" + CecEditingBenchFile() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK(BM_PdftotextBboxThreePages)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
