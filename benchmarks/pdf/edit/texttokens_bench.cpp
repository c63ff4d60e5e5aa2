// Fetching every text token of a dense LibreOffice Writer page (one A4 page of 8 pt text)
// through the content editor: each iteration counts the tokens and fetches each in turn
// (the editor walks the page's operators from the start for every count and fetch), the
// token's constructor replays the text object to place the text (the text-to-page caches
// are cleared before each iteration), and its bounding rectangle measures the text with the
// font's widths. Reported per token. Beside it, pdftotext -bbox extracting the
// same page's words with their boxes, timed as a whole process and reported per word.
// Then a click's hit test on a generated page of 5,000 one-word text runs (50 columns, 100
// rows, one Tf before them all): every run fetched by its index, and every run fetched in one
// walk of the list, each tested against the point.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "pdf/content/content.h"
#include "pdf/content/operator.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/edit/texttoken.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;

namespace {

const fs::path kFixture = fs::path(QUARLIN_TEST_DATA_DIR) / "contenttokens" / "writer-dense.pdf";

void BM_FetchEveryTextTokenOfDenseWriterPage(benchmark::State& state) {
  const fs::path temp = fs::temp_directory_path() / "quarlin-texttoken-bench";
  fs::create_directories(temp);
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp.string() + "/", nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  {
    const fs::path copy = temp / "writer-dense.pdf";
    fs::copy_file(kFixture, copy, fs::copy_options::overwrite_existing);
    auto core = std::make_shared<DAL::Core>(std::make_shared<IO::File>(copy.string(), false, true), nullptr,
                                            DAL::DocumentOptions{});
    auto content = core->GetContent(DAL::FindPage(core->GetCatalog()->Pages, 1));
    auto& list = content->GetOperators().operators;
    std::int64_t count = 0;
    for (const auto* op : list) count += op && op->IsTextShowing() ? 1 : 0;
    DAL::ContentEditor editor(core, content);
    double area = 0;
    for (auto _ : state) {
      state.PauseTiming();
      for (auto* op : list) {
        if (op && op->IsTextShowing()) static_cast<Sarn::Content::TextShowingOperator*>(op)->tmCtmCacheValid = false;
      }
      state.ResumeTiming();
      const std::int32_t tokens = editor.GetNumTextTokens();
      for (std::int32_t index = 0; index < tokens; ++index) {
        const auto token = editor.GetTextToken(index);
        DAL::Rect rect;
        token->GetBoundingRectangle(rect);
        area += (rect.x2 - rect.x1) * (rect.y2 - rect.y1);
      }
    }
    benchmark::DoNotOptimize(area);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_token"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["tokens"] = static_cast<double>(count);
  }
  DAL::UnInitialize();
  fs::remove_all(temp);
}
BENCHMARK(BM_FetchEveryTextTokenOfDenseWriterPage)->Unit(benchmark::kMillisecond);

// pdftotext -bbox on the same page: the whole process, per word it reports.
constexpr int kHitTestRuns = 5000;

std::string HitTestRunsPdf() {
  std::string content = "BT /F1 6 Tf\n";
  for (int i = 0; i < kHitTestRuns; ++i) {
    const int x = 6 + (i % 50) * 12, y = 786 - (i / 50) * 7;
    content += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (w" + std::to_string(i % 10) +
               ") Tj\n";
  }
  content += "ET\n";
  return Velmora::Benchmarks::PdfOfLetterPages({content}, "Helvetica");
}

// Fetches the runs with `fetch(editor, hits)` once per iteration, with the file opened anew
// (untimed) so that nothing the first test derives from the page is at hand.
template <class Fetch>
void HitTestRuns(benchmark::State& state, Fetch fetch) {
  static const Velmora::Benchmarks::TempFile file("quarlin-hittest-runs.pdf", HitTestRunsPdf());
  const fs::path temp = fs::temp_directory_path() / "quarlin-hittest-bench";
  fs::create_directories(temp);
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, temp.string() + "/", nullptr, 1, 3, 6, false).IsEmpty()) {
    state.SkipWithError("start-up failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto core = std::make_shared<DAL::Core>(std::make_shared<IO::File>(file.Path().string(), false, true),
                                              nullptr, DAL::DocumentOptions{});
      DAL::ContentEditor editor(core, core->GetContent(DAL::FindPage(core->GetCatalog()->Pages, 1)));
      state.ResumeTiming();
      int hits = 0;
      fetch(editor, hits);
      state.PauseTiming();
      if (hits != 1) state.SkipWithError("the clicked run was not found once");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kHitTestRuns);
  DAL::UnInitialize();
  fs::remove_all(temp);
}

// The middle of a run in the middle of the page.
constexpr double kHitX = 6 + 25 * 12 + 3, kHitY = 786 - 50 * 7 + 2;

void BM_HitTest5000TextRunsByIndex(benchmark::State& state) {
  HitTestRuns(state, [](DAL::ContentEditor& editor, int& hits) {
    const std::int32_t count = editor.GetNumTextTokens();
    for (std::int32_t i = 0; i < count; ++i) hits += editor.GetTextToken(i)->IsInside(kHitX, kHitY) ? 1 : 0;
  });
}
BENCHMARK(BM_HitTest5000TextRunsByIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HitTest5000TextRunsInOneWalk(benchmark::State& state) {
  HitTestRuns(state, [](DAL::ContentEditor& editor, int& hits) {
    for (const auto& token : editor.GetTextTokens()) hits += token->IsInside(kHitX, kHitY) ? 1 : 0;
  });
}
BENCHMARK(BM_HitTest5000TextRunsInOneWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pdftotext_BBoxOfDenseWriterPage(benchmark::State& state) {
  const std::string command = "pdftotext -bbox -f 1 -l 1 '" + kFixture.string() + "' - 2>/dev/null";
  double words = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("pdftotext is not available");
      break;
    }
    char buffer[4096];
    std::string out;
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (::pclose(pipe) != 0) {
      state.SkipWithError("pdftotext failed");
      break;
    }
    words = 0;
    for (std::size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1)) ++words;
  }
  state.counters["words"] = words;
  state.counters["per_word"] = benchmark::Counter(static_cast<double>(state.iterations()) * words,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Pdftotext_BBoxOfDenseWriterPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
