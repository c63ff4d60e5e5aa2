// Typing a word into one text field of a letter page of 500 text fields shown in a main view,
// until the field's new image shows: the keys reach the field's line edit, the focus leaves, the
// value goes into the field and its three images are rendered again. Beside it, pdftoppm
// drawing the same page at 108 dpi.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QString>
#include <memory>
#include <string>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/lineeditformfieldwidget.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/texteditformfielditem.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/Kax/kindfieldspdf.h"
#include "benchmarks/common/benchpdf.h"

namespace {

constexpr int kTypingFields = 500;

const Velmora::Benchmarks::TempFile& TypingFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-typing.pdf",
                                                  Velmora::Benchmarks::KindFieldsPdf(0, kTypingFields));
  return file;
}

// Each iteration types a new word into field 250 and leaves it.
void BM_KaxTypeIntoTextField500(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  auto document = std::make_unique<Kax::PdfDocument>(QString::fromStdString(TypingFile().Path().string()),
                                                     QString(), nullptr);
  std::unique_ptr<Kax::MainDocView> view(
      Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  view->FinishSetUp();
  view->resize(900, 700);
  view->show();
  // Filling: the field items take the focus and the keys.
  document->SetDocumentInteractionMode(Kax::DocumentModeConversion, Kax::DocumentSubModeConversion);
  Kax::FormFieldsControler* fields = view->GetPageItem(1)->GetFormFieldsControler();
  if (!fields || fields->GetItemCount() != kTypingFields)
    return state.SkipWithError("the field items were not made");
  auto* item = qobject_cast<Kax::TextEditFormFieldItem*>(fields->GetItem(kTypingFields / 2));
  if (!item || !item->GetLineEdit()) return state.SkipWithError("no text field item");
  QGraphicsScene* scene = view->GetGraphicsView()->scene();
  // No window is active offscreen: the scene is activated so that items take the focus.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(scene, &activate);
  int round = 0;
  for (auto _ : state) {
    const QImage before = item->GetBackground()->GetShownImage();
    item->setFocus(Qt::MouseFocusReason);
    item->GetLineEdit()->selectAll();
    const QString word = QString("word%1").arg(++round);
    for (const QChar c : word) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(item->GetLineEdit(), &press);
    }
    scene->setFocusItem(nullptr, Qt::TabFocusReason);
    if (item->GetTextField()->GetValue() != word)
      return state.SkipWithError("the typed word was not written");
    benchmark::DoNotOptimize(item->GetBackground()->GetShownImage().constBits());
    benchmark::DoNotOptimize(before.constBits());
  }
  view.reset();
  document.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_KaxTypeIntoTextField500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmTypingPage(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 108 '" + TypingFile().Path().string() +
                                             "' /tmp/quarlin-bench-typing >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmTypingPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
