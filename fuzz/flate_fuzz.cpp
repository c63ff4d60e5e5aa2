// FlateDecode followed by the predictor named by parameters taken from the input; and
// FlateEncode, whose output must decode to the input again.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/cos/filters/predictor.h"

using namespace Velmora::Mosk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  Fuzz::InputReader in(data, size);
  COS::ObjectPtr params;
  Fuzz::AddPredictorParameters(in, params);
  const String original = Fuzz::ToString(in.Rest());

  String stream = original;
  if (Fuzz::Tolerate([&] { COS::Filter::FlateDecode(stream); })) {
    Fuzz::Tolerate([&] { COS::Filter::PredictorDecode(stream, {}, params); });
  } else {
    Fuzz::Require(stream == original, "failed FlateDecode left its data unchanged");
  }

  String copy = original;
  COS::Filter::FlateEncode(copy);
  COS::Filter::FlateDecode(copy);
  Fuzz::Require(copy == original, "FlateDecode(FlateEncode(x)) == x");
  return 0;
}
