// The logical-structure, optional-content, output-intent, signature and page-periphery
// classes, one table of rows per class: what each reads, the order it writes, what it
// carries and what it refuses.
#include <gtest/gtest.h>

#include "pdf/typed/resources/streamiccprofile.h"
#include "pdf/typed/structure/dictionaryboxcolorinformation.h"
#include "pdf/typed/structure/dictionarylegalattestation.h"
#include "pdf/typed/structure/dictionarymarkinformation.h"
#include "pdf/typed/structure/dictionarymeasure.h"
#include "pdf/typed/structure/dictionaryocmembership.h"
#include "pdf/typed/structure/dictionaryocproperty.h"
#include "pdf/typed/structure/dictionarypagepiece.h"
#include "pdf/typed/structure/dictionarypdfxoutputintent.h"
#include "pdf/typed/structure/dictionarypermissions.h"
#include "pdf/typed/structure/dictionaryrequirement.h"
#include "pdf/typed/structure/dictionaryseparation.h"
#include "pdf/typed/structure/dictionarysignaturefieldlock.h"
#include "pdf/typed/structure/dictionarysignaturefieldseedvalue.h"
#include "pdf/typed/structure/dictionarystructuretreeroot.h"
#include "pdf/typed/structure/dictionaryviewport.h"
#include "pdf/typed/structure/streammetadata.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::TableCase;

// Pasted after "error 20 " or "error 21 " by literal concatenation, so it has to be a macro and
// not a constant. The rows compare the whole text, function name included. In the rows below, 21
// goes with a name entry that is absent and 20 with one that is present but holds another name.
#define NAME_CHECK "Velmora::Mosk::Sarn::CheckDictionaryNameValue"

// Three groups, and things that are not groups, for the optional-content rows.
const std::map<std::int64_t, const char*> kGroups = {
    {1, "<< /Type /OCG /Name (One) >>"}, {2, "<< /Type /OCG /Name (Two) >>"}, {3, "<< /Type /OCG /Name (Three) >>"},
    {6, "[ 1 0 R 2 0 R ]"},              {8, "(Label)"},                       {9, "/View"},
};

