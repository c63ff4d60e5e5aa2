// Opening a generated 500-page PDF (the five pages of tests/data/kax/pages.pdf a hundred times,
// joined by qpdf) as the user's Open... does: the time from the dispatcher's OpenFiles to the
// success reaching the GUI thread, and to page 1 drawn in its tab's view; beside the library's
// own page renderer as a program (pdfrender) opening the same file and drawing its page 1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/maincontroller.h"
#include "Kax/maindocumentdispatcher.h"
#include "benchmarks/Kax/kaxbench.h"
#include "pdf/library/startup.h"
#include "textlib/library.h"

namespace {

const std::string& OpenBenchFile() { return Velmora::Benchmarks::KaxBench500Pages(); }

// Runs the event loop until `done` holds.
template <typename Done>
void OpenBenchSpin(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void BM_KaxOpenToSuccessAndFirstPage(benchmark::State& state) {
  if (OpenBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const QString path = QString::fromStdString(OpenBenchFile());
  double toSuccess = 0;
  double toPage = 0;
  for (auto _ : state) {
    auto* controller = new Velmora::Kax::MainController();
    Velmora::Kax::MainWindow& window = *controller->GetMainWindow();
    Velmora::Kax::MainTabWidget* tabs = window.GetMainTabWidget();
    Velmora::Kax::MainDocView* view = nullptr;
    QElapsedTimer clock;
    qint64 success = 0;
    QObject::connect(tabs, &Velmora::Kax::MainTabWidget::DocumentOpened,
                     [&](Velmora::Kax::MainDocView* opened) {
                       success = clock.nsecsElapsed();
                       view = opened;
                     });
    clock.start();
    controller->OnOpenFilesRequested({path});
    OpenBenchSpin([&] { return view && view->GetPageItem(1)->HasImage(); });
    const qint64 shown = clock.nsecsElapsed();
    toSuccess += success / 1e6;
    toPage += shown / 1e6;
    state.SetIterationTime(shown / 1e9);
    window.close();
    delete controller;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["to_success_ms"] = benchmark::Counter(toSuccess, benchmark::Counter::kAvgIterations);
  state.counters["to_page1_ms"] = benchmark::Counter(toPage, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KaxOpenToSuccessAndFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PdfRenderToolFirstPage(benchmark::State& state) {
#ifndef QUARLIN_PDFRENDER
  return state.SkipWithError("pdfrender is built with the tests (-DQUARLIN_TESTS=ON)");
#else
  if (OpenBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string out = (std::filesystem::temp_directory_path() / "quarlin-bench-open-pdfrender").string();
  const std::string command = std::string("'") + QUARLIN_PDFRENDER + "' -cropbox -r 96 -f 1 -l 1 '" +
                              OpenBenchFile() + "' '" + out + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdfrender failed");
  }
#endif
}
BENCHMARK(BM_PdfRenderToolFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
