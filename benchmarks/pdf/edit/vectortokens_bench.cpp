// Fetching vector tokens: every path of a LibreOffice Calc chart page fetched one by one
// through the content editor (each fetch walks the operator list from the start, by design),
// with its bounding rectangle read. Reported per token. Beside it, pikepdf (qpdf
// underneath) parsing the same page and finding every path-painting operator with the path
// operators before it, timed inside the Python process and reported per path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/pdf/content/peerscript.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/edit/vectortoken.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;

namespace {

const fs::path kChart = fs::path(QUARLIN_TEST_DATA_DIR) / "contenttokens" / "calc-chart.pdf";

void BM_FetchEveryVectorTokenOfAChart(benchmark::State& state) {
  const fs::path temp = fs::temp_directory_path() / "quarlin-vectortoken-bench";
  fs::create_directories(temp);
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp.string() + "/", nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  std::int64_t tokens = 0;
  {
    auto core = std::make_shared<DAL::Core>(std::make_shared<IO::File>(kChart.string(), false, true), nullptr,
                                            DAL::DocumentOptions{});
    DAL::ContentEditor editor(core, core->GetContent(DAL::FindPage(core->GetCatalog()->Pages, 1)));
    for (auto _ : state) {
      const std::int32_t count = editor.GetNumVectorTokens();
      for (std::int32_t i = 0; i < count; ++i) {
        DAL::Rect rect;
        editor.GetVectorToken(i)->GetBoundingRectangle(rect);
        benchmark::DoNotOptimize(rect);
      }
      tokens = count;
    }
    state.SetItemsProcessed(state.iterations() * tokens);
    state.counters["per_token"] = benchmark::Counter(
        static_cast<double>(state.iterations() * tokens),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["tokens"] = static_cast<double>(tokens);
  }
  DAL::UnInitialize();
  fs::remove_all(temp);
}
BENCHMARK(BM_FetchEveryVectorTokenOfAChart)->Unit(benchmark::kMicrosecond);

// pikepdf: the page parsed, then every painting operator found with the run of path
// operators before it.
void BM_Pikepdf_FindEveryPathOfAChart(benchmark::State& state) {
  const std::string script = R"PY(
import sys, time, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
painting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"}
building = {"m", "l", "c", "v", "y", "h", "re", "W", "W*"}
rounds = 50
start = time.perf_counter()
for _ in range(rounds):
    ops = pikepdf.parse_content_stream(page)
    paths = []
    run = []
    for operands, op in ops:
        name = str(op)
        if name in building:
            run.append((operands, name))
        elif name in painting:
            paths.append(run)
            run = []
        else:
            run = []
print((time.perf_counter() - start) / rounds / max(1, len(paths)))
)PY";
  Velmora::Benchmarks::RunPeerScript(state, script, "quarlin-vectortoken-bench-peer.py", kChart, "per_path");
}
BENCHMARK(BM_Pikepdf_FindEveryPathOfAChart)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
