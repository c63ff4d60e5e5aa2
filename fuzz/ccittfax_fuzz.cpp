// CCITTFaxDecode with its parameters taken from the input, through libtiff and its own decoder.
//
// Input: K (signed byte), Columns (16 bits), Rows (16 bits), Height (16 bits), flags, data.
// Flags: 1 EncodedByteAlign, 2 BlackIs1, 4 EndOfLine, 8 EndOfBlock false, 16 a width other
// than Columns, 32 the own decoder only.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/ccittfax.h"

using namespace Velmora::Mosk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  Fuzz::InputReader in(data, size);
  const auto k = static_cast<std::int8_t>(in.Byte());
  const std::int64_t columns = in.U16(), rows = in.U16(), height = in.U16();
  const std::uint8_t flags = in.Byte();
  const String original = Fuzz::ToString(in.Rest());

  COS::ObjectPtr params = COS::Object::NewDictionary();
  COS::Dictionary& p = params->GetDictionary();
  p.Set("K", COS::Object::NewInteger(k));
  p.Set("Columns", COS::Object::NewInteger(columns));
  p.Set("Rows", COS::Object::NewInteger(rows));
  p.Set("EncodedByteAlign", COS::Object::NewBoolean(flags & 1));
  p.Set("BlackIs1", COS::Object::NewBoolean(flags & 2));
  p.Set("EndOfLine", COS::Object::NewBoolean(flags & 4));
  p.Set("EndOfBlock", COS::Object::NewBoolean(!(flags & 8)));

  COS::ObjectPtr image = COS::Object::NewDictionary();
  COS::Dictionary& d = image->GetDictionary();
  d.Set("Width", COS::Object::NewInteger((flags & 16) ? columns / 2 + 1 : columns));
  d.Set("Height", COS::Object::NewInteger(height));
  d.Set("BitsPerComponent", COS::Object::NewInteger(1));

  COS::Filter::SetFaxFallbackOnlyForTesting(flags & 32);
  String stream = original;
  if (!Fuzz::Tolerate([&] { COS::Filter::CCITTFaxDecode(stream, image, {}, params); })) {
    Fuzz::Require(stream == original, "failed CCITTFaxDecode left its data unchanged");
  }
  COS::Filter::SetFaxFallbackOnlyForTesting(false);
  return 0;
}
