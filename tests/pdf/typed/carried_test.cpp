// Values no typed member takes, and container elements that cannot be typed, are kept as
// read and written back; setting the member replaces the kept value.
#include <gtest/gtest.h>

#include "pdf/limits.h"
#include "pdf/typed/array.h"
#include "pdf/typed/array2.h"
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionary2.h"
#include "pdf/typed/dictionary3.h"
#include "pdf/typed/fixedarray2.h"
#include "pdf/typed/name.h"
#include "pdf/typed/string.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"
#include "tests/pdf/typed/testtypes.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::Dictionary_TestNest;
using Testing::Dictionary_TestNode;
using Testing::Dictionary_TestPage;
using Testing::Dictionary_TestTree;
using Testing::Dictionary_TestWide;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

using PagePtr = SwapablePtr<Dictionary_TestPage>;
using NodePtr = SwapablePtr<Dictionary_TestNode>;
using NamePtr = SwapablePtr<Name>;

template <class C>
std::string WriteBack(const char* input) {
  FakeStore store;
  store.Put(1, Parse("<< /Type /Page >>"));
  store.Put(2, Parse("(not a page)"));
  return Testing::WrittenBack<C>(store, input);
}

TEST(CarriedValueTest, AValueOfAKindNoMemberTakesIsWrittenBackAtItsKey) {
  // /Dest is modelled as a name or an array of integers; a dictionary is neither. /P
  // names a page; with the check flag a reference to a string is refused, and carried.
  EXPECT_EQ(WriteBack<Dictionary_TestWide>("<< /Count 1 /Dest << /D [ 1 0 R /Fit ] >> /P 2 0 R /Z 0 >>"),
            "<< /Type /Wide /Count 1 /P 2 0 R /Dest << /D [ 1 0 R /Fit ] >> /Z 0 >>");
  // Plain members normalise: a wrong kind is dropped.
  EXPECT_EQ(WriteBack<Dictionary_TestWide>("<< /Count 1 /Small (x) /PageMode 7 >>"), "<< /Type /Wide /Count 1 >>");
}

TEST(CarriedValueTest, SettingAMemberOfTheKeyReplacesTheKeptValue) {
  Dictionary_TestWide wide(nullptr, Parse("<< /Count 1 /Dest << /D [ ] >> >>"));
  EXPECT_TRUE(wide.DestName.IsNull());
  EXPECT_TRUE(wide.DestArray.IsNull());
  wide.DestName = GetObject<Name>(nullptr, Parse("/Chapter1"));
  EXPECT_EQ(Show(wide.SaveSerialize()), "<< /Type /Wide /Count 1 /Dest /Chapter1 >>");
  // Cleared again, the key is gone only once the kept value is dropped too.
  wide.DestName = NamePtr();
  wide.GetUnmodelledKeys().DropCarried("Dest");
  EXPECT_EQ(Show(wide.SaveSerialize()), "<< /Type /Wide /Count 1 >>");
}

TEST(CarriedValueTest, ContainerElementsThatFailToBuildAreKeptInTheirPlace) {
  // Dictionary_TestNode requires /Count: a direct node without it fails to build.
  struct Case {
    std::string written;
    std::string expected;
  };
  const Case cases[] = {
      {WriteBack<Array<NodePtr>>("[ << /Type /Pages /Kids [ ] >> << /Type /Pages /Count 0 >> 5 ]"),
       "[ << /Type /Pages /Kids [ ] >> << /Type /Pages /Kids [ ] /Count 0 >> null ]"},
      {WriteBack<Array2<NodePtr, NamePtr>>("[ << /Type /Pages >> /N 4 ]"), "[ << /Type /Pages >> /N null ]"},
      {WriteBack<FixedArray2<SwapablePtr<String>, NodePtr>>("[ (a) << /Type /Pages >> (b) 3 ]"),
       "[ (a) << /Type /Pages >> ]"},
      {WriteBack<Dictionary<NodePtr>>("<< /B << /Type /Pages >> /A 7 /C << /Type /Pages /Count 2 >> >>"),
       "<< /B << /Type /Pages >> /C << /Type /Pages /Kids [ ] /Count 2 >> >>"},
      {WriteBack<Dictionary2<PagePtr, NodePtr>>("<< /X << /Type /Pages >> /Y 1 0 R >>"),
       "<< /Y 1 0 R /X << /Type /Pages >> >>"},
      {WriteBack<Dictionary3<PagePtr, NamePtr, NodePtr>>("<< /X << /Type /Pages >> >>"),
       "<< /X << /Type /Pages >> >>"},
      // A holder whose container member holds a failing element still reads.
      {WriteBack<Dictionary_TestNode>("<< /Type /Pages /Count 1 /Kids [ << /Type /Page /MediaBox [ 0 0 (x) 1 ] >> ] >>"),
       "<< /Type /Pages /Kids [ << /Type /Page /MediaBox [ 0 0 (x) 1 ] >> ] /Count 1 >>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(CarriedValueTest, TheTypedViewShowsAnEmptySlotAndASetSlotWritesItsValue) {
  Array<NodePtr> nodes(nullptr, Parse("[ << /Type /Pages >> ]"));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_TRUE(nodes[0].IsNull());
  nodes[0] = GetSwapablePtr<Dictionary_TestNode>(nullptr, Parse("<< /Type /Pages /Count 0 >>"));
  EXPECT_EQ(Show(nodes.SaveSerialize()), "[ << /Type /Pages /Kids [ ] /Count 0 >> ]");

  Dictionary<NodePtr> map(nullptr, Parse("<< /A << /Type /Pages >> >>"));
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.IsEmpty());
}

TEST(CarriedValueTest, ATreePairWithARefusedValueIsWrittenBackAsRead) {
  FakeStore store;
  store.Put(1, Parse("<< /Type /Page >>"));
  store.Put(2, Parse("<< /Type /Catalog >>"));
  Dictionary_TestTree tree(&store, Parse("<< /Names [ (a) 1 0 R (b) 2 0 R (c) 9 0 R (d) (text) ] >>"));
  ASSERT_EQ(tree.Names.size(), 4u);
  EXPECT_FALSE(tree.Names[0].second.IsNull());
  EXPECT_TRUE(tree.Names[1].second.IsNull());
  EXPECT_EQ(Show(tree.SaveSerialize()), "<< /Names [ (a) 1 0 R (b) 2 0 R (c) 9 0 R (d) (text) ] >>");
}

TEST(CarriedValueTest, DirectValuesNestedToTheParserLimitBuildWithoutExhaustingTheStack) {
  COS::ObjectPtr value = Parse("<< /Depth 0 >>");
  for (int depth = 1; depth < Limits::kMaxNestingDepth; ++depth) {
    COS::ObjectPtr outer = Parse("<< >>");
    outer->GetDictionary().Set("Depth", COS::Object::NewInteger(depth));
    outer->GetDictionary().Set("Child", value);
    value = outer;
  }
  try {
    Dictionary_TestNest nest(nullptr, value);
    int depth = 1;
    for (const Dictionary_TestNest* level = &nest; level->Child.IsNotNull(); level = level->Child.operator->())
      ++depth;
    EXPECT_EQ(depth, Limits::kMaxNestingDepth);
    EXPECT_TRUE(nest.SaveSerialize()->IsDictionary());
  } catch (const Error& e) {
    EXPECT_NE(e.GetCode(), ERR_SUCCESS);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
