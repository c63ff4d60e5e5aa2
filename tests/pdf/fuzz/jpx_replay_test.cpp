// Kept inputs of the JPEG 2000 fuzz target, replayed through the target itself.
#include "tests/pdf/fuzz/replay.h"

#define LLVMFuzzerTestOneInput JpxFuzzInput
#include "fuzz/jpx_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace Velmora::Mosk::Fuzz::Testing {
namespace {

TEST_F(FuzzReplay, Jpx) { ReplayAll("jpx", JpxFuzzInput); }

TEST_F(FuzzReplay, JpxSamplesBeyondTheOutputLimitAreRefusedBeforeDecoding) {
  // A 186-byte code stream of 524,594 x 364 pixels (under the pixel limit) in three
  // components: openjpeg would hold 573 million 32-bit samples, 2.3 GB.
  std::ifstream in(std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "fuzz/jpx/samples-beyond-output-limit",
                   std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(input.size(), 1u);
  String data(input.data() + 1, input.size() - 1);  // the first byte holds the target's flags
  COS::ObjectPtr image = COS::Object::NewStream(data);
  std::int64_t width, height;
  ImageSize({data.data(), data.size()}, width, height);
  ASSERT_EQ(width, 524594);
  ASSERT_EQ(height, 364);
  image->GetDictionary().Set("Width", COS::Object::NewInteger(width));
  image->GetDictionary().Set("Height", COS::Object::NewInteger(height));
  try {
    COS::Filter::JPXDecode({}, image, data);
    FAIL() << "decoded " << data.size() << " bytes";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_RESOURCES) << e.ToString();
    EXPECT_NE(e.ToString().find("JPEG 2000 samples exceed Limits::kMaxDecodedStreamSize"), std::string::npos)
        << e.ToString();
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Fuzz::Testing
