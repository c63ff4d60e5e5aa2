#pragma once
// Helpers shared by the parser and serializer tests: a ReaderWriter over bytes it owns, a
// compact text form of values for comparisons and failure messages, and error capture.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/string.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::COS::Testing {

// A ReaderWriter over a copy of `bytes`; the bytes live as long as the reader.
struct Reader {
  Reader(std::string_view bytes, std::int32_t version = 7, bool strict = true,
         ObjectResolver* document = nullptr)
      : text(std::make_shared<String>(bytes.data(), bytes.size())),
        rw(std::make_shared<IO::StringBuffer>(text.get()), document, version, strict) {}

  std::string Bytes() const { return std::string(text->data(), text->size()); }

  std::shared_ptr<String> text;
  ReaderWriter rw;
};

inline std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// One line per value: tok:obj, ref:1/0, bool:true, num:1.5, str:..., name:..., [a b],
// {Key=value ...}, stream{...}:data, null. With `ignoreStreamLength`, a stream's /Length
// entry is left out (the writer replaces it by the data's size).
inline std::string Describe(const Object& o, bool ignoreStreamLength = false) {
  auto text = [&] { return Escaped(std::string_view(o.GetText().data(), o.GetText().size())); };
  auto entries = [&] {
    std::string out = "{";
    bool first = true;
    for (const DictionaryEntry& e : o.GetDictionary()) {
      if (o.IsStream() && ignoreStreamLength && e.GetKey() == "Length") continue;
      if (!first) out += ' ';
      first = false;
      out += Escaped(std::string_view(e.GetKey().data(), e.GetKey().size())) + "=" +
             (e.GetValue() ? Describe(*e.GetValue(), ignoreStreamLength) : "<empty>");
    }
    return out + "}";
  };
  switch (o.GetKind()) {
    case ObjectKind::Token:
      return "tok:" + text();
    case ObjectKind::Reference:
      return "ref:" + std::to_string(o.GetObjectNumber()) + "/" + std::to_string(o.GetGeneration());
    case ObjectKind::Boolean:
      return "bool:" + text();
    case ObjectKind::Number:
      return "num:" + text();
    case ObjectKind::String:
      return "str:" + text();
    case ObjectKind::Name:
      return "name:" + text();
    case ObjectKind::Null:
      return "null";
    case ObjectKind::Array: {
      std::string out = "[";
      bool first = true;
      for (const ObjectPtr& e : o.GetArray()) {
        if (!first) out += ' ';
        first = false;
        out += e ? Describe(*e, ignoreStreamLength) : "<empty>";
      }
      return out + "]";
    }
    case ObjectKind::Dictionary:
      return entries();
    case ObjectKind::Stream:
      return "stream" + entries() + ":" +
             Escaped(std::string_view(o.GetStreamData().data(), o.GetStreamData().size()));
  }
  return "?";
}

// The error `f` throws, or the empty record when it returns.
using QuarlinTest::ErrorOf;

}  // namespace Velmora::Mosk::COS::Testing
