// The PDF page drawer: the analysis walk of a page of 10^6 operators (operators per second),
// beside pdftotext reading the same page; and picture drawings at 150 dpi of a Writer page,
// beside pdftoppm drawing it at the same resolution and, when the tests are built, beside the
// library's renderer alone (pdfrender, which also writes the PNG file).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/writers/imageconverter.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

// Times page drawing against command-line tools on the same input. The first call of Sample()
// creates a private folder, starts the PDF library and writes a synthetic page there; Build then
// wraps a path in a document whose page drawer the benchmarks call. Callers take their path from
// Sample(), which is what has the library running before a document is opened. The peers run a
// shell command per iteration, so process start is part of their time. kOperators has to stay a
// multiple of 10, since LongPage writes whole rounds of ten and the analysis walk checks the exact
// count.
constexpr int kOperators = 1000000;

// A one-page file whose content repeats a mix of state, path and painting operators.
std::string LongPage() {
  // Each round opens with q and closes with Q, so the shifted matrix and the line width don't
  // carry over and the state stack never gets more than one level deep.
  std::string content;
  // 10 operators a round.
  for (int i = 0; i < kOperators / 10; ++i) content += "q 1 0 0 1 1 1 cm 0.5 w 0 0 m 10 10 l h S 0 0 5 5 re f Q ";
  // The order matters: the bodies refer to each other as objects 2, 3 and 4, which are their
  // places in this list counted from 1.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  return Velmora::Benchmarks::PdfOf(objects);
}

class DrawerSample {
 public:
  DrawerSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-drawbench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern has to be a writable string and
    // holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    longPage_ = (folder_ / "operators.pdf").string();
    std::ofstream(longPage_, std::ios::binary) << LongPage();
  }
  // The library is shut down before its folder is deleted, and the error_code overload keeps a
  // failed removal from throwing out of a destructor.
  ~DrawerSample() {
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& LongPagePath() const { return longPage_; }
  std::string WriterPagePath() const { return std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/writer-dense.pdf"; }

 private:
  std::filesystem::path folder_;
  std::string longPage_;
};

DrawerSample& Sample() {
  static DrawerSample sample;
  return sample;
}

std::unique_ptr<Velmora::Tolk::PDF::Document> Build(const std::string& path) {
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true), nullptr,
                                                   Mosk::DAL::DocumentOptions{});
  return std::make_unique<Velmora::Tolk::PDF::Document>(Velmora::Tolk::Options(), pdf, 0, nullptr);
}

void BM_AnalysisWalk(benchmark::State& state) {
  const auto document = Build(Sample().LongPagePath());
  Velmora::Tolk::PDF::Draw& draw = *document->GetPDFDrawer();
  // The operator list is parsed once and held while the page is analysed; each round walks it.
  document->GetPage(1)->CreateTokenizer();
  for (auto _ : state) {
    // Drops the tokenizer left by the previous round, so tokens don't pile up from one round to
    // the next.
    document->GetPage(1)->tokenizer.reset();
    draw.DrawThePage(1, 1, false, true, false, 1, nullptr);
    if (draw.GetOperatorCount() != kOperators) state.SkipWithError("operator count");
  }
  // kIsRate divides the total by the elapsed time: 20 iterations in one second give 20 * 1000000,
  // or 2e7 operators per second.
  state.counters["operators_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kOperators, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// Parsing included: a new document each round, as pdftotext opens the file each time.
void BM_ParseAndAnalysisWalk(benchmark::State& state) {
  for (auto _ : state) {
    const auto document = Build(Sample().LongPagePath());
    document->GetPDFDrawer()->DrawThePage(1, 1, false, true, false, 1, nullptr);
  }
  state.counters["operators_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kOperators, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndAnalysisWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_pdftotextOperators(benchmark::State& state) {
  const std::string command = "pdftotext '" + Sample().LongPagePath() + "' /dev/null";
  for (auto _ : state) {
    // A missing tool also gives a nonzero status from the shell, so it is reported as an error and
    // not as a very fast run.
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  state.counters["operators_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kOperators, benchmark::Counter::kIsRate);
}
// Wall time is needed here because the work happens in a child process, whose CPU time isn't
// counted as this process's own.
BENCHMARK(BM_Peer_pdftotextOperators)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureDrawing150(benchmark::State& state) {
  const auto document = Build(Sample().WriterPagePath());
  Velmora::Tolk::PDF::Draw& draw = *document->GetPDFDrawer();
  for (auto _ : state) {
    // Differs from the analysis walk in the second and fourth arguments, 2 and false here against
    // 1 and true there, and the returned picture is used.
    const auto picture = draw.DrawThePage(1, 2, false, false, false, 1, nullptr);
    if (!picture || picture->GetWidth() <= 0) state.SkipWithError("no picture");
  }
}
BENCHMARK(BM_PictureDrawing150)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_pdftoppm150(benchmark::State& state) {
  // -f 1 -l 1 limits the tool to the first page, the one DrawThePage draws above.
  const std::string command = "pdftoppm -r 150 -f 1 -l 1 '" + Sample().WriterPagePath() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
  }
}
BENCHMARK(BM_Peer_pdftoppm150)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QUARLIN_PDFRENDER
void BM_Peer_pdfrender150(benchmark::State& state) {
  const std::string root = (std::filesystem::temp_directory_path() / "tolk-drawbench-pdfrender").string();
  const std::string command =
      std::string("'") + QUARLIN_PDFRENDER + "' -r 150 '" + Sample().WriterPagePath() + "' '" + root + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdfrender failed");
  }
  std::error_code ec;
  // Each iteration writes to the same name, so one removal after the timed loop is enough.
  std::filesystem::remove(root + "-1.png", ec);
}
BENCHMARK(BM_Peer_pdfrender150)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
