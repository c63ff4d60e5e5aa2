/*
 * Presents a caller's memory block as a stream of fixed size, in a read-only and a writable form.
 * Reads and searches in both go to the shared block helpers of InputStream, which check the range
 * and report failures under the name that OpName returns. The constructors keep the pointer
 * without copying the bytes, so the memory has to stay valid for as long as the stream is used.
 * Neither form can grow or shrink.
 */
#include "pdf/io/membuffer.h"

#include <cstring>

#include "pdf/error.h"

namespace Velmora::Mosk::IO {

ConstMemBuffer::ConstMemBuffer(const void* data, std::uint64_t size)
    : data_(static_cast<const char*>(data)), size_(size) {
  // Size 0 is accepted here, though not by MemBuffer. The upper limit exists because stream
  // positions and sizes are signed 64-bit values.
  if (!data || size > static_cast<std::uint64_t>(INT64_MAX)) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::IO::ConstMemBuffer::ConstMemBuffer", __LINE__);
  }
}

const char* ConstMemBuffer::OpName(Op op) const {
  switch (op) {
    case Op::GetChar:
      return "Velmora::Mosk::IO::ConstMemBuffer::GetChar";
    case Op::GetChars:
      return "Velmora::Mosk::IO::ConstMemBuffer::GetChars";
    case Op::FindString:
      return "Velmora::Mosk::IO::ConstMemBuffer::FindString";
    case Op::PutChar:
      return "Velmora::Mosk::IO::ConstMemBuffer::PutChar";
    case Op::PutChars:
      return "Velmora::Mosk::IO::ConstMemBuffer::PutChars";
    case Op::Resize:
      return "Velmora::Mosk::IO::ConstMemBuffer::Resize";
    // Seek has no name of its own here and falls through to the bare class name.
    case Op::Seek:
      break;
  }
  return "Velmora::Mosk::IO::ConstMemBuffer";
}

char ConstMemBuffer::GetChar(std::int64_t position) { return GetCharFromBlock(data_, position); }

std::uint64_t ConstMemBuffer::GetChars(std::int64_t position, std::uint64_t count, void* buffer) {
  return GetCharsFromBlock(data_, position, count, buffer);
}

std::int64_t ConstMemBuffer::FindString(std::string_view pattern, std::int64_t from, std::int64_t to,
                                        int direction) {
  return FindStringInBlock(data_, pattern, from, to, direction);
}

void ConstMemBuffer::PutChar(std::int64_t, char) {
  Throw(Op::PutChar, __LINE__, ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

void ConstMemBuffer::PutChars(std::int64_t, const void*, std::uint64_t) {
  Throw(Op::PutChars, __LINE__, ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

bool ConstMemBuffer::Resize(std::int64_t, char) {
  // Throw is [[noreturn]], so no return value is needed.
  Throw(Op::Resize, __LINE__, ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

MemBuffer::MemBuffer(void* data, std::uint64_t size) : data_(static_cast<char*>(data)), size_(size) {
  if (!data || size == 0 || size > static_cast<std::uint64_t>(INT64_MAX)) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::IO::MemBuffer::MemBuffer", __LINE__);
  }
}

const char* MemBuffer::OpName(Op op) const {
  switch (op) {
    case Op::GetChar:
      return "Velmora::Mosk::IO::MemBuffer::GetChar";
    case Op::GetChars:
      return "Velmora::Mosk::IO::MemBuffer::GetChars";
    case Op::FindString:
      return "Velmora::Mosk::IO::MemBuffer::FindString";
    case Op::PutChar:
      return "Velmora::Mosk::IO::MemBuffer::PutChar";
    case Op::PutChars:
      return "Velmora::Mosk::IO::MemBuffer::PutChars";
    case Op::Resize:
      return "Velmora::Mosk::IO::MemBuffer::Resize";
    case Op::Seek:
      break;
  }
  return "Velmora::Mosk::IO::MemBuffer";
}

char MemBuffer::GetChar(std::int64_t position) { return GetCharFromBlock(data_, position); }

std::uint64_t MemBuffer::GetChars(std::int64_t position, std::uint64_t count, void* buffer) {
  return GetCharsFromBlock(data_, position, count, buffer);
}

std::int64_t MemBuffer::FindString(std::string_view pattern, std::int64_t from, std::int64_t to,
                                   int direction) {
  return FindStringInBlock(data_, pattern, from, to, direction);
}

void MemBuffer::PutChar(std::int64_t position, char byte) {
  if (position < 0) Throw(Op::PutChar, __LINE__, ERR_WRONG_PARAM);
  // A negative position is a wrong parameter, while one at or past the end means the block is too
  // small, so callers can tell the two apart by the code.
  if (static_cast<std::uint64_t>(position) >= size_) Throw(Op::PutChar, __LINE__, ERR_SMALL_BUFFER);
  data_[position] = byte;
}

void MemBuffer::PutChars(std::int64_t position, const void* buffer, std::uint64_t count) {
  if (position < 0) Throw(Op::PutChars, __LINE__, ERR_WRONG_PARAM);
  // The first test keeps the subtraction from wrapping below zero. With 16 bytes and position 12,
  // a count of 4 fits and 5 throws; position 16 passes only with a count of 0.
  if (static_cast<std::uint64_t>(position) > size_ || count > size_ - static_cast<std::uint64_t>(position)) {
    Throw(Op::PutChars, __LINE__, ERR_SMALL_BUFFER);
  }
  // Returns before the null test, so a null buffer is accepted with a count of 0, but the position
  // has been checked by then.
  if (count == 0) return;
  if (!buffer) Throw(Op::PutChars, __LINE__, ERR_WRONG_PARAM);
  // memmove, because the source may lie in this same block and overlap the target.
  std::memmove(data_ + position, buffer, count);
}

bool MemBuffer::Resize(std::int64_t, char) { Throw(Op::Resize, __LINE__, ERR_OBJ_NOT_SUPPORTED_OPERATION); }

}  // namespace Velmora::Mosk::IO
