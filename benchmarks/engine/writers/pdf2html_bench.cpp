// The HTML writer over a 50-page text document (one single-column Writer page repeated by
// qpdf): pages per second of the whole conversion (page input, layout, background pictures at
// the default resolution, the page), the conversion document built afresh for every
// conversion over the opened library document. The peer is
// pdftohtml writing one standalone page of the same file with its background pictures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/encoding.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

constexpr int kHtmlBenchPages = 50;

class HtmlBenchSample {
 public:
  HtmlBenchSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-htmlbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    Tolk::InitFileSystem({Tolk::U8ToU16(std::string(QUARLIN_TEST_DATA_DIR) + "/../../data")}, nullptr, u"");
    const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/single-column-1.pdf";
    path_ = (folder_ / "pages.pdf").string();
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < kHtmlBenchPages; ++i) command += " '" + source + "' 1";
    command += " -- '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  ~HtmlBenchSample() {
    Tolk::UnInitFileSystem();
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Path() const { return path_; }
  // A fresh output folder for one conversion.
  std::filesystem::path Output(int n) {
    const std::filesystem::path out = folder_ / ("out-" + std::to_string(n));
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    return out;
  }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

HtmlBenchSample& HtmlSample() {
  static HtmlBenchSample sample;
  return sample;
}

void HtmlPagesPerSecond(benchmark::State& state) {
  state.counters["pages"] = kHtmlBenchPages;
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * kHtmlBenchPages,
                                                          benchmark::Counter::kIsRate);
}

void BM_HtmlWriter(benchmark::State& state) {
  HtmlBenchSample& sample = HtmlSample();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(sample.Path(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path out = sample.Output(n++ % 2);
    state.ResumeTiming();
    // A fresh conversion document each time: nothing of an earlier page analysis is kept.
    Tolk::PDF::Document document(Tolk::Options{}, pdf, 0, nullptr);
    document.SelectAllPages();
    document.ConvertToHTML(Tolk::U8ToU16((out / "pages.htm").string()), nullptr);
  }
  HtmlPagesPerSecond(state);
}
BENCHMARK(BM_HtmlWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HtmlPeerPdftohtml(benchmark::State& state) {
  HtmlBenchSample& sample = HtmlSample();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path out = sample.Output(n++ % 2);
    state.ResumeTiming();
    const std::string command =
        "pdftohtml -q -s -noframes '" + sample.Path() + "' '" + (out / "peer.html").string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftohtml failed");
  }
  HtmlPagesPerSecond(state);
}
BENCHMARK(BM_HtmlPeerPdftohtml)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
