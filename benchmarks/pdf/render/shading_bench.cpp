// Shading-heavy pages drawn by the renderer in-process (a LibreOffice slide of gradients, a
// ghostscript page of mesh shadings, a page of hatch and brick tiling patterns) at 72 and
// 150 dpi, beside pdftoppm and mutool drawing the same pages in the same run (their times
// are whole processes: start-up, parsing and PNG writing included).
#include <string>

#include "benchmarks/pdf/render/pagebench.h"

namespace {

const char* const kPages[] = {"libreoffice-gradients.pdf", "mesh.pdf", "hatch.pdf"};

std::string PathOf(int page) { return std::string(QUARLIN_TEST_DATA_DIR) + "/render/patterns/" + kPages[page]; }

// Args: page index, dpi.
void BM_RenderShadingPage(benchmark::State& state) {
  Velmora::Benchmarks::DrawFirstPage(state, PathOf(static_cast<int>(state.range(0))),
                                     static_cast<double>(state.range(1)));
}
BENCHMARK(BM_RenderShadingPage)->ArgsProduct({{0, 1, 2}, {72, 150}})->Unit(benchmark::kMillisecond);

// Args: page index, dpi, tool (0 pdftoppm, 1 mutool draw).
void BM_PeerRenderShadingPage(benchmark::State& state) {
  Velmora::Benchmarks::RunPeerTool(state, PathOf(static_cast<int>(state.range(0))), state.range(1), state.range(2),
                                   "quarlin-shading-bench");
}
BENCHMARK(BM_PeerRenderShadingPage)->ArgsProduct({{0, 1, 2}, {72, 150}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
