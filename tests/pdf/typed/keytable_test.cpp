// Typed classes declared by key tables: reading, writing order and conditions,
// alternatives, enumerations, fixed names, unmodelled keys, generic streams and stubs.
#include "pdf/typed/keytable.h"

#include <gtest/gtest.h>

#include "pdf/typed/dictionarygeneric.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/stub.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"
#include "tests/pdf/typed/testtypes.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::Dictionary_TestPage;
using Testing::Dictionary_TestWide;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;
using Testing::Stream_Test;

TEST(KeyTableTest, ReadsEveryMemberKindAndWritesInTableOrderThenUnmodelledKeys) {
  FakeStore store;
  store.Put(9, Parse("<< /Type /Page >>"));
  // The keys are deliberately not in table order, and two of them, Private and AF, belong to no
  // member, so the text written at the end shows both the sorting and the carrying over.
  const COS::ObjectPtr value = Parse(
      "<< /Private (keep me) /Count 3 /Flag false /Small 300 /Big 5000000000 /Scale 2.5 /ID <41ff>"
      " /BaseFont /Helvetica /Title <feff00470072> /PageMode /Thumbs /Widths [ 1 2.5 ]"
      " /Names [ /A /B ] /Box [ 0 0 612 792 ] /P 9 0 R /Dest /Chapter1 /Type /Wide /AF [ 4 0 R ] >>");
  Dictionary_TestWide wide(&store, value);
  EXPECT_FALSE(wide.Flag);
  EXPECT_EQ(wide.Count, 3);
  // 300 does not fit the member: 300 - 256 = 44 is what remains, and 44 is also what gets written
  // back.
  EXPECT_EQ(wide.Small, 44);
  // 5000000000 is above 4294967295, so it survives only if the whole path from parser to writer
  // keeps 64 bits.
  EXPECT_EQ(wide.Big, 5000000000);
  EXPECT_EQ(wide.Scale, 2.5);
  EXPECT_EQ(wide.Id, Mosk::String("A\xff"));
  EXPECT_EQ(wide.BaseFont, "Helvetica");
  // FEFF is the UTF-16 big-endian byte order mark; 0047 and 0072 after it are G and r. The text is
  // plain ASCII, and it is written as (Gr) without the mark.
  EXPECT_EQ(wide.Title, WString(u"Gr"));
  // The member holds the name's number in the enumeration: 2 for /Thumbs, 0 for the default /None.
  EXPECT_EQ(wide.Mode, 2);
  EXPECT_EQ(wide.Widths, (List<double>{1, 2.5}));
  EXPECT_EQ(wide.Names, (List<Mosk::String>{"A", "B"}));
  EXPECT_EQ(wide.Box[3], 792);
  EXPECT_FALSE(wide.Page.IsNull());
  // Reading binds P to object 9 without loading it, which is why the handle is not null and yet
  // not loaded.
  EXPECT_FALSE(wide.Page.IsLoaded());
  EXPECT_EQ(wide.DestName->Value, "Chapter1");
  EXPECT_TRUE(wide.DestArray.IsNull());

  // Unmodelled keys follow the table's keys in the order they were read, so Private comes after
  // Dest although it was first in the input. Flag is written because false differs from its
  // default.
  EXPECT_EQ(Show(wide.SaveSerialize()),
            "<< /Type /Wide /Flag false /Count 3 /Small 44 /Big 5000000000 /Scale 2.5 /ID (A\xff)"
            " /BaseFont /Helvetica /Title (Gr) /PageMode /Thumbs /Widths [ 1 2.5 ] /Names [ /A /B ]"
            " /Box [ 0 0 612 792 ] /P 9 0 R /Dest /Chapter1 /Private (keep me) /AF [ 4 0 R ] >>");
}

