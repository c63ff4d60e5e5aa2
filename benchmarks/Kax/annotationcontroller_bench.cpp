// The annotation controller over a generated page of 500 sticky notes with 1,000 replies:
// loading the page (models, items and connections, the first note's group walk included) and
// opening the content editor of the longest thread (the first note's 500 replies, 50 answering
// it and 9 answering each of those), beside pdftoppm drawing the same page at 96 dpi.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationcontenteditorwidget.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

constexpr int kThreadNotes = 500;
constexpr int kThreadReplies = 1000;
constexpr int kThreadFirstLevel = 50;
constexpr int kThreadSecondLevel = 9;

// Objects: 1 catalog, 2 pages, 3 the page, 4 to 503 the notes, then the replies: first the
// longest thread's 50 + 450, then one reply to each further note in turn until 1,000.
std::string ThreadBenchPdf() {
  Velmora::Benchmarks::PdfWriter pdf;
  std::string annots;
  for (int i = 0; i < kThreadNotes + kThreadReplies; ++i) annots += std::to_string(4 + i) + " 0 R ";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  auto note = [&](int i, const std::string& extra) {
    const int x = 10 + (i % 25) * 24, y = 780 - ((i / 25) % 20) * 38;
    return pdf.Add("<< /Type /Annot /Subtype /Text /P 3 0 R /T (Ann) /Contents (note " + std::to_string(i) +
                   ") /M (D:20240102030405) /Rect [" + std::to_string(x) + " " + std::to_string(y - 20) +
                   " " + std::to_string(x + 20) + " " + std::to_string(y) + "]" + extra + " >>");
  };
  for (int i = 0; i < kThreadNotes; ++i) note(i, "");
  int made = 0;
  std::vector<int> firstLevel;
  for (int i = 0; i < kThreadFirstLevel; ++i, ++made)
    firstLevel.push_back(note(kThreadNotes + made, " /IRT 4 0 R"));
  for (int parent : firstLevel)
    for (int i = 0; i < kThreadSecondLevel; ++i, ++made)
      note(kThreadNotes + made, " /IRT " + std::to_string(parent) + " 0 R");
  for (int i = 0; made < kThreadReplies; ++i, ++made)
    note(kThreadNotes + made, " /IRT " + std::to_string(5 + i % (kThreadNotes - 1)) + " 0 R");
  return pdf.Finish();
}

const Velmora::Benchmarks::TempFile& ThreadBenchFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-threads.pdf", ThreadBenchPdf());
  return file;
}

struct ThreadBenchView {
  std::unique_ptr<Velmora::Kax::PdfDocument> document;
  std::unique_ptr<Velmora::Kax::MainDocView> view;

  ThreadBenchView() {
    Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    document = std::make_unique<Velmora::Kax::PdfDocument>(
        QString::fromStdString(ThreadBenchFile().Path().string()), QString(), nullptr);
    view.reset(Velmora::Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
    view->FinishSetUp();
  }
  ~ThreadBenchView() {
    view.reset();
    document.reset();
  }
};

// LoadPageAnnotations of the page with a fresh controller; the items and models are deleted
// outside the timing.
void BM_KaxLoadPageAnnotations500With1000Replies(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  ThreadBenchView bench;
  std::size_t items = 0;
  for (auto _ : state) {
    auto* controller = new Kax::AnnotationController(bench.view.get());
    controller->LoadPageAnnotations(1);
    state.PauseTiming();
    items = controller->GetItems().size();
    const QVector<Kax::AnnotationViewItem*> made = controller->GetItems();
    for (Kax::AnnotationViewItem* item : made) {
      Kax::Annotation* model = item->GetAnnotation();
      delete item;
      delete model;
    }
    delete controller;
    state.ResumeTiming();
  }
  if (items != std::size_t(kThreadNotes)) return state.SkipWithError("the notes' items were not made");
  state.SetItemsProcessed(state.iterations() * kThreadNotes);
}
BENCHMARK(BM_KaxLoadPageAnnotations500With1000Replies)->Unit(benchmark::kMillisecond)->UseRealTime();

// The editor of the first note: its 500 reply widgets built (and deleted with it).
void BM_KaxContentEditorLongestThread(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  ThreadBenchView bench;
  const auto models = static_cast<Kax::PdfPage*>(bench.document->GetPage(1))->GetAnnotations();
  if (models->isEmpty()) return state.SkipWithError("the notes were not found");
  Kax::Annotation* first = models->front();
  int widgets = 0;
  for (auto _ : state) {
    Kax::AnnotationContentEditorWidget editor(300, 400, first, nullptr);
    widgets = editor.GetReplayWidgets().size();
    for (Kax::AnnotationReplayWidget* widget : editor.GetReplayWidgets())
      widgets += widget->GetReplayWidgets().size();
  }
  if (widgets != kThreadFirstLevel * (1 + kThreadSecondLevel))
    return state.SkipWithError(("the thread is incomplete: " + std::to_string(widgets)).c_str());
  state.SetItemsProcessed(state.iterations() * widgets);
}
BENCHMARK(BM_KaxContentEditorLongestThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmThreadsPage(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 96 -f 1 -l 1 '" + ThreadBenchFile().Path().string() +
                                             "' /tmp/quarlin-bench-threads >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmThreadsPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
