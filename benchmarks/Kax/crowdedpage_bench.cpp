// A page crowded with 32,768 links, each with its own small /Rect and /URI action (a generated
// file of about 6 MB), opened in the program's window as Open... does, and edited there. A timer
// firing every 5 ms stands for the user: the longest gap between two of its turns is how long
// the window answered nothing. Measured: the time to page 1 drawn; after it, the longest gap
// until every link has its item (and a quiet second more), the time until then and the peak
// memory of the process; in the annotation editing mode, the Delete key on one link and then
// Undo, each: its longest gap and the time until the page's items are complete again. Beside
// them, pdftoppm drawing the page at 96 dpi.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/maincontroller.h"
#include "Kax/undostack.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

constexpr int kCrowdedLinks = 32768;
constexpr int kCrowdedColumns = 128;

// Objects: 1 catalog, 2 pages, 3 the page, 4 its content, then the links in rows of 128 links
// of 3.6 x 2.4 pt from the bottom left corner up.
std::string CrowdedBenchPdf() {
  Velmora::Benchmarks::PdfWriter pdf;
  std::string annots;
  annots.reserve(kCrowdedLinks * 9);
  for (int i = 0; i < kCrowdedLinks; ++i) annots += std::to_string(5 + i) + " 0 R ";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 << "
      "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Annots [" +
      annots + "] >>");
  const std::string content = "BT /F1 10 Tf 20 784 Td (Index of every entry) Tj ET";
  pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  char rect[96];
  for (int i = 0; i < kCrowdedLinks; ++i) {
    const double x = 6 + (i % kCrowdedColumns) * 4.7, y = 6 + (i / kCrowdedColumns) * 3.05;
    std::snprintf(rect, sizeof rect, "%.2f %.2f %.2f %.2f", x, y, x + 3.6, y + 2.4);
    pdf.Add(std::string("<< /Type /Annot /Subtype /Link /Rect [") + rect +
            "] /A << /Type /Action /S /URI /URI (https://www.example.org/index/entries/entry-" +
            std::to_string(i) + ".html) >> >>");
  }
  return pdf.Finish();
}

const Velmora::Benchmarks::TempFile& CrowdedBenchFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-crowded.pdf", CrowdedBenchPdf());
  return file;
}

// The process's peak resident memory so far, in MB (VmHWM).
double CrowdedPeakMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The items of page 1 that the view's controller holds.
int CrowdedPageItems(Velmora::Kax::MainDocView* view) {
  Velmora::Kax::AnnotationController* controller = view ? view->GetAnnotationController() : nullptr;
  if (!controller) return 0;
  int count = 0;
  for (Velmora::Kax::AnnotationViewItem* item : controller->GetItems())
    if (item->GetPageItem() && item->GetPageItem()->GetPageNo() == 1) ++count;
  return count;
}

// A window with the crowded file open, and the user's stand-in: a timer whose gaps between
// turns are kept with the moment each ended.
struct CrowdedWindow {
  Velmora::Kax::MainController* controller = nullptr;
  Velmora::Kax::MainDocView* view = nullptr;
  QTimer probe;
  QElapsedTimer clock;
  qint64 lastTurn = 0;
  // (end, length) of every gap longer than 10 ms, in ns of `clock`.
  std::vector<std::pair<qint64, qint64>> gaps;

