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
class QpdfRawObjects : public QpdfObjects {
 public:
  explicit QpdfRawObjects(const QpdfJson& json) {
    if (const Json* objects = json.ok ? json.Objects() : nullptr) Read(*objects, StreamBytes);
  }
};

}  // namespace Velmora::Mosk::COS::Filter::Testing
