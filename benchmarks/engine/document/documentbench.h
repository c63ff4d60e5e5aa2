#pragma once
// What the conversion-document benchmarks report: time and heap memory per page.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>

namespace Velmora::Tolk::Benchmarks {

inline std::size_t HeapInUse() { return mallinfo2().uordblks; }

// The page count, the time of one page and the heap bytes `heapBytes` per page.
inline void PerPage(benchmark::State& state, int pages, std::size_t heapBytes) {
  state.counters["pages"] = pages;
  state.counters["time_per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pages,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["heap_bytes_per_page"] = static_cast<double>(heapBytes) / pages;
}

}  // namespace Velmora::Tolk::Benchmarks
