// Functions: what each type reads, refuses and fills in, and that a function rebuilds to
// the same state from what it writes.
#include "pdf/typed/resources/function.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Outcome;
using Testing::Parse;
using Testing::StreamOf;

// The text Outcome gives when the constructor of Function itself refuses the input. Rows whose
// failure arises in a helper expect that helper's name instead, so the table pins down which layer
// rejects a value: a Domain that is a name fails in GetArrayOfDoubleT1, a Domain with an odd count
// fails here.
constexpr const char* kRefused = "error 20 Velmora::Mosk::Sarn::Function::Function";

// One row of the table. The choice between null and empty data matters: null builds a plain
// dictionary, while an empty string still builds a stream, only one without content. An
// exponential function is refused for being a stream even when that stream is empty.
struct FunctionCase {
  const char* input;
  const char* data;  // null: the input is a dictionary
  const char* expected;
};

// Each row is built as a Function and compared as one text, either the form written back or the
// error code with the function that threw it. Comparing the whole text also fixes the order of the
// written keys, and shows what is filled in (Encode and Decode of a sampled function) and what is
// left out (Filter, Length, an Order of 2, a C0 or C1 equal to its default).
TEST(FunctionTest, ReadsRefusesAndNormalises) {
  // Some rows sit right at a limit. BitsPerSample 264 is 8 modulo 256, so it would slip through if
  // the number were cut to a byte before being checked. Size [ 4 5 ] without Encode gives [ 0 3 0
  // 4 ], each size less one, and a missing Decode repeats Range. Three sub-functions need two
  // Bounds and six Encode numbers; one sub-function needs an empty Bounds array, which must still
  // be present. A mismatch there refuses the function, whereas a sampled function with an
  // unfitting Encode or Decode is still accepted.
  const FunctionCase cases[] = {
      // Function types and kinds.
      {"<< /FunctionType 1 /Domain [ 0 1 ] >>", nullptr, kRefused},
      {"<< /FunctionType 5 /Domain [ 0 1 ] >>", nullptr, kRefused},
      {"<< /FunctionType -1 /Domain [ 0 1 ] >>", nullptr, kRefused},
      {"<< /Domain [ 0 1 ] /N 1 >>", nullptr, kRefused},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>", "", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 >>", nullptr,
       kRefused},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ ] /Bounds [ ] /Encode [ ] >>", "", kRefused},
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 ] >>", nullptr, kRefused},
      // Domain and Range.
      {"<< /FunctionType 2 /N 1 >>", nullptr, kRefused},
      {"<< /FunctionType 2 /Domain [ ] /N 1 >>", nullptr, kRefused},
      {"<< /FunctionType 2 /Domain [ 0 1 2 ] /N 1 >>", nullptr, kRefused},
      {"<< /FunctionType 2 /Domain /X /N 1 >>", nullptr, "error 20 Velmora::Mosk::Sarn::GetArrayOfDoubleT1"},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /Range [ ] /N 1 >>", nullptr, kRefused},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /Range [ 0 ] /N 1 >>", nullptr, kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 >>", "ab", kRefused},
      {"<< /FunctionType 4 /Domain [ 0 1 ] >>", "{ }", kRefused},
      // Sampled: Size, BitsPerSample, Order, Encode, Decode.
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /BitsPerSample 8 >>", "ab", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 2 ] /BitsPerSample 8 >>", "ab", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 0 ] /BitsPerSample 8 >>", "ab", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ -3 ] /BitsPerSample 8 >>", "ab", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] >>", "ab", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 3 >>", "ab", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 264 >>", "ab", kRefused},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 /Order 2 >>", "ab",
       "stream<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 /Encode [ 0 1 ] "
       "/Decode [ 0 1 ] >>(ab)"},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 /Order 3 >>", "ab",
       "stream<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 /Order 3 "
       "/Encode [ 0 1 ] /Decode [ 0 1 ] >>(ab)"},
      {"<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 ] /Size [ 4 5 ] /BitsPerSample 1 /Decode [ 1 0 ] "
       "/Filter /FlateDecode /Length 3 >>",
       "abc",
       "stream<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 ] /Size [ 4 5 ] /BitsPerSample 1 "
       "/Encode [ 0 3 0 4 ] /Decode [ 1 0 ] >>(abc)"},
      // An Encode or Decode that does not fit is emptied and written back as it was.
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 /Encode [ 0 1 2 ] "
       "/Decode (x) >>",
       "ab",
       "stream<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 "
       "/Encode [ 0 1 2 ] /Decode (x) >>(ab)"},
      // Exponential: C0 and C1 kept as read, defaults left out.
      {"<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>", nullptr, "<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>"},
      {"<< /FunctionType 2 /Domain [ 0 1 ] >>", nullptr, kRefused},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /Range [ 0 1 0 1 ] /C0 [ 0 0 0 ] /C1 [ 1 1 ] /N 2.5 >>", nullptr,
       "<< /FunctionType 2 /Domain [ 0 1 ] /Range [ 0 1 0 1 ] /C0 [ 0 0 0 ] /C1 [ 1 1 ] /N 2.5 >>"},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 0 ] /N 1 >>", nullptr,
       "<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 0 ] /N 1 >>"},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 ] /C1 [ 1 ] /N 1 >>", nullptr,
       "<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>"},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ ] /C1 /Bad /N 1 >>", nullptr,
       "<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ ] /C1 /Bad /N 1 >>"},
      // Stitching: Bounds and Encode against the sub-functions.
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R 3 0 R ] /Bounds [ 0.2 0.5 ] "
       "/Encode [ 0 1 0 1 0 1 ] >>",
       nullptr,
       "<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R 3 0 R ] /Bounds [ 0.2 0.5 ] "
       "/Encode [ 0 1 0 1 0 1 ] >>"},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R 3 0 R ] /Bounds [ 0.2 ] "
       "/Encode [ 0 1 0 1 0 1 ] >>",
       nullptr, kRefused},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R ] /Bounds [ 0.5 ] /Encode [ 0 1 0 1 0 ] "
       ">>",
       nullptr, kRefused},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>", nullptr,
       "<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>"},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ ] /Bounds [ ] /Encode [ ] >>", nullptr, kRefused},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R ] /Encode [ 0 1 ] >>", nullptr, kRefused},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions 7 /Bounds [ ] /Encode [ 0 1 ] >>", nullptr,
       "error 20 Velmora::Mosk::Sarn::Array<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
       "Velmora::Mosk::Sarn::Function> >::Fill"},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ << /FunctionType 2 /Domain [ 0 1 ] /N 1 /Extra 1 >> "
       "] "
       "/Bounds [ ] /Encode [ 1 0 ] >>",
       nullptr,
       "<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ << /FunctionType 2 /Domain [ 0 1 ] /N 1 /Extra 1 >> "
       "] "
       "/Bounds [ ] /Encode [ 1 0 ] >>"},
      // PostScript calculator: the program kept byte for byte.
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 0 1 ] >>", "{ dup 0.5 mul }",
       "stream<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 0 1 ] >>({ dup 0.5 mul })"},
  };
  // The rows share no state, so one can be added, moved or removed without touching the others.
  for (const FunctionCase& c : cases) {
    // The store stays empty, so references such as 1 0 R in the stitching rows lead nowhere. Those
    // rows still expect success, which shows that building and writing a stitching function counts
    // its sub-functions but does not need to load them.
    FakeStore store;
    // The test is on the pointer, not on the length of the data, so that an empty string still
    // takes the stream branch.
    const COS::ObjectPtr value = c.data ? StreamOf(c.input, c.data) : Parse(c.input);
    // The input is streamed into the message because a failure anywhere in the table reports this
    // same line.
    EXPECT_EQ(Outcome<Function>(store, value), c.expected) << c.input;
  }
}

