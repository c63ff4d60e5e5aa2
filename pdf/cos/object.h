#pragma once
// The untyped PDF value: every object the library reads or writes passes through it.
// Values live on the counting allocator's heap and are always handled through shared
// pointers (`ObjectPtr`); an empty pointer means "no object". Containers own their
// elements through shared pointers, so an object held by two containers is one object;
// the copy constructors make deep copies to break that sharing.
#include <concepts>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "pdf/cos/array.h"
#include "pdf/cos/dictionary.h"
#include "pdf/memory.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS {

enum class ObjectKind : std::int32_t {
  Token = 0,      // a keyword or delimiter as read ("obj", "R", "]", ">>", an operator)
  Reference = 1,  // object number and generation
  Boolean = 2,    // text "true" or "false"
  Number = 3,     // the number's own text, integer or real, parsed on every conversion
  String = 4,     // the decoded bytes
  Name = 5,       // the bytes without "/" and with "#" escapes decoded; never a NUL byte
  Array = 6,
  Dictionary = 7,
  Stream = 8,  // the dictionary plus the data bytes, encoded as its filters say
  Null = 9,
};

// "token", "reference", … "null"; for error texts and logs.
const char* GetKindName(ObjectKind kind);

class Object : public Memory::MemCountable {
 public:
  // A token with empty text: the state after Clear.
  Object();
  // Deep copy: kind, numbers and text, and every element and entry value copied into a
  // new object. References are copied as references, never followed. Nesting deeper than
  // Limits::kMaxNestingDepth containers (a hand-built cycle, say) is ERR_INCONSISTENCY.
  Object(const Object& other);
  // Deep copy with the same rules; on failure this object is left as it was.
  Object& operator=(const Object& other);
  // Reference `objectNumber` `generation` R.
  Object(std::int64_t objectNumber, std::uint16_t generation);
  explicit Object(bool value);
  // A number whose text is the decimal form of `value`.
  template <std::integral T>
  requires(!std::same_as<T, bool>) explicit Object(T value)
      : Object(IntegerTag{}, static_cast<std::int64_t>(value)) {}
  // A number whose text is `value` with six decimals, trailing zeros and a trailing "."
  // removed ("2", "0.5", "0.333333", "-0"); a NaN or an infinity gives "0".
  explicit Object(double value);
  // A name (`isName`; a NUL byte is ERR_WRONG_PARAM) or a string holding `text`.
  Object(std::string_view text, bool isName);
  // Kept from silently becoming a boolean; use Object(text, isName).
  Object(const char*) = delete;
  virtual ~Object();

  // Creation helpers; the objects come from the counting allocator.
  static ObjectPtr NewBoolean(bool value);
  static ObjectPtr NewInteger(std::int64_t value);
  static ObjectPtr NewReal(double value);
  // A number holding `text` as it stands (the parser's numbers, written back unchanged).
  static ObjectPtr NewNumber(std::string_view text);
  static ObjectPtr NewString(std::string_view bytes);
  static ObjectPtr NewName(std::string_view name);
  static ObjectPtr NewReference(std::int64_t objectNumber, std::uint16_t generation);
  static ObjectPtr NewToken(std::string_view text);
  static ObjectPtr NewNull();
  static ObjectPtr NewArray();
  static ObjectPtr NewDictionary();
  static ObjectPtr NewStream(String data);
  // A deep copy of this object, as Object(const Object&).
  ObjectPtr Clone() const;

  ObjectKind GetKind() const { return kind_; }
  bool Is(ObjectKind kind) const { return kind_ == kind; }
  bool IsToken() const { return kind_ == ObjectKind::Token; }
  bool IsReference() const { return kind_ == ObjectKind::Reference; }
  bool IsBoolean() const { return kind_ == ObjectKind::Boolean; }
  bool IsNumber() const { return kind_ == ObjectKind::Number; }
  bool IsString() const { return kind_ == ObjectKind::String; }
  bool IsName() const { return kind_ == ObjectKind::Name; }
  bool IsArray() const { return kind_ == ObjectKind::Array; }
  bool IsDictionary() const { return kind_ == ObjectKind::Dictionary; }
  bool IsStream() const { return kind_ == ObjectKind::Stream; }
  bool IsNull() const { return kind_ == ObjectKind::Null; }
  // True for a name whose bytes are exactly `name`.
  bool IsName(std::string_view name) const { return kind_ == ObjectKind::Name && text_ == name; }

  // The raw text of any kind (see ObjectKind).
  const String& GetText() const { return text_; }
  // Replaces the text, keeping the kind: a name's text must pass IsValidName, a boolean's
  // must be "true" or "false", and arrays, dictionaries and nulls hold none
  // (ERR_WRONG_PARAM otherwise).
  void SetText(String text);
  // Object number and generation of a reference; 0 for any other kind.
  std::int64_t GetObjectNumber() const { return objectNumber_; }
  std::uint16_t GetGeneration() const { return generation_; }

  // Typed access: each fails with ERR_INCONSISTENCY, naming both kinds, when the object
  // is of another kind. The dictionary of a stream is its stream dictionary.
  const String& GetString() const;
  const String& GetName() const;
  const String& GetStreamData() const;
  void SetStreamData(String data);
  // Moves the stream's data out, leaving the stream empty: for a caller that holds the
  // only pointer to the object and drops it afterwards.
  String TakeStreamData();
  Array& GetArray();
  const Array& GetArray() const;
  Dictionary& GetDictionary();
  const Dictionary& GetDictionary() const;

  // A boolean's value; another kind is ERR_INCONSISTENCY.
  bool ToBoolean() const;
  // A number's integer part: an optional leading sign, then digits up to the end or a
  // "." (so reals are cut toward zero); "" gives 0. Another kind, a sign elsewhere or
  // any other byte is ERR_WRONG_FORMAT. Digits beyond 64 bits wrap.
  std::int64_t ToInt() const;
  // A number's value: a text holding "." reads as the longest decimal prefix (0 when
  // there is none), any other text as ToInt. Another kind is ERR_INCONSISTENCY.
  double ToDouble() const;

  // Back to a token with empty text, no numbers, no elements and no entries.
  void Clear();
  // Each clears the object first, then sets the kind (and the text).
  void MakeName(std::string_view name);
  void MakeArray();
  void MakeDictionary();
  void MakeNull();
  void MakeStream(String data);

  // False exactly when the text holds a NUL byte; the empty text is a valid name.
  static bool IsValidName(std::string_view text);

 private:
  friend class Array;
  friend class Dictionary;
  struct IntegerTag {};
  Object(IntegerTag, std::int64_t value);

  // Copies `other` into this (freshly cleared) object; `level` is the nesting level of
  // this object's own elements or entries.
  void CopyFrom(const Object& other, int level);
  static ObjectPtr CloneAt(const Object& other, int level);
  [[noreturn]] void ThrowWrongKind(const char* function, int line, ObjectKind wanted) const;

  ObjectKind kind_ = ObjectKind::Token;
  std::int64_t objectNumber_ = 0;
  std::uint16_t generation_ = 0;
  String text_;
  Array elements_;
  Dictionary entries_;
};

// A new object on the counting allocator, made with any of Object's constructors.
template <class... Args>
ObjectPtr NewObject(Args&&... args) {
  return std::allocate_shared<Object>(Memory::Allocator<Object>(), std::forward<Args>(args)...);
}

}  // namespace Velmora::Mosk::COS
