#include "pdf/cos/readerwriter.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "pdf/cos/classify.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/util.h"

namespace Velmora::Mosk::COS {

namespace {

constexpr const char* kReaderwriterConstructor = "Velmora::Mosk::COS::ReaderWriter::ReaderWriter";
constexpr const char* kSetReadPos = "Velmora::Mosk::COS::ReaderWriter::SetReadPos";
constexpr const char* kSetWritePos = "Velmora::Mosk::COS::ReaderWriter::SetWritePos";
constexpr const char* kReadObject = "Velmora::Mosk::COS::ReaderWriter::ReadObject";
constexpr const char* kReadObjectTry = "Velmora::Mosk::COS::ReaderWriter::ReadObjectTry";
constexpr const char* kReadObjectRecurse = "Velmora::Mosk::COS::ReaderWriter::ReadObjectRecurse";
constexpr const char* kNameContext = "Velmora::Mosk::COS::ReaderWriter::NameContext";
constexpr const char* kArrayContext = "Velmora::Mosk::COS::ReaderWriter::ArrayContext";
constexpr const char* kDictionaryContext = "Velmora::Mosk::COS::ReaderWriter::DictonaryOrStreamContext";
constexpr const char* kStreamContext = "Velmora::Mosk::COS::ReaderWriter::StreamContext";

constexpr std::string_view kEndStream = "endstream";

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The character classes as a table, for the lexer's inner loops.
constexpr unsigned char kSpace = 1;
constexpr unsigned char kDelimiter = 2;
struct ByteClasses {
  unsigned char of[256];
  ByteClasses() {
    for (int i = 0; i < 256; ++i) {
      const char c = static_cast<char>(i);
      of[i] = static_cast<unsigned char>((IsWhiteSpace(c) ? kSpace : 0) | (IsDelimiter(c) ? kDelimiter : 0));
    }
  }
};
const ByteClasses kClasses;

// Each takes a byte or -1 for the end of the data.
bool IsWhiteSpaceByte(int c) { return c >= 0 && (kClasses.of[c] & kSpace); }
bool EndsToken(int c) { return c >= 0 && kClasses.of[c] != 0; }

bool IsToken(const ObjectPtr& object, std::string_view text) {
  return object->IsToken() && object->GetText() == text;
}

}  // namespace

ReaderWriter::ReaderWriter(IO::InputStreamPtr stream, ObjectResolver* document, std::int32_t version,
                           bool strict)
    : stream_(std::move(stream)), document_(document), version_(version), strict_(strict) {
  if (!stream_) throw Error(ERR_WRONG_PARAM, kReaderwriterConstructor, __LINE__);
  writePos_ = stream_->GetSize();
  size_ = writePos_;
}

ReaderWriter::~ReaderWriter() = default;

void ReaderWriter::SetReadPos(std::int64_t position) {
  if (position < 0 || position >= stream_->GetSize()) throw Error(ERR_OUT_OF_RANGE, kSetReadPos, __LINE__);
  readPos_ = position;
}

unsigned char ReaderWriter::Refill(std::int64_t position) {
  if (position < 0 || position >= size_) return static_cast<unsigned char>(stream_->GetChar(position));
  const std::int64_t count = std::min(windowSize_, size_ - position);
  stream_->GetChars(position, static_cast<std::uint64_t>(count), window_);
  windowSize_ = std::min(windowSize_ * 2, kWindowSize);
  windowStart_ = position;
  windowEnd_ = position + count;
  return static_cast<unsigned char>(window_[0]);
}

void ReaderWriter::SetWritePos(std::int64_t position) {
  if (position < 0) throw Error(ERR_OUT_OF_RANGE, kSetWritePos, __LINE__);
  writePos_ = position;
}

void ReaderWriter::StartRead() {
  const std::int64_t size = stream_->GetSize();
  if (size != size_) {
    size_ = size;
    windowStart_ = windowEnd_ = 0;
  }
}

ObjectPtr ReaderWriter::ReadObject(bool skip, bool allowReference) {
  try {
    StartRead();
    ObjectPtr object = ReadObjectRecurse(skip, allowReference, 0);
    if (!object) throw Error(ERR_OBJECT_NOT_FOUND, kReadObject, __LINE__);
    return object;
  } catch (...) {
    RethrowAsError(kReadObject, __LINE__);
  }
}

ObjectPtr ReaderWriter::ReadObjectTry() {
  try {
    StartRead();
    return ReadObjectRecurse(false, false, 0);
  } catch (...) {
    RethrowAsError(kReadObjectTry, __LINE__);
  }
}

void ReaderWriter::CheckNesting(const char* function, int line, int depth) const {
  if (depth > Limits::kMaxNestingDepth) {
    throw Error(ERR_PDF_SYNTAX, function, line, 0,
                "arrays and dictionaries nested deeper than Limits::kMaxNestingDepth (" +
                    std::to_string(Limits::kMaxNestingDepth) + ")");
  }
}

ObjectPtr ReaderWriter::ReadObjectRecurse(bool skip, bool allowReference, int depth) {
  for (;;) {
    if (readPos_ >= size_) return nullptr;
    const unsigned char c = ByteAt(readPos_);
    if ((kClasses.of[c] & kSpace) || c == ')' || c == '{' || c == '}') {
      ++readPos_;
    } else if (c == '%') {
      ++readPos_;
      while (readPos_ < size_) {
        const unsigned char skipped = NextByte();
        if (skipped == '\r' || skipped == '\n') break;
      }
    } else {
      break;
    }
  }

  const unsigned char c = NextByte();
  switch (c) {
    case '(':
      return LiteralStringContext(skip);
    case '/':
      return NameContext();
    case '[':
      CheckNesting(kArrayContext, __LINE__, depth + 1);
      return ArrayContext(skip, depth + 1);
    case '<':
      if (PeekByte(readPos_) == '<') {
        ++readPos_;
        CheckNesting(kDictionaryContext, __LINE__, depth + 1);
        return DictonaryOrStreamContext(skip, depth + 1);
      }
      return HexStringContext(skip);
    case '>':
      if (PeekByte(readPos_) != '>') throw Error(ERR_PDF_SYNTAX, kReadObjectRecurse, __LINE__);
      ++readPos_;
      return Object::NewToken(">>");
    case ']':
      return Object::NewToken("]");
    default:
      --readPos_;
      return TokenContext(allowReference);
  }
}

ObjectPtr ReaderWriter::TokenContext(bool allowReference) {
  scratch_.clear();
  while (readPos_ < size_) {
    const unsigned char c = ByteAt(readPos_);
    if (kClasses.of[c] != 0) break;
    scratch_.push_back(static_cast<char>(c));
    ++readPos_;
  }

  if (IsBoolean(scratch_)) return Object::NewBoolean(scratch_ == "true");
  if (!IsNumber(scratch_)) return scratch_ == "null" ? Object::NewNull() : Object::NewToken(scratch_);

  std::int64_t generation = 0;
  if (allowReference && IsInteger(scratch_) &&
      (IsWhiteSpaceByte(PeekByte(readPos_)) || PeekByte(readPos_) == '%') && ReferenceLookAhead(generation)) {
    // Object numbers wider than 64 bits wrap, as a number's ToInt does.
    std::uint64_t objectNumber = 0;
    for (const char digit : scratch_) objectNumber = objectNumber * 10 + static_cast<unsigned>(digit - '0');
    return Object::NewReference(static_cast<std::int64_t>(objectNumber),
                                static_cast<std::uint16_t>(generation));
  }
  return Object::NewNumber(scratch_);
}

std::int64_t ReaderWriter::SkipSpaceAndComments(std::int64_t p, bool& sawComment) {
  for (;;) {
    const int c = PeekByte(p);
    if (IsWhiteSpaceByte(c)) {
      ++p;
    } else if (c == '%') {
      sawComment = true;
      ++p;
      while (p < size_) {
        const int skipped = ByteAt(p++);
        if (skipped == '\r' || skipped == '\n') break;
      }
    } else {
      return p;
    }
  }
}

bool ReaderWriter::ReferenceLookAhead(std::int64_t& generation) {
  // The read position is on the white-space byte (or comment) after the object number; it
  // moves only when the whole "g R" follows. A comment counts as white space, as everywhere
  // else in the syntax.
  bool sawComment = false;
  std::int64_t p = SkipSpaceAndComments(readPos_, sawComment);
  const std::int64_t digitsStart = p;
  std::uint32_t value = 0;
  int c;
  while (IsDigit(c = PeekByte(p))) {
    value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
    ++p;
  }
  if (p == digitsStart) return false;
  // One white-space byte, then "R", then white space or a delimiter; the end of the data
  // anywhere in between leaves a plain number. White space holding a comment may be longer.
  std::int64_t r;
  if (c == '%') {
    sawComment = true;
    r = SkipSpaceAndComments(p, sawComment);
  } else {
    if (!IsWhiteSpaceByte(c)) return false;
    r = p + 1;
    if (PeekByte(r) != 'R') {
      bool commentAfter = false;
      r = SkipSpaceAndComments(r, commentAfter);
      if (!commentAfter) return false;
    }
  }
  if (PeekByte(r) != 'R' || !EndsToken(PeekByte(r + 1))) return false;
  readPos_ = r + 1;
  generation = value;
  return true;
}

ObjectPtr ReaderWriter::NameContext() {
  scratch_.clear();
  while (readPos_ < size_) {
    const char c = static_cast<char>(ByteAt(readPos_));
    if (EndsToken(static_cast<unsigned char>(c))) break;
    ++readPos_;
    if (c != '#' || version_ < 2) {
      scratch_.push_back(c);
      continue;
    }
    // An escape needs two hexadecimal digits; a "#" too close to the end of the data, a
    // digit pair that is not hexadecimal or "#00" (a NUL byte in a name) is kept as a
    // plain "#" in lenient mode, its following bytes read as ordinary name bytes.
    if (size_ - readPos_ >= 4) {
      const int high = HexValue(ByteAt(readPos_));
      const int low = HexValue(ByteAt(readPos_ + 1));
      if (high >= 0 && low >= 0 && (high | low) != 0) {
        scratch_.push_back(static_cast<char>(high * 16 + low));
        readPos_ += 2;
        continue;
      }
    }
    if (strict_) throw Error(ERR_PDF_SYNTAX, kNameContext, __LINE__);
    scratch_.push_back('#');
  }
  return Object::NewName(scratch_);
}

ObjectPtr ReaderWriter::LiteralStringContext(bool skip) {
  String text;
  std::int64_t nesting = 1;
  for (;;) {
    unsigned char c = NextByte();
    switch (c) {
      case '\r':
        if (PeekByte(readPos_) == '\n') ++readPos_;
        c = '\n';
        break;
      case '(':
        ++nesting;
        break;
      case ')':
        if (--nesting == 0) {
          ObjectPtr string = Object::NewString({});
          string->SetText(std::move(text));
          return string;
        }
        break;
      case '\\':
        c = NextByte();
        switch (c) {
          case 'n':
            c = '\n';
            break;
          case 'r':
            c = '\r';
            break;
          case 't':
            c = '\t';
            break;
          case 'b':
            c = '\b';
            break;
          case 'f':
            c = '\f';
            break;
          case '\r':
            // A backslash at the end of a line continues the string on the next one.
            if (PeekByte(readPos_) == '\n') ++readPos_;
            continue;
          case '\n':
            continue;
          default:
            if (c >= '0' && c <= '7') {
              unsigned value = c - '0';
              for (int i = 0; i < 2; ++i) {
                const int next = PeekByte(readPos_);
                if (next < '0' || next > '7') break;
                value = value * 8 + static_cast<unsigned>(next - '0');
                ++readPos_;
              }
              c = static_cast<unsigned char>(value);
            }
            // Any other byte stands for itself; the backslash is dropped.
            break;
        }
        break;
      default:
        break;
    }
    if (!skip) text.push_back(static_cast<char>(c));
  }
}

ObjectPtr ReaderWriter::HexStringContext(bool skip) {
  String text;
  for (;;) {
    unsigned char first;
    while (kClasses.of[first = NextByte()] & kSpace) {
    }
    if (first == '>') break;
    unsigned char second;
    while (kClasses.of[second = NextByte()] & kSpace) {
    }
    const bool last = second == '>';
    if (last) second = '0';
    if (!skip) {
      const int high = HexValue(first);
      const int low = HexValue(second);
      if (high >= 0 && low >= 0) {
        text.push_back(static_cast<char>(high * 16 + low));
      } else {
        // Not two plain digits: the number reader decides, and fails as it does.
        const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
        text.push_back(static_cast<char>(Str2Int(std::string_view(pair, 2)) & 0xFF));
      }
    }
    if (last) break;
  }
  ObjectPtr string = Object::NewString({});
  string->SetText(std::move(text));
  return string;
}

ObjectPtr ReaderWriter::ArrayContext(bool skip, int depth) {
  ObjectPtr array = Object::NewArray();
  Array& elements = array->GetArray();
  for (;;) {
    ObjectPtr element = ReadObjectRecurse(skip, true, depth);
    if (!element) throw Error(ERR_PDF_SYNTAX, kArrayContext, __LINE__);
    if (IsToken(element, "]")) return array;
    elements.PushBack(std::move(element));
  }
}

ObjectPtr ReaderWriter::DictonaryOrStreamContext(bool skip, int depth) {
  ObjectPtr object = Object::NewDictionary();
  Dictionary& entries = object->GetDictionary();
  for (;;) {
    const std::int64_t keyStart = readPos_;
    ObjectPtr key = ReadObjectRecurse(skip, false, depth);
    if (!key) throw Error(ERR_PDF_SYNTAX, kDictionaryContext, __LINE__);
    if (IsToken(key, ">>")) break;
    // Lenient: "endobj" where a key belongs ends a dictionary whose ">>" is missing; the
    // keyword stays for the reader of the object.
    if (!strict_ && IsToken(key, "endobj")) {
      readPos_ = keyStart;
      return object;
    }
    // PostScript-style "/Key value def" leaves a "def" where a key is expected.
    if (IsToken(key, "def")) {
      key = ReadObjectRecurse(skip, false, depth);
      if (!key) throw Error(ERR_PDF_SYNTAX, kDictionaryContext, __LINE__);
    }
    // Lenient: a dictionary where a key belongs ("<< << /Type /Page ... >> >>", the
    // opening written twice) lends its entries to this one; it has no value of its own.
    if (!strict_ && key->IsDictionary()) {
      for (const Dictionary::Entry& entry : key->GetDictionary())
        if (!entries.Contains(entry.GetKey())) entries.Set(entry.GetKey(), entry.GetValue());
      continue;
    }
    // Lenient: anything else where a key belongs is a stray token ("/FontName /Arial,Unicode
    // (MS) /ItalicAngle 0"), skipped alone, so that the entries after it are kept.
    if (!strict_ && !key->IsName()) continue;
    const std::int64_t valueStart = readPos_;
    ObjectPtr value = ReadObjectRecurse(skip, true, depth);
    if (!value) throw Error(ERR_PDF_SYNTAX, kDictionaryContext, __LINE__);
    // Lenient: a stream written inside the dictionary (drawn by other readers) becomes an
    // indirect object of the document when the file's own bytes are read, and is dropped
    // elsewhere; the dictionary keeps its other entries.
    if (!strict_ && value->IsStream()) {
      value = moveDirectStreams_ && !skip && document_ != nullptr && key->IsName()
                  ? document_->MoveDirectStream(valueStart, std::move(value))
                  : nullptr;
      if (!value) continue;
    }
    // Only a name is a key; any other key is dropped together with its value, and so is
    // a null value.
    if (key->IsName() && !value->IsNull()) entries.Set(key->GetName(), std::move(value));
  }

  // "stream" and one white-space byte, with at least one byte after them, make this
  // dictionary a stream's; nothing is consumed otherwise. Comments before the keyword are
  // white space, as everywhere else.
  std::int64_t p = readPos_;
  for (int c = PeekByte(p);; c = PeekByte(p)) {
    if (IsWhiteSpaceByte(c)) {
      ++p;
    } else if (c == '%') {
      do ++p;
      while (p < size_ && PeekByte(p) != '\r' && PeekByte(p) != '\n');
    } else {
      break;
    }
  }
  if (size_ - p >= 8) {
    bool keyword = true;
    for (int i = 0; i < 6 && keyword; ++i) keyword = PeekByte(p + i) == "stream"[i];
    if (keyword && IsWhiteSpaceByte(PeekByte(p + 6))) {
      readPos_ = p + 6;
      StreamContext(*object, skip);
    }
  }
  return object;
}

std::int64_t ReaderWriter::StreamLength(const Object& object) {
  try {
    ObjectPtr length = object.GetDictionary().Get("Length");
    if (!length) throw Error(ERR_PDF_STRUCTURE, kStreamContext, __LINE__);
    if (length->IsReference()) {
      if (!document_) throw Error(ERR_INCONSISTENCY, kStreamContext, __LINE__);
      length = document_->ReadIndirectObjectOrDefault(length->GetObjectNumber(), length->GetGeneration());
    }
    if (!length || !length->IsNumber()) throw Error(ERR_PDF_SYNTAX, kStreamContext, __LINE__);
    std::int64_t value = -1;
    try {
      value = length->ToInt();
    } catch (const Error&) {
      // "1-2" passes as number text but has no integer value.
    }
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) {
      throw Error(ERR_PDF_SYNTAX, kStreamContext, __LINE__);
    }
    return value;
  } catch (const Error&) {
    if (strict_) throw;
    return 0;
  }
}

