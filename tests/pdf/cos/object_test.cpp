#include "pdf/cos/object.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "pdf/cos/operator.h"
#include "pdf/error.h"
#include "pdf/memory.h"
#include "tests/pdf/errorof.h"

namespace cos_object_test {
using namespace Velmora::Mosk;
using COS::Object;
using COS::ObjectKind;
using COS::ObjectPtr;

namespace {

// Built from pointer and size, so text with a zero byte inside is compared whole.
std::string Text(const ObjectPtr& o) { return std::string(o->GetText().data(), o->GetText().size()); }

using QuarlinTest::ErrorOf;

ObjectPtr Number(const char* text) { return Object::NewNumber(text); }

// `depth` arrays, each holding the next; the innermost is empty.
ObjectPtr NestedArrays(int depth) {
  ObjectPtr outer = Object::NewArray();
  ObjectPtr current = outer;
  // Starts at 1 because the outer array counts as a level: a depth of 256 means the outer array
  // and 255 inner ones.
  for (int i = 1; i < depth; ++i) {
    ObjectPtr inner = Object::NewArray();
    current->GetArray().PushBack(inner);
    current = inner;
  }
  return outer;
}

}  // namespace

TEST(Object, ConstructorsGiveKindAndText) {
  struct Case {
    ObjectPtr object;
    ObjectKind kind;
    std::string text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Reals are written without an exponent, however small. Negative zero, NaN and infinity, which
  // have no useful PDF form, become "0". A whole real such as 2.0 loses its point, but 1e20, too
  // large for 64 bits, keeps ".0".
  const Case cases[] = {
      {COS::NewObject(), ObjectKind::Token, ""},
      {COS::NewObject(true), ObjectKind::Boolean, "true"},
      {COS::NewObject(false), ObjectKind::Boolean, "false"},
      {COS::NewObject(0), ObjectKind::Number, "0"},
      {COS::NewObject(-42), ObjectKind::Number, "-42"},
      {Object::NewInteger(std::numeric_limits<std::int64_t>::min()), ObjectKind::Number,
       "-9223372036854775808"},
      {COS::NewObject(2.0), ObjectKind::Number, "2"},
      {COS::NewObject(100.0), ObjectKind::Number, "100"},
      {COS::NewObject(0.5), ObjectKind::Number, "0.5"},
      {COS::NewObject(1.25), ObjectKind::Number, "1.25"},
      {COS::NewObject(1.0 / 3), ObjectKind::Number, "0.3333333333333333"},
      {COS::NewObject(-2.5), ObjectKind::Number, "-2.5"},
      {COS::NewObject(0.0000001), ObjectKind::Number, "0.0000001"},
      {COS::NewObject(-0.0000001), ObjectKind::Number, "-0.0000001"},
      {COS::NewObject(-0.0), ObjectKind::Number, "0"},
      {COS::NewObject(1e20), ObjectKind::Number, "100000000000000000000.0"},
      {COS::NewObject(nan), ObjectKind::Number, "0"},
      {Object::NewReal(-std::numeric_limits<double>::infinity()), ObjectKind::Number, "0"},
      {COS::NewObject("ab", false), ObjectKind::String, "ab"},
      {COS::NewObject(std::string_view("a\0b", 3), false), ObjectKind::String, std::string("a\0b", 3)},
      {COS::NewObject("Type", true), ObjectKind::Name, "Type"},
      {COS::NewObject("", true), ObjectKind::Name, ""},
      {Object::NewReference(12, 3), ObjectKind::Reference, ""},
      {Object::NewToken(">>"), ObjectKind::Token, ">>"},
      {Object::NewNull(), ObjectKind::Null, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.object->GetKind(), c.kind);
    EXPECT_EQ(Text(c.object), c.text);
  }
  // A number of 2^40 would be lost in 32 bits, and 65535 is the largest generation that 16 bits
  // hold.
  const ObjectPtr ref = Object::NewReference(std::int64_t{1} << 40, 65535);
  EXPECT_EQ(ref->GetObjectNumber(), std::int64_t{1} << 40);
  EXPECT_EQ(ref->GetGeneration(), 65535);
  // An object that is not a reference reports object number 0 and does not throw.
  EXPECT_EQ(COS::NewObject(7)->GetObjectNumber(), 0);
  // The largest double still fits its fixed-point text, with a decimal point that keeps it a
  // real for readers whose integers stop at 64 bits.
  EXPECT_EQ(Text(COS::NewObject(std::numeric_limits<double>::max())).size(), 311u);
}

TEST(Object, NamesRefuseNulBytes) {
  // The explicit length is needed: without it the view would stop at the zero byte and hold the
  // valid name "A".
  const std::string_view withNul("A\0B", 3);
  EXPECT_EQ(ErrorOf([&] { Object o(withNul, true); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_STREQ(ErrorOf([&] { Object o(withNul, true); }).GetFunction(), "Velmora::Mosk::COS::Object::Object");
  ObjectPtr o = Object::NewInteger(5);
  const Error e = ErrorOf([&] { o->MakeName(withNul); });
  EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::COS::Object::MakeName");
  EXPECT_TRUE(o->IsNumber());  // unchanged by the failed call
  EXPECT_EQ(Text(o), "5");
  // The empty name is valid, both here and in IsValidName; the zero byte is what gets refused.
  o->MakeName("");
  EXPECT_TRUE(o->IsName(""));
  EXPECT_TRUE(Object::IsValidName(""));
  EXPECT_FALSE(Object::IsValidName(withNul));
}

TEST(Object, ToIntReadsTheIntegerPart) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // The fraction is cut off, not rounded, so -12.7 gives -12 and -0.9 gives 0. What follows the
  // point is not checked, hence "5.x" reads as 5, and empty text reads as 0. The last value has a
  // magnitude one above INT64_MAX, so parsing it as a positive number and negating would overflow.
  for (const Case& c : {Case{"+17", 17}, Case{"-0.9", 0}, Case{"12.7", 12}, Case{"-12.7", -12}, Case{"", 0},
                        Case{"007", 7}, Case{"5.x", 5}, Case{"-9223372036854775808", INT64_MIN}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Number(c.text)->ToInt(), c.value);
  }
  // Before a point, only digits and one leading sign are accepted; spaces are not skipped. The
  // byte 0x80 is negative where char is signed, which a digit test has to cope with.
  for (const char* bad : {"1e5", "5-", "1+2", "--1", "0x10", " 1", "1 ", "\x80"}) {
    SCOPED_TRACE(bad);
    const Error e = ErrorOf([&] { Number(bad)->ToInt(); });
    EXPECT_EQ(e.GetCode(), ERR_WRONG_FORMAT);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::COS::Object::ToInt");
  }
  EXPECT_EQ(ErrorOf([] { Object::NewString("1")->ToInt(); }).GetCode(), ERR_WRONG_FORMAT);
}

TEST(Object, ToDoubleAndToBoolean) {
  struct Case {
    const char* text;
    double value;
  };
  // With a point present an exponent is honoured, so "1.5e2" is 150. Reading stops at a second
  // point, so "1.2.3" is 1.2, and a lone point or sign counts as 0.
  for (const Case& c : {Case{"3", 3.0}, Case{".5", 0.5}, Case{"-.5", -0.5}, Case{"1.5e2", 150.0},
                        Case{".", 0.0}, Case{"1.2.3", 1.2}, Case{"-", 0.0}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Number(c.text)->ToDouble(), c.value);
  }
  // Without a "." the text is read as an integer, so an exponent alone is refused.
  EXPECT_EQ(ErrorOf([] { Number("1e5")->ToDouble(); }).GetCode(), ERR_WRONG_FORMAT);
  const Error wrongKind = ErrorOf([] { Object::NewName("N")->ToDouble(); });
  EXPECT_EQ(wrongKind.GetCode(), ERR_INCONSISTENCY);
  EXPECT_STREQ(wrongKind.GetFunction(), "Velmora::Mosk::COS::Object::ToDouble");

  EXPECT_TRUE(Object::NewBoolean(true)->ToBoolean());
  EXPECT_FALSE(Object::NewBoolean(false)->ToBoolean());
  EXPECT_EQ(ErrorOf([] { Object::NewInteger(1)->ToBoolean(); }).GetCode(), ERR_INCONSISTENCY);
}

TEST(Object, NumbersIgnoreTheProcessLocale) {
  // A null locale argument only queries. The name is copied into a string because the next
  // setlocale call may overwrite the buffer it returned.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // This locale writes a decimal comma, so a conversion that followed the C locale would give
  // "0,5" or stop reading "2.25" at the point.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  const std::string real = Text(COS::NewObject(0.5));
  const double value = Number("2.25")->ToDouble();
  // Restored before the comparisons, so that a failed check is reported under the usual locale.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(real, "0.5");
  EXPECT_EQ(value, 2.25);
}

TEST(Object, TypedAccessChecksTheKind) {
  ObjectPtr name = Object::NewName("Font");
  EXPECT_EQ(name->GetName(), "Font");
  // The description names both the kind asked for and the kind found.
  const Error e = ErrorOf([&] { name->GetDictionary(); });
  EXPECT_EQ(e.GetCode(), ERR_INCONSISTENCY);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::COS::Object::GetDictionary");
  EXPECT_EQ(e.GetDescription(), "expected dictionary, found name");
  EXPECT_THROW(name->GetArray(), Error);
  EXPECT_THROW(name->GetString(), Error);
  EXPECT_THROW(name->GetStreamData(), Error);

  // A stream's dictionary is its stream dictionary.
  ObjectPtr stream = Object::NewStream("data");
  stream->GetDictionary().Set("Length", Object::NewInteger(4));
  EXPECT_EQ(stream->GetStreamData(), "data");
  stream->SetStreamData("new");
  EXPECT_EQ(stream->GetStreamData(), "new");
  // Replacing the data keeps the dictionary: the one entry set above is still there.
  EXPECT_EQ(stream->GetDictionary().GetCount(), 1u);

  // SetText keeps the kind, so the text must suit it: an array has no text, "yes" is not a
  // boolean, and a name may not contain a zero byte.
  EXPECT_EQ(ErrorOf([] { Object::NewArray()->SetText("x"); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([] { Object::NewBoolean(true)->SetText("yes"); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([] { Object::NewName("a")->SetText(String("a\0b", 3)); }).GetCode(), ERR_WRONG_PARAM);
}

TEST(Object, MakeAndClearStartFromNothing) {
  ObjectPtr o = Object::NewDictionary();
  o->GetDictionary().Set("A", Object::NewInteger(1));
  // The dictionary the object held before is dropped, not taken over as the stream dictionary, so
  // entry A is gone.
  o->MakeStream("bytes");
  EXPECT_TRUE(o->IsStream());
  EXPECT_TRUE(o->GetDictionary().IsEmpty());  // the stream dictionary starts empty
  EXPECT_EQ(o->GetStreamData(), "bytes");

  o = Object::NewReference(5, 1);
  o->MakeArray();
  EXPECT_TRUE(o->IsArray());
  // The reference's number 5 must not outlive the change of kind.
  EXPECT_EQ(o->GetObjectNumber(), 0);
  o->GetArray().PushBack(Object::NewNull());
  o->MakeNull();
  EXPECT_TRUE(o->IsNull());
  o->MakeDictionary();
  EXPECT_TRUE(o->GetDictionary().IsEmpty());
  // Clear leaves an empty token, the same state that NewObject() without arguments gives.
  o->Clear();
  EXPECT_TRUE(o->IsToken());
  EXPECT_TRUE(o->GetText().empty());
}

TEST(Object, DeepCopyBreaksSharingAndKeepsReferences) {
  // This object is held twice, as the first element of the inner array and under "M", so the copy
  // can be checked at both places.
  ObjectPtr shared = Object::NewInteger(1);
  ObjectPtr inner = Object::NewArray();
  inner->GetArray().PushBack(shared);
  inner->GetArray().PushBack(Object::NewReference(9, 2));
  ObjectPtr dict = Object::NewDictionary();
  dict->GetDictionary().Set("Z", inner);
  dict->GetDictionary().Set("A", Object::NewReference(12, 0));
  dict->GetDictionary().Set("M", shared);

  const ObjectPtr copy = dict->Clone();
  const COS::Dictionary& d = copy->GetDictionary();
  ASSERT_EQ(d.GetCount(), 3u);
  // Keys were set as Z, A, M and come back in that order, so a copy keeps insertion order and does
  // not sort.
  EXPECT_EQ(d[0].GetKey(), "Z");
  EXPECT_EQ(d[1].GetKey(), "A");
  EXPECT_EQ(d[2].GetKey(), "M");
  // The reference is copied as a reference with its number and generation; its target is not
  // looked up.
  EXPECT_TRUE(d.Get("A")->IsReference());
  EXPECT_EQ(d.Get("A")->GetObjectNumber(), 12);
  const ObjectPtr copiedRef = d.Get("Z")->GetArray().Get(1);
  EXPECT_EQ(copiedRef->GetObjectNumber(), 9);
  EXPECT_EQ(copiedRef->GetGeneration(), 2);

  // Nothing in the copy is the original's object.
  EXPECT_NE(d.Get("Z"), inner);
  EXPECT_NE(d.Get("M"), shared);
  // Changing the original after the copy shows that neither place in the copy still shares it:
  // both stay 1.
  shared->SetText("2");
  EXPECT_EQ(d.Get("M")->ToInt(), 1);
  EXPECT_EQ(d.Get("Z")->GetArray().Get(0)->ToInt(), 1);

  // Copy assignment: same rules, and the target's old contents go.
  Object target(std::int64_t{3}, 0);
  target = *inner;
  EXPECT_TRUE(target.IsArray());
  EXPECT_EQ(target.GetArray().GetCount(), 2u);
  EXPECT_EQ(target.GetObjectNumber(), 0);
}

TEST(Object, DeepCopyIsBoundedAndDeepValuesReleaseWithoutRecursion) {
  // 256 levels are the deepest that can be copied, by Clone and by the copy constructor alike; 257
  // is the first depth refused.
  const ObjectPtr deepest = NestedArrays(256);
  EXPECT_NO_THROW(deepest->Clone());
  EXPECT_NO_THROW({ Object copy(*deepest); });

  const ObjectPtr tooDeep = NestedArrays(257);
  const Error e = ErrorOf([&] { tooDeep->Clone(); });
  EXPECT_EQ(e.GetCode(), ERR_INCONSISTENCY);
  EXPECT_NE(e.GetDescription().find("kMaxNestingDepth"), std::string::npos);

  // A container that holds itself: the copy stops at the bound instead of the stack.
  ObjectPtr cycle = Object::NewDictionary();
  cycle->GetDictionary().Set("Self", cycle);
  EXPECT_EQ(ErrorOf([&] { cycle->Clone(); }).GetCode(), ERR_INCONSISTENCY);
  ObjectPtr arrayCycle = Object::NewArray();
  arrayCycle->GetArray().PushBack(arrayCycle);
  // Copying the bare Array is bounded as well, not only a copy that starts from an Object.
  EXPECT_EQ(ErrorOf([&] { COS::Array copy(arrayCycle->GetArray()); }).GetCode(), ERR_INCONSISTENCY);
  // A container that holds a pointer to itself keeps itself alive, so the cycles are broken by
  // hand; otherwise they would leak.
  cycle->GetDictionary().Remove("Self");
  arrayCycle->GetArray().Clear();

  // Far deeper than any stack would take recursively, through arrays and dictionaries.
  const auto before = Memory::GetAllocatedSize();
  {
    ObjectPtr outer = Object::NewArray();
    ObjectPtr current = outer;
    for (int i = 0; i < 300000; ++i) {
      // Even steps add a dictionary and odd steps an array, so the kinds alternate all the way
      // down and releasing has to cope with both.
      ObjectPtr inner = i % 2 ? Object::NewArray() : Object::NewDictionary();
      if (current->IsArray()) {
        current->GetArray().PushBack(inner);
      } else {
        current->GetDictionary().Set("K", inner);
      }
      current = inner;
    }
    // Lets go of the innermost container, so that the whole chain hangs from outer alone.
    current.reset();
    EXPECT_THROW(outer->Clone(), Error);
    // While a second array also holds outer, MakeNull empties the object itself, so the chain is
    // freed although outer lives on.
    ObjectPtr other = Object::NewArray();
    other->GetArray().PushBack(outer);
    outer->MakeNull();  // Clear releases the chain too
    other.reset();
  }
  // An equal count shows that all levels were freed, along with whatever the refused Clone had
  // built before it threw.
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
}

TEST(Object, ValuesComeFromTheCountingAllocator) {
  const auto before = Memory::GetAllocatedSize();
  {
    ObjectPtr o = Object::NewString(std::string(1000, 'x'));
    // Both the 1000 bytes of text and the Object itself must show up in the count.
    EXPECT_GE(Memory::GetAllocatedSize(), before + 1000 + sizeof(Object));
    // An object made with plain new must be counted too, and given back when the shared pointer
    // deletes it.
    std::shared_ptr<Object> plain(new Object(true));
    EXPECT_GT(Memory::GetAllocatedSize(), before + 1000 + sizeof(Object));
  }
  EXPECT_EQ(Memory::GetAllocatedSize(), before);
}

TEST(Array, ElementsAreCheckedAndKeptInOrder) {
  ObjectPtr a = Object::NewArray();
  COS::Array& array = a->GetArray();
  array.PushBack(Object::NewName("A"));
  array.PushBack(Object::NewName("B"));
  // Insert without a position puts the element at the front, so A, B and then C read as CAB.
  array.Insert(Object::NewName("C"));
  std::string order;
  for (const ObjectPtr& element : array) order += element->GetName();
  EXPECT_EQ(order, "CAB");

  struct Bad {
    const char* function;
    Error error;
  };
  // The calls run while this table is built, before the loop looks at any error. Index 3 is one
  // past the last of three elements. Streams are refused because PDF allows them only as indirect
  // objects, so an array may hold a reference to one but not the stream.
  const Bad bad[] = {
      {"Velmora::Mosk::COS::Array::PushBack", ErrorOf([&] { array.PushBack(nullptr); })},
      {"Velmora::Mosk::COS::Array::PushBack", ErrorOf([&] { array.PushBack(Object::NewStream("")); })},
      {"Velmora::Mosk::COS::Array::Insert", ErrorOf([&] { array.Insert(Object::NewStream("")); })},
      {"Velmora::Mosk::COS::Array::Erase", ErrorOf([&] { array.Erase(3); })},
      {"Velmora::Mosk::COS::Array::Get", ErrorOf([&] { array.Get(3); })},
      {"Velmora::Mosk::COS::Array::Set", ErrorOf([&] { array.Set(0, nullptr); })},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.function);
    EXPECT_EQ(b.error.GetCode(), ERR_WRONG_PARAM);
    EXPECT_STREQ(b.error.GetFunction(), b.function);
  }
  // None of the refused calls added or removed an element.
  EXPECT_EQ(array.GetCount(), 3u);

  // Erasing index 1 removes A and moves B down to index 1, where Set then replaces it, leaving C
  // and 4.
  array.Erase(1);
  array.Set(1, Object::NewInteger(4));
  EXPECT_EQ(array.Get(0)->GetName(), "C");
  EXPECT_EQ(array.Get(1)->ToInt(), 4);
  EXPECT_EQ(array.GetCount(), 2u);
}

TEST(Operator, CopyIsDeep) {
  COS::Content::Operator op(String("Tf"));
  op.AddOperand(Object::NewName("F1"));
  op.AddOperand(Object::NewInteger(12));
  // A null operand is refused and not stored, so the copy below has two operands.
  EXPECT_EQ(ErrorOf([&] { op.AddOperand(nullptr); }).GetCode(), ERR_WRONG_PARAM);

  COS::Content::Operator copy(op);
  EXPECT_EQ(copy.GetName(), "Tf");
  ASSERT_EQ(copy.GetOperandCount(), 2u);
  EXPECT_NE(copy.GetOperand(0), op.GetOperand(0));
  // Edits the original's operand; the copy must still read 12, since it has objects of its own.
  op.GetOperand(1)->SetText("13");
  EXPECT_EQ(copy.GetOperand(1)->ToInt(), 12);
  EXPECT_EQ(ErrorOf([&] { copy.GetOperand(2); }).GetCode(), ERR_WRONG_PARAM);
  // Clear drops the name together with the operands.
  copy.Clear();
  EXPECT_EQ(copy.GetOperandCount(), 0u);
  EXPECT_TRUE(copy.GetName().empty());
}
}  // namespace cos_object_test
