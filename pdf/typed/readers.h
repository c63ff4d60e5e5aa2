#pragma once
// Readers between untyped values and the plain members of typed classes, the reference
// resolver, and the name checks that decide what a dictionary is.
//
// Every reader takes the untyped value last and requires it to be present (the caller
// looks the key up first). A reference is resolved one level through the store. With the
// strict flag set a value of the wrong kind is ERR_PDF_SYNTAX and a reference that cannot
// be resolved throws the store's error; with it clear the reader returns false and leaves
// its output as it was (list readers keep the elements read before a failing one).
#include <cstdint>

#include "pdf/cos/object.h"
#include "pdf/string.h"
#include "pdf/typed/list.h"

namespace Velmora::Mosk::Sarn {

class ObjectStore;
namespace Memory {
class ObjRepPtr;
}

// The value a reference points to (one level); any other value unchanged. A failing
// fetch throws the store's error when strict and gives an empty value otherwise.
COS::ObjectPtr ResolveReference(ObjectStore* document, bool strict, const COS::ObjectPtr& value);

// The store's one representation of the object `reference` names (registered when new).
Memory::ObjRepPtr GetObjectPtr(ObjectStore* document, const COS::ObjectPtr& reference);

// Whether `dictionary`'s `key` holds the name `expected`. A missing key gives `optional`
// (or ERR_PDF_OBJECT_DAMAGED when strict and not optional); another value false (or
// ERR_PDF_SYNTAX when strict). A missing dictionary is ERR_WRONG_PARAM. `dictionary` may
// be a stream, whose dictionary is then read.
bool CheckDictionaryNameValue(ObjectStore* document, const COS::ObjectPtr& dictionary, std::string_view key,
                              std::string_view expected, bool strict, bool optional);
bool CheckDictionaryType(ObjectStore* document, const COS::ObjectPtr& dictionary, std::string_view expected,
                         bool strict, bool optional);

// Classifies a dictionary. Family kAnnotationFamily: 2 form field or widget, 1 any other
// annotation. Family kPageTreeFamily: 3 page tree node, 4 page, 0 neither; a dictionary
// without /Type that has a Kids array is a node. Another family is ERR_WRONG_PARAM.
inline constexpr int kAnnotationFamily = 0;
inline constexpr int kPageTreeFamily = 1;
inline constexpr int kAnnotationType = 1;
inline constexpr int kFieldType = 2;
inline constexpr int kPageTreeNodeType = 3;
inline constexpr int kPageType = 4;
int GetDictionaryType(ObjectStore* document, int family, const COS::ObjectPtr& dictionary);
// Whether `value` can stand as a leaf of a page tree: a dictionary (not a stream) that is a
// page by GetDictionaryType, or that is neither a page nor a node and has no Kids (a leaf
// without /Type or with another one, as damaged files write them). Never throws.
bool IsPageTreeLeaf(ObjectStore* document, const COS::ObjectPtr& value);

bool GetBoolean(ObjectStore* document, bool& out, bool strict, const COS::ObjectPtr& value);
// Integers: the digits before any "." with their sign (reals are cut toward zero); the
// narrower forms keep the low bits of the 64-bit value, without a range test.
bool GetInteger(ObjectStore* document, std::int64_t& out, bool strict, const COS::ObjectPtr& value);
bool GetInteger(ObjectStore* document, std::int32_t& out, bool strict, const COS::ObjectPtr& value);
bool GetInteger(ObjectStore* document, std::uint32_t& out, bool strict, const COS::ObjectPtr& value);
bool GetInteger(ObjectStore* document, std::uint8_t& out, bool strict, const COS::ObjectPtr& value);
bool GetInteger(ObjectStore* document, std::int8_t& out, bool strict, const COS::ObjectPtr& value);
bool GetDouble(ObjectStore* document, double& out, bool strict, const COS::ObjectPtr& value);
// A string's bytes as they are (no text decoding).
bool GetString(ObjectStore* document, Mosk::String& out, bool strict, const COS::ObjectPtr& value);
bool GetName(ObjectStore* document, Mosk::String& out, bool strict, const COS::ObjectPtr& value);

bool GetArrayOfString(ObjectStore* document, List<Mosk::String>& out, bool strict,
                      const COS::ObjectPtr& value);
bool GetArrayOfName(ObjectStore* document, List<Mosk::String>& out, bool strict, const COS::ObjectPtr& value);
bool GetArrayOfIntegerT1(ObjectStore* document, List<std::int64_t>& out, bool strict,
                         const COS::ObjectPtr& value);
bool GetArrayOfIntegerT1(ObjectStore* document, List<std::int32_t>& out, bool strict,
                         const COS::ObjectPtr& value);
bool GetArrayOfDoubleT1(ObjectStore* document, List<double>& out, bool strict, const COS::ObjectPtr& value);
// An array of exactly `count` elements into out[0 .. count-1]; another count fails.
bool GetArrayOfDoubleT2(ObjectStore* document, double* out, std::uint32_t count, bool strict,
                        const COS::ObjectPtr& value);
bool GetArrayOfBoolean(ObjectStore* document, bool* out, std::uint32_t count, bool strict,
                       const COS::ObjectPtr& value);

}  // namespace Velmora::Mosk::Sarn
