// The document sequence of multi-column pages: the two- and three-column Writer pages and the
// newsletter page of the layout fixtures. BM_BuildParagraphsForDocumentColumns times the
// builder (column paragraphs included) over page structures built once, and with NoColPars on
// to show the share of the column pass; BM_Peer_pdftotextColumns runs pdftotext's default
// reading order over the same files in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

const char* const kColumnBenchFiles[] = {"columns-two.pdf", "columns-three.pdf", "columns-newsletter.pdf"};

std::string ColumnBenchPath(const char* name) {
  return std::string(QUARLIN_TEST_DATA_DIR) + "/layout/" + name;
}

// Every page of the files drawn once, with its structure built.
struct ColumnBenchPages {
  std::vector<std::unique_ptr<Tolk::PDF::Document>> documents;
  std::vector<std::shared_ptr<Tolk::Page>> pages;
};

ColumnBenchPages ColumnBenchDrawn(bool noColPars) {
  // The document layer, started once on a private folder for the process.
  static Velmora::Benchmarks::LibraryWithFile library{"tolk-columnsbench", "unused.pdf", ""};
  ColumnBenchPages out;
  for (const char* name : kColumnBenchFiles) {
    auto pdf = std::make_shared<Mosk::DAL::Document>(
        std::make_shared<Mosk::IO::File>(ColumnBenchPath(name), false, true), nullptr,
        Mosk::DAL::DocumentOptions{});
    Tolk::Options options;
    options.SetDeleteTokSections(false);
    options.SetNoColPars(noColPars);
    auto document = std::make_unique<Tolk::PDF::Document>(options, pdf, 0, nullptr);
    document->SelectAllPages();
    const std::uint32_t count = document->GetNumberOfPages();
    for (std::uint32_t n = 1; n <= count; ++n) {
      document->GetDrawer()->DrawSelectedPage(n, false, false, nullptr, 1);
      document->MarkAllSelectedTokens(n);
      std::shared_ptr<Tolk::Page> page = document->GetPage(n);
      page->tokenizer->BuildPageStructure(false, true);
      out.pages.push_back(page);
    }
    out.documents.push_back(std::move(document));
  }
  return out;
}

void BM_BuildParagraphsForDocumentColumns(benchmark::State& state, bool noColPars) {
  const ColumnBenchPages drawn = ColumnBenchDrawn(noColPars);
  std::size_t records = 0;
  for (auto _ : state) {
    records = 0;
    for (const auto& page : drawn.pages) {
      benchmark::DoNotOptimize(page->tokenizer->BuildParagraphsForDocument(true, page));
      records += page->tokenizer->columnParagraphs.size();
    }
  }
  state.counters["pages"] = double(drawn.pages.size());
  state.counters["records"] = double(records);
}
BENCHMARK_CAPTURE(BM_BuildParagraphsForDocumentColumns, columns, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildParagraphsForDocumentColumns, noColPars, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Peer_pdftotextColumns(benchmark::State& state) {
  std::string command = "true";
  for (const char* name : kColumnBenchFiles)
    command += " && pdftotext '" + ColumnBenchPath(name) + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK(BM_Peer_pdftotextColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
