// ASCIIHexDecode on arbitrary bytes; and ASCIIHexEncode, whose output must decode to the input again.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/asciihex.h"

using namespace Velmora::Mosk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  const String original = Fuzz::ToString({reinterpret_cast<const char*>(data), size});

  String stream = original;
  if (!Fuzz::Tolerate([&] { COS::Filter::ASCIIHexDecode(stream); })) {
    Fuzz::Require(stream == original, "failed ASCIIHexDecode left its data unchanged");
  }

  String copy = original;
  COS::Filter::ASCIIHexEncode(copy);
  COS::Filter::ASCIIHexDecode(copy);
  Fuzz::Require(copy == original, "ASCIIHexDecode(ASCIIHexEncode(x)) == x");
  return 0;
}
