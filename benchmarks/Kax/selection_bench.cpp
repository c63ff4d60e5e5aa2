// The conversion selection's mouse handling over a generated 1,000-page PDF in the continuous
// view: one mouse move of a drag, which hit-tests every page and shows the band on the pages the
// drag rectangle crosses.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <filesystem>
#include <memory>

#include "Kax/Conversion/conversionselectioncontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/kaxbench.h"
#include "tests/Kax/openingkit.h"

namespace {

void BM_KaxSelectionMouseMove(benchmark::State& state) {
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "quarlin-bench-selection.pdf";
  Velmora::Kax::Testing::KaxOpenWriteManyPagePdf(file, 1000);
  auto document =
      std::make_unique<Velmora::Kax::PdfDocument>(QString::fromStdString(file.string()), QString(), nullptr);
  std::unique_ptr<Velmora::Kax::MainDocView> view(
      Velmora::Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->FinishSetUp();
  view->resize(900, 980);
  view->show();
  document->SetDocumentInteractionMode(Velmora::Kax::DocumentModeConversion,
                                       Velmora::Kax::DocumentSubModeConversion);
  view->GoToPage(500, true);
  // The pages in sight drawn first, so that the render thread leaves the document lock alone.
  while (!view->GetPageItem(500)->HasImage())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QWidget* viewport = view->GetGraphicsView()->viewport();
  Velmora::Kax::ConversionSelectionController* controller = view->GetConversionSelectionController();
  const auto send = [&](QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &event);
  };
  send(QEvent::MouseButtonPress, QPointF(100, 50));
  if (!controller->IsPressed()) return state.SkipWithError("the press did not reach the selection");
  int step = 0;
  for (auto _ : state) {
    // Down over two or three pages and back, so that every move changes the rectangle.
    send(QEvent::MouseMove, QPointF(400, 300 + (step++ % 2) * 500));
  }
  send(QEvent::MouseButtonRelease, QPointF(400, 300));
  view.reset();
  document.reset();
  std::filesystem::remove(file);
}
BENCHMARK(BM_KaxSelectionMouseMove)->Unit(benchmark::kMicrosecond);

}  // namespace
