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

TEST_F(FuzzReplay, Jbig2SymbolsBeyondTheWorkBudgetLeaveTheBlankPage) {
  // A 399 x 400 page and a symbol dictionary of 16,385 symbols, each 399 pixels wider than the
  // one before: within the codec's memory cap, yet billions of pixels to decode. The work
  // budget stops the dictionary; the page stays as drawn before it, blank.
  std::ifstream in(std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "fuzz/jbig2/symbols-growing-wider",
                   std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(input.size(), 2u);
  String data(input.data() + 2, input.size() - 2);  // no globals
  COS::Filter::JBIG2Decode(data, {}, nullptr);
  ASSERT_EQ(data.size(), 50u * 400u);
  EXPECT_EQ(std::string(data.data(), data.size()), std::string(data.size(), '\xFF'));

  // Without its page information segment there is no page to keep: the error names the limit.
  const std::size_t pageInfo = 11 + 19;
  String pageless(input.data() + 2 + pageInfo, input.size() - 2 - pageInfo);
  try {
    COS::Filter::JBIG2Decode(pageless, {}, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED) << e.ToString();
    EXPECT_NE(e.ToString().find("kMaxJbig2WorkBytes"), std::string::npos) << e.ToString();
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Fuzz::Testing
