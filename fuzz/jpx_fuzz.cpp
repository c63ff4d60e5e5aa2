// JPXDecode on arbitrary bytes, as a JP2 file or a raw code stream; the image dictionary
// takes its size from the data's own header when one is found.
// Flags in the first byte: 1 an image mask, 2 the alpha component asked for, 4 a "ColorSpace"
// already in the dictionary, 8 "SMaskInData" 1.
#include "fuzz/fuzzsupport.h"
#include "pdf/cos/filters/jpx.h"

using namespace Velmora::Mosk;

namespace {

std::int64_t BigEndian32(std::string_view bytes, std::size_t at) {
  std::int64_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The image size from a JP2 header box ("ihdr": height, width) or a code stream's SIZ
// marker (grid size less the image offset), or 1 x 1.
void ImageSize(std::string_view jpx, std::int64_t& width, std::int64_t& height) {
  width = height = 1;
  if (const std::size_t at = jpx.find("ihdr"); at != std::string_view::npos && at + 12 <= jpx.size()) {
    height = BigEndian32(jpx, at + 4);
    width = BigEndian32(jpx, at + 8);
    return;
  }
  if (const std::size_t at = jpx.find("\xff\x51"); at != std::string_view::npos && at + 22 <= jpx.size()) {
    width = BigEndian32(jpx, at + 6) - BigEndian32(jpx, at + 14);
    height = BigEndian32(jpx, at + 10) - BigEndian32(jpx, at + 18);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  Fuzz::InputReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const String original = Fuzz::ToString(in.Rest());

  COS::ObjectPtr image = COS::Object::NewStream(original);
  COS::Dictionary& d = image->GetDictionary();
  d.Set("Filter", COS::Object::NewName("JPXDecode"));
  std::int64_t width, height;
  ImageSize({original.data(), original.size()}, width, height);
  d.Set("Width", COS::Object::NewInteger(width));
  d.Set("Height", COS::Object::NewInteger(height));
  if (flags & 1) d.Set("ImageMask", COS::Object::NewBoolean(true));
  if (flags & 4) d.Set("ColorSpace", COS::Object::NewName("DeviceRGB"));
  if (flags & 8) d.Set("SMaskInData", COS::Object::NewInteger(1));

  String stream = original;
  String alpha;
  Fuzz::Tolerate([&] { COS::Filter::JPXDecode({}, image, stream, (flags & 2) ? &alpha : nullptr); });
  return 0;
}
