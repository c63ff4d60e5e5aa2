// The plain-text and simple RTF writers over a 100-page generated document (the two pages of
// the simple-writers layout fixture repeated by qpdf: paragraphs, an indented line, a
// hyphenated word, a 3 x 3 table and a two-column article), in pages per second of the whole
// conversion (page input, layout, the output file), the conversion document built afresh for
// every conversion. The peer is pdftotext on the same file, in its -layout mode (the
// fixed-pitch text of our plain-text writer) and its default reading-order mode.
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

constexpr int kSimpleBenchPages = 100;

class SimpleBenchSample {
 public:
  SimpleBenchSample() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-simplebench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    const Mosk::Error started =
        Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder_.string() + "/", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
    Tolk::InitFileSystem({Tolk::U8ToU16(std::string(QUARLIN_TEST_DATA_DIR) + "/../../data")}, nullptr, u"");
    const std::string source = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/simple-writers.pdf";
    path_ = (folder_ / "pages.pdf").string();
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < kSimpleBenchPages / 2; ++i) command += " '" + source + "' 1-2";
    command += " -- '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  ~SimpleBenchSample() {
    Tolk::UnInitFileSystem();
    Mosk::DAL::UnInitialize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Path() const { return path_; }
  // A path for one output, nothing there.
  std::filesystem::path Output(const std::string& name) {
    const std::filesystem::path out = folder_ / name;
    std::filesystem::remove(out);
    return out;
  }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

SimpleBenchSample& SimpleSample() {
  static SimpleBenchSample sample;
  return sample;
}

void SimplePagesPerSecond(benchmark::State& state) {
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSimpleBenchPages,
                                                          benchmark::Counter::kIsRate);
}

template <class Convert>
void SimpleBenchConversion(benchmark::State& state, const std::string& name, Convert convert) {
  SimpleBenchSample& sample = SimpleSample();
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
  SimpleBenchSample& sample = SimpleSample();
  for (auto _ : state) {
    const std::string command =
        std::string("pdftotext ") + mode + " '" + sample.Path() + "' '" + sample.Output("peer.txt").string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  SimplePagesPerSecond(state);
}

void BM_PeerPdftotextLayout(benchmark::State& state) { SimpleBenchPdftotext(state, "-layout"); }
BENCHMARK(BM_PeerPdftotextLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerPdftotext(benchmark::State& state) { SimpleBenchPdftotext(state, ""); }
BENCHMARK(BM_PeerPdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
