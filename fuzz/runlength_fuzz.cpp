// RunLengthDecode on arbitrary bytes; and RunLengthEncode, whose output must decode to the input again.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/runlength.h"

using namespace Velmora::Mosk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  const String original = Fuzz::ToString({reinterpret_cast<const char*>(data), size});

  String stream = original;
  if (!Fuzz::Tolerate([&] { COS::Filter::RunLengthDecode(stream); })) {
    Fuzz::Require(stream == original, "failed RunLengthDecode left its data unchanged");
  }

  String copy = original;
  COS::Filter::RunLengthEncode(copy);
  COS::Filter::RunLengthDecode(copy);
  Fuzz::Require(copy == original, "RunLengthDecode(RunLengthEncode(x)) == x");
  return 0;
}
