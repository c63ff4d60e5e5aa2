// The render thread over a generated 500-page PDF (the five pages of tests/data/kax/pages.pdf
// a hundred times, joined by qpdf): the time from opening the document to the first image of
// page 1, and pages a second at 96 dpi, beside the library's own page renderer as a program
// (pdfrender) over the same pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/geometry.h"
#include "Kax/renderer.h"
#include "benchmarks/Kax/kaxbench.h"
#include "pdf/library/startup.h"

namespace {

constexpr int kBenchPages = 50;  // pages drawn per pass in the throughput cases

const std::string& BenchFile() { return Velmora::Benchmarks::KaxBench500Pages(); }

class BenchWaiter {
 public:
  explicit BenchWaiter(Velmora::Kax::Renderer* renderer) {
    QObject::connect(renderer, &Velmora::Kax::Renderer::PageFinished, renderer,
                     [this](quint32, QImage, Velmora::Kax::IPage*, Velmora::Kax::RenderJob) {
                       std::lock_guard<std::mutex> hold(mutex_);
                       ++count_;
                       changed_.notify_all();
                     },
                     Qt::DirectConnection);
  }
  void WaitFor(int count) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

Velmora::Kax::RenderJob BenchJob(Velmora::Kax::PdfDocument& document, quint32 page) {
  // 96 dpi of a 612 x 792 page.
  return Velmora::Kax::RenderJob(page, 96.0 / 72, 96, 96, QSize(816, 1056), 0,
                                 Velmora::Kax::CreateAbortEvent(document.GetPage(page)), 0);
}

void BM_KaxFirstPageFinished(benchmark::State& state) {
  if (BenchFile().empty()) return state.SkipWithError("qpdf failed");
  for (auto _ : state) {
    Velmora::Kax::PdfDocument document(QString::fromStdString(BenchFile()), QString(), nullptr);
    BenchWaiter waiter(document.GetRenderer());
    document.GetRenderer()->AddJob(BenchJob(document, 1));
    waiter.WaitFor(1);
  }
}
BENCHMARK(BM_KaxFirstPageFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KaxPagesAt96Dpi(benchmark::State& state) {
  if (BenchFile().empty()) return state.SkipWithError("qpdf failed");
  Velmora::Kax::PdfDocument document(QString::fromStdString(BenchFile()), QString(), nullptr);
  BenchWaiter waiter(document.GetRenderer());
  int total = 0;
  for (auto _ : state) {
    for (quint32 n = 1; n <= kBenchPages; ++n) {
      // A new scale each pass, so that no job equals one still queued.
      auto job = BenchJob(document, n);
      job.scale += total;
      document.GetRenderer()->AddJob(job);
    }
    total += kBenchPages;
    waiter.WaitFor(total);
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_KaxPagesAt96Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfRenderToolPagesAt96Dpi(benchmark::State& state) {
#ifndef QUARLIN_PDFRENDER
  return state.SkipWithError("pdfrender is built with the tests (-DQUARLIN_TESTS=ON)");
#else
  if (BenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string out = (std::filesystem::temp_directory_path() / "quarlin-bench-pdfrender").string();
  const std::string command = std::string("'") + QUARLIN_PDFRENDER + "' -r 96 -f 1 -l " +
                              std::to_string(kBenchPages) + " '" + BenchFile() + "' '" + out + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdfrender failed");
  }
  state.SetItemsProcessed(state.iterations() * kBenchPages);
#endif
}
BENCHMARK(BM_PdfRenderToolPagesAt96Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
