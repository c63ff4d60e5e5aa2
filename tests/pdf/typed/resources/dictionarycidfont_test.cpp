// CID fonts: the W and W2 forms read into sorted entries and written back, the look-ups
// over overlapping and huge ranges, DW and DW2 defaults, the required keys, and the
// character collection.
#include "pdf/typed/resources/dictionarycidfont.h"

#include <gtest/gtest.h>

#include "pdf/typed/resources/dictionarycidsysteminfo.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

// `extra` goes inside a dictionary that already has the required keys, so a test varies just the
// entries it is about.
COS::ObjectPtr CIDFont(const std::string& extra) {
  return Parse("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F " + extra + " >>");
}

// Entries print in stored order, W before W2, so a comparison pins the sort order as well as the
// values. A W2 entry shows W1y, then Vx and Vy, the order of the numbers in the array.
std::string ShowEntries(const Dictionary_CID_Font& font) {
  std::string out;
  for (const auto& e : font.W)
    out +=
        "(" + std::to_string(e.First) + "," + std::to_string(e.Last) + "," + Show(MakeDouble(e.Width)) + ")";
  for (const auto& e : font.W2) {
    out += "(" + std::to_string(e.First) + "," + std::to_string(e.Last) + "," + Show(MakeDouble(e.W1y)) +
           "," + Show(MakeDouble(e.Vx)) + "," + Show(MakeDouble(e.Vy)) + ")";
  }
  return out;
}

// The written W or W2 array, or "-" when the key is not written.
std::string Written(const Dictionary_CID_Font& font, const char* key) {
  const COS::ObjectPtr value = font.SaveSerialize()->GetDictionary().Get(key);
  return value ? Show(value) : "-";
}

TEST(CIDFontTest, WidthAndVerticalMetricsArrays) {
  FakeStore store;
  // Target of the "5 7 0 R" case: a width list held by reference is followed on reading and
  // written back inline.
  store.Put(7, Parse("[ 250 350 ]"));
  struct Case {
    const char* key;
    const char* array;
    const char* entries;
    const char* written;
  };
  // Writing regroups the sorted entries: single CIDs that follow on share one list, so 3 [ 1 ] 4 [
  // 2 ] becomes 3 [ 1 2 ], while 1, 2 and 10 need two lists. An incomplete group at the end is
  // dropped, such as the lone 2 after 1 [ 100 ], or the -900 left over when a W2 list is read in
  // threes. If no entry remains, the key is not written. 4294967295 is the largest 32-bit CID.
  const Case cases[] = {
      {"W", "[ 1 [ 500 600 ] 10 20 700 ]", "(1,1,500)(2,2,600)(10,20,700)", "[ 1 [ 500 600 ] 10 20 700 ]"},
      {"W", "[ 1 [ 100 200 ] 10 [ 300 ] ]", "(1,1,100)(2,2,200)(10,10,300)", "[ 1 [ 100 200 ] 10 [ 300 ] ]"},
      {"W", "[ 20 [ 5 ] 3 [ 7 ] ]", "(3,3,7)(20,20,5)", "[ 3 [ 7 ] 20 [ 5 ] ]"},
      {"W", "[ 1 [ 100 ] 2 ]", "(1,1,100)", "[ 1 [ 100 ] ]"},
      {"W", "[ 1 5 ]", "", "-"},
      {"W", "[ ]", "", "-"},
      {"W", "[ 3 [ 1 ] 4 [ 2 ] ]", "(3,3,1)(4,4,2)", "[ 3 [ 1 2 ] ]"},
      {"W", "[ 5 7 0 R ]", "(5,5,250)(6,6,350)", "[ 5 [ 250 350 ] ]"},
      {"W", "[ 0 4294967295 500.5 ]", "(0,4294967295,500.5)", "[ 0 4294967295 500.5 ]"},
      {"W2", "[ 1 [ -1000 500 880 -900 ] ]", "(1,1,-1000,500,880)", "[ 1 [ -1000 500 880 ] ]"},
      {"W2", "[ 1 [ -1000 500 880 -900 250 870 ] 8 9 -500 1 2 ]",
       "(1,1,-1000,500,880)(2,2,-900,250,870)(8,9,-500,1,2)",
       "[ 1 [ -1000 500 880 -900 250 870 ] 8 9 -500 1 2 ]"},
      {"W2", "[ 8 9 -500 1 ]", "", "-"},
  };
  for (const Case& c : cases) {
    Dictionary_CID_Font font(&store, CIDFont(std::string("/") + c.key + " " + c.array));
    EXPECT_EQ(ShowEntries(font), c.entries) << c.key << " " << c.array;
    EXPECT_EQ(Written(font, c.key), c.written) << c.key << " " << c.array;
  }
}

