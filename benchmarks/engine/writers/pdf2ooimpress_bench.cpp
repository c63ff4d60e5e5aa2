// The presentation writer over a generated 50-page document of text and shapes (pages per
// second), beside LibreOffice importing the same PDF into Impress and saving it as ODP.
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
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

// Times the conversion of one generated PDF to ODP, by the engine's writer and by a LibreOffice
// command line. Both benchmarks share a sample that is built on first use: it makes a temporary
// folder, starts the PDF library over it and writes the source file there. Each fetches the sample
// before its timed loop, so that set-up isn't counted, and reports pages per second from the same
// page count.
constexpr int kOdpBenchPages = 50;

// A file of `count` letter pages, each with a title, two paragraphs and a filled shape.
std::string OdpBenchPages(int count) {
  std::vector<std::string> contents;
  for (int p = 1; p <= count; ++p) {
    // The width follows the page number, so the shape differs from page to page: 121 points on
    // page 1, 170 on page 50.
    std::string content = "q 0.2 0.5 0.3 rg 380 610 " + std::to_string(120 + p % 60) + " 100 re f Q ";
    content += "BT /F1 22 Tf 60 730 Td (Slide source page " + std::to_string(p) + ") Tj ET ";
    for (int block = 0; block < 2; ++block) {
      // Baselines start at 580 and 320. The ' operator moves down 13.5 before it shows a line, so
      // the 16 lines of the first block run from 566.5 to 364 and stay clear of the second, which
      // ends at 104.
      content += "BT /F1 11 Tf 60 " + std::to_string(580 - block * 260) + " Td 13.5 TL ";
      for (int line = 0; line < 16; ++line)
        content += "(Harbor meadow lantern quarry, timber valley orchard line " + std::to_string(line) + ".) ' ";
      content += "ET ";
    }
    contents.push_back(content);
  }
  return Velmora::Benchmarks::PdfOfLetterPages(contents, "Times-Roman");
}

class OdpBenchSample {
 public:
  OdpBenchSample() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string;
    // it then holds the folder's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-odpbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    // The temporary stream closes at the end of this statement, so the whole PDF is on disk before
    // a benchmark opens it.
    std::ofstream(Pdf(), std::ios::binary) << OdpBenchPages(kOdpBenchPages);
  }
  ~OdpBenchSample() {
    // The library was started over this folder, so it is shut down before the folder goes. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Pdf() const { return (folder_ / "pages.pdf").string(); }
  std::filesystem::path Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

OdpBenchSample& OdpSample() {
  static OdpBenchSample sample;
  return sample;
}

void BM_PagesToODP(benchmark::State& state) {
  const std::string path = OdpSample().Pdf();
  const std::u16string out = (OdpSample().Folder() / "pages.odp").u16string();
  for (auto _ : state) {
    // A fresh document each time: the writer's drawing pass analyses every page.
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true), nullptr,
                                                     Mosk::DAL::DocumentOptions{});
    Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
    // Page numbers start at 1, hence the inclusive bound.
    for (std::uint32_t p = 1; p <= document.GetNumberOfPages(); ++p) document.SelectPage(p);
    document.ConvertToOOoImpress(out, nullptr);
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kOdpBenchPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PagesToODP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Peer_LibreOfficeImpressODP(benchmark::State& state) {
  const std::filesystem::path folder = OdpSample().Folder();
  for (auto _ : state) {
    // The output goes to a subfolder because soffice names it after the source, pages.odp, which
    // is also the name the engine's benchmark writes.
    const std::string command = "soffice -env:UserInstallation=file://" + folder.string() +
                                "/profile --headless --infilter=impress_pdf_import --convert-to odp --outdir '" +
                                (folder / "peer").string() + "' '" + OdpSample().Pdf() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kOdpBenchPages, benchmark::Counter::kIsRate);
}
// Wall time is needed here: soffice works in a child process, whose CPU time the benchmark's own
// thread doesn't show.
BENCHMARK(BM_Peer_LibreOfficeImpressODP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
