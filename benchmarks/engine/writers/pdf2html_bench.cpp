// The HTML writer over a 50-page text document (one single-column Writer page repeated by
// qpdf): pages per second of the whole conversion (page input, layout, background pictures at
// the default resolution, the page), the conversion document built afresh for every
// conversion over the opened library document. The peer is
// pdftohtml writing one standalone page of the same file with its background pictures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;
using Velmora::Benchmarks::JoinedPagesSample;
using Velmora::Benchmarks::RepeatedPages;

constexpr int kHtmlBenchPages = 50;

JoinedPagesSample& HtmlSample() {
  static JoinedPagesSample sample("tolk-htmlbench", RepeatedPages("single-column-1.pdf", "1", kHtmlBenchPages), true);
  return sample;
}

void HtmlPagesPerSecond(benchmark::State& state) {
  state.counters["pages"] = kHtmlBenchPages;
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * kHtmlBenchPages,
                                                          benchmark::Counter::kIsRate);
}

void BM_HtmlWriter(benchmark::State& state) {
  JoinedPagesSample& sample = HtmlSample();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(sample.Path(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path out = sample.OutputFolder("out-" + std::to_string(n++ % 2));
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
  JoinedPagesSample& sample = HtmlSample();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path out = sample.OutputFolder("out-" + std::to_string(n++ % 2));
    state.ResumeTiming();
    const std::string command =
        "pdftohtml -q -s -noframes '" + sample.Path() + "' '" + (out / "peer.html").string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftohtml failed");
  }
  HtmlPagesPerSecond(state);
}
BENCHMARK(BM_HtmlPeerPdftohtml)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