TEST(CIDFontTest, BadWidthElementsAreSyntaxErrors) {
  FakeStore store;
  // The wrong element stands in turn as the first CID, inside a list, as the width of a range, and
  // as a reference to object 9, which the store was never given. Any non-zero code passes.
  for (const char* w : {"[ /a [ 500 ] ]", "[ 1 [ /w ] ]", "[ 1 2 /w ]", "[ 1 [ 500 ] 9 0 R ]"}) {
    EXPECT_NE(CodeOf([&] { Dictionary_CID_Font(&store, CIDFont(std::string("/W ") + w)); }), 0) << w;
  }
  // W that is not an array adds nothing.
  Dictionary_CID_Font font(&store, CIDFont("/W /Oops /DW /Wide"));
  // The name given for DW is not a number, so the default of 1000 stays.
  EXPECT_TRUE(font.W.empty());
  EXPECT_EQ(font.DW, 1000.0);
}

TEST(CIDFontTest, LookUpsAnswerTheFirstEntryInFileOrder) {
  FakeStore store;
  // Overlapping ranges: 50..60 comes first in the file, so it wins inside 50..60 although
  // the 1..100 range starts earlier; 1..100 comes before both entries for CID 7.
  Dictionary_CID_Font font(
      &store, CIDFont("/DW 333 /W [ 50 60 2 1 100 1 7 [ 70 ] 7 [ 71 ] 4000000000 4294967295 9 ]"));
  struct Case {
    std::uint32_t cid;
    double width;
  };
  // CID 7 gets 1, not 70 or 71, because 1..100 stands earlier in the file. 101 and 3999999999 lie
  // just outside a range and fall back to DW. The CIDs from 4000000000 up do not fit a signed
  // 32-bit integer, so they also hold the comparisons to unsigned.
  const Case cases[] = {{0, 333}, {1, 1},   {49, 1},    {50, 2},           {60, 2},         {61, 1},
                        {7, 1},   {100, 1}, {101, 333}, {3999999999, 333}, {4000000000, 9}, {4294967295, 9}};
  for (const Case& c : cases) EXPECT_EQ(font.GetWidth(c.cid), c.width) << c.cid;
  // Entries with the same first CID keep their file order in the sorted list.
  EXPECT_EQ(ShowEntries(font), "(1,100,1)(7,7,70)(7,7,71)(50,60,2)(4000000000,4294967295,9)");
  // Above, 1..100 hides both entries for CID 7; here nothing does, so the earlier of two equal
  // CIDs decides.
  Dictionary_CID_Font twice(&store, CIDFont("/W [ 7 [ 71 ] 7 [ 70 ] ]"));
  EXPECT_EQ(twice.GetWidth(7), 71);
  // A range written backwards holds nothing.
  Dictionary_CID_Font backwards(&store, CIDFont("/W [ 10 5 700 ]"));
  // No CID is both at least 10 and at most 5, so 7 gets the default width.
  EXPECT_EQ(backwards.GetWidth(7), 1000.0);

  Dictionary_CID_Font vertical(&store, CIDFont("/W2 [ 5 9 -1 2 3 5 [ -4 5 6 ] ]"));
  // Stops the test before the pointer is dereferenced below.
  ASSERT_NE(vertical.FindVerticalMetrics(5), nullptr);
  // The range 5..9 comes before the list for 5, so -1 wins over -4.
  EXPECT_EQ(vertical.FindVerticalMetrics(5)->W1y, -1);
  EXPECT_EQ(vertical.FindVerticalMetrics(9)->Vy, 3);
  // Outside the entries the answer is null, not metrics made from DW2.
  EXPECT_EQ(vertical.FindVerticalMetrics(10), nullptr);
}

