#pragma once
// The document a filter's parameters belong to, and the reading of those parameters.
// A parameter given as an indirect reference is read through the document; an inline image
// of a content stream has no document, so a reference among its parameters is an error.
#include <cstdint>
#include <string_view>

#include "pdf/cos/object.h"

namespace Velmora::Mosk::COS::Filter {

class DocPtr {
 public:
  // The reading side of the document, as the filters see it.
  class Reader {
   public:
    // The object `reference` (a reference object) refers to.
    ObjectPtr ReadIndirectObject(const ObjectPtr& reference) const { return read_(document_, reference); }

   private:
    friend class DocPtr;
    void* document_ = nullptr;
    ObjectPtr (*read_)(void*, const ObjectPtr&) = nullptr;
  };

  // No document: an inline image.
  DocPtr() = default;

  // Any document type with ReadIndirectObject taking the reference (as an object or as a
  // shared pointer) and returning the object; the file structure is the one in use.
  template <class Document>
  explicit DocPtr(Document* document) {
    if (document == nullptr) return;
    reader_.document_ = document;
    reader_.read_ = [](void* d, const ObjectPtr& reference) -> ObjectPtr {
      auto* doc = static_cast<Document*>(d);
      if constexpr (requires { doc->ReadIndirectObject(*reference); }) {
        return doc->ReadIndirectObject(*reference);
      } else {
        return doc->ReadIndirectObject(reference);
      }
    };
  }

  explicit operator bool() const { return reader_.document_ != nullptr; }

  // ERR_PDF_SYNTAX when there is no document.
  const Reader* operator->() const;

  // `value` itself, or the object it refers to when it is a reference.
  ObjectPtr Resolve(const ObjectPtr& value) const;

 private:
  Reader reader_;
};

// The value of `key` in the parameter dictionary `params`, a reference resolved; empty
// when `params` is not a dictionary or has no such key.
ObjectPtr GetParameter(const DocPtr& document, const ObjectPtr& params, std::string_view key);

// `key` read as an integer, `fallback` when absent. A value that is not an integer number
// fails as Object::ToInt does (ERR_WRONG_FORMAT).
std::int64_t ReadIntParameter(const DocPtr& document, const ObjectPtr& params, std::string_view key,
                              std::int64_t fallback);

// As ReadIntParameter, but a value that is not a number counts as absent.
std::int64_t ReadIntParameterIfNumber(const DocPtr& document, const ObjectPtr& params, std::string_view key,
                                      std::int64_t fallback);

// `key` read as a boolean, `fallback` when absent; another kind fails as Object::ToBoolean
// does (ERR_INCONSISTENCY).
bool ReadBoolParameter(const DocPtr& document, const ObjectPtr& params, std::string_view key, bool fallback);

}  // namespace Velmora::Mosk::COS::Filter
