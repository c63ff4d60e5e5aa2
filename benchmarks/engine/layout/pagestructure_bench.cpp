// The page structure (rows, blocks, tables and their column clustering) of two pages: a
// generated table page of 5,000 tokens (1,000 rows of a word and four right-aligned numbers,
// built as the spreadsheet writers build it) and a dense Writer text page. BM_BuildPageStructure
// times the build alone over tokens made once; BM_DrawAndBuildPageStructure opens the file,
// draws the page into tokens and builds the structure, as pdftotext -layout, the peer, opens
// the same file and lays out its text in the same run. The counters give the clustering
// attempts per table.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "pdf/library/startup.h"
#include "pdf/io/file.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace Tolk = Velmora::Tolk;

constexpr int kTableRows = 1000;

// Helvetica's advance of a digit, and of ',' and '.', per unit of font size.
double StructureBenchWidth(const std::string& text) {
  double width = 0;
  for (const char c : text) width += (c == ',' || c == '.') ? 0.278 : 0.556;
  return width;
}

std::string StructureBenchNumber(unsigned& seed, int digits, bool decimals) {
  seed = seed * 1103515245u + 12345u;
  std::string whole = std::to_string(seed % 1000000u);
  whole = whole.substr(0, static_cast<std::size_t>(1 + (seed >> 8) % static_cast<unsigned>(digits)));
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
    whole.insert(static_cast<std::size_t>(at), ",");
  return decimals ? whole + "." + std::to_string(10 + (seed >> 4) % 90) : whole;
}

// 1,000 rows of a word at the left and four right-aligned numbers on one tall page.
std::string StructureBenchTablePage() {
  const char* words[] = {"amber", "basin", "cedar", "delta", "ember", "fjord", "garnet", "harbor"};
  const double rights[] = {200, 300, 400, 500};
  const double height = 14200;
  std::string content = "BT /F1 10 Tf\n";
  unsigned seed = 7;
  for (int row = 0; row < kTableRows; ++row) {
    const double y = height - 40 - 14.0 * row;
    content += "1 0 0 1 40 " + std::to_string(y) + " Tm (" + words[row % 8] + ") Tj\n";
    for (int column = 0; column < 4; ++column) {
      const std::string number = StructureBenchNumber(seed, 7, column % 2 == 1);
      const double x = rights[column] - 10 * StructureBenchWidth(number);
      content += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" + number + ") Tj\n";
    }
  }
  content += "ET\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 14200] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  return Velmora::Benchmarks::PdfOf(objects);
}

class StructureBenchSample {
 public:
  const std::string& TablePage() const { return library_.File(); }
  std::string DensePage() const {
    return std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/writer-dense.pdf";
  }

 private:
  Velmora::Benchmarks::LibraryWithFile library_{"tolk-structurebench", "table.pdf",
                                                StructureBenchTablePage()};
};

StructureBenchSample& TheStructureSample() {
  static StructureBenchSample sample;
  return sample;
}

std::unique_ptr<Tolk::PDF::Document> StructureBenchDrawn(const std::string& path) {
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  auto document = std::make_unique<Tolk::PDF::Document>(Tolk::Options(), pdf, 0, nullptr);
  document->SelectAllPages();
  document->GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
  document->MarkAllSelectedTokens(1);
  return document;
}

void StructureBenchCounters(benchmark::State& state, const Tolk::Tokenizer& analyser) {
  std::size_t tokens = 0;
  for (const Tolk::Token* t = analyser.firstToken; t; t = t->next) tokens += t->isSelected ? 1 : 0;
  std::size_t tables = 0;
  double attempts = 0, most = 0;
  for (const auto& set : analyser.tableColumns) {
    if (!set) break;
    ++tables;
    attempts += set->clusterAttempts;
    most = std::max(most, double(set->clusterAttempts));
  }
  state.counters["tokens"] = double(tokens);
  state.counters["rows"] = analyser.rows ? double(analyser.rows->lineCount) : 0;
  state.counters["tables"] = double(tables);
  state.counters["attempts_per_table"] = tables ? attempts / double(tables) : 0;
  state.counters["attempts_max"] = most;
  state.counters["columns_of_first_table"] = tables ? double(analyser.tableColumns[0]->left->lineCount) : 0;
}

void BM_BuildPageStructure(benchmark::State& state, bool table) {
  const StructureBenchSample& sample = TheStructureSample();
  const auto document = StructureBenchDrawn(table ? sample.TablePage() : sample.DensePage());
  Tolk::Tokenizer& analyser = *document->GetPage(1)->tokenizer;
  for (auto _ : state) analyser.BuildPageStructure(table, false);
  StructureBenchCounters(state, analyser);
}
BENCHMARK_CAPTURE(BM_BuildPageStructure, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildPageStructure, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawAndBuildPageStructure(benchmark::State& state, bool table) {
  const StructureBenchSample& sample = TheStructureSample();
  const std::string path = table ? sample.TablePage() : sample.DensePage();
  for (auto _ : state) {
    const auto document = StructureBenchDrawn(path);
    document->GetPage(1)->tokenizer->BuildPageStructure(table, false);
  }
}
BENCHMARK_CAPTURE(BM_DrawAndBuildPageStructure, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawAndBuildPageStructure, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_pdftotextLayout(benchmark::State& state, bool table) {
  const StructureBenchSample& sample = TheStructureSample();
  const std::string command =
      "pdftotext -layout '" + (table ? sample.TablePage() : sample.DensePage()) + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK_CAPTURE(BM_Peer_pdftotextLayout, table, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer_pdftotextLayout, dense, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