TEST(CIDFontTest, DefaultsAndAlternativeMembers) {
  FakeStore store;
  // The length is given explicitly because the first byte is zero and would end a C string.
  store.Put(3, COS::Object::NewStream(Mosk::String("\0\1", 2)));
  struct Case {
    const char* extra;
    const char* written;
  };
  // Values equal to their defaults are left out, but DW2 is written whole when just one of its
  // numbers differs. Supplement is written as 0 even though the source lacks it.
  const Case cases[] = {
      {"/DW 1000 /DW2 [ 880 -1000 ]", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F >>"},
      {"/DW 500 /DW2 [ 900 -1000 ]",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /DW 500 /DW2 [ 900 -1000 ] >>"},
      {"/CIDToGIDMap /Identity",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDToGIDMap /Identity >>"},
      {"/CIDToGIDMap 3 0 R", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDToGIDMap 3 0 R >>"},
      {"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >>",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo << /Registry (Adobe) /Ordering "
       "(Identity) /Supplement 0 >> >>"},
  };
  for (const Case& c : cases) {
    Dictionary_CID_Font font(&store, CIDFont(c.extra));
    EXPECT_EQ(Show(font.SaveSerialize()), c.written) << c.extra;
  }
  // CIDToGIDMap may be a name or a stream; the form found fills its own member and leaves the
  // other null.
  Dictionary_CID_Font byName(&store, CIDFont("/CIDToGIDMap /Identity"));
  EXPECT_TRUE(byName.CIDToGIDMapStream.IsNull());
  EXPECT_EQ(byName.CIDToGIDMapName->Value, "Identity");
  Dictionary_CID_Font byStream(&store, CIDFont("/CIDToGIDMap 3 0 R"));
  EXPECT_TRUE(byStream.CIDToGIDMapName.IsNull());
  EXPECT_EQ(byStream.CIDToGIDMapStream->Data.size(), 2u);
  // An array of three numbers is not taken in part: both defaults stay, rather than 1 and 2.
  Dictionary_CID_Font dw2(&store, CIDFont("/DW2 [ 1 2 3 ]"));
  EXPECT_EQ(dw2.DW2[0], 880.0);
  EXPECT_EQ(dw2.DW2[1], -1000.0);
}

TEST(CIDFontTest, RequiredKeysAndLoader) {
  FakeStore store;
  struct Case {
    const char* dictionary;
    std::int32_t code;
  };
  // A missing Type gives a different code from a wrong one. The bad Registry shows that an error
  // in the nested dictionary fails the font too, while the last case shows that CIDSystemInfo may
  // be absent.
  const Case cases[] = {
      {"<< /Subtype /CIDFontType2 /BaseFont /F >>", ERR_PDF_OBJECT_DAMAGED},
      {"<< /Type /FontX /Subtype /CIDFontType2 /BaseFont /F >>", ERR_PDF_SYNTAX},
      {"<< /Type /Font /Subtype /CIDFontType1 /BaseFont /F >>", ERR_PDF_SYNTAX},
      {"<< /Type /Font /BaseFont /F >>", ERR_PDF_SYNTAX},
      {"<< /Type /Font /Subtype /CIDFontType0 >>", ERR_PDF_SYNTAX},
      {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont (F) >>", ERR_PDF_SYNTAX},
      {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo << /Registry /Adobe >> >>",
       ERR_PDF_SYNTAX},
      {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F >>", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { Dictionary_CID_Font(&store, Parse(c.dictionary)); }), c.code) << c.dictionary;
  }
  // The missing Subtype must be reported under the constructor's own qualified name.
  EXPECT_EQ(
      Testing::FunctionOf([&] { Dictionary_CID_Font(&store, Parse("<< /Type /Font /BaseFont /F >>")); }),
      "Velmora::Mosk::Sarn::Dictionary_CID_Font::Dictionary_CID_Font");
  // For a direct dictionary without Type the loader returns a null pointer instead of throwing,
  // unlike the constructor above.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_CID_Font>(&store, Parse("<< /Subtype /CIDFontType2 >>")).IsNull());
  // Nothing was put at object 40, yet the pointer is not null: making one from a reference does
  // not need the object to be there.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_CID_Font>(&store, store.Ref(40)).IsNotNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
