// The DOCX, ODT and PPTX packages over 100 Writer pages (the layout benchmarks' generated text
// document): pages per second of the whole conversion (pages drawn, analysed and prepared, the
// page walk, the package written and closed). The peer is LibreOffice
// converting the same PDF to each format in the same run (its PDF import opens the file in its
// drawing program, each line a text box: a speed reference, not a layout peer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/layout/layoutbench.h"
#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/base/startup.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

constexpr int kPackagePages = 100;

Velmora::Benchmarks::WriterPagesSample& ThePackagesSample() {
  static Velmora::Benchmarks::WriterPagesSample sample("tolk-packagesbench", kPackagePages);
  return sample;
}

// One conversion into `mode`; answers its seconds.
double PackagesBenchConvert(std::int32_t mode) {
  Velmora::Benchmarks::WriterPagesSample& sample = ThePackagesSample();
  const auto start = std::chrono::steady_clock::now();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(sample.Path(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  Tolk::Options options;
  Tolk::PDF::Document document(options, pdf, 0, nullptr);
  document.SelectAllPages();
  // The engine's own steps: page preparation, the page walk, the packages.
  Tolk::PageSteps previous = Tolk::SetPageSteps(Tolk::DefaultPageSteps());
  const std::filesystem::path out = sample.Folder() / ("out." + std::to_string(mode));
  std::filesystem::remove(out);
  try {
    Tolk::PDF2Document(&document, mode, out.u16string(), nullptr);
  } catch (const Tolk::Error& e) {
    std::fprintf(stderr, "%s\n", e.ToString().c_str());
    std::abort();
  }
  Tolk::SetPageSteps(std::move(previous));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(out);
  return seconds;
}

void BM_PackagePages(benchmark::State& state, std::int32_t mode) {
  for (auto _ : state) state.SetIterationTime(PackagesBenchConvert(mode));
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPackagePages), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_PackagePages, docx, 6)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_PackagePages, odt, 19)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_PackagePages, pptx, 18)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Peer_LibreOfficePackagePages(benchmark::State& state, const char* filter, const char* format) {
  Velmora::Benchmarks::WriterPagesSample& sample = ThePackagesSample();
  const std::string folder = sample.Folder().string();
  const std::string command = "soffice --headless -env:UserInstallation=file://" + folder + "/lo-profile --infilter=" +
                              filter + " --convert-to " + format + " --outdir '" + folder + "/lo' '" + sample.Path() +
                              "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPackagePages), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Peer_LibreOfficePackagePages, docx, "writer_pdf_import", "docx")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Peer_LibreOfficePackagePages, odt, "writer_pdf_import", "odt")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Peer_LibreOfficePackagePages, pptx, "impress_pdf_import", "pptx")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
