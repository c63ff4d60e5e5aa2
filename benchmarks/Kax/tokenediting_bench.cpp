// The cost of one click in page-content editing: GetTokensAt on a page of 5,000 text runs (every
// run fetched and hit-tested), and of a rubber band over the whole page (every run fetched and
// measured, all selected), beside pdftotext -bbox finding the words of the same page.
#include <benchmark/benchmark.h>

#include <QRectF>
#include <QString>
#include <memory>
#include <string>

#include "Kax/Token_Editing/pdfpagecontenteditor.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

constexpr int kBenchTextRuns = 5000;

// A letter page of 50 columns by 100 rows of short text runs, one Tj each.
std::string BenchTextRunsPdf() {
  std::string content = "BT /F1 6 Tf\n";
  for (int i = 0; i < kBenchTextRuns; ++i) {
    const int x = 6 + (i % 50) * 12, y = 786 - (i / 50) * 7;
    content += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (w" + std::to_string(i % 10) + ") Tj\n";
  }
  content += "ET\n";
  Velmora::Benchmarks::PdfWriter pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
          "/Contents 4 0 R >>");
  pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return pdf.Finish();
}

const Velmora::Benchmarks::TempFile& BenchTextRunsFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-textruns.pdf", BenchTextRunsPdf());
  return file;
}

void BM_KaxGetTokensAt5000TextRuns(benchmark::State& state) {
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  const auto document = std::make_unique<Velmora::Kax::PdfDocument>(
      QString::fromStdString(BenchTextRunsFile().Path().string()), QString(), nullptr);
  auto* page = static_cast<Velmora::Kax::PdfPage*>(document->GetPage(1));
  Velmora::Kax::PDFPageContentEditor* editor = page->GetContentEditor();
  // The middle of a run in the middle of the page.
  const QPointF point(6 + 25 * 12 + 3, -(786 - 50 * 7) - 2);
  if (editor->GetTokensAt(point).size() != 1) return state.SkipWithError("the clicked run was not found");
  for (auto _ : state) benchmark::DoNotOptimize(editor->GetTokensAt(point));
  state.SetItemsProcessed(state.iterations() * kBenchTextRuns);
}
BENCHMARK(BM_KaxGetTokensAt5000TextRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KaxGetTokensInArea5000TextRuns(benchmark::State& state) {
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  const auto document = std::make_unique<Velmora::Kax::PdfDocument>(
      QString::fromStdString(BenchTextRunsFile().Path().string()), QString(), nullptr);
  auto* page = static_cast<Velmora::Kax::PdfPage*>(document->GetPage(1));
  Velmora::Kax::PDFPageContentEditor* editor = page->GetContentEditor();
  const QRectF wholePage(-1, -793, 614, 794);
  if (editor->GetTokensInArea(wholePage).size() != kBenchTextRuns)
    return state.SkipWithError("the runs were not all found");
  for (auto _ : state) benchmark::DoNotOptimize(editor->GetTokensInArea(wholePage));
  state.SetItemsProcessed(state.iterations() * kBenchTextRuns);
}
BENCHMARK(BM_KaxGetTokensInArea5000TextRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftotextBbox5000TextRuns(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftotext -bbox '" + BenchTextRunsFile().Path().string() +
                                             "' /tmp/quarlin-bench-textruns.html >/dev/null 2>&1");
}
BENCHMARK(BM_PdftotextBbox5000TextRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
