/*
 * Runs the JPEG 2000 filter both ways and compares samples, dictionary entries and error codes.
 * JPXEncode and JPXDecode replace the string they are given with their result, while the decoder
 * also reads and extends the dictionary of the stream passed beside it. Each decoding therefore
 * gets a newly built stream, so entries added by an earlier one cannot satisfy a later check.
 * Expected samples come from committed fixtures or are generated here and sent through the encoder
 * first. Failure tests start from valid input and spoil one thing at a time.
 */
#include "pdf/cos/filters/jpx.h"

#include <gtest/gtest.h>

#include "tests/pdf/cos/filters/filtertestsupport.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

// Passed to ExpectFilterError with the expected code, so these strings have to follow any renaming
// of the functions.
constexpr const char* kJpxDecodeName = "Velmora::Mosk::COS::Filter::JPXDecode";
constexpr const char* kEncodeName = "Velmora::Mosk::COS::Filter::JPXEncode";

using JPXTest = Testing::FilterTest;

// Sets just the two entries the decoder checks against the picture's real size. ColorSpace and
// BitsPerComponent are left out on purpose, so that finding them after a decoding shows the filter
// added them.
ObjectPtr ImageStream(const String& data, std::int64_t width, std::int64_t height) {
  ObjectPtr stream = Object::NewStream(data);
  stream->GetDictionary().Set("Width", Object::NewInteger(width));
  stream->GetDictionary().Set("Height", Object::NewInteger(height));
  return stream;
}

// Lossless code streams made by opj_compress decode to their source samples, and the
// dictionary gains the colour space and bits per component.
TEST_F(JPXTest, LosslessFixturesDecodeToTheirSource) {
  struct Case {
    const char* jp2;
    const char* source;
    const char* space;
    int bits;
  } cases[] = {{"gray.jp2", "gray.pgm", "DeviceGray", 8},
               {"rgb.jp2", "rgb.ppm", "DeviceRGB", 8},
               {"gray16.jp2", "gray16.pgm", "DeviceGray", 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jp2);
    Testing::Pnm source;
    ASSERT_TRUE(Testing::ReadPnm(Testing::ImageData(c.source), source));
    const std::string jp2 = Velmora::Testing::ReadFile(Testing::ImageData(c.jp2));
    // The size comes from the PNM source, so a code stream whose dimensions differ from its source
    // fails the dictionary check before any samples are compared.
    ObjectPtr stream = ImageStream(Bytes(jp2), source.width, source.height);
    String data = stream->GetStreamData();
    JPXDecode(DocPtr(), stream, data);
    // A PNM file stores 16-bit samples with the high byte first, so for gray16 this comparison
    // also fixes the byte order of the decoder's output.
    EXPECT_EQ(Std(data), source.pixels);
    const ObjectPtr space = stream->GetDictionary().Get("ColorSpace");
    ASSERT_TRUE(space && space->IsName(c.space));
    EXPECT_EQ(stream->GetDictionary().Get("BitsPerComponent")->ToInt(), c.bits);

    // An image mask keeps its dictionary as it was.
    ObjectPtr mask = ImageStream(Bytes(jp2), source.width, source.height);
    mask->GetDictionary().Set("ImageMask", Object::NewBoolean(true));
    String maskData = mask->GetStreamData();
    JPXDecode(DocPtr(), mask, maskData);
    EXPECT_FALSE(mask->GetDictionary().Contains("ColorSpace"));
    EXPECT_FALSE(mask->GetDictionary().Contains("BitsPerComponent"));
  }
}

