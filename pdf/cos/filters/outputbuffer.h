#pragma once
// The output area of one filter run: a block the filter writes into, with a growth rule
// (doubling through the lender of the block) and a hard cap on the total size, so that no
// input can make a filter allocate without bound.
#include <cstdint>
#include <cstring>
#include <functional>

#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

class OutputBuffer {
 public:
  // Doubles the block given (contents kept, it may move); returns the new block and
  // stores its capacity in the second argument.
  using Extender = std::function<std::uint8_t*(std::uint8_t* block, std::uint64_t& capacity)>;

  // `function` names the filter in error records. `limit` is the largest output allowed.
  OutputBuffer(const char* function, std::uint8_t* block, std::uint64_t capacity, Extender extend,
               std::uint64_t limit);

  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::uint8_t* Data() const { return block_; }
  std::uint64_t Size() const { return size_; }
  std::uint64_t Capacity() const { return capacity_; }
  std::uint64_t Room() const { return capacity_ - size_; }
  std::uint64_t Limit() const { return limit_; }
  const char* Function() const { return function_; }

  // Makes room for `more` bytes after the current size. Fails with ERR_NOT_ENOUGH_RESOURCES
  // when the output would pass the limit.
  void Reserve(std::uint64_t more) {
    if (more > capacity_ - size_) Grow(more);
  }

  // Doubles the block once (the output limit still applies).
  void GrowOnce() { Grow(capacity_ - size_ + 1); }

  void Put(std::uint8_t byte) {
    if (size_ == capacity_) Grow(1);
    block_[size_++] = byte;
  }
  void Append(const std::uint8_t* bytes, std::uint64_t count) {
    Reserve(count);
    if (count != 0) std::memcpy(block_ + size_, bytes, count);
    size_ += count;
  }
  void Fill(std::uint8_t byte, std::uint64_t count) {
    Reserve(count);
    if (count != 0) std::memset(block_ + size_, byte, count);
    size_ += count;
  }

  // For writers that fill the room directly: the first free byte, and the count written.
  std::uint8_t* Tail() const { return block_ + size_; }
  void Commit(std::uint64_t count) { size_ += count; }

  void CopyTo(String& target) const;

 private:
  void Grow(std::uint64_t more);

  const char* function_;
  std::uint8_t* block_;
  std::uint64_t capacity_;
  std::uint64_t size_ = 0;
  Extender extend_;
  std::uint64_t limit_;
};

}  // namespace Velmora::Mosk::COS::Filter
