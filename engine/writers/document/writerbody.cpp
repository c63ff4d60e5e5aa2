#include "engine/writers/document/writerbody.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/texthelpers.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {
constexpr const char* kWriterbodyFunction = "Velmora::Tolk::WriterBody::Write";

bool BodyLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A byte that may continue a control word: a letter, a digit or the parameter's minus.
bool BodyWordByte(char c) { return BodyLetter(c) || (c >= '0' && c <= '9') || c == '-'; }

// Whether the body ends in an open RTF control word once `piece` is written, given whether it
// did before. Writers write a control word and its parameter in one piece or as the word and
// then its number, never a backslash alone.
bool BodyOpenAfter(std::string_view piece, bool before) {
  std::size_t at = piece.size();
  // A name and a parameter stay far below 64 bytes: a longer run of letters and digits is text.
  const std::size_t floor = at > 64 ? at - 64 : 0;
  while (at > floor && BodyWordByte(piece[at - 1])) --at;
  // Letters and digits alone continue what stood before them ("\fs" and then "24").
  if (at == 0) return before;
  if (at == floor || at == piece.size() || piece[at - 1] != '\\' || !BodyLetter(piece[at])) return false;
  // After an escaped backslash the letters are text.
  std::size_t slashes = 0;
  for (; at > 0 && piece[at - 1] == '\\'; --at) ++slashes;
  return slashes % 2 == 1;
}
}  // namespace

WriterBody::WriterBody() = default;

WriterBody::~WriterBody() {
  if (file_) std::fclose(file_);
}

bool WriterBody::OpenDiskBuffer(const std::u16string& prefix, const std::u16string& extension) {
  if (file_) return true;
  std::FILE* file = nullptr;
  std::u16string path;
  try {
    path = GetTempFilePath(prefix, extension);
    if (path.empty()) return false;
    file = FileCreateNew(path, true, true);
    if (!file) return false;
    guard_.Attach(path);
  } catch (const Error&) {
    if (file) std::fclose(file);
    return false;
  }
  file_ = file;
  fileSize_ = 0;
  const std::string held = MemoryText();
  memory_.str(std::string());
  tail_ = Tail{};
  Write(held);
  return true;
}

void WriterBody::Failed(int line) const { throw Error(kWriterbodyFunction, ERR_FILE_IO, line, errno); }

void WriterBody::Write(std::string_view text) {
  if (text.empty()) return;
  if (!file_) {
    memory_.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    // A failing write leaves the end unknown.
    const bool known = tail_.known;
    tail_.known = false;
    if (std::fseek(file_, static_cast<long>(fileSize_), SEEK_SET) != 0) Failed(__LINE__);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Failed(__LINE__);
    fileSize_ += static_cast<std::int64_t>(text.size());
    tail_.known = known;
  }
  if (!tail_.known) return;
  // Run text comes a character at a time: one byte either continues what stands before it or
  // ends any control word.
  if (text.size() == 1) {
    if (!BodyWordByte(text[0])) tail_.open = false;
  } else {
    tail_.open = BodyOpenAfter(text, tail_.open);
  }
}

WriterBody& WriterBody::operator<<(std::int32_t value) { return *this << static_cast<std::int64_t>(value); }

WriterBody& WriterBody::operator<<(std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
}

WriterBody& WriterBody::operator<<(double value) {
  char digits[40];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
}

void WriterBody::ReadTail() {
  // Only what lies before the write position counts: a memory body may hold bytes past it
  // after a tail edit.
  const std::int64_t size = Size();
  const std::int64_t count = std::min<std::int64_t>(64, size);
  tail_.open = count > 0 && RtfEndsInControlWord(ReadAt(static_cast<std::size_t>(count), size - count));
  tail_.known = true;
}

void WriterBody::EndRtfControlWord() {
  if (!tail_.known) ReadTail();
  if (tail_.open) Write(" ");
}

std::int64_t WriterBody::Size() const {
  if (file_) return fileSize_;
  return static_cast<std::int64_t>(const_cast<std::ostringstream&>(memory_).tellp());
}

void WriterBody::ReadBlock(std::int64_t offset, char* bytes, std::size_t count) {
  std::fflush(file_);
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) Failed(__LINE__);
  if (std::fread(bytes, 1, count, file_) != count) Failed(__LINE__);
}

std::string WriterBody::ReadAt(std::size_t count, std::int64_t offset) {
  if (!file_) return StreamReadAt(count, memory_, offset);
  const std::int64_t size = fileSize_;
  std::int64_t start = offset < 0 ? size + offset : offset;
  start = std::clamp<std::int64_t>(start, 0, size);
  const auto take = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size - start));
  std::string out(take, '\0');
  if (take != 0) ReadBlock(start, out.data(), take);
  return out;
}

bool WriterBody::EndsWith(std::string_view text) {
  if (!file_) return StreamEndsWith(memory_, text);
  if (static_cast<std::int64_t>(text.size()) > fileSize_) return false;
  return ReadAt(text.size(), -static_cast<std::int64_t>(text.size())) == text;
}

void WriterBody::RemoveTail(std::size_t count) {
  tail_.known = false;
  if (!file_) {
    StreamRemoveTail(count, memory_);
    return;
  }
  fileSize_ = std::max<std::int64_t>(0, fileSize_ - static_cast<std::int64_t>(count));
}

bool WriterBody::ReplaceTail(std::string_view tail, std::string_view replacement) {
  tail_.known = false;
  if (!file_) return StreamReplaceTail(tail, memory_, replacement);
  if (!EndsWith(tail)) return false;
  RemoveTail(tail.size());
  Write(replacement);
  return true;
}

std::string WriterBody::MemoryText() const {
  std::string text = memory_.str();
  text.resize(static_cast<std::size_t>(Size()));
  return text;
}

void WriterBody::Clear() {
  memory_.str(std::string());
  memory_.clear();
  fileSize_ = 0;
  tail_ = Tail{};
}

}  // namespace Velmora::Tolk