  CrowdedWindow() {
    Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
    CrowdedBenchFile();
    controller = new Velmora::Kax::MainController();
    Velmora::Kax::MainWindow& window = *controller->GetMainWindow();
    window.resize(1200, 900);
    window.show();
    QObject::connect(window.GetMainTabWidget(), &Velmora::Kax::MainTabWidget::DocumentOpened,
                     [this](Velmora::Kax::MainDocView* opened) { view = opened; });
    clock.start();
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [this] { Turn(); });
    probe.start();
  }
  ~CrowdedWindow() {
    probe.stop();
    controller->GetMainWindow()->close();
    delete controller;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  qint64 Now() const { return clock.nsecsElapsed(); }
  void Turn() {
    const qint64 now = Now();
    if (now - lastTurn > 10000000) gaps.emplace_back(now, now - lastTurn);
    lastTurn = now;
  }
  // The longest gap that ended at `since` (ns) or later, in ms; the gap still open counts.
  double HeldMs(qint64 since) {
    Turn();
    qint64 longest = 0;
    for (const auto& [end, length] : gaps)
      if (end >= since) longest = std::max(longest, length);
    return longest / 1e6;
  }
  // Runs the event loop until `done` holds, or for at most `limitMs`; answers whether it held.
  // `lastCall` is when the last call into the event loop began.
  bool Spin(const std::function<bool()>& done, int limitMs = 120000) {
    QElapsedTimer spent;
    spent.start();
    while (!done()) {
      if (spent.elapsed() > limitMs) return false;
      lastCall = Now();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
  }
  qint64 lastCall = 0;
  // Runs the event loop for `ms`.
  void Settle(int ms) {
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  bool Open() {
    controller->OnOpenFilesRequested({QString::fromStdString(CrowdedBenchFile().Path().string())});
    return Spin([this] { return view && view->GetPageItem(1) && view->GetPageItem(1)->HasImage(); });
  }
};

// From Open to page 1 drawn, and from then to every link's item made. The call into the event
// loop in which the page's image came counts as after the drawing: its gaps are held after it.
void BM_KaxCrowdedPageOpens(benchmark::State& state) {
  double toPage = 0, held = 0, toItems = 0, peak = 0;
  for (auto _ : state) {
    CrowdedWindow window;
    const qint64 start = window.Now();
    if (!window.Open()) return state.SkipWithError("the page was not drawn");
    const qint64 drawn = window.lastCall;
    toPage = (drawn - start) / 1e6;
    if (!window.Spin([&] { return CrowdedPageItems(window.view) == kCrowdedLinks; }))
      return state.SkipWithError("the links' items were not made");
    toItems = (window.Now() - drawn) / 1e6;
    window.Settle(1000);
    held = window.HeldMs(drawn);
    peak = CrowdedPeakMemoryMb();
    state.SetIterationTime((window.Now() - start) / 1e9);
  }
  state.counters["to_page_ms"] = toPage;
  state.counters["held_after_page_ms"] = held;
  state.counters["page_to_items_ms"] = toItems;
  state.counters["peak_rss_mb"] = peak;
}
BENCHMARK(BM_KaxCrowdedPageOpens)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// In the annotation editing mode, the Delete key on a link in the middle of the page, then the
// Undo of that deletion; each until the page's items are complete again.
void BM_KaxCrowdedPageDeleteAndUndo(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  CrowdedWindow window;
  if (!window.Open()) return state.SkipWithError("the page was not drawn");
  if (!window.Spin([&] { return CrowdedPageItems(window.view) == kCrowdedLinks; }))
    return state.SkipWithError("the links' items were not made");
  auto* document = qobject_cast<Kax::PdfDocument*>(window.view->GetDocument());
  Kax::AnnotationController* controller = window.view->GetAnnotationController();
  if (!document || !controller) return state.SkipWithError("no document or annotation controller");
  document->SetDocumentInteractionMode(Kax::DocumentModePdfEditing, Kax::DocumentSubModeAnnotations);
  window.Settle(500);
  double deleteHeld = 0, deleteTotal = 0, undoHeld = 0, undoTotal = 0;
  for (auto _ : state) {
    // The items are made in the order of the page's Annots.
    if (controller->GetItems().size() != kCrowdedLinks) return state.SkipWithError("stray items");
    Kax::AnnotationViewItem* target = controller->GetItems().at(kCrowdedLinks / 2);
    qint64 start = window.Now();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    controller->ProcessItemKeyEvent(target, &key);
    if (!window.Spin([&] { return CrowdedPageItems(window.view) == kCrowdedLinks - 1; }))
      return state.SkipWithError("the deletion did not leave the other links");
    deleteTotal = (window.Now() - start) / 1e6;
    window.Settle(500);
    deleteHeld = window.HeldMs(start);
    if (!document->GetUndoStack()->CanUndo()) return state.SkipWithError("the deletion was not pushed");
    start = window.Now();
    document->GetUndoStack()->Undo();
    if (!window.Spin([&] { return CrowdedPageItems(window.view) == kCrowdedLinks; }))
      return state.SkipWithError("the undo did not bring the link back");
    undoTotal = (window.Now() - start) / 1e6;
    window.Settle(500);
    undoHeld = window.HeldMs(start);
    state.SetIterationTime((deleteTotal + undoTotal) / 1e3);
  }
  state.counters["delete_held_ms"] = deleteHeld;
  state.counters["delete_items_ms"] = deleteTotal;
  state.counters["undo_held_ms"] = undoHeld;
  state.counters["undo_items_ms"] = undoTotal;
  state.counters["peak_rss_mb"] = CrowdedPeakMemoryMb();
}
BENCHMARK(BM_KaxCrowdedPageDeleteAndUndo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PdftoppmCrowdedPage(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 96 -f 1 -l 1 '" + CrowdedBenchFile().Path().string() +
                                             "' /tmp/quarlin-bench-crowded >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmCrowdedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
