// Member readers, writers, name checks and dictionary classification.
#include "pdf/typed/readers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "pdf/typed/writers.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"
#include "tests/pdf/typed/testtypes.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

// The number table: readers that cut and wrap, and the real writer. Run under several
// locales, it must give the same texts each time.
void CheckNumberTable() {
  // One input text is read into three widths. The fraction is cut toward zero first, then the
  // whole number wraps to the width of the target; a value too large for the target is not
  // refused.
  struct IntCase {
    const char* text;
    std::int64_t wide;
    std::int32_t narrow;
    std::uint8_t byte;
  };
  // As a byte, -2.9 is cut to -2 and wraps to 256 - 2 = 254, and 300 becomes 300 - 256 = 44.
  // 4294967297 is 2^32 + 1, so both narrow widths keep 1. A leading plus sign is accepted, and
  // -0.5 is cut to a plain 0.
  const IntCase ints[] = {{"2.9", 2, 2, 2},      {"-2.9", -2, -2, 254},
                          {"300", 300, 300, 44}, {"4294967297", 4294967297, 1, 1},
                          {"+7", 7, 7, 7},       {"-0.5", 0, 0, 0}};
  for (const IntCase& c : ints) {
    std::int64_t wide = 0;
    std::int32_t narrow = 0;
    std::uint8_t byte = 0;
    // The first argument is the store that references are looked up in. These numbers are direct
    // objects, so null is enough.
    ASSERT_TRUE(GetInteger(nullptr, wide, true, COS::Object::NewNumber(c.text)));
    ASSERT_TRUE(GetInteger(nullptr, narrow, true, COS::Object::NewNumber(c.text)));
    ASSERT_TRUE(GetInteger(nullptr, byte, true, COS::Object::NewNumber(c.text)));
    EXPECT_EQ(wide, c.wide) << c.text;
    EXPECT_EQ(narrow, c.narrow) << c.text;
    EXPECT_EQ(byte, c.byte) << c.text;
  }
  struct RealCase {
    double value;
    const char* text;
  };
  // The writer gives plain decimals: 1e-7 has no exponent, 100.0 and 2.0 have no point or trailing
  // zeros, and negative zero loses its sign. A third comes out with sixteen digits after the
  // point.
  const RealCase reals[] = {{100.0, "100"},
                            {0.5, "0.5"},
                            {1e-7, "0.0000001"},
                            {2.0, "2"},
                            {-1.25, "-1.25"},
                            {0.1, "0.1"},
                            {-0.0, "0"},
                            {1.0 / 3, "0.3333333333333333"},
                            {123456789.125, "123456789.125"}};
  for (const RealCase& c : reals) EXPECT_EQ(MakeDouble(c.value)->GetText(), c.text) << c.text;
  double parsed = 0;
  ASSERT_TRUE(GetDouble(nullptr, parsed, true, COS::Object::NewNumber("7")));
  EXPECT_EQ(parsed, 7.0);
  ASSERT_TRUE(GetDouble(nullptr, parsed, true, COS::Object::NewNumber("0.25")));
  EXPECT_EQ(parsed, 0.25);
}

