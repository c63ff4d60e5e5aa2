// A letter page of 50 photos, each with a soft mask of its own (tests/fixtures/
// make_transparency.py), drawn by the renderer in-process at 150 dpi, beside pdftoppm and
// mutool drawing the same page in the same run (their times are whole processes: start-up,
// parsing and PNG writing included).
#include <string>

#include "benchmarks/pdf/render/pagebench.h"

namespace {

const std::string kSoftMaskPage = std::string(QUARLIN_TEST_DATA_DIR) + "/render/transparency/smask-50.pdf";

void BM_RenderSoftMaskPage(benchmark::State& state) {
  Velmora::Benchmarks::DrawFirstPage(state, kSoftMaskPage, 150);
}
BENCHMARK(BM_RenderSoftMaskPage)->Unit(benchmark::kMillisecond);

// Arg: tool (0 pdftoppm, 1 mutool draw).
void BM_PeerRenderSoftMaskPage(benchmark::State& state) {
  Velmora::Benchmarks::RunPeerTool(state, kSoftMaskPage, 150, state.range(0), "quarlin-softmask-bench");
}
BENCHMARK(BM_PeerRenderSoftMaskPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
