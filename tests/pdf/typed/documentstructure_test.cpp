// The typed classes of the document structure: page tree nodes, form fields, the
// interactive form, number trees and the catalog, each read from its PDF text and written
// back (or refused with its error).
#include <gtest/gtest.h>

#include <set>

#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarynumbertreenode.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::TableCase;


TEST(PageTreeNodeTest, NodesReadAndWriteBackOrFailAsTheirKeysSay) {
  const TableCase cases[] = {
      // Keys in order, unknown keys after them; a node and a page kid, a null and a
      // number written back as null; Parent bound without being fetched (9 is missing).
      {"<< /Zz 1 /Rotate 90 /Count 7 /Kids [ 4 0 R 5 0 R null 7 ] /Parent 9 0 R /Type /Pages >>",
       "<< /Type /Pages /Parent 9 0 R /Kids [ 4 0 R 5 0 R null null ] /Count 7 /Rotate 90 /Zz 1 >>"},
      // Kids through a reference is read as the array it names.
      {"<< /Type /Pages /Kids 6 0 R /Count 1 >>", "<< /Type /Pages /Kids [ 5 0 R ] /Count 1 >>"},
      {"<< /Type /Page /Kids [ ] /Count 0 >>", "error 5 Velmora::Mosk::Sarn::Dictionary_PageTreeNode::Dictionary_PageTreeNode"},
      {"<< /Type /Pages /Count 1 >>", "error 21 Velmora::Mosk::Sarn::Dictionary_PageTreeNode::Dictionary_PageTreeNode"},
      {"<< /Type /Pages /Kids [ ] >>", "error 21 Velmora::Mosk::Sarn::Dictionary_PageTreeNode::Dictionary_PageTreeNode"},
      {"<< /Type /Pages /Kids [ ] /Count (7) >>", "error 20 Velmora::Mosk::Sarn::GetInteger"},
      {"<< /Type /Pages /Kids 3 /Count 0 >>",
       "error 20 Velmora::Mosk::Sarn::Array2<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
       "Velmora::Mosk::Sarn::Dictionary_PageTreeNode>,class "
       "Velmora::Mosk::Sarn::Memory::SwapablePtr<class Velmora::Mosk::Sarn::Dictionary_Page> >::Fill"},
  };
  RunTable<Dictionary_PageTreeNode>(
      cases, {{4, "<< /Type /Pages /Kids [ ] /Count 0 >>"}, {5, "<< /Type /Page >>"}, {6, "[ 5 0 R ]"}});
}

TEST(PageTreeNodeTest, KidsAreClassifiedAndParentIsLeftUnloaded) {
  FakeStore store;
  store.Put(4, Parse("<< /Type /Pages /Kids [ ] /Count 0 >>"));
  store.Put(5, Parse("<< /Type /Page >>"));
  Dictionary_PageTreeNode node(&store, Parse("<< /Type /Pages /Parent 4 0 R /Kids [ 4 0 R 5 0 R 8 ] /Count 1 >>"));
  ASSERT_EQ(node.Kids.size(), 3u);
  EXPECT_TRUE(node.Kids[0].first.IsNotNull() && node.Kids[0].second.IsNull());
  EXPECT_TRUE(node.Kids[1].first.IsNull() && node.Kids[1].second.IsNotNull());
  EXPECT_TRUE(node.Kids[2].first.IsNull() && node.Kids[2].second.IsNull());
  EXPECT_FALSE(node.Parent.IsLoaded());
  EXPECT_FALSE(node.Kids[0].first.IsLoaded());
  EXPECT_EQ(node.Count, 1u);
}