TEST(ReadersTest, NumbersDoNotDependOnTheLocale) {
  CheckNumberTable();
  // The name is copied into a string because a later setlocale call may overwrite the buffer that
  // the returned pointer refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale leaves the locale as it was, so the skip needs no restoring. It also keeps
  // the std::locale constructor below from throwing on an unknown name.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // C functions and C++ streams take their locale from different places, so both are switched.
  // German writes a decimal comma, which would turn 0.5 into 0,5 if a reader or writer followed
  // the locale.
  std::locale::global(std::locale("de_DE.UTF-8"));
  CheckNumberTable();
  // Setting the classic global locale also resets the C locale to "C", so the saved name must be
  // put back after it. A failed ASSERT in the table returns only from that helper, so these two
  // lines still run.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(ReadersTest, WrongKindsFailLenientlyAndThrowStrictly) {
  // The preset text shows that a lenient failure returns false and leaves the output untouched.
  Mosk::String out = "unchanged";
  EXPECT_FALSE(GetString(nullptr, out, false, Parse("/Name")));
  EXPECT_FALSE(GetName(nullptr, out, false, Parse("(string)")));
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(CodeOf([&] { GetString(nullptr, out, true, Parse("/Name")); }), ERR_PDF_SYNTAX);
  // An error also carries the full name of the function that raised it, namespaces included, so
  // moving or renaming the reader changes this result.
  EXPECT_EQ(Testing::FunctionOf([&] { GetName(nullptr, out, true, Parse("(s)")); }),
            "Velmora::Mosk::Sarn::GetName");
  bool flag = false;
  EXPECT_FALSE(GetBoolean(nullptr, flag, false, Parse("1")));
  EXPECT_EQ(CodeOf([&] { GetBoolean(nullptr, flag, true, Parse("1")); }), ERR_PDF_SYNTAX);
}

