// The typed-object store: loading every object of a file through handles, with swapping
// off and with swapping after every load (the threshold at 0), which sorts the object
// table on each load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpdf.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"

using namespace Velmora::Mosk;

namespace {

// Catalog, pages and `count` small dictionaries, with a classic cross-reference table.
String MakeFile(int count) {
  Velmora::Benchmarks::PdfWriter pdf("1.4");
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  for (int i = 0; i < count; ++i)
    pdf.Add("<< /Index " + std::to_string(i) + " /Name /Item /Text (text of the item) >>");
  const std::string out = pdf.Finish();
  return String(out.data(), out.size());
}

void BM_LoadEveryObject(benchmark::State& state) {
  Sarn::Initialize();
  String bytes = MakeFile(static_cast<int>(state.range(0)));
  const bool swap = state.range(1) != 0;
  for (auto _ : state) try {
      auto stream = std::make_shared<IO::StringBuffer>(&bytes);
      Sarn::Document doc(stream, nullptr, nullptr, 10);
      doc.SetSwapThreshold(swap ? 0 : std::numeric_limits<std::uint64_t>::max());
      std::vector<Sarn::SwapablePtr<Sarn::Stub>> handles;
      handles.reserve(doc.GetObjectCount());
      for (std::size_t i = 0; i < doc.GetObjectCount(); ++i) {
        handles.emplace_back(doc.GetTableEntry(i));
        handles.back().MakeWritable();
      }
    } catch (const Error& e) {
      state.SkipWithError(e.ToString().c_str());
      break;
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Sarn::UnInitialize();
}
BENCHMARK(BM_LoadEveryObject)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
