// Opening a 20 MB text file and drawing its first page, as the viewer does for a large log.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textlib/document.h"
#include "textlib/strings.h"

using namespace Velmora::Fenn;

namespace {

// A 20 MB file of ordinary lines, made once per run in a private scratch folder.
class SampleFile {
 public:
  SampleFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fenn-bench-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the pattern has to be a mutable string. On failure
    // both paths stay empty and the destructor has nothing to remove.
    if (!mkdtemp(pattern.data())) return;
    folder_ = pattern;
    path_ = folder_ / "large.txt";
    std::ofstream out(path_, std::ios::binary);
    const std::string line = "2024-05-01 12:00:00\tINFO\tRequest served in 12 ms for client 10.0.0.1\r\n";
    // The line is 70 bytes long, so the loop stops after 299,594 of them, at 20,971,580 bytes, 60
    // past 20 MiB.
    for (std::size_t written = 0; written < (20u << 20); written += line.size()) out << line;
  }
  ~SampleFile() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  std::u16string Path() const { return U8ToU16(path_.string()); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

// Built on the first call and shared by both benchmarks; the static's destructor removes the
// folder when the program exits.
const SampleFile& Sample() {
  static SampleFile file;
  return file;
}

void BM_OpenLargeTextFile(benchmark::State& state) {
  // Taken before the loop, so that writing the sample is not part of the measured time.
  const std::u16string path = Sample().Path();
  for (auto _ : state) {
    // Constructed and destroyed inside the iteration, so the time includes freeing the document.
    Document doc(path, "Courier New", 4, 612, 792, true, true, 36, 36, 36, 36, 0, 10);
    benchmark::DoNotOptimize(doc.GetPageCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (20 << 20));
}
BENCHMARK(BM_OpenLargeTextFile)->Unit(benchmark::kMillisecond);

void BM_OpenAndRenderFirstPage(benchmark::State& state) {
  const std::u16string path = Sample().Path();
  std::vector<std::uint8_t> pixels(1275 * 1650);
  for (auto _ : state) {
    Document doc(path, "Courier New", 4, 612, 792, true, true, 36, 36, 36, 36, 0, 10);
    const auto page = doc.GetPage(1);
    // Points become pixels at 150 to the inch: 612 by 792 gives 1275 by 1650, the size allocated
    // before the loop.
    const int w = static_cast<int>(page->GetWidth() * 150 / 72),
              h = static_cast<int>(page->GetHeight() * 150 / 72);
    // One byte a pixel. This must come before data() is taken, since growing the vector may move
    // its storage.
    pixels.resize(static_cast<std::size_t>(w) * h);
    PixArray pix(pixels.data(), w, h, PixArray::kGray);
    const double curve = 2.0;
    page->Render(pix, 0, page->GetWidth(), 0, page->GetHeight(), 0, page->GetWidth(), 0, page->GetHeight(), 0,
                 2, nullptr, 0, &curve);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_OpenAndRenderFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace
