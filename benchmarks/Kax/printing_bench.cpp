// Printing 50 pages of the generated 500-page PDF (the five pages of tests/data/kax/pages.pdf
// a hundred times) into a PDF file at 300 dpi through the two print threads, in pages a
// second, beside poppler's pdftoppm drawing the same pages at 300 dpi into JPEG files (a
// quick encoding, so that the drawing dominates, as it does in printing).
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QPrinter>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Printing/printcontroller.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/maindocview.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

constexpr int kPrintBenchPages = 50;

void BM_KaxPrintPagesAt300Dpi(benchmark::State& state) {
  const std::string& file = Velmora::Benchmarks::KaxBench500Pages();
  if (file.empty()) return state.SkipWithError("qpdf failed");
  Velmora::Kax::OptionsFrontend::Instance().SetPrintPaperSize(QPageSize(QPageSize::Letter));
  Velmora::Kax::PdfDocument document(QString::fromStdString(file), QString(), nullptr);
  Velmora::Kax::MainDocView view(&document, nullptr);
  Velmora::Kax::PrintController controller;
  const QString output =
      QString::fromStdString((std::filesystem::temp_directory_path() / "quarlin-bench-print.pdf").string());
  controller.SetPrintDialogStep([&](QPrinter* printer, Velmora::Kax::BasicDocView*, quint32* first, quint32* last) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(output);
    printer->setResolution(300);
    *first = 1;
    *last = kPrintBenchPages;
    return true;
  });
  for (auto _ : state) {
    QEventLoop loop;
    QObject::connect(&controller, &Velmora::Kax::PrintController::PrintJobFinished, &loop, &QEventLoop::quit);
    controller.PrintView(&view);
    loop.exec();
  }
  state.SetItemsProcessed(state.iterations() * kPrintBenchPages);
}
BENCHMARK(BM_KaxPrintPagesAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmPagesAt300Dpi(benchmark::State& state) {
  const std::string& file = Velmora::Benchmarks::KaxBench500Pages();
  if (file.empty()) return state.SkipWithError("qpdf failed");
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarlin-bench-pdftoppm";
  std::filesystem::create_directories(folder);
  const std::string out = (folder / "page").string();
  const std::string command = "pdftoppm -jpeg -r 300 -f 1 -l " + std::to_string(kPrintBenchPages) + " '" + file +
                              "' '" + out + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftoppm failed");
  }
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * kPrintBenchPages);
}
BENCHMARK(BM_PdftoppmPagesAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
