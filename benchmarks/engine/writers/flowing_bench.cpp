// The flowing paragraph writer over 100 Writer pages (the layout benchmarks' generated text
// document): RTF pages per second of the writer alone, each page's structure and paragraph
// sequence built outside the timing, once with tab stops inserted as the pages need them
// (TabsInParNew on) and once without (off); the difference is the share of tab insertions.
// The peer, pdftotext -layout, lays out the same file's text in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/layout/rowcolumn.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

constexpr int kFlowingPages = 100;

// The library started over a private folder, and the 100 pages.
Velmora::Benchmarks::JoinedPagesSample& TheFlowingSample() {
  static Velmora::Benchmarks::JoinedPagesSample sample("tolk-flowingbench",
                                                       Velmora::Benchmarks::WriterPagesInTurn(kFlowingPages), false);
  return sample;
}

bool FlowingBenchFlows(const Tolk::Token& t) {
  return t.isParagraphLine && t.kind == Tolk::Token::kText && t.columnParagraphIndex <= 0 && t.gridTableIndex < 0;
}

// One conversion of the pages into RTF; answers the seconds the flowing writer took.
double FlowingBenchConvert(bool tabs) {
  Velmora::Benchmarks::JoinedPagesSample& sample = TheFlowingSample();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(sample.Path(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  Tolk::Options options;
  options.SetTabsInParNew(tabs);
  Tolk::PDF::Document document(options, pdf, 0, nullptr);
  document.SelectAllPages();
  double seconds = 0;
  Tolk::PageSteps steps;
  const auto nothing = [](Tolk::PDF2Document&) {};
  steps.preparePage = steps.buildParagraphs = steps.placeBackground = steps.guardPage = nothing;
  steps.writePageText = [&](Tolk::PDF2Document& w) {
    Tolk::Tokenizer& analyser = *w.page->tokenizer;
    analyser.BuildPageStructure(false, true);
    Tolk::Token* head = analyser.BuildParagraphsForDocument(true, w.page);
    const auto start = std::chrono::steady_clock::now();
    w.WriteRtfFirstParagraphMark();
    for (Tolk::Token* t = head; t; t = t->next) {
      if (FlowingBenchFlows(*t) && !t->isBlank && t->isSelected) {
        w.firstTokenWritten = t;
        break;
      }
    }
    for (Tolk::Token* t = head; t;) {
      if (!FlowingBenchFlows(*t)) {
        t = t->next;
        continue;
      }
      w.currentParagraphGroup = t->blockIndex;
      w.paragraphBounds = {};
      Tolk::CalcParagraphBounds(w.paragraphBounds, t);
      Tolk::Token* last = w.WriteFlowingParagraph(t, false, 0, 0, false);
      t = last ? last->next : nullptr;
    }
    w.WriteRtfSectionBreak();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  Velmora::Benchmarks::ConvertWithPageSteps(document, steps, sample.Output("out.rtf"));
  return seconds;
}

void BM_FlowingRtfPages(benchmark::State& state, bool tabs) {
  for (auto _ : state) state.SetIterationTime(FlowingBenchConvert(tabs));
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFlowingPages), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_FlowingRtfPages, tabs, true)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_FlowingRtfPages, no_tabs, false)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Peer_pdftotextLayoutPages(benchmark::State& state) {
  const std::string command = "pdftotext -layout '" + TheFlowingSample().Path() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFlowingPages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_pdftotextLayoutPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
