// Saving the generated 500-page PDF (kaxbench.h) from its open document: the whole document
// written under a new name (SaveTo), and a save in place after one page was turned (Save);
// beside qpdf copying the same file.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

namespace fs = std::filesystem;

// Each case tests this path for empty before using it, since that is how a failed generation
// shows.
const std::string& SaveBenchFile() { return Velmora::Benchmarks::KaxBench500Pages(); }

fs::path SaveBenchFolder() {
  const fs::path folder = fs::temp_directory_path() / "quarlin-bench-saving";
  fs::create_directories(folder);
  return folder;
}

void BM_KaxSaveToNewFile(benchmark::State& state) {
  if (SaveBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const fs::path folder = SaveBenchFolder();
  Velmora::Kax::PdfDocument document(QString::fromStdString(SaveBenchFile()), QString(), nullptr);
  int n = 0;
  for (auto _ : state) {
    // Each pass takes a new name because the document goes on reading the file it last saved to:
    // the second pass writes saveto-1 and only then removes saveto-0.
    const fs::path target = folder / ("saveto-" + std::to_string(n++) + ".pdf");
    std::error_code ec;
    fs::remove(target, ec);
    Velmora::Kax::Error err;
    QElapsedTimer clock;
    clock.start();
    document.SaveTo(QString::fromStdString(target.string()), &err);
    // Manual time is in seconds, so 2,500,000 ns becomes 0.0025 and is reported as 2.5 ms. The
    // clock is read before the error check and the clean-up, which stay out of the result.
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (!err.IsEmpty()) return state.SkipWithError("SaveTo failed");
    // The document reads the newest file; the one before it is free to go.
    if (n >= 2) fs::remove(folder / ("saveto-" + std::to_string(n - 2) + ".pdf"), ec);
  }
  // The size of the source file, not of the files written.
  state.counters["bytes"] = static_cast<double>(fs::file_size(SaveBenchFile()));
}
BENCHMARK(BM_KaxSaveToNewFile)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_KaxSaveAfterOneRotation(benchmark::State& state) {
  if (SaveBenchFile().empty()) return state.SkipWithError("qpdf failed");
  // Save writes over the file it opened, so the case works on a copy and leaves the shared
  // 500-page file as the other cases expect it.
  const fs::path copy = SaveBenchFolder() / "save-in-place.pdf";
  fs::copy_file(SaveBenchFile(), copy, fs::copy_options::overwrite_existing);
  Velmora::Kax::PdfDocument document(QString::fromStdString(copy.string()), QString(), nullptr);
  auto* page = static_cast<Velmora::Kax::PdfPage*>(document.GetPage(250));
  for (auto _ : state) {
    {
      // The turn gives each Save a change to write. The guard's block ends before the clock
      // starts, so the lock is released by then and the turn is not timed.
      Velmora::Kax::LockableGuard guard(&document);
      page->RotateBy(90, nullptr);
    }
    QElapsedTimer clock;
    clock.start();
    document.Save();
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_KaxSaveAfterOneRotation)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_QpdfCopySameFile(benchmark::State& state) {
  if (SaveBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string command =
      "qpdf '" + SaveBenchFile() + "' '" + (SaveBenchFolder() / "qpdf-copy.pdf").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("qpdf failed");
  }
}
// Wall-clock time, because qpdf works in a child process whose CPU time is not counted in this
// one; starting the shell and qpdf is included.
BENCHMARK(BM_QpdfCopySameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
