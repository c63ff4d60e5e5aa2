// ASCII85Decode on arbitrary bytes; and ASCII85Encode, whose output must decode to the input again.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/ascii85.h"

using namespace Velmora::Mosk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  const String original = Fuzz::ToString({reinterpret_cast<const char*>(data), size});

  String stream = original;
  if (!Fuzz::Tolerate([&] { COS::Filter::ASCII85Decode(stream); })) {
    Fuzz::Require(stream == original, "failed ASCII85Decode left its data unchanged");
  }

  String copy = original;
  COS::Filter::ASCII85Encode(copy);
  COS::Filter::ASCII85Decode(copy);
  Fuzz::Require(copy == original, "ASCII85Decode(ASCII85Encode(x)) == x");
  return 0;
}
