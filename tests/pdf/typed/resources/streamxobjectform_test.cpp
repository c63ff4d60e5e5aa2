// Form XObjects and their group attributes, reference dictionaries and PostScript
// XObjects: what is read, refused and written back, and the loaders' tests.
#include "pdf/typed/resources/streamxobjectform.h"

#include <gtest/gtest.h>

#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/streamxobjectpostscript.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Outcome;
using Testing::Parse;
using Testing::Show;
using Testing::StreamOf;

TEST(StreamXObjectFormTest, ReadAndWrittenBack) {
  struct Case {
    const char* dictionary;
    const char* expected;  // the written dictionary (the data is "q Q"), or the error
  };
  // Type and Subtype may be missing, and Type may be spelt Xobject; all come out as /Type /XObject
  // /Subtype /Form. An identity Matrix is left out, as is the empty Font of Resources. A bad
  // Matrix is forgiven, but a wrong Type or Subtype, or a Group whose S is not Transparency,
  // refuses the whole form, and the error names the function that found it.
  const Case cases[] = {
      {"<< /Subtype /Form /BBox [ 0 0 10 10 ] /Matrix [ 1 0 0 1 0 0 ] /Resources << /Font << >> >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] /Resources << >> >>"},
      {"<< /Type /Xobject /BBox [ 0 0 1 1 ] /Matrix [ 1 0 0 1 0 0.5 ] /FormType 1 >>",
       "<< /Type /XObject /Subtype /Form /FormType 1 /BBox [ 0 0 1 1 ] /Matrix [ 1 0 0 1 0 0.5 ] >>"},
      // A Matrix that is not six numbers leaves the identity, which is not written.
      {"<< /Matrix [ 2 0 0 2 0 ] >>", "<< /Type /XObject /Subtype /Form >>"},
      {"<< /Matrix [ 2 0 0 2 /x 0 ] >>", "<< /Type /XObject /Subtype /Form >>"},
      // Every member, in the class's order; OC written once, unknown keys last.
      {"<< /Zz 1 /Name /Fm1 /OC 5 0 R /StructParents 4 /StructParent 3 /LastModified (D:20240102030405Z) "
       "/PieceInfo << /App << /Private 1 >> >> /Metadata 6 0 R /Ref << /F (a.pdf) /Page 3 /ID [ (a) (b) ] >> "
       "/Group << /S /Transparency /I true /Extra 1 >> /OPI << /2.0 << /Version 2 >> >> >>",
       "<< /Type /XObject /Subtype /Form /Group << /Type /Group /S /Transparency /I true /Extra 1 >> "
       "/Ref << /F (a.pdf) /Page 3 /ID [ (a) (b) ] >> /Metadata 6 0 R /PieceInfo << /App << /Private 1 >> >> "
       "/LastModified (D:20240102030405Z) /StructParent 3 /StructParents 4 /OPI << /2.0 << /Version 2 >> >> "
       "/OC 5 0 R /Name /Fm1 /Zz 1 >>"},
      {"<< /Type /Page >>", "error 20 Velmora::Mosk::Sarn::Stream_XObject_Form::Stream_XObject_Form"},
      {"<< /Subtype /Image >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Group << /S /Knockout >> >>",
       "error 20 Velmora::Mosk::Sarn::Dictionary_GroupAttributes::Dictionary_GroupAttributes"},
  };
  for (const Case& c : cases) {
    FakeStore store;
    // Only object 5 is stored: Metadata 6 0 R must be written back though nothing stands under 6.
    store.Put(5, Parse("<< /Type /OCG /Name (Layer) >>"));
    std::string got = Outcome<Stream_XObject_Form>(store, StreamOf(c.dictionary, "q Q"));
    // Removes "stream" (6 characters) in front and "(q Q)" (5) behind, 11 in all: "stream<< >>(q
    // Q)" has 16 characters, and substr(6, 5) leaves "<< >>". An error or "unstable" outcome
    // starts otherwise and is compared whole.
    if (got.rfind("stream", 0) == 0) {
      ASSERT_EQ(got.substr(got.size() - 5), "(q Q)") << c.dictionary;
      got = got.substr(6, got.size() - 11);
    }
    EXPECT_EQ(got, c.expected) << c.dictionary;
  }
}

TEST(StreamXObjectFormTest, ADefaultFormWritesTypeAndSubtypeOnly) {
  Stream_XObject_Form form;
  EXPECT_TRUE(form.BBox.IsNull());
  EXPECT_EQ(form.Matrix, Stream_XObject_Form::kIdentity);
  EXPECT_EQ(Show(form.SaveSerialize()), "stream<< /Type /XObject /Subtype /Form >>()");
  // One element away from the identity is enough for all six to be written. The same form is
  // written twice, so the second text must come from the members as they are now.
  form.Matrix[5] = 0.5;
  form.Data = "0 g";
  EXPECT_EQ(Show(form.SaveSerialize()),
            "stream<< /Type /XObject /Subtype /Form /Matrix [ 1 0 0 1 0 0.5 ] >>(0 g)");
}