TEST_F(JPXTest, EncodeDecodeRoundTrips) {
  struct Case {
    const char* space;
    // The component count has to agree with the colour space name, because it sizes the noise
    // below while the encoder is told only the name.
    int components, bits, quality;
  } cases[] = {{"DeviceGray", 1, 8, 100}, {"RGB", 3, 8, 100}, {"CalCMYK", 4, 8, 100},
               {"G", 1, 16, 100},         {"G", 1, 1, 100},   {"DeviceGray", 1, 4, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.space) + " " + std::to_string(c.bits));
    const std::uint32_t w = 23, h = 9;
    // Rows are rounded up to whole bytes: 23 one-bit samples take (23 + 7) / 8 = 3 bytes with 1
    // bit of padding, and 23 four-bit samples take 12 bytes with 4 bits of padding.
    const std::size_t rowBytes = (w * c.components * c.bits + 7) / 8;
    std::string samples = Testing::NoiseBytes(rowBytes * h, 5);
    // Padding bits at the end of each row are not samples.
    const int pad = static_cast<int>(rowBytes * 8 - w * c.components * c.bits);
    // The decoded rows are compared as whole bytes and are expected with zero padding, so the
    // noise has to be cleared there. With 1 bit of padding the mask is 0xFE; at 8 and 16 bits
    // there is no padding and the mask changes nothing.
    for (std::size_t y = 0; y < h; ++y)
      samples[y * rowBytes + rowBytes - 1] &= static_cast<char>(0xFF << pad);
    String data = Bytes(samples);
    JPXEncode(static_cast<std::uint8_t>(c.bits), data, w, h, c.space, c.quality);
    ObjectPtr stream = ImageStream(data, w, h);
    JPXDecode(DocPtr(), stream, data);
    EXPECT_EQ(Std(data), samples);
    EXPECT_EQ(stream->GetDictionary().Get("BitsPerComponent")->ToInt(), c.bits);
  }
  // Lossy coding stays close.
  const std::string smooth(40 * 40, '\x80');
  String data = Bytes(smooth);
  JPXEncode(8, data, 40, 40, "DeviceGray", 50);
  JPXDecode(DocPtr(), ImageStream(data, 40, 40), data);
  ASSERT_EQ(data.size(), smooth.size());
  // The cast matters where char is signed, since 0x80 would then read as -128. Values from 125 to
  // 131 pass.
  for (std::size_t i = 0; i < smooth.size(); ++i) ASSERT_NEAR(static_cast<std::uint8_t>(data[i]), 0x80, 3);
}

// The opacity stays in the samples when the dictionary says to use it (SMaskInData 1 or 2),
// is dropped otherwise, and goes to the caller's plane when asked for.
// A reduced decoding holds the lower resolution levels: for a linear ramp the source's
// samples at every 2^level places, its size rounded up, its level lowered to those there are.
TEST_F(JPXTest, ReducedDecodingTakesALowerLevel) {
  const std::uint32_t w = 23, h = 9;  // the encoder gives it four levels
  std::string samples(std::size_t{w} * h * 3, '\0');
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < 3; ++c)
        samples[(y * w + x) * 3 + c] = static_cast<char>(20 + 4 * x + 6 * y + 30 * c);
  String code = Bytes(samples);
  JPXEncode(8, code, w, h, "DeviceRGB", 100);
  struct Case {
    std::uint32_t asked, got, width, height;
  } cases[] = {{0, 0, 23, 9}, {1, 1, 12, 5}, {2, 2, 6, 3}, {3, 3, 3, 2}, {7, 3, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    ObjectPtr stream = ImageStream(code, w, h);
    String data = code;
    // The level goes in as the request and comes back as the one applied, so it is set anew for
    // each case.
    std::uint32_t reduce = c.asked, rw = 0, rh = 0;
    JPXDecodeReduced(DocPtr(), stream, data, reduce, rw, rh);
    EXPECT_EQ(reduce, c.got);
    EXPECT_EQ(rw, c.width);
    EXPECT_EQ(rh, c.height);
    ASSERT_EQ(data.size(), std::size_t{rw} * rh * 3);
    EXPECT_TRUE(stream->GetDictionary().Get("ColorSpace")->IsName("DeviceRGB"));
    // The reversible wavelet's low band keeps a linear ramp's samples at the even places,
    // within what its rounding and the edges of so small a picture add at each level.
    const std::uint32_t step = 1u << reduce;
    for (std::uint32_t y = 0; y < rh; ++y)
      for (std::uint32_t x = 0; x < rw; ++x)
        for (std::uint32_t i = 0; i < 3; ++i) {
          // At level 2 the step is 4, so output pixel (5, 2) is held against source pixel (20, 8),
          // whose first component is 20 + 80 + 48 = 148. Rounding the size up still keeps the last
          // such place inside the 23 x 9 source.
          const std::uint8_t source = static_cast<std::uint8_t>(samples[((y * step) * w + x * step) * 3 + i]);
          EXPECT_NEAR(static_cast<std::uint8_t>(data[(y * rw + x) * 3 + i]), source, 1 + 2 * reduce)
              << x << "," << y;
        }
  }
  ObjectPtr stream = ImageStream(code, w, h);
  String data = code;
  // Unlike 7, a request of 32 is refused rather than lowered, and the data must still be the code
  // stream afterwards.
  std::uint32_t reduce = 32, rw = 0, rh = 0;
  EXPECT_THROW(JPXDecodeReduced(DocPtr(), stream, data, reduce, rw, rh), Error);
  EXPECT_EQ(data, code);
  // The dictionary is checked against the full size.
  stream = ImageStream(code, 12, 5);
  // The 12 x 5 in this dictionary is exactly what level 1 would produce, yet it must be refused.
  reduce = 1;
  EXPECT_THROW(JPXDecodeReduced(DocPtr(), stream, data, reduce, rw, rh), Error);
}

