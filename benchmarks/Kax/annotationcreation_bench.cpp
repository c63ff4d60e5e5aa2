// Drawing a new ink annotation with the pencil tool: a stroke of 10,000 mouse moves over a
// letter page, timed from the first move to the new item selected (the release pushes the
// command, which writes the annotation, reloads the page's items and selects the new one),
// beside pdftoppm drawing the page saved with such a stroke at 96 dpi.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsSceneMouseEvent>
#include <QString>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "Kax/undostack.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

namespace Kax = Velmora::Kax;

constexpr int kPencilMoves = 10000;

// A view of a scratch copy of letter.pdf in the annotation editing sub-mode, pencil chosen.
struct PencilBenchView {
  std::string path;
  std::unique_ptr<Kax::PdfDocument> document;
  std::unique_ptr<Kax::MainDocView> view;
  Kax::AnnotationController* controller = nullptr;
  Kax::MainDocViewPageItem* page = nullptr;

  explicit PencilBenchView(const std::string& name)
      : path((std::filesystem::temp_directory_path() / name).string()) {
    Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    std::filesystem::copy_file(std::string(QUARLIN_TEST_DATA_DIR) + "/kax/letter.pdf", path,
                               std::filesystem::copy_options::overwrite_existing);
    document = std::make_unique<Kax::PdfDocument>(QString::fromStdString(path), QString(), nullptr);
    view.reset(Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
    view->FinishSetUp();
    document->SetDocumentInteractionMode(Kax::DocumentModePdfEditing, Kax::DocumentSubModeAnnotations);
    controller = view->GetAnnotationController();
    page = view->GetPageItem(1);
    if (!controller || !page) return;
    if (!controller->IsPageLoaded(1)) controller->LoadPageAnnotations(1);
    controller->SetTool(Kax::AnnotationToolPencil);
  }
  ~PencilBenchView() {
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    document.reset();
    std::filesystem::remove(path);
  }
  bool Ready() const { return controller && page && page->GetAnnotationMouseHandler()->GetTool(); }

  // The stroke's points in page item coordinates: a Lissajous curve over the page, each point
  // a few units from the one before.
  std::vector<QPointF> Points() const {
    const QRectF box = page->boundingRect();
    std::vector<QPointF> points;
    points.reserve(kPencilMoves + 1);
    for (int i = 0; i <= kPencilMoves; ++i)
      points.emplace_back(box.center().x() + 0.4 * box.width() * std::sin(i * 0.01),
                          box.center().y() + 0.4 * box.height() * std::sin(i * 0.0137));
    return points;
  }
  void Send(QEvent::Type type, QPointF at) {
    QGraphicsSceneMouseEvent event(type);
    event.setPos(at);
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::MouseButtons(Qt::NoButton)
                                                               : Qt::MouseButtons(Qt::LeftButton));
    Kax::AnnotationPageItemMouseHandler* handler = page->GetAnnotationMouseHandler();
    if (type == QEvent::GraphicsSceneMousePress)
      handler->OnMousePress(&event);
    else if (type == QEvent::GraphicsSceneMouseMove)
      handler->OnMouseMove(&event);
    else
      handler->OnMouseRelease(&event);
  }
  // True when the selection is one new ink item.
  bool InkSelected() const {
    const QVector<Kax::AnnotationViewItem*> selected = controller->GetSelection();
    return selected.size() == 1 && selected[0]->GetAnnotation()->GetType() == Kax::AnnotationInk;
  }
};

void BM_KaxPencilStroke10000Moves(benchmark::State& state) {
  PencilBenchView bench("quarlin-bench-pencil.pdf");
  if (!bench.Ready()) return state.SkipWithError("no pencil tool on the page");
  const std::vector<QPointF> points = bench.Points();
  Kax::UndoStack* stack = bench.document->GetUndoStack();
  bool selected = true;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Send(QEvent::GraphicsSceneMousePress, points.front());
    state.ResumeTiming();
    for (std::size_t i = 1; i < points.size(); ++i) bench.Send(QEvent::GraphicsSceneMouseMove, points[i]);
    bench.Send(QEvent::GraphicsSceneMouseRelease, points.back());
    state.PauseTiming();
    selected = selected && bench.InkSelected();
    stack->Undo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  if (!selected) return state.SkipWithError("the stroke did not end in a selected ink item");
  state.SetItemsProcessed(state.iterations() * kPencilMoves);
}
BENCHMARK(BM_KaxPencilStroke10000Moves)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page with one such stroke, saved once per process; empty when that failed.
const std::string& PencilBenchSavedPage() {
  static const std::string saved = [] {
    const std::string out = (std::filesystem::temp_directory_path() / "quarlin-bench-pencil-saved.pdf").string();
    PencilBenchView bench("quarlin-bench-pencil-source.pdf");
    if (!bench.Ready()) return std::string();
    const std::vector<QPointF> points = bench.Points();
    bench.Send(QEvent::GraphicsSceneMousePress, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) bench.Send(QEvent::GraphicsSceneMouseMove, points[i]);
    bench.Send(QEvent::GraphicsSceneMouseRelease, points.back());
    if (!bench.InkSelected()) return std::string();
    Kax::Error error;
    bench.document->SaveTo(QString::fromStdString(out), &error);
    return error.IsEmpty() ? out : std::string();
  }();
  return saved;
}

void BM_PdftoppmPencilPage(benchmark::State& state) {
  const std::string& saved = PencilBenchSavedPage();
  if (saved.empty()) return state.SkipWithError("the page with the stroke was not saved");
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 96 -f 1 -l 1 '" + saved +
                                             "' /tmp/quarlin-bench-pencil >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmPencilPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
