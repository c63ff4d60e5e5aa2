#pragma once
// Shared pieces of the page benchmarks: the library started once, the first page of a file
// drawn in-process at a resolution, and a peer tool drawing the same page as a whole process
// (start-up, parsing and PNG writing included).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"

namespace Velmora::Benchmarks {

// Starts the library on first use; false (the benchmark skipped with an error) when it fails.
inline bool LibraryStarted(benchmark::State& state) {
  struct Library {
    Library() {
      const std::string temp = (std::filesystem::temp_directory_path() / "").string();
      started = Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty();
    }
    ~Library() { Mosk::DAL::UnInitialize(); }
    bool started = false;
  };
  static Library library;
  if (!library.started) state.SkipWithError("the library did not start");
  return library.started;
}

// Draws the first page of `path` in RGB at `dpi` once per iteration; `prepare` may set up the
// renderer before the loop. The counter "skipped" gives the objects the renderer left out.
inline void DrawFirstPage(benchmark::State& state, const std::string& path, double dpi,
                          const std::function<void(Mosk::DAL::Rendering::Renderer&)>& prepare = {}) {
  using namespace Velmora::Mosk;
  using namespace Velmora::Mosk::DAL::Rendering;
  if (!LibraryStarted(state)) return;
  auto stream = std::make_shared<IO::File>(path, false, true);
  auto core = std::make_shared<DAL::Core>(stream, nullptr, DAL::DocumentOptions{});
  const auto page = core->GetCatalog()->Pages->Kids.front().second;
  String data = page->Contents_Stream->Data;
  COS::EncodingSettings inlineImages;
  inlineImages.imageCompressionMode = 1;
  inlineImages.imageQuality = 100;
  Sarn::Content::Operators operators(inlineImages, 7);
  operators.Load(std::make_shared<IO::ConstStringBuffer>(&data));
  Renderer renderer(&operators, RenderOptions{}, core, page->Resources);
  if (prepare) prepare(renderer);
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

// Runs pdftoppm (`tool` 0) or mutool draw (1) on the first page of `path` at `dpi` once per
// iteration, writing a PNG named after `name` in the temporary folder.
inline void RunPeerTool(benchmark::State& state, const std::string& path, long dpi, long tool, const char* name) {
  const std::string r = std::to_string(dpi);
  const std::string out = (std::filesystem::temp_directory_path() / name).string();
  const std::string command =
      tool == 0 ? "pdftoppm -r " + r + " -f 1 -l 1 -png -singlefile '" + path + "' '" + out + "' 2>/dev/null"
                : "mutool draw -q -r " + r + " -o '" + out + ".png' '" + path + "' 1 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the peer tool is missing or failed");
      break;
    }
  }
  std::filesystem::remove(out + ".png");
}

}  // namespace Velmora::Benchmarks
