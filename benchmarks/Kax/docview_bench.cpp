// The document view over a generated 10,000-page PDF (tests/data/kax/letter.pdf ten thousand
// times, joined by qpdf) in a 1024 x 768 view: one layout per scroll step of 300 pixels (the
// layout finds the pages in sight by bisection), and the time from GoToPage(5000) to that
// page's image on its item, beside the library's page renderer as a program (pdfrender)
// drawing the same page of the same file. The thumbnail column of the preview panel over the
// same file in a 260 x 768 view: one layout per scroll step, and the time from a jump to page
// 5000 to the images of every thumbnail in sight, beside pdftoppm drawing those pages at the
// thumbnails' size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/PreviewPanel/thumbnailpageitemfactory.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

// The 10,000-page file, made once: a hundred copies of the page, then a hundred of those.
const std::string& DocViewBenchFile() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/kax/letter.pdf";
    const auto folder = std::filesystem::temp_directory_path();
    const std::string hundred = (folder / "quarlin-bench-100.pdf").string();
    const std::string out = (folder / "quarlin-bench-10000.pdf").string();
    std::string first = "qpdf --empty --pages";
    std::string second = "qpdf --empty --pages";
    for (int i = 0; i < 100; ++i) {
      first += " '" + source + "'";
      second += " '" + hundred + "'";
    }
    if (std::system((first + " -- '" + hundred + "'").c_str()) != 0) return std::string();
    if (std::system((second + " -- '" + out + "'").c_str()) != 0) return std::string();
    return out;
  }();
  return file;
}

struct DocViewBenchView {
  DocViewBenchView() {
    document = std::make_unique<Velmora::Kax::PdfDocument>(QString::fromStdString(DocViewBenchFile()), QString(),
                                                           nullptr);
    view.reset(Velmora::Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
    view->FinishSetUp();
    view->resize(1024, 768);
    view->show();
    QCoreApplication::processEvents();
  }
  ~DocViewBenchView() {
    view.reset();
    document.reset();
  }
  std::unique_ptr<Velmora::Kax::PdfDocument> document;
  std::unique_ptr<Velmora::Kax::MainDocView> view;
};

// One layout per scroll step of 300 pixels, wrapping at the end.
void DocViewBenchScrollSteps(benchmark::State& state, Velmora::Kax::BasicDocView* view) {
  QScrollBar* bar = view->GetScrollBar(2);
  int value = 0;
  for (auto _ : state) {
    value = (value + 300) % std::max(1, bar->maximum());
    {
      const QSignalBlocker blocker(bar);
      bar->setValue(value);
    }
    view->UpdateView(true);
  }
  state.counters["pages"] = view->GetPageCount();
}

void BM_KaxViewUpdatePerScrollStep(benchmark::State& state) {
  if (DocViewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  DocViewBenchView bench;
  DocViewBenchScrollSteps(state, bench.view.get());
}
BENCHMARK(BM_KaxViewUpdatePerScrollStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KaxGoToPage5000Image(benchmark::State& state) {
  if (DocViewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  DocViewBenchView bench;
  Velmora::Kax::MainDocView* view = bench.view.get();
  for (auto _ : state) {
    state.PauseTiming();
    view->GoToPage(1, true);
    Velmora::Kax::BasicPageItem* item = view->GetPageItem(5000);
    item->ClearImage();
    while (!view->GetPageItem(1)->HasImage()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.ResumeTiming();
    view->GoToPage(5000);
    while (!item->HasImage() || view->IsJumpPending()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}
BENCHMARK(BM_KaxGoToPage5000Image)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfRenderToolPage5000(benchmark::State& state) {
#ifndef QUARLIN_PDFRENDER
  return state.SkipWithError("pdfrender is built with the tests (-DQUARLIN_TESTS=ON)");
#else
  if (DocViewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string out = (std::filesystem::temp_directory_path() / "quarlin-bench-page5000").string();
  const std::string command = std::string("'") + QUARLIN_PDFRENDER + "' -r 96 -f 5000 -l 5000 '" +
                              DocViewBenchFile() + "' '" + out + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdfrender failed");
  }
#endif
}
BENCHMARK(BM_PdfRenderToolPage5000)->Unit(benchmark::kMillisecond)->UseRealTime();

struct DocViewBenchThumbnails {
  DocViewBenchThumbnails() {
    document = std::make_unique<Velmora::Kax::PdfDocument>(QString::fromStdString(DocViewBenchFile()), QString(),
                                                           nullptr);
    view = std::make_unique<Velmora::Kax::ThumbnailViewArea>(
        document.get(), std::make_shared<Velmora::Kax::ThumbnailPageItemFactory>(), 1, nullptr, nullptr);
    view->FinishSetUp();
    view->resize(260, 768);
    view->show();
    QCoreApplication::processEvents();
  }
  ~DocViewBenchThumbnails() {
    view.reset();
    document.reset();
  }
  bool VisibleHaveImages() const {
    for (quint32 n : view->GetVisiblePages())
      if (!view->GetPageItem(n)->HasImage()) return false;
    return !view->GetVisiblePages().isEmpty();
  }
  std::unique_ptr<Velmora::Kax::PdfDocument> document;
  std::unique_ptr<Velmora::Kax::ThumbnailViewArea> view;
};

void BM_KaxThumbnailsUpdatePerScrollStep(benchmark::State& state) {
  if (DocViewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  DocViewBenchThumbnails bench;
  DocViewBenchScrollSteps(state, bench.view.get());
}
BENCHMARK(BM_KaxThumbnailsUpdatePerScrollStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KaxThumbnailsJumpTo5000Images(benchmark::State& state) {
  if (DocViewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  DocViewBenchThumbnails bench;
  for (auto _ : state) {
    state.PauseTiming();
    bench.view->JumpToPage(1);
    while (!bench.VisibleHaveImages()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.ResumeTiming();
    bench.view->JumpToPage(5000);
    while (!bench.VisibleHaveImages()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  state.counters["in_sight"] = bench.view->GetVisiblePages().size();
}
BENCHMARK(BM_KaxThumbnailsJumpTo5000Images)->Unit(benchmark::kMillisecond)->UseRealTime();

// pdftoppm drawing the six pages a thumbnail column of 768 pixels shows from page 5000, their
// longer side 124 pixels.
void BM_PdftoppmThumbnails5000(benchmark::State& state) {
  if (DocViewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string out = (std::filesystem::temp_directory_path() / "quarlin-bench-thumb").string();
  const std::string command = "pdftoppm -png -scale-to 124 -f 5000 -l 5005 '" + DocViewBenchFile() + "' '" + out +
                              "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftoppm failed");
  }
}
BENCHMARK(BM_PdftoppmThumbnails5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
