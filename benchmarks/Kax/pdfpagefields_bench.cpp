// A PDF page's form fields and annotations as the editors reach them: RenderFormFields of a page
// with 200 text fields at 150 %, of a page with 500 text fields at 100 % and 200 % (pdftoppm at
// 72 and 144 dpi beside them), the pointer moving over that 500-field page in the main view in
// the form-field editing sub-mode, and GetAnnotations of a page with 500 annotations (the models
// built and deleted), each beside pdftoppm drawing the same page at 150 % (108 dpi); and the
// models and scene items of a page of 32,768 links each tagged by a structure element, as the
// page shows, beside pdftoppm drawing that page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include <QGraphicsScene>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/limits.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

constexpr int kBenchFields = 200;
constexpr int kBenchAnnotations = 500;
constexpr int kBenchManyFields = 500;

// A US letter page with `count` annotations: squares, sticky notes, links and free text in turn.
std::string BenchAnnotationsPdf(int count) {
  static const char* const kinds[] = {"/Square /C [1 0 0]", "/Text /Contents (note)", "/Link /Border [0 0 1]",
                                      "/FreeText /DA (/Helv 9 Tf 0 g) /Contents (text) /RD [1 1 1 1]"};
  Velmora::Benchmarks::PdfWriter pdf;
  std::string annots;
  for (int i = 0; i < count; ++i) annots += std::to_string(4 + i) + " 0 R ";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  for (int i = 0; i < count; ++i) {
    const int x = 10 + (i % 25) * 24, y = 780 - (i / 25) * 38;
    pdf.Add("<< /Type /Annot /Subtype " + std::string(kinds[i % 4]) + " /P 3 0 R /Rect [" +
            std::to_string(x) + " " + std::to_string(y - 30) + " " + std::to_string(x + 20) + " " +
            std::to_string(y) + "] >>");
  }
  return pdf.Finish();
}

const Velmora::Benchmarks::TempFile& BenchFieldsFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-fields.pdf",
                                                  Velmora::Benchmarks::PdfOfTextFields(kBenchFields));
  return file;
}

const Velmora::Benchmarks::TempFile& BenchManyFieldsFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-fields500.pdf",
                                                  Velmora::Benchmarks::PdfOfTextFields(kBenchManyFields));
  return file;
}

constexpr int kBenchTaggedLinks = 32768;

const Velmora::Benchmarks::TempFile& BenchTaggedLinksFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-taggedlinks.pdf",
                                                  Velmora::Benchmarks::PdfOfTaggedLinks(kBenchTaggedLinks));
  return file;
}

const Velmora::Benchmarks::TempFile& BenchAnnotationsFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-annotations.pdf",
                                                  BenchAnnotationsPdf(kBenchAnnotations));
  return file;
}

std::unique_ptr<Velmora::Kax::PdfDocument> BenchOpen(const Velmora::Benchmarks::TempFile& file) {
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  return std::make_unique<Velmora::Kax::PdfDocument>(QString::fromStdString(file.Path().string()), QString(),
                                                     nullptr);
}

