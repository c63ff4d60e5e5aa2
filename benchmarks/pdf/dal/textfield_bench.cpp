// The field text layout over 100 KB of multi-line text, and a text field drawn into a pixel
// array: 200 x 20 points at 150 dpi, the pending value laid out afresh on every call, as the
// application paints a field while the user types.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/dal/text.h"
#include "pdf/dal/typesetter.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

using namespace Velmora::Mosk;

namespace {

// One blank US Letter page.
std::filesystem::path BlankFile() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "quarlin-textfield-bench.pdf";
  std::ofstream(path, std::ios::binary) << Velmora::Benchmarks::PdfOf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  return path;
}

// The document, its started library and one new text field, for one benchmark run.
struct Bench {
  Bench() {
    const std::string temp = std::filesystem::temp_directory_path().string() + "/";
    started = DAL::Initialize({QUARLIN_DATA_DIR}, temp, nullptr, 1, 3, 6, false).IsEmpty();
    if (!started) return;
    document = std::make_unique<DAL::Document>(std::make_shared<IO::File>(BlankFile().string(), false, true),
                                               nullptr, DAL::DocumentOptions{});
    field = std::make_shared<DAL::Text>(WString(u"bench"), 100, 100, 300, 120, document->GetCore(),
                                        document->GetPages().at(0)->GetDictionary());
  }
  ~Bench() {
    field.reset();
    document.reset();
    if (started) DAL::UnInitialize();
  }
  bool started = false;
  std::unique_ptr<DAL::Document> document;
  std::shared_ptr<DAL::Text> field;
};

void BM_TypeSetterMultiline100KB(benchmark::State& state) {
  Bench bench;
  if (!bench.started) {
    state.SkipWithError("start-up failed");
    return;
  }
  // Words of 2 to 9 letters, a line break every 12 words: about 100 KB.
  std::u16string text;
  for (int i = 0; text.size() < 100'000; ++i) {
    text.append(static_cast<std::size_t>(2 + i % 8), static_cast<char16_t>(u'a' + i % 26));
    text += (i % 12 == 11) ? u'\n' : u' ';
  }
  // A box tall enough for every line, as the measure is of the layout, not of the cut.
  auto settings = bench.field->LayoutSettings(400, 1e7, WString(text.data(), text.size()), "F1");
  settings.SetMultiline(true);
  std::size_t lines = 0;
  for (auto _ : state) {
    DAL::Helpers::TypeSetter setter(settings);
    benchmark::DoNotOptimize(setter.Generate_FormXObjectString().size());
    lines = setter.GetColumns()[0].lines.size();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_TypeSetterMultiline100KB)->Unit(benchmark::kMillisecond);

void BM_TextRender200x20At150Dpi(benchmark::State& state) {
  Bench bench;
  if (!bench.started) {
    state.SkipWithError("start-up failed");
    return;
  }
  bench.field->SetValue(WString(u"Hello 42, a pending value"));
  const int width = (200 * 150 + 71) / 72;
  const int height = (20 * 150 + 71) / 72;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (auto _ : state) try {
      DAL::Rendering::PixArray target(pixels.data(), width, height, 30, 3, {}, nullptr, nullptr, 0);
      bench.field->Render(0, target, 0, 200, 0, 20, 0, DAL::Rendering::RenderOptions());
      benchmark::DoNotOptimize(pixels.data());
    } catch (const Error& e) {
      state.SkipWithError(e.ToString().c_str());
      break;
    }
}
BENCHMARK(BM_TextRender200x20At150Dpi)->Unit(benchmark::kMicrosecond);

}  // namespace
