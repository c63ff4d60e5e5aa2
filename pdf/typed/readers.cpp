/*
 * Converts untyped COS values into plain C++ values and decides from its entries what a dictionary
 * is. The scalar readers go through Expect, which resolves a reference and then tests the kind, so
 * they write their output only after both have succeeded. The array readers check the container
 * the same way and hand each element to a scalar reader with the same strict flag, so elements may
 * be references too. The dictionary checks call ResolveReference themselves, because they choose
 * strictness per key.
 */
#include "pdf/typed/readers.h"

#include "pdf/error.h"
#include "pdf/typed/objectstore.h"
#include "pdf/typed/objrepptr.h"

namespace Velmora::Mosk::Sarn {

namespace {

using COS::ObjectKind;
using COS::ObjectPtr;

// The value to read, resolved when it is a reference; null when a lenient resolve failed.
ObjectPtr Resolve(ObjectStore* document, bool strict, const ObjectPtr& value) {
  // ResolveReference passes an empty value through unchanged, so absence has to be caught here; it
  // is an error even in lenient mode.
  if (!value) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Sarn::ResolveReference", __LINE__);
  return value->IsReference() ? ResolveReference(document, strict, value) : value;
}

// The resolved value when it has `kind`; null (lenient) or ERR_PDF_SYNTAX naming
// `function` (strict) otherwise.
ObjectPtr Expect(ObjectStore* document, bool strict, const ObjectPtr& value, ObjectKind kind,
                 const char* function, int line) {
  // Resolution goes one level, so a reference that leads to another reference fails the kind test
  // below.
  ObjectPtr resolved = Resolve(document, strict, value);
  if (!resolved) return nullptr;
  if (resolved->Is(kind)) return resolved;
  if (strict) throw Error(ERR_PDF_SYNTAX, function, line);
  return nullptr;
}

// Shared body of the GetInteger overloads. The value passes through an unsigned 64-bit type before
// it is narrowed: -1 read into a uint32_t gives 4294967295.
template <class T>
bool GetIntegerAs(ObjectStore* document, T& out, bool strict, const ObjectPtr& value) {
  ObjectPtr number =
      Expect(document, strict, value, ObjectKind::Number, "Velmora::Mosk::Sarn::GetInteger", __LINE__);
  if (!number) return false;
  // Keeping the low bits is the documented behaviour for narrow members.
  out = static_cast<T>(static_cast<std::uint64_t>(number->ToInt()));
  return true;
}

template <class T, class ReadOne>
bool GetList(ObjectStore* document, List<T>& out, bool strict, const ObjectPtr& value, const char* function,
             int line, ReadOne readOne) {
  // Cleared before any check, so a value that is not an array leaves the list empty rather than
  // with its former content.
  out.clear();
  ObjectPtr array = Expect(document, strict, value, ObjectKind::Array, function, line);
  if (!array) return false;
  for (const ObjectPtr& element : array->GetArray()) {
    // A fresh item for each element keeps a failed read out of the list: if the third element
    // fails, the list holds the first two.
    T item{};
    if (!readOne(item, element)) return false;
    out.push_back(std::move(item));
  }
  return true;
}

// Reads straight into the caller's buffer, which must have room for count items. If element 2
// fails, out[0] and out[1] have already been overwritten.
template <class T, class ReadOne>
bool GetFixed(ObjectStore* document, T* out, std::uint32_t count, bool strict, const ObjectPtr& value,
              const char* function, int line, ReadOne readOne) {
  ObjectPtr array = Expect(document, strict, value, ObjectKind::Array, function, line);
  if (!array) return false;
  const COS::Array& elements = array->GetArray();
  // The count is compared before anything is written, so a longer array cannot run past the buffer
  // and a shorter one leaves it untouched.
  if (elements.GetCount() != count) {
    if (strict) throw Error(ERR_PDF_SYNTAX, function, line);
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!readOne(out[i], elements.Get(i))) return false;
  }
  return true;
}

}  // namespace

ObjectPtr ResolveReference(ObjectStore* document, bool strict, const ObjectPtr& value) {
  if (!value || !value->IsReference()) return value;
  // The store is needed only for references; direct values have already returned, so they can be
  // read with a null store.
  if (document == nullptr) {
    if (strict) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Sarn::ResolveReference", __LINE__);
    return nullptr;
  }
  ObjectPtr resolved;
  Error status = document->GetCOSObject(value, resolved);
  // Success comes in two forms, an empty status or one that carries ERR_SUCCESS.
  if (!status.IsEmpty() && status.GetCode() != ERR_SUCCESS) {
    if (strict) throw status;
    return nullptr;
  }
  return resolved;
}

Memory::ObjRepPtr GetObjectPtr(ObjectStore* document, const ObjectPtr& reference) {
  // There is no lenient form here: a null store throws, since there is no object table to ask.
  if (document == nullptr) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Sarn::GetObjectPtr", __LINE__);
  return document->GetObjectPtr(reference);
}

