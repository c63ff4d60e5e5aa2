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
  Write(held);
  return true;
}

void WriterBody::Failed(int line) const { throw Error(kWriterbodyFunction, ERR_FILE_IO, line, errno); }

void WriterBody::Write(std::string_view text) {
  if (text.empty()) return;
  if (!file_) {
    memory_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  if (std::fseek(file_, static_cast<long>(fileSize_), SEEK_SET) != 0) Failed(__LINE__);
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Failed(__LINE__);
  fileSize_ += static_cast<std::int64_t>(text.size());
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

void WriterBody::EndRtfControlWord() {
  // Only what lies before the write position counts: a memory body may hold bytes past it
  // after a tail edit. The memory form is looked at in place, once per token written.
  const std::int64_t size = Size();
  const std::int64_t count = std::min<std::int64_t>(64, size);
  if (count <= 0) return;
  bool open = false;
  if (!file_) {
    open = RtfEndsInControlWord(memory_.view().substr(static_cast<std::size_t>(size - count),
                                                      static_cast<std::size_t>(count)));
  } else {
    open = RtfEndsInControlWord(ReadAt(static_cast<std::size_t>(count), size - count));
  }
  if (open) Write(" ");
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
  if (!file_) {
    StreamRemoveTail(count, memory_);
    return;
  }
  fileSize_ = std::max<std::int64_t>(0, fileSize_ - static_cast<std::int64_t>(count));
}

bool WriterBody::ReplaceTail(std::string_view tail, std::string_view replacement) {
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
}

}  // namespace Velmora::Tolk
