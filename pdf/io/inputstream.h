#pragma once
// The one byte-stream interface through which every PDF byte passes: files, temporary
// files, memory blocks and library strings. Positions and sizes are 64-bit. Despite the
// name, a stream can also be written (unless IsReadOnly) and resized.
//
// Failures throw Velmora::Mosk::Error, named after the concrete class and operation
// ("Velmora::Mosk::IO::File::GetChar"). Positions or counts outside the stream are
// ERR_WRONG_PARAM (8); a failed operation leaves the stream usable.
//
// A stream has no lock: one thread at a time.
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::IO {

class InputStream : public Memory::MemCountable {
 public:
  static constexpr int kForward = 0;
  static constexpr int kBackward = 1;

  InputStream() = default;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  virtual ~InputStream();

  // The byte at `position`, which must lie in [0, GetSize()).
  virtual char GetChar(std::int64_t position) = 0;

  // Copies `count` bytes from `position` into `buffer` and returns `count`. The whole range
  // must lie inside the stream, `count` must not be 0 and `buffer` not null.
  virtual std::uint64_t GetChars(std::int64_t position, std::uint64_t count, void* buffer) = 0;

  // Replaces `destination` with `count` bytes from `position`, under the same rules. On
  // failure `destination` is left empty.
  virtual void GetChars(std::int64_t position, std::uint64_t count, String& destination);

  virtual std::int64_t GetSize() const = 0;

  // The first position p in the search range at which `pattern` occurs, or -1. Forwards
  // (kForward) tries p = from, from + 1, ... up to `to`; backwards (kBackward) from `to` down
  // to `from`. The range bounds the start of the match only: a match may run past `to`.
  // A negative `from` means 0; a negative `to`, or one past GetSize() - pattern length,
  // means the last possible start; a `to` below `from` means `from`. An empty pattern or
  // another direction is ERR_WRONG_PARAM.
  virtual std::int64_t FindString(std::string_view pattern, std::int64_t from = 0, std::int64_t to = -1,
                                  int direction = kForward);

  // Stores one byte. Writing past the end grows the stream where the kind allows it.
  virtual void PutChar(std::int64_t position, char byte) = 0;

  // Stores `count` bytes from `buffer` at `position`. A count of 0 writes nothing.
  virtual void PutChars(std::int64_t position, const void* buffer, std::uint64_t count) = 0;

  // Stores all bytes of `bytes` at `position`, as the block form does.
  virtual void PutChars(std::int64_t position, std::string_view bytes);

  virtual bool IsReadOnly() const = 0;

  // Cuts or extends the stream to `newSize`, new bytes set to `fill`. False when the size
  // was already `newSize`.
  virtual bool Resize(std::int64_t newSize, char fill = 0) = 0;

 protected:
  // The operations whose failures name a function.
  enum class Op { GetChar, GetChars, FindString, PutChar, PutChars, Resize, Seek };

  // The qualified name reported for `op` by the concrete class (a string literal).
  virtual const char* OpName(Op op) const = 0;

  [[noreturn]] void Throw(Op op, int line, std::int32_t code, std::int64_t secondary = 0,
                          std::string description = {}) const;

  // Checks the common rules of a block read: position >= 0, count > 0, and the range
  // inside [0, GetSize()). Throws ERR_WRONG_PARAM naming `op` otherwise.
  void CheckReadRange(std::int64_t position, std::uint64_t count, Op op) const;

  // The search range after normalisation: start positions [from, to]. Throws for a bad
  // pattern or direction; false when no match is possible.
  bool NormalizeFindRange(std::string_view pattern, std::int64_t& from, std::int64_t& to,
                          int direction) const;

  // Searches `data`, which holds the stream bytes from `dataStart` on and covers every byte
  // a match starting in [from, to] can touch.
  static std::int64_t FindInBlock(const char* data, std::int64_t dataStart, std::string_view pattern,
                                  std::int64_t from, std::int64_t to, int direction);

  // GetChar, GetChars and FindString of a stream whose GetSize() bytes all stand in one
  // block at `data`, with the checks and failures of the overrides they serve.
  char GetCharFromBlock(const char* data, std::int64_t position) const;
  std::uint64_t GetCharsFromBlock(const char* data, std::int64_t position, std::uint64_t count,
                                  void* buffer) const;
  std::int64_t FindStringInBlock(const char* data, std::string_view pattern, std::int64_t from,
                                 std::int64_t to, int direction) const;
};

using InputStreamPtr = std::shared_ptr<InputStream>;

}  // namespace Velmora::Mosk::IO
