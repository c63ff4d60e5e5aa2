#pragma once
// Streams over a caller's memory block. They do not own the bytes: the caller keeps the
// block alive for as long as the stream exists. A MemBuffer is a fixed window: writes past
// its end are ERR_SMALL_BUFFER, and it never resizes.
#include <cstdint>

#include "pdf/io/inputstream.h"

namespace Velmora::Mosk::IO {

class ConstMemBuffer : public InputStream {
 public:
  // `data` must not be null (ERR_WRONG_PARAM); a size of 0 gives an empty stream.
  ConstMemBuffer(const void* data, std::uint64_t size);

  char GetChar(std::int64_t position) override;
  std::uint64_t GetChars(std::int64_t position, std::uint64_t count, void* buffer) override;
  using InputStream::GetChars;
  std::int64_t GetSize() const override { return static_cast<std::int64_t>(size_); }
  std::int64_t FindString(std::string_view pattern, std::int64_t from = 0, std::int64_t to = -1,
                          int direction = kForward) override;
  // Writing is ERR_OBJ_NOT_SUPPORTED_OPERATION.
  void PutChar(std::int64_t position, char byte) override;
  void PutChars(std::int64_t position, const void* buffer, std::uint64_t count) override;
  using InputStream::PutChars;
  bool IsReadOnly() const override { return true; }
  bool Resize(std::int64_t newSize, char fill = 0) override;

 protected:
  const char* OpName(Op op) const override;

 private:
  const char* data_;
  std::uint64_t size_;
};

class MemBuffer : public InputStream {
 public:
  // `data` must not be null and `size` not 0 (ERR_WRONG_PARAM).
  MemBuffer(void* data, std::uint64_t size);

  char GetChar(std::int64_t position) override;
  std::uint64_t GetChars(std::int64_t position, std::uint64_t count, void* buffer) override;
  using InputStream::GetChars;
  std::int64_t GetSize() const override { return static_cast<std::int64_t>(size_); }
  std::int64_t FindString(std::string_view pattern, std::int64_t from = 0, std::int64_t to = -1,
                          int direction = kForward) override;
  void PutChar(std::int64_t position, char byte) override;
  void PutChars(std::int64_t position, const void* buffer, std::uint64_t count) override;
  using InputStream::PutChars;
  bool IsReadOnly() const override { return false; }
  // Always ERR_OBJ_NOT_SUPPORTED_OPERATION: the window is fixed.
  bool Resize(std::int64_t newSize, char fill = 0) override;

 protected:
  const char* OpName(Op op) const override;

 private:
  char* data_;
  std::uint64_t size_;
};

}  // namespace Velmora::Mosk::IO
