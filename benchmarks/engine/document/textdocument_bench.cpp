// A plain-text conversion document of 20,000 pages (72 lines of about 60 characters each, 86 MB
// of UTF-8): the time and the heap memory per page of the conversion document made over an
// opened text document, and of opening the file and making both. The peer is iconv converting
// the same file from UTF-8 to UTF-16 (what the text library's reading does first), timed with
// its start in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "benchmarks/engine/document/documentbench.h"
#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/textdocument.h"
#include "textlib/document.h"

namespace {

using Velmora::Tolk::Options;

constexpr int kPages = 20000;
constexpr int kLinesPerPage = 72;

class SampleText {
 public:
  SampleText() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    path_ = folder_ / "pages.txt";
    std::ofstream out(path_, std::ios::binary);
    char line[128];
    for (int i = 0; i < kPages * kLinesPerPage; ++i) {
      const int length = std::snprintf(line, sizeof line,
                                       "%08d ordinary words of a report line, with numbers 12.50 and 7\n", i);
      out.write(line, length);
    }
  }
  ~SampleText() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::u16string WidePath() const { return Velmora::Tolk::U8ToU16(path_.string()); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

const SampleText& Sample() {
  static const SampleText sample;
  return sample;
}

// 72 lines of 10 points between margins of 36 on a letter page.
std::shared_ptr<Velmora::Fenn::Document> OpenText() {
  return std::make_shared<Velmora::Fenn::Document>(Sample().WidePath(), "Courier New", 4, 612, 792, false,
                                                   false, 36, 36, 36, 36, 0, 10);
}

using Velmora::Tolk::Benchmarks::HeapInUse;
using Velmora::Tolk::Benchmarks::PerPage;

void BM_TextConversionDocument(benchmark::State& state) {
  const auto text = OpenText();
  if (text->GetPageCount() != kPages) state.SkipWithError("unexpected page count");
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    Velmora::Tolk::Text::Document document(Options(), text, 0, nullptr);
    heap = HeapInUse() - before;
    benchmark::DoNotOptimize(document.GetNumberOfPages());
  }
  PerPage(state, kPages, heap);
}
BENCHMARK(BM_TextConversionDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenTextFileAndConversionDocument(benchmark::State& state) {
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    Velmora::Tolk::Text::Document document(Options(), OpenText(), 0, nullptr);
    heap = HeapInUse() - before;
    benchmark::DoNotOptimize(document.GetNumberOfPages());
  }
  PerPage(state, kPages, heap);
}
BENCHMARK(BM_OpenTextFileAndConversionDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_iconvToUtf16(benchmark::State& state) {
  const std::string command = "iconv -f UTF-8 -t UTF-16LE '" + Sample().Path().string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("iconv failed");
  }
  PerPage(state, kPages, 0);
}
BENCHMARK(BM_Peer_iconvToUtf16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
