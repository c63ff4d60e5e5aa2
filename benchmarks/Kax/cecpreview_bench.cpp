// The spreadsheet preview and the conversion to a spreadsheet file of the custom spreadsheet
// editor:
// - a preview of 5,000 rows and 20 columns loaded into the preview model, shown in a table view
//   with the preview's delegate and its rows and columns sized to their contents; beside the
//   same view sized with Qt's own delegate;
// - a 200-page document (tests/data/kax/twotables.pdf 100 times, joined by qpdf) converted to
//   XLSX in the custom spreadsheet mode, in pages per second; beside poppler's pdftotext
//   -layout reading the same 200 pages.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/excelitemdelegate.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/cecbench.h"
#include "benchmarks/Kax/kaxbench.h"

namespace {

QVector<Velmora::Kax::TablePreview> CecPreviewBenchRows() {
  Velmora::Kax::TablePreview rows;
  rows.reserve(5000);
  for (int r = 0; r < 5000; ++r) {
    QVector<QString> cells;
    for (int c = 0; c < 20; ++c)
      cells.append(c % 4 == 0 ? QStringLiteral("Row %1\nline two").arg(r) : QString::number(r * 20 + c));
    rows.append(cells);
  }
  return {rows};
}

void CecPreviewBenchSize(benchmark::State& state, bool previewDelegate) {
  (void)Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  namespace Kax = Velmora::Kax;
  const QVector<Kax::TablePreview> rows = CecPreviewBenchRows();
  Kax::ExcelPreviewModel model;
  QTableView view;
  view.setWordWrap(true);
  if (previewDelegate) view.setItemDelegate(new Kax::ExcelItemDelegate(&view));
  view.resize(1024, 400);
  view.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    view.setModel(nullptr);
    view.reset();
    model.LoadTablePreview(rows);
    view.setModel(&model);
    view.resizeColumnsToContents();
    view.resizeRowsToContents();
  }
  state.counters["cells"] = double(model.rowCount()) * model.columnCount();
}

void BM_KaxPreview5000RowsSized(benchmark::State& state) { CecPreviewBenchSize(state, true); }
BENCHMARK(BM_KaxPreview5000RowsSized)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_QtDelegate5000RowsSized(benchmark::State& state) { CecPreviewBenchSize(state, false); }
BENCHMARK(BM_QtDelegate5000RowsSized)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

const std::string& CecPreviewBenchFile() {
  static const std::string file = [] {
    (void)Velmora::Benchmarks::KaxBench500Pages();
    return Velmora::Benchmarks::KaxBenchJoinCopies("twotables.pdf", 100, "quarlin-bench-200-twotables.pdf");
  }();
  return file;
}

void BM_KaxConvert200PagesToXlsx(benchmark::State& state) {
  if (CecPreviewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxCECBenchSession session(CecPreviewBenchFile());
  Kax::PdfDocument* document = session.document.get();
  const std::string out =
      (std::filesystem::temp_directory_path() / "quarlin-bench-200-twotables.xlsx").string();
  Kax::ProgressMonitor monitor(1, nullptr);
  for (auto _ : state) {
    std::filesystem::remove(out);
    Kax::Error error;
    document->ConvertToMSExcel2007(QString::fromStdString(out), &monitor, &error);
    if (!error.IsEmpty()) return state.SkipWithError("the conversion failed");
  }
  std::filesystem::remove(out);
  state.counters["pages/s"] = benchmark::Counter(
      double(document->GetPageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KaxConvert200PagesToXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftotextLayout200Pages(benchmark::State& state) {
  if (CecPreviewBenchFile().empty()) return state.SkipWithError("qpdf failed");
  const std::string command = "pdftotext -layout '" + CecPreviewBenchFile() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftotext failed");
  }
  state.counters["pages/s"] =
      benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdftotextLayout200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
