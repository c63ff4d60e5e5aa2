// The object parser on arbitrary bytes: every value of the input read in turn, strict, lenient
// and lenient while skipping. A value read in strict mode and written back must read again,
// strictly, as the same value.
#include <memory>

#include "fuzz/fuzzsupport.h"
#include "pdf/cos/objectresolver.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/io/stringbuffer.h"

using namespace Velmora::Mosk;

namespace {

// Values read from one input at most, so that a long run of tiny values stays quick; and
// failures, since each one restarts a byte further on.
constexpr int kMaxValues = 4096;
constexpr int kMaxFailures = 64;

// Resolves a stream's /Length given as "n 0 R" to the integer n, and anything else to null.
class LengthResolver : public COS::ObjectResolver {
 protected:
  COS::ObjectPtr DoReadIndirectObject(std::int64_t objectNumber, std::uint16_t generation) override {
    if (generation != 0) return COS::Object::NewNull();
    return COS::Object::NewInteger(objectNumber);
  }
};

bool SameValue(const COS::Object& a, const COS::Object& b, int depth = 0) {
  if (depth > 300 || a.GetKind() != b.GetKind()) return false;
  switch (a.GetKind()) {
    case COS::ObjectKind::Reference:
      return a.GetObjectNumber() == b.GetObjectNumber() && a.GetGeneration() == b.GetGeneration();
    case COS::ObjectKind::Array: {
      const COS::Array& x = a.GetArray();
      const COS::Array& y = b.GetArray();
      if (x.GetCount() != y.GetCount()) return false;
      for (std::uint32_t i = 0; i < x.GetCount(); ++i) {
        if (!SameValue(*x.Get(i), *y.Get(i), depth + 1)) return false;
      }
      return true;
    }
    case COS::ObjectKind::Stream:
      if (a.GetStreamData() != b.GetStreamData()) return false;
      [[fallthrough]];
    case COS::ObjectKind::Dictionary: {
      // The writer sets a stream's /Length to its data's size.
      const bool stream = a.IsStream();
      const COS::Dictionary& x = a.GetDictionary();
      const COS::Dictionary& y = b.GetDictionary();
      for (const COS::DictionaryEntry& e : x) {
        if (stream && e.GetKey() == "Length") continue;
        const COS::ObjectPtr other = y.Get(e.GetKey());
        if (!other || !SameValue(*e.GetValue(), *other, depth + 1)) return false;
      }
      for (const COS::DictionaryEntry& e : y) {
        if (!(stream && e.GetKey() == "Length") && !x.Contains(e.GetKey())) return false;
      }
      return true;
    }
    default:
      return a.GetText() == b.GetText();
  }
}

// Values that by design do not read back as themselves: object numbers past 64 bits wrap to
// negative ones, and "-n g R" is no reference; a keyword among elements ("5 0 R" read with a
// stray ")" between 5 and 0, which is skipped like white space) is written as it stands and
// may then join its neighbours into a reference.
bool Unrepeatable(const COS::Object& value, int depth = 0) {
  if (depth > 300) return false;
  if (value.IsReference()) return value.GetObjectNumber() < 0;
  if (depth > 0 && value.IsToken()) return true;
  if (value.IsArray()) {
    for (const COS::ObjectPtr& element : value.GetArray()) {
      if (Unrepeatable(*element, depth + 1)) return true;
    }
  } else if (value.IsDictionary() || value.IsStream()) {
    for (const COS::DictionaryEntry& e : value.GetDictionary()) {
      if (Unrepeatable(*e.GetValue(), depth + 1)) return true;
    }
  }
  return false;
}

void CheckRewrite(const COS::Object& value) {
  if (Unrepeatable(value)) return;
  auto text = std::make_shared<String>();
  auto writer = std::make_shared<IO::StringBuffer>(text.get());
  COS::ReaderWriter out(writer, nullptr, COS::ReaderWriter::kDefaultVersion, true);
  out.WriteObject(value);
  // In a file something always follows a value; the reader refuses a "#" escape among the
  // last four bytes of its data, so the value must not end the text.
  text->append("\n\n\n\n");
  COS::ReaderWriter again(writer, nullptr, COS::ReaderWriter::kDefaultVersion, true);
  COS::ObjectPtr copy;
  const bool read = Fuzz::Tolerate([&] { copy = again.ReadObject(false, true); });
  if (!read || !SameValue(value, *copy)) {
    std::fprintf(stderr, "written back as: %.*s\n", static_cast<int>(text->size()), text->data());
    Fuzz::Require(read, "a value written back reads again");
    Fuzz::Require(false, "a value written back reads as the same value");
  }
}

void ReadAll(const std::shared_ptr<String>& bytes, bool strict, bool skip) {
  LengthResolver resolver;
  COS::ReaderWriter reader(std::make_shared<IO::ConstStringBuffer>(bytes.get()), &resolver,
                           COS::ReaderWriter::kDefaultVersion, strict);
  const auto size = static_cast<std::int64_t>(bytes->size());
  int failures = 0;
  for (int n = 0; n < kMaxValues && failures < kMaxFailures; ++n) {
    const std::int64_t start = reader.GetReadPos();
    if (start >= size) return;
    COS::ObjectPtr value;
    try {
      value = reader.ReadObject(skip, true);
    } catch (const Error& e) {
      if (e.GetCode() == ERR_OBJECT_NOT_FOUND) return;
      ++failures;
    }
    if (value && strict && !skip && !value->IsToken()) CheckRewrite(*value);
    // Go on after the value or the failure, as a scan for the next object would.
    const std::int64_t next = reader.GetReadPos() > start ? reader.GetReadPos() : start + 1;
    if (next >= size) return;
    reader.SetReadPos(next);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  auto bytes = std::make_shared<String>(reinterpret_cast<const char*>(data), size);
  ReadAll(bytes, true, false);
  ReadAll(bytes, false, false);
  ReadAll(bytes, false, true);
  return 0;
}
