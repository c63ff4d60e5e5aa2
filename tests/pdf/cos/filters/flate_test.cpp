/*
 * Checks the Flate filter against zlib itself: streams made by zlib are decoded by FlateDecode,
 * and FlateEncode's output is read back by zlib. The fixture's 64-byte buffer makes ordinary
 * inputs cross its capacity many times. Streams that are cut short or have a wrong checksum still
 * give their data, while invalid ones and those past the output limit throw and leave the input
 * String as it was.
 */
#include "pdf/cos/filters/flate.h"

#include <zlib.h>

#include "pdf/cos/filters/filter.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

// Uses zlib directly, so a fault in FlateEncode cannot hide one in FlateDecode. The buffer starts
// at zlib's upper bound and is then cut to the size written.
std::string Compress(const std::string& input) {
  uLongf size = compressBound(input.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(input.data()), input.size()),
            Z_OK);
  out.resize(size);
  return out;
}

class FlateTest : public Testing::FilterTest {
 protected:
  // Runs after failed tests too, so a lowered limit never reaches the next one. The base class
  // shuts the file layer down last.
  void TearDown() override {
    SetMaxOutputSizeForTesting(0);
    FilterTest::TearDown();
  }
};

TEST_F(FlateTest, OutputAtCapacityBoundariesDecodesCompletely) {
  // Outputs that end exactly at, just before and just after multiples of the capacity:
  // inflate may still hold output when its input is used up and the area is full.
  constexpr std::size_t kCapacity = Testing::kSmallBufferSize;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kCapacity - 1, kCapacity, kCapacity + 1,
                           4 * kCapacity, std::size_t{1} << 16, std::size_t{300000}}) {
    // The noise half hardly compresses and the run of x compresses strongly, so one stream has
    // both slow and sudden output. Size 65 gives 32 noise bytes and 33 of x.
    const std::string input = Testing::NoiseBytes(size / 2, 3) + std::string(size - size / 2, 'x');
    String data = Bytes(Compress(input));
    FlateDecode(data);
    EXPECT_EQ(data.size(), input.size());
    EXPECT_TRUE(Std(data) == input) << "size " << size;
  }
}

TEST_F(FlateTest, StreamCutShortGivesItsPrefix) {
  const std::string input = Testing::NoiseBytes(20000, 11);
  const std::string compressed = Compress(input);
  // Half the stream is missing, yet no error is expected: whatever was decoded up to the cut is
  // kept.
  String data = Bytes(compressed.substr(0, compressed.size() / 2));
  FlateDecode(data);
  EXPECT_GT(data.size(), 0u);
  EXPECT_LT(data.size(), input.size());
  EXPECT_EQ(Std(data), input.substr(0, data.size()));
}

TEST_F(FlateTest, WrongChecksumAfterCompleteDataIsIgnored) {
  const std::string input = Testing::NoiseBytes(3000, 4);
  std::string compressed = Compress(input);
  // The last byte belongs to the Adler-32 checksum that ends a zlib stream. XOR with a nonzero
  // value is certain to change it.
  compressed.back() = static_cast<char>(compressed.back() ^ 0x5A);
  String data = Bytes(compressed);
  FlateDecode(data);
  EXPECT_TRUE(Std(data) == input);
}

TEST_F(FlateTest, DamagedStreamFailsAndKeepsTheData) {
  std::string badBlock = Compress("hello hello hello");
  // The first two bytes are the zlib header, so this is the first byte of deflate data, whose low
  // bits hold the block type.
  badBlock[2] = static_cast<char>(0xFF);  // block type 3 does not exist
  for (const std::string& input :
       {std::string("\x78\x9c\xff\xff", 4), std::string("not zlib at all"), badBlock}) {
    Testing::ExpectFilterError([](String& d) { FlateDecode(d); }, input, ERR_PDF_STREAM_CORRUPTED,
                               "Velmora::Mosk::COS::Filter::FlateDecode");
  }
}

TEST_F(FlateTest, BombStopsAtTheLimitAndTheNextDecodeWorks) {
  constexpr std::uint64_t kLimit = 1 << 20;
  SetMaxOutputSizeForTesting(kLimit);
  // 8 MiB of zeros against a limit of 1 MiB; they shrink to a small stream, so the input size
  // gives no warning.
  const std::string bomb = Compress(std::string(8 * kLimit, '\0'));
  String data = Bytes(bomb);
  try {
    FlateDecode(data);
    ADD_FAILURE() << "the bomb was inflated";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_NOT_ENOUGH_RESOURCES);
    EXPECT_NE(e.GetDescription(0).find("kMaxDecodedStreamSize"), std::string::npos) << e.ToString();
  }
  EXPECT_EQ(Std(data), bomb);

  // Exactly the limit is still allowed, and the buffer lock was given back.
  data = Bytes(Compress(std::string(kLimit, 'a')));
  FlateDecode(data);
  EXPECT_EQ(data.size(), kLimit);
}

TEST_F(FlateTest, ExpectedSizeIsAGuideOnly) {
  // The output is what the data gives whatever size was expected (far less, a little less,
  // exactly, more: it grows past it), and a bomb still stops at the limit, the data kept.
  const std::string input = Testing::NoiseBytes(50000, 5) + std::string(50000, 'x');
  // The true size is 100000, so these are far below it, one short, exact, and about 42 times too
  // large.
  for (const std::uint64_t expected : {std::uint64_t{10}, std::uint64_t{99999}, std::uint64_t{100000},
                                       std::uint64_t{1} << 22}) {
    String data = Bytes(Compress(input));
    FlateDecodeExpecting(data, expected);
    EXPECT_TRUE(Std(data) == input) << expected;
  }
  constexpr std::uint64_t kLimit = 1 << 20;
  SetMaxOutputSizeForTesting(kLimit);
  const std::string bomb = Compress(std::string(8 * kLimit, '\0'));
  // The second value is the bomb's true size. Announcing it must not lift the limit, just as the
  // low guess must not let the output grow past it.
  for (const std::uint64_t expected : {std::uint64_t{1000}, 8 * kLimit}) {
    String data = Bytes(bomb);
    try {
      FlateDecodeExpecting(data, expected);
      ADD_FAILURE() << "the bomb was inflated";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(0), ERR_NOT_ENOUGH_RESOURCES);
    }
    EXPECT_EQ(Std(data), bomb);
  }
}

TEST_F(FlateTest, EncodesTheZlibFormat) {
  const std::string input = Testing::NoiseBytes(5000, 5) + std::string(5000, ' ');
  String data = Bytes(input);
  FlateEncode(data);
  // Has exactly the input's length, so uncompress reports an error if the stream holds more; if it
  // holds less, the zeros left at the end show in the comparison.
  std::string check(input.size(), '\0');
  uLongf size = check.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(check.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  EXPECT_EQ(check, input);
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