void ReaderWriter::StreamContext(Object& object, bool skip) {
  String data;
  if (!skip) {
    std::int64_t length = StreamLength(object);

    // The data starts after LF or CR LF; lenient mode also takes the forms writers get
    // wrong (a space before the line end, a lone CR) and otherwise starts right here.
    const int b0 = PeekByte(readPos_);
    const int b1 = PeekByte(readPos_ + 1);
    std::int64_t start = readPos_;
    if (b0 == '\n') {
      start += 1;
    } else if (b0 == '\r' && b1 == '\n') {
      start += 2;
    } else if (strict_) {
      throw Error(ERR_PDF_SYNTAX, kStreamContext, __LINE__);
    } else if (b0 == ' ' && b1 == '\r' && PeekByte(readPos_ + 2) == '\n') {
      start += 3;
    } else if (b0 == ' ' && b1 == '\n') {
      start += 2;
    } else if (b0 == '\r') {
      start += 1;
    }

    if (length > 0) {
      // The given length must end at an optional line end followed by "endstream".
      const std::int64_t end = start + length;
      bool found = false;
      if (end <= size_ - static_cast<std::int64_t>(kEndStream.size())) {
        std::int64_t p = end;
        for (int i = 0; i < 2; ++i) {
          const int c = PeekByte(p);
          if (c != '\r' && c != '\n') break;
          ++p;
        }
        found = true;
        for (std::size_t i = 0; i < kEndStream.size() && found; ++i) {
          found = PeekByte(p + static_cast<std::int64_t>(i)) == kEndStream[i];
        }
        if (found) readPos_ = p + static_cast<std::int64_t>(kEndStream.size());
      }
      if (!found) {
        if (strict_) throw Error(ERR_PDF_OBJECT_DAMAGED, kStreamContext, __LINE__);
        length = 0;
      }
    }
    if (length == 0) {
      // The keyword must end by the limit: the last start to try is the limit less its size.
      std::int64_t limit = searchLimit_ >= 0 ? std::min(searchLimit_, size_) : size_;
      if (searchBudget_ != nullptr)
        limit = std::min(limit, start + std::max<std::int64_t>(*searchBudget_, 0));
      const std::int64_t last = limit - static_cast<std::int64_t>(kEndStream.size());
      const std::int64_t found = last >= start ? stream_->FindString(kEndStream, start, last) : -1;
      if (searchBudget_ != nullptr) {
        const std::int64_t scanned =
            (found >= 0 ? found + static_cast<std::int64_t>(kEndStream.size()) : limit) - start;
        if (scanned > 0) *searchBudget_ -= scanned;
      }
      std::int64_t end;
      if (found >= 0) {
        readPos_ = found + static_cast<std::int64_t>(kEndStream.size());
        end = found;
        for (int i = 0; i < 2 && end > 0; ++i) {
          const int c = PeekByte(end - 1);
          if (c != '\r' && c != '\n') break;
          --end;
        }
      } else if (searchLimit_ >= start && searchLimit_ < size_ && limit == searchLimit_) {
        // No "endstream" before the next object: the data runs up to the "endobj" that closes
        // this one, else up to that object, without the white space before either.
        constexpr std::string_view kEndObj = "endobj";
        const std::int64_t lastStart = limit - static_cast<std::int64_t>(kEndObj.size());
        const std::int64_t closing = lastStart >= start ? stream_->FindString(kEndObj, start, lastStart) : -1;
        end = closing >= 0 ? closing : limit;
        readPos_ = end;
        while (end > start && IsWhiteSpaceByte(PeekByte(end - 1))) --end;
      } else {
        throw Error(ERR_PDF_STRUCTURE, kStreamContext, __LINE__);
      }
      length = end > start ? end - start : 0;
    }
    if (length > 0) stream_->GetChars(start, static_cast<std::uint64_t>(length), data);
  }

  // Making the object a stream empties its dictionary; the entries are put back.
  Dictionary entries = std::move(object.GetDictionary());
  object.MakeStream(std::move(data));
  object.GetDictionary() = std::move(entries);
}

}  // namespace Velmora::Mosk::COS
