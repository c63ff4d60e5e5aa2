/*
 * Implements the parts that stream classes share: range checks, error reporting and pattern
 * search. A concrete class supplies GetSize, OpName and the raw block read, and the code here
 * calls back into them. Searching first normalises the range, then scans bytes in memory with
 * FindInBlock, either over one whole block or over windows fetched through GetChars. Once
 * normalised, a range guarantees that a match at any of its start positions ends inside the
 * stream, and the scanning code relies on this without checking again.
 */
#include "pdf/io/inputstream.h"

#include <algorithm>
#include <cstring>

#include "pdf/error.h"

namespace Velmora::Mosk::IO {

namespace {

// Start positions examined per block read when a stream is searched through GetChars: the
// first window is small, as what is searched for (a header, the last cross-reference
// offset) mostly lies near where the search starts; each next one is four times as large,
// up to the largest.
constexpr std::int64_t kFirstSearchWindow = 4 * 1024;
constexpr std::int64_t kSearchWindow = 256 * 1024;

struct BlockDeleter {
  // The search block comes from Memory::Allocate, so it has to go back through Memory::Free and
  // not through delete.
  void operator()(char* p) const noexcept { Memory::Free(p); }
};

}  // namespace

InputStream::~InputStream() = default;

void InputStream::Throw(Op op, int line, std::int32_t code, std::int64_t secondary,
                        std::string description) const {
  throw Error(code, OpName(op), line, secondary, std::move(description));
}

void InputStream::CheckReadRange(std::int64_t position, std::uint64_t count, Op op) const {
  const std::int64_t size = GetSize();
  // Comparing count with size - position avoids the overflow that position + count could run into.
  // With size 10 and position 8, a count of 2 passes and 3 throws.
  if (position < 0 || count == 0 || position >= size || count > static_cast<std::uint64_t>(size - position)) {
    Throw(op, __LINE__, ERR_WRONG_PARAM);
  }
}

void InputStream::GetChars(std::int64_t position, std::uint64_t count, String& destination) {
  destination.clear();
  // Checked before the resize, so that an absurd count is refused without first allocating that
  // much.
  CheckReadRange(position, count, Op::GetChars);
  destination.resize(count);
  try {
    GetChars(position, count, destination.data());
  } catch (...) {
    destination.clear();
    throw;
  }
}

void InputStream::PutChars(std::int64_t position, std::string_view bytes) {
  PutChars(position, bytes.data(), bytes.size());
}

bool InputStream::NormalizeFindRange(std::string_view pattern, std::int64_t& from, std::int64_t& to,
                                     int direction) const {
  if (pattern.empty() || (direction != kForward && direction != kBackward)) {
    Throw(Op::FindString, __LINE__, ERR_WRONG_PARAM);
  }
  const std::int64_t size = GetSize();
  if (pattern.size() > static_cast<std::uint64_t>(size)) return false;
  // For size 10 and a pattern of 3 bytes the last possible start is 7, so from = -1 and to = -1
  // become the range 0 to 7.
  const std::int64_t last = size - static_cast<std::int64_t>(pattern.size());
  if (from < 0) from = 0;
  if (from > last) return false;
  if (to < 0 || to > last) to = last;
  if (to < from) to = from;
  return true;
}

// Lets memchr or memrchr jump to the next occurrence of the first byte and compares the rest only
// there. A one-byte pattern leaves rest at 0, for which memcmp reports equality.
std::int64_t InputStream::FindInBlock(const char* data, std::int64_t dataStart, std::string_view pattern,
                                      std::int64_t from, std::int64_t to, int direction) {
  const char first = pattern.front();
  const std::size_t rest = pattern.size() - 1;
  const char* lo = data + (from - dataStart);
  const char* hi = data + (to - dataStart);  // last candidate start, inclusive
  if (direction == kForward) {
    const char* p = lo;
    while (p <= hi) {
      p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(hi - p) + 1));
      if (!p) return -1;
      if (std::memcmp(p + 1, pattern.data() + 1, rest) == 0) return dataStart + (p - data);
      ++p;
    }
    return -1;
  }
  const char* p = hi + 1;  // one past the next candidate
  while (p > lo) {
    // The searched length stops short of p, so a candidate that failed the comparison is not found
    // again.
    p = static_cast<const char*>(::memrchr(lo, first, static_cast<std::size_t>(p - lo)));
    if (!p) return -1;
    if (std::memcmp(p + 1, pattern.data() + 1, rest) == 0) return dataStart + (p - data);
  }
  return -1;
}

