// Bringing the custom spreadsheet structure of a 500-page document (the two pages of
// tests/data/kax/twotables.pdf 250 times, joined by qpdf: one ruled table a page) into the shape
// the editor draws. Each page is its own page range holding one table section over the whole
// page, as a template of one band a page leaves it, so that every page gets its skipped bands
// and its skip columns. Reported: the time of the whole run and the time the document lock is
// held; beside poppler's pdfinfo reading the boxes of all 500 pages of the same file.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/kaxbench.h"
#include "engine/document/document.h"
#include "engine/document/page.h"

namespace {

const std::string& NormalizeBenchFile() {
  static const std::string file = [] {
    if (Velmora::Benchmarks::KaxBench500Pages().empty()) return std::string();
    const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/kax/twotables.pdf";
    const std::string out = (std::filesystem::temp_directory_path() / "quarlin-bench-500-tables.pdf").string();
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < 250; ++i) command += " '" + source + "'";
    command += " -- '" + out + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    return out;
  }();
  return file;
}

// Every page a range of its own with one table section: lines at the table's rules, all of the
// default type.
void NormalizeBenchReset(Velmora::Tolk::Document& engine) {
  if (engine.IsCustSpreadsheetModeEnabled()) engine.ClearCSStructs();
  engine.CreateCSStructs(0);
  for (std::uint32_t n = 1; n <= engine.GetNumberOfPages(); ++n) {
    engine.GetPage(n)->SetVertLines(0, {{0, 0}, {72, 0}, {216, 0}, {324, 0}, {468, 0}});
  }
}

void BM_KaxNormalizeStructures500Pages(benchmark::State& state) {
  if (NormalizeBenchFile().empty()) return state.SkipWithError("qpdf failed");
  Velmora::Kax::PdfDocument document(QString::fromStdString(NormalizeBenchFile()), QString(), nullptr);
  Velmora::Tolk::Document& engine = *document.GetConversionDocument();
  // The outermost hold of the lock, timed from the signals the document gives around it.
  QElapsedTimer lockClock;
  int depth = 0;
  qint64 held = 0;
  QObject::connect(&document, &Velmora::Kax::PdfDocument::Locked, &document,
                   [&] {
                     if (depth++ == 0) lockClock.start();
                   },
                   Qt::DirectConnection);
  QObject::connect(&document, &Velmora::Kax::PdfDocument::Unlocked, &document,
                   [&] {
                     if (--depth == 0) held += lockClock.nsecsElapsed();
                   },
                   Qt::DirectConnection);
  double lockMs = 0;
  for (auto _ : state) {
    NormalizeBenchReset(engine);
    Velmora::Kax::ProgressMonitor monitor(3);
    Velmora::Kax::Error err;
    held = 0;
    QElapsedTimer clock;
    clock.start();
    document.NormalizeCSStructuresForKax(&monitor, &err);
    const qint64 elapsed = clock.nsecsElapsed();
    if (!err.IsEmpty()) return state.SkipWithError("the normalisation failed");
    state.SetIterationTime(elapsed / 1e9);
    lockMs += held / 1e6;
  }
  if (engine.GetPage(500)->GetNumberOfSections() != 3) return state.SkipWithError("page 500 not normalised");
  state.counters["lock_held_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
  state.counters["pages"] = 500;
}
BENCHMARK(BM_KaxNormalizeStructures500Pages)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PdfinfoBoxes500Pages(benchmark::State& state) {
  if (NormalizeBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string command = "pdfinfo -box -f 1 -l 500 '" + NormalizeBenchFile() + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdfinfo failed");
  }
}
BENCHMARK(BM_PdfinfoBoxes500Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
