// The custom spreadsheet page items: painting one page that holds 20 tables of 30 columns and
// 100 rows at zoom 250% (the page image and every table item, rendered from the scene into an
// image of the page's size), beside pdftoppm drawing the same page at the same resolution; and
// loading the table items of every page of a 500-page document in the mode (twotables.pdf 250
// times, joined by qpdf), beside pdftotext -bbox reading the same 500 pages.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

// A view over `file` in the custom spreadsheet mode; null when the mode was not entered.
struct CecTablesBenchView {
  // Returns only once the document reports both the conversion mode and the custom spreadsheet
  // sub-mode, so the benchmarks can use the table controllers straight away.
  explicit CecTablesBenchView(const std::string& file) {
    document = std::make_unique<Velmora::Kax::PdfDocument>(QString::fromStdString(file), QString(), nullptr);
    view.reset(Velmora::Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
    view->FinishSetUp();
    view->resize(1024, 768);
    view->show();
    QCoreApplication::processEvents();
    view->GetCECDocController()->ActivateCustomExcelConversion(new Velmora::Kax::CustomExcel2007ConversionOptions);
    // Activation finishes through events, so the loop keeps handling them, up to 5 ms a turn, and
    // tests the mode and sub-mode again after each turn.
    while (document->GetDocumentInteractionMode() != Velmora::Kax::DocumentModeConversion ||
           document->GetDocumentInteractionSubMode() != Velmora::Kax::DocumentSubModeCustomSpreadsheet)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // The mode is left while view and document both exist; the view then goes first, because it was
  // created on the document's raw pointer.
  ~CecTablesBenchView() {
    view->GetCECDocController()->DeactivateCustomExcelConversion();
    view.reset();
    document.reset();
  }
  std::unique_ptr<Velmora::Kax::PdfDocument> document;
  std::unique_ptr<Velmora::Kax::MainDocView> view;
};

// The two-page source joined 250 times gives 500 pages. The join runs once, on first use, and
// callers take an empty path as its failure.
const std::string& CecTablesBenchFile() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    return Velmora::Benchmarks::KaxBenchJoinCopies("twotables.pdf", 250, "quarlin-bench-500-tables.pdf");
  }();
  return file;
}

const std::string& CecTablesBenchOnePage() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();
    return Velmora::Benchmarks::KaxBenchJoinCopies("twotables.pdf", 1, "quarlin-bench-twotables.pdf");
  }();
  return file;
}

void BM_KaxPaintTwentyTables250(benchmark::State& state) {
  if (CecTablesBenchOnePage().empty()) return state.SkipWithError("qpdf failed");
  CecTablesBenchView bench(CecTablesBenchOnePage());
  // The zoom is set and its events handled before the page's bounds are read, since the table
  // positions and the image size are derived from them.
  bench.view->SetZoomDouble(2.5);
  QCoreApplication::processEvents();
  Velmora::Kax::MainDocViewPageItem* pageItem = bench.view->GetPageItem(1);
  // The page's own tables are removed so that just the twenty built below are painted with the
  // page.
  pageItem->GetCECPageController()->ClearTables();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QRectF bounds = pageItem->boundingRect();
  QGraphicsItem* layer = pageItem->GetLayerItem(Velmora::Kax::MainDocViewPageItem::CECLayer);
  std::vector<std::unique_ptr<Velmora::Kax::CECTableGraphicsItem>> tables;
  // Each table takes a twentieth of the page height. With a height of 2000, band is 100, table 3
  // spans 300 to 400 and its rows are 1 high.
  const double band = bounds.height() / 20;
  for (int t = 0; t < 20; ++t) {
    auto item = std::make_unique<Velmora::Kax::CECTableGraphicsItem>(pageItem, layer);
    // Lines stand at the left edge of each column: for a width of 1500 they fall at 0, 50 and so
    // on to 1450, with none at the right edge.
    for (int c = 0; c < 30; ++c)
      item->AddColumnLine({qint32(bounds.width() * c / 30), Velmora::Kax::CEC::ColumnType(c == 0 ? 2 : 0)});
    // The loop includes 100 because 100 rows need 101 edges; the last edge of one table coincides
    // with the first of the next.
    for (int r = 0; r <= 100; ++r) item->AddRowEdge(band * t + band * r / 100);
    tables.push_back(std::move(item));
  }
  // render() takes its source in scene coordinates, unlike the item's own bounds used above. An
  // image of the same size, rounded to whole pixels, keeps the drawing at about one to one.
  const QRectF scene = pageItem->sceneBoundingRect();
  QImage image(scene.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The painter lives for one iteration, so painting on the image has ended before the next one
    // begins on it.
    QPainter painter(&image);
    pageItem->scene()->render(&painter, QRectF(image.rect()), scene);
  }
  // Twenty tables of 30 column lines and 101 row edges make 2620 lines.
  state.counters["lines"] = 20 * (30 + 101);
  // The items are released while the page item and layer they were built with still exist; bench
  // closes the view afterwards.
  tables.clear();
}
BENCHMARK(BM_KaxPaintTwentyTables250)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmPage250(benchmark::State& state) {
  if (CecTablesBenchOnePage().empty()) return state.SkipWithError("qpdf failed");
  // 240 dpi is 96 dpi times the 2.5 zoom. The time also covers starting the process and encoding
  // the PNG.
  const std::string command = "pdftoppm -r 240 -f 1 -l 1 -png '" + CecTablesBenchOnePage() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftoppm failed");
  }
}
BENCHMARK(BM_PdftoppmPage250)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KaxLoadTables500Pages(benchmark::State& state) {
  if (CecTablesBenchFile().empty()) return state.SkipWithError("qpdf failed");
  CecTablesBenchView bench(CecTablesBenchFile());
  const quint32 pages = quint32(bench.document->GetPageCount());
  for (auto _ : state) {
    state.PauseTiming();
    // Every page is emptied outside the timing, and the deferred deletes are flushed there too, so
    // the timed loop loads tables into empty pages and does not pay for removing the previous
    // ones.
    for (quint32 n = 1; n <= pages; ++n) bench.view->GetPageItem(n)->GetCECPageController()->ClearTables();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    for (quint32 n = 1; n <= pages; ++n) bench.view->GetPageItem(n)->GetCECPageController()->LoadTables();
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_KaxLoadTables500Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftotextBbox500Pages(benchmark::State& state) {
  if (CecTablesBenchFile().empty()) return state.SkipWithError("qpdf failed");
  // With no page range given, pdftotext reads the whole file; its output is discarded, so writing
  // to disk is not measured.
  const std::string command = "pdftotext -bbox '" + CecTablesBenchFile() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK(BM_PdftotextBbox500Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
