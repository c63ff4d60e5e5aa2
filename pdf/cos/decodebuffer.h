#pragma once
// The shared decode buffer: one process-wide block from the counting allocator in which
// the stream filters build their output. It is lent to one borrower at a time: the buffer
// lock is held from GetBuffer to ReleaseBuffer, so a second borrower waits. The block
// grows on request (never beyond Limits::kMaxDecodedStreamSize) and, when a borrow grew it
// past the size given at start-up, shrinks back to that size when it is released.
//
// Prefer the guard:
//
//   COS::DecodeBuffer buffer(expectedSize);   // borrows, waits for the lock
//   buffer.EnsureCapacity(needed);            // grows by doubling; data() may move
//   std::memcpy(buffer.Data(), ...);
//   ...                                       // released when `buffer` goes out of scope
//
// The free functions are the raw protocol beneath it: GetBuffer, then any number of
// GetBufferSize and ExtendBuffer calls with the pointer last returned, then exactly one
// ReleaseBuffer with that pointer, all on the same thread. The buffer is not reentrant: a
// thread that already holds it and asks again gets ERR_OBJECT_BUSY instead of a deadlock.
#include <cstdint>

namespace Velmora::Mosk::COS {

// Takes the buffer lock and makes the capacity at least `minSize` bytes (reallocating to
// exactly `minSize` when it is smaller), contents kept; returns the block. Throws, without
// keeping the lock: ERR_NOT_INITIALIZED before start-up, ERR_NOT_ENOUGH_RESOURCES when
// `minSize` exceeds Limits::kMaxDecodedStreamSize, ERR_OBJECT_BUSY when this thread already
// holds the buffer, std::bad_alloc when the heap has no room.
char* GetBuffer(std::uint64_t minSize = 0);

// Doubles the capacity (capped at Limits::kMaxDecodedStreamSize), contents kept, and returns
// the new block, which may have moved. ERR_WRONG_PARAM when `buffer` is not the current block
// or this thread does not hold the lock; ERR_NOT_ENOUGH_RESOURCES when the capacity is
// already at the limit; std::bad_alloc leaves the old block valid.
char* ExtendBuffer(char* buffer);

// The capacity in bytes. ERR_WRONG_PARAM as for ExtendBuffer.
std::uint64_t GetBufferSize(const char* buffer);

// Shrinks a grown block back to its start-up size and releases the lock. ERR_WRONG_PARAM
// as for ExtendBuffer (the lock stays taken then).
void ReleaseBuffer(char* buffer);

// A borrow of the shared decode buffer for the lifetime of the object.
class DecodeBuffer {
 public:
  explicit DecodeBuffer(std::uint64_t minSize = 0);
  ~DecodeBuffer();
  DecodeBuffer(const DecodeBuffer&) = delete;
  DecodeBuffer& operator=(const DecodeBuffer&) = delete;

  char* Data() const { return data_; }
  std::uint64_t Size() const { return size_; }

  // Doubles the capacity; returns the (possibly moved) block.
  char* Extend();

  // Doubles until the capacity is at least `needed`; returns the (possibly moved) block.
  // ERR_NOT_ENOUGH_RESOURCES when `needed` exceeds Limits::kMaxDecodedStreamSize.
  char* EnsureCapacity(std::uint64_t needed);

  // Gives the buffer back before the end of the scope. Data() is null afterwards.
  void Release();

 private:
  char* data_ = nullptr;
  std::uint64_t size_ = 0;
};

namespace Internal {
// For the file layer's start-up and shut-down only.
void CreateDecodeBuffer(std::uint64_t size);  // throws std::bad_alloc
void DestroyDecodeBuffer() noexcept;          // waits for a borrower to finish
bool DecodeBufferHeldByThisThread() noexcept;
}  // namespace Internal

}  // namespace Velmora::Mosk::COS
