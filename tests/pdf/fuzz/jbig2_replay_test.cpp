// Kept inputs of the JBIG2 fuzz target, replayed through the target itself.
#include "tests/pdf/fuzz/replay.h"

#define LLVMFuzzerTestOneInput Jbig2FuzzInput
#include "fuzz/jbig2_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace Velmora::Mosk::Fuzz::Testing {
namespace {

TEST_F(FuzzReplay, Jbig2) { ReplayAll("jbig2", Jbig2FuzzInput); }

TEST_F(FuzzReplay, Jbig2TextRegionClaimingMoreInstancesThanPixelsIsLeftOut) {
  // A 399 x 400 page, a symbol dictionary, two text regions that decode, and one of 258 x 256
  // pixels claiming 2,365,587,456 symbol instances in 34 bytes: the codec would decode every
  // one. The page keeps what the segments before that region drew.
  std::ifstream in(
      std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "fuzz/jbig2/text-region-billions-of-instances",
      std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(input.size(), 2u);
  String data(input.data() + 2, input.size() - 2);  // no globals: the first two bytes are 0xFFFF
  COS::Filter::JBIG2Decode(data, {}, nullptr);
  EXPECT_EQ(data.size(), 50u * 400u);
}

}  // namespace
}  // namespace Velmora::Mosk::Fuzz::Testing