TEST(KeyTableTest, DefaultsAreNotWrittenAndRequiredKeysFollowTheStrictFlag) {
  Dictionary_TestWide fresh;
  // Count is a required key and is written even at 0, while the other members at their defaults
  // are left out.
  EXPECT_EQ(Show(fresh.SaveSerialize()), "<< /Type /Wide /Count 0 >>");
  // A required key that is missing and one of the wrong kind give different errors: no Count is
  // ERR_PDF_OBJECT_DAMAGED, a name as Count is ERR_PDF_SYNTAX below.
  EXPECT_EQ(CodeOf([] { Dictionary_TestWide(nullptr, Parse("<< /Type /Wide >>")); }), ERR_PDF_OBJECT_DAMAGED);
  // The error names the constructor of the concrete class, so a failure can be traced to the type
  // being read.
  EXPECT_EQ(Testing::FunctionOf([] { Dictionary_TestWide(nullptr, Parse("<< >>")); }),
            "Velmora::Mosk::Sarn::Testing::Dictionary_TestWide::Dictionary_TestWide");
  EXPECT_EQ(CodeOf([] { Dictionary_TestWide(nullptr, Parse("<< /Count /Three >>")); }), ERR_PDF_SYNTAX);
  // Lenient keys of the wrong kind keep their default; an unknown enumeration name too.
  Dictionary_TestWide lenient(nullptr, Parse("<< /Count 1 /Scale /Big /PageMode /Sideways /Flag 0 >>"));
  EXPECT_EQ(lenient.Scale, 1.0);
  EXPECT_EQ(lenient.Mode, 0);
  // An integer 0 is not a boolean, so Flag keeps its default true instead of turning false.
  EXPECT_TRUE(lenient.Flag);
  // The default name of an enumeration reads as 0 and is not written back.
  Dictionary_TestWide none(nullptr, Parse("<< /Count 1 /PageMode /None >>"));
  EXPECT_EQ(none.Mode, 0);
  EXPECT_EQ(Show(none.SaveSerialize()), "<< /Type /Wide /Count 1 >>");
}

TEST(KeyTableTest, AlternativeMembersShareOneKey) {
  FakeStore store;
  store.Put(5, Parse("[ 1 2 ]"));
  // The reference alone does not tell which member it belongs to. Object 5 is an array, so
  // DestName refuses it and DestArray takes it.
  Dictionary_TestWide byArray(&store, Parse("<< /Count 0 /Dest 5 0 R >>"));
  EXPECT_TRUE(byArray.DestName.IsNull());
  ASSERT_FALSE(byArray.DestArray.IsNull());
  EXPECT_EQ(byArray.DestArray->size(), 2u);
  // Both set: the key stands once, at its first place, with the last member's value.
  byArray.DestName = SwapablePtr<Name>(new Name("Top"));
  EXPECT_EQ(Show(byArray.SaveSerialize()), "<< /Type /Wide /Count 0 /Dest 5 0 R >>");
  // With the later member gone the earlier one supplies the value, so the name set above now
  // appears under the same key.
  byArray.DestArray = nullptr;
  EXPECT_EQ(Show(byArray.SaveSerialize()), "<< /Type /Wide /Count 0 /Dest /Top >>");
}

TEST(KeyTableTest, AcceptanceTestsOfFixedNames) {
  FakeStore store;
  store.Put(1, Parse("<< /Type /Page >>"));
  store.Put(2, Parse("<< /Type /Pages >>"));
  struct Case {
    const char* value;
    bool check;
    bool bound;
  };
  // The direct values are tested even though check is false. A reference is tested only with check
  // true: 2 0 R leads to a /Pages dictionary and is refused then, but bound otherwise. Object 7 is
  // not in the store, so its load throws, which the checking loader turns into a null handle.
  const Case cases[] = {
      {"<< /Type /Page >>", false, true},
      {"<< >>", false, false},
      {"<< /Type /Pages >>", false, false},
      {"1 0 R", true, true},
      {"2 0 R", true, false},
      {"2 0 R", false, true},
      {"7 0 R", true, false},
      {"7 0 R", false, true},
      {"42", false, false},
  };
  for (const Case& c : cases) {
    SwapablePtr<Dictionary_TestPage> page =
        GetSwapablePtr<Dictionary_TestPage>(&store, Parse(c.value), c.check);
    EXPECT_EQ(page.IsNotNull(), c.bound) << c.value << " check " << c.check;
  }
  // A direct page whose constructor fails is reported; the checking loader never throws
  // for a reference.
  EXPECT_EQ(CodeOf([&] {
              // The Type passes the acceptance test, so the constructor runs and fails on the name
              // in the fourth place of MediaBox.
              GetSwapablePtr<Dictionary_TestPage>(&store, Parse("<< /Type /Page /MediaBox [ 1 2 3 /x ] >>"));
            }),
            ERR_PDF_SYNTAX);
}

