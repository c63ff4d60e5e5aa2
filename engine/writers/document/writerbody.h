#pragma once
// The staged body of a document output: the text the page writers produce, held in memory or,
// for large selections, in a temporary disk-buffer file, and copied behind the document head
// when the output is assembled. Writers also edit its tail (remembered positions rewritten
// after the fact), which works alike in both forms.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/base/file.h"

namespace Velmora::Tolk {

class WriterBody {
 public:
  WriterBody();
  // The disk buffer is closed and removed.
  ~WriterBody();
  WriterBody(const WriterBody&) = delete;
  WriterBody& operator=(const WriterBody&) = delete;

  // Moves the body into a new temporary file (`prefix`, `extension`), created 0600 and used
  // through its open handle only. False, the body staying in memory, when no file can be
  // made. What the memory held so far goes into the file.
  bool OpenDiskBuffer(const std::u16string& prefix, const std::u16string& extension);
  bool IsOnDisk() const { return file_ != nullptr; }
  const std::u16string& GetBufferPath() const { return guard_.GetPath(); }

  // Appends; a failed write to the disk buffer: ERR_FILE_IO with errno.
  void Write(std::string_view text);
  WriterBody& operator<<(std::string_view text) {
    Write(text);
    return *this;
  }
  WriterBody& operator<<(const char* text) { return *this << std::string_view(text); }
  WriterBody& operator<<(const std::string& text) { return *this << std::string_view(text); }
  WriterBody& operator<<(char c) { return *this << std::string_view(&c, 1); }
  WriterBody& operator<<(std::int32_t value);
  WriterBody& operator<<(std::int64_t value);
  // In the form of a default-formatted C++ stream: six significant digits, no trailing zeros.
  WriterBody& operator<<(double value);

  // Writes the space that ends an RTF control word when the body ends in one (writertext.h),
  // so that text can follow.
  void EndRtfControlWord();

  // Bytes written so far.
  std::int64_t Size() const;
  bool EndsWith(std::string_view text);
  // Drops the last `count` bytes (all when fewer were written).
  void RemoveTail(std::size_t count);
  // When the body ends with `tail`, writes `replacement` in its place and answers true.
  bool ReplaceTail(std::string_view tail, std::string_view replacement);
  // `count` bytes from `offset` (from the end when negative); fewer at the end.
  std::string ReadAt(std::size_t count, std::int64_t offset);

  // Empties the body (the disk buffer stays open, empty).
  void Clear();
  // Passes the whole body to `sink` in blocks of at most 4096 bytes.
  template <class Sink>
  void CopyTo(Sink&& sink) {
    if (!file_) {
      const std::string text = MemoryText();
      for (std::size_t at = 0; at < text.size(); at += kBlock)
        sink(std::string_view(text).substr(at, kBlock));
      return;
    }
    char block[kBlock];
    const std::int64_t size = Size();
    for (std::int64_t at = 0; at < size; at += kBlock) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, size - at));
      ReadBlock(at, block, want);
      sink(std::string_view(block, want));
    }
  }
  // The memory form's text up to its write position.
  std::string MemoryText() const;
  // The memory form's stream, for the text-stream tail functions.
  std::ostringstream& Memory() {
    tail_.known = false;
    return memory_;
  }

  static constexpr std::size_t kBlock = 4096;

 private:
  void ReadBlock(std::int64_t offset, char* bytes, std::size_t count);
  [[noreturn]] void Failed(int line) const;

  std::ostringstream memory_;
  std::FILE* file_ = nullptr;
  // Length of the disk buffer's text; the file may hold old bytes past it after a tail edit.
  std::int64_t fileSize_ = 0;
  // Whether the body ends in an RTF control word that no delimiter has ended, kept by Write so
  // that EndRtfControlWord does not read the body. A tail edit or direct use of the stream
  // leaves it unknown until the next look.
  struct Tail {
    bool known = true;
    bool open = false;
  };
  void ReadTail();
  Tail tail_;
  FileAutoRemove guard_;
};

}  // namespace Velmora::Tolk
