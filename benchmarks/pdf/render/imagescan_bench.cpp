// Full-page scans drawn by the renderer: an RGB JPEG page, the same picture as JPEG 2000
// and a 1-bit Group 4 page, all
// of 2550 x 3300 samples (300 dpi letter), rendered in-process at 72 and 150 dpi. The
// same pages are drawn by pdftoppm and `mutool draw` in the same run; their wall times
// are the counters pdftoppm_s and mutool_s beside the renderer's time per iteration.
// The scans are made at start-up with python3 (numpy, PIL), img2pdf and tiff2pdf; a
// missing tool skips the benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"

namespace {

namespace fs = std::filesystem;
using namespace Velmora::Mosk;

// Makes the three PDFs on the first call and returns the same folder afterwards. A failure is
// remembered as an empty path, which RenderScan checks before using it. The process id in the name
// keeps runs at the same time apart.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path dir = fs::temp_directory_path() / ("quarlin-scanbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string d = dir.string();
    // The Python program sits inside shell double quotes, so it may use only single quotes itself.
    // The steps are joined with &&, so one missing tool fails the whole chain. The colour ramps
    // are scaled to end at 255 (x = 2549 gives 2549 * 255 // 2549). The JPEG 2000 file is saved
    // without a resolution, hence img2pdf's --imgsize 300dpi. The bilevel picture holds only 0 and
    // 255 before its conversion to 1 bit, so dithering has nothing to change.
    const std::string script =
        "/usr/bin/python3 -c \"\n"
        "import numpy as np\nfrom PIL import Image\n"
        "y, x = np.mgrid[0:3300, 0:2550]\n"
        "rgb = np.stack([(x * 255 // 2549), (y * 255 // 3299), ((x // 7 + y // 5) * 37) % 256], axis=2)\n"
        "Image.fromarray(rgb.astype(np.uint8), 'RGB').save('" + d + "/scan.jpg', quality=85, dpi=(300, 300))\n"
        "Image.fromarray(rgb.astype(np.uint8), 'RGB').save('" + d +
        "/scan.jp2', quality_mode='rates', quality_layers=[20], num_resolutions=6)\n"
        "bw = (((x // 3) ^ (y // 4)) % 3 == 0) | ((y % 60) < 2)\n"
        "Image.fromarray((bw * 255).astype(np.uint8), 'L').convert('1').save('" + d +
        "/scan.tif', compression='group4', dpi=(300, 300))\n\" && img2pdf " + d + "/scan.jpg -o " + d +
        "/rgb.pdf && img2pdf --imgsize 300dpi " + d + "/scan.jp2 -o " + d + "/jpx.pdf && tiff2pdf -o " + d +
        "/g4.pdf " + d + "/scan.tif";
    if (std::system((script + " >/dev/null 2>&1").c_str()) != 0) return fs::path();
    return dir;
  }();
  return folder;
}

// Wall time in seconds of one run, process start-up included, or -1 if the command fails. The
// callers store the value as it comes, so a counter of -1 means that the tool is missing or
// failed.
double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RenderScan(benchmark::State& state, const char* file) {
  const double dpi = static_cast<double>(state.range(0));
  if (Folder().empty()) {
    state.SkipWithError("python3 (numpy, PIL), img2pdf or tiff2pdf missing");
    return;
  }
  const fs::path pdf = Folder() / file;
  static const std::string temp = (fs::temp_directory_path() / "").string();
  // Paired with the UnInitialize at the end. The block between them destroys the core, the page
  // and the operators before the library is shut down.
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, true).IsEmpty()) {
    state.SkipWithError("library start-up failed");
    return;
  }
  {
    auto core = std::make_shared<DAL::Core>(std::make_shared<IO::File>(pdf.string(), false, true), nullptr,
                                            DAL::DocumentOptions{});
    Sarn::SwapablePtr<Sarn::Dictionary_Page> page;
    // Takes the first kid of the root that is itself a page, without descending into nested nodes,
    // so the file needs a page directly under the root.
    for (const auto& [node, leaf] : core->GetCatalog()->Pages->Kids) {
      if (leaf.IsNotNull()) {
        page = leaf;
        break;
      }
    }
    const Sarn::Rectangle& box = *page->MediaBox;
    const double x1 = box.LLx.ToDouble(), y1 = box.LLy.ToDouble(), x2 = box.URx.ToDouble(), y2 = box.URy.ToDouble();
    // Points to pixels, rounded up. A letter page of 612 x 792 points gives 1275 x 1650 at 150
    // dpi. The small subtraction keeps floating-point noise just above a whole number from adding
    // a row or column.
    const int width = static_cast<int>(std::ceil((x2 - x1) * dpi / 72 - 1e-6));
    const int height = static_cast<int>(std::ceil((y2 - y1) * dpi / 72 - 1e-6));
    // Three bytes per pixel, reused by every iteration. The size_t conversion comes first so that
    // the product is not computed in int.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3);
    // A named local because the buffer below is given its address. The content is parsed here
    // once, so parsing is not part of the measured time.
    const String content = page->Contents_Stream->Data;
    Sarn::Content::Operators operators(COS::EncodingSettings{}, 7);
    operators.Load(std::make_shared<IO::ConstStringBuffer>(&content));
    // The order is left, right, bottom, top, not the corner order of MediaBox: a letter page gives
    // 0, 612, 0, 792.
    const double area[4] = {x1, x2, y1, y2};
    for (auto _ : state) {
      // Renderer and PixArray are made anew for each drawing, so their set-up counts towards the
      // time.
      DAL::Rendering::Renderer renderer(&operators, DAL::Rendering::RenderOptions{}, core, page->Resources);
      DAL::Rendering::PixArray pix(pixels.data(), width, height, DAL::Rendering::kFormatRgb, 3, {}, nullptr,
                                   nullptr, 0);
      renderer.Render(pix, area, area, 0, 2, {}, 0);
      benchmark::DoNotOptimize(pixels.data());
    }
    const std::string r = std::to_string(static_cast<int>(dpi));
    // The other programs run after the loop, outside the measured iterations, once per call of
    // this function. Both are limited to page 1 and use the same resolution, so they draw the same
    // page as the renderer.
    state.counters["pdftoppm_s"] =
        TimeCommand("pdftoppm -r " + r + " -f 1 -l 1 " + pdf.string() + " " + (Folder() / "poppler").string());
    state.counters["mutool_s"] =
        TimeCommand("mutool draw -q -r " + r + " -c rgb -o " + (Folder() / "mupdf.pnm").string() + " " +
                    pdf.string() + " 1");
  }
  DAL::UnInitialize();
}

void BM_RenderRgbJpegScan(benchmark::State& state) { RenderScan(state, "rgb.pdf"); }
void BM_RenderGroup4Scan(benchmark::State& state) { RenderScan(state, "g4.pdf"); }
void BM_RenderJpxScan(benchmark::State& state) { RenderScan(state, "jpx.pdf"); }

// The Arg values are the dpi that RenderScan reads through state.range(0).
BENCHMARK(BM_RenderRgbJpegScan)->Arg(72)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGroup4Scan)->Arg(72)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderJpxScan)->Arg(72)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace
