// Opening a generated 200-page form with 5,000 text fields (25 a page) into a main view: the time
// the window is held by the opening itself (the first pages' field items made), the longest
// single turn of the event loop while the other pages' items are made, and the time until every
// page's field items exist (the appearance images left to the render thread), beside qpdf
// writing the same file's JSON.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <memory>
#include <string>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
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

// From the file's opening to a view whose every page holds its 25 field items, the event loop
// turning until the last page's items are made. The counters: `opening_ms`, the time the opening
// holds the window before the event loop answers, with the first page's items made;
// `longest_turn_ms`, the longest single turn of the event loop after it.
void BM_KaxOpenFormWithItems(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  const QString path = QString::fromStdString(FormBenchFile().Path().string());
  double opening = 0.0, longestTurn = 0.0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    auto document = std::make_unique<Kax::PdfDocument>(path, QString(), nullptr);
    std::unique_ptr<Kax::MainDocView> view(
        Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
    opening = std::max(opening, double(clock.nsecsElapsed()) / 1e6);
    Kax::FormFieldsControler* first = view->GetPageItem(1)->GetFormFieldsControler();
    if (!first || first->GetItemCount() != kFormBenchFieldsPerPage)
      return state.SkipWithError("the first page's field items were not made at opening");
    Kax::MainFormFieldsControler* form = view->GetMainFormFieldsControler();
    while (form && form->HasPendingFieldItems()) {
      QElapsedTimer turn;
      turn.start();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
    }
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
  state.counters["opening_ms"] = opening;
  state.counters["longest_turn_ms"] = longestTurn;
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
