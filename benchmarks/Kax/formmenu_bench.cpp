// A menu opened and closed while a form is shown in a main view: a generated form of 5,000
// text fields over 50 pages, each field with its own appearance stream, beside a one-page form
// of 17 such fields. The time is one opening and closing of a menu of ten entries, the event
// loop turned until the menu is shown and again until it is gone. Counter `windows`: the native
// windows the application holds meanwhile (QGuiApplication::allWindows). Run under an X server
// (QT_QPA_PLATFORM=xcb) to measure what a desktop costs; offscreen by default.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QString>
#include <QWindow>
#include <memory>
#include <string>

#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"

namespace {

// `pages` US letter pages of `perPage` text fields each, in a grid of 4 columns, every field
// merged with its widget and holding an appearance stream of its own that shows its value.
std::string MenuBenchForm(int pages, int perPage) {
  Velmora::Benchmarks::PdfWriter pdf;
  // Objects: 1 catalog, 2 page tree, 3 form, 4 font, then per page the page and, per field,
  // the field and its appearance.
  const int perPageObjects = 1 + 2 * perPage;
  const auto pageObject = [perPageObjects](int page) { return 5 + page * perPageObjects; };
  std::string kids, fields;
  for (int page = 0; page < pages; ++page) {
    kids += std::to_string(pageObject(page)) + " 0 R ";
    for (int i = 0; i < perPage; ++i) fields += std::to_string(pageObject(page) + 1 + 2 * i) + " 0 R ";
  }
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  pdf.Add("<< /Fields [" + fields + "] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 4 0 R >> >> >>");
  pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int page = 0; page < pages; ++page) {
    const std::string self = std::to_string(pageObject(page)) + " 0 R";
    std::string annots;
    for (int i = 0; i < perPage; ++i) annots += std::to_string(pageObject(page) + 1 + 2 * i) + " 0 R ";
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    for (int i = 0; i < perPage; ++i) {
      const int x = 40 + (i % 4) * 140, y = 750 - (i / 4) * 28;
      const std::string value = "P" + std::to_string(page + 1) + "F" + std::to_string(i);
      const int stream = pageObject(page) + 2 + 2 * i;
      pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + value + ") /P " + self + " /Rect [" +
              std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 130) + " " +
              std::to_string(y + 20) + "] /V (" + value + ") /DA (/Helv 10 Tf 0 g) /AP << /N " +
              std::to_string(stream) + " 0 R >> >>");
      const std::string content = "/Tx BMC BT /Helv 10 Tf 0 g 2 6 Td (" + value + ") Tj ET EMC";
      pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 130 20] /Resources << /Font << /Helv 4 0 R >> >> "
              "/Length " +
              std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
  }
  return pdf.Finish();
}

const Velmora::Benchmarks::TempFile& LargeMenuForm() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-menuform5000.pdf", MenuBenchForm(50, 100));
  return file;
}

const Velmora::Benchmarks::TempFile& SmallMenuForm() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-menuform17.pdf", MenuBenchForm(1, 17));
  return file;
}

// Turns the event loop until `done` holds, at most two seconds.
template <typename Done>
void TurnUntil(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void MenuWithFormOpen(benchmark::State& state, const Velmora::Benchmarks::TempFile& file) {
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  const QString path = QString::fromStdString(file.Path().string());
  auto document = std::make_unique<Kax::PdfDocument>(path, QString(), nullptr);
  std::unique_ptr<Kax::MainDocView> view(Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->resize(1024, 768);
  view->show();
  // Every page's field items made, and the pictures in view drawn.
  Kax::MainFormFieldsControler* form = view->GetMainFormFieldsControler();
  while (form && form->HasPendingFieldItems()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  TurnUntil([] { return false; });
  QMenu menu;
  for (int i = 0; i < 10; ++i) menu.addAction(QString("Entry %1").arg(i));
  for (auto _ : state) {
    menu.popup(QPoint(20, 20));
    TurnUntil([&] { return menu.isVisible() && menu.windowHandle() && menu.windowHandle()->isExposed(); });
    menu.hide();
    TurnUntil([&] { return !menu.isVisible(); });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  state.counters["windows"] = double(QGuiApplication::allWindows().size());
  view.reset();
  document.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_KaxMenuWithLargeFormOpen(benchmark::State& state) { MenuWithFormOpen(state, LargeMenuForm()); }
BENCHMARK(BM_KaxMenuWithLargeFormOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_KaxMenuWithSmallFormOpen(benchmark::State& state) { MenuWithFormOpen(state, SmallMenuForm()); }
BENCHMARK(BM_KaxMenuWithSmallFormOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
