#pragma once
// Streams over a caller's library string. They do not own the string: the caller keeps it
// alive for as long as the stream exists. The size is the string's length at each call,
// so changes the caller makes are seen at once. A StringBuffer grows when written past its
// end (the gap filled with NUL bytes), up to 4,294,967,294 bytes.
#include <cstdint>

#include "pdf/io/inputstream.h"
#include "pdf/string.h"

namespace Velmora::Mosk::IO {

class ConstStringBuffer : public InputStream {
 public:
  // `string` must not be null (ERR_WRONG_PARAM).
  explicit ConstStringBuffer(const String* string);

  char GetChar(std::int64_t position) override;
  std::uint64_t GetChars(std::int64_t position, std::uint64_t count, void* buffer) override;
  using InputStream::GetChars;
  std::int64_t GetSize() const override { return static_cast<std::int64_t>(string_->size()); }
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
  const String* string_;
};

class StringBuffer : public InputStream {
 public:
  // The largest length writes may grow the string to.
  static constexpr std::uint64_t kMaxLength = 4'294'967'294u;

  // `string` must not be null (ERR_WRONG_PARAM).
  explicit StringBuffer(String* string);

  char GetChar(std::int64_t position) override;
  std::uint64_t GetChars(std::int64_t position, std::uint64_t count, void* buffer) override;
  using InputStream::GetChars;
  std::int64_t GetSize() const override { return static_cast<std::int64_t>(string_->size()); }
  std::int64_t FindString(std::string_view pattern, std::int64_t from = 0, std::int64_t to = -1,
                          int direction = kForward) override;
  // Past the end the string grows to position + 1, the gap filled with NUL bytes;
  // ERR_SMALL_BUFFER beyond kMaxLength.
  void PutChar(std::int64_t position, char byte) override;
  // Replaces the bytes from `position` on, growing the string as PutChar does.
  void PutChars(std::int64_t position, const void* buffer, std::uint64_t count) override;
  using InputStream::PutChars;
  bool IsReadOnly() const override { return false; }
  bool Resize(std::int64_t newSize, char fill = 0) override;

 protected:
  const char* OpName(Op op) const override;

 private:
  String* string_;
};

}  // namespace Velmora::Mosk::IO
