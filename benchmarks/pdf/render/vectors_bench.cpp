// The vector fixtures (stars, caps and joins, miter limits, dashes, curves, clips, thin
// lines and a LibreOffice Draw page) drawn by the renderer in-process into RGB at 72 and
// 300 dpi: one iteration draws the eight pages once. In the same run pdftoppm and
// `mutool draw` draw the same eight pages; each gets a copy of every page repeated
// kCopies times in one file, so that its start-up counts once per file and not once per
// page. Their counters pdftoppm_s and mutool_s are the seconds for the eight pages
// (whole-process wall time divided by kCopies, PPM/PNM writing included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

const char* const kFixtures[] = {"stars.pdf", "capsjoins.pdf", "miter.pdf", "dashes.pdf",
                                 "curves.pdf", "clips.pdf", "thin.pdf", "libreoffice-shapes.pdf"};
constexpr int kCopies = 20;

fs::path FixturePath(const char* name) { return fs::path(QUARLIN_TEST_DATA_DIR) / "render" / "vectors" / name; }

// Makes in `dir`, per fixture, a file of its page kCopies times (with qpdf); false when
// qpdf fails or is missing.
bool MakeRepeated(const fs::path& dir) {
  fs::create_directories(dir);
  std::string pages = "1";
  for (int i = 1; i < kCopies; ++i) pages += ",1";
  for (const char* name : kFixtures) {
    const std::string command = "qpdf --empty --pages '" + FixturePath(name).string() + "' " + pages + " -- '" +
                                (dir / name).string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
  }
  return true;
}

double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One fixture page, parsed once, with its pixel memory.
struct Page {
  std::shared_ptr<DAL::Core> core;
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources;
  String content;
  std::unique_ptr<Sarn::Content::Operators> operators;
  double pageArea[4] = {};
  double drawArea[4] = {};
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

Page Load(const char* name, double dpi) {
  Page p;
  p.core = std::make_shared<DAL::Core>(std::make_shared<IO::File>(FixturePath(name).string(), false, true), nullptr,
                                       DAL::DocumentOptions{});
  Sarn::SwapablePtr<Sarn::Dictionary_Page> page;
  for (const auto& [node, leaf] : p.core->GetCatalog()->Pages->Kids) {
    if (leaf.IsNotNull()) {
      page = leaf;
      break;
    }
  }
  if (page.IsNull()) return p;
  p.resources = page->Resources;
  if (page->Contents_Stream.IsNotNull()) p.content = page->Contents_Stream->Data;
  if (page->Contents_Array.IsNotNull())
    for (const auto& part : *page->Contents_Array)
      if (part.IsNotNull()) {
        p.content += part->Data;
        p.content += '\n';
      }
  p.operators = std::make_unique<Sarn::Content::Operators>(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  p.operators->Load(std::make_shared<IO::ConstStringBuffer>(&p.content));
  const Sarn::Rectangle& box = *page->MediaBox;
  const double x1 = box.LLx.ToDouble(), y1 = box.LLy.ToDouble(), x2 = box.URx.ToDouble(), y2 = box.URy.ToDouble();
  p.width = static_cast<int>(std::ceil((x2 - x1) * dpi / 72 - 1e-9));
  p.height = static_cast<int>(std::ceil((y2 - y1) * dpi / 72 - 1e-9));
  // The page area reaches the pixel edges, so the scale is exactly dpi / 72.
  const double pageArea[4] = {x1, x1 + p.width * 72 / dpi, y2 - p.height * 72 / dpi, y2};
  const double drawArea[4] = {x1, x2, y1, y2};
  std::copy(std::begin(pageArea), std::end(pageArea), p.pageArea);
  std::copy(std::begin(drawArea), std::end(drawArea), p.drawArea);
  p.pixels.resize(std::size_t(p.width) * std::size_t(p.height) * 3);
  return p;
}

void BM_RenderVectorFixtures(benchmark::State& state) {
  const double dpi = static_cast<double>(state.range(0));
  const std::string temp = (fs::temp_directory_path() / "").string();
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("library start-up failed");
    return;
  }
  {
    std::vector<Page> pages;
    for (const char* name : kFixtures) pages.push_back(Load(name, dpi));
    std::int64_t pixels = 0;
    for (auto _ : state) {
      for (Page& p : pages) {
        if (!p.operators) continue;
        DAL::Rendering::Renderer renderer(p.operators.get(), DAL::Rendering::RenderOptions{}, p.core, p.resources);
        DAL::Rendering::PixArray pix(p.pixels.data(), p.width, p.height, DAL::Rendering::kFormatRgb, 3, {}, nullptr,
                                     nullptr, 0);
        renderer.Render(pix, p.pageArea, p.drawArea, 0, 2, {}, 0);
        benchmark::DoNotOptimize(p.pixels.data());
        pixels += std::int64_t(p.width) * p.height;
      }
    }
    state.counters["pixels"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
    const fs::path dir = fs::temp_directory_path() / ("quarlin-vectorbench-" + std::to_string(::getpid()));
    if (!MakeRepeated(dir)) {
      state.counters["pdftoppm_s"] = -1;
      state.counters["mutool_s"] = -1;
    } else {
      const std::string r = std::to_string(static_cast<int>(dpi));
      double poppler = 0, mupdf = 0;
      bool failed[2] = {false, false};
      for (const char* name : kFixtures) {
        const std::string file = (dir / name).string();
        const double p = TimeCommand("pdftoppm -r " + r + " '" + file + "' '" + (dir / "poppler").string() + "'");
        const double m = TimeCommand("mutool draw -q -r " + r + " -c rgb -o '" + (dir / "mupdf-%d.pnm").string() +
                                     "' '" + file + "'");
        failed[0] |= p < 0, failed[1] |= m < 0;
        poppler += p, mupdf += m;
      }
      // -1: the tool is missing or failed.
      state.counters["pdftoppm_s"] = failed[0] ? -1 : poppler / kCopies;
      state.counters["mutool_s"] = failed[1] ? -1 : mupdf / kCopies;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  DAL::UnInitialize();
}

BENCHMARK(BM_RenderVectorFixtures)->Arg(72)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
