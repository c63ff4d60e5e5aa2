// LZWDecode with an "EarlyChange" and predictor parameters taken from the input; and
// LZWEncode, whose output must decode to the input again.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/predictor.h"

using namespace Velmora::Mosk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  Fuzz::InputReader in(data, size);
  COS::ObjectPtr params;
  // 0 or 1 mostly; a byte with its top bit set gives a negative value, 0x7f no entry.
  const std::uint8_t early = in.Byte();
  if (early != 0x7f) {
    params = COS::Object::NewDictionary();
    const std::int64_t value = (early & 0x80) ? static_cast<std::int8_t>(early) : (early & 1);
    params->GetDictionary().Set("EarlyChange", COS::Object::NewInteger(value));
  }
  Fuzz::AddPredictorParameters(in, params);
  const String original = Fuzz::ToString(in.Rest());

  String stream = original;
  if (Fuzz::Tolerate([&] { COS::Filter::LZWDecode(stream, {}, params); })) {
    Fuzz::Tolerate([&] { COS::Filter::PredictorDecode(stream, {}, params); });
  } else {
    Fuzz::Require(stream == original, "failed LZWDecode left its data unchanged");
  }

  String copy = original;
  COS::Filter::LZWEncode(copy);
  COS::Filter::LZWDecode(copy, {}, nullptr);
  Fuzz::Require(copy == original, "LZWDecode(LZWEncode(x)) == x");
  return 0;
}