bool CheckDictionaryNameValue(ObjectStore* document, const ObjectPtr& dictionary, std::string_view key,
                              std::string_view expected, bool strict, bool optional) {
  static constexpr const char* kFunction = "Velmora::Mosk::Sarn::CheckDictionaryNameValue";
  if (!dictionary || !(dictionary->IsDictionary() || dictionary->IsStream())) {
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  }
  ObjectPtr value = dictionary->GetDictionary().Get(key);
  if (!value) {
    if (optional) return true;
    if (strict) throw Error(ERR_PDF_OBJECT_DAMAGED, kFunction, __LINE__);
    return false;
  }
  if (value->IsReference()) {
    // An optional key turns strictness off for the fetch, so a reference that cannot be resolved
    // counts like a missing key and gives true. When the key is required, the same failure throws
    // if strict and gives false otherwise.
    value = ResolveReference(document, strict && !optional, value);
    if (!value) return optional;
  }
  if (value->IsName(expected)) return true;
  // Being optional excuses only an absent or unresolvable value; a different name that is present
  // fails in either case.
  if (strict) throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
  return false;
}

bool CheckDictionaryType(ObjectStore* document, const ObjectPtr& dictionary, std::string_view expected,
                         bool strict, bool optional) {
  return CheckDictionaryNameValue(document, dictionary, "Type", expected, strict, optional);
}

int GetDictionaryType(ObjectStore* document, int family, const ObjectPtr& dictionary) {
  static constexpr const char* kFunction = "Velmora::Mosk::Sarn::GetDictionaryType";
  if (!dictionary || !(dictionary->IsDictionary() || dictionary->IsStream())) {
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  }
  const COS::Dictionary& entries = dictionary->GetDictionary();
  // The /Type and /Subtype values are compared by their text, whatever their kind.
  auto textOf = [&](ObjectPtr value) -> Mosk::String {
    // Resolved strictly, so a /Type or /Subtype reference that cannot be fetched throws the
    // store's error instead of reading as empty text.
    value = ResolveReference(document, true, value);
    return value ? value->GetText() : Mosk::String();
  };
  if (family == kAnnotationFamily) {
    ObjectPtr subtype = entries.Get("Subtype");
    // Without /Subtype the dictionary is taken as a form field, since a field need not be an
    // annotation.
    if (!subtype) return kFieldType;
    return textOf(subtype) == "Widget" ? kFieldType : kAnnotationType;
  }
  if (family != kPageTreeFamily) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  ObjectPtr type = entries.Get("Type");
  if (type) {
    const Mosk::String text = textOf(type);
    if (text == "Page") {
      ObjectPtr kids = entries.Get("Kids");
      // The entries outrank the name: a Page with a direct, non-empty Kids array is a node, while
      // an empty Kids leaves it a page.
      return kids && kids->IsArray() && !kids->GetArray().IsEmpty() ? kPageTreeNodeType : kPageType;
    }
    // The reverse case: a Pages dictionary that has Contents is classified as a page.
    if (text == "Pages") return entries.Contains("Contents") ? kPageType : kPageTreeNodeType;
    // Any other /Type ends the search, even when there is a Kids array; the fallback below is only
    // for dictionaries without the key.
    return 0;
  }
  // Without /Type (or with a misspelt /Types), a Kids array makes a node. A stream is
  // none: its dictionary describes data.
  if (dictionary->IsStream()) return 0;
  // Here Kids may be a reference and may be empty. The lenient resolve makes a failed fetch give 0
  // rather than an error.
  if (ObjectPtr kids = entries.Get("Kids")) {
    kids = ResolveReference(document, false, kids);
    if (kids && kids->IsArray()) return kPageTreeNodeType;
  }
  return 0;
}

// The catch turns a failure inside GetDictionaryType, such as an unresolvable /Type, into false,
// so a tree walk can test damaged entries without handling errors.
bool IsPageTreeLeaf(ObjectStore* document, const ObjectPtr& value) {
  try {
    if (!value || !value->IsDictionary()) return false;
    const int type = GetDictionaryType(document, kPageTreeFamily, value);
    // Type 0 alone is not enough: a dictionary with only Contents is a leaf, but one with an
    // unknown /Type and a Kids entry is not.
    return type == kPageType || (type == 0 && !value->GetDictionary().Contains("Kids"));
  } catch (const Error&) {
    return false;
  }
}

bool GetBoolean(ObjectStore* document, bool& out, bool strict, const ObjectPtr& value) {
  ObjectPtr boolean =
      Expect(document, strict, value, ObjectKind::Boolean, "Velmora::Mosk::Sarn::GetBoolean", __LINE__);
  if (!boolean) return false;
  out = boolean->ToBoolean();
  return true;
}

