// Opening a generated 200-page form with 5,000 text fields (25 a page) into a main view until
// every page's field items exist (the view's form controller builds them page by page, the
// appearance images left to the render thread), beside qpdf writing the same file's JSON.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <string>

#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/formfieldscontroler.h"
#include "Kax/maindocview.h"
#include "Kax/maindocviewpageitem.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

constexpr int kFormBenchPages = 200;
constexpr int kFormBenchFieldsPerPage = 25;

// US letter pages, each with a 5 x 5 grid of text fields named P<page>F<n>, all in the form.
std::string FormBenchPdf() {
  Velmora::Benchmarks::PdfWriter pdf;
  // Objects: 1 catalog, 2 page tree, 3 form, then per page the page and its fields.
  const int perPage = 1 + kFormBenchFieldsPerPage;
  const auto pageObject = [perPage](int page) { return 4 + page * perPage; };
  std::string kids, fields;
  for (int page = 0; page < kFormBenchPages; ++page) {
    kids += std::to_string(pageObject(page)) + " 0 R ";
    for (int i = 1; i <= kFormBenchFieldsPerPage; ++i)
      fields += std::to_string(pageObject(page) + i) + " 0 R ";
  }
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kFormBenchPages) + " >>");
  pdf.Add("<< /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) >>");
  for (int page = 0; page < kFormBenchPages; ++page) {
    const std::string self = std::to_string(pageObject(page)) + " 0 R";
    std::string annots;
    for (int i = 1; i <= kFormBenchFieldsPerPage; ++i)
      annots += std::to_string(pageObject(page) + i) + " 0 R ";
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    for (int i = 0; i < kFormBenchFieldsPerPage; ++i) {
      const int x = 50 + (i % 5) * 105, y = 650 - (i / 5) * 120;
      pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (P" + std::to_string(page + 1) + "F" +
              std::to_string(i) + ") /P " + self + " /Rect [" + std::to_string(x) + " " + std::to_string(y) +
              " " + std::to_string(x + 95) + " " + std::to_string(y + 20) + "] /V (" + std::to_string(i) +
              ") >>");
    }
  }
  return pdf.Finish();
}

const Velmora::Benchmarks::TempFile& FormBenchFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-form200.pdf", FormBenchPdf());
  return file;
}

// From the file's opening to a view whose every page holds its 25 field items.
void BM_KaxOpenFormWithItems(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  const QString path = QString::fromStdString(FormBenchFile().Path().string());
  for (auto _ : state) {
    auto document = std::make_unique<Kax::PdfDocument>(path, QString(), nullptr);
    std::unique_ptr<Kax::MainDocView> view(
        Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
    state.PauseTiming();
    if (view->GetPageCount() != quint32(kFormBenchPages))
      return state.SkipWithError("the pages were not found");
    for (quint32 n = 1; n <= view->GetPageCount(); ++n) {
      Kax::FormFieldsControler* fields = view->GetPageItem(n)->GetFormFieldsControler();
      if (!fields || fields->GetItemCount() != kFormBenchFieldsPerPage)
        return state.SkipWithError("a page's field items were not made");
    }
    view.reset();
    document.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFormBenchPages * kFormBenchFieldsPerPage);
}
BENCHMARK(BM_KaxOpenFormWithItems)->Unit(benchmark::kMillisecond)->UseRealTime();

// qpdf reading the same file and writing all of it as JSON, a whole process.
void BM_QpdfJsonForm(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state,
                                  "qpdf --json=2 '" + FormBenchFile().Path().string() + "' >/dev/null");
}
BENCHMARK(BM_QpdfJsonForm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
