// DCTDecode on arbitrary bytes. The image dictionary takes its size from the JPEG's own frame
// header when one is found, so that most inputs reach the codec; flags in the first byte make
// it an image mask, give it a wrong width or a "ColorTransform" that is not a number.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/dct.h"

using namespace Velmora::Mosk;

namespace {

// Width and height from the first SOF0 to SOF15 marker (not DHT, JPG or DAC), or 1 x 1.
void FrameSize(std::string_view jpeg, std::int64_t& width, std::int64_t& height) {
  width = height = 1;
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
        marker != 0xC8 && marker != 0xCC) {
      const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
      height = byte(i + 5) << 8 | byte(i + 6);
      width = byte(i + 7) << 8 | byte(i + 8);
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  Fuzz::InputReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string_view jpeg = in.Rest();

  std::int64_t width, height;
  FrameSize(jpeg, width, height);
  COS::ObjectPtr image = COS::Object::NewStream(Fuzz::ToString(jpeg));
  COS::Dictionary& d = image->GetDictionary();
  d.Set("Width", COS::Object::NewInteger((flags & 4) ? width + 1 : width));
  d.Set("Height", COS::Object::NewInteger(height));
  if (flags & 1) {
    d.Set("ImageMask", COS::Object::NewBoolean(true));
  } else {
    d.Set("BitsPerComponent", COS::Object::NewInteger(8));
  }
  COS::ObjectPtr params = COS::Object::NewDictionary();
  params->GetDictionary().Set(
      "ColorTransform", (flags & 2) ? COS::Object::NewName("Yes") : COS::Object::NewInteger(flags >> 7));

  String stream = Fuzz::ToString(jpeg);
  if (!Fuzz::Tolerate([&] { COS::Filter::DCTDecode(stream, image, {}, params); })) {
    Fuzz::Require(stream == Fuzz::ToString(jpeg), "failed DCTDecode left its data unchanged");
  }
  return 0;
}
