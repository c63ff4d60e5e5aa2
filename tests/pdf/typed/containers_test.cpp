// The container templates: fill, write order, lenient and strict failures.
#include <gtest/gtest.h>

#include "pdf/typed/array.h"
#include "pdf/typed/array2.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionary2.h"
#include "pdf/typed/dictionary3.h"
#include "pdf/typed/fixedarray2.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/string.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/textstring.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"
#include "tests/pdf/typed/testtypes.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::Dictionary_TestNode;
using Testing::Dictionary_TestPage;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

using PagePtr = SwapablePtr<Dictionary_TestPage>;
using NodePtr = SwapablePtr<Dictionary_TestNode>;
using NamePtr = SwapablePtr<Name>;

// Builds container C from `input` in a store holding a page (1), a node (2) and a name (3),
// and returns what it writes back, or the error code.
template <class C>
std::string RoundTrip(const char* input) {
  // Each call gets a fresh store, so no case sees objects loaded by another. Only 1 to 3 exist: a
  // case that names 9 0 R tests a reference with no object behind it.
  FakeStore store;
  store.Put(1, Parse("<< /Type /Page >>"));
  store.Put(2, Parse("<< /Type /Pages /Count 0 /Kids [ ] >>"));
  store.Put(3, Parse("/N"));
  return Testing::WrittenBack<C>(store, input);
}

