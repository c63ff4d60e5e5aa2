// Shading-heavy pages drawn by the renderer in-process (a LibreOffice slide of gradients, a
// ghostscript page of mesh shadings, a page of hatch and brick tiling patterns) at 72 and
// 150 dpi, beside pdftoppm and mutool drawing the same pages in the same run (their times
// are whole processes: start-up, parsing and PNG writing included).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/dal/core.h"
#include "pdf/dal/startup.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"

namespace {

using namespace Velmora::Mosk;
using namespace Velmora::Mosk::DAL::Rendering;

const char* const kPages[] = {"libreoffice-gradients.pdf", "mesh.pdf", "hatch.pdf"};

std::string PathOf(int page) { return std::string(QUARLIN_TEST_DATA_DIR) + "/render/patterns/" + kPages[page]; }

struct Library {
  Library() {
    const std::string temp = (std::filesystem::temp_directory_path() / "").string();
    started = DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty();
  }
  ~Library() { DAL::UnInitialize(); }
  bool started = false;
};

// Args: page index, dpi.
void BM_RenderShadingPage(benchmark::State& state) {
  static Library library;
  if (!library.started) {
    state.SkipWithError("the library did not start");
    return;
  }
  auto stream = std::make_shared<IO::File>(PathOf(static_cast<int>(state.range(0))), false, true);
  auto core = std::make_shared<DAL::Core>(stream, nullptr, DAL::DocumentOptions{});
  const auto page = core->GetCatalog()->Pages->Kids.front().second;
  String data = page->Contents_Stream->Data;
  COS::EncodingSettings inlineImages;
  inlineImages.imageCompressionMode = 1;
  inlineImages.imageQuality = 100;
  Sarn::Content::Operators operators(inlineImages, 7);
  operators.Load(std::make_shared<IO::ConstStringBuffer>(&data));
  Renderer renderer(&operators, RenderOptions{}, core, page->Resources);
  const double dpi = static_cast<double>(state.range(1));
  const double width = page->MediaBox->URx.ToDouble() - page->MediaBox->LLx.ToDouble();
  const double height = page->MediaBox->URy.ToDouble() - page->MediaBox->LLy.ToDouble();
  const int w = static_cast<int>(std::ceil(width * dpi / 72));
  const int h = static_cast<int>(std::ceil(height * dpi / 72));
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 3);
  const double area[4] = {0, width, 0, height};
  for (auto _ : state) {
    PixArray array(pixels.data(), w, h, kFormatRgb, 3, {}, nullptr, nullptr, 0);
    renderer.Render(array, area, area, 0, 2, nullptr, 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["skipped"] = static_cast<double>(renderer.SkippedObjects);
}
BENCHMARK(BM_RenderShadingPage)->ArgsProduct({{0, 1, 2}, {72, 150}})->Unit(benchmark::kMillisecond);

// Args: page index, dpi, tool (0 pdftoppm, 1 mutool draw).
void BM_PeerRenderShadingPage(benchmark::State& state) {
  const std::string path = PathOf(static_cast<int>(state.range(0)));
  const std::string dpi = std::to_string(state.range(1));
  const std::string out = (std::filesystem::temp_directory_path() / "quarlin-shading-bench").string();
  const std::string command =
      state.range(2) == 0
          ? "pdftoppm -r " + dpi + " -f 1 -l 1 -png -singlefile '" + path + "' '" + out + "' 2>/dev/null"
          : "mutool draw -q -r " + dpi + " -o '" + out + ".png' '" + path + "' 1 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the peer tool is missing or failed");
      break;
    }
  }
  std::filesystem::remove(out + ".png");
}
BENCHMARK(BM_PeerRenderShadingPage)->ArgsProduct({{0, 1, 2}, {72, 150}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