TEST(StreamXObjectFormTest, LoadersOfFormsAndPostScriptXObjects) {
  FakeStore store;
  store.Put(1, StreamOf("<< /Type /XObject /Subtype /Form >>", ""));
  store.Put(2, StreamOf("<< /Type /XObject /Subtype /PS >>", "showpage"));
  store.Put(3, StreamOf("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 >>", ""));
  EXPECT_FALSE(GetSwapablePtr<Stream_XObject_Form>(&store, store.Ref(1), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_XObject_Form>(&store, store.Ref(3), true).IsNull());
  EXPECT_FALSE(GetSwapablePtr<Stream_XObject_Form>(&store, store.Ref(3), false).IsNull());
  EXPECT_FALSE(GetSwapablePtr<Stream_XObject_Form>(&store, StreamOf("<< >>", ""), false).IsNull());
  // A direct stream is tested even with the flag false: a missing Subtype passes, another Subtype
  // does not.
  EXPECT_TRUE(
      GetSwapablePtr<Stream_XObject_Form>(&store, StreamOf("<< /Subtype /PS >>", ""), false).IsNull());
  // The PostScript XObject always tests its target, and wants Subtype PS.
  EXPECT_FALSE(GetSwapablePtr<Stream_XObject_PostScript>(&store, store.Ref(2)).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_XObject_PostScript>(&store, store.Ref(1)).IsNull());
  // Unlike a form, a stream without Subtype is no PostScript XObject, and passing false does not
  // change that.
  EXPECT_TRUE(GetSwapablePtr<Stream_XObject_PostScript>(&store, StreamOf("<< >>", ""), false).IsNull());
  // A group attributes dictionary needs Type absent or Group to be built directly.
  EXPECT_TRUE(
      GetSwapablePtr<Dictionary_GroupAttributes>(&store, Parse("<< /Type /Mask /S /Alpha >>")).IsNull());
  // Nothing is stored under 7, so this pointer can be non-null only because the reference is bound
  // without testing its target.
  EXPECT_FALSE(GetSwapablePtr<Dictionary_GroupAttributes>(&store, store.Ref(7)).IsNull());
}

TEST(StreamXObjectFormTest, GroupAttributesReferencesAndPostScript) {
  const Testing::TableCase groups[] = {
      {"<< /Type /Group /S /Transparency >>", "<< /Type /Group /S /Transparency >>"},
      {"<< /S /Transparency /CS [ /ICCBased 4 0 R ] /K false /I 5 >>",
       "<< /Type /Group /S /Transparency /CS [ /ICCBased 4 0 R ] /I 5 /K false >>"},
      {"<< /S /Knockout >>",
       "error 20 Velmora::Mosk::Sarn::Dictionary_GroupAttributes::Dictionary_GroupAttributes"},
      {"<< /CS /DeviceRGB >>",
       "error 20 Velmora::Mosk::Sarn::Dictionary_GroupAttributes::Dictionary_GroupAttributes"},
      {"<< /S (Transparency) >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      {"<< /Type /Page /S /Transparency >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_GroupAttributes>(groups);

  // Page may be a number, a label string or a reference, and is written back as it was given. F
  // may be missing, and goes first when present.
  const Testing::TableCase references[] = {
      {"<< /F (a.pdf) /Page 3 >>", "<< /F (a.pdf) /Page 3 >>"},
      {"<< /Page (iv) /F 5 0 R >>", "<< /F 5 0 R /Page (iv) >>"},
      {"<< /Page 4 0 R /ID [ (a) (b) ] >>", "<< /Page 4 0 R /ID [ (a) (b) ] >>"},
  };
  Testing::RunTable<Dictionary_Reference>(references, {{4, "(v)"}});
  FakeStore store;
  store.Put(4, Parse("(v)"));
  // A reference to a string fills PageLabel, which keeps object number 4, and leaves PageNumber
  // null; the direct number below does the opposite.
  const Dictionary_Reference byLabel(&store, Parse("<< /Page 4 0 R >>"));
  EXPECT_TRUE(byLabel.PageNumber.IsNull());
  EXPECT_EQ(byLabel.PageLabel.GetObjNum(), 4);
  const Dictionary_Reference byNumber(&store, Parse("<< /Page 3 >>"));
  EXPECT_EQ(byNumber.PageNumber->Value, 3);
  EXPECT_TRUE(byNumber.PageLabel.IsNull());

  struct Case {
    const char* dictionary;
    const char* expected;
  };
  // Subtype is required here, unlike in a form: a missing one is error 21, a wrong one error 20. A
  // missing Type is supplied, but a wrong one is refused by the constructor itself. Level1 stays a
  // reference although the store holds no object 5.
  const Case scripts[] = {
      {"<< /Subtype /PS /Level1 5 0 R >>", "stream<< /Type /XObject /Subtype /PS /Level1 5 0 R >>(%!)"},
      {"<< /Type /XObject >>", "error 21 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Subtype /Form >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Type /PS /Subtype /PS >>",
       "error 20 Velmora::Mosk::Sarn::Stream_XObject_PostScript::Stream_XObject_PostScript"},
  };
  for (const Case& c : scripts)
    EXPECT_EQ(Outcome<Stream_XObject_PostScript>(store, StreamOf(c.dictionary, "%!")), c.expected);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
