// Outline roots and items: read from their PDF text and written back, the three forms of
// /Dest, and new items linked the way the document model links them.
#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionaryoutline.h"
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

using OutlinePtr = SwapablePtr<Dictionary_Outline>;

TEST(OutlineTest, ItemsReadAndWriteBackInKeyOrder) {
  const TableCase cases[] = {
      {"<< /Zz 1 /Next 5 0 R /Title (One) /Parent 4 0 R /Dest [ 3 0 R /Fit ] /Count -4 /First 6 0 R "
       "/Last 7 0 R /Prev 8 0 R /A 9 0 R /C [ 1 0.5 0 ] /F 3 >>",
       "<< /First 6 0 R /Last 7 0 R /Count -4 /Title (One) /Parent 4 0 R /Prev 8 0 R /Next 5 0 R "
       "/Dest [ 3 0 R /Fit ] /A 9 0 R /C [ 1 0.5 0 ] /F 3 /Zz 1 >>"},
      // A root keeps its /Type when it has one, and gets none otherwise.
      {"<< /Type /Outlines /Count 2 /First 6 0 R /Last 7 0 R >>",
       "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>"},
      {"<< /First 6 0 R >>", "<< /First 6 0 R >>"},
      // The three forms of /Dest; a kind none takes is kept as read.
      {"<< /Dest /Chapter1 >>", "<< /Dest /Chapter1 >>"},
      {"<< /Dest (Chapter1) >>", "<< /Dest (Chapter1) >>"},
      {"<< /Dest 10 0 R >>", "<< /Dest 10 0 R >>"},
      {"<< /Dest << /D [ 3 0 R /Fit ] >> >>", "<< /Dest << /D [ 3 0 R /Fit ] >> >>"},
      {"<< /Dest 7 >>", "<< /Dest 7 >>"},
      // F: 0 and other kinds are not written.
      {"<< /F 0 >>", "<< >>"},
      {"<< /F /Bold >>", "<< >>"},
      // Keys the class does not model are kept.
      {"<< /SE 11 0 R /Title (x) >>", "<< /Title (x) /SE 11 0 R >>"},
      // A direct child's malformed destination fails the parent.
      {"<< /First << /Title (kid) /Dest [ 3 0 R /Fit 1 ] >> >>",
       "error 20 Velmora::Mosk::Sarn::Destination::Destination"},
      {"<< /First << /Title (kid) /Dest [ 3 0 R /Fit ] >> >>",
       "<< /First << /Title (kid) /Dest [ 3 0 R /Fit ] >> >>"},
      {"[ ]", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  RunTable<Dictionary_Outline>(cases, {{10, "/Named"}});
}

TEST(OutlineTest, DestFillsTheMemberOfItsKind) {
  FakeStore store;
  store.Put(10, Parse("[ 3 0 R /XYZ ]"));
  store.Put(11, Parse("(Chapter1)"));
  struct Case {
    const char* input;
    bool destination, name, byteString;
  };
  const Case cases[] = {
      {"<< /Dest [ 3 0 R /Fit ] >>", true, false, false},
      {"<< /Dest 10 0 R >>", true, false, false},
      {"<< /Dest /Chapter1 >>", false, true, false},
      {"<< /Dest (Chapter1) >>", false, false, true},
      {"<< /Dest 11 0 R >>", false, false, true},
      {"<< /Dest << /D [ 3 0 R /Fit ] >> >>", false, false, false},
      {"<< /Dest 12 0 R >>", false, false, false},
  };
  for (const Case& c : cases) {
    Dictionary_Outline item(&store, Parse(c.input));
    EXPECT_EQ(item.Dest_Destination.IsNotNull(), c.destination) << c.input;
    EXPECT_EQ(item.Dest_Name.IsNotNull(), c.name) << c.input;
    EXPECT_EQ(item.Dest_ByteString.IsNotNull(), c.byteString) << c.input;
  }
  // Links are bound, not read.
  Dictionary_Outline item(&store, Parse("<< /Parent 4 0 R /Next 5 0 R /Count -3 >>"));
  EXPECT_FALSE(item.Parent.IsLoaded());
  EXPECT_FALSE(item.Next.IsLoaded());
  EXPECT_EQ(item.Count->Value, -3);
  EXPECT_EQ(store.loads, 0);
}

TEST(OutlineTest, ATitleThatDoesNotDecodeIsKeptAsReadAndTheItemStillReads) {
  FakeStore store;
  // UTF-16 with a byte-order mark and a language mark that never closes.
  const COS::ObjectPtr source = Parse("<< /Title <FEFF001B656E0041> /Next 5 0 R >>");
  Dictionary_Outline item(&store, source);
  EXPECT_TRUE(item.Title.IsNull());
  EXPECT_TRUE(item.Next.IsNotNull());
  const COS::ObjectPtr written = item.SaveSerialize();
  EXPECT_EQ(written->GetDictionary().Get("Title")->GetText(), source->GetDictionary().Get("Title")->GetText());
}

TEST(OutlineTest, NewItemsLinkedAndMadeIndirectWriteReferences) {
  FakeStore store;
  OutlinePtr root(new Dictionary_Outline());
  EXPECT_EQ(Show(root->SaveSerialize()), "<< >>");
  store.AddNewObject(root);
  OutlinePtr child(new Dictionary_Outline());
  child->Title = SwapablePtr<TextString>(new TextString(u"Chapter"));
  child->Parent = root;
  Destination* fit = new Destination();
  fit->PageNumber = 0;
  fit->Fit = Destination::kFit;
  child->Dest_Destination = SwapablePtr<Destination>(fit);
  const std::int64_t childNum = store.AddNewObject(child);
  root->First = child;
  root->Last = child;
  root->Count = SwapablePtr<Integer>(new Integer(1));
  const std::string ref = std::to_string(childNum) + " 0 R";
  EXPECT_EQ(Show(root->SaveSerialize()), "<< /First " + ref + " /Last " + ref + " /Count 1 >>");
  EXPECT_EQ(Show(child->SaveSerialize()),
            "<< /Title (Chapter) /Parent " + std::to_string(root.GetObjNum()) + " 0 R /Dest [ 0 /Fit ] >>");
}

TEST(OutlineTest, DirectItemsLinkedBothWaysAreRefusedInsteadOfNestingWithoutEnd) {
  OutlinePtr parent(new Dictionary_Outline());
  OutlinePtr child(new Dictionary_Outline());
  parent->First = child;
  child->Parent = parent;
  EXPECT_EQ(Testing::FunctionOf([&] { parent->SaveSerialize(); }),
            "Velmora::Mosk::Sarn::Dictionary_Outline::SaveSerialize");
  // Break the loop, or the two handles keep each other alive.
  child->Parent = OutlinePtr();
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
