#include "pdf/cos/operators.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "pdf/cos/classify.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS::Content {

namespace {

constexpr const char* kOperatorsLoad = "Velmora::Mosk::COS::Content::Operators::Load";
constexpr const char* kOperatorsSave = "Velmora::Mosk::COS::Content::Operators::Save";
constexpr const char* kWriteOperator = "Velmora::Mosk::COS::Content::Operators::WriteOperator";

// The white-space bytes that may surround "EI" (NUL does not count here).
bool IsSeparator(int c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// How an inline image's bytes between "ID" and "EI" are written.
enum class DataClass { Binary, ASCIIHex, ASCII85 };

// From the image's filter entry: ASCII when the (first) filter is ASCIIHex or ASCII85.
// Absent filters and empty arrays are binary; a filter of any other kind is a syntax error.
DataClass ClassifyData(const ObjectPtr& filter, const char* function, int line) {
  if (!filter) return DataClass::Binary;
  const Object* first = filter.get();
  if (filter->IsArray()) {
    if (filter->GetArray().IsEmpty()) return DataClass::Binary;
    first = filter->GetArray().Get(0).get();
  } else if (!filter->IsName()) {
    throw Error(ERR_PDF_SYNTAX, function, line, 0, "inline image filter is neither a name nor an array");
  }
  if (!first->IsName()) return DataClass::Binary;
  if (IsASCIIHexDecode(first->GetText(), true)) return DataClass::ASCIIHex;
  if (IsASCII85Decode(first->GetText(), true)) return DataClass::ASCII85;
  return DataClass::Binary;
}

constexpr const char* kCheckInlineImage = "Velmora::Mosk::COS::Content::Operators::CheckInlineImage";

// `value` as a whole number; nothing when it is missing or not a whole number.
std::optional<std::int64_t> WholeNumber(const ObjectPtr& value) {
  if (!value || !value->IsNumber()) return std::nullopt;
  try {
    return value->ToInt();
  } catch (const Error&) {
    return std::nullopt;
  }
}

// A width or height from 1 up; nothing otherwise.
std::optional<std::uint64_t> ImageSize(const ObjectPtr& value) {
  const std::optional<std::int64_t> size = WholeNumber(value);
  if (!size || *size < 1 || *size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint64_t>(*size);
}

// The byte count the samples of an unfiltered inline image take, when its dictionary
// tells (computed in 64 bits, bounded by Limits::kMaxPixels); nothing when it does not, and
// the data then ends at the first "EI" that stands alone.
std::optional<std::uint64_t> ExpectedLength(const Dictionary& image) {
  const std::optional<std::uint64_t> width = ImageSize(image.GetAny("W", "Width"));
  const std::optional<std::uint64_t> height = ImageSize(image.GetAny("H", "Height"));
  if (!width || !height || *width * *height > Limits::kMaxPixels) return std::nullopt;
  if (const ObjectPtr mask = image.GetAny("IM", "ImageMask")) {
    if (!mask->IsBoolean()) return std::nullopt;
    if (mask->ToBoolean()) return (*width + 7) / 8 * *height;
  }
  const std::optional<std::int64_t> bits = WholeNumber(image.GetAny("BPC", "BitsPerComponent"));
  const ObjectPtr space = image.GetAny("CS", "ColorSpace");
  if (!bits || !space || !(space->IsName() || space->IsArray())) return std::nullopt;
  std::uint64_t components = 0;
  if (space->IsName()) {
    const String& name = space->GetText();
    if (name == "DeviceGray" || name == "G") {
      components = 1;
    } else if (IsDeviceRGB(name, true)) {
      components = 3;
    } else if (IsDeviceCMYK(name, true)) {
      components = 4;
    }
  } else {
    const Array& array = space->GetArray();
    if (array.GetCount() >= 2 && array.Get(0)->IsName() && IsIndexed(array.Get(0)->GetText())) components = 1;
  }
  // No sample size follows from other colour spaces or from bit depths no image has.
  if (components == 0 || *bits < 1 || *bits > 32) return std::nullopt;
  const std::uint64_t rowBits = *width * components * static_cast<std::uint64_t>(*bits);
  return (rowBits + 7) / 8 * *height;
}

// Reads the bytes [from, from + count) of `stream`.
String ReadBytes(IO::InputStream& stream, std::int64_t from, std::int64_t count) {
  String bytes;
  if (count > 0) stream.GetChars(from, static_cast<std::uint64_t>(count), bytes);
  return bytes;
}

// Writes `bytes` at the writer's write position, past the serializer, and moves it on.
void WriteRaw(IO::InputStream& stream, ReaderWriter& writer, std::string_view bytes) {
  if (bytes.empty()) return;
  stream.PutChars(writer.GetWritePos(), bytes);
  writer.SetWritePos(writer.GetWritePos() + static_cast<std::int64_t>(bytes.size()));
}

}  // namespace

Operators::~Operators() = default;

void Operators::CheckInlineImage(const Dictionary& image) {
  const std::optional<std::uint64_t> width = ImageSize(image.GetAny("W", "Width"));
  const std::optional<std::uint64_t> height = ImageSize(image.GetAny("H", "Height"));
  if (!width || !height) {
    throw Error(ERR_PDF_SYNTAX, kCheckInlineImage, __LINE__, 0,
                "inline image width or height missing, below 1 or too large");
  }
  if (*width * *height > Limits::kMaxPixels) {
    throw Error(
        ERR_PDF_SYNTAX, kCheckInlineImage, __LINE__, 0,
        "inline image has more pixels than Limits::kMaxPixels (" + std::to_string(Limits::kMaxPixels) + ")");
  }
  if (image.GetAny("F", "Filter")) return;
  const ObjectPtr mask = image.GetAny("IM", "ImageMask");
  if (mask && mask->IsBoolean() && mask->ToBoolean()) return;
  if (!image.GetAny("BPC", "BitsPerComponent")) {
    throw Error(ERR_PDF_SYNTAX, kCheckInlineImage, __LINE__, 0, "inline image without BitsPerComponent");
  }
  if (!image.GetAny("CS", "ColorSpace")) {
    throw Error(ERR_PDF_SYNTAX, kCheckInlineImage, __LINE__, 0, "inline image colour space missing");
  }
}

void Operators::CutTail(IO::InputStream& stream, std::int64_t end) {
  const std::int64_t size = stream.GetSize();
  if (size <= end) return;
  try {
    stream.Resize(end);
    return;
  } catch (const Error& e) {
    if (e.GetCode() != ERR_OBJ_NOT_SUPPORTED_OPERATION) throw;
  }
  const String blanks(static_cast<std::size_t>(std::min<std::int64_t>(size - end, 64 * 1024)), ' ');
  for (std::int64_t at = end; at < size;) {
    const std::int64_t n = std::min<std::int64_t>(size - at, static_cast<std::int64_t>(blanks.size()));
    stream.PutChars(at, blanks.data(), static_cast<std::uint64_t>(n));
    at += n;
  }
}

bool Operators::OnOperatorCreated(Operator& op) {
  operators_.push_back(std::move(op));
  return true;
}

void Operators::Load(const IO::InputStreamPtr& stream) {
  try {
    if (!stream) throw Error(ERR_WRONG_PARAM, kOperatorsLoad, __LINE__);
    if (stream->GetSize() == 0) return;
    ReaderWriter reader(stream, nullptr, version_, true);
    Operator current;
    for (;;) {
      ObjectPtr object = reader.ReadObjectTry();
      if (!object) return;  // operands left over at the end are dropped
      if (!object->IsToken()) {
        current.AddOperand(std::move(object));
        continue;
      }
      if (object->GetText() == "BI") {
        if (current.GetOperandCount() != 0) {
          throw Error(ERR_PDF_SYNTAX, kOperatorsLoad, __LINE__, 0, "operands before an inline image");
        }
        const bool more = ReadInlineImage(reader, *stream, current);
        if (!OnOperatorCreated(current) || !more) return;
      } else {
        current.SetName(object->GetText());
        if (!OnOperatorCreated(current)) return;
      }
      current.Clear();
    }
  } catch (...) {
    RethrowAsError(kOperatorsLoad, __LINE__);
  }
}

bool Operators::ReadInlineImage(ReaderWriter& reader, IO::InputStream& stream, Operator& op) const {
  op.SetName(String(kInlineImage));
  ObjectPtr imageObject = Object::NewDictionary();
  op.AddOperand(imageObject);
  Dictionary& image = imageObject->GetDictionary();

  // Keys and values up to the "ID" token. The lexer reads "ID" and ASCII data that follows
  // it without a space as one token, so any token starting with "ID" in a key's place ends
  // the dictionary; its "I" is where the data is counted from.
  std::int64_t idAt = 0;
  for (;;) {
    const ObjectPtr key = reader.ReadObject(false, false);
    if (key->IsToken() && key->GetText().starts_with("ID")) {
      idAt = reader.GetReadPos() - static_cast<std::int64_t>(key->GetText().size());
      break;
    }
    const ObjectPtr value = reader.ReadObject(false, false);
    if (value->IsToken() && value->GetText().starts_with("ID")) {
      throw Error(ERR_PDF_SYNTAX, kOperatorsLoad, __LINE__, 0, "inline image key without a value");
    }
    if (value->IsStream())
      throw Error(ERR_PDF_SYNTAX, kOperatorsLoad, __LINE__, 0, "stream inside an inline image");
    // Entries whose key is not a name are dropped with their value.
    if (key->IsName() && !value->IsNull()) image.Set(key->GetText(), value);
  }

  const ObjectPtr filter = image.GetAny("F", "Filter");
  const DataClass data = ClassifyData(filter, kOperatorsLoad, __LINE__);
  const bool binary = data == DataClass::Binary;
  // The data follows the one white-space byte after "ID". ASCII data may also follow "ID"
  // directly (white space means nothing to its decoders, so either way is read alike).
  std::int64_t dataStart = idAt + 3;
  if (!binary && (dataStart - 1 >= stream.GetSize() || !IsSeparator(stream.GetChar(dataStart - 1)))) {
    --dataStart;
  }
  const std::optional<std::uint64_t> expected = filter ? std::nullopt : ExpectedLength(image);

  const std::int64_t size = stream.GetSize();
  auto byteAt = [&](std::int64_t p) { return static_cast<unsigned char>(stream.GetChar(p)); };
  auto isEndOfData = [&](std::int64_t p) {
    return p >= dataStart && byteAt(p) == '~' && byteAt(p + 1) == '>';
  };
  auto accepts = [&](std::int64_t at) {
    if (expected && static_cast<std::uint64_t>(at - dataStart) >= *expected) return true;
    if (at + 2 < size && !IsSeparator(byteAt(at + 2))) return false;
    if (binary) return IsSeparator(byteAt(at - 1));
    if (data == DataClass::ASCII85) {
      return isEndOfData(at - 2) || (isEndOfData(at - 3) && IsSeparator(byteAt(at - 1))) ||
             (isEndOfData(at - 4) && IsSeparator(byteAt(at - 2)) && IsSeparator(byteAt(at - 1)));
    }
    return true;
  };
  std::int64_t end = -1;
  for (std::int64_t from = dataStart; from <= size - 2;) {
    const std::int64_t at = stream.FindString("EI", from);
    if (at < 0) break;
    if (accepts(at)) {
      end = at;
      break;
    }
    from = at + 2;
  }
  if (end < 0)
    throw Error(ERR_PDF_STREAM_CORRUPTED, kOperatorsLoad, __LINE__, 0, "inline image without its EI");

  // The writer puts an end of line between the data and "EI": for binary data one
  // white-space byte, or a CR LF pair, belongs to the separator (never cutting into the
  // size the dictionary gives), and trailing white space of ASCII data is dropped.
  std::int64_t length = end - dataStart;
  if (binary) {
    std::int64_t separator = 0;
    if (length >= 2 && byteAt(end - 2) == '\r' && byteAt(end - 1) == '\n') {
      separator = 2;
    } else if (IsSeparator(byteAt(end - 1))) {
      separator = 1;
    }
    if (expected && length >= static_cast<std::int64_t>(*expected)) {
      separator = std::min(separator, length - static_cast<std::int64_t>(*expected));
    }
    length = std::max<std::int64_t>(length - separator, 0);
  } else {
    while (length > 0 && IsSeparator(byteAt(dataStart + length - 1))) --length;
  }
  op.AddOperand(Object::NewString(ReadBytes(stream, dataStart, length)));

  if (end + 2 >= size) return false;
  reader.SetReadPos(end + 2);
  return true;
}

void Operators::Save(const IO::InputStreamPtr& stream) {
  try {
    if (!stream) throw Error(ERR_WRONG_PARAM, kOperatorsSave, __LINE__);
    ReaderWriter writer(stream, nullptr, version_, strict_);
    writer.SetWritePos(0);
    for (const Operator& op : operators_) {
      const Error failure = WriteOperator(*stream, writer, op);
      if (failure.GetCount() != 0) throw failure;
    }
    CutTail(*stream, writer.GetWritePos());
  } catch (...) {
    RethrowAsError(kOperatorsSave, __LINE__);
  }
}

Error Operators::WriteOperator(IO::InputStream& stream, ReaderWriter& writer, const Operator& op) const {
  try {
    if (op.GetName() != kInlineImage) {
      for (const ObjectPtr& operand : op.GetOperands()) {
        if (!operand) return Error(ERR_INCONSISTENCY, kWriteOperator, __LINE__, 0, "empty operand");
        writer.WriteObject(*operand);
      }
      Object name;
      name.SetText(op.GetName());
      writer.WriteObject(name);
      return Error();
    }

    const ObjectList& operands = op.GetOperands();
    if (operands.size() != 2 || !operands[0] || !operands[0]->IsDictionary() || !operands[1] ||
        !operands[1]->IsString()) {
      return Error(ERR_WRONG_PARAM, kWriteOperator, __LINE__, 0,
                   "inline image needs a dictionary and a string");
    }
    const Dictionary& image = operands[0]->GetDictionary();
    WriteRaw(stream, writer, "BI ");
    // Entry by entry, so that null values are written too.
    for (const DictionaryEntry& entry : image) {
      if (!entry.GetValue()) return Error(ERR_INCONSISTENCY, kWriteOperator, __LINE__, 0, "empty value");
      writer.WriteObject(Object(entry.GetKey(), true));
      writer.WriteObject(*entry.GetValue());
    }
    ObjectPtr filter = image.Get("F");
    if (!filter) filter = image.Get("Filter");
    // Every kind of data is written after "ID" and one space, so that no reader takes ASCII
    // data for part of the "ID" token.
    const DataClass data = ClassifyData(filter, kWriteOperator, __LINE__);
    WriteRaw(stream, writer, "ID ");
    const auto& text = operands[1]->GetText();
    WriteRaw(stream, writer, text);
    // ASCIIHex data read from "...> EIEI" ends in "EI"; an end of line after it would make
    // that "EI" the end of the image when read again, so "EI" follows it directly, as it stood.
    const bool endsInEI = text.size() >= 2 && text[text.size() - 2] == 'E' && text[text.size() - 1] == 'I';
    WriteRaw(stream, writer, data == DataClass::ASCIIHex && endsInEI ? "EI " : "\r\nEI ");
    return Error();
  } catch (...) {
    return CurrentExceptionAsError(kWriteOperator, __LINE__);
  }
}

}  // namespace Velmora::Mosk::COS::Content
