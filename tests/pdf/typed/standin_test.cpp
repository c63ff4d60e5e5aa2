// Pass-through stand-ins: acceptance as the real classes test, loader forms, and whole
// values written back.
#include <gtest/gtest.h>

#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/dictionarydocumentinformation.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/navigation/dictionary3dactivation.h"
#include "pdf/typed/navigation/dictionary3dannotationsmarkupexternaldata.h"
#include "pdf/typed/navigation/dictionary3dreference.h"
#include "pdf/typed/navigation/dictionary3dview.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"
#include "pdf/typed/navigation/dictionarybead.h"
#include "pdf/typed/navigation/dictionarybordereffect.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"
#include "pdf/typed/navigation/dictionarycollection.h"
#include "pdf/typed/navigation/dictionarydestination.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryfixedprint.h"
#include "pdf/typed/navigation/dictionaryiconfit.h"
#include "pdf/typed/navigation/dictionarymovie.h"
#include "pdf/typed/navigation/dictionarymovieactivation.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/navigation/dictionarynavigationnode.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/navigation/dictionarypagelabel.h"
#include "pdf/typed/navigation/dictionaryrendition.h"
#include "pdf/typed/navigation/dictionarytarget.h"
#include "pdf/typed/navigation/dictionarythread.h"
#include "pdf/typed/navigation/dictionarytransition.h"
#include "pdf/typed/navigation/dictionaryuri.h"
#include "pdf/typed/navigation/dictionaryviewerpreferences.h"
#include "pdf/typed/navigation/dictionarywindowslaunchparameter.h"
#include "pdf/typed/navigation/rectanglediff.h"
#include "pdf/typed/navigation/streamsound.h"
#include "pdf/typed/resources/arrayvelmsysfonts.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/dictionaryvelmstdfonts.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/streamfile.h"
#include "pdf/typed/structure/dictionaryboxcolorinformation.h"
#include "pdf/typed/structure/dictionarylegalattestation.h"
#include "pdf/typed/structure/dictionarymarkinformation.h"
#include "pdf/typed/structure/dictionarymeasure.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionaryocmembership.h"
#include "pdf/typed/structure/dictionaryocproperty.h"
#include "pdf/typed/structure/dictionarypagepiece.h"
#include "pdf/typed/structure/dictionarypdfxoutputintent.h"
#include "pdf/typed/structure/dictionarypermissions.h"
#include "pdf/typed/structure/dictionaryrequirement.h"
#include "pdf/typed/structure/dictionaryseparation.h"
#include "pdf/typed/structure/dictionarysignature.h"
#include "pdf/typed/structure/dictionarysignaturefieldlock.h"
#include "pdf/typed/structure/dictionarysignaturefieldseedvalue.h"
#include "pdf/typed/structure/dictionarystructuretreeroot.h"
#include "pdf/typed/structure/dictionaryviewport.h"
#include "pdf/typed/structure/dictionarywebcaptureinformation.h"
#include "pdf/typed/structure/streammetadata.h"
#include "pdf/typed/loaders.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::MakeStream;

using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

// What the plain loader makes of a direct value: "refused", or the value written back.
template <class T>
std::string Load(const COS::ObjectPtr& value) {
  // Nothing is put into this store, and it is declared before the pointer that is given its
  // address, so it is destroyed after it. A reference inside a value, such as 4 0 R in the table
  // below, names an object the store was never given, and has to come through as a reference for
  // its row to pass.
  FakeStore store;
  SwapablePtr<T> pointer = GetSwapablePtr<T>(&store, value, false);
  // A refusal arrives as a null pointer, not as an exception, and has to be caught here before the
  // dereference below.
  if (pointer.IsNull()) return "refused";
  // Shows what the class writes, not what it was given, so entries it adds are visible: a thread
  // read from "<< /I << >> >>" comes back with /Type /Thread in front.
  return Show(pointer->SaveSerialize());
}
template <class T>
std::string Load(const char* text) {
  return Load<T>(Parse(text));
}

