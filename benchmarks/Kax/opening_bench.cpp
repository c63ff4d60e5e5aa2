// Opening a generated 500-page PDF (the five pages of tests/data/kax/pages.pdf a hundred times,
// joined by qpdf) as the user's Open... does: the time from the dispatcher's OpenFiles to the
// success reaching the GUI thread, and to page 1 drawn in its tab's view; beside the library's
// own page renderer as a program (pdfrender) opening the same file and drawing its page 1.
//
// Documents of many pages (a PDF of 1,000 to 100,000 pages made by qpdf from the same five
// pages, a text file of 1,000,000 lines): the time to page 1, the longest the window's event
// loop went without turning from the start of the opening until a second after page 1 and
// over a jump to the last page, and the memory the open document holds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>
#include <unistd.h>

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

// A PDF of `pages` pages in the temporary folder: the fixture's pages doubled by qpdf until there
// are enough, then the first `pages` taken. Empty when qpdf failed.
std::string ManyPagesPdf(int pages) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path();
  const std::string out = (folder / ("quarlin-bench-many-" + std::to_string(pages) + ".pdf")).string();
  if (fs::exists(out)) return out;
  std::string current = std::string(QUARLIN_TEST_DATA_DIR) + "/kax/pages.pdf";
  int have = 5;
  int step = 0;
  while (have < pages) {
    const std::string next = (folder / ("quarlin-bench-double-" + std::to_string(step++) + ".pdf")).string();
    const std::string command = "qpdf --empty --pages '" + current + "' '" + current + "' -- '" + next + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    current = next;
    have *= 2;
  }
  const std::string command =
      "qpdf --empty --pages '" + current + "' 1-" + std::to_string(pages) + " -- '" + out + "'";
  if (std::system(command.c_str()) != 0) return std::string();
  return out;
}

// A text file of `lines` lines of about 68 characters in the temporary folder.
std::string ManyLinesText(int lines) {
  const std::string out =
      (std::filesystem::temp_directory_path() / ("quarlin-bench-lines-" + std::to_string(lines) + ".txt")).string();
  if (std::filesystem::exists(out)) return out;
  std::ofstream file(out, std::ios::binary);
  for (int i = 1; i <= lines; ++i)
    file << "Line " << i << " of the generated text, with some words to lay out and wrap.\n";
  return file ? out : std::string();
}

// The resident memory of the process, bytes.
double OpenBenchResident() {
  long resident = 0;
  long size = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The monotonic clock in seconds, the clock `perf record -k CLOCK_MONOTONIC` stamps its samples with.
double OpenBenchMonotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The longest time between two turns of the event loop while it runs: a timer that fires at
// every turn records the gaps. With QUARLIN_BENCH_STALLS set to a number of milliseconds, every
// gap longer than that is written to stderr with its start and end on the monotonic clock, to
// find the samples of a profile taken meanwhile.
class OpenBenchStallProbe {
 public:
  OpenBenchStallProbe() {
    if (const char* report = std::getenv("QUARLIN_BENCH_STALLS")) reportNs_ = std::atoll(report) * 1000000;
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      if (reportNs_ > 0 && now - last_ > reportNs_) {
        const double end = OpenBenchMonotonic();
        std::fprintf(stderr, "stall %.6f %.6f %.1f ms\n", end - (now - last_) / 1e9, end, (now - last_) / 1e6);
      }
      last_ = now;
    });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
  }
  double LongestMs() const { return longest_ / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 reportNs_ = 0;
};

// Opens `path`, waits for page 1, lets a second go by, jumps to the last page and waits for it.
void OpenManyPages(benchmark::State& state, const std::string& file) {
  if (file.empty()) return state.SkipWithError("the file could not be made");
  const QString path = QString::fromStdString(file);
  double toPage = 0;
  double openStall = 0;
  double jumpStall = 0;
  double memory = 0;
  double pages = 0;
  for (auto _ : state) {
    const double before = OpenBenchResident();
    auto* controller = new Velmora::Kax::MainController();
    Velmora::Kax::MainWindow& window = *controller->GetMainWindow();
    window.show();
    // The window is shown and painted before the opening starts, as the user's is: its first
    // paint is no part of the opening.
    QElapsedTimer settle;
    settle.start();
    OpenBenchSpin([&] { return settle.elapsed() > 300; });
    Velmora::Kax::MainTabWidget* tabs = window.GetMainTabWidget();
    Velmora::Kax::MainDocView* view = nullptr;
    QObject::connect(tabs, &Velmora::Kax::MainTabWidget::DocumentOpened,
                     [&](Velmora::Kax::MainDocView* opened) { view = opened; });
    OpenBenchStallProbe probe;
    QElapsedTimer clock;
    clock.start();
    probe.Start();
    controller->OnOpenFilesRequested({path});
    OpenBenchSpin([&] { return view && view->GetPageItem(1) && view->GetPageItem(1)->HasImage(); });
    const qint64 shown = clock.nsecsElapsed();
    OpenBenchSpin([&] { return clock.nsecsElapsed() - shown > 1000000000; });
    openStall = std::max(openStall, probe.LongestMs());
    memory += (OpenBenchResident() - before) / (1024.0 * 1024.0);
    pages = view->GetPageCount();
    probe.Start();
    view->GoToLastPage();
    OpenBenchSpin([&] {
      auto* last = view->GetPageItem(view->GetPageCount());
      return last && last->HasImage() && !view->IsJumpPending();
    });
    jumpStall = std::max(jumpStall, probe.LongestMs());
    toPage += shown / 1e6;
    state.SetIterationTime(shown / 1e9);
    window.close();
    delete controller;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["pages"] = pages;
  state.counters["to_page1_ms"] = benchmark::Counter(toPage, benchmark::Counter::kAvgIterations);
  state.counters["open_stall_ms"] = openStall;
  state.counters["jump_stall_ms"] = jumpStall;
  state.counters["memory_mb"] = benchmark::Counter(memory, benchmark::Counter::kAvgIterations);
}

void BM_KaxOpenManyPagePdf(benchmark::State& state) {
  if (OpenBenchFile().empty()) return state.SkipWithError("qpdf failed");
  OpenManyPages(state, ManyPagesPdf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_KaxOpenManyPagePdf)->Arg(1000)->Arg(14000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_KaxOpenManyLineText(benchmark::State& state) {
  if (OpenBenchFile().empty()) return state.SkipWithError("qpdf failed");
  OpenManyPages(state, ManyLinesText(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_KaxOpenManyLineText)->Arg(72000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
