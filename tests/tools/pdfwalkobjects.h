#pragma once
// The walk of pdfwalk (see pdfwalk.cpp): every in-use object of a file read leniently and
// every stream decoded through its filter chain. The tool lists what it finds; the file
// layer's corpus check runs the same walk in its own process.
#include <cstdint>
#include <functional>
#include <string>

#include "pdf/cos/document.h"
#include "pdf/error.h"

namespace Velmora::Testing::PdfWalk {

namespace Mosk = ::Velmora::Mosk;

// The one-line text of an error, quotes escaped.
inline std::string ErrorLine(const Mosk::Error& error) {
  const std::string text = error.ToString();
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out;
}

// One in-use object as the walk found it.
struct WalkedObject {
  std::uint64_t number;
  std::uint16_t generation;
  Mosk::COS::ObjectPtr object;  // null when the object cannot be read
  bool decodeFailed;            // a stream whose filter chain fails; else a stream holds its decoded data
};

struct WalkCounts {
  std::uint64_t objects = 0;  // in use, readable or not
  std::uint64_t streams = 0;
  std::uint64_t damaged = 0;  // objects that cannot be read and streams that do not decode
};

// Walks `document`, opened leniently, giving `visit` (when there is one) every in-use object
// in the order of the document's list. Damaged objects and streams are counted and do not
// end the walk; anything else thrown goes through.
inline WalkCounts WalkObjects(Mosk::COS::Document& document,
                              const std::function<void(const WalkedObject&)>& visit = nullptr) {
  WalkCounts counts;
  Mosk::COS::Document::ObjectIdList ids;
  document.GetIndirectObjectList(ids);
  for (const auto& [number, generation] : ids) {
    ++counts.objects;
    WalkedObject walked{number, generation, nullptr, false};
    const std::uint64_t unreadableBefore = document.GetUnreadableObjectCount();
    try {
      walked.object = document.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), generation);
      // Lenient reading gives null for an object it cannot read, and counts it.
      if (walked.object->IsNull() && document.GetUnreadableObjectCount() != unreadableBefore) {
        throw Mosk::Error(Mosk::ERR_PDF_OBJECT_DAMAGED, "pdfwalk", __LINE__);
      }
    } catch (const Mosk::Error&) {
      // A damaged object is counted like a damaged stream.
      ++counts.damaged;
      walked.object = nullptr;
      if (visit) visit(walked);
      continue;
    }
    if (walked.object->IsStream()) {
      ++counts.streams;
      try {
        document.DecodeIndirectObject(*walked.object);
      } catch (const Mosk::Error&) {
        ++counts.damaged;
        walked.decodeFailed = true;
      }
    }
    if (visit) visit(walked);
  }
  return counts;
}

}  // namespace Velmora::Testing::PdfWalk