TEST_F(JPXTest, OpacityInTheDataFollowsSMaskInData) {
  const std::string jp2 = Velmora::Testing::ReadFile(Testing::ImageData("rgba.jp2"));
  for (const int smaskInData : {0, 1, 2}) {
    SCOPED_TRACE(smaskInData);
    ObjectPtr stream = ImageStream(Bytes(jp2), 7, 5);
    // Case 0 leaves the key out, so it tests the default and not an explicit zero.
    if (smaskInData != 0) stream->GetDictionary().Set("SMaskInData", Object::NewInteger(smaskInData));
    String data = stream->GetStreamData();
    JPXDecode(DocPtr(), stream, data);
    EXPECT_EQ(Std(data), Testing::RgbaJp2Samples(smaskInData != 0));
    EXPECT_TRUE(stream->GetDictionary().Get("ColorSpace")->IsName("DeviceRGB"));
  }
  ObjectPtr stream = ImageStream(Bytes(jp2), 7, 5);
  stream->GetDictionary().Set("SMaskInData", Object::NewInteger(1));
  String data = stream->GetStreamData();
  String alpha;
  // With a plane to receive it, the opacity leaves the samples even though SMaskInData is 1, which
  // would otherwise keep it interleaved.
  JPXDecode(DocPtr(), stream, data, &alpha);
  EXPECT_EQ(Std(data), Testing::RgbaJp2Samples(false));
  ASSERT_EQ(alpha.size(), 35u);
  // The plane holds one byte per pixel, so index 34 = 4 * 7 + 6 is the last pixel, x = 6 and y =
  // 4, with opacity 205.
  EXPECT_EQ(static_cast<std::uint8_t>(alpha[34]), (6 + 4) * 20 + 5);

  // Encoded with its opacity, the image reads back the same, opacity included.
  struct Case {
    const char* space;
    int components, bits;
  } cases[] = {{"DeviceRGB", 3, 8}, {"DeviceGray", 1, 8}, {"DeviceGray", 1, 16}, {"DeviceCMYK", 4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.space) + " " + std::to_string(c.bits));
    const std::uint32_t w = 11, h = 6;
    // One extra component per pixel carries the opacity: DeviceRGB at 8 bits needs 11 * 6 * 4 =
    // 264 bytes. The depths used are whole bytes, so there is no row padding to clear.
    const std::string samples = Testing::NoiseBytes(w * h * (c.components + 1) * c.bits / 8, 9);
    String coded = Bytes(samples);
    // The final argument announces the interleaved opacity; the colour space name counts only the
    // colour components.
    JPXEncode(static_cast<std::uint8_t>(c.bits), coded, w, h, c.space, 100, true);
    ObjectPtr image = ImageStream(coded, w, h);
    image->GetDictionary().Set("SMaskInData", Object::NewInteger(1));
    JPXDecode(DocPtr(), image, coded);
    EXPECT_EQ(Std(coded), samples);
  }
}