// A row pairs the PDF text to build the class from with the text expected when it is written back.
// Expected text follows the class's own key order, so most rows give their keys shuffled on
// purpose; a row with two equal texts shows a form that has to survive unchanged.
TEST(OptionalContentTest, GroupsAndMembershipsKeepTheirAlternatives) {
  // /Intent is tried as a direct name, a direct array, a reference to a name (object 9) and a
  // reference to an array (object 6). Both references come back as references, not as the values
  // they lead to. Object 6 holds group references and not names, and that makes no difference to
  // what is written.
  const TableCase groups[] = {
      {"<< /Type /OCG /Name (Layer) /Intent /View >>", "<< /Type /OCG /Name (Layer) /Intent /View >>"},
      {"<< /Intent [ /View /Design ] /Name (L) >>", "<< /Name (L) /Intent [ /View /Design ] >>"},
      {"<< /Intent 9 0 R >>", "<< /Intent 9 0 R >>"},
      {"<< /Intent 6 0 R >>", "<< /Intent 6 0 R >>"},
      // A value no member takes is carried in its place; an unknown key after the others.
      {"<< /Intent 5 /Name (N) >>", "<< /Name (N) /Intent 5 >>"},
      {"<< /Type /OCMD /Private 1 /Name (M) >>", "<< /Type /OCMD /Name (M) /Private 1 >>"},
      // Usage categories: maps in key order; a two-kind map writes its first kind first;
      // an entry of neither kind is dropped.
      {"<< /Usage << /User << /Name (me) /Type /Ind >> /Zoom << /min 0 /max 10 /bad /x >>"
       " /Language << /Preferred /ON /Lang (en) >> /CreatorInfo << /Creator (x) /Subtype /Artwork >>"
       " /Print << /b /ON /B /OFF >> >> >>",
       "<< /Usage << /CreatorInfo << /Creator (x) /Subtype /Artwork >> /Language << /Lang (en) /Preferred /ON >>"
       " /Zoom << /max 10 /min 0 >> /Print << /B /OFF /b /ON >> /User << /Type /Ind /Name (me) >> >> >>"},
      {"[ 1 ]", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  // kGroups supplies the objects behind the references, so that 6 0 R and 9 0 R in the rows can be
  // resolved.
  RunTable<Dictionary_OC_Group>(groups, kGroups);
  // /OCGs may be one group, an array, or a reference to either, and the form read is the form
  // written: a single group is not wrapped in an array. In [ 1 0 R 5 2 0 R ] the tokens are a
  // reference, the number 5 and a reference. The 5 becomes null, so 2 0 R stays at index 2. /VE
  // keeps its operators and nesting.
  const TableCase memberships[] = {
      {"<< /Type /OCMD /OCGs 1 0 R /P /AllOn >>", "<< /Type /OCMD /OCGs 1 0 R /P /AllOn >>"},
      {"<< /OCGs [ 1 0 R 5 2 0 R ] /VE [ /And 1 0 R [ /Not 2 0 R ] ] >>",
       "<< /OCGs [ 1 0 R null 2 0 R ] /VE [ /And 1 0 R [ /Not 2 0 R ] ] >>"},
      {"<< /OCGs 6 0 R >>", "<< /OCGs 6 0 R >>"},
      {"<< /OCGs << /Name (direct) >> >>", "<< /OCGs << /Name (direct) >> >>"},
  };
  RunTable<Dictionary_OC_Membership>(memberships, kGroups);
}

TEST(OptionalContentTest, ConfigurationsKeepEveryLevelOfTheOrder) {
  // In the first row the 4 sits four arrays deep and the 7 at the top, and both turn into null, so
  // the rule for unusable entries holds at the inner levels as well. In the second row a label (8
  // 0 R) and a nested array (6 0 R) are reached by reference and stay references beside the group
  // 1 0 R.
  const TableCase cases[] = {
      // Labels, groups and nested arrays at any depth; a number stays a null in its place.
      {"<< /Order [ 1 0 R [ (Label) 2 0 R [ 3 0 R [ (Deep) 4 ] ] ] 7 ] >>",
       "<< /Order [ 1 0 R [ (Label) 2 0 R [ 3 0 R [ (Deep) null ] ] ] null ] >>"},
      {"<< /Order [ 8 0 R 1 0 R 6 0 R ] >>", "<< /Order [ 8 0 R 1 0 R 6 0 R ] >>"},
      {"<< /Order 6 0 R >>", "<< /Order 6 0 R >>"},
      // Every key in its place, whatever the source order; names kept as read.
      {"<< /Locked [ 1 0 R ] /RBGroups [ [ 1 0 R 2 0 R ] [ 3 0 R ] ] /ListMode /AllPages"
       " /AS [ << /Event /View /OCGs [ 1 0 R ] /Category [ /Zoom ] >> ] /Intent [ /View ] /OFF [ 3 0 R ]"
       " /ON [ 1 0 R 5 2 0 R ] /BaseState /Unusual /Creator (C) /Name (N) >>",
       "<< /Name (N) /Creator (C) /BaseState /Unusual /ON [ 1 0 R null 2 0 R ] /OFF [ 3 0 R ] /Intent [ /View ]"
       " /AS [ << /Event /View /OCGs [ 1 0 R ] /Category [ /Zoom ] >> ] /ListMode /AllPages"
       " /RBGroups [ [ 1 0 R 2 0 R ] [ 3 0 R ] ] /Locked [ 1 0 R ] >>"},
  };
  RunTable<Dictionary_OC_Configuration>(cases, kGroups);
  // The number 4 in /Configs leaves a null behind, as in the order arrays. The second row has
  // neither /D nor /Configs, and neither is made up on writing.
  const TableCase properties[] = {
      {"<< /Configs [ << /Name (P) >> 4 ] /D << /BaseState /ON >> /OCGs [ 1 0 R ] >>",
       "<< /OCGs [ 1 0 R ] /D << /BaseState /ON >> /Configs [ << /Name (P) >> null ] >>"},
      {"<< /OCGs [ 1 0 R ] >>", "<< /OCGs [ 1 0 R ] >>"},
  };
  RunTable<Dictionary_OC_Property>(properties, kGroups);
}

// Guards the recursion that reads and writes nested orders: no level may be cut off or flattened
// on the way.
TEST(OptionalContentTest, AnOrderNestedAsDeepAsTheParserAllowsIsWrittenBackWhole) {
  std::string text = "1 0 R";
  // Wraps the text 200 times: "[ (L) 1 0 R ]", then "[ (L) [ (L) 1 0 R ] ]" and so on. The spacing
  // is what Show prints, which lets the same string serve as input and as expected output.
  for (int i = 0; i < 200; ++i) text = "[ (L) " + text + " ]";
  FakeStore store;
  store.Put(1, Parse("<< /Name (G) >>"));
  const Array_OC_Order order(&store, Parse(text));
  EXPECT_EQ(Testing::Show(order.SaveSerialize()), text);
}

TEST(StructureTreeTest, RootsElementsAndTheirKids) {
  // Object 6 is an element without /Type, 7 an array of kids and 8 a bare number, so the rows can
  // reach different kinds of kid by reference. Object 9 is left out: the rows that name it expect
  // the reference back untouched.
  const std::map<std::int64_t, const char*> objects = {
      {5, "<< /Type /StructElem /S /H1 >>"}, {6, "<< /S /P >>"}, {7, "[ 5 0 R ]"}, {8, "3"}};
  // A root takes elements as kids, so the 3 in its /K array becomes null while 6 0 R, whose object
  // has no /Type, stays. /Type is required here: the row without it expects error 21 and the row
  // with /StructElem expects error 20.
  const TableCase roots[] = {
      {"<< /K 5 0 R /Type /StructTreeRoot >>", "<< /Type /StructTreeRoot /K 5 0 R >>"},
      {"<< /K 7 0 R /Type /StructTreeRoot >>", "<< /Type /StructTreeRoot /K 7 0 R >>"},
      // What the root does not model stays, after its own keys, in the order read.
      {"<< /Type /StructTreeRoot /RoleMap << /Para /P >> /K [ 5 0 R 6 0 R 3 ] /ParentTree 9 0 R"
       " /IDTree << /Names [ (a) 5 0 R ] >> /ParentTreeNextKey 2 /ClassMap << /C1 << /O /Layout >> >> >>",
       "<< /Type /StructTreeRoot /K [ 5 0 R 6 0 R null ] /ParentTreeNextKey 2 /ClassMap << /C1 << /O /Layout >> >>"
       " /RoleMap << /Para /P >> /ParentTree 9 0 R /IDTree << /Names [ (a) 5 0 R ] >> >>"},
      {"<< /K [ ] >>", "error 21 " NAME_CHECK},
      {"<< /Type /StructElem >>", "error 20 " NAME_CHECK},
  };
  RunTable<Dictionary_StructureTreeRoot>(roots, objects);
  // Unlike the root, an element may lack /Type, and it is then written with /Type /StructElem
  // added. A number is a valid kid here, so /K 3 and the 1 inside a kids array stay numbers. The 0
  // in the /A array also stays, because that array is carried as it was read and not rebuilt entry
  // by entry. A direct kid with no /Type is taken as an element and gains the name too, while one
  // with /Type /Other is carried unchanged.
  const TableCase elements[] = {
      {"<< /S /P /K 3 >>", "<< /Type /StructElem /S /P /K 3 >>"},
      {"<< /K 8 0 R >>", "<< /Type /StructElem /K 8 0 R >>"},
      {"<< /P 5 0 R /K 5 0 R /S /Sect >>", "<< /Type /StructElem /S /Sect /P 5 0 R /K 5 0 R >>"},
      // A kids array, attribute dictionaries and arrays and a class array are carried.
      {"<< /C [ /a /b ] /A << /O /Layout >> /K [ 1 << /Type /MCR /MCID 2 >> ] /S /P >>",
       "<< /Type /StructElem /S /P /K [ 1 << /Type /MCR /MCID 2 >> ] /A << /O /Layout >> /C [ /a /b ] >>"},
      {"<< /A [ << /O /List >> 0 ] /C /Cls /T (t) /Lang (en) /Alt (a) /E (e) /ActualText (x) /R 1 /ID (i) >>",
       "<< /Type /StructElem /ID (i) /A [ << /O /List >> 0 ] /C /Cls /R 1 /T (t) /Lang (en) /Alt (a) /E (e)"
       " /ActualText (x) >>"},
      // A direct kid dictionary is written whole, by the one kid class its /Type names.
      {"<< /K << /Type /MCR /StmOwn 8 0 R /MCID 4 /Stm 9 0 R /Pg 3 0 R >> >>",
       "<< /Type /StructElem /K << /Type /MCR /Pg 3 0 R /Stm 9 0 R /MCID 4 /StmOwn 8 0 R >> >>"},
      {"<< /K << /Obj 7 0 R /Type /OBJR /Pg 3 0 R >> >>",
       "<< /Type /StructElem /K << /Type /OBJR /Pg 3 0 R /Obj 7 0 R >> >>"},
      {"<< /K << /K 2 /Lang (de) /S /Span >> >>", "<< /Type /StructElem /K << /Type /StructElem /S /Span /K 2 /Lang (de) >> >>"},
      {"<< /K << /Type /Other /X 1 >> >>", "<< /Type /StructElem /K << /Type /Other /X 1 >> >>"},
      {"<< /Type /StructTreeRoot >>", "error 20 " NAME_CHECK},
  };
  RunTable<Dictionary_StructureElement>(elements, objects);
  // The modelled keys come first in the class's order and /Private follows them, although the
  // source has it between the two.
  const TableCase marks[] = {
      {"<< /Marked true >>", "<< /Marked true >>"},
      {"<< /Suspects false /Private 1 /Marked true >>", "<< /Marked true /Suspects false /Private 1 >>"},
  };
  RunTable<Dictionary_MarkInformation>(marks);
}

// Covers how /K is spread over its members. A direct dictionary can be judged by its /Type at
// once, whereas a reference is not tied to a class until one of its handles is first used.
TEST(StructureTreeTest, ADirectKidIsHeldByOneMemberAndAReferenceByEveryOneThatTakesIt) {
  FakeStore store;
  store.Put(5, Parse("<< /Type /StructElem /S /H1 >>"));
  // /Type /MCR picks the marked-content member, so the other two handles have to stay empty.
  const Dictionary_StructureElement direct(&store, Parse("<< /K << /Type /MCR /MCID 1 >> >>"));
  EXPECT_TRUE(direct.K_Element.IsNull());
  EXPECT_TRUE(direct.K_ObjectReference.IsNull());
  ASSERT_TRUE(direct.K_MarkedContentReference.IsNotNull());
  EXPECT_EQ(direct.K_MarkedContentReference->MCID->Value, 1);

  // Object 5 is a structure element, yet the members for the other kid classes are filled as well,
  // since the reference is bound without settling on a class.
  const Dictionary_StructureElement shared(&store, Parse("<< /K 5 0 R >>"));
  ASSERT_TRUE(shared.K_Element.IsNotNull() && shared.K_ObjectReference.IsNotNull());
  // The handles are of different classes but share one representation, which is why the first
  // successful load decides the class for them all.
  EXPECT_EQ(shared.K_MarkedContentReference.GetRep(), shared.K_Element.GetRep());
  // The store keeps one typed object per indirect object: the second class to reach it
  // gets an error record, and its handle is emptied.
  EXPECT_EQ(Testing::Show(shared.K_Element->SaveSerialize()), "<< /Type /StructElem /S /H1 >>");
  // Works on a copy, because the failing access empties the handle it goes through and the members
  // of the const object are to stay as they are.
  SwapablePtr<Dictionary_ObjectReference> second = shared.K_ObjectReference;
  EXPECT_EQ(Testing::CodeOf([&] { (void)second->Type; }), ERR_MM_INCONSISTENCY);
  EXPECT_TRUE(second.IsNull());
  // The failed access must not unload or replace the object that the first class already holds.
  EXPECT_TRUE(shared.K_Element.IsLoaded());
}

TEST(OutputIntentTest, IntentsAndMetadataStreams) {
  // The second row has no /Type and gets none on writing, in contrast to a structure element. The
  // table runs without objects, so /DestOutputProfile 9 0 R has to pass through as a bare
  // reference. /Extra moves from second place to the end, after the modelled keys.
  const TableCase intents[] = {
      {"<< /S /GTS_PDFA1 /Extra 1 /DestOutputProfile 9 0 R /Info (sRGB) /OutputConditionIdentifier (c)"
       " /RegistryName (r) /OutputCondition (o) /Type /OutputIntent >>",
       "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputCondition (o) /OutputConditionIdentifier (c) /RegistryName (r)"
       " /Info (sRGB) /DestOutputProfile 9 0 R /Extra 1 >>"},
      {"<< /S /GTS_PDFX >>", "<< /S /GTS_PDFX >>"},
  };
  RunTable<Dictionary_PDF_X_OutputIntent>(intents);

  // Has its own case type because a row here gives only the dictionary; the loop below adds the
  // stream data to it.
  struct Case {
    const char* dictionary;
    const char* expected;
  };
  // /Length is absent from the expected text although the source has it, while the unknown /Extra
  // is kept. The last row has a wrong /Type and no /Subtype at all, and it expects 20 and not 21:
  // /Type is tested first, and the first failure is the one reported.
  const Case streams[] = {
      {"<< /Subtype /XML /Extra (kept) /Length 3 /Type /Metadata >>",
       "stream<< /Type /Metadata /Subtype /XML /Extra (kept) >>(<x/>)"},
      {"<< /Subtype /XML >>", "error 21 " NAME_CHECK},
      {"<< /Type /Metadata >>", "error 21 " NAME_CHECK},
      {"<< /Type /Metadata /Subtype /Text >>", "error 20 " NAME_CHECK},
      {"<< /Type /Other >>", "error 20 " NAME_CHECK},
  };
  // The loader drops a direct stream that fails the tests, so its holder's member stays empty.
  FakeStore loaderStore;
  // The same dictionary makes the constructor fail with error 21 in the rows below. Through the
  // loader the failure turns into an empty handle and no exception, so a holder can still be built
  // around a bad stream.
  EXPECT_TRUE(GetSwapablePtr<Stream_Metadata>(&loaderStore, Testing::StreamOf("<< /Subtype /XML >>", "x")).IsNull());
  EXPECT_TRUE(
      GetSwapablePtr<Stream_Metadata>(&loaderStore, Testing::StreamOf("<< /Type /Metadata /Subtype /XML >>", "x")).IsNotNull());
  for (const Case& c : streams) {
    // A fresh store for each row keeps one case from seeing anything another has left behind.
    FakeStore store;
    EXPECT_EQ(Testing::Outcome<Stream_Metadata>(store, Testing::StreamOf(c.dictionary, "<x/>")), c.expected)
        << c.dictionary;
  }
}

// One indirect object can be loaded as one class. The intent's member treats the profile as a
// plain stream, so whoever asks first settles how object 9 is held.
TEST(OutputIntentTest, AProfileReachedAsAPlainStreamAndAsAnICCProfileIsAnErrorTheSecondTime) {
  FakeStore store;
  store.Put(9, Testing::StreamOf("<< /N 3 >>", "icc"));
  const Dictionary_PDF_X_OutputIntent intent(&store, Parse("<< /S /GTS_PDFA1 /DestOutputProfile 9 0 R >>"));
  ASSERT_TRUE(intent.DestOutputProfile.IsNotNull());
  // Reading Data loads object 9 as a plain stream. Without this access the ICC handle below would
  // be the first to load it, and no conflict would arise.
  EXPECT_EQ(ToStdString(intent.DestOutputProfile->Data), "icc");
  // Getting a second handle to the loaded object raises nothing by itself; the mismatch shows at
  // the first access through it, on the next line.
  SwapablePtr<Stream_ICC_Profile> profile = GetSwapablePtr<Stream_ICC_Profile>(&store, store.Ref(9));
  EXPECT_EQ(Testing::CodeOf([&] { (void)profile->N; }), ERR_MM_INCONSISTENCY);
}

TEST(SignatureTest, SignatureDictionariesKeepWhatTheyDoNotModel) {
  // Object 4 is a string and object 5 an array, the two forms /Cert takes in the rows below.
  const std::map<std::int64_t, const char*> objects = {{4, "(certificate)"}, {5, "[ (a) (b) ]"}};
  // The first row mixes modelled entries with nested values such as /Reference and /Prop_Build,
  // which must come back complete and in the class's order. The /Cert rows reach a string and an
  // array by reference, and both are written as the reference. The last row starts with the two
  // /Prop entries and expects them last, after /V.
  const TableCase signatures[] = {
      {"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [ 0 10 20 30 ]"
       " /Contents (sig) /Reference [ << /TransformMethod /DocMDP >> ] /M (D:20240102030405Z)"
       " /Prop_Build << /App << /Name /Writer >> >> /Name (Signer) /Cert [ (c1) (c2) ] /Reason (r) >>",
       "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Contents (sig) /Cert [ (c1) (c2) ]"
       " /Name (Signer) /M (D:20240102030405Z) /Reason (r) /ByteRange [ 0 10 20 30 ]"
       " /Reference [ << /TransformMethod /DocMDP >> ] /Prop_Build << /App << /Name /Writer >> >> >>"},
      {"<< /Cert 4 0 R /Filter /F >>", "<< /Filter /F /Cert 4 0 R >>"},
      {"<< /Cert 5 0 R >>", "<< /Cert 5 0 R >>"},
      {"<< /Prop_AuthType /PIN /Prop_AuthTime 10 /V 1 /R 65539 /ContactInfo (c) /Location (l) >>",
       "<< /Location (l) /ContactInfo (c) /R 65539 /V 1 /Prop_AuthTime 10 /Prop_AuthType /PIN >>"},
  };
  RunTable<Dictionary_Signature>(signatures, objects);
  // The nested /Cert dictionary is reordered as well: its /Type moves from fourth place to first,
  // and /Subject from first to last. So the inner dictionary is rebuilt by a class of its own and
  // not copied.
  const TableCase seeds[] = {
      {"<< /Ff 1 /Type /SV /SubFilter [ /a ] /Filter /F /V 1.5 /Reasons [ (r) ]"
       " /Cert << /Subject [ (s) ] /Ff 2 /URL (u) /Type /SVCert /URLType /Browser >> /AddRevInfo true >>",
       "<< /Type /SV /Filter /F /V 1.5 /Cert << /Type /SVCert /URL (u) /URLType /Browser /Ff 2 /Subject [ (s) ] >>"
       " /AddRevInfo true /Ff 1 /SubFilter [ /a ] /Reasons [ (r) ] >>"},
  };
  RunTable<Dictionary_SignatureFieldSeedValue>(seeds);
  const TableCase locks[] = {
      {"<< /Fields [ (a) (b) ] /Action /Include /Type /SigFieldLock >>",
       "<< /Type /SigFieldLock /Action /Include /Fields [ (a) (b) ] >>"},
  };
  RunTable<Dictionary_SignatureFieldLock>(locks);
  // Objects 4 and 5 are a string and an array, not signature dictionaries, and the references are
  // still written back. Writing therefore does not depend on the targets being of the right class.
  // A direct signature dictionary is written in full.
  const TableCase permissions[] = {
      {"<< /UR3 5 0 R /DocMDP 4 0 R >>", "<< /DocMDP 4 0 R /UR3 5 0 R >>"},
      {"<< /DocMDP << /Type /Sig /Filter /F >> >>", "<< /DocMDP << /Type /Sig /Filter /F >> >>"},
  };
  RunTable<Dictionary_Permissions>(permissions, objects);
  // Four entries come in reverse and leave in the class's order. The zero counts are written like
  // other values, so 0 is not treated as absent.
  const TableCase legal[] = {
      {"<< /Attestation (ok) >>", "<< /Attestation (ok) >>"},
      {"<< /OptionalContent true /Annotations 0 /JavaScriptActions 0 /DevDepGS_FL 2 >>",
       "<< /JavaScriptActions 0 /DevDepGS_FL 2 /Annotations 0 /OptionalContent true >>"},
  };
  RunTable<Dictionary_LegalAttestation>(legal);
}

TEST(PagePeripheryTest, RequirementsPiecesBoxesViewportsMeasuresAndSeparations) {
  const std::map<std::int64_t, const char*> objects = {{8, "(Cyan)"}};
  // In the /RH array the 5 becomes null and keeps 3 0 R at index 2, while the direct handler gets
  // its keys reordered. A single handler dictionary stays a dictionary, is not turned into a
  // one-entry array, and gains no /Type.
  const TableCase requirements[] = {
      {"<< /Type /Requirement /S /EnableJavaScripts /RH [ << /Script (x) /S /JS /Type /ReqHandler >> 5 3 0 R ] >>",
       "<< /Type /Requirement /S /EnableJavaScripts /RH [ << /Type /ReqHandler /S /JS /Script (x) >> null 3 0 R ] >>"},
      {"<< /RH << /S /JS >> >>", "<< /RH << /S /JS >> >>"},
  };
  RunTable<Dictionary_Requirement>(requirements);
  // The keys are free names, so the entries form a map and come out sorted: /Alpha before /Zeta,
  // /Ab before /App. An entry that is neither a dictionary nor a reference is dropped, which
  // leaves /A 5 as an empty dictionary. Arrays differ: there a null has to hold the place, because
  // position carries meaning.
  const TableCase pieces[] = {
      {"<< /Zeta << /Private 1 >> /Alpha << /Private << /a [ 1 ] >> /LastModified (D:20240101000000Z) >> >>",
       "<< /Alpha << /LastModified (D:20240101000000Z) /Private << /a [ 1 ] >> >> /Zeta << /Private 1 >> >>"},
      {"<< /App 4 0 R /Ab << /Private 5 0 R >> >>", "<< /Ab << /Private 5 0 R >> /App 4 0 R >>"},
      {"<< /A 5 >>", "<< >>"},
  };
  RunTable<Dictionary_PagePiece>(pieces);
  // Both levels are reordered: the boxes themselves, and inside /TrimBox the width and style ahead
  // of the colour and dash arrays. /CropBox is a reference and remains one.
  const TableCase boxes[] = {
      {"<< /ArtBox << /W 1 >> /TrimBox << /C [ 1 0 0 ] /W 2.5 /S /D /D [ 3 2 ] >> /CropBox 4 0 R >>",
       "<< /CropBox 4 0 R /TrimBox << /W 2.5 /S /D /C [ 1 0 0 ] /D [ 3 2 ] >> /ArtBox << /W 1 >> >>"},
  };
  RunTable<Dictionary_BoxColorInformation>(boxes);
  // /BBox with three numbers is not a full rectangle, yet it is written back as read and neither
  // padded nor refused. In the first row the nested /Measure is put in its class's order too.
  const TableCase viewports[] = {
      {"<< /Measure << /Subtype /RL /R (1 in = 1 ft) /X [ << /U (ft) /C 1 >> ] /Type /Measure >> /Name (v)"
       " /BBox [ 0 0 100 100 ] /Type /Viewport >>",
       "<< /Type /Viewport /BBox [ 0 0 100 100 ] /Name (v)"
       " /Measure << /Type /Measure /Subtype /RL /R (1 in = 1 ft) /X [ << /U (ft) /C 1 >> ] >> >>"},
      {"<< /BBox [ 0 0 1 ] >>", "<< /BBox [ 0 0 1 ] >>"},
  };
  RunTable<Dictionary_Viewport>(viewports);
  // /GPTS stands first in the source and is expected last, after /Type and /Subtype.
  const TableCase measures[] = {
      {"<< /GPTS [ 1 2 ] /Subtype /GEO /Type /Measure >>", "<< /Type /Measure /Subtype /GEO /GPTS [ 1 2 ] >>"},
  };
  RunTable<Dictionary_Measure>(measures);
  // [ 3 0 R 3 4 0 R ] reads as a reference, the number 3 and a reference, so the middle entry
  // becomes null. /DeviceColorant is tried as a name, as a string and as a reference to a string
  // (object 8), and the kind read must be the kind written: a string does not turn into a name.
  const TableCase separations[] = {
      {"<< /ColorSpace /DeviceCMYK /DeviceColorant /Cyan /Pages [ 3 0 R 3 4 0 R ] >>",
       "<< /Pages [ 3 0 R null 4 0 R ] /DeviceColorant /Cyan /ColorSpace /DeviceCMYK >>"},
      {"<< /DeviceColorant (Cyan) >>", "<< /DeviceColorant (Cyan) >>"},
      {"<< /DeviceColorant 8 0 R >>", "<< /DeviceColorant 8 0 R >>"},
  };
  RunTable<Dictionary_Separation>(separations, objects);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