TEST(KeyTableTest, StreamsKeepDataAndUnmodelledKeysButNotTheirEncoding) {
  COS::ObjectPtr value = COS::Object::NewStream(Mosk::String("DATA"));
  // These keys describe how the data was stored. The data is written as it is held, so a Filter
  // carried over would make a reader decode plain bytes. The integer 1 is just a filler value.
  for (const char* key : {"Length", "Filter", "DecodeParms", "DL", "F", "FFilter", "FDecodeParms"}) {
    value->GetDictionary().Set(key, COS::Object::NewInteger(1));
  }
  value->GetDictionary().Set("Width", COS::Object::NewInteger(8));
  value->GetDictionary().Set("Private", COS::Object::NewName("X"));

  Stream_Test typed(nullptr, value);
  EXPECT_EQ(typed.Width, 8);
  EXPECT_EQ(Show(typed.SaveSerialize()), "stream<< /Width 8 /Private /X >>(DATA)");
  // Width is no member of the generic class, yet it is written in the same way, as an unmodelled
  // key.
  Stream generic(nullptr, value);
  EXPECT_EQ(Show(generic.SaveSerialize()), "stream<< /Width 8 /Private /X >>(DATA)");
  EXPECT_EQ(CodeOf([] { Stream(nullptr, Parse("<< >>")); }), ERR_PDF_SYNTAX);
  // The same dictionary that makes the constructor throw above gives a null result here, because
  // the loader refuses a value of the wrong kind first.
  EXPECT_TRUE(GetObject<Stream>(nullptr, Parse("<< >>"), false).IsNull());
}

TEST(KeyTableTest, BaseKindsAndGenericValues) {
  // The kind is checked in the base class constructor, so the error names that class and not
  // Dictionary_Generic.
  EXPECT_EQ(Testing::FunctionOf([] { Dictionary_Generic(nullptr, Parse("[ ]")); }),
            "Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase");
  EXPECT_EQ(CodeOf([] { Dictionary_Generic(nullptr, nullptr); }), ERR_WRONG_PARAM);
  // An array given a dictionary reports ERR_WRONG_PARAM, unlike the stream above, which reports
  // ERR_PDF_SYNTAX for the same input.
  EXPECT_EQ(CodeOf([] { Array<SwapablePtr<Name>>(nullptr, Parse("<< >>")); }), ERR_WRONG_PARAM);
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Generic>(nullptr, Parse("12")).IsNull());

  const COS::ObjectPtr original = Parse("<< /Z [ 1 << /Deep (x) >> ] /A null >>");
  Dictionary_Generic generic(nullptr, original);
  EXPECT_EQ(Show(generic.SaveSerialize()), Show(original));

  FakeStore store;
  store.Put(3, original);
  SwapablePtr<Stub> stub = GetSwapablePtr<Stub>(&store, store.Ref(3));
  COS::ObjectPtr written = stub->SaveSerialize();
  EXPECT_EQ(Show(written), Show(original));
  // Changing the written value must not reach the stub, so SaveSerialize has to hand out a copy
  // and not the object it holds.
  written->GetDictionary().Set("A", COS::Object::NewInteger(1));
  EXPECT_EQ(Show(stub->SaveSerialize()), Show(original));
  // A stub made without a value has nothing to write and reports that instead of returning null.
  EXPECT_EQ(CodeOf([] { Stub().SaveSerialize(); }), ERR_INCONSISTENCY);
  stub.GetRep()->Unload();
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
