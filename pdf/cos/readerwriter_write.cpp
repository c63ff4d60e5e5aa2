// The serializer half of ReaderWriter: every value is followed by exactly one space.
#include <charconv>
#include <string>

#include "pdf/cos/classify.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {

constexpr const char* kWriteObject = "Velmora::Mosk::COS::ReaderWriter::WriteObject";
constexpr const char* kWriteObjectRecurse = "Velmora::Mosk::COS::ReaderWriter::WriteObjectRecurse";

// Serialized bytes are handed to the stream in blocks of about this size.
constexpr std::size_t kFlushSize = 64 * 1024;

template <class T>
std::string_view Decimal(char (&buffer)[24], T value) {
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

void ReaderWriter::WriteObject(const Object& object) {
  try {
    WriteObjectRecurse(object, 1);
    Flush();
  } catch (...) {
    // What was serialized before the failure still reaches the stream.
    try {
      Flush();
    } catch (...) {
      pending_.clear();
    }
    RethrowAsError(kWriteObject, __LINE__);
  }
}

void ReaderWriter::Put(std::string_view bytes) {
  pending_.append(bytes.data(), bytes.size());
  if (pending_.size() >= kFlushSize) Flush();
}

void ReaderWriter::Put(char byte) {
  pending_.push_back(byte);
  if (pending_.size() >= kFlushSize) Flush();
}

void ReaderWriter::Flush() {
  if (pending_.empty()) return;
  windowStart_ = windowEnd_ = 0;
  stream_->PutChars(writePos_, pending_);
  writePos_ += static_cast<std::int64_t>(pending_.size());
  pending_.clear();
}

void ReaderWriter::WriteName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  Put('/');
  for (const char c : name) {
    if (c == '\0')
      throw Error(ERR_PDF_SYNTAX, kWriteObjectRecurse, __LINE__, 0, "a name cannot hold a NUL byte");
    // Before PDF 1.2 a name has no escapes, so a byte that would end it cannot be written.
    // From 1.2 on every byte outside "!" to "~" is escaped, so that no reader takes a control
    // or 8-bit byte for another, and so is "#" itself, or it would read back as the start of
    // an escape.
    const auto byte = static_cast<unsigned char>(c);
    if (version_ < 2) {
      if (IsWhiteSpace(c) || IsDelimiter(c)) throw Error(ERR_PDF_SYNTAX, kWriteObjectRecurse, __LINE__);
      Put(c);
    } else if (byte < 0x21 || byte > 0x7E || IsDelimiter(c) || c == '#') {
      const char escaped[3] = {'#', kHex[byte >> 4], kHex[byte & 15]};
      Put(std::string_view(escaped, 3));
    } else {
      Put(c);
    }
  }
  Put(' ');
}

void ReaderWriter::WriteString(std::string_view bytes) {
  Put('(');
  for (const char c : bytes) {
    switch (c) {
      case '\\':
      case '(':
      case ')':
        Put('\\');
        Put(c);
        break;
      case '\r':
        Put("\\r");
        break;
      case '\n':
        Put("\\n");
        break;
      default:
        Put(c);
        break;
    }
  }
  Put(") ");
}

void ReaderWriter::WriteEntries(const Dictionary& dictionary, bool skipLength, int depth) {
  for (const DictionaryEntry& entry : dictionary) {
    if (skipLength && entry.GetKey() == "Length") continue;
    const ObjectPtr& value = entry.GetValue();
    if (!value) throw Error(ERR_INCONSISTENCY, kWriteObjectRecurse, __LINE__);
    if (value->IsNull()) continue;
    // Fails as a name made from the key would.
    if (!Object::IsValidName(entry.GetKey())) Object::NewName(entry.GetKey());
    WriteName(entry.GetKey());
    WriteObjectRecurse(*value, depth + 1);
  }
}

void ReaderWriter::WriteObjectRecurse(const Object& object, int depth) {
  char number[24];
  switch (object.GetKind()) {
    case ObjectKind::Token:
    case ObjectKind::Boolean:
    case ObjectKind::Number:
      Put(object.GetText());
      Put(' ');
      return;
    case ObjectKind::Reference:
      Put(Decimal(number, object.GetObjectNumber()));
      Put(' ');
      Put(Decimal(number, object.GetGeneration()));
      Put(" R ");
      return;
    case ObjectKind::String:
      WriteString(object.GetText());
      return;
    case ObjectKind::Name:
      WriteName(object.GetText());
      return;
    case ObjectKind::Null:
      Put("null ");
      return;
    case ObjectKind::Array:
    case ObjectKind::Dictionary:
    case ObjectKind::Stream:
      break;
    default:
      throw Error(ERR_INCONSISTENCY, kWriteObjectRecurse, __LINE__,
                  static_cast<std::int64_t>(object.GetKind()));
  }

  // Parsed values never nest this deep; a hand-built one that does (a container holding
  // itself) must not exhaust the stack.
  if (depth > Limits::kMaxNestingDepth) {
    throw Error(ERR_INCONSISTENCY, kWriteObjectRecurse, __LINE__, 0,
                "nesting deeper than Limits::kMaxNestingDepth (" + std::to_string(Limits::kMaxNestingDepth) +
                    ") containers");
  }
  if (object.IsArray()) {
    Put("[ ");
    for (const ObjectPtr& element : object.GetArray()) {
      if (element) {
        WriteObjectRecurse(*element, depth + 1);
      } else {
        Put("null ");
      }
    }
    Put("] ");
  } else if (object.IsDictionary()) {
    Put("<< ");
    WriteEntries(object.GetDictionary(), false, depth);
    Put(">> ");
  } else {
    // The data's own size is the only /Length that can be right, and it goes first.
    const String& data = object.GetStreamData();
    Put("<< /Length ");
    Put(Decimal(number, data.size()));
    Put(' ');
    WriteEntries(object.GetDictionary(), true, depth);
    Put(">> stream\n");
    if (data.size() >= kFlushSize) {
      Flush();
      windowStart_ = windowEnd_ = 0;
      stream_->PutChars(writePos_, data);
      writePos_ += static_cast<std::int64_t>(data.size());
    } else {
      Put(data);
    }
    Put("\nendstream ");
  }
}

}  // namespace Velmora::Mosk::COS