TEST(ReadersTest, ReferencesResolveOneLevelAndMissingOnesFollowTheStrictFlag) {
  FakeStore store;
  store.Put(3, Parse("42"));
  std::int32_t value = 0;
  EXPECT_TRUE(GetInteger(&store, value, false, store.Ref(3)));
  EXPECT_EQ(value, 42);
  // Object 9 was never put into the store. Leniently that is a plain false; strictly it raises its
  // own code, distinct from the syntax error for a wrong kind.
  EXPECT_FALSE(GetInteger(&store, value, false, store.Ref(9)));
  EXPECT_EQ(CodeOf([&] { GetInteger(&store, value, true, store.Ref(9)); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(ResolveReference(&store, false, store.Ref(9)), nullptr);
}

TEST(ReadersTest, ListAndFixedCountReaders) {
  List<Mosk::String> names;
  // The list reader stops at the first wrong element and keeps what it has read: /A is stored, 5
  // ends the reading, and /B is not reached. A caller that ignores the false result is left with a
  // partial list.
  EXPECT_FALSE(GetArrayOfName(nullptr, names, false, Parse("[ /A 5 /B ]")));
  EXPECT_EQ(names, List<Mosk::String>{"A"});
  EXPECT_EQ(CodeOf([&] { GetArrayOfName(nullptr, names, true, Parse("[ /A 5 /B ]")); }), ERR_PDF_SYNTAX);

  // The 9 already in the list is gone afterwards, so the reader replaces the contents and does not
  // append.
  List<double> doubles{9};
  EXPECT_TRUE(GetArrayOfDoubleT1(nullptr, doubles, true, Parse("[ 1 2.5 ]")));
  EXPECT_EQ(doubles, (List<double>{1, 2.5}));

  double box[4] = {7, 7, 7, 7};
  // Six elements for a count of four are refused, not cut to fit. The first slot keeps its 7
  // although the input starts with 1, so unlike the list reader this one writes nothing when the
  // count is wrong.
  EXPECT_FALSE(GetArrayOfDoubleT2(nullptr, box, 4, false, Parse("[ 1 2 3 4 5 6 ]")));
  EXPECT_EQ(box[0], 7);
  EXPECT_EQ(CodeOf([&] { GetArrayOfDoubleT2(nullptr, box, 4, true, Parse("[ 1 2 3 4 5 6 ]")); }),
            ERR_PDF_SYNTAX);
  EXPECT_TRUE(GetArrayOfDoubleT2(nullptr, box, 4, true, Parse("[ 1 2 3 4 ]")));
  EXPECT_EQ(box[3], 4);
  bool extend[2] = {false, false};
  EXPECT_TRUE(GetArrayOfBoolean(nullptr, extend, 2, true, Parse("[ true false ]")));
  EXPECT_TRUE(extend[0]);
  EXPECT_TRUE(GetArrayOfDoubleT2(nullptr, box, 0, false, Parse("[ ]")));
}

TEST(ReadersTest, CheckDictionaryNameValue) {
  FakeStore store;
  store.Put(4, Parse("/Font"));
  struct Case {
    const char* dictionary;
    bool strict;
    bool optional;
    std::int32_t code;  // 0: no error
    bool result;
  };
  // "Optional" excuses a missing /Type but not a wrong one: /XObject still throws in the strict
  // row that has it set. Object 8 is not in the store, so leniently its reference counts as a
  // missing entry and passes as optional, while strictly it throws. Object 4 holds /Font and is
  // followed.
  const Case cases[] = {
      {"<< >>", false, true, 0, true},
      {"<< >>", false, false, 0, false},
      {"<< >>", true, false, ERR_PDF_OBJECT_DAMAGED, false},
      {"<< /Type /Font >>", true, false, 0, true},
      {"<< /Type (Font) >>", false, false, 0, false},
      {"<< /Type (Font) >>", true, false, ERR_PDF_SYNTAX, false},
      {"<< /Type /XObject >>", true, true, ERR_PDF_SYNTAX, false},
      {"<< /Type 4 0 R >>", true, false, 0, true},
      {"<< /Type 8 0 R >>", false, true, 0, true},
      {"<< /Type 8 0 R >>", true, false, ERR_OBJECT_NOT_FOUND, false},
  };
  for (const Case& c : cases) {
    // Starting from the opposite of the expected answer means that a call which assigned nothing
    // could not pass.
    bool result = !c.result;
    const std::int32_t code = CodeOf(
        [&] { result = CheckDictionaryType(&store, Parse(c.dictionary), "Font", c.strict, c.optional); });
    EXPECT_EQ(code, c.code) << c.dictionary << " strict " << c.strict;
    // When the call throws, the result is never assigned, so the last column has no meaning in
    // rows with an error code.
    if (code == 0) {
      EXPECT_EQ(result, c.result) << c.dictionary << " strict " << c.strict;
    }
  }
  // A null dictionary is a caller's mistake, so it throws even with the lenient and optional
  // settings.
  EXPECT_EQ(CodeOf([&] { CheckDictionaryType(&store, nullptr, "Font", false, true); }), ERR_WRONG_PARAM);
}

TEST(ReadersTest, GetDictionaryTypeClassifiesPagesAndAnnotations) {
  struct Case {
    int family;
    const char* dictionary;
    int type;
  };
  // A Kids array with entries outweighs /Type /Page, but an empty one does not. /Type /Pages
  // without Kids is taken as a page when it has /Contents. A foreign /Type such as /Template gives
  // 0 even with Kids, and a Kids that is no array, such as 4, does not count. For annotations,
  // either /T or the Widget subtype makes a field.
  const Case cases[] = {
      {kPageTreeFamily, "<< /Type /Page /Kids [ ] >>", kPageType},
      {kPageTreeFamily, "<< /Type /Page >>", kPageType},
      {kPageTreeFamily, "<< /Type /Page /Kids [ 1 0 R ] >>", kPageTreeNodeType},
      {kPageTreeFamily, "<< /Type /Pages /Contents 3 0 R >>", kPageType},
      {kPageTreeFamily, "<< /Type /Pages /Kids [ ] >>", kPageTreeNodeType},
      {kPageTreeFamily, "<< /Types /Pages /Kids [ ] >>", kPageTreeNodeType},
      {kPageTreeFamily, "<< /Types /Pages >>", 0},
      {kPageTreeFamily, "<< /Type /Catalog >>", 0},
      // Without /Type a Kids array makes a node; a leaf needs its /Type to be a page here.
      {kPageTreeFamily, "<< /Count 0 /Kids [ ] >>", kPageTreeNodeType},
      {kPageTreeFamily, "<< /Type /Template /Parent 1 0 R /Kids [ 2 0 R ] >>", 0},
      {kPageTreeFamily, "<< /Type /Template /MediaBox [ 0 0 1 1 ] >>", 0},
      {kPageTreeFamily, "<< /Parent 1 0 R /Kids 4 >>", 0},
      {kAnnotationFamily, "<< /T (field) >>", kFieldType},
      {kAnnotationFamily, "<< /Subtype /Widget >>", kFieldType},
      {kAnnotationFamily, "<< /Subtype /Link >>", kAnnotationType},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetDictionaryType(nullptr, c.family, Parse(c.dictionary)), c.type) << c.dictionary;
  EXPECT_EQ(CodeOf([] { GetDictionaryType(nullptr, 2, Parse("<< >>")); }), ERR_WRONG_PARAM);
  // What may stand as a page-tree leaf: a page, or a dictionary that is no node and has no Kids.
  const std::pair<const char*, bool> leaves[] = {
      {"<< /Type /Page >>", true},           {"<< /Type /Template /MediaBox [ 0 0 1 1 ] >>", true},
      {"<< /Parent 1 0 R >>", true},         {"<< /Type /Pages /Kids [ ] >>", false},
      {"<< /Kids [ ] >>", false},            {"<< /Type /Template /Kids [ ] >>", false},
      {"[ /Type /Page ]", false},
  };
  // This check is wider than the classification above: the /Template dictionary with a MediaBox
  // gets type 0 there, yet it may stand as a leaf here.
  for (const auto& [value, leaf] : leaves) EXPECT_EQ(IsPageTreeLeaf(nullptr, Parse(value)), leaf) << value;
  EXPECT_FALSE(IsPageTreeLeaf(nullptr, nullptr));
}

TEST(WritersTest, ListsObjectsAndEntries) {
  // An empty list gives no object at all, while the overload taking a count and a pointer gives an
  // empty array for zero elements.
  EXPECT_EQ(MakeArrayOfDouble(List<double>{}), nullptr);
  EXPECT_EQ(Show(MakeArrayOfDouble(0, nullptr)), "[ ]");
  EXPECT_EQ(Show(MakeArrayOfDouble(List<double>{1, 0.5})), "[ 1 0.5 ]");
  EXPECT_EQ(Show(MakeArrayOfInteger(List<std::uint32_t>{4294967295u})), "[ 4294967295 ]");
  EXPECT_EQ(Show(MakeInteger(std::int32_t{-1})), "-1");
  // The length is passed explicitly because a plain literal would end at the zero byte, and that
  // byte is what gets the name refused.
  EXPECT_EQ(CodeOf([] { MakeName(std::string_view("a\0b", 3)); }), ERR_WRONG_PARAM);

  FakeStore store;
  SwapablePtr<Testing::Dictionary_TestPage> empty;
  EXPECT_TRUE(MakeObject(empty)->IsNull());
  COS::ObjectPtr dictionary = Parse("<< /A 1 >>");
  // Setting an entry from an empty pointer leaves the old value 1 in place; it neither removes the
  // key nor writes null.
  SetEntry(empty, "A", dictionary->GetDictionary());
  EXPECT_EQ(Show(dictionary), "<< /A 1 >>");

  // The store holds no object 12, and none is needed: the number and generation are enough to
  // write 12 3 R over the old value.
  SwapablePtr<Testing::Dictionary_TestPage> indirect(&store, 12, 3);
  SetEntry(indirect, "A", dictionary->GetDictionary());
  EXPECT_EQ(Show(dictionary), "<< /A 12 3 R >>");
  EXPECT_FALSE(indirect.IsLoaded());  // a reference is written without loading

  // A directly held object is written out in full, and its /Type is added although only Rotate was
  // set.
  SwapablePtr<Testing::Dictionary_TestPage> direct(new Testing::Dictionary_TestPage);
  direct->Rotate = 90;
  EXPECT_EQ(Show(MakeObject(direct)), "<< /Type /Page /Rotate 90 >>");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
