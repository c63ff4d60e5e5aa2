// Kept inputs of the content-stream fuzz target, replayed through the target itself.
#include "tests/pdf/fuzz/replay.h"

#define LLVMFuzzerTestOneInput ContentStreamFuzzInput
#include "fuzz/contentstream_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace Velmora::Mosk::Fuzz::Testing {
namespace {

TEST_F(FuzzReplay, ContentStream) { ReplayAll("contentstream", ContentStreamFuzzInput); }

}  // namespace
}  // namespace Velmora::Mosk::Fuzz::Testing
