// The system font collection: one whole scan over fontconfig's list and the Windows-name
// aliases (what the first document of a process pays), and one font mapping. Beside them,
// fontconfig's own tools on the same fonts: fc-list listing every font, fc-match matching one
// name (each a whole process, start-up included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "pdf/fonts/fontcollector.h"
#include "pdf/library/startup.h"

using namespace Velmora::Mosk;
using namespace Velmora::Mosk::DAL::Helpers;

namespace {

// The function-local static makes Initialize run once per process, on whichever benchmark asks
// first, and the remembered result lets every later caller skip when that one start failed.
bool Started() {
  static const bool started = DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true).IsEmpty();
  return started;
}

void BM_CollectionBuild(benchmark::State& state) {
  if (!Started()) {
    state.SkipWithError("the library did not start");
    return;
  }
  std::size_t entries = 0;
  for (auto _ : state) {
    // A fresh collector each time round, not the shared GetInstance one, so that construction is
    // paid in every iteration. Its destruction at the end of the loop body is timed too.
    Fonts::FontCollector collector;
    entries = collector.GetEntries().size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_CollectionBuild)->Unit(benchmark::kMillisecond);

// Times a whole shell command by the wall clock. The result counts only if the caller is
// registered with UseManualTime, since SetIterationTime is what supplies the figure. A non-zero
// exit status skips the benchmark; leaving the loop early is allowed because SkipWithError was
// called first.
void RunManually(benchmark::State& state, const char* command) {
  if (std::system("command -v fc-list >/dev/null 2>&1") != 0) {
    state.SkipWithError("fontconfig's tools are not installed");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command) != 0) {
      state.SkipWithError("the command failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_CollectionBuild_fclist(benchmark::State& state) {
  RunManually(state, "fc-list ':scalable=true' family style file >/dev/null");
}
BENCHMARK(BM_CollectionBuild_fclist)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MapOneFont(benchmark::State& state) {
  if (!Started()) {
    state.SkipWithError("the library did not start");
    return;
  }
  // Fetched before the loop, so any building the shared instance needs stays out of the
  // per-mapping time.
  const std::shared_ptr<Fonts::FontCollector> collector = Fonts::FontCollector::GetInstance();
  static const char* const kNames[] = {
      "Times-Bold",          "Helvetica-Oblique", "ABCDEF+ArialMT",   "Garamond-Italic",
      "CourierNewPS-BoldMT", "ABCDEF+Symbol",     "Futura-Condensed", "MSMincho"};
  std::size_t i = 0;
  String name, path;
  for (auto _ : state) {
    // Cycles through the names, so the ninth call (i = 8) is back at Times-Bold. The 8 must follow
    // the length of kNames.
    collector->MapFontName(kNames[i++ % 8], 0, name, path);
    benchmark::DoNotOptimize(path);
  }
  state.counters["entries"] = static_cast<double>(collector->GetEntries().size());
}
BENCHMARK(BM_MapOneFont)->Unit(benchmark::kMicrosecond);

void BM_MapOneFont_fcmatch(benchmark::State& state) {
  RunManually(state, "fc-match 'Times New Roman:bold' >/dev/null");
}
BENCHMARK(BM_MapOneFont_fcmatch)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
