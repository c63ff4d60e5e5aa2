// Resolving every destination of a document with 100,000 named destinations: the document
// opened, each name looked up through a named Destination and its page number read, beside
// pdfinfo -dests listing the same destinations with their pages. The Dests name tree has
// 1,000 leaves of 100 names under 10 middle nodes, its values explicit arrays to 100 pages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/destination.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/io/file.h"
#include "pdf/typed/bytestring.h"

using namespace Velmora::Mosk;

namespace {

constexpr int kPages = 100;
constexpr int kLeaves = 1000;
constexpr int kPairsPerLeaf = 100;
constexpr int kMiddles = 10;
constexpr int kEntries = kLeaves * kPairsPerLeaf;

std::string KeyOf(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "d%06d", i);
  return text;
}

std::string MakeFile() {
  Velmora::Benchmarks::PdfWriter pdf;
  // 1 catalog, 2 page tree, 3 name dictionary, 4 tree root, then the middles, the leaves and
  // the pages.
  const int firstMiddle = 5, firstLeaf = firstMiddle + kMiddles, firstPage = firstLeaf + kLeaves;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /Names 3 0 R >>");
  std::string pages;
  for (int p = 0; p < kPages; ++p) pages += std::to_string(firstPage + p) + " 0 R ";
  pdf.Add("<< /Type /Pages /Kids [ " + pages + "] /Count " + std::to_string(kPages) + " >>");
  pdf.Add("<< /Dests 4 0 R >>");
  std::string middles;
  for (int m = 0; m < kMiddles; ++m) middles += std::to_string(firstMiddle + m) + " 0 R ";
  pdf.Add("<< /Kids [ " + middles + "] >>");
  const int leavesPerMiddle = kLeaves / kMiddles;
  for (int m = 0; m < kMiddles; ++m) {
    std::string leaves;
    for (int l = 0; l < leavesPerMiddle; ++l) leaves += std::to_string(firstLeaf + m * leavesPerMiddle + l) + " 0 R ";
    pdf.Add("<< /Kids [ " + leaves + "] /Limits [ (" + KeyOf(m * leavesPerMiddle * kPairsPerLeaf) + ") (" +
            KeyOf((m + 1) * leavesPerMiddle * kPairsPerLeaf - 1) + ") ] >>");
  }
  for (int l = 0; l < kLeaves; ++l) {
    std::string pairs;
    for (int p = 0; p < kPairsPerLeaf; ++p) {
      const int i = l * kPairsPerLeaf + p;
      pairs += "(" + KeyOf(i) + ") [ " + std::to_string(firstPage + i % kPages) + " 0 R /XYZ 0 " +
               std::to_string(i % 792) + " 0 ] ";
    }
    pdf.Add("<< /Names [ " + pairs + "] /Limits [ (" + KeyOf(l * kPairsPerLeaf) + ") (" +
            KeyOf(l * kPairsPerLeaf + kPairsPerLeaf - 1) + ") ] >>");
  }
  for (int p = 0; p < kPages; ++p) pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>");
  return pdf.Finish();
}

void BM_ResolveEveryNamedDestination(benchmark::State& state) {
  const Velmora::Benchmarks::LibraryWithFile library("quarlin-nameddests", "dests.pdf", MakeFile());
  for (auto _ : state) try {
      DAL::Document document(std::make_shared<IO::File>(library.File(), false, true), nullptr,
                             DAL::DocumentOptions{});
      std::int64_t sum = 0;
      for (int i = 0; i < kEntries; ++i) {
        const std::string key = KeyOf(i);
        const DAL::Destination destination(
            Sarn::SwapablePtr<Sarn::ByteString>(new Sarn::ByteString(key)), document.GetCore());
        const DAL::PageHandle page = destination.GetPage();
        const std::int32_t number = page->GetPageNo();
        if (number != 1 + i % kPages) {
          state.SkipWithError(("wrong page for " + key).c_str());
          return;
        }
        sum += number;
      }
      benchmark::DoNotOptimize(sum);
    } catch (const Error& e) {
      state.SkipWithError(e.ToString().c_str());
      break;
    }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ResolveEveryNamedDestination)->Unit(benchmark::kMillisecond);

// pdfinfo listing every named destination of the same file with its page.
void BM_PeerPdfinfoDestsResolved(benchmark::State& state) {
  const Velmora::Benchmarks::TempFile file("quarlin-nameddests-peer.pdf", MakeFile());
  Velmora::Benchmarks::RunCommand(state, "pdfinfo -dests '" + file.Path().string() + "' >/dev/null 2>&1");
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PeerPdfinfoDestsResolved)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
