// 3D views and the dictionaries around them: members in table order, values of other
// kinds and unmodelled keys carried, the projection's two forms of PS, and the checking
// loaders.
#include "pdf/typed/navigation/dictionary3dview.h"

#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionary3dactivation.h"
#include "pdf/typed/navigation/dictionary3dannotationsmarkupexternaldata.h"
#include "pdf/typed/navigation/dictionary3dreference.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

TEST(ThreeDViewTest, MembersInTableOrderAndTheRestCarried) {
  // Each pair is the input and the text expected after writing. In the first, shuffled keys come
  // out in table order and the empty NA array is kept. U3DPath is written back whether it is a
  // string, an array or a reference. In the last two the nested RM and BG dictionaries are put in
  // order as well, so FC comes before AC and CS before C.
  const Testing::TableCase cases[] = {
      {"<< /NR true /SA [ << /O [ 0 0 0 ] >> ] /C2W [ 1 0 0 0 1 0 0 0 1 0 0 0 ] /XN (Front) /Type /3DView"
       " /MS /M /CO 2.5 /NA [ ] /IN (front) >>",
       "<< /Type /3DView /XN (Front) /IN (front) /MS /M /CO 2.5 /NR true /SA [ << /O [ 0 0 0 ] >> ]"
       " /C2W [ 1 0 0 0 1 0 0 0 1 0 0 0 ] /NA [ ] >>"},
      {"<< /U3DPath [ (a) (b) ] >>", "<< /U3DPath [ (a) (b) ] >>"},
      {"<< /U3DPath (a/b) /P << /Subtype /O /OS 2 >> >>", "<< /U3DPath (a/b) /P << /Subtype /O /OS 2 >> >>"},
      {"<< /U3DPath 4 0 R /O 6 0 R >>", "<< /U3DPath 4 0 R /O 6 0 R >>"},
      {"<< /RM << /AC [ /DeviceRGB 1 0 0 ] /FC [ /DeviceRGB 0 0 1 ] /Subtype /Wireframe >> >>",
       "<< /RM << /Subtype /Wireframe /FC [ /DeviceRGB 0 0 1 ] /AC [ /DeviceRGB 1 0 0 ] >> >>"},
      {"<< /BG << /C [ 1 1 1 ] /CS /DeviceRGB /EA false /Type /3DBG >> /LS << /Subtype /Hard >> >>",
       "<< /BG << /Type /3DBG /CS /DeviceRGB /C [ 1 1 1 ] /EA false >> /LS << /Subtype /Hard >> >>"},
  };
  // Objects 4 and 6 stand behind the references of the fourth pair; they are written back as
  // references, not expanded in place.
  Testing::RunTable<Dictionary_3D_View>(cases, {{4, "(path)"}, {6, "<< >>"}});
  Testing::FakeStore store;
  // Object 4 is an array in this store, not the string it was in the table run. The kind behind
  // the reference decides, so the member stays null, just as a value it cannot hold should not
  // appear as a string.
  store.Put(4, Parse("[ (a) ]"));
  EXPECT_TRUE(Dictionary_3D_View(&store, Parse("<< /U3DPath 4 0 R >>")).U3DPath.IsNull());
}

TEST(ThreeDViewTest, ProjectionScalingAsNumberOrName) {
  // PS is one key read into two members, a number or a name, and it keeps its place before OB in
  // both forms. The string (W) fits neither member and is still written.
  const Testing::TableCase cases[] = {
      {"<< /PS /Min /Subtype /P /FOV 30 >>", "<< /Subtype /P /FOV 30 /PS /Min >>"},
      {"<< /OB /Absolute /PS 2.5 /N 0.1 /CS /XNF >>", "<< /CS /XNF /N 0.1 /PS 2.5 /OB /Absolute >>"},
      {"<< /PS (W) /F 10 >>", "<< /F 10 /PS (W) >>"},
  };
  Testing::RunTable<Dictionary_Projection>(cases);
  Testing::FakeStore store;
  const Dictionary_Projection named(&store, Parse("<< /PS /Min >>"));
  EXPECT_TRUE(named.PS_Number.IsNull());
  // The name is held without its slash, and the number member stays null, so a caller can tell the
  // two forms apart by testing for null.
  EXPECT_EQ(named.PS_Name->Value, "Min");
}

TEST(ThreeDViewTest, ActivationExternalDataAndReference) {
  // The input has the keys in exactly the reverse of table order, so each one has to move. Both
  // booleans are written, the false one too.
  const Testing::TableCase activations[] = {
      {"<< /NP true /TB false /DIS /U /D /PC /AIS /L /A /PO >>",
       "<< /A /PO /AIS /L /D /PC /DIS /U /TB false /NP true >>"},
  };
  Testing::RunTable<Dictionary_3D_Activation>(activations);
  // Type /Foo and Subtype /Strange are read without an error and written unchanged, so this class
  // does not insist on fixed names.
  const Testing::TableCase external[] = {
      {"<< /MD5 (digest) /3DV << /XN (V) >> /3DA (Model) /Subtype /Strange /Type /Foo >>",
       "<< /Type /Foo /Subtype /Strange /3DA (Model) /3DV << /XN (V) >> /MD5 (digest) >>"},
  };
  Testing::RunTable<Dictionary_3D_AnnotationsMarkupExternalData>(external);
  const Testing::TableCase references[] = {
      {"<< /3DD 4 0 R /Type /3DRef >>", "<< /Type /3DRef /3DD 4 0 R >>"},
  };
  Testing::RunTable<Dictionary_3D_Reference>(references, {{4, "<< /Type /3D >>"}});
}

TEST(ThreeDViewTest, CheckingLoaders) {
  Testing::FakeStore store;
  // Object 4 is a number and object 5 a dictionary without a Type, so the calls below separate a
  // wrong kind from a merely missing name.
  store.Put(4, Parse("7"));
  store.Put(5, Parse("<< /XN (V) >>"));
  // The annotation's 3DV checks; an action's V does not, and fails when loaded.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_3D_View>(&store, store.Ref(4), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_3D_View>(&store, store.Ref(5), true).IsNotNull());
  // Without the check argument the reference is bound unread, so even a number gives a handle that
  // is not null.
  SwapablePtr<Dictionary_3D_View> unchecked = GetSwapablePtr<Dictionary_3D_View>(&store, store.Ref(4));
  ASSERT_TRUE(unchecked.IsNotNull());
  // The first member access loads object 4, and there the view's constructor finds a number
  // instead of a dictionary.
  EXPECT_EQ(Testing::CodeOf([&] { (void)unchecked->XN; }), ERR_PDF_SYNTAX);
  // A 3D reference is always checked.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_3D_Reference>(&store, store.Ref(4)).IsNull());
  // Passing without a Type shows that the built-in check does not require one.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_3D_Reference>(&store, store.Ref(5)).IsNotNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
