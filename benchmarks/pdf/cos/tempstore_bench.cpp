// The swap store: writing objects into it, reading them back, and replacing records at
// random, which makes first-fit placement walk a fragmented record list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "pdf/cos/object.h"
#include "pdf/cos/startup.h"
#include "pdf/cos/tempstore.h"

using namespace Velmora::Mosk;

namespace {

// The padding sets the length of the Text string and so the size of the stored record; 0 gives an
// empty string.
COS::ObjectPtr Value(std::uint64_t n, std::size_t padding) {
  COS::ObjectPtr dict = COS::Object::NewDictionary();
  dict->GetDictionary().Set("Index", COS::Object::NewInteger(static_cast<std::int64_t>(n)));
  dict->GetDictionary().Set("Text", COS::Object::NewString(std::string(padding, 'x')));
  return dict;
}

void BM_WriteAndReadBack(benchmark::State& state) {
  COS::Initialize();
  const auto count = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    // A new store for each iteration, so no pass finds records of an earlier one; creating and
    // destroying it is timed too.
    COS::TempStore store;
    for (std::uint64_t n = 1; n <= count; ++n) store.WriteIndirectObject(n, 0, Value(n, 40));
    for (std::uint64_t n = 1; n <= count; ++n) benchmark::DoNotOptimize(store.ReadIndirectObject(n, 0, true));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  COS::UnInitialize();
}
BENCHMARK(BM_WriteAndReadBack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReplaceAtRandom(benchmark::State& state) {
  COS::Initialize();
  const auto count = static_cast<std::uint64_t>(state.range(0));
  COS::TempStore store;
  // The fixed seed repeats the same sequence of numbers and sizes in every run.
  std::mt19937_64 random(7);
  // Fills numbers 1 to count before timing, so each later write replaces an existing record.
  for (std::uint64_t n = 1; n <= count; ++n) store.WriteIndirectObject(n, 0, Value(n, random() % 200));
  for (auto _ : state) {
    // Stays within 1 to count: with a count of 1000, a draw of 2500 gives 501.
    const std::uint64_t n = 1 + random() % count;
    // The new padding, 0 to 199, is drawn independently of the old one, so a record may grow or
    // shrink when replaced.
    store.WriteIndirectObject(n, 0, Value(n, random() % 200));
  }
  state.SetItemsProcessed(state.iterations());
  COS::UnInitialize();
}
BENCHMARK(BM_ReplaceAtRandom)->Arg(1000)->Arg(10000)->Arg(50000);

}  // namespace