TEST_F(JPXTest, DictionaryChecks) {
  const std::string jp2 = Velmora::Testing::ReadFile(Testing::ImageData("gray.jp2"));
  struct Case {
    const char* what;
    std::function<void(Dictionary&)> edit;
    std::int32_t code;
  } cases[] = {
      {"no width", [](Dictionary& d) { d.Remove("Width"); }, ERR_IMG_UNRECOGNIZED_FORMAT},
      {"zero height", [](Dictionary& d) { d.Set("Height", Object::NewInteger(0)); },
       ERR_IMG_UNRECOGNIZED_FORMAT},
      {"width a name", [](Dictionary& d) { d.Set("Width", Object::NewName("W")); }, ERR_PDF_SYNTAX},
      {"wrong width", [](Dictionary& d) { d.Set("Width", Object::NewInteger(36)); }, ERR_PDF_OBJECT_DAMAGED},
      {"SMaskInData with SMask",
       [](Dictionary& d) {
         d.Set("SMaskInData", Object::NewInteger(1));
         // SMaskInData 1 is accepted by itself, so the pair is what fails here. No document is
         // supplied to resolve the reference, so the expected code depends on the entry being
         // present and not on what it points at.
         d.Set("SMask", Object::NewReference(3, 0));
       },
       ERR_PDF_OBJECT_DAMAGED},
      {"SMaskInData 3", [](Dictionary& d) { d.Set("SMaskInData", Object::NewInteger(3)); },
       ERR_IMG_UNRECOGNIZED_FORMAT},
      {"SMaskInData name", [](Dictionary& d) { d.Set("SMaskInData", Object::NewName("A")); },
       ERR_NOT_IMPLEMENTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectPtr stream = ImageStream(Bytes(jp2), 37, 29);
    // The edit is applied to a dictionary that matches the picture, so the one changed entry
    // accounts for the error.
    c.edit(stream->GetDictionary());
    Testing::ExpectFilterError([&](String& d) { JPXDecode(DocPtr(), stream, d); }, jp2, c.code, kJpxDecodeName);
  }
  // Here the dictionary is in order and the data is at fault, first as no JPEG 2000 at all and
  // then as a file cut off after 200 bytes. Both give the same code.
  Testing::ExpectFilterError([](String& d) { JPXDecode(DocPtr(), ImageStream(d, 37, 29), d); },
                             "not jpeg 2000", ERR_UNKNOWN, kJpxDecodeName);
  Testing::ExpectFilterError([](String& d) { JPXDecode(DocPtr(), ImageStream(d, 37, 29), d); },
                             jp2.substr(0, 200), ERR_UNKNOWN, kJpxDecodeName);
}

// A JP2 file whose header holds a palette box is refused.
TEST_F(JPXTest, PaletteImagesAreRefused) {
  std::string jp2 = Velmora::Testing::ReadFile(Testing::ImageData("gray.jp2"));
  // A JP2 box starts with a four-byte length and a four-character type. The colour box lies inside
  // the header box, so the search for it begins there.
  const std::size_t header = jp2.find("jp2h");
  ASSERT_NE(header, std::string::npos);
  const std::size_t colr = jp2.find("colr", header);
  ASSERT_NE(colr, std::string::npos);
  jp2.replace(colr, 4, "pclr");  // same length: the boxes stay well formed
  try {
    String data = Bytes(jp2);
    JPXDecode(DocPtr(), ImageStream(data, 37, 29), data);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_UNKNOWN);
    // Damaged data also yields ERR_UNKNOWN, so the secondary code is needed to tell this refusal
    // apart.
    EXPECT_EQ(e.GetSecondaryCode(0), -35);
  }
}

TEST_F(JPXTest, EncoderChecks) {
  // These 768 bytes exactly fill 16 x 16 pixels of 8-bit RGB, so each call below is wrong in a
  // single argument.
  const std::string samples(16 * 16 * 3, '\x20');
  Testing::ExpectFilterError([](String& d) { JPXEncode(8, d, 16, 16, "DeviceRGB", 0); }, samples, ERR_UNKNOWN,
                             kEncodeName);
  Testing::ExpectFilterError([](String& d) { JPXEncode(8, d, 16, 16, "DeviceRGB", 101); }, samples,
                             ERR_UNKNOWN, kEncodeName);
  Testing::ExpectFilterError([](String& d) { JPXEncode(40, d, 16, 16, "DeviceRGB", 90); }, samples,
                             ERR_UNKNOWN, kEncodeName);
  Testing::ExpectFilterError([](String& d) { JPXEncode(8, d, 16, 16, "Indexed", 90); }, samples,
                             ERR_INCONSISTENCY, kEncodeName);
  // Seventeen rows would need 16 * 17 * 3 = 816 bytes, more than the 768 supplied.
  Testing::ExpectFilterError([](String& d) { JPXEncode(8, d, 16, 17, "DeviceRGB", 90); }, samples,
                             ERR_PDF_OBJECT_DAMAGED, kEncodeName);
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