// A row ends in one of three ways: refused, written back unchanged, or written back with its /Type
// settled by the class. The page rows show how fine the line is: /Type /Pages with /Kids is
// refused as a page, while /Type /Pages with /Contents and no /Kids is accepted and comes out as
// /Type /Page. A missing /Type is refused for a font but filled in for a thread or an action.
TEST(StandInTest, AcceptanceFollowsTheClassAndTheWholeValueIsWrittenBack) {
  struct Case {
    // Held as a std::string so that the comparison with the literal is by content; two char
    // pointers would be compared by address.
    std::string got;
    const char* expected;
  };
  // The loads run while this array is being built, so an exception from one of them ends the test
  // before any row is compared.
  const Case cases[] = {
      // Page-tree classification.
      {Load<Dictionary_Page>("<< /Type /Page /Rotate 90 /X [ 1 << /Y (z) >> ] >>"),
       "<< /Type /Page /Rotate 90 /X [ 1 << /Y (z) >> ] >>"},
      {Load<Dictionary_Page>("<< /Type /Pages /Kids [ ] >>"), "refused"},
      {Load<Dictionary_Page>("<< /Type /Pages /Contents 4 0 R >>"), "<< /Type /Page /Contents 4 0 R >>"},
      {Load<Dictionary_PageTreeNode>("<< /Type /Pages /Kids [ ] /Count 0 >>"), "<< /Type /Pages /Kids [ ] /Count 0 >>"},
      {Load<Dictionary_PageTreeNode>("<< /Type /Page >>"), "refused"},
      // Annotation family: a widget or no subtype is a field.
      {Load<Dictionary_InteractiveForm_Field>("<< /FT /Tx >>"), "<< /FT /Tx >>"},
      {Load<Dictionary_InteractiveForm_Field>("<< /Subtype /Text >>"), "refused"},
      // Type tests: required, absent-or, and the kind.
      {Load<Dictionary_Font>("<< /Type /Font /Subtype /Type1 >>"), "<< /Type /Font /Subtype /Type1 >>"},
      {Load<Dictionary_Font>("<< /Subtype /Type1 >>"), "refused"},
      {Load<Dictionary_Thread>("<< /I << >> >>"), "<< /Type /Thread /I << >> >>"},
      {Load<Dictionary_Thread>("<< /Type /Bead >>"), "refused"},
      {Load<Dictionary_Action>("<< /S /URI /URI (x) >>"), "<< /Type /Action /S /URI /URI (x) >>"},
      {Load<Dictionary_Action>("<< /Type /Annot >>"), "refused"},
      // The short form of a filespec dictionary is taken, and written back as it was.
      {Load<Dictionary_Filespec>("(file.txt)"), "(file.txt)"},
      {Load<Dictionary_Filespec>("<< /Type /Foo >>"), "refused"},
      {Load<Dictionary_StructureTreeRoot>("<< >>"), "refused"},
      {Load<Dictionary_Resource>("[ ]"), "refused"},
      // Array and value classes.
      {Load<Destination>("[ 3 0 R /XYZ 0 792 null ]"), "[ 3 0 R /XYZ 0 792 null ]"},
      {Load<Destination>("<< /D [ ] >>"), "refused"},
      {Load<ColorSpace>("/DeviceRGB"), "/DeviceRGB"},
      {Load<ColorSpace>("[ /ICCBased 5 0 R ]"), "[ /ICCBased 5 0 R ]"},
      {Load<ColorSpace>("5"), "refused"},
      {Load<RectangleDiff>("[ 1 2 3 4 ]"), "[ 1 2 3 4 ]"},
      // Streams: data and entries kept, the encoding keys left to the file layer.
      {Load<Stream_Sound>(MakeStream("<< /R 8000 /Length 9 >>", "ab")), "stream<< /Type /Sound /R 8000 >>(ab)"},
      {Load<Stream_Sound>(MakeStream("<< /Type /XObject >>", "")), "refused"},
      {Load<Stream_Metadata>(MakeStream("<< /Type /Metadata >>", "")), "refused"},
      {Load<Stream_Metadata>(Parse("<< /Type /Metadata /Subtype /XML >>")), "refused"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(StandInTest, StreamDataIsKept) {
  FakeStore store;
  // The bytes are plain text although the dictionary names /FlateDecode. They must come back as
  // the same three characters, so loading may not try to decode them, and the /Filter entry must
  // be gone from what is written, since it would no longer describe the data.
  SwapablePtr<Stream_Sound> sound =
      GetSwapablePtr<Stream_Sound>(&store, MakeStream("<< /R 8000 /Filter /FlateDecode >>", "PCM"), false);
  ASSERT_FALSE(sound.IsNull());
  const COS::ObjectPtr written = sound->SaveSerialize();
  ASSERT_TRUE(written->IsStream());
  EXPECT_EQ(written->GetStreamData(), "PCM");
  EXPECT_EQ(Show(written), "stream<< /Type /Sound /R 8000 >>(PCM)");
}

TEST(StandInTest, LoaderFormsBindReferencesAsTheClassSays) {
  // Object 1 is a name and object 2 a page dictionary. Number 9, used further down, is never put
  // in, so it stands for a reference without a target.
  FakeStore store;
  store.Put(1, Parse("/NotADictionary"));
  store.Put(2, Parse("<< /Type /Page >>"));
  // Plain: bound unread, whatever the target; with the check flag, the target is tested.
  EXPECT_FALSE(GetSwapablePtr<Dictionary_OC_Group>(&store, store.Ref(1)).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_OC_Group>(&store, store.Ref(1), true).IsNull());
  EXPECT_FALSE(GetSwapablePtr<Dictionary_Page>(&store, store.Ref(2), true).IsNull());
  // The same object passes as a page in the line above and fails as a tree node here, so the check
  // flag applies the test of the requested class, not just a test for a dictionary.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_PageTreeNode>(&store, store.Ref(2), true).IsNull());
  // Always checking: the target is tested without being asked.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_OC_Membership>(&store, store.Ref(1)).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_3D_Reference>(&store, store.Ref(1)).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_MovieActivation>(&store, store.Ref(9)).IsNull());
  // Object 2 is accepted although its /Type is /Page, while the name in object 1 was refused: for
  // this class the check tells a dictionary from another kind of object, but does not turn down a
  // foreign /Type.
  EXPECT_FALSE(GetSwapablePtr<Dictionary_OC_Membership>(&store, store.Ref(2)).IsNull());
  // Has to stay ahead of the dereference below: it shows that binding and checking the references
  // above left the store's load counter at zero.
  EXPECT_EQ(store.loads, 0);
  // An unchecked reference to the wrong kind fails on dereference with the base's error.
  SwapablePtr<Dictionary_OC_Group> group = GetSwapablePtr<Dictionary_OC_Group>(&store, store.Ref(1));
  // Binding succeeded outside the lambda, so the error code can come only from the dereference or
  // the write inside it.
  EXPECT_EQ(Testing::CodeOf([&] { group->SaveSerialize(); }), ERR_PDF_SYNTAX);
}

TEST(StandInTest, NamesAreTheFinalClassNames) {
  // The two functions give different forms of a name: this one starts at the namespace, while
  // ClassNameOf below puts "class " in front.
  EXPECT_STREQ(Dictionary_3D_AnnotationsMarkupExternalData::GetTypeName(),
               "Velmora::Mosk::Sarn::Dictionary_3D_AnnotationsMarkupExternalData");
  EXPECT_STREQ(ClassNameOf<Stream_XObject_Form>(), "class Velmora::Mosk::Sarn::Stream_XObject_Form");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
