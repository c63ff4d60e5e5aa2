// The name dictionary and its name trees, transitions, navigation nodes and slideshows,
// each read from its PDF text and written back (or refused with its error).
#include "pdf/typed/navigation/dictionaryname.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/typed/dictionarynametreenode.h"
#include "pdf/typed/navigation/dictionarynavigationnode.h"
#include "pdf/typed/navigation/dictionaryslideshow.h"
#include "pdf/typed/navigation/dictionarytransition.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::Show;
using Testing::TableCase;

using FileTree = Dictionary_Name::FilespecTree;
using DestTree = Dictionary_Name::DestinationTree;

TEST(NameDictionaryTest, TreesAreReadAndWrittenInTheirOrderKeepingEverythingElse) {
  const std::string appearance =
      std::string("error 20 ") + Dictionary_Name::AppearanceTree::GetTypeName() + "::Dictionary_NameTreeNode";
  EXPECT_EQ(
      appearance,
      "error 20 Velmora::Mosk::Sarn::Dictionary_NameTreeNode<class Velmora::Mosk::Sarn::Memory::SwapablePtr<"
      "class Velmora::Mosk::Sarn::Stream_XObject_Form> >::Dictionary_NameTreeNode");
  const TableCase cases[] = {
      // The ten trees in their order; both web-capture trees are written.
      {"<< /Renditions 1 0 R /URLS 2 0 R /IDS 3 0 R /EmbeddedFiles 4 0 R /Templates 5 0 R /Pages 6 0 R "
       "/JavaScript 7 0 R /AP 8 0 R /AlternatePresentations 9 0 R /Dests 10 0 R >>",
       "<< /Dests 10 0 R /AP 8 0 R /JavaScript 7 0 R /Pages 6 0 R /Templates 5 0 R /IDS 3 0 R /URLS 2 0 R "
       "/EmbeddedFiles 4 0 R /AlternatePresentations 9 0 R /Renditions 1 0 R >>"},
      {"<< /EmbeddedFiles << /Names [ (a.txt) 4 0 R ] >> >>",
       "<< /EmbeddedFiles << /Names [ (a.txt) 4 0 R ] >> >>"},
      // Keys outside the ten are kept after them.
      {"<< /XFAImages 6 0 R /EmbeddedFiles 4 0 R /ZZ_Private [ 1 ] >>",
       "<< /EmbeddedFiles 4 0 R /XFAImages 6 0 R /ZZ_Private [ 1 ] >>"},
      // A tree key holding no tree keeps its value as read.
      {"<< /Dests /Foo /AP 3 /IDS [ ] >>", "<< /Dests /Foo /AP 3 /IDS [ ] >>"},
      // A directly held tree reads as one by reference does: a pair with a key that is not
      // a string, or a lone last key, is carried in its node; a tree that fails to build
      // is carried as read, and the other trees stay.
      {"<< /AP << /Names [ (a) 1 0 R (b) ] >> >>", "<< /AP << /Names [ (a) 1 0 R (b) ] >> >>"},
      {"<< /Dests << /Names [ (t) 14 0 R /top 14 0 R ] >> >>",
       "<< /Dests << /Names [ (t) 14 0 R /top 14 0 R ] >> >>"},
      {"<< /EmbeddedFiles << /Names [ (a.txt) 4 0 R ] >> /AP << /Kids 5 >> >>",
       "<< /AP << /Kids 5 >> /EmbeddedFiles << /Names [ (a.txt) 4 0 R ] >> >>"},
      // A pair whose value cannot be typed is carried: an appearance that is no stream, a
      // destination that is a name, a script that is no action.
      {"<< /AP << /Names [ (a) << /Type /XObject >> (b) 8 0 R ] >> >>",
       "<< /AP << /Names [ (a) << /Type /XObject >> (b) 8 0 R ] >> >>"},
      {"<< /Dests << /Names [ (x) /Elsewhere (y) [ 10 0 R /Fit ] (z) << /D [ 10 0 R /FitH 500 ] >> ] >> >>",
       "<< /Dests << /Names [ (x) /Elsewhere (y) [ 10 0 R /Fit ] (z) << /D [ 10 0 R /FitH 500 ] >> ] >> >>"},
      {"<< /JavaScript << /Names [ (s) << /Type /Annot >> (t) << /S /JavaScript /JS (1) >> ] >> >>",
       "<< /JavaScript << /Names [ (s) << /Type /Annot >> (t) << /Type /Action /S /JavaScript /JS (1) >> ] >> >>"},
      {"5", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  RunTable<Dictionary_Name>(cases, {{10, "<< /Type /Page >>"}});
  EXPECT_EQ(Show(Dictionary_Name().SaveSerialize()), "<< >>");
}

TEST(NameDictionaryTest, TreesByReferenceAreReadOnFirstUse) {
  FakeStore store;
  store.Put(4, Parse("<< /Names [ (a.txt) (a.txt) ] >>"));
  Dictionary_Name names(&store, Parse("<< /EmbeddedFiles 4 0 R /Dests 9 0 R >>"));
  EXPECT_EQ(store.loads, 0);
  ASSERT_TRUE(names.EmbeddedFiles.IsNotNull());
  ASSERT_EQ(names.EmbeddedFiles->Names.size(), 1u);
  EXPECT_TRUE(names.EmbeddedFiles->Names[0].second->IsWrittenShort());
  EXPECT_EQ(Show(names.SaveSerialize()), "<< /Dests 9 0 R /EmbeddedFiles 4 0 R >>");
}

TEST(NameTreeTest, NodesReadAndWriteBackOrFail) {
  const std::string name = std::string(FileTree::GetTypeName()) + "::Dictionary_NameTreeNode";
  const std::string syntax = "error 20 " + name;
  const TableCase cases[] = {
      {"<< /Limits [ (a) (c) ] /Names [ (a) 4 0 R (c) (short.txt) ] >>",
       "<< /Names [ (a) 4 0 R (c) (short.txt) ] /Limits [ (a) (c) ] >>"},
      // Neither order nor repetition of keys is checked; Kids and Names may stand together.
      {"<< /X 1 /Names [ (b) 4 0 R (a) 4 0 R (a) 4 0 R ] /Kids [ 5 0 R ] >>",
       "<< /Kids [ 5 0 R ] /Names [ (b) 4 0 R (a) 4 0 R (a) 4 0 R ] /X 1 >>"},
      // A kid that is no node and a value that is no file dictionary are kept as read.
      {"<< /Kids [ 5 0 R 7 ] >>", "<< /Kids [ 5 0 R 7 ] >>"},
      {"<< /Names [ (n) 42 (m) << /Type /Foo >> ] >>", "<< /Names [ (n) 42 (m) << /Type /Foo >> ] >>"},
      // Keys, Names and Limits through references.
      {"<< /Names 8 0 R /Limits [ 6 0 R (z) ] >>", "<< /Names [ (k) 4 0 R ] /Limits [ (k) (z) ] >>"},
      {"<< /Names [ 6 0 R 4 0 R ] >>", "<< /Names [ (k) 4 0 R ] >>"},
      // Pairs whose key is not a string, and a lone last element, are kept in their place.
      {"<< /Names [ (a) ] >>", "<< /Names [ (a) ] >>"},
      {"<< /Names [ /a 4 0 R ] >>", "<< /Names [ /a 4 0 R ] >>"},
      {"<< /Names [ 7 0 R 4 0 R ] >>", "<< /Names [ 7 0 R 4 0 R ] >>"},
      {"<< /Names [ 9 0 R 4 0 R ] >>", "<< /Names [ 9 0 R 4 0 R ] >>"},
      {"<< /Names [ (a) 4 0 R 12 null (b) 5 0 R (c) ] >>",
       "<< /Names [ (a) 4 0 R 12 null (b) 5 0 R (c) ] >>"},
      {"<< /Kids 5 >>", syntax.c_str()},
      {"<< /Names << >> >>", syntax.c_str()},
      {"<< /Limits [ (a) ] >>", syntax.c_str()},
      {"<< /Limits [ (a) 1 ] >>", syntax.c_str()},
  };
  RunTable<FileTree>(cases, {{6, "(k)"}, {7, "7"}, {8, "[ 6 0 R 4 0 R ]"}});
}

// A million pairs keyed by names, and a lone last key: each is carried in its place, in one
// pass over the array.
TEST(NameTreeTest, AMillionBadPairsAreCarriedInOnePass) {
  COS::ObjectPtr names = COS::Object::NewArray();
  constexpr std::uint32_t kPairs = 1000000;
  names->GetArray().Reserve(2 * kPairs + 1);
  const COS::ObjectPtr key = COS::Object::NewName("k");
  const COS::ObjectPtr value = COS::Object::NewInteger(1);
  for (std::uint32_t i = 0; i < kPairs; ++i) {
    names->GetArray().PushBack(key);
    names->GetArray().PushBack(value);
  }
  names->GetArray().PushBack(COS::Object::NewString(Mosk::String("lone")));
  COS::ObjectPtr node = COS::Object::NewDictionary();
  node->GetDictionary().Set("Names", names);
  FakeStore store;
  FileTree tree(&store, node);
  ASSERT_EQ(tree.Names.size(), kPairs + 1);
  EXPECT_TRUE(tree.Names.front().IsMalformed() && tree.Names.back().IsMalformed());
  EXPECT_EQ(tree.SaveSerialize()->GetDictionary().Get("Names")->GetArray().GetCount(), 2 * kPairs + 1);
}

TEST(NameTreeTest, WritingAnEmptyPairOrBadLimitsIsAnInconsistency) {
  const std::string name = std::string(FileTree::GetTypeName()) + "::SaveSerialize";
  FileTree tree;
  tree.Names.push_back({Mosk::String("a"), SwapablePtr<Dictionary_Filespec>(), nullptr});
  EXPECT_EQ(Testing::FunctionOf([&] { tree.SaveSerialize(); }), name);
  EXPECT_EQ(Testing::CodeOf([&] { tree.SaveSerialize(); }), ERR_INCONSISTENCY);
  tree.Names.clear();
  tree.Limits = {Mosk::String("a"), Mosk::String("b"), Mosk::String("c")};
  EXPECT_EQ(Testing::CodeOf([&] { tree.SaveSerialize(); }), ERR_INCONSISTENCY);
}

TEST(NameTreeTest, ACarriedPairStaysWithItsKeyWhenPairsAreAddedAndRemoved) {
  FakeStore store;
  FileTree tree(&store, Parse("<< /Names [ (a) 4 0 R (b) 42 (c) 5 0 R ] >>"));
  ASSERT_EQ(tree.Names.size(), 3u);
  EXPECT_TRUE(tree.Names[1].second.IsNull());
  tree.Names.erase(tree.Names.begin());
  tree.Names.insert(
      tree.Names.begin(),
      {Mosk::String("0"), GetSwapablePtr<Dictionary_Filespec>(&store, Parse("(new)")), nullptr});
  EXPECT_EQ(Show(tree.SaveSerialize()), "<< /Names [ (0) (new) (b) 42 (c) 5 0 R ] >>");
}

TEST(NameTreeTest, DestinationValuesFillTheSideOfTheirKind) {
  EXPECT_STREQ(
      DestTree::GetTypeName(),
      "Velmora::Mosk::Sarn::Dictionary_NameTreeNode2<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
      "Velmora::Mosk::Sarn::Destination>,class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
      "Velmora::Mosk::Sarn::Dictionary_Destination> >");
  FakeStore store;
  store.Put(1, Parse("<< /Type /Page >>"));
  store.Put(5, Parse("[ 1 0 R /FitH 500 ]"));
  store.Put(6, Parse("<< /D [ 1 0 R /Fit ] >>"));
  store.Put(7, Parse("/NoDestination"));
  const char* text =
      "<< /Names [ (a) [ 1 0 R /Fit ] (b) << /D [ 1 0 R /FitV 7 ] >> (c) 5 0 R (d) 6 0 R (e) 7 0 R (f) 9 0 R "
      "(g) (string) ] /Limits [ (a) (g) ] >>";
  DestTree tree(&store, Parse(text));
  ASSERT_EQ(tree.Names.size(), 7u);
  const char* sides = "1212000";
  for (std::size_t i = 0; i < tree.Names.size(); ++i) {
    const auto& pair = tree.Names[i];
    const char side = pair.second.IsNotNull() ? '1' : pair.second2.IsNotNull() ? '2' : '0';
    EXPECT_EQ(side, sides[i]) << pair.first;
    EXPECT_EQ(pair.carried != nullptr, side == '0') << pair.first;
  }
  EXPECT_EQ(tree.Names[2].second->Fit, Destination::kFitH);
  EXPECT_EQ(Show(tree.SaveSerialize()), text);
  // A pair emptied by its user has nothing to write.
  tree.Names[0].second = SwapablePtr<Destination>();
  EXPECT_EQ(Testing::CodeOf([&] { tree.SaveSerialize(); }), ERR_INCONSISTENCY);
}

TEST(TransitionTest, EntriesAreKeptAsReadInTheirOrder) {
  const TableCase cases[] = {
      {"<< /S /Dissolve >>", "<< /S /Dissolve >>"},
      {"<< /Type /Foo /S /Wipe /D 1.5 /Di 270 >>", "<< /Type /Foo /S /Wipe /D 1.5 /Di 270 >>"},
      {"<< /B false /SS 1 /Di /None /M /O /Dm /V /D 1 /S /Split /Type /Trans >>",
       "<< /Type /Trans /S /Split /D 1 /Dm /V /M /O /Di /None /SS 1 /B false >>"},
      {"<< /S /Fly /Di /None /SS 1.5 /B true >>", "<< /S /Fly /Di /None /SS 1.5 /B true >>"},
      {"<< /Di 7 0 R /S /Push >>", "<< /S /Push /Di 7 0 R >>"},
      // Values of another kind are kept as read.
      {"<< /Dm 3 /S /Split /Di (up) >>", "<< /S /Split /Dm 3 /Di (up) >>"},
      {"[ ]", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  RunTable<Dictionary_Transition>(cases, {{7, "315"}});
  FakeStore store;
  store.Put(7, Parse("315"));
  store.Put(8, Parse("/None"));
  Dictionary_Transition number(&store, Parse("<< /Di 7 0 R >>"));
  EXPECT_TRUE(number.Di_Number.IsNotNull() && number.Di_Name.IsNull());
  Dictionary_Transition name(&store, Parse("<< /Di 8 0 R >>"));
  EXPECT_TRUE(name.Di_Number.IsNull() && name.Di_Name.IsNotNull());
}

TEST(NavigationNodeTest, NodesKeepTheirActionsAndLinksWithoutLoadingThem) {
  const TableCase cases[] = {
      {"<< /Dur 3 /PA << /S /Named /N /PrevPage >> /Next 6 0 R /NA 5 0 R /Type /NavNode >>",
       "<< /Type /NavNode /Next 6 0 R /Dur 3 /PA << /S /Named /N /PrevPage >> /NA 5 0 R >>"},
      {"<< /Type /Foo /Prev << /Type /NavNode >> >>", "<< /Type /Foo /Prev << /Type /NavNode >> >>"},
  };
  RunTable<Dictionary_NavigationNode>(cases);
  // A node whose Next names itself, and two nodes linked both ways, build at once.
  FakeStore store;
  store.Put(6, Parse("<< /Type /NavNode /Next 6 0 R >>"));
  store.Put(7, Parse("<< /Next 8 0 R >>"));
  store.Put(8, Parse("<< /Prev 7 0 R >>"));
  SwapablePtr<Dictionary_NavigationNode> self =
      GetSwapablePtr<Dictionary_NavigationNode>(&store, store.Ref(6));
  EXPECT_EQ(Show(self->SaveSerialize()), "<< /Type /NavNode /Next 6 0 R >>");
  SwapablePtr<Dictionary_NavigationNode> first =
      GetSwapablePtr<Dictionary_NavigationNode>(&store, store.Ref(7));
  EXPECT_EQ(first->Next->Prev.GetObjNum(), 7);
  EXPECT_EQ(Show(first->Next->SaveSerialize()), "<< /Prev 7 0 R >>");
  // The checking form binds a reference only to a dictionary.
  store.Put(9, Parse("9"));
  EXPECT_TRUE(GetSwapablePtr<Dictionary_NavigationNode>(&store, store.Ref(9), true).IsNull());
  EXPECT_FALSE(GetSwapablePtr<Dictionary_NavigationNode>(&store, store.Ref(9), false).IsNull());
}

TEST(SlideshowTest, ResourcesAreKeptAfterTheModelledKeys) {
  const TableCase cases[] = {
      {"<< /Resources << /Names [ (a) 3 0 R ] >> /StartResource (a) /Subtype /Embedded /Type /SlideShow >>",
       "<< /Type /SlideShow /Subtype /Embedded /StartResource (a) /Resources << /Names [ (a) 3 0 R ] >> >>"},
      {"<< /StartResource /a >>", "<< /StartResource /a >>"},
  };
  RunTable<Dictionary_Slideshow>(cases);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
