// The list box, push button, radio button and text field models drawing their three
// appearance images: a letter page of 500 fields of one kind at 150 %, each model's Render
// under the document lock, beside pdftoppm drawing the same page at 108 dpi.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>
#include <QVector>
#include <memory>
#include <string>
#include <vector>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/Kax/kindfieldspdf.h"
#include "benchmarks/common/benchpdf.h"
#include "pdf/error.h"

namespace {

constexpr int kKindFields = 500;

const Velmora::Benchmarks::TempFile& KindFieldsFile(int kind) {
  static const std::vector<std::unique_ptr<Velmora::Benchmarks::TempFile>> files = [] {
    std::vector<std::unique_ptr<Velmora::Benchmarks::TempFile>> out;
    for (int k = 0; k < 4; ++k)
      out.push_back(std::make_unique<Velmora::Benchmarks::TempFile>(
          "quarlin-bench-kind" + std::to_string(k) + ".pdf",
          Velmora::Benchmarks::KindFieldsPdf(k, kKindFields)));
    return out;
  }();
  return *files.at(std::size_t(kind));
}

// Argument: 0 text, 1 list box, 2 push button, 3 radio button. The models are made once; each
// iteration draws every field's three images at 150 %.
void BM_KaxFieldKindsRender500(benchmark::State& state) {
  namespace Kax = Velmora::Kax;
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  const int kind = int(state.range(0));
  const auto document = std::make_unique<Kax::PdfDocument>(
      QString::fromStdString(KindFieldsFile(kind).Path().string()), QString(), nullptr);
  auto* page = static_cast<Kax::PdfPage*>(document->GetPage(1));
  if (page->GetNumberOfFormFields() != kKindFields) return state.SkipWithError("the fields were not found");
  std::vector<std::shared_ptr<Kax::AcroFormField>> models;
  for (int i = 0; i < kKindFields; ++i) models.push_back(page->GetFormField(i));
  static constexpr int kTypes[] = {Kax::AcroFormField::FormFieldText, Kax::AcroFormField::FormFieldListBox,
                                   Kax::AcroFormField::FormFieldPushButton,
                                   Kax::AcroFormField::FormFieldRadioButton};
  if (!models.front() || models.front()->GetType() != kTypes[kind])
    return state.SkipWithError("wrong field kind");
  try {
    for (auto _ : state) {
      Kax::LockableGuard guard(document.get());
      for (const auto& model : models) {
        QVector<QImage> images(3);
        model->Render(1.5, 1, 1, &images);
        benchmark::DoNotOptimize(images[0].constBits());
      }
    }
  } catch (const Velmora::Mosk::Error& error) {
    return state.SkipWithError(error.ToString().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kKindFields);
}
BENCHMARK(BM_KaxFieldKindsRender500)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmFieldKinds500(benchmark::State& state) {
  Velmora::Benchmarks::RunCommand(state, "pdftoppm -r 108 '" +
                                             KindFieldsFile(int(state.range(0))).Path().string() +
                                             "' /tmp/quarlin-bench-kind >/dev/null 2>&1");
}
BENCHMARK(BM_PdftoppmFieldKinds500)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
