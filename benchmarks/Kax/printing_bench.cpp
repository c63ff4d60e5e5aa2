// Printing 50 pages of the generated 500-page PDF (the five pages of tests/data/kax/pages.pdf
// a hundred times) into a PDF file at 300 dpi through the two print threads, in pages a
// second, beside poppler's pdftoppm drawing the same pages at 300 dpi into JPEG files (a
// quick encoding, so that the drawing dominates, as it does in printing). The same for a
// 50-page form of 20 text fields a page, filled in the program (values pending, drawn over
// each page), beside pdftoppm drawing the fields' stored appearances.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QPrinter>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kax/Options/optionsfrontend.h"
#include "Kax/Printing/printcontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "benchmarks/Kax/kaxbench.h"
#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/page.h"
#include "pdf/dal/text.h"

namespace {

constexpr int kPrintBenchPages = 50;
constexpr int kPrintBenchFields = 20;

// Letter pages of a line of text and 20 text fields each, in two columns, every field merged
// with its widget and showing its value in a stored appearance.
std::string PrintBenchFormPdf() {
  Velmora::Benchmarks::PdfWriter pdf;
  const std::string helv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const int fieldsFrom = 5 + 2 * kPrintBenchPages;
  std::string kids, fields;
  for (int p = 0; p < kPrintBenchPages; ++p) kids += std::to_string(5 + 2 * p) + " 0 R ";
  for (int f = 0; f < kPrintBenchPages * kPrintBenchFields; ++f) fields += std::to_string(fieldsFrom + 2 * f) + " 0 R ";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPrintBenchPages) + " >>");
  pdf.Add("<< /Fields [" + fields + "] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 4 0 R >> >> >>");
  pdf.Add(helv);
  const std::string content = "BT /Helv 14 Tf 72 740 Td (Application form) Tj ET";
  for (int p = 0; p < kPrintBenchPages; ++p) {
    std::string annots;
    for (int f = 0; f < kPrintBenchFields; ++f)
      annots += std::to_string(fieldsFrom + 2 * (p * kPrintBenchFields + f)) + " 0 R ";
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /Helv 4 0 R >> >> "
            "/Contents " + std::to_string(6 + 2 * p) + " 0 R /Annots [" + annots + "] >>");
    pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  for (int p = 0; p < kPrintBenchPages; ++p) {
    for (int f = 0; f < kPrintBenchFields; ++f) {
      const int number = fieldsFrom + 2 * (p * kPrintBenchFields + f);
      const int x = 72 + (f % 2) * 240, y = 680 - (f / 2) * 60;
      const std::string value = "Stored " + std::to_string(f);
      const std::string look = "/Tx BMC q 0 0 200 20 re S BT /Helv 10 Tf 0 g 2 6 Td (" + value + ") Tj ET Q EMC";
      pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (P" + std::to_string(p) + "F" + std::to_string(f) +
              ") /F 4 /P " + std::to_string(5 + 2 * p) + " 0 R /Rect [" + std::to_string(x) + " " + std::to_string(y) +
              " " + std::to_string(x + 200) + " " + std::to_string(y + 20) + "] /DA (/Helv 10 Tf 0 g) /V (" + value +
              ") /AP << /N " + std::to_string(number + 1) + " 0 R >> >>");
      pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv 4 0 R >> >> "
              "/Length " + std::to_string(look.size()) + " >>\nstream\n" + look + "\nendstream");
    }
  }
  return pdf.Finish();
}

const Velmora::Benchmarks::TempFile& PrintBenchFormFile() {
  static const Velmora::Benchmarks::TempFile file("quarlin-bench-print-form.pdf", PrintBenchFormPdf());
  return file;
}

// Prints pages 1 to kPrintBenchPages of `view` into a PDF file at 300 dpi, once per iteration.
void PrintBenchRun(benchmark::State& state, Velmora::Kax::BasicDocView& view) {
  Velmora::Kax::OptionsFrontend::Instance().SetPrintPaperSize(QPageSize(QPageSize::Letter));
  Velmora::Kax::PrintController controller;
  const QString output =
      QString::fromStdString((std::filesystem::temp_directory_path() / "quarlin-bench-print.pdf").string());
  controller.SetPrintDialogStep([&](QPrinter* printer, Velmora::Kax::BasicDocView*, quint32* first, quint32* last) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(output);
    printer->setResolution(300);
    *first = 1;
    *last = kPrintBenchPages;
    return true;
  });
  for (auto _ : state) {
    QEventLoop loop;
    QObject::connect(&controller, &Velmora::Kax::PrintController::PrintJobFinished, &loop, &QEventLoop::quit);
    controller.PrintView(&view);
    loop.exec();
  }
  state.SetItemsProcessed(state.iterations() * kPrintBenchPages);
}

// pdftoppm drawing pages 1 to kPrintBenchPages of `file` at 300 dpi into JPEG files.
void PrintBenchPdftoppm(benchmark::State& state, const std::string& file) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarlin-bench-pdftoppm";
  std::filesystem::create_directories(folder);
  const std::string out = (folder / "page").string();
  const std::string command = "pdftoppm -jpeg -r 300 -f 1 -l " + std::to_string(kPrintBenchPages) + " '" + file +
                              "' '" + out + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftoppm failed");
  }
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * kPrintBenchPages);
}

void BM_KaxPrintPagesAt300Dpi(benchmark::State& state) {
  const std::string& file = Velmora::Benchmarks::KaxBench500Pages();
  if (file.empty()) return state.SkipWithError("qpdf failed");
  Velmora::Kax::PdfDocument document(QString::fromStdString(file), QString(), nullptr);
  Velmora::Kax::MainDocView view(&document, nullptr);
  PrintBenchRun(state, view);
}
BENCHMARK(BM_KaxPrintPagesAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmPagesAt300Dpi(benchmark::State& state) {
  const std::string& file = Velmora::Benchmarks::KaxBench500Pages();
  if (file.empty()) return state.SkipWithError("qpdf failed");
  PrintBenchPdftoppm(state, file);
}
BENCHMARK(BM_PdftoppmPagesAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KaxPrintFilledFormAt300Dpi(benchmark::State& state) {
  Velmora::Benchmarks::KaxBench500Pages();  // the application and the libraries
  Velmora::Kax::PdfDocument document(QString::fromStdString(PrintBenchFormFile().Path().string()), QString(),
                                     nullptr);
  // Every field filled as the program fills it: the value waits for the next save.
  for (quint32 number = 1; number <= kPrintBenchPages; ++number) {
    auto* page = static_cast<Velmora::Kax::PdfPage*>(document.GetPage(number));
    Velmora::Kax::LockableGuard guard(&document);
    const auto& library = page->GetLibraryPage();
    const std::uint32_t count = library->GetNumberOfFormFields();
    if (count != kPrintBenchFields) return state.SkipWithError("the fields were not found");
    for (std::uint32_t index = 0; index < count; ++index) {
      const auto text = std::dynamic_pointer_cast<Velmora::Mosk::DAL::Text>(library->GetFormField(index));
      if (!text) return state.SkipWithError("a field is not a text field");
      text->SetValue(u"Filled value " + Velmora::Mosk::WString(1, char16_t(u'A' + index)));
    }
  }
  Velmora::Kax::MainDocView view(&document, nullptr);
  PrintBenchRun(state, view);
}
BENCHMARK(BM_KaxPrintFilledFormAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdftoppmFormAt300Dpi(benchmark::State& state) {
  PrintBenchPdftoppm(state, PrintBenchFormFile().Path().string());
}
BENCHMARK(BM_PdftoppmFormAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
