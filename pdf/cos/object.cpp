/*
 * Builds, copies, converts and releases PDF values. One class serves every kind: kind_ decides how
 * text_, elements_ and entries_ are read, and a stream uses both text_ (its data) and entries_
 * (its dictionary). The factories and Make methods set the kind, and the typed getters check it
 * before handing out a member. Copies run through CopyFrom, which carries a nesting level to bound
 * the recursion, while release runs through a work list in the destructor, which Clear reuses for
 * its old children.
 */
#include "pdf/cos/object.h"

#include <charconv>
#include <cmath>
#include <string>

#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/util.h"

namespace Velmora::Mosk::COS {

const char* GetKindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Token:
      return "token";
    case ObjectKind::Reference:
      return "reference";
    case ObjectKind::Boolean:
      return "boolean";
    case ObjectKind::Number:
      return "number";
    case ObjectKind::String:
      return "string";
    case ObjectKind::Name:
      return "name";
    case ObjectKind::Array:
      return "array";
    case ObjectKind::Dictionary:
      return "dictionary";
    case ObjectKind::Stream:
      return "stream";
    case ObjectKind::Null:
      return "null";
  }
  // Reached only by a value outside the enumeration, such as one cast from an integer.
  return "unknown";
}

Object::Object() = default;

// The outermost object counts as level 1. The members already hold their defaults here, as
// CopyFrom expects.
Object::Object(const Object& other) { CopyFrom(other, 1); }

Object& Object::operator=(const Object& other) {
  if (this == &other) return *this;
  // The copy is finished before anything is cleared. A failed copy therefore leaves this object
  // untouched, and `other` may be one of this object's own children, which Clear could otherwise
  // release before it was read.
  Object copy(other);
  Clear();
  kind_ = copy.kind_;
  objectNumber_ = copy.objectNumber_;
  generation_ = copy.generation_;
  text_.swap(copy.text_);
  elements_ = std::move(copy.elements_);
  entries_ = std::move(copy.entries_);
  return *this;
}

Object::Object(std::int64_t objectNumber, std::uint16_t generation)
    : kind_(ObjectKind::Reference), objectNumber_(objectNumber), generation_(generation) {}

Object::Object(bool value) : kind_(ObjectKind::Boolean), text_(value ? "true" : "false") {}

// The longest 64-bit value, "-9223372036854775808", takes 20 characters, so the buffer always
// suffices and the result's error code needs no check. to_chars writes no NUL; result.ptr marks
// the end of the text.
Object::Object(IntegerTag, std::int64_t value) : kind_(ObjectKind::Number) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.assign(buffer, result.ptr);
}

Object::Object(double value) : kind_(ObjectKind::Number), text_(Util::FormatReal(value)) {}

Object::Object(std::string_view text, bool isName) : kind_(isName ? ObjectKind::Name : ObjectKind::String) {
  // Only names are checked. A string may hold any bytes, NUL included, since the text is copied by
  // length.
  if (isName && !IsValidName(text)) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Object::Object", __LINE__, 0,
                "a name cannot hold a NUL byte");
  }
  text_.assign(text.data(), text.size());
}

Object::~Object() {
  // Scalars and empty containers leave here without building a work list. The walk below relies on
  // it: a child that has been detached is destroyed through this short path.
  if (elements_.IsEmpty() && entries_.IsEmpty()) return;
  // Releasing a long chain of nested containers one inside the other would recurse once
  // per level; instead the children are released from a work list, and each child whose
  // last owner is this walk hands its own children to the list first.
  try {
    ObjectList pending;
    // Moves the children out and empties both containers, so that destroying `object` afterwards
    // has nothing left to descend into.
    auto detach = [&pending](Object& object) {
      for (ObjectPtr& element : object.elements_.elements_) pending.push_back(std::move(element));
      object.elements_.elements_.clear();
      for (DictionaryEntry& entry : object.entries_.entries_) pending.push_back(std::move(entry.value_));
      object.entries_.Clear();
    };
    detach(*this);
    while (!pending.empty()) {
      ObjectPtr child = std::move(pending.back());
      pending.pop_back();
      // A count of 1 means `child` is the last owner. For an array A holding B holding C, A's walk
      // lists B, then B lists C before B is destroyed at the end of this pass. A child with
      // another owner keeps its contents and merely loses one reference.
      if (child && child.use_count() == 1) detach(*child);
    }
  } catch (...) {
    // Out of memory for the work list: the members release what is left the usual way.
  }
}

ObjectPtr Object::NewBoolean(bool value) { return NewObject(value); }
// The argument type picks the constructor: std::int64_t selects the integral template, as bool and
// double select their own in the neighbouring helpers.
ObjectPtr Object::NewInteger(std::int64_t value) { return NewObject(value); }
ObjectPtr Object::NewReal(double value) { return NewObject(value); }

