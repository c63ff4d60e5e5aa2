// Fetching every text token of a dense LibreOffice Writer page (one A4 page of 8 pt text)
// through the content editor: each iteration counts the tokens and fetches each in turn
// (the editor walks the page's operators from the start for every count and fetch), the
// token's constructor replays the text object to place the text (the text-to-page caches
// are cleared before each iteration), and its bounding rectangle measures the text with the
// font's widths. Reported per token. Beside it, pdftotext -bbox extracting the
// same page's words with their boxes, timed as a whole process and reported per word.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
