// Annotation editing over a generated page of 500 sticky notes: undoing the deletion of one
// note steps the document's journal back and reloads the page's items (500 models and items
// retired and made again), beside pdftoppm drawing the same page at 96 dpi.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <memory>
#include <string>

#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/undostack.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

// The page writer, the check after loading and the item rate share this count; the 20 by 25 grid
// below holds exactly this many notes, so a larger value would lay notes over each other.
constexpr int kEditingNotes = 500;

// Objects: 1 catalog, 2 pages, 3 the page, 4 to 503 the notes.
std::string EditingBenchPdf() {
  // References are written as plain numbers (2 0 R, 3 0 R, 4 + i), so the order of the Add calls
  // has to match the numbering above.
  Velmora::Benchmarks::PdfWriter pdf;
  std::string annots;
  for (int i = 0; i < kEditingNotes; ++i) annots += std::to_string(4 + i) + " 0 R ";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  for (int i = 0; i < kEditingNotes; ++i) {
    // Twenty-five notes go to a row, 24 pt apart, with rows 38 pt apart from the top down. Note
    // 499 gets x = 10 + 24 * 24 = 586 and y = 780 - 19 * 38 = 58, so its 20 pt square still lies
    // inside the 612 x 792 page.
    const int x = 10 + (i % 25) * 24, y = 780 - ((i / 25) % 20) * 38;
    pdf.Add("<< /Type /Annot /Subtype /Text /P 3 0 R /T (Ann) /Contents (note " + std::to_string(i) +
            ") /M (D:20240102030405) /Rect [" + std::to_string(x) + " " + std::to_string(y - 20) + " " +
            std::to_string(x + 20) + " " + std::to_string(y) + "] >>");
  }
  return pdf.Finish();
}

// The file is generated on the first call and kept until the process exits, so both benchmarks
// read the same one.
const Velmora::Benchmarks::TempFile& EditingBenchFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-editing.pdf", EditingBenchPdf());
  return file;
}

// Undo of the deletion (timed), then its redo and the deferred deletes outside the timing.
void BM_KaxUndoDeletionReload500Notes(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  auto document = std::make_unique<Kax::PdfDocument>(QString::fromStdString(EditingBenchFile().Path().string()),
                                                     QString(), nullptr);
  // Declared after the document, the view is destroyed before it on the early returns too.
  std::unique_ptr<Kax::MainDocView> view(Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->FinishSetUp();
  Kax::AnnotationController* controller = view->GetAnnotationController();
  if (!controller) return state.SkipWithError("the view has no annotation controller");
  if (!controller->IsPageLoaded(1)) controller->LoadPageAnnotations(1);
  if (controller->GetItems().size() != kEditingNotes) return state.SkipWithError("the notes' items were not made");
  // One deletion before the loop leaves every iteration the same start: the note is gone, Undo
  // brings it back and Redo removes it again.
  controller->ProcessItemDeleteRequest(controller->GetItems().front());
  Kax::UndoStack* stack = document->GetUndoStack();
  if (!stack->CanUndo()) return state.SkipWithError("the deletion was not pushed");
  // No event loop runs here to carry out deleteLater, so the retired objects are flushed by hand
  // before the timing starts.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qsizetype items = 0;
  for (auto _ : state) {
    stack->Undo();
    state.PauseTiming();
    // The count is taken between Undo and Redo, while all the notes should be present; the check
    // after the loop sees the last iteration's value.
    items = controller->GetItems().size();
    stack->Redo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  if (items != kEditingNotes) return state.SkipWithError("the undone page did not show every note");
  state.SetItemsProcessed(state.iterations() * kEditingNotes);
  view.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  document.reset();
}
BENCHMARK(BM_KaxUndoDeletionReload500Notes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmEditingPage(benchmark::State& state) {
  // At 96 dpi the 612 x 792 pt page becomes 816 x 1056 pixels.
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 96 -f 1 -l 1 '" + EditingBenchFile().Path().string() +
                                             "' /tmp/quarlin-bench-editing >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmEditingPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