TEST(FunctionTest, MembersHoldWhatTheFileSays) {
  FakeStore store;
  // Two inputs and three outputs, with Encode and Decode left out so that the constructor has to
  // derive them from Size and Range.
  const Function sampled(&store, StreamOf("<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 ] "
                                          "/Size [ 4 5 ] /BitsPerSample 16 >>",
                                          "data"));
  EXPECT_EQ(sampled.FunctionType, Function::kSampled);
  EXPECT_EQ(sampled.Size, (List<std::uint32_t>{4, 5}));
  EXPECT_EQ(sampled.BitsPerSample, 16);
  // One pair per input, running from 0 to the last sample index: size 4 gives 0 3 and size 5 gives
  // 0 4.
  EXPECT_EQ(sampled.SampledEncode, (List<double>{0, 3, 0, 4}));
  EXPECT_EQ(sampled.Decode, sampled.Range);
  // Four bytes are far fewer than the samples need: 4 x 5 positions with 3 outputs of 16 bits come
  // to 120 bytes. The constructor accepts them and keeps the data as it is, so code that reads
  // samples cannot take the length for granted.
  EXPECT_EQ(ToStdString(sampled.Data), "data");

  const Function exponential(&store, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /Range [ 0 1 0 1 ] "
                                           "/C0 [ 0.1 0.2 0.3 ] /N 2 >>"));
  EXPECT_EQ(exponential.C0, (List<double>{0.1, 0.2, 0.3}));  // kept, though Range has two outputs
  // The missing C1 becomes the single default 1 and is not stretched to the three numbers of C0,
  // so the two lists may differ in length after reading.
  EXPECT_EQ(exponential.C1, (List<double>{1}));
  EXPECT_EQ(exponential.N, 2);

  // Unlike in the table, object 1 has to exist here, because the sub-function is really opened
  // below.
  store.Put(1, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>"));
  // The name is no function, yet it keeps its place in the list as a null pointer. The count
  // therefore stays at two, and the single bound and the four Encode numbers still fit.
  const Function stitching(&store, Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R /Name ] "
                                         "/Bounds [ 0.5 ] /Encode [ 0 1 1 0 ] >>"));
  // Asserted rather than expected, since the lines below index both elements.
  ASSERT_EQ(stitching.Functions.size(), 2u);
  EXPECT_FALSE(stitching.Functions[0]->Domain.empty());  // loaded on first use
  // Code that walks the sub-functions has to test each pointer for null before using it.
  EXPECT_TRUE(stitching.Functions[1].IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
