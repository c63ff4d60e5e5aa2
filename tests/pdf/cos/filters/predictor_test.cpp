/*
 * Checks PredictorDecode against small rows worked out by hand, for the TIFF predictor (2) and the
 * PNG predictors (10 and up). A test builds a parameter dictionary, runs the bytes through the
 * decoder, which rewrites them in place, and compares the result or expects a stream-corrupted
 * error. TIFF rows are bare samples, while each PNG row starts with a tag byte that the output
 * drops.
 */
#include "pdf/cos/filters/predictor.h"

#include <vector>

#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

// The arguments are 64-bit so that tests can ask for sizes such as 2^40 columns.
ObjectPtr Params(std::int64_t predictor, std::int64_t colors, std::int64_t bits, std::int64_t columns) {
  ObjectPtr params = Object::NewDictionary();
  Dictionary& d = params->GetDictionary();
  d.Set("Predictor", Object::NewInteger(predictor));
  d.Set("Colors", Object::NewInteger(colors));
  d.Set("BitsPerComponent", Object::NewInteger(bits));
  d.Set("Columns", Object::NewInteger(columns));
  return params;
}

// Returns the raw bytes, not hexadecimal text. Taking a vector keeps zero bytes, at which a plain
// string literal would be cut off.
std::string Hex(const std::vector<int>& bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Decode(const std::string& input, const ObjectPtr& params) {
  String data = Bytes(input);
  // The parameters are direct objects, so an empty document pointer is enough.
  PredictorDecode(data, DocPtr(), params);
  return Std(data);
}

class PredictorTest : public Testing::FilterTest {};

TEST_F(PredictorTest, NothingToDoWithoutParametersOrWithPredictorOne) {
  // Under predictor 12 with one column these bytes would be a tag and one sample and shrink to 01,
  // so an unchanged result shows that no predictor ran.
  EXPECT_EQ(Decode("\x02\x01", nullptr), "\x02\x01");
  EXPECT_EQ(Decode("\x02\x01", Params(1, 1, 8, 1)), "\x02\x01");
  EXPECT_EQ(Decode("\x02\x01", Object::NewDictionary()), "\x02\x01");
}

// Each component is added to the same colour's component one pixel to the left, modulo its own
// size, and the sum starts afresh on each row. In the 16-bit case 00FF + 0001 gives 0100, and
// adding FF01 wraps to 0001. In the two-colour case 1 + 3 and 2 + 3 wrap to 0 and 1.
TEST_F(PredictorTest, TiffPredictorAddsWholeComponents) {
  const struct {
    const char* what;
    ObjectPtr params;
    std::string input, expected;
  } cases[] = {
      {"8-bit", Params(2, 1, 8, 3), Hex({1, 1, 1}), Hex({1, 2, 3})},
      {"8-bit RGB, two rows and a partial one", Params(2, 3, 8, 2),
       Hex({10, 20, 30, 1, 2, 3, 5, 5, 5, 250, 1, 1, 7, 7}),
       Hex({10, 20, 30, 11, 22, 33, 5, 5, 5, 255, 6, 6, 7, 7})},
      // 16-bit big-endian components carry from the low byte into the high byte.
      {"16-bit", Params(2, 1, 16, 3), Hex({0x00, 0xFF, 0x00, 0x01, 0xFF, 0x01}),
       Hex({0x00, 0xFF, 0x01, 0x00, 0x00, 0x01})},
      {"16-bit RGB", Params(2, 3, 16, 2), Hex({0, 1, 0, 2, 0, 3, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF}),
       Hex({0, 1, 0, 2, 0, 3, 1, 0, 1, 1, 0, 2})},
      // 4-bit samples 3 1 1 F become 3 4 5 4 (modulo 16); the padding nibble of a row stays.
      {"4-bit", Params(2, 1, 4, 4), Hex({0x31, 0x1F}), Hex({0x34, 0x54})},
      {"4-bit, odd row", Params(2, 1, 4, 3), Hex({0x11, 0x1A, 0x22, 0x2B}), Hex({0x12, 0x3A, 0x24, 0x6B})},
      {"2-bit, two colours", Params(2, 2, 2, 2), Hex({0b01'10'11'11}), Hex({0b01'10'00'01})},
      {"1-bit", Params(2, 1, 1, 8), Hex({0b1000'0000}), Hex({0b1111'1111})},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.input, c.params), c.expected) << c.what;
}

