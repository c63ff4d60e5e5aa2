// CID width look-ups: every CID of the largest CID fonts of the corpus, and every CID of W
// arrays of growing size (up to 100,000 entries, ranges and single-CID groups, some
// overlapping).
// The time per look-up should not grow with the size of W; a linear scan over the entries
// is measured beside it for contrast.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/startup.h"

using namespace Velmora::Mosk;

namespace {

constexpr std::uint32_t kProbes = 65536;

// `entries` W entries over CIDs 0 .. about 12 * entries: groups of three single CIDs and
// ranges of ten, every seventh range reaching back over its predecessor.
COS::ObjectPtr MakeCIDFont(std::int64_t entries) {
  COS::ObjectPtr font = COS::Object::NewDictionary();
  COS::Dictionary& d = font->GetDictionary();
  d.Set("Type", COS::Object::NewName("Font"));
  d.Set("Subtype", COS::Object::NewName("CIDFontType2"));
  d.Set("BaseFont", COS::Object::NewName("Synthetic"));
  COS::ObjectPtr w = COS::Object::NewArray();
  std::int64_t cid = 0;
  for (std::int64_t made = 0; made < entries;) {
    if (made % 2 == 0) {
      w->GetArray().PushBack(COS::Object::NewInteger(cid));
      COS::ObjectPtr group = COS::Object::NewArray();
      for (int k = 0; k < 3; ++k) group->GetArray().PushBack(COS::Object::NewInteger(500 + k));
      w->GetArray().PushBack(group);
      cid += 3;
      made += 3;
    } else {
      const std::int64_t first = made % 7 == 1 ? cid - 5 : cid;
      w->GetArray().PushBack(COS::Object::NewInteger(first));
      w->GetArray().PushBack(COS::Object::NewInteger(cid + 9));
      w->GetArray().PushBack(COS::Object::NewInteger(600));
      cid += 10;
      made += 1;
    }
  }
  d.Set("W", w);
  return font;
}

// Every CID the synthetic W covers, in order, and one past them.
void BM_WidthLookUp(benchmark::State& state) {
  const Sarn::Dictionary_CID_Font font(nullptr, MakeCIDFont(state.range(0)));
  const std::uint32_t span = font.W.empty() ? 1 : font.W.back().Last + 2;
  double sum = 0;
  for (auto _ : state) {
    for (std::uint32_t cid = 0; cid < span; ++cid) sum += font.GetWidth(cid);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * span);
  state.counters["entries"] = static_cast<double>(font.W.size());
}
BENCHMARK(BM_WidthLookUp)->Arg(1000)->Arg(10000)->Arg(100000);

// The scan that the index replaces: first entry holding the CID, in list order.
void BM_WidthLinearScan(benchmark::State& state) {
  const Sarn::Dictionary_CID_Font font(nullptr, MakeCIDFont(state.range(0)));
  const std::uint32_t span = font.W.empty() ? 1 : font.W.back().Last + 2;
  constexpr std::uint32_t kScanProbes = 256;
  double sum = 0;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < kScanProbes; ++i) {
      const std::uint32_t cid = static_cast<std::uint32_t>((i * 2654435761u) % span);
      double width = font.DW;
      for (const auto& entry : font.W) {
        if (entry.First <= cid && cid <= entry.Last) {
          width = entry.Width;
          break;
        }
      }
      sum += width;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kScanProbes);
}
BENCHMARK(BM_WidthLinearScan)->Arg(1000)->Arg(10000)->Arg(100000);

// Every CID of 0 .. 65535 of a corpus CID font.
void BM_CorpusFontLookUp(benchmark::State& state, const char* file, std::int64_t objNum) {
  const std::filesystem::path path = std::filesystem::path(QUARLIN_CORPUS_DIR) / file;
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("corpus file not found");
    return;
  }
  Sarn::Initialize();
  try {
    Sarn::Document doc(std::make_shared<IO::File>(path.string(), false, true), nullptr, nullptr, 0);
    Sarn::SwapablePtr<Sarn::Dictionary_CID_Font> font(&doc, objNum, 0);
    const Sarn::Dictionary_CID_Font& cidFont = *font;
    double sum = 0;
    for (auto _ : state) {
      for (std::uint32_t cid = 0; cid < kProbes; ++cid) sum += cidFont.GetWidth(cid);
      benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
    state.counters["entries"] = static_cast<double>(cidFont.W.size());
  } catch (const Error& e) {
    state.SkipWithError(e.ToString().c_str());
  }
  Sarn::UnInitialize();
}
BENCHMARK_CAPTURE(BM_CorpusFontLookUp, largest_W, "pdfium/bug_1029.pdf", 41);
BENCHMARK_CAPTURE(BM_CorpusFontLookUp, japanese, "pdfminer/nonfree__nlp2004slides.pdf", 282);

}  // namespace
