// Text-heavy pages drawn by the renderer in-process (a dense office page, CJK pages) at 72
// and 150 dpi, beside pdftoppm and mutool drawing the same pages in the same run (their
// times are whole processes: start-up, parsing and PNG writing included).
#include <string>

#include "benchmarks/pdf/render/pagebench.h"
#include "pdf/render/textdrawing.h"

namespace {

using namespace Velmora::Mosk::DAL::Rendering;

// 0: a dense LibreOffice Writer page; 1: a CJK page in one Identity-H font; 2: a LibreOffice
// Writer CJK page (simple TrueType subsets).
const char* const kPages[] = {"writer-dense.pdf", "cjk-identity-h.pdf", "writer-cjk.pdf"};

std::string PathOf(int page) { return std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/" + kPages[page]; }

// Args: page index, dpi, and 1 to place cached outlines by translation (0: key them on the
// position as well).
void BM_RenderTextPage(benchmark::State& state) {
  const bool translate = state.range(2) != 0;
  Velmora::Benchmarks::DrawFirstPage(state, PathOf(static_cast<int>(state.range(0))),
                                     static_cast<double>(state.range(1)),
                                     [&](Renderer& renderer) { TextDrawingOf(renderer).PlaceByTranslation = translate; });
}
BENCHMARK(BM_RenderTextPage)
    ->ArgsProduct({{0, 1, 2}, {72, 150}, {1}})
    ->Args({0, 150, 0})
    ->Unit(benchmark::kMillisecond);

// Args: page index, dpi, tool (0 pdftoppm, 1 mutool draw).
void BM_PeerRenderTextPage(benchmark::State& state) {
  Velmora::Benchmarks::RunPeerTool(state, PathOf(static_cast<int>(state.range(0))), state.range(1), state.range(2),
                                   "quarlin-text-bench");
}
BENCHMARK(BM_PeerRenderTextPage)->ArgsProduct({{0, 1, 2}, {72, 150}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
