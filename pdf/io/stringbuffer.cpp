/*
 * Lets a caller's String be read, and in one of the two classes also written, through the
 * InputStream interface. Each object holds nothing but the string pointer, and reads and searches
 * fetch the data pointer afresh on every call, so growth between two calls leaves no stale address
 * behind. The read-only class refuses each write through Throw, while the writable one checks the
 * position and the length limit before it touches the string.
 */
#include "pdf/io/stringbuffer.h"

#include <cstring>

#include "pdf/error.h"

namespace Velmora::Mosk::IO {

// The pointer is tested only here; the other methods dereference it unchecked.
ConstStringBuffer::ConstStringBuffer(const String* string) : string_(string) {
  if (!string)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::IO::ConstStringBuffer::ConstStringBuffer", __LINE__);
}

const char* ConstStringBuffer::OpName(Op op) const {
  switch (op) {
    case Op::GetChar:
      return "Velmora::Mosk::IO::ConstStringBuffer::GetChar";
    case Op::GetChars:
      return "Velmora::Mosk::IO::ConstStringBuffer::GetChars";
    case Op::FindString:
      return "Velmora::Mosk::IO::ConstStringBuffer::FindString";
    case Op::PutChar:
      return "Velmora::Mosk::IO::ConstStringBuffer::PutChar";
    case Op::PutChars:
      return "Velmora::Mosk::IO::ConstStringBuffer::PutChars";
    case Op::Resize:
      return "Velmora::Mosk::IO::ConstStringBuffer::Resize";
    // Seek has no name of its own, so it falls out of the switch to the plain class name.
    case Op::Seek:
      break;
  }
  return "Velmora::Mosk::IO::ConstStringBuffer";
}

char ConstStringBuffer::GetChar(std::int64_t position) { return GetCharFromBlock(string_->data(), position); }

std::uint64_t ConstStringBuffer::GetChars(std::int64_t position, std::uint64_t count, void* buffer) {
  return GetCharsFromBlock(string_->data(), position, count, buffer);
}

std::int64_t ConstStringBuffer::FindString(std::string_view pattern, std::int64_t from, std::int64_t to,
                                           int direction) {
  return FindStringInBlock(string_->data(), pattern, from, to, direction);
}

void ConstStringBuffer::PutChar(std::int64_t, char) {
  Throw(Op::PutChar, __LINE__, ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

void ConstStringBuffer::PutChars(std::int64_t, const void*, std::uint64_t) {
  Throw(Op::PutChars, __LINE__, ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

bool ConstStringBuffer::Resize(std::int64_t, char) {
  Throw(Op::Resize, __LINE__, ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

StringBuffer::StringBuffer(String* string) : string_(string) {
  if (!string) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::IO::StringBuffer::StringBuffer", __LINE__);
}

const char* StringBuffer::OpName(Op op) const {
  switch (op) {
    case Op::GetChar:
      return "Velmora::Mosk::IO::StringBuffer::GetChar";
    case Op::GetChars:
      return "Velmora::Mosk::IO::StringBuffer::GetChars";
    case Op::FindString:
      return "Velmora::Mosk::IO::StringBuffer::FindString";
    case Op::PutChar:
      return "Velmora::Mosk::IO::StringBuffer::PutChar";
    case Op::PutChars:
      return "Velmora::Mosk::IO::StringBuffer::PutChars";
    case Op::Resize:
      return "Velmora::Mosk::IO::StringBuffer::Resize";
    case Op::Seek:
      break;
  }
  return "Velmora::Mosk::IO::StringBuffer";
}

char StringBuffer::GetChar(std::int64_t position) { return GetCharFromBlock(string_->data(), position); }

std::uint64_t StringBuffer::GetChars(std::int64_t position, std::uint64_t count, void* buffer) {
  return GetCharsFromBlock(string_->data(), position, count, buffer);
}

std::int64_t StringBuffer::FindString(std::string_view pattern, std::int64_t from, std::int64_t to,
                                      int direction) {
  return FindStringInBlock(string_->data(), pattern, from, to, direction);
}

void StringBuffer::PutChar(std::int64_t position, char byte) {
  if (position < 0) Throw(Op::PutChar, __LINE__, ERR_WRONG_PARAM);
  // The test is >= because the byte at `position` makes the string position + 1 long: the last
  // position accepted is 4,294,967,293, which gives exactly kMaxLength bytes.
  if (static_cast<std::uint64_t>(position) >= kMaxLength) Throw(Op::PutChar, __LINE__, ERR_SMALL_BUFFER);
  const auto at = static_cast<std::size_t>(position);
  // Writing at 5 into a 3-byte string makes it 6 long: bytes 3 and 4 stay NUL and byte 5 is set
  // below.
  if (at >= string_->size()) string_->resize(at + 1, '\0');
  (*string_)[at] = byte;
}

void StringBuffer::PutChars(std::int64_t position, const void* buffer, std::uint64_t count) {
  if (position < 0) Throw(Op::PutChars, __LINE__, ERR_WRONG_PARAM);
  // The position is tested first so that the subtraction cannot wrap, and position + count is
  // never formed, as it could overflow. At position 4,294,967,290 there is room for 4 bytes.
  if (static_cast<std::uint64_t>(position) > kMaxLength ||
      count > kMaxLength - static_cast<std::uint64_t>(position)) {
    Throw(Op::PutChars, __LINE__, ERR_SMALL_BUFFER);
  }
  // An empty write ends before the null test, so a null buffer is accepted with it, and the string
  // does not grow even when `position` lies past its end.
  if (count == 0) return;
  if (!buffer) Throw(Op::PutChars, __LINE__, ERR_WRONG_PARAM);
  const auto at = static_cast<std::size_t>(position);
  const auto n = static_cast<std::size_t>(count);
  const char* source = static_cast<const char*>(buffer);
  // The source may lie inside the string itself; growing could move it, so copy it out
  // first in that case.
  const char* begin = string_->data();
  if (source >= begin && source < begin + string_->size() && at + n > string_->size()) {
    String copy(source, n);
    // The source is now the local copy, outside the string, so this second call skips the branch
    // and the recursion stops there.
    PutChars(position, copy.data(), count);
    return;
  }
  if (at + n > string_->size()) string_->resize(at + n, '\0');
  // A source inside the string that needed no growth still comes here and may overlap the target,
  // which memmove allows and memcpy would not.
  std::memmove(string_->data() + at, source, n);
}

bool StringBuffer::Resize(std::int64_t newSize, char fill) {
  if (newSize < 0) Throw(Op::Resize, __LINE__, ERR_WRONG_PARAM);
  // False means that the length was already right, true that it changed. `fill` matters only when
  // the string grows.
  if (static_cast<std::uint64_t>(newSize) == string_->size()) return false;
  if (static_cast<std::uint64_t>(newSize) > kMaxLength) Throw(Op::Resize, __LINE__, ERR_SMALL_BUFFER);
  string_->resize(static_cast<std::size_t>(newSize), fill);
  return true;
}

}  // namespace Velmora::Mosk::IO
