// The PDF conversion document of a file that repeats one Writer page 1,000 and 5,000 times
// (made by qpdf): the time and the heap memory per page of the conversion document built over
// the opened library document, and of opening the file and building both. What a page adds
// should not change with the page count; the conversion document alone also carries a fixed
// part, its default font (a font helper over an installed face), which the smaller file shows
// more of per page. The peer is pdfinfo reading every page's boxes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "benchmarks/engine/document/documentbench.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

class RepeatedPages {
 public:
  RepeatedPages() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-pdfbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
  }
  ~RepeatedPages() {
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // The file of `pages` copies of the fixture's first page, made on first use.
  const std::string& Path(int pages) {
    auto found = paths_.find(pages);
    if (found != paths_.end()) return found->second;
    const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/pdfdocument/shared.pdf";
    const std::string target = (folder_ / ("pages-" + std::to_string(pages) + ".pdf")).string();
    // The arguments go through a file: 5,000 of them make a command line longer than one
    // argument of sh may be.
    const std::filesystem::path arguments = folder_ / "arguments";
    {
      std::ofstream out(arguments);
      out << "--empty\n--pages\n";
      for (int i = 0; i < pages; ++i) out << source << "\n1\n";
      out << "--\n" << target << "\n";
    }
    if (std::system(("qpdf '@" + arguments.string() + "'").c_str()) != 0) std::abort();
    return paths_.emplace(pages, target).first->second;
  }

 private:
  std::filesystem::path folder_;
  std::map<int, std::string> paths_;
};

RepeatedPages& Sample() {
  static RepeatedPages sample;
  return sample;
}

std::shared_ptr<Mosk::DAL::Document> OpenPdf(const std::string& path) {
  return std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true), nullptr,
                                               Mosk::DAL::DocumentOptions{});
}

using Velmora::Tolk::Benchmarks::HeapInUse;
using Velmora::Tolk::Benchmarks::PerPage;

void BM_PdfConversionDocument(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const auto pdf = OpenPdf(Sample().Path(pages));
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
    heap = HeapInUse() - before;
    if (document.GetNumberOfPages() != static_cast<std::uint32_t>(pages)) state.SkipWithError("page count");
  }
  PerPage(state, pages, heap);
}
BENCHMARK(BM_PdfConversionDocument)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenPdfAndConversionDocument(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string& path = Sample().Path(pages);
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), OpenPdf(path), 0, nullptr);
    heap = HeapInUse() - before;
    benchmark::DoNotOptimize(document.GetNumberOfPages());
  }
  PerPage(state, pages, heap);
}
BENCHMARK(BM_OpenPdfAndConversionDocument)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Peer_pdfinfoBoxes(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string command =
      "pdfinfo -box -f 1 -l " + std::to_string(pages) + " '" + Sample().Path(pages) + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdfinfo failed");
  }
  PerPage(state, pages, 0);
}
BENCHMARK(BM_Peer_pdfinfoBoxes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