ObjectPtr Object::NewNumber(std::string_view text) {
  ObjectPtr object = NewObject();
  object->kind_ = ObjectKind::Number;
  object->text_.assign(text.data(), text.size());
  return object;
}

ObjectPtr Object::NewString(std::string_view bytes) { return NewObject(bytes, false); }
ObjectPtr Object::NewName(std::string_view name) { return NewObject(name, true); }

ObjectPtr Object::NewReference(std::int64_t objectNumber, std::uint16_t generation) {
  return NewObject(objectNumber, generation);
}

// The kind needs no setting, because a new object is already a token.
ObjectPtr Object::NewToken(std::string_view text) {
  ObjectPtr object = NewObject();
  object->text_.assign(text.data(), text.size());
  return object;
}

ObjectPtr Object::NewNull() {
  ObjectPtr object = NewObject();
  object->kind_ = ObjectKind::Null;
  return object;
}

ObjectPtr Object::NewArray() {
  ObjectPtr object = NewObject();
  object->kind_ = ObjectKind::Array;
  return object;
}

ObjectPtr Object::NewDictionary() {
  ObjectPtr object = NewObject();
  object->kind_ = ObjectKind::Dictionary;
  return object;
}

ObjectPtr Object::NewStream(String data) {
  ObjectPtr object = NewObject();
  object->MakeStream(std::move(data));
  return object;
}

ObjectPtr Object::Clone() const { return CloneAt(*this, 1); }

// If CopyFrom throws, the partly filled copy is released with its pointer and never reaches the
// caller.
ObjectPtr Object::CloneAt(const Object& other, int level) {
  ObjectPtr copy = NewObject();
  copy->CopyFrom(other, level);
  return copy;
}

void Object::CopyFrom(const Object& other, int level) {
  kind_ = other.kind_;
  objectNumber_ = other.objectNumber_;
  generation_ = other.generation_;
  text_ = other.text_;
  const bool container =
      kind_ == ObjectKind::Array || kind_ == ObjectKind::Dictionary || kind_ == ObjectKind::Stream;
  // Scalars return before the depth test, so a number inside a container at the deepest allowed
  // level still copies. A container at exactly kMaxNestingDepth passes too; the next level down
  // fails.
  if (!container && other.elements_.IsEmpty() && other.entries_.IsEmpty()) return;
  // `level` counts the containers from the outermost copied one down to this one. Parsed
  // values never nest deeper than the parser allows; only a hand-built value (a container
  // that holds itself, say) gets past the bound, and it must not exhaust the stack.
  if (level > Limits::kMaxNestingDepth) {
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::COS::Object::Object", __LINE__, 0,
                "nesting deeper than Limits::kMaxNestingDepth (" + std::to_string(Limits::kMaxNestingDepth) +
                    ") containers");
  }
  elements_.CopyFrom(other.elements_, level);
  entries_.CopyFrom(other.entries_, level);
}

// `function` and `line` come from the calling getter, so the error points at the failed access and
// not at this helper.
void Object::ThrowWrongKind(const char* function, int line, ObjectKind wanted) const {
  throw Error(ERR_INCONSISTENCY, function, line, 0,
              std::string("expected ") + GetKindName(wanted) + ", found " + GetKindName(kind_));
}

void Object::SetText(String text) {
  bool valid = true;
  switch (kind_) {
    case ObjectKind::Name:
      valid = IsValidName(text);
      break;
    case ObjectKind::Boolean:
      valid = text == "true" || text == "false";
      break;
    case ObjectKind::Array:
    case ObjectKind::Dictionary:
    case ObjectKind::Null:
      valid = false;
      break;
    // Tokens, references, numbers, strings and streams accept any text; a number's digits are
    // judged on conversion.
    default:
      break;
  }
  if (!valid) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Object::SetText", __LINE__, 0,
                std::string("text not valid for a ") + GetKindName(kind_));
  }
  // Assigned only after the check, so a rejected text leaves the old one in place.
  text_ = std::move(text);
}

const String& Object::GetString() const {
  if (kind_ != ObjectKind::String)
    ThrowWrongKind("Velmora::Mosk::COS::Object::GetString", __LINE__, ObjectKind::String);
  return text_;
}

const String& Object::GetName() const {
  if (kind_ != ObjectKind::Name)
    ThrowWrongKind("Velmora::Mosk::COS::Object::GetName", __LINE__, ObjectKind::Name);
  return text_;
}

const String& Object::GetStreamData() const {
  if (kind_ != ObjectKind::Stream) {
    ThrowWrongKind("Velmora::Mosk::COS::Object::GetStreamData", __LINE__, ObjectKind::Stream);
  }
  return text_;
}

String Object::TakeStreamData() {
  if (kind_ != ObjectKind::Stream) {
    ThrowWrongKind("Velmora::Mosk::COS::Object::TakeStreamData", __LINE__, ObjectKind::Stream);
  }
  // Moves the bytes without copying them; the kind and the stream dictionary stay.
  return std::move(text_);
}

