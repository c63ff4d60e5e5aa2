// Portable collections: Type as read, schema fields in byte order of their keys, sort
// fields and flags as single values or arrays.
#include "pdf/typed/navigation/dictionarycollection.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

// Each pair holds an input and the text expected once it has been read and written again. The
// first case gains no /Type and the second keeps /Foo, so this class neither supplies nor checks
// the key. The members do change place: /D moves ahead of /View, and /Schema too.
TEST(CollectionTest, TypeIsKeptAsRead) {
  const Testing::TableCase cases[] = {
      {"<< /View /D /D (a.txt) >>", "<< /D (a.txt) /View /D >>"},
      {"<< /Type /Foo /View /Q /Sort << /S /Size >> >>", "<< /Type /Foo /View /Q /Sort << /S /Size >> >>"},
      {"<< /Type /Collection /View /T /Schema 4 0 R >>", "<< /Type /Collection /Schema 4 0 R /View /T >>"},
  };
  Testing::RunTable<Dictionary_Collection>(cases);
}

TEST(CollectionTest, SchemaWritesItsKeysInByteOrder) {
  const Testing::TableCase cases[] = {
      {"<< /Type /CollectionSchema /Size << /Subtype /Size /N (Size) >> /FileName << /Subtype /F /N (Name) "
       "/O 0 >>"
       " /Note 5 >>",
       "<< /Type /CollectionSchema /FileName << /Subtype /F /N (Name) /O 0 >> /Note 5"
       " /Size << /Subtype /Size /N (Size) >> >>"},
      // Upper-case initials sort before lower-case ones; a field by reference stays one,
      // a reference to something else is kept as read.
      {"<< /author << /Subtype /S >> /Zeta 4 0 R /Beta 5 0 R /Alpha << /V true /E false >> >>",
       "<< /Alpha << /V true /E false >> /Beta 5 0 R /Zeta 4 0 R /author << /Subtype /S >> >>"},
  };
  // Objects 4 and 5 stand behind the references in the second case. Both come out as references
  // whether or not they are fields, so the text cannot tell them apart; the schema built below
  // looks at the members instead.
  Testing::RunTable<Dictionary_CollectionSchema>(cases, {{4, "<< /Subtype /N >>"}, {5, "7"}});
  Testing::FakeStore store;
  store.Put(4, Parse("<< /Subtype /N >>"));
  store.Put(5, Parse("7"));
  const Dictionary_CollectionSchema schema(&store,
                                           Parse("<< /Type /CollectionSchema /Z 4 0 R /Y 5 0 R /X 6 >>"));
  // Of the four keys just Z becomes a field: its reference leads to a dictionary, while Y leads to
  // 7 and X is the number 6. /Type is held in its own member and is not counted.
  EXPECT_EQ(schema.Fields.size(), 1u);
  ASSERT_TRUE(schema.Fields.count("Z"));
  // The field was recognised through its target yet is still bound by reference, which lets it be
  // written as 4 0 R and not expanded in place.
  EXPECT_TRUE(schema.Fields.at("Z").IsIndirect());
  EXPECT_EQ(schema.Type->Value, "CollectionSchema");
}

// The third key of the second case, /V 1, is a number where the first case has a boolean; it is
// written back unchanged and raises no error.
TEST(CollectionTest, FieldMembersAsRead) {
  const Testing::TableCase cases[] = {
      {"<< /E false /V true /Subtype /D /Type /CollectionField >>",
       "<< /Type /CollectionField /Subtype /D /V true /E false >>"},
      {"<< /N (Title) /O 2 /V 1 >>", "<< /N (Title) /O 2 /V 1 >>"},
  };
  Testing::RunTable<Dictionary_CollectionField>(cases);
}

TEST(CollectionTest, SortFieldsAndFlagsAsSingleValuesOrArrays) {
  const Testing::TableCase cases[] = {
      {"<< /A false /S /Size >>", "<< /S /Size /A false >>"},
      {"<< /Type /CollectionSort /S [ /Size /ModDate ] /A [ true false ] >>",
       "<< /Type /CollectionSort /S [ /Size /ModDate ] /A [ true false ] >>"},
      {"<< /S 4 0 R /A 5 0 R >>", "<< /S 4 0 R /A 5 0 R >>"},
      {"<< /A [ true 5 ] >>", "<< /A [ true null ] >>"},
      {"<< /S (Size) /A 1 >>", "<< /S (Size) /A 1 >>"},
  };
  // In the fourth case [ true 5 ] becomes [ true null ]: an element of the wrong kind leaves a
  // gap, so later flags would keep their positions.
  Testing::RunTable<Dictionary_CollectionSort>(cases, {{4, "[ /Size ]"}, {5, "true"}});
  Testing::FakeStore store;
  store.Put(4, Parse("[ /Size ]"));
  store.Put(5, Parse("true"));
  store.Put(6, Parse("/NotAnArray"));
  const Dictionary_CollectionSort bySize(&store, Parse("<< /S 4 0 R /A 5 0 R >>"));
  // The reference is followed to choose the member. Object 4 is an array, so S_Array is filled and
  // S_Name stays null; object 5 is a single boolean, so the choice for A goes the other way.
  EXPECT_TRUE(bySize.S_Name.IsNull());
  ASSERT_TRUE(bySize.S_Array.IsNotNull());
  EXPECT_EQ((*bySize.S_Array)[0]->Value, "Size");
  EXPECT_TRUE(bySize.A_Array.IsNull());
  EXPECT_TRUE(bySize.A_Boolean->Value);
  // A string for S and a reference to a name for A match neither form, so all four members stay
  // null without an error. A reader therefore has to test both members before using one.
  const Dictionary_CollectionSort refused(&store, Parse("<< /S (Size) /A 6 0 R >>"));
  EXPECT_TRUE(refused.S_Name.IsNull() && refused.S_Array.IsNull());
  EXPECT_TRUE(refused.A_Boolean.IsNull() && refused.A_Array.IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
