// The page-image writer over generated documents of text and shapes: a 100-page document to
// PNG files at 150 dpi (pages per second) beside pdftoppm writing the same PNG files, and a
// 200-page one to one animated GIF and one multi-page TIFF, with the peak resident size the
// writing reaches and adds (the high-water mark is reset before each run; run one of them alone
// for the size of a process that did nothing else).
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
#include "engine/writers/pdf2image.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

// A file of `count` letter pages, each with a title, a paragraph and a few filled shapes.
std::string GeneratedPages(int count) {
  std::vector<std::string> contents;
  for (int p = 1; p <= count; ++p) {
    std::string content = "q 0.9 0.3 0.2 rg 60 600 " + std::to_string(100 + p % 80) + " 90 re f Q ";
    content += "q 0.2 0.4 0.8 RG 3 w 300 600 m 540 720 l S Q ";
    content += "BT /F1 20 Tf 60 740 Td (Generated page " + std::to_string(p) + ") Tj ET ";
    content += "BT /F1 10 Tf 60 560 Td 12 TL ";
    for (int line = 0; line < 40; ++line)
      content += "(The quick brown fox jumps over the lazy dog, line " + std::to_string(line) + ".) ' ";
    content += "ET";
    contents.push_back(content);
  }
  return Velmora::Benchmarks::PdfOfLetterPages(contents, "Helvetica");
}

class ImageWriterSample {
 public:
  ImageWriterSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-imagebench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    std::ofstream(Path(100), std::ios::binary) << GeneratedPages(100);
    std::ofstream(Path(200), std::ios::binary) << GeneratedPages(200);
  }
  ~ImageWriterSample() {
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Path(int pages) const {
    return (folder_ / ("pages" + std::to_string(pages) + ".pdf")).string();
  }
  // An empty output folder.
  std::filesystem::path Output() const {
    const std::filesystem::path out = folder_ / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    return out;
  }

 private:
  std::filesystem::path folder_;
};

ImageWriterSample& Sample() {
  static ImageWriterSample sample;
  return sample;
}

std::unique_ptr<Velmora::Tolk::PDF::Document> BuildSelected(const std::string& path) {
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  auto document = std::make_unique<Velmora::Tolk::PDF::Document>(Velmora::Tolk::Options(), pdf, 0, nullptr);
  for (std::uint32_t p = 1; p <= document->GetNumberOfPages(); ++p) document->SelectPage(p);
  return document;
}

// The process's resident-size high-water mark in kB, and its reset to the present size.
long PeakResidentKB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_PagesToPNG150(benchmark::State& state) {
  const auto document = BuildSelected(Sample().Path(100));
  for (auto _ : state) {
    const std::u16string out = std::filesystem::path(Sample().Output()).u16string();
    Velmora::Tolk::PDF2Image(document.get(), out, u"page", 6, 0, 0, 150, 0, 0, 1, 1, nullptr);
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PagesToPNG150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Peer_pdftoppmPNG150(benchmark::State& state) {
  for (auto _ : state) {
    const std::string command =
        "pdftoppm -png -r 150 '" + Sample().Path(100) + "' '" + (Sample().Output() / "page").string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_pdftoppmPNG150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Kind 3 (animated GIF) or 5 (multi-page TIFF) of the 200 pages at 150 dpi; one page's
// picture is 1275 × 1650 × 3 bytes, about 6.3 MB.
void BM_OneFile150(benchmark::State& state) {
  const auto document = BuildSelected(Sample().Path(200));
  long added = 0;
  long peak = 0;
  for (auto _ : state) {
    const std::u16string out = std::filesystem::path(Sample().Output()).u16string();
    ResetPeakResident();
    const long before = PeakResidentKB();
    Velmora::Tolk::PDF2Image(document.get(), out, u"all", static_cast<std::int32_t>(state.range(0)), 0, 0,
                             150, 0, 0, 1, 10, nullptr);
    peak = std::max(peak, PeakResidentKB());
    added = std::max(added, peak - before);
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 200, benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
  state.counters["peak_added_MB"] = static_cast<double>(added) / 1024;
}
BENCHMARK(BM_OneFile150)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
