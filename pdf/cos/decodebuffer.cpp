/*
 * Lends one process-wide memory block to one thread at a time and lets the borrower grow it. The
 * mutex is locked in GetBuffer and unlocked in a later call, ReleaseBuffer, so no scope guard
 * covers it and each failure in between has to decide what happens to the lock. The recorded owner
 * thread is what the later calls check before they touch the block. DecodeBuffer wraps this
 * protocol and keeps its own copy of pointer and size, refreshed after each growth.
 */
#include "pdf/cos/decodebuffer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::COS {

namespace {

struct BufferState {
  std::mutex lock;  // held by the borrower from GetBuffer to ReleaseBuffer
  char* block = nullptr;
  std::uint64_t capacity = 0;
  std::uint64_t startCapacity = 0;       // the size given at start-up; a grown block returns to it
  std::atomic<std::thread::id> owner{};  // the borrowing thread, or none
};

// Built on first use and kept for the rest of the run, so the mutex outlives any one block.
BufferState& State() {
  static BufferState state;
  return state;
}

std::string LimitText(std::uint64_t requested) {
  return "decode buffer of " + std::to_string(requested) + " bytes exceeds Limits::kMaxDecodedStreamSize (" +
         std::to_string(Limits::kMaxDecodedStreamSize) + " bytes)";
}

// ERR_WRONG_PARAM unless this thread borrows the buffer and `buffer` is the current block.
void CheckBorrowed(const BufferState& state, const char* buffer, const char* function, int line) {
  // The owner is tested first, so the block pointer is read only by the thread that holds the
  // lock.
  if (state.owner.load() != std::this_thread::get_id() || !state.block || buffer != state.block) {
    throw Error(ERR_WRONG_PARAM, function, line);
  }
}

void Unlock(BufferState& state) {
  // The owner is cleared while the lock is still held; after the unlock this store could wipe out
  // the id of the next borrower.
  state.owner.store(std::thread::id());
  state.lock.unlock();
}

}  // namespace

char* GetBuffer(std::uint64_t minSize) {
  static const char* const kFunction = "Velmora::Mosk::COS::GetBuffer";
  BufferState& state = State();
  // Locking a std::mutex twice on one thread is undefined, so this comes before the lock. The
  // unlocked read is enough: only this thread ever stores its own id.
  if (state.owner.load() == std::this_thread::get_id()) {
    throw Error(ERR_OBJECT_BUSY, kFunction, __LINE__, 0,
                "the decode buffer is already borrowed by this thread");
  }
  if (minSize > Limits::kMaxDecodedStreamSize)
    throw Error(ERR_NOT_ENOUGH_RESOURCES, kFunction, __LINE__, 0, LimitText(minSize));
  state.lock.lock();
  state.owner.store(std::this_thread::get_id());
  if (!state.block) {
    Unlock(state);
    throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  }
  // A block that is already large enough is lent as it is, so the borrower may get more than it
  // asked for.
  if (state.capacity < minSize) {
    try {
      state.block = static_cast<char*>(Memory::Reallocate(state.block, static_cast<std::size_t>(minSize)));
    } catch (...) {
      Unlock(state);
      throw;
    }
    // Set only after the reallocation succeeded, so the capacity always describes the block in
    // hand.
    state.capacity = minSize;
  }
  return state.block;
}

char* ExtendBuffer(char* buffer) {
  static const char* const kFunction = "Velmora::Mosk::COS::ExtendBuffer";
  BufferState& state = State();
  CheckBorrowed(state, buffer, kFunction, __LINE__);
  if (state.capacity >= Limits::kMaxDecodedStreamSize) {
    throw Error(ERR_NOT_ENOUGH_RESOURCES, kFunction, __LINE__, 0, LimitText(state.capacity * 2));
  }
  // capacity < limit <= 2^30 here, so doubling cannot overflow.
  const std::uint64_t grown = std::min(state.capacity * 2, Limits::kMaxDecodedStreamSize);
  state.block = static_cast<char*>(Memory::Reallocate(state.block, static_cast<std::size_t>(grown)));
  state.capacity = grown;
  return state.block;
}

std::uint64_t GetBufferSize(const char* buffer) {
  BufferState& state = State();
  CheckBorrowed(state, buffer, "Velmora::Mosk::COS::GetBufferSize", __LINE__);
  return state.capacity;
}

void ReleaseBuffer(char* buffer) {
  BufferState& state = State();
  CheckBorrowed(state, buffer, "Velmora::Mosk::COS::ReleaseBuffer", __LINE__);
  // Skipped when the block never grew. If shrinking fails, the capacity stays above the start size
  // and the next release tries again.
  if (state.capacity > state.startCapacity) {
    // One huge stream must not pin its memory for the rest of the run.
    try {
      state.block =
          static_cast<char*>(Memory::Reallocate(state.block, static_cast<std::size_t>(state.startCapacity)));
      state.capacity = state.startCapacity;
    } catch (const std::bad_alloc&) {
      // Keep the larger block; it is still valid.
    }
  }
  Unlock(state);
}

DecodeBuffer::DecodeBuffer(std::uint64_t minSize) : data_(GetBuffer(minSize)) { size_ = State().capacity; }

DecodeBuffer::~DecodeBuffer() {
  // An exception leaving a destructor would end the program, so it is dropped here.
  try {
    Release();
  } catch (...) {
  }
}

char* DecodeBuffer::Extend() {
  data_ = ExtendBuffer(data_);
  size_ = GetBufferSize(data_);
  return data_;
}

// Doubling from 4096 for a need of 10000 gives 8192, then 16384. The limit is checked first, so a
// hopeless request does not grow the block.
char* DecodeBuffer::EnsureCapacity(std::uint64_t needed) {
  if (needed > Limits::kMaxDecodedStreamSize) {
    throw Error(ERR_NOT_ENOUGH_RESOURCES, "Velmora::Mosk::COS::DecodeBuffer::EnsureCapacity", __LINE__, 0,
                LimitText(needed));
  }
  while (size_ < needed) Extend();
  return data_;
}

void DecodeBuffer::Release() {
  if (!data_) return;
  char* data = data_;
  // Emptied before the call, so a second Release, or the destructor after an early one, returns at
  // once.
  data_ = nullptr;
  size_ = 0;
  ReleaseBuffer(data);
}

namespace Internal {

void CreateDecodeBuffer(std::uint64_t size) {
  BufferState& state = State();
  std::lock_guard guard(state.lock);
  state.block = static_cast<char*>(Memory::Allocate(static_cast<std::size_t>(size)));
  state.capacity = size;
  state.startCapacity = size;
}

// Must not run on the borrowing thread, which would lock its own mutex again;
// DecodeBufferHeldByThisThread can tell. With the block null, a later GetBuffer reports
// ERR_NOT_INITIALIZED.
void DestroyDecodeBuffer() noexcept {
  BufferState& state = State();
  std::lock_guard guard(state.lock);
  Memory::Free(state.block);
  state.block = nullptr;
  state.capacity = 0;
  state.startCapacity = 0;
}

bool DecodeBufferHeldByThisThread() noexcept { return State().owner.load() == std::this_thread::get_id(); }

}  // namespace Internal

}  // namespace Velmora::Mosk::COS