TEST(ContainersTest, FillAndWriteOrder) {
  struct Case {
    std::string written;
    std::string expected;
  };
  // An array keeps positions, so a direct element of the wrong kind is written as null: [ /A 1 /B
  // ] gives [ /A null /B ]. References stay as they are, even 9 0 R. The paired array works in
  // twos instead: a pair with one bad half is dropped whole, and an odd last element goes too, so
  // five strings give four. Dictionaries drop a direct value of the wrong kind and write by kind
  // first, then by key: in the Dictionary2 case /Y, the page, comes before /A, /B and /Z.
  const Case cases[] = {
      {RoundTrip<Array<NamePtr>>("[ /A 1 /B ]"), "[ /A null /B ]"},
      {RoundTrip<Array<NamePtr>>("[ ]"), "[ ]"},
      {RoundTrip<Array<PagePtr>>("[ 1 0 R 2 0 R 9 0 R ]"), "[ 1 0 R 2 0 R 9 0 R ]"},
      {RoundTrip<Array2<NodePtr, PagePtr>>("[ << /Type /Page >> 2 0 R 1 0 R 5 ]"),
       "[ << /Type /Page >> 2 0 R 1 0 R null ]"},
      {RoundTrip<Array2<NamePtr, SwapablePtr<Stub>>>("[ /X ]"), "error 19"},
      {RoundTrip<FixedArray2<SwapablePtr<String>, SwapablePtr<ByteString>>>("[ (a) (b) (c) (d) (e) ]"),
       "[ (a) (b) (c) (d) ]"},
      {RoundTrip<FixedArray2<SwapablePtr<String>, SwapablePtr<Number>>>("[ (a) /no (b) 2 ]"), "[ (b) 2 ]"},
      {RoundTrip<FixedArray2<SwapablePtr<String>, SwapablePtr<ByteString>>>("[ ]"), "[ ]"},
      {RoundTrip<Dictionary<PagePtr>>("<< /Z 1 0 R /A 2 0 R /M 3 >>"), "<< /A 2 0 R /Z 1 0 R >>"},
      {RoundTrip<Dictionary<NamePtr>>("<< /A 1 /B (x) >>"), "<< >>"},
      {RoundTrip<Dictionary2<PagePtr, NamePtr>>("<< /Z /Name /Y 1 0 R /A 3 0 R /B 2 0 R >>"),
       "<< /Y 1 0 R /A 3 0 R /B 2 0 R /Z /Name >>"},
      {RoundTrip<Dictionary3<PagePtr, NodePtr, NamePtr>>("<< /C /N /B 2 0 R /A 1 0 R /D 7 >>"),
       "<< /A 1 0 R /B 2 0 R /C /N >>"},
      {RoundTrip<Array<NamePtr>>("<< >>"), "error 8"},
      {RoundTrip<Dictionary<NamePtr>>("[ ]"), "error 20"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(ContainersTest, ReferencesInAnArrayAreBoundWithoutBeingRead) {
  // The store stays empty on purpose: binding 4, 5 and 6 cannot depend on their objects existing,
  // and any read would raise the load count above 0.
  FakeStore store;
  Array<PagePtr> pages(&store, Parse("[ 4 0 R 5 0 R 6 0 R ]"));
  ASSERT_EQ(pages.size(), 3u);
  for (const PagePtr& page : pages) EXPECT_FALSE(page.IsLoaded());
  EXPECT_EQ(store.loads, 0);
}

TEST(ContainersTest, FillAppendsAndReportsWrongKindsByInstanceName) {
  Array<SwapablePtr<Integer>> numbers;
  // The second argument selects strict mode, where a wrong kind throws; a lenient fill returns
  // false instead. A fill never clears first, so two fills of two elements give 4, and the refused
  // 7 leaves those 4 in place.
  EXPECT_TRUE(numbers.Fill(nullptr, true, Parse("[ 1 2 ]")));
  EXPECT_TRUE(numbers.Fill(nullptr, true, Parse("[ 1 2 ]")));
  EXPECT_EQ(numbers.size(), 4u);
  EXPECT_FALSE(numbers.Fill(nullptr, false, Parse("7")));
  EXPECT_EQ(numbers.size(), 4u);
  // The function name in the error is compared letter by letter, including the "class " prefixes
  // and the space between closing brackets, so renaming a namespace or an element type changes the
  // expected text.
  EXPECT_EQ(Testing::FunctionOf([&] { numbers.Fill(nullptr, true, Parse("7")); }),
            "Velmora::Mosk::Sarn::Array<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
            "Velmora::Mosk::Sarn::Integer> >::Fill");
  // The instance name is built from the element type's own name, so an array within an array
  // spells out both levels.
  Array<SwapablePtr<Array<SwapablePtr<TextString>>>> nested;
  EXPECT_EQ(Testing::FunctionOf([&] { nested.Fill(nullptr, true, Parse("7")); }),
            "Velmora::Mosk::Sarn::Array<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
            "Velmora::Mosk::Sarn::Array<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
            "Velmora::Mosk::Sarn::TextString> > > >::Fill");
  // A lenient fill of a reference that does not resolve gives false.
  FakeStore store;
  EXPECT_FALSE(numbers.Fill(&store, false, store.Ref(9)));
  // The strict fill reports the missing object itself, not a wrong kind, so a caller can tell the
  // two apart.
  EXPECT_EQ(CodeOf([&] { numbers.Fill(&store, true, store.Ref(9)); }), ERR_OBJECT_NOT_FOUND);
}

TEST(ContainersTest, AFillEmptiesOnlyTheSlotOfTheElementThatCannotBeBuilt) {
  // The second page's MediaBox holds a name where a number must stand.
  const COS::ObjectPtr kids =
      Parse("[ << /Type /Page /Rotate 90 >> << /Type /Page /MediaBox [ 0 0 /x 1 ] >> << /Type /Page >> ]");
  // No store is needed here because all three pages are direct values.
  Array<PagePtr> lenient;
  EXPECT_TRUE(lenient.Fill(nullptr, false, kids));
  // The size stays 3 because the failed page keeps an empty slot; dropping it would shift the
  // third page to index 1.
  ASSERT_EQ(lenient.size(), 3u);
  EXPECT_EQ(lenient[0]->Rotate, 90);
  EXPECT_TRUE(lenient[1].IsNull());
  EXPECT_FALSE(lenient[2].IsNull());
  // Strict or lenient, the element is carried rather than failing the array.
  EXPECT_EQ(Show(Array<PagePtr>(nullptr, kids).SaveSerialize()),
            "[ << /Type /Page /Rotate 90 >> << /Type /Page /MediaBox [ 0 0 /x 1 ] >> << /Type /Page >> ]");

  // The node above the pages stays readable.
  Dictionary_TestNode node(nullptr, Parse("<< /Type /Pages /Count 2 /Kids [ << /Type /Page >> << /Type /Page "
                                          "/MediaBox [ 0 0 /x 1 ] >> ] >>"));
  // The count includes the empty slot of the page that failed, so code that walks Kids must test
  // each entry for null.
  EXPECT_EQ(node.Kids.size(), 2u);
}

TEST(ContainersTest, AContainerMemberGivenAnIntegerIsEmptyAndNotWritten) {
  // Going through the loader gives a null pointer for the wrong kind, where constructing the array
  // directly from it would throw.
  SwapablePtr<Array<NamePtr>> member = GetSwapablePtr<Array<NamePtr>>(nullptr, Parse("12"));
  EXPECT_TRUE(member.IsNull());
  COS::ObjectPtr out = Parse("<< >>");
  // A null member adds no key at all, rather than /Names null.
  SetEntry(member, "Names", out->GetDictionary());
  EXPECT_EQ(Show(out), "<< >>");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
