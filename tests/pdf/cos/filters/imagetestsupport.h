#pragma once
// Shared helpers of the image filter tests: the committed fixtures, the streams of a PDF as
// qpdf reads them (raw data and dictionary), and the PNM files the command-line oracles
// write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/string.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/minijson.h"

namespace Velmora::Mosk::COS::Filter::Testing {

namespace fs = std::filesystem;

inline fs::path ImageData(const std::string& name) {
  return fs::path(QUARLIN_TEST_DATA_DIR) / "imagefilters" / name;
}

using Velmora::Testing::ExitsWith;
using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ShellQuote;

using Velmora::Testing::ScratchFolder;

// The samples of rgba.jp2 (see tests/fixtures/make_imagefilters.sh): 7 x 5 pixels of red,
// green, blue and, when asked for, opacity.
inline std::string RgbaJp2Samples(bool withOpacity) {
  std::string samples;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      samples += static_cast<char>(x * 30);
      samples += static_cast<char>(y * 40 + 20);
      samples += static_cast<char>(100 + x * y);
      if (withOpacity) samples += static_cast<char>((x + y) * 20 + 5);
    }
  }
  return samples;
}

// qpdf's JSON form of a value as an untyped PDF value.
inline ObjectPtr JsonToObject(const Json& j) {
  switch (j.kind) {
    case Json::Kind::Null:
      return Object::NewNull();
    case Json::Kind::Boolean:
      return Object::NewBoolean(j.boolean);
    case Json::Kind::Number:
      return Object::NewNumber(j.text);
    case Json::Kind::String: {
      if (!j.text.empty() && j.text[0] == '/') return Object::NewName(j.text.substr(1));
      long long number = 0;
      int generation = 0;
      char r = 0;
      if (std::sscanf(j.text.c_str(), "%lld %d %c", &number, &generation, &r) == 3 && r == 'R') {
        return Object::NewReference(number, static_cast<std::uint16_t>(generation));
      }
      return Object::NewString(j.text.size() > 2 && j.text.compare(0, 2, "u:") == 0 ? j.text.substr(2)
                                                                                    : j.text);
    }
    case Json::Kind::Array: {
      ObjectPtr a = Object::NewArray();
      for (const Json& item : j.items) a->GetArray().PushBack(JsonToObject(item));
      return a;
    }
    case Json::Kind::Object: {
      ObjectPtr d = Object::NewDictionary();
      for (const auto& [key, value] : j.members) d->GetDictionary().Set(key.substr(1), JsonToObject(value));
      return d;
    }
  }
  return nullptr;
}

// Every object of a PDF as qpdf reads it, streams with their raw (still filtered) data.
class QpdfObjects {
 public:
  // Empty when qpdf is missing or refuses the file.
  QpdfObjects(const fs::path& pdf, const fs::path& work) {
    const std::string json = (work / "objects.json").string();
    if (!ExitsWith("qpdf --json=2 --json-key=qpdf --decode-level=none --json-stream-data=file "
                   "--json-stream-prefix=" +
                       ShellQuote((work / "raw").string()) + " " + ShellQuote(pdf.string()) + " > " +
                       ShellQuote(json),
                   {0, 3})) {
      return;
    }
    const Json root = JsonReader::Parse(ReadFile(json));
    const Json* objects = root.Find("qpdf") ? &root.Find("qpdf")->items.at(1) : nullptr;
    if (objects == nullptr) return;
    Read(*objects, [](const Json& stream) {
      const Json* file = stream.Find("datafile");
      return file ? ReadFile(file->text) : std::string();
    });
  }

  const std::map<long long, ObjectPtr>& All() const { return objects_; }

  // For DocPtr: the object a reference points at (a copy, so that decoding it in place
  // leaves this list as qpdf read it), or a null object.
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

 protected:
  QpdfObjects() = default;

  // Takes the "obj:N G R" members of qpdf's "qpdf" key, each stream with the data
  // `streamData` finds for its entry.
  void Read(const Json& objects, const std::function<std::string(const Json& stream)>& streamData) {
    for (const auto& [key, entry] : objects.members) {
      long long number = 0;
      int generation = 0;
      if (std::sscanf(key.c_str(), "obj:%lld %d R", &number, &generation) != 2) continue;
      if (const Json* stream = entry.Find("stream")) {
        const std::string data = streamData(*stream);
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

 private:
  std::map<long long, ObjectPtr> objects_;
};

// The filter parameters of a stream: its DecodeParms, or the first element of an array.
inline ObjectPtr DecodeParms(const ObjectPtr& stream) {
  ObjectPtr p = stream->GetDictionary().Get("DecodeParms");
  if (p && p->IsArray()) p = p->GetArray().GetCount() ? p->GetArray().Get(0) : nullptr;
  return p && p->IsDictionary() ? p : nullptr;
}

// A PBM, PGM or PPM file (binary forms).
struct Pnm {
  char type = 0;  // '4', '5' or '6'
  int width = 0, height = 0, maxval = 1;
  std::string pixels;
};

inline bool ReadPnm(const fs::path& path, Pnm& pnm) {
  const std::string file = ReadFile(path);
  std::size_t pos = 0;
  auto token = [&]() {
    for (;;) {
      while (pos < file.size() && std::isspace(static_cast<unsigned char>(file[pos]))) ++pos;
      if (pos < file.size() && file[pos] == '#') {
        while (pos < file.size() && file[pos] != '\n') ++pos;
      } else {
        break;
      }
    }
    const std::size_t start = pos;
    while (pos < file.size() && !std::isspace(static_cast<unsigned char>(file[pos]))) ++pos;
    return file.substr(start, pos - start);
  };
  const std::string magic = token();
  if (magic.size() != 2 || magic[0] != 'P') return false;
  pnm.type = magic[1];
  pnm.width = std::stoi(token());
  pnm.height = std::stoi(token());
  if (pnm.type != '4') pnm.maxval = std::stoi(token());
  ++pos;  // the single white-space byte before the samples
  pnm.pixels = file.substr(std::min(pos, file.size()));
  return true;
}

}  // namespace Velmora::Mosk::COS::Filter::Testing