TEST(FormFieldTest, FieldsAndMergedWidgetsReadAndWriteBackOrFail) {
  const TableCase cases[] = {
      // A pure field: field keys in order, no Type, unknown keys after.
      {"<< /V (hello) /Zz 1 /T (name) /FT /Tx >>", "<< /FT /Tx /T (name) /V (hello) /Zz 1 >>"},
      // A merged field and widget: Type and Subtype before the widget keys; Border and C
      // are kept after them.
      {"<< /C [ 1 0 0 ] /Border [ 0 0 1 ] /F 4 /AS /Off /Subtype /Widget /V /Off /T (cb) /FT /Btn /Rect [ 0 0 10 10 ] >>",
       "<< /FT /Btn /T (cb) /V /Off /Type /Annot /Subtype /Widget /Rect [ 0 0 10 10 ] /F 4 /AS /Off "
       "/C [ 1 0 0 ] /Border [ 0 0 1 ] >>"},
      {"<< /Subtype /Widget /F 0 >>", "<< /Type /Annot /Subtype /Widget >>"},
      {"<< /Subtype /Link >>", "error 20 " "Velmora::Mosk::Sarn::Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field"},
      {"<< /Type /Foo /Subtype /Widget >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      // Kids: a non-empty direct array whose first element the store can fetch.
      {"<< /FT /Tx /Kids [ 3 0 R ] /T (p) >>", "<< /FT /Tx /Kids [ 3 0 R ] /T (p) >>"},
      {"<< /FT /Tx /Kids [ ] >>", "error 20 " "Velmora::Mosk::Sarn::Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field"},
      {"<< /FT /Tx /Kids 4 0 R >>", "error 20 " "Velmora::Mosk::Sarn::Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field"},
      {"<< /FT /Tx /Kids [ << /T (a) >> ] >>", "error 8 FakeStore::GetCOSObject"},
      {"<< /FT /Xx >>", "error 20 " "Velmora::Mosk::Sarn::Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field"},
      {"<< /FT (Tx) >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      // V and DV in each form; a kind no member takes is carried.
      {"<< /FT /Ch /DV /b /V [ (a) (b) ] >>", "<< /FT /Ch /V [ (a) (b) ] /DV /b >>"},
      {"<< /FT /Sig /V 6 0 R >>", "<< /FT /Sig /V 6 0 R >>"},
      {"<< /FT /Tx /V 5 >>", "<< /FT /Tx /V 5 >>"},
      {"<< /FT /Ch /Opt [ (a) [ (b) (B) ] ] /I [ 0 ] >>", "<< /FT /Ch /Opt [ (a) [ (b) (B) ] ] /I [ 0 ] >>"},
      // M as a date and as other text: written once.
      {"<< /Subtype /Widget /M (D:20240101120000Z) >>", "<< /Type /Annot /Subtype /Widget /M (D:20240101120000Z) >>"},
      {"<< /Subtype /Widget /M (yesterday) >>", "<< /Type /Annot /Subtype /Widget /M (yesterday) >>"},
      // An M that reads neither way (a UTF-16 string cut short) is carried as read.
      {"<< /FT /Tx /M <FEFF414240> /T (f) >>", "<< /FT /Tx /T (f) /M (\xFE\xFF" "AB@) >>"},
      // The library's template key, with the widget keys only.
      {"<< /Subtype /Widget /VelmAPTemplate /LightGray >>",
       "<< /Type /Annot /Subtype /Widget /VelmAPTemplate /LightGray >>"},
      {"<< /Subtype /Widget /VelmAPTemplate (Gray) >>", "<< /Type /Annot /Subtype /Widget /VelmAPTemplate /Gray >>"},
  };
  RunTable<Dictionary_InteractiveForm_Field>(
      cases, {{3, "<< /T (kid) >>"}, {4, "[ 3 0 R ]"}, {6, "<< /Type /Sig /Filter /Adobe.PPKLite >>"}});
}

TEST(FormFieldTest, MembersTellTheKindsOfOneKeyApart) {
  FakeStore store;
  Dictionary_InteractiveForm_Field date(&store, Parse("<< /Subtype /Widget /M (D:20240101120000Z) >>"));
  EXPECT_TRUE(date.M_Date.IsNotNull());
  EXPECT_TRUE(date.M_TextString.IsNotNull());
  EXPECT_EQ(date.HasWidget, 1);
  EXPECT_EQ(date.VelmAPTemplate, 0);
  Dictionary_InteractiveForm_Field text(&store, Parse("<< /M (yesterday) /V /On /Subtype /Widget >>"));
  EXPECT_TRUE(text.M_Date.IsNull());
  EXPECT_TRUE(text.M_TextString.IsNotNull());
  EXPECT_TRUE(text.V_Name.IsNotNull() && text.V_TextString.IsNull() && text.V_Array.IsNull());
  Dictionary_InteractiveForm_Field pure(&store, Parse("<< /FT /Tx /Rect [ 0 0 1 1 ] >>"));
  EXPECT_EQ(pure.HasWidget, 0);
  EXPECT_EQ(pure.FT, Dictionary_InteractiveForm_Field::kText);
  EXPECT_TRUE(pure.Rect.IsNull());
  EXPECT_EQ(Dictionary_InteractiveForm_Field().VelmAPTemplate, Dictionary_InteractiveForm_Field::kGray);
}

// A store that records every object it is asked for, read or checked.
class RecordingStore : public FakeStore {
 public:
  COS::ObjectPtr LoadCOSObject(std::int64_t objNum, std::uint16_t genNum, bool fromSwapStore) override {
    asked.insert(objNum);
    return FakeStore::LoadCOSObject(objNum, genNum, fromSwapStore);
  }
  Error GetCOSObject(const COS::ObjectPtr& reference, COS::ObjectPtr& value) override {
    if (reference && reference->IsReference()) asked.insert(reference->GetObjectNumber());
    return FakeStore::GetCOSObject(reference, value);
  }
  std::set<std::int64_t> asked;
};

TEST(FormFieldTest, LoadingAFieldNeverFetchesItsParent) {
  RecordingStore store;
  // The parents: 9 is no field at all, 10 is missing from the file; 11 is a kid.
  store.Put(9, Parse("(not a field)"));
  store.Put(11, Parse("<< /T (kid) /Parent 5 0 R >>"));
  store.Put(5, Parse("<< /FT /Tx /T (a) /Parent 9 0 R /Kids [ 11 0 R ] >>"));
  store.Put(6, Parse("<< /FT /Btn /T (b) /Parent 10 0 R /Subtype /Widget /Rect [ 0 0 1 1 ] >>"));
  for (const std::int64_t objNum : {5, 6}) {
    SCOPED_TRACE(objNum);
    store.asked.clear();
    const SwapablePtr<Dictionary_InteractiveForm_Field> field =
        store.Get<Dictionary_InteractiveForm_Field>(objNum);
    ASSERT_TRUE(field->Parent.IsNotNull());
    EXPECT_EQ(field->Parent.GetObjNum(), objNum == 5 ? 9 : 10);
    EXPECT_FALSE(field->Parent.IsLoaded());
    // The field itself, and for 5 the first kid (its Kids are checked to be an array of
    // fields), and nothing else.
    const std::set<std::int64_t> expected =
        objNum == 5 ? std::set<std::int64_t>{5, 11} : std::set<std::int64_t>{6};
    EXPECT_EQ(store.asked, expected);
    // Fetched on demand, the parent fails.
    EXPECT_NE(Testing::CodeOf([&] { (void)field->Parent->T; }), 0);
  }
}

TEST(InteractiveFormTest, FormsReadAndWriteBackOrFail) {
  const TableCase cases[] = {
      {"<< /Fields [ 3 0 R 7 ] >>", "<< /Fields [ 3 0 R null ] >>"},
      {"<< /Fields 5 >>",
       "error 20 Velmora::Mosk::Sarn::Array<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
       "Velmora::Mosk::Sarn::Dictionary_InteractiveForm_Field> >::Fill"},
      {"<< /SigFlags 0 /NeedAppearances false /Fields [ ] >>", "<< /Fields [ ] >>"},
      {"<< /SigFlags 3 /NeedAppearances true /Fields [ ] /DA (/Helv 0 Tf 0 g) /Q 1 >>",
       "<< /Fields [ ] /NeedAppearances true /SigFlags 3 /DA (/Helv 0 Tf 0 g) /Q 1 >>"},
      {"<< /DR << /Font << >> >> >>", "<< /Fields [ ] /DR << >> >>"},
      // XFA as a stream, as pairs (a pair without a stream is dropped; an odd element too).
      {"<< /Fields [ ] /XFA 8 0 R >>", "<< /Fields [ ] /XFA 8 0 R >>"},
      {"<< /Fields [ ] /XFA [ (form) 5 (x) ] >>", "<< /Fields [ ] /XFA [ ] >>"},
      {"<< /Fields [ ] /XFA [ ] >>", "<< /Fields [ ] /XFA [ ] >>"},
      // A key the form does not model is kept.
      {"<< /Type /AcroForm /Fields [ ] >>", "<< /Fields [ ] /Type /AcroForm >>"},
  };
  RunTable<Dictionary_InteractiveForm>(cases, {{3, "<< /FT /Tx >>"}, {5, "(no stream)"}});
}

TEST(InteractiveFormTest, XFAFillsOneMemberByItsKind) {
  FakeStore store;
  COS::ObjectPtr stream = COS::Object::NewStream(Mosk::String("<xdp/>"));
  store.Put(8, stream);
  Dictionary_InteractiveForm asStream(&store, Parse("<< /XFA 8 0 R >>"));
  EXPECT_TRUE(asStream.XFA_Stream.IsNotNull());
  EXPECT_TRUE(asStream.XFA_Packets.IsNull());
  Dictionary_InteractiveForm asPairs(&store, Parse("<< /XFA [ (a) 8 0 R ] >>"));
  EXPECT_TRUE(asPairs.XFA_Stream.IsNull());
  ASSERT_TRUE(asPairs.XFA_Packets.IsNotNull());
  EXPECT_EQ(asPairs.XFA_Packets->size(), 1u);
}

TEST(NumberTreeTest, NodesReadAndWriteBackOrFail) {
  using Tree = Dictionary_NumberTreeNode<SwapablePtr<Dictionary_PageLabel>>;
  const std::string name = std::string(Tree::GetTypeName()) + "::Dictionary_NumberTreeNode";
  EXPECT_EQ(name,
            "Velmora::Mosk::Sarn::Dictionary_NumberTreeNode<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
            "Velmora::Mosk::Sarn::Dictionary_PageLabel> >::Dictionary_NumberTreeNode");
  const std::string syntax = "error 20 " + name;  // outlives the cases below
  const TableCase cases[] = {
      {"<< /Nums [ 0 << /S /r >> 3.0 << /S /D /P (A-) /St 5 >> ] >>",
       "<< /Nums [ 0 << /Type /PageLabel /S /r >> 3 << /Type /PageLabel /S /D /P (A-) /St 5 >> ] >>"},
      {"<< /Nums [ 0 << /S /D >> 5 ] >>", "<< /Nums [ 0 << /Type /PageLabel /S /D >> ] >>"},
      {"<< /Limits [ 0 10 ] /Kids [ 4 0 R ] >>", "<< /Kids [ 4 0 R ] /Limits [ 0 10 ] >>"},
      // A value that is not a label is kept as read, and the node still saves.
      {"<< /Nums [ 0 7 2 << /S /A >> ] >>", "<< /Nums [ 0 7 2 << /Type /PageLabel /S /A >> ] >>"},
      {"<< /Nums [ 0 << /Type /Label /S /A >> ] >>", "<< /Nums [ 0 << /Type /Label /S /A >> ] >>"},
      {"<< /Nums [ (a) << >> ] >>", syntax.c_str()},
      {"<< /Limits [ 0 ] >>", syntax.c_str()},
      {"<< /Nums 9 >>", syntax.c_str()},
  };
  RunTable<Tree>(cases);
}

TEST(CatalogTest, CatalogsReadAndWriteBackLosingNothing) {
  const TableCase cases[] = {
      {"<< /Pages 2 0 R /Type /Catalog >>", "<< /Type /Catalog /Pages 2 0 R >>"},
      {"<< /Version /1.5 /Pages 2 0 R /Type /Catalog >>", "<< /Type /Catalog /Version /1.5 /Pages 2 0 R >>"},
      {"<< /Pages 2 0 R >>", "error 21 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Type /Pages /Pages 2 0 R >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Type /Catalog >>", "error 19 Velmora::Mosk::Sarn::Dictionary_Catalog::Dictionary_Catalog"},
      // Private keys, /Extensions and /AF are kept after the modelled ones.
      {"<< /Extensions << /ADBE << /BaseVersion /1.7 >> >> /XYZ_Private 1 /Type /Catalog /AF [ 8 0 R ] "
       "/Pages 2 0 R /Lang (en) >>",
       "<< /Type /Catalog /Pages 2 0 R /Lang (en) /Extensions << /ADBE << /BaseVersion /1.7 >> >> /XYZ_Private 1 "
       "/AF [ 8 0 R ] >>"},
      {"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /PageLayout /TwoPageRight >>",
       "<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoPageRight /PageMode /UseOutlines >>"},
      // OpenAction: an array, an action, another dictionary (kept as read).
      {"<< /Type /Catalog /Pages 2 0 R /OpenAction [ 2 0 R /Fit ] >>",
       "<< /Type /Catalog /Pages 2 0 R /OpenAction [ 2 0 R /Fit ] >>"},
      {"<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R >>", "<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R >>"},
      {"<< /Type /Catalog /Pages 2 0 R /OpenAction << /Type /Foo >> >>",
       "<< /Type /Catalog /Pages 2 0 R /OpenAction << /Type /Foo >> >>"},
      {"<< /Type /Catalog /Pages 2 0 R /Threads [ null 6 0 R ] >>",
       "<< /Type /Catalog /Pages 2 0 R /Threads [ null 6 0 R ] >>"},
      // A direct dictionary where a Metadata stream belongs is kept as read.
      {"<< /Type /Catalog /Pages 2 0 R /Metadata << /Type /Metadata >> >>",
       "<< /Type /Catalog /Pages 2 0 R /Metadata << /Type /Metadata >> >>"},
      // A page-label pair whose value is not a label is carried, and the catalog saves.
      {"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [ 0 << /S /D >> 3 7 ] >> >>",
       "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [ 0 << /Type /PageLabel /S /D >> 3 7 ] >> >>"},
  };
  RunTable<Dictionary_Catalog>(cases, {{5, "<< /S /GoTo /D [ 2 0 R /Fit ] >>"}});
}

TEST(CatalogTest, OpenActionFillsOneFormByItsKind) {
  FakeStore store;
  store.Put(5, Parse("<< /S /GoTo >>"));
  store.Put(6, Parse("[ 2 0 R /Fit ]"));
  Dictionary_Catalog action(&store, Parse("<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R >>"));
  EXPECT_TRUE(action.OpenAction_Action.IsNotNull());
  EXPECT_TRUE(action.OpenAction_Destination.IsNull());
  Dictionary_Catalog destination(&store, Parse("<< /Type /Catalog /Pages 2 0 R /OpenAction 6 0 R >>"));
  EXPECT_TRUE(destination.OpenAction_Action.IsNull());
  EXPECT_TRUE(destination.OpenAction_Destination.IsNotNull());
  EXPECT_FALSE(destination.Pages.IsLoaded());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