char InputStream::GetCharFromBlock(const char* data, std::int64_t position) const {
  if (position < 0 || position >= GetSize()) Throw(Op::GetChar, __LINE__, ERR_WRONG_PARAM);
  return data[position];
}

std::uint64_t InputStream::GetCharsFromBlock(const char* data, std::int64_t position, std::uint64_t count,
                                             void* buffer) const {
  if (!buffer) Throw(Op::GetChars, __LINE__, ERR_WRONG_PARAM);
  CheckReadRange(position, count, Op::GetChars);
  // memcpy requires that the caller's buffer does not overlap the block.
  std::memcpy(buffer, data + position, count);
  return count;
}

std::int64_t InputStream::FindStringInBlock(const char* data, std::string_view pattern, std::int64_t from,
                                            std::int64_t to, int direction) const {
  if (!NormalizeFindRange(pattern, from, to, direction)) return -1;
  // The block starts at stream position 0, so offsets into it are stream positions.
  return FindInBlock(data, 0, pattern, from, to, direction);
}

// Searches through block reads, one window of start positions at a time; each window
// also reads the pattern length - 1 bytes after it, so matches across windows are found.
std::int64_t InputStream::FindString(std::string_view pattern, std::int64_t from, std::int64_t to,
                                     int direction) {
  if (!NormalizeFindRange(pattern, from, to, direction)) return -1;
  const std::int64_t tail = static_cast<std::int64_t>(pattern.size()) - 1;
  // A range shorter than the first window shrinks it, so a search over 100 starts reads just those
  // and the tail.
  std::int64_t window = std::min(kFirstSearchWindow, to - from + 1);
  std::unique_ptr<char, BlockDeleter> block;
  std::int64_t room = 0;
  // The block for the current window, grown (its contents not kept) when the window is.
  const auto blockFor = [&](std::int64_t bytes) {
    if (bytes > room) {
      // The old block is released before the new one is requested, so the two are not held at
      // once.
      block.reset();
      block.reset(static_cast<char*>(Memory::Allocate(static_cast<std::size_t>(bytes))));
      room = bytes;
    }
    return block.get();
  };
  const auto next = [&window]() { window = std::min(window * 4, kSearchWindow); };
  if (direction == kForward) {
    // The step uses the window just searched and only then enlarges it; the other order would skip
    // starts. From 0 the windows are 0 to 4095, then 4096 to 20479.
    for (std::int64_t start = from; start <= to; start += window, next()) {
      const std::int64_t end = std::min(to, start + window - 1);
      char* data = blockFor(end - start + 1 + tail);
      // Stays inside the stream, since end is at most the last possible start and tail covers the
      // remainder of a match there.
      GetChars(start, static_cast<std::uint64_t>(end - start + 1 + tail), data);
      const std::int64_t hit = FindInBlock(data, start, pattern, start, end, direction);
      if (hit >= 0) return hit;
    }
  } else {
    // Windows go downwards and each is scanned from its top, so the first hit is the highest
    // match. The signed end may drop below 0, which ends the loop.
    for (std::int64_t end = to; end >= from; end -= window, next()) {
      const std::int64_t start = std::max(from, end - window + 1);
      char* data = blockFor(end - start + 1 + tail);
      GetChars(start, static_cast<std::uint64_t>(end - start + 1 + tail), data);
      const std::int64_t hit = FindInBlock(data, start, pattern, start, end, direction);
      if (hit >= 0) return hit;
    }
  }
  return -1;
}

}  // namespace Velmora::Mosk::IO