// Replaces the data alone. Entries such as /Length or /Filter are not adjusted, so the caller must
// keep them in step with the new bytes.
void Object::SetStreamData(String data) {
  if (kind_ != ObjectKind::Stream) {
    ThrowWrongKind("Velmora::Mosk::COS::Object::SetStreamData", __LINE__, ObjectKind::Stream);
  }
  text_ = std::move(data);
}

Array& Object::GetArray() {
  if (kind_ != ObjectKind::Array)
    ThrowWrongKind("Velmora::Mosk::COS::Object::GetArray", __LINE__, ObjectKind::Array);
  return elements_;
}

// Casting const away is sound because the other overload only checks the kind and returns the
// member.
const Array& Object::GetArray() const { return const_cast<Object*>(this)->GetArray(); }

Dictionary& Object::GetDictionary() {
  // A stream passes as well, yet the error names only a dictionary as the expected kind.
  if (kind_ != ObjectKind::Dictionary && kind_ != ObjectKind::Stream) {
    ThrowWrongKind("Velmora::Mosk::COS::Object::GetDictionary", __LINE__, ObjectKind::Dictionary);
  }
  return entries_;
}

const Dictionary& Object::GetDictionary() const { return const_cast<Object*>(this)->GetDictionary(); }

bool Object::ToBoolean() const {
  if (kind_ != ObjectKind::Boolean) {
    ThrowWrongKind("Velmora::Mosk::COS::Object::ToBoolean", __LINE__, ObjectKind::Boolean);
  }
  return text_ == "true";
}

// For "-12.7" the sign sets `negative`, the digits build 12, the "." ends the loop and the result
// is -12. Bytes after the "." are never looked at, while "1-2" fails at its second character.
std::int64_t Object::ToInt() const {
  if (kind_ != ObjectKind::Number) {
    throw Error(ERR_WRONG_FORMAT, "Velmora::Mosk::COS::Object::ToInt", __LINE__, 0,
                std::string("expected number, found ") + GetKindName(kind_));
  }
  // Unsigned arithmetic: digits beyond 64 bits wrap instead of overflowing.
  std::uint64_t value = 0;
  bool negative = false;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (i == 0 && (c == '-' || c == '+')) {
      negative = c == '-';
    } else if (c == '.') {
      break;
    } else {
      throw Error(ERR_WRONG_FORMAT, "Velmora::Mosk::COS::Object::ToInt", __LINE__);
    }
  }
  // Negating while still unsigned keeps the most negative 64-bit value exact, where negating a
  // signed value would overflow.
  return static_cast<std::int64_t>(negative ? 0 - value : value);
}

double Object::ToDouble() const {
  if (kind_ != ObjectKind::Number) {
    ThrowWrongKind("Velmora::Mosk::COS::Object::ToDouble", __LINE__, ObjectKind::Number);
  }
  // Text without a "." follows ToInt's rules, including its ERR_WRONG_FORMAT for stray bytes:
  // "1e5" fails, whereas "1.5x" gives 1.5.
  if (text_.find('.') == String::npos) return static_cast<double>(ToInt());
  double value = 0;
  Util::ParseDoublePrefix(text_, value);
  return value;
}

void Object::Clear() {
  kind_ = ObjectKind::Token;
  objectNumber_ = 0;
  generation_ = 0;
  text_.clear();
  text_.shrink_to_fit();
  // Moved out first so that releasing a deeply nested child does not recurse.
  Object drop;
  drop.elements_ = std::move(elements_);
  drop.entries_ = std::move(entries_);
  // Assigned afresh so that both containers are known to be empty, whatever the moves left behind.
  elements_ = Array();
  entries_ = Dictionary();
}

void Object::MakeName(std::string_view name) {
  if (!IsValidName(name)) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::COS::Object::MakeName", __LINE__, 0,
                "a name cannot hold a NUL byte");
  }
  // Copied before Clear because `name` may view this object's own text_, which Clear releases. The
  // name was checked earlier still, so a bad one changes nothing.
  String text(name.data(), name.size());
  Clear();
  text_ = std::move(text);
  kind_ = ObjectKind::Name;
}

void Object::MakeArray() {
  Clear();
  kind_ = ObjectKind::Array;
}

void Object::MakeDictionary() {
  Clear();
  kind_ = ObjectKind::Dictionary;
}

void Object::MakeNull() {
  Clear();
  kind_ = ObjectKind::Null;
}

// Clear also empties the dictionary, so stream entries have to be added after this call.
void Object::MakeStream(String data) {
  Clear();
  text_ = std::move(data);
  kind_ = ObjectKind::Stream;
}

// Searches the full length of the view, so a NUL in the middle or at the end is found too.
bool Object::IsValidName(std::string_view text) { return text.find('\0') == std::string_view::npos; }

}  // namespace Velmora::Mosk::COS