bool GetInteger(ObjectStore* document, std::int64_t& out, bool strict, const ObjectPtr& value) {
  return GetIntegerAs(document, out, strict, value);
}
bool GetInteger(ObjectStore* document, std::int32_t& out, bool strict, const ObjectPtr& value) {
  return GetIntegerAs(document, out, strict, value);
}
bool GetInteger(ObjectStore* document, std::uint32_t& out, bool strict, const ObjectPtr& value) {
  return GetIntegerAs(document, out, strict, value);
}
// Example of the narrowing: 300 is 0x12C, so 44 (0x2C) is stored and the call still returns true.
bool GetInteger(ObjectStore* document, std::uint8_t& out, bool strict, const ObjectPtr& value) {
  return GetIntegerAs(document, out, strict, value);
}
// The kept byte is read as signed, so 200 becomes -56.
bool GetInteger(ObjectStore* document, std::int8_t& out, bool strict, const ObjectPtr& value) {
  return GetIntegerAs(document, out, strict, value);
}

bool GetDouble(ObjectStore* document, double& out, bool strict, const ObjectPtr& value) {
  ObjectPtr number =
      Expect(document, strict, value, ObjectKind::Number, "Velmora::Mosk::Sarn::GetDouble", __LINE__);
  if (!number) return false;
  out = number->ToDouble();
  return true;
}

bool GetString(ObjectStore* document, Mosk::String& out, bool strict, const ObjectPtr& value) {
  ObjectPtr string =
      Expect(document, strict, value, ObjectKind::String, "Velmora::Mosk::Sarn::GetString", __LINE__);
  if (!string) return false;
  out = string->GetText();
  return true;
}

bool GetName(ObjectStore* document, Mosk::String& out, bool strict, const ObjectPtr& value) {
  ObjectPtr name =
      Expect(document, strict, value, ObjectKind::Name, "Velmora::Mosk::Sarn::GetName", __LINE__);
  if (!name) return false;
  out = name->GetText();
  return true;
}

// In strict mode the error tells which level was wrong: a bad container is reported under this
// function's name, a bad element under GetString's. The other array readers work alike.
bool GetArrayOfString(ObjectStore* document, List<Mosk::String>& out, bool strict, const ObjectPtr& value) {
  return GetList(
      document, out, strict, value, "Velmora::Mosk::Sarn::GetArrayOfString", __LINE__,
      [&](Mosk::String& item, const ObjectPtr& e) { return GetString(document, item, strict, e); });
}

bool GetArrayOfName(ObjectStore* document, List<Mosk::String>& out, bool strict, const ObjectPtr& value) {
  return GetList(document, out, strict, value, "Velmora::Mosk::Sarn::GetArrayOfName", __LINE__,
                 [&](Mosk::String& item, const ObjectPtr& e) { return GetName(document, item, strict, e); });
}

bool GetArrayOfIntegerT1(ObjectStore* document, List<std::int64_t>& out, bool strict,
                         const ObjectPtr& value) {
  return GetList(
      document, out, strict, value, "Velmora::Mosk::Sarn::GetArrayOfIntegerT1", __LINE__,
      [&](std::int64_t& item, const ObjectPtr& e) { return GetInteger(document, item, strict, e); });
}

bool GetArrayOfIntegerT1(ObjectStore* document, List<std::int32_t>& out, bool strict,
                         const ObjectPtr& value) {
  return GetList(
      document, out, strict, value, "Velmora::Mosk::Sarn::GetArrayOfIntegerT1", __LINE__,
      [&](std::int32_t& item, const ObjectPtr& e) { return GetInteger(document, item, strict, e); });
}

bool GetArrayOfDoubleT1(ObjectStore* document, List<double>& out, bool strict, const ObjectPtr& value) {
  return GetList(document, out, strict, value, "Velmora::Mosk::Sarn::GetArrayOfDoubleT1", __LINE__,
                 [&](double& item, const ObjectPtr& e) { return GetDouble(document, item, strict, e); });
}

// Success means that all count slots were written; after false the buffer may be partly filled and
// should not be used.
bool GetArrayOfDoubleT2(ObjectStore* document, double* out, std::uint32_t count, bool strict,
                        const ObjectPtr& value) {
  return GetFixed(document, out, count, strict, value, "Velmora::Mosk::Sarn::GetArrayOfDoubleT2", __LINE__,
                  [&](double& item, const ObjectPtr& e) { return GetDouble(document, item, strict, e); });
}

bool GetArrayOfBoolean(ObjectStore* document, bool* out, std::uint32_t count, bool strict,
                       const ObjectPtr& value) {
  return GetFixed(document, out, count, strict, value, "Velmora::Mosk::Sarn::GetArrayOfBoolean", __LINE__,
                  [&](bool& item, const ObjectPtr& e) { return GetBoolean(document, item, strict, e); });
}

}  // namespace Velmora::Mosk::Sarn
