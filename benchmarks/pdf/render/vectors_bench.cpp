// The renderer on the vector fixtures (stars, caps and joins, miter limits, dashes, curves,
// clips, thin lines, a LibreOffice Draw page): every page rendered in-process to RGB at 72
// and 300 dpi, beside pdftoppm rendering the same pages at the same resolution (whole
// process, the time it takes to start included).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/dal/core.h"
#include "pdf/dal/startup.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stream.h"

using namespace Velmora::Mosk;

namespace {

const char* const kFixtures[] = {"stars.pdf", "capsjoins.pdf", "miter.pdf", "dashes.pdf",
                                 "curves.pdf", "clips.pdf", "thin.pdf", "libreoffice-shapes.pdf"};

std::filesystem::path FixturePath(const char* name) {
  return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "render" / "vectors" / name;
}

// One fixture's first page, ready to draw.
struct Page {
  std::shared_ptr<DAL::Core> core;
  std::unique_ptr<Sarn::Content::Operators> operators;
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources;
  double box[4] = {0, 0, 0, 0};  // x1, x2, y1, y2
};

std::vector<Page>* Pages() {
  static std::vector<Page>* pages = [] {
    if (!DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true).IsEmpty())
      return static_cast<std::vector<Page>*>(nullptr);
    auto* loaded = new std::vector<Page>();
    try {
      for (const char* name : kFixtures) {
        Page page;
        auto stream = std::make_shared<IO::File>(FixturePath(name).string(), false, true);
        page.core = std::make_shared<DAL::Core>(stream, nullptr, DAL::DocumentOptions{});
        const auto& kids = page.core->GetCatalog()->Pages->Kids;
        if (kids.empty() || kids.front().second.IsNull()) continue;
        const auto& dictionary = kids.front().second;
        String content;
        if (dictionary->Contents_Stream.IsNotNull()) content = dictionary->Contents_Stream->Data;
        if (dictionary->Contents_Array.IsNotNull())
          for (const auto& part : *dictionary->Contents_Array)
            if (part.IsNotNull()) content += part->Data + '\n';
        page.operators = std::make_unique<Sarn::Content::Operators>(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
        page.operators->Load(std::make_shared<IO::StringBuffer>(&content));
        page.resources = dictionary->Resources;
        const auto& media = dictionary->MediaBox;
        page.box[0] = media->LLx.ToDouble();
        page.box[1] = media->URx.ToDouble();
        page.box[2] = media->LLy.ToDouble();
        page.box[3] = media->URy.ToDouble();
        loaded->push_back(std::move(page));
      }
    } catch (const Error&) {
      delete loaded;
      return static_cast<std::vector<Page>*>(nullptr);
    }
    return loaded;
  }();
  return pages;
}

void BM_RenderVectors(benchmark::State& state) {
  std::vector<Page>* pages = Pages();
  if (!pages || pages->empty()) {
    state.SkipWithError("fixtures or data folder missing");
    return;
  }
  const double dpi = static_cast<double>(state.range(0));
  std::vector<std::uint8_t> pixels;
  std::int64_t drawn = 0;
  for (auto _ : state) {
    for (Page& page : *pages) {
      const int w = static_cast<int>(std::ceil((page.box[1] - page.box[0]) * dpi / 72));
      const int h = static_cast<int>(std::ceil((page.box[3] - page.box[2]) * dpi / 72));
      pixels.assign(static_cast<std::size_t>(w) * h * 3, 0);
      DAL::Rendering::PixArray array(pixels.data(), w, h, 30, 3, {}, nullptr, nullptr, 0);
      DAL::Rendering::Renderer renderer(page.operators.get(), DAL::Rendering::RenderOptions{}, page.core,
                                        page.resources);
      renderer.Render(array, page.box, page.box, 0, 2, nullptr, 0);
      benchmark::DoNotOptimize(pixels.data());
      drawn += static_cast<std::int64_t>(w) * h;
    }
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages->size()) * state.iterations(),
                                               benchmark::Counter::kIsRate);
  state.counters["pixels"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderVectors)->Arg(72)->Arg(300)->Unit(benchmark::kMillisecond);

// The peer figure: pdftoppm rendering the same pages, one process per page.
void BM_RenderVectors_pdftoppm(benchmark::State& state) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
    state.SkipWithError("no pdftoppm");
    return;
  }
  const std::string dpi = std::to_string(state.range(0));
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("quarlin-bench-" + std::to_string(::getpid()));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const char* name : kFixtures) {
      const std::string command = "pdftoppm -r " + dpi + " -f 1 -l 1 -singlefile '" + FixturePath(name).string() +
                                  "' '" + out.string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) {
        state.SkipWithError("pdftoppm failed");
        return;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove(out.string() + ".ppm");
  state.counters["pages"] = benchmark::Counter(static_cast<double>(std::size(kFixtures)) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderVectors_pdftoppm)->Arg(72)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
