// Kept inputs of the JBIG2 fuzz target, replayed through the target itself.
#include "tests/pdf/errorof.h"
#include "tests/pdf/fuzz/replay.h"

#define LLVMFuzzerTestOneInput Jbig2FuzzInput
#include "fuzz/jbig2_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace Velmora::Mosk::Fuzz::Testing {
namespace {

std::string ReadInput(const char* name) {
  std::ifstream in(std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "fuzz" / name, std::ios::binary);
  std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(input.size(), 2u) << name;
  if (input.size() < 2) input.assign(2, '\xFF');
  return input;
}

TEST_F(FuzzReplay, Jbig2) { ReplayAll("jbig2", Jbig2FuzzInput); }

TEST_F(FuzzReplay, Jbig2TextRegionClaimingMoreInstancesThanPixelsIsLeftOut) {
  // A 399 x 400 page, a symbol dictionary, two text regions that decode, and one of 258 x 256
  // pixels claiming 2,365,587,456 symbol instances in 34 bytes: the codec would decode every
  // one. The page keeps what the segments before that region drew.
  const std::string input = ReadInput("jbig2/text-region-billions-of-instances");
  String data(input.data() + 2, input.size() - 2);  // no globals: the first two bytes are 0xFFFF
  COS::Filter::JBIG2Decode(data, {}, nullptr);
  EXPECT_EQ(data.size(), 50u * 400u);
}

TEST_F(FuzzReplay, Jbig2SymbolsBeyondTheWorkBudgetLeaveTheBlankPage) {
  // A 399 x 400 page and a symbol dictionary of 16,385 symbols, each 399 pixels wider than the
  // one before: within the codec's memory cap, yet billions of pixels to decode. The work
  // budget stops the dictionary; the page stays as drawn before it, blank.
  const std::string input = ReadInput("jbig2/symbols-growing-wider");
  String data(input.data() + 2, input.size() - 2);  // no globals
  COS::Filter::JBIG2Decode(data, {}, nullptr);
  ASSERT_EQ(data.size(), 50u * 400u);
  EXPECT_EQ(std::string(data.data(), data.size()), std::string(data.size(), '\xFF'));

  // Without its page information segment there is no page to keep: the error names the limit.
  const std::size_t pageInfo = 11 + 19;
  String pageless(input.data() + 2 + pageInfo, input.size() - 2 - pageInfo);
  const Error e = QuarlinTest::ErrorOf([&] { COS::Filter::JBIG2Decode(pageless, {}, nullptr); });
  EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED) << e.ToString();
  EXPECT_NE(e.ToString().find("kMaxJbig2WorkBytes"), std::string::npos) << e.ToString();
}

TEST_F(FuzzReplay, Jbig2HuffmanTextRegionRefinedWithTemplateZeroIsRefused) {
  // A Huffman-coded text region refining with template 0, claiming 4 instances after its
  // refinement pixels. The codec skips those pixels in Huffman mode and would read them as a
  // count of 4,294,967,295; whatever it drew would not be the region, so the page is refused
  // and the data stays as it was.
  const std::string input = ReadInput("jbig2/huffman-text-region-read-as-refined");
  String data(input.data() + 2, input.size() - 2);  // no globals
  const String original = data;
  const Error e = QuarlinTest::ErrorOf([&] { COS::Filter::JBIG2Decode(data, {}, nullptr); });
  EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED) << e.ToString();
  EXPECT_NE(e.ToString().find("refines with template 0"), std::string::npos) << e.ToString();
  EXPECT_TRUE(data == original);
}

TEST_F(FuzzReplay, Jbig2CodecReportingWithoutEndIsAbandoned) {
  // A symbol dictionary whose arithmetic-coded data, read past its end, yields empty height
  // classes one after another: the codec allocates nothing and only reports each class. It is
  // abandoned at the message limit, with everything it allocated freed (the leak check of the
  // sanitizer build watches that).
  const std::string input = ReadInput("jbig2/symbol-dictionary-of-empty-height-classes");
  String data(input.data() + 2, input.size() - 2);  // no globals
  const String original = data;
  const Error e = QuarlinTest::ErrorOf([&] { COS::Filter::JBIG2Decode(data, {}, nullptr); });
  EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED) << e.ToString();
  EXPECT_NE(e.ToString().find("kMaxJbig2Messages"), std::string::npos) << e.ToString();
  EXPECT_TRUE(data == original);
}

}  // namespace
}  // namespace Velmora::Mosk::Fuzz::Testing
