/*
 * Wraps malloc, realloc and free so that two atomic counters follow the live total and its peak.
 * Growth is added to g_total and the resulting sum goes to NotePeak; shrinking and freeing only
 * subtract. Blocks must come from and return through these functions, or the total drifts.
 */
#include "pdf/memory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

namespace Velmora::Mosk::Memory {

namespace {
// The heap reports each block's usable size, so allocation and release count the same
// measure and no per-block bookkeeping is needed.
std::atomic<std::uint64_t> g_total{0};
std::atomic<std::uint64_t> g_peak{0};

// Raises the high-water mark to `total` when it is higher.
void NotePeak(std::uint64_t total) noexcept {
  std::uint64_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (total > peak && !g_peak.compare_exchange_weak(peak, total, std::memory_order_relaxed)) {
  }
}
}  // namespace

void* Allocate(std::size_t size, bool throwOnFailure) {
  if (size == 0) return nullptr;
  void* block = std::malloc(size);
  if (!block) {
    if (throwOnFailure) throw std::bad_alloc();
    return nullptr;
  }
  const std::uint64_t usable = malloc_usable_size(block);
  // fetch_add returns the total before the addition, hence the second + usable.
  NotePeak(g_total.fetch_add(usable, std::memory_order_relaxed) + usable);
  return block;
}

void* Reallocate(void* block, std::size_t size) {
  if (size == 0) {
    Free(block);
    return nullptr;
  }
  if (!block) return Allocate(size, true);
  const std::size_t oldSize = malloc_usable_size(block);
  void* moved = std::realloc(block, size);
  // Nothing has been counted yet, so a failure leaves the old block's share of the total as it
  // was.
  if (!moved) throw std::bad_alloc();
  const std::size_t newSize = malloc_usable_size(moved);
  if (newSize >= oldSize) {
    NotePeak(g_total.fetch_add(newSize - oldSize, std::memory_order_relaxed) + (newSize - oldSize));
  } else {
    g_total.fetch_sub(oldSize - newSize, std::memory_order_relaxed);
  }
  return moved;
}

void Free(void* block) noexcept {
  if (!block) return;
  // The size has to be read while the block is still live.
  g_total.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}

std::uint64_t GetAllocatedSize() noexcept { return g_total.load(std::memory_order_relaxed); }

std::uint64_t GetPeakAllocatedSize() noexcept { return g_peak.load(std::memory_order_relaxed); }

void ResetPeakAllocatedSize() noexcept { g_peak.store(g_total.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace Velmora::Mosk::Memory
