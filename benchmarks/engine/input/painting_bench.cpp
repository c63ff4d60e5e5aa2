// Painted paths in the PDF page drawer: analysis drawings of the path-heavy pages of the
// renderer's fixtures (LibreOffice Draw shapes among them), with the page statistics, graphic
// lines, z-order masks and the vector shapes a writer asks for, in painted paths per second,
// beside mutool listing every painted path of the same pages; and picture drawings of them at
// 150 dpi, beside pdftoppm.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/writers/imageconverter.h"
#include "pdf/content/content.h"
#include "pdf/content/operator.h"
#include "pdf/dal/document.h"
#include "pdf/library/startup.h"
#include "pdf/io/file.h"

namespace {

namespace Mosk = Velmora::Mosk;

// Measures how fast the first pages of eight vector files are analysed and drawn, with mutool and
// pdftoppm run over the same list. PaintBuild starts the library through Sample() and opens a
// file; the benchmarks open their documents before the timed loop and draw every page once per
// iteration. Rates share one unit, the number of painting operators that PaintedPaths counts in
// the parsed pages. Adding or removing a file here changes the work and that count together, so
// the rates stay consistent.
const char* const kPaintFiles[] = {"stars.pdf",  "curves.pdf", "clips.pdf",     "thin.pdf",
                                   "dashes.pdf", "miter.pdf",  "capsjoins.pdf", "libreoffice-shapes.pdf"};

std::string PaintFile(const char* name) {
  return std::string(QUARLIN_TEST_DATA_DIR) + "/render/vectors/" + name;
}

class PaintSample {
 public:
  // Startup failures abort the process, since no benchmark here can run without the library or its
  // folder.
  PaintSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-paintbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
  }
  // Runs at process exit, when the documents, which are locals of the benchmarks, are already
  // gone.
  ~PaintSample() {
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::filesystem::path folder_;
};

PaintSample& Sample() {
  static PaintSample sample;
  return sample;
}

std::unique_ptr<Velmora::Tolk::PDF::Document> PaintBuild(const std::string& path) {
  // Called for its side effect: the first call starts the library, which has to happen before the
  // file is opened on the next line.
  Sample();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  return std::make_unique<Velmora::Tolk::PDF::Document>(Velmora::Tolk::Options(), pdf, 0, nullptr);
}

// The stroking and filling operators of the first pages of the files.
std::int64_t PaintedPaths() {
  // The lambda initialises a static, so the files are opened and counted once per process. The
  // benchmarks call this after their timed loops, which keeps even that first count out of the
  // measurements.
  static const std::int64_t count = [] {
    std::int64_t paths = 0;
    for (const char* name : kPaintFiles) {
      const auto document = PaintBuild(PaintFile(name));
      document->GetPage(1)->CreateTokenizer();
      for (const auto* op : document->GetPDFPage(1)->GetContent()->GetOperators().operators) {
        // A null entry gets id 0, which lies outside the counted range.
        const std::int32_t id = op ? op->GetId() : 0;
        // The comparison adds 0 or 1. Ids 40, 43, 48 and 49 would add 1, 0, 1 and 0, two paths in
        // all. The range is tied to the operator numbering, so renumbering the operators would
        // quietly change every rate in this file.
        paths += id >= 40 && id <= 48 && id != 43;
      }
    }
    return paths;
  }();
  return count;
}

void BM_PaintAnalysis(benchmark::State& state) {
  std::vector<std::unique_ptr<Velmora::Tolk::PDF::Document>> documents;
  for (const char* name : kPaintFiles) {
    documents.push_back(PaintBuild(PaintFile(name)));
    // Has to be set before the first drawing, since it asks for the vector shapes that the loop
    // below reads.
    documents.back()->vectorGraphicsAsShapes = true;
  }
  for (auto _ : state) {
    for (const auto& document : documents) {
      const std::shared_ptr<Velmora::Tolk::Page> page = document->GetPage(1);
      page->ResetAnalysis(true, true);
      // Empties the list before the drawing, so the size read below belongs to one drawing and the
      // list can't grow with the iteration count.
      page->shapes->clear();
      document->GetPDFDrawer()->DrawThePage(1, 1, false, true, false, 1, nullptr);
      benchmark::DoNotOptimize(page->shapes->size());
    }
  }
  state.counters["paths_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * PaintedPaths()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_mutoolTrace(benchmark::State& state) {
  std::string command = "mutool draw -F trace -o /dev/null";
  // mutool takes a page list after each file name, so the command reads 'stars.pdf' 1 'curves.pdf'
  // 1 and so on. A single process handles all eight files.
  for (const char* name : kPaintFiles) command += " '" + PaintFile(name) + "' 1";
  command += " 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("mutool failed");
  }
  state.counters["paths_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * PaintedPaths()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_mutoolTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing is reset between rounds here, unlike in the analysis run, and vectorGraphicsAsShapes
// keeps its default.
void BM_PaintPicture150(benchmark::State& state) {
  std::vector<std::unique_ptr<Velmora::Tolk::PDF::Document>> documents;
  for (const char* name : kPaintFiles) documents.push_back(PaintBuild(PaintFile(name)));
  for (auto _ : state) {
    for (const auto& document : documents) {
      const auto picture = document->GetPDFDrawer()->DrawThePage(1, 2, false, false, false, 1, nullptr);
      if (!picture || picture->GetWidth() <= 0) state.SkipWithError("no picture");
    }
  }
  state.counters["paths_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * PaintedPaths()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintPicture150)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_pdftoppmPaths150(benchmark::State& state) {
  std::string command;
  for (const char* name : kPaintFiles) {
    // Joining with && makes the whole command fail as soon as one file fails; with a plain
    // semicolon only the last status would be seen. The first file gets no separator. Eight
    // processes are started per iteration, against one for mutool.
    command += std::string(command.empty() ? "" : " && ") + "pdftoppm -r 150 -f 1 -l 1 '" + PaintFile(name) +
               "' > /dev/null";
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
  }
  state.counters["paths_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * PaintedPaths()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_pdftoppmPaths150)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