// As the render thread calls it: under the document lock, at 150 % of 72 dpi.
void BM_KaxRenderFormFields200(benchmark::State& state) {
  const auto document = BenchOpen(BenchFieldsFile());
  auto* page = static_cast<Velmora::Kax::PdfPage*>(document->GetPage(1));
  if (page->GetNumberOfFormFields() != kBenchFields) return state.SkipWithError("the fields were not found");
  for (auto _ : state) {
    Velmora::Kax::LockableGuard guard(document.get());
    page->RenderFormFields(1.5, 1.5, 1.5, 918, 1188);
  }
  state.SetItemsProcessed(state.iterations() * kBenchFields);
}
BENCHMARK(BM_KaxRenderFormFields200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every field's three appearance images at the zoom given in percent, as the render thread
// draws them with a page render whose zoom changed.
void BM_KaxRenderFormFields500(benchmark::State& state) {
  const auto document = BenchOpen(BenchManyFieldsFile());
  auto* page = static_cast<Velmora::Kax::PdfPage*>(document->GetPage(1));
  if (page->GetNumberOfFormFields() != kBenchManyFields) return state.SkipWithError("the fields were not found");
  const double zoom = state.range(0) / 100.0;
  for (auto _ : state) {
    Velmora::Kax::LockableGuard guard(document.get());
    page->RenderFormFields(zoom, 1.0, 1.0, int(612 * zoom), int(792 * zoom));
  }
  state.SetItemsProcessed(state.iterations() * kBenchManyFields);
}
BENCHMARK(BM_KaxRenderFormFields500)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmFields500Page(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r " + std::to_string(72 * state.range(0) / 100) +
                                             " -f 1 -l 1 '" + BenchManyFieldsFile().Path().string() +
                                             "' /tmp/quarlin-bench-fields500 >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmFields500Page)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// One pointer move over the 500-field page in the form-field editing sub-mode, through the
// view's viewport: the scene finds the drag frame under the pointer, the frame its handle zone
// and cursor, the hover borders entered and left change, and the events are then processed so
// that the viewport repaints before the next move. With argument 0 the pointer jumps from field
// centre to field centre, so that every move leaves one field and enters another; otherwise it
// sweeps the field grid row by row in steps of that many pixels, crossing frames, gaps, edges
// and handles, and only the moves that change field repaint.
void BM_KaxFormFieldsHoverMove500(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  auto document = std::make_unique<Kax::PdfDocument>(
      QString::fromStdString(BenchManyFieldsFile().Path().string()), QString(), nullptr);
  std::unique_ptr<Kax::MainDocView> view(Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->FinishSetUp();
  view->resize(1000, 1100);
  view->show();
  Kax::MainDocViewPageItem* item = view->GetPageItem(1);
  while (!item->HasImage()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  document->SetDocumentInteractionMode(Kax::DocumentModePdfEditing, Kax::DocumentSubModeFormFields);
  QCoreApplication::processEvents();
  Kax::FormFieldsControler* fields = item->GetFormFieldsControler();
  if (!fields || fields->GetItemCount() != kBenchManyFields)
    return state.SkipWithError("the fields' items were not made");

  // The field grid in the viewport, brought into sight.
  QRectF grid;
  for (quint32 index = 0; index < quint32(kBenchManyFields); ++index) {
    const Kax::FormFieldsPrediction* frame = fields->GetFrame(index);
    if (!frame) return state.SkipWithError("a field has no drag frame");
    grid |= frame->mapToScene(frame->rect()).boundingRect();
  }
  QGraphicsView* graphics = view->GetGraphicsView();
  graphics->centerOn(grid.center());
  QCoreApplication::processEvents();
  QWidget* viewport = graphics->viewport();
  const QRect sweep = graphics->mapFromScene(grid).boundingRect() & viewport->rect();
  std::vector<QPoint> points;
  const int step = int(state.range(0));
  if (step > 0) {
    for (int y = sweep.top(); y <= sweep.bottom(); y += step)
      for (int x = sweep.left(); x <= sweep.right(); x += step) points.emplace_back(x, y);
  } else {
    for (quint32 index = 0; index < quint32(kBenchManyFields); ++index) {
      const Kax::FormFieldsPrediction* frame = fields->GetFrame(index);
      const QPoint centre = graphics->mapFromScene(frame->mapToScene(frame->rect().center()));
      if (viewport->rect().contains(centre)) points.push_back(centre);
    }
  }
  if (points.size() < std::size_t(kBenchManyFields)) return state.SkipWithError("the field grid is not in sight");

  PaintCounter counter;
  viewport->installEventFilter(&counter);
  std::size_t next = 0;
  for (auto _ : state) {
    const QPointF at = points[next];
    next = (next + 1) % points.size();
    QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(viewport, &event);
    QCoreApplication::processEvents();
  }
  viewport->removeEventFilter(&counter);
  if (counter.paints == 0) return state.SkipWithError("the viewport was never repainted");
  state.counters["paints/event"] = double(counter.paints) / double(state.iterations());
  state.counters["sweep points"] = double(points.size());
  view.reset();
  document.reset();
}
BENCHMARK(BM_KaxFormFieldsHoverMove500)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KaxGetAnnotations500(benchmark::State& state) {
  const auto document = BenchOpen(BenchAnnotationsFile());
  auto* page = static_cast<Velmora::Kax::PdfPage*>(document->GetPage(1));
  if (page->GetAnnotations()->size() != kBenchAnnotations)
    return state.SkipWithError("the annotations were not found");
  for (auto _ : state) {
    const auto models = page->GetAnnotations();
    qDeleteAll(*models);
  }
  state.SetItemsProcessed(state.iterations() * kBenchAnnotations);
}
BENCHMARK(BM_KaxGetAnnotations500)->Unit(benchmark::kMillisecond)->UseRealTime();

// Makes the annotation models of page 1 of `file` and a scene item for each, over a page item
// at 150 %, once an iteration; `expected` items or the run fails with `missing`. The items go
// within the timing front to back, or (`untimedRemoval`) outside it, last first.
template <class File>
void TimeAnnotationItems(benchmark::State& state, const File& file, std::size_t expected, const char* missing,
                         bool untimedRemoval) {
  const auto document = BenchOpen(file);
  auto* page = static_cast<Velmora::Kax::PdfPage*>(document->GetPage(1));
  QGraphicsScene scene;
  auto* pageItem = new Velmora::Kax::MainDocViewPageItem(page, nullptr);
  scene.addItem(pageItem);
  pageItem->setScale(1.5);
  QGraphicsItem* layer = pageItem->GetLayerItem(Velmora::Kax::MainDocViewPageItem::AnnotationLayer);
  for (auto _ : state) {
    const auto models = page->GetAnnotations();
    std::vector<Velmora::Kax::AnnotationViewItem*> items;
    for (Velmora::Kax::Annotation* model : *models)
      items.push_back(new Velmora::Kax::AnnotationViewItem(model, pageItem, layer));
    if (untimedRemoval) state.PauseTiming();
    if (items.size() != expected) return state.SkipWithError(missing);
    if (untimedRemoval) {
      for (auto item = items.rbegin(); item != items.rend(); ++item) delete *item;
    } else {
      qDeleteAll(items);
    }
    qDeleteAll(*models);
    if (untimedRemoval) state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(expected));
}

// The editors' load of a page: one model and one scene item per annotation (each item reads
// its model's rectangle, colour and review state), all deleted again.
void BM_KaxAnnotationItems500(benchmark::State& state) {
  TimeAnnotationItems(state, BenchAnnotationsFile(), kBenchAnnotations, "the annotations were not found", false);
}
BENCHMARK(BM_KaxAnnotationItems500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same load of the page of 32,768 tagged links as the page shows: the models and the
// items made. The items go untimed, last first (a scene item leaving its parent's list of
// children moves those behind it).
void BM_KaxAnnotationItemsTaggedLinks(benchmark::State& state) {
  TimeAnnotationItems(state, BenchTaggedLinksFile(), kBenchTaggedLinks, "the links were not found", true);
}
BENCHMARK(BM_KaxAnnotationItemsTaggedLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdftoppmTaggedLinksPage150(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 108 -f 1 -l 1 '" +
                                             BenchTaggedLinksFile().Path().string() +
                                             "' /tmp/quarlin-bench-taggedlinks >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmTaggedLinksPage150)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest squiggle drawn as a saw-tooth: just under the element cap.
void BM_KaxSquigglyAtCap(benchmark::State& state) {
  const double length = double(Velmora::Kax::Limits::kMaxAnnotationPathElements - 1);  // step 2: one per unit
  for (auto _ : state) {
    const QPainterPath path =
        Velmora::Kax::Annotations::GetSquigglyLinePath(QPointF(0, 0), QPointF(length, 0), 2, 1);
    benchmark::DoNotOptimize(path.elementCount());
  }
  state.SetItemsProcessed(state.iterations() * Velmora::Kax::Limits::kMaxAnnotationPathElements);
}
BENCHMARK(BM_KaxSquigglyAtCap)->Unit(benchmark::kMillisecond)->UseRealTime();

// pikepdf reading every annotation's rectangle and colour of the same page, a whole process.
void BM_PikepdfAnnotations500(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "/usr/bin/python3 -c 'import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "n=[(list(a.Rect),a.get(\"/C\")) for a in p.pages[0].Annots]' '" +
                                             BenchAnnotationsFile().Path().string() + "'");
}
BENCHMARK(BM_PikepdfAnnotations500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmFieldsPage150(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 108 -f 1 -l 1 '" + BenchFieldsFile().Path().string() +
                                             "' /tmp/quarlin-bench-fields >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmFieldsPage150)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmAnnotationsPage150(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 108 -f 1 -l 1 '" +
                                             BenchAnnotationsFile().Path().string() +
                                             "' /tmp/quarlin-bench-annotations >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmAnnotationsPage150)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
