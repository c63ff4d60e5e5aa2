#pragma once
// qpdf's JSON form of a corpus file, its stream data inline, as the filter tests' oracle: one
// qpdf run per file and decode level, kept in the oracle cache and parsed once for every
// check of the file.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/cos/object.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"
#include "tests/pdf/cos/filters/minijson.h"

namespace Velmora::Mosk::COS::Filter::Testing {

// Bytes of base64 text; characters outside the alphabet are skipped.
inline std::string FromBase64(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

struct QpdfJson {
  bool ok = false;  // qpdf read the file (exit code 0 or 3) and its JSON parsed
  std::string problem;  // why the JSON did not parse
  Json root;
  // The "obj:N G R" members of the "qpdf" key, or null.
  const Json* Objects() const {
    const Json* qpdf = root.Find("qpdf");
    return qpdf && qpdf->items.size() > 1 ? &qpdf->items[1] : nullptr;
  }
};

// qpdf --json=2 of `file` at `level` ("none", "generalized", "specialized"), stream data
// inline in base64 under "data".
inline const QpdfJson& QpdfJsonOf(const Velmora::Testing::CorpusFile& file, const std::string& level) {
  return file.Shared<QpdfJson>("qpdf-json-inline-" + level, [&] {
    auto json = std::make_unique<QpdfJson>();
    int status = -1;
    const std::string out = Velmora::Testing::CachedOracle(
        file,
        "qpdf --json=2 --json-key=qpdf --decode-level=" + level + " --json-stream-data=inline " +
            Velmora::Testing::ShellQuote(file.Path()),
        {"qpdf"}, &status);
    if (status != 0 && status != 3) return json;
    try {
      json->root = JsonReader::Parse(out);
      json->ok = true;
    } catch (const std::exception& e) {
      json->problem = e.what();
    }
    return json;
  });
}

// A stream entry's data ("data", base64), or none when qpdf gave none.
inline const Json* StreamDataOf(const Json& stream) { return stream.Find("data"); }
inline std::string StreamBytes(const Json& stream) {
  const Json* data = StreamDataOf(stream);
  return data ? FromBase64(data->text) : std::string();
}

// The objects of qpdf's JSON with no decoding as untyped values, streams holding their raw
// (still filtered) data; resolves references for DocPtr.
class QpdfRawObjects {
 public:
  explicit QpdfRawObjects(const QpdfJson& json) {
    const Json* objects = json.ok ? json.Objects() : nullptr;
    if (objects == nullptr) return;
    for (const auto& [key, entry] : objects->members) {
      long long number = 0;
      int generation = 0;
      if (std::sscanf(key.c_str(), "obj:%lld %d R", &number, &generation) != 2) continue;
      if (const Json* stream = entry.Find("stream")) {
        const std::string data = StreamBytes(*stream);
        ObjectPtr object = Object::NewStream(String(data.data(), data.size()));
        if (const Json* dict = stream->Find("dict")) {
          const ObjectPtr d = JsonToObject(*dict);
          for (const auto& e : d->GetDictionary()) object->GetDictionary().Set(e.GetKey(), e.GetValue());
        }
        objects_[number] = object;
      } else if (const Json* value = entry.Find("value")) {
        objects_[number] = JsonToObject(*value);
      }
    }
  }

  // The object a reference points at (a copy, so that decoding it in place leaves this list
  // as qpdf read it), or a null object.
  ObjectPtr ReadIndirectObject(const Object& reference) const {
    auto it = objects_.find(reference.GetObjectNumber());
    return it == objects_.end() ? Object::NewNull() : it->second->Clone();
  }

  // The image XObjects whose single filter is `filter`.
  std::vector<std::pair<long long, ObjectPtr>> Images(std::string_view filter) const {
    std::vector<std::pair<long long, ObjectPtr>> images;
    for (const auto& [number, object] : objects_) {
      if (!object->IsStream()) continue;
      const Dictionary& d = object->GetDictionary();
      const ObjectPtr subtype = d.Get("Subtype");
      ObjectPtr f = d.Get("Filter");
      if (f && f->IsArray() && f->GetArray().GetCount() == 1) f = f->GetArray().Get(0);
      if (subtype && subtype->IsName("Image") && f && f->IsName(filter)) images.emplace_back(number, object);
    }
    return images;
  }

 private:
  std::map<long long, ObjectPtr> objects_;
};

}  // namespace Velmora::Mosk::COS::Filter::Testing
