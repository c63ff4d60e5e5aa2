#pragma once
// The PDF library's counting allocator: every untyped value, byte stream, file-structure
// object, filter buffer and library string takes its memory here, so that one process-wide
// byte total tells the typed-object store when to swap objects out.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace Velmora::Mosk::Memory {

// A new block of at least `size` bytes, aligned for any type. Size 0 gives nullptr.
// When the heap has nothing: std::bad_alloc with `throwOnFailure`, else nullptr.
void* Allocate(std::size_t size, bool throwOnFailure = true);

// Resizes `block` (may move it). nullptr behaves as Allocate(size); size 0 frees and gives
// nullptr. A failed resize throws std::bad_alloc and leaves the block valid and counted.
void* Reallocate(void* block, std::size_t size);

// Gives a block from Allocate/Reallocate back. nullptr does nothing.
void Free(void* block) noexcept;

// The sum of the usable sizes of all live blocks (read without ordering; a moment-old
// value is good enough for deciding whether to swap).
std::uint64_t GetAllocatedSize() noexcept;

// The highest value GetAllocatedSize has reached since the last ResetPeakAllocatedSize (or
// since start-up). Updated by every allocation on any thread.
std::uint64_t GetPeakAllocatedSize() noexcept;

// Starts a new high-water mark at the present total.
void ResetPeakAllocatedSize() noexcept;

// Mix-in whose objects are allocated through the counting allocator.
class MemCountable {
 public:
  static void* operator new(std::size_t size) { return Allocate(size == 0 ? 1 : size); }
  static void* operator new[](std::size_t size) { return Allocate(size == 0 ? 1 : size); }
  static void operator delete(void* p) noexcept { Free(p); }
  static void operator delete[](void* p) noexcept { Free(p); }
};

// Standard-container allocator over the counting allocator.
template <class T>
class Allocator {
 public:
  using value_type = T;

  Allocator() noexcept = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(Allocate(n == 0 ? 1 : n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { Free(p); }

  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace Velmora::Mosk::Memory
