// DOCX output of tables: the whole conversion of 100 pages of the generated spreadsheet fixtures
// (the numeric grid, text and numbers, dates and two tables, repeated by qpdf) into DOCX, pages
// per second, with ruled tables written as text blocks (option MSWordTables off) and as real
// tables (on). pdftotext -layout writes the same pages as laid-out text in the same run, as the
// peer that keeps table columns apart.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "benchmarks/engine/writers/sheetbench.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"

namespace {

namespace Mosk = Velmora::Mosk;

constexpr int kTablesBenchPages = 100;

class TablesBenchSample {
 public:
  TablesBenchSample() : pages_("tolk-tablesbench", kTablesBenchPages) {
    // The engine's resource folder holds the DOCX templates.
    Velmora::Benchmarks::AcquireEngine(std::filesystem::path(pages_.Path()).parent_path());
  }
  ~TablesBenchSample() { Velmora::Benchmarks::ReleaseEngine(); }
  Velmora::Benchmarks::SheetPagesSample& Pages() { return pages_; }

 private:
  Velmora::Benchmarks::SheetPagesSample pages_;
};

TablesBenchSample& Sample() {
  static TablesBenchSample sample;
  return sample;
}

void BM_TablesDocx(benchmark::State& state) {
  const bool wordTables = state.range(0) != 0;
  for (auto _ : state) {
    auto pdf = std::make_shared<Mosk::DAL::Document>(
        std::make_shared<Mosk::IO::File>(Sample().Pages().Path(), false, true), nullptr,
        Mosk::DAL::DocumentOptions{});
    Velmora::Tolk::Options options;
    options.SetMSWordTables(wordTables);
    Velmora::Tolk::PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    document.ConvertToMSWord2007(std::filesystem::path(Sample().Pages().Output("out.docx")).u16string(), nullptr,
                                 0);
  }
  state.SetLabel(wordTables ? "MSWordTables on" : "MSWordTables off");
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTablesBenchPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TablesDocx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Peer_pdftotextLayout(benchmark::State& state) {
  for (auto _ : state) {
    const std::string command = "pdftotext -layout '" + Sample().Pages().Path() + "' '" +
                                Sample().Pages().Output("out.txt") + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTablesBenchPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Peer_pdftotextLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