TEST_F(PredictorTest, PngRowTags) {
  // Two rows of two RGB pixels (predictor 12: rows of 7 bytes become rows of 6). The first
  // row is tagged None; the second row's tag varies.
  const std::vector<int> first = {0, 10, 20, 30, 40, 50, 60};
  // For tag 3 the fourth byte is 4 + floor((6 + 40) / 2) = 27. In the second tag 4 case, left is
  // 200, above 40 and upper left 10, so the estimate is 230; left is nearest, and 200 + 1 = 201.
  const struct {
    int tag;
    std::vector<int> row, expected;
  } cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {1, {1, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 5, 7, 9}},
      {2, {2, 1, 2, 3, 4, 5, 6}, {11, 22, 33, 44, 55, 66}},
      {3, {3, 1, 2, 3, 4, 5, 6}, {6, 12, 18, 27, 36, 45}},       // floor((left + above) / 2)
      {4, {4, 1, 2, 3, 4, 5, 6}, {11, 22, 33, 44, 55, 66}},      // Paeth picks "above" here
      {4, {4, 190, 0, 0, 1, 1, 1}, {200, 20, 30, 201, 51, 61}},  // ...and "left" for the fourth byte
      {7, {7, 1, 2, 3, 4, 5, 6}, {11, 22, 33, 44, 55, 66}},      // above 4: the predictor's own (Up)
  };
  // Every case follows the same first row, which gives the tags that look upward known bytes to
  // work from.
  for (const auto& c : cases) {
    std::vector<int> input = first;
    input.insert(input.end(), c.row.begin(), c.row.end());
    std::vector<int> expected = {10, 20, 30, 40, 50, 60};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(Decode(Hex(input), Params(12, 3, 8, 2)), Hex(expected)) << "tag " << c.tag;
  }
}

// The same rows go through three predictors, and only the predictor decides what tag 7 means. As
// Up, 3 and 4 gain the 1 and 2 above them.
TEST_F(PredictorTest, PngTagAboveFour) {
  const std::string rows = Hex({0, 1, 2, 7, 3, 4});
  EXPECT_EQ(Decode(rows, Params(10, 1, 8, 2)), Hex({1, 2, 3, 4}));  // as None
  EXPECT_EQ(Decode(rows, Params(12, 1, 8, 2)), Hex({1, 2, 4, 6}));  // as Up
  try {
    Decode(rows, Params(15, 1, 8, 2));
    // Reached only if Decode did not throw.
    ADD_FAILURE() << "tag 7 under predictor 15";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED);
    EXPECT_STREQ(e.GetFunction(0), "Velmora::Mosk::COS::Filter::PredictorDecode");
  }
}

// A short last row is decoded as far as it goes: its 5 adds the 1 above it and gives 6. In the
// second check a row is 4 * 16 * 2^40 bits, or 2^43 bytes; the three bytes present lie within the
// first 8-byte pixel, so Sub has nothing to their left to add.
TEST_F(PredictorTest, PngShortLastRowAndHugeRows) {
  EXPECT_EQ(Decode(Hex({2, 1, 2, 3, 2, 5}), Params(12, 1, 8, 3)), Hex({1, 2, 3, 6}));
  // A row far longer than the data: a single short row, and no row-sized allocation.
  EXPECT_EQ(Decode(Hex({1, 1, 1, 1}), Params(11, 4, 16, std::int64_t{1} << 40)), Hex({1, 1, 1}));
}

TEST_F(PredictorTest, BadParametersFail) {
  // The cases cover predictors 3 and 16, zero colours, component sizes of 3 and 264 bits, and zero
  // or negative columns. The last one multiplies to 2^84 bits, more than 64 bits can hold.
  const ObjectPtr cases[] = {
      Params(3, 1, 8, 1),
      Params(16, 1, 8, 1),
      Params(12, 0, 8, 1),
      Params(12, 1, 3, 1),
      Params(12, 1, 264, 1),
      Params(12, 1, 8, 0),
      Params(2, 1, 8, -4),
      Params(12, std::int64_t{1} << 40, 16, std::int64_t{1} << 40),  // the row length overflows
  };
  for (const ObjectPtr& params : cases) {
    String data = Bytes("\x00\x01\x02\x03");
    try {
      PredictorDecode(data, DocPtr(), params);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED) << e.ToString();
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
