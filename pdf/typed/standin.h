#pragma once
// Pass-through stand-ins: a typed class that exists under its final name before its real
// implementation does. A stand-in keeps its whole untyped value (every entry of a
// dictionary, a stream's data and entries, an array or name as read), writes it back
// unchanged, and has the acceptance test and loader form of the real class, so holders
// compile, load lazily and round-trip against the final name from the start.
//
// Declaring one: a header named after the class (class name in lower case), holding
//
//   #pragma once
//   #include "pdf/typed/standin.h"
//   SARN_STAND_IN(Dictionary_Thread, StandInDictionary, kPlainLoader, TypeAbsentOr(document, value, "Thread"))
//
// The arguments: the class name (in Velmora::Mosk::Sarn); the base, which fixes the kind
// the constructor requires (StandInDictionary, StandInStream, StandInArray for an
// ArrayBase, StandInArrayValue and StandInNameOrArray for value classes that swap
// normally); kPlainLoader or kAlwaysChecking (the class's kAlwaysCheck); and the
// acceptance test past the kind, an expression over `document` and `value` using the
// helpers of StandInTests below (never throwing).
//
// Replacing one with the real class: write the class in that same header (and its .cpp)
// in place of the SARN_STAND_IN line. Holders include the header and name the class; they
// do not change. Keep the acceptance test and the loader form the stand-in had, since the
// holders' behaviour was tested against them.
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/error.h"
#include "pdf/typed/arraybase.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

inline constexpr bool kPlainLoader = false;
inline constexpr bool kAlwaysChecking = true;

// A dictionary kept whole: every entry is carried as an unmodelled key.
class StandInDictionary : public DictionaryBase {
 public:
  StandInDictionary() = default;
  StandInDictionary(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
};

// A stream kept whole: its data and every entry but those the file layer writes from the
// data (Length, the filters).
class StandInStream : public StreamBase {
 public:
  StandInStream() = default;
  StandInStream(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
};

// An array kept as a deep copy (ArrayBase: swapped early).
class StandInArray : public ArrayBase {
 public:
  StandInArray() = default;
  StandInArray(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;

  COS::ObjectPtr Value;
};

// A value class kept as a deep copy, swapped normally. The two bases differ by the kinds
// their constructor takes (otherwise ERR_PDF_SYNTAX).
class StandInValue : public CommonProperties {
 public:
  COS::ObjectPtr SaveSerialize() const override;

  COS::ObjectPtr Value;

 protected:
  StandInValue() noexcept : CommonProperties(kSwapNormal) {}
  StandInValue(const COS::ObjectPtr& value, bool kindOk, const char* function);
};

class StandInArrayValue : public StandInValue {
 public:
  StandInArrayValue() = default;
  StandInArrayValue(ObjectStore* document, const COS::ObjectPtr& value);
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);
};

class StandInNameOrArray : public StandInValue {
 public:
  StandInNameOrArray() = default;
  StandInNameOrArray(ObjectStore* document, const COS::ObjectPtr& value);
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);
};

// Acceptance tests for stand-ins (and for real classes that test the same). The value has
// already passed the base's kind test; none of them throws.
namespace StandInTests {

// `key` holds the name `name`, or (when `mayBeAbsent`) is absent.
bool NameIs(ObjectStore* document, const COS::ObjectPtr& value, std::string_view key, std::string_view name,
            bool mayBeAbsent);
inline bool TypeIs(ObjectStore* document, const COS::ObjectPtr& value, std::string_view name) {
  return NameIs(document, value, "Type", name, false);
}
inline bool TypeAbsentOr(ObjectStore* document, const COS::ObjectPtr& value, std::string_view name) {
  return NameIs(document, value, "Type", name, true);
}
// A /Type absent, XObject or Xobject and a /Subtype absent or `subtype`.
bool IsXObject(ObjectStore* document, const COS::ObjectPtr& value, std::string_view subtype);
// GetDictionaryType of `family` gives `category` (a classification that fails: false).
bool IsCategory(ObjectStore* document, const COS::ObjectPtr& value, int family, int category);

}  // namespace StandInTests

}  // namespace Velmora::Mosk::Sarn

#define SARN_STAND_IN(Class, Base, AlwaysCheck, Test)                                                   \
  namespace Velmora::Mosk::Sarn {                                                                       \
  class Class : public Base {                                                                           \
   public:                                                                                              \
    static const char* GetTypeName() { return "Velmora::Mosk::Sarn::" #Class; }                         \
    static constexpr bool kAlwaysCheck = AlwaysCheck;                                                   \
    Class() = default;                                                                                  \
    Class(ObjectStore* document, const COS::ObjectPtr& value) : Base(document, value) {}                \
    static bool Accepts([[maybe_unused]] ObjectStore* document, const COS::ObjectPtr& value) {          \
      using namespace ::Velmora::Mosk::Sarn::StandInTests;                                              \
      return Base::Accepts(document, value) && (Test);                                                  \
    }                                                                                                   \
  };                                                                                                    \
  }
