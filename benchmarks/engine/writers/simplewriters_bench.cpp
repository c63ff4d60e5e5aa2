// The plain-text and simple RTF writers over a 100-page generated document (the two pages of
// the simple-writers layout fixture repeated by qpdf: paragraphs, an indented line, a
// hyphenated word, a 3 x 3 table and a two-column article), in pages per second of the whole
// conversion (page input, layout, the output file), the conversion document built afresh for
// every conversion. The peer is pdftotext on the same file, in its -layout mode (the
// fixed-pitch text of our plain-text writer) and its default reading-order mode.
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

constexpr int kSimpleBenchPages = 100;

JoinedPagesSample& SimpleSample() {
  static JoinedPagesSample sample("tolk-simplebench", RepeatedPages("simple-writers.pdf", "1-2", kSimpleBenchPages / 2),
                                  true);
  return sample;
}

void SimplePagesPerSecond(benchmark::State& state) {
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSimpleBenchPages,
                                                          benchmark::Counter::kIsRate);
}

template <class Convert>
void SimpleBenchConversion(benchmark::State& state, const std::string& name, Convert convert) {
  JoinedPagesSample& sample = SimpleSample();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(sample.Path(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path out = sample.Output(name);
    state.ResumeTiming();
    Tolk::PDF::Document document(Tolk::Options{}, pdf, 0, nullptr);
    document.SelectAllPages();
    convert(document, Tolk::U8ToU16(out.string()));
  }
  SimplePagesPerSecond(state);
}

void BM_PlainTextWriter(benchmark::State& state) {
  SimpleBenchConversion(state, "out.txt",
                        [](Tolk::Document& d, const std::u16string& out) { d.ConvertToText(out, nullptr); });
}
BENCHMARK(BM_PlainTextWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimpleRtfWriter(benchmark::State& state) {
  SimpleBenchConversion(state, "out.rtf",
                        [](Tolk::Document& d, const std::u16string& out) { d.ConvertToRTF(out, nullptr, 0); });
}
BENCHMARK(BM_SimpleRtfWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void SimpleBenchPdftotext(benchmark::State& state, const char* mode) {
  JoinedPagesSample& sample = SimpleSample();
  for (auto _ : state) {
    const std::string command =
        std::string("pdftotext ") + mode + " '" + sample.Path() + "' '" + sample.Output("peer.txt") + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  SimplePagesPerSecond(state);
}

void BM_PeerPdftotextLayout(benchmark::State& state) { SimpleBenchPdftotext(state, "-layout"); }
BENCHMARK(BM_PeerPdftotextLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerPdftotext(benchmark::State& state) { SimpleBenchPdftotext(state, ""); }
BENCHMARK(BM_PeerPdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
