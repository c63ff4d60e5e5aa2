/*
 * Checks the DCT (JPEG) filter through round trips, comparison with djpeg and provoked errors.
 * Smooth or noisy samples become a JPEG in DCTEncode, which is then decoded whole, at a reduced
 * scale or row by row into a sink. Lossy results are judged by Psnr, while two decodings of the
 * same JPEG are mostly compared byte for byte. DCTEncode, DCTDecode and DCTDecodeScaled replace
 * the String they are given, so tests keep a copy of the input, both to reuse it and to show that
 * a failed decoding leaves it alone. Checks that need qpdf or djpeg are left out where the tool is
 * missing.
 */
#include "pdf/cos/filters/dct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/filters/filter.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"
#include "tests/pdf/cos/filters/imagetestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

constexpr const char* kDctDecodeName = "Velmora::Mosk::COS::Filter::DCTDecode";
// ExpectFilterError compares function names character for character, so the backquote and the
// quote belong to the expected text. Errors raised while the JPEG itself is parsed carry this
// name, those from checking the dictionary carry kDctDecodeName.
constexpr const char* kExitName = "Velmora::Mosk::COS::Filter::`anonymous-namespace'::DCT_error_exit";

using DCTTest = Testing::FilterTest;

// Builds the smallest dictionary the decoder accepts for an 8-bit JPEG. The error tests start from
// it and remove or change one entry, so that only this entry can cause the failure.
ObjectPtr DctImage(std::int64_t width, std::int64_t height) {
  ObjectPtr image = Object::NewDictionary();
  image->GetDictionary().Set("Width", Object::NewInteger(width));
  image->GetDictionary().Set("Height", Object::NewInteger(height));
  image->GetDictionary().Set("BitsPerComponent", Object::NewInteger(8));
  return image;
}

// Smooth samples that JPEG codes well.
std::string Smooth(std::uint32_t width, std::uint32_t height, int components) {
  std::string s;
  // Components vary fastest, then columns, then rows, which is the interleaved order the encoder
  // reads. The values stay within 128 - 100 = 28 and 128 + 100 = 228, so the cast to a byte never
  // wraps and makes no sharp edges.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        s.push_back(static_cast<char>(static_cast<unsigned char>(128 + 100 * std::sin(x / 11.0 + c) * std::cos(y / 13.0 - c))));
  return s;
}

// Peak signal-to-noise ratio in decibels, higher meaning closer. An error of 1 in every sample
// gives a mean square of 1 and 10 * log10(65025), about 48.1; the bounds of 40 and 30 used below
// stand for mean squares of about 6.5 and 65. The first string must not be empty and the second
// must be at least as long, so callers assert equal sizes first.
double Psnr(const std::string& a, const std::string& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<std::uint8_t>(a[i]) - static_cast<std::uint8_t>(b[i]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.size());
  // Identical strings would divide by zero, so they get a fixed value above every bound used here.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The component count must suit the colour space, because it sets how many samples are made while
// the encoder goes by the name. Quality 90 loses a little, so users of this JPEG compare decodings
// with each other and not with the samples.
String MakeJpeg(std::uint32_t width, std::uint32_t height, const char* space, int components) {
  String data = Bytes(Smooth(width, height, components));
  DCTEncode(space, data, width, height, 8, 90);
  return data;
}

// Grey, RGB and CMYK JPEGs wrapped by img2pdf decode to djpeg's samples. djpeg writes CMYK
// as RGB (c x k / 255 per channel, the Adobe inverted form), so ours is converted likewise.
TEST_F(DCTTest, DecodesLikeDjpeg) {
  if (!Velmora::Testing::HaveTool("qpdf") || !Velmora::Testing::HaveTool("djpeg")) {
    GTEST_SKIP() << "qpdf or djpeg missing";
  }
  for (const char* name : {"jpeg-gray.pdf", "jpeg-rgb.pdf", "jpeg-cmyk.pdf"}) {
    SCOPED_TRACE(name);
    Velmora::Testing::ScratchFolder work;
    Testing::QpdfObjects objects(Testing::ImageData(name), work.Path());
    const auto images = objects.Images("DCTDecode");
    ASSERT_EQ(images.size(), 1u);
    const ObjectPtr& stream = images[0].second;
    const std::string jpeg = Std(stream->GetStreamData());
    { std::ofstream(work.Path() / "in.jpg", std::ios::binary) << jpeg; }
    // The temporary stream above is destroyed at the end of its statement, so in.jpg is flushed
    // and closed before djpeg opens it.
    ASSERT_TRUE(Velmora::Testing::ExitsWith("djpeg -pnm -outfile " +
                                   Velmora::Testing::ShellQuote((work.Path() / "out.pnm").string()) + " " +
                                   Velmora::Testing::ShellQuote((work.Path() / "in.jpg").string())));
    Testing::Pnm expected;
    ASSERT_TRUE(Testing::ReadPnm(work.Path() / "out.pnm", expected));

    // A second copy of the stream data, since decoding overwrites it. The stream object also
    // serves as the image dictionary, so the entries written by img2pdf are checked too.
    String data = stream->GetStreamData();
    DCTDecode(data, stream, DocPtr(), Testing::DecodeParms(stream));
    std::string ours = Std(data);
    const bool cmyk = std::string(name) == "jpeg-cmyk.pdf";
    if (cmyk) {
      ASSERT_EQ(ours.size(), std::size_t(expected.width) * expected.height * 4);
      std::string rgb;
      // Four bytes become three. With c = 200 and k = 128 the product is 200 * 128 / 255 = 100.4,
      // and adding 0.5 before the cut to an integer rounds it to 100.
      for (std::size_t i = 0; i < ours.size(); i += 4) {
        const double k = static_cast<std::uint8_t>(ours[i + 3]);
        for (int c = 0; c < 3; ++c)
          rgb.push_back(
              static_cast<char>(static_cast<int>(static_cast<std::uint8_t>(ours[i + c]) * k / 255.0 + 0.5)));
      }
      ours = rgb;
    }
    // Equal sizes are asserted first because the loop below indexes both strings by the same
    // position.
    ASSERT_EQ(ours.size(), expected.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
      worst = std::max(worst, std::abs(static_cast<std::uint8_t>(ours[i]) -
                                       static_cast<std::uint8_t>(expected.pixels[i])));
    // No tolerance: both decoders must agree in the inverse transform, the upsampling and the
    // colour conversion, and one sample off by 1 fails the test.
    EXPECT_EQ(worst, 0);
  }
}

// Neither 83 nor 41 is a multiple of the 8-sample block (83 = 10 * 8 + 3, 41 = 5 * 8 + 1), so the
// padded blocks at the right and bottom edges must be cropped correctly for the sizes to match.
TEST_F(DCTTest, EncodeDecodeAtFullQualityKeepsTheImage) {
  struct Case {
    const char* space;
    // Must match the number of components the encoder derives from the space name, otherwise the
    // sample data has the wrong length.
    int components;
  } cases[] = {{"DeviceGray", 1}, {"RGB", 3}, {"CalCMYK", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    const std::string original = Smooth(83, 41, c.components);
    String data = Bytes(original);
    DCTEncode(c.space, data, 83, 41, 8, 100);
    EXPECT_LT(data.size(), original.size());
    DCTDecode(data, DctImage(83, 41), DocPtr(), nullptr);
    ASSERT_EQ(data.size(), original.size());
    EXPECT_GT(Psnr(original, Std(data)), 40.0);
  }
}

TEST_F(DCTTest, ScaledDecodingAveragesBlocksOfTheFullImage) {
  // An 83 x 41 RGB JPEG decoded at 1/2, 1/4 and 1/8: the size rounds up, and each sample is
  // close to the mean of the full decoding's block it stands for. Other scales are refused,
  // and the dictionary is checked against the full size.
  const String jpeg = MakeJpeg(83, 41, "RGB", 3);
  // The full decoding is the reference, so loss from encoding affects both sides alike and only
  // the scaling is measured.
  String whole = jpeg;
  DCTDecode(whole, DctImage(83, 41), DocPtr(), nullptr);
  for (const std::uint32_t denom : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE(denom);
    String data = jpeg;
    std::uint32_t w = 0, h = 0;
    DCTDecodeScaled(data, DctImage(83, 41), DocPtr(), nullptr, denom, w, h);
    // Rounds up in integers: at 1/8 the width is (83 + 7) / 8 = 11 and the height (41 + 7) / 8 =
    // 6.
    EXPECT_EQ(w, (83 + denom - 1) / denom);
    EXPECT_EQ(h, (41 + denom - 1) / denom);
    ASSERT_EQ(data.size(), std::size_t{w} * h * 3);
    std::string means;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          double sum = 0;
          // Counts the samples really added, since blocks at the edges are cut off. At 1/8 the
          // last block covers columns 80 to 82 of row 40, so its mean is taken over 3 samples and
          // not 64.
          int n = 0;
          for (std::uint32_t yy = y * denom; yy < std::min(83u, (y + 1) * denom) && yy < 41; ++yy)
            for (std::uint32_t xx = x * denom; xx < std::min(83u, (x + 1) * denom); ++xx, ++n)
              sum += static_cast<std::uint8_t>(whole[(std::size_t{yy} * 83 + xx) * 3 + c]);
          means.push_back(static_cast<char>(static_cast<int>(std::lround(sum / n))));
        }
    // A bound and not equality, because the decoder reduces the picture in its own way and need
    // not give the exact rounded mean.
    EXPECT_GT(Psnr(means, Std(data)), 30.0);
  }
  for (const std::uint32_t denom : {0u, 3u, 16u}) {
    String data = jpeg;
    std::uint32_t w = 0, h = 0;
    try {
      DCTDecodeScaled(data, DctImage(83, 41), DocPtr(), nullptr, denom, w, h);
      ADD_FAILURE() << "scale 1/" << denom << " accepted";
    } catch (const Error& e) {
      EXPECT_TRUE(e.HasCode(ERR_WRONG_PARAM)) << e.ToString();
    }
    // A refused scale must leave the JPEG in place of a partial result.
    EXPECT_EQ(data, jpeg);
  }
  String data = jpeg;
  std::uint32_t w = 0, h = 0;
  // 42 x 21 is exactly what 1/2 yields for 83 x 41, so this would pass if the dictionary were
  // compared with the reduced size.
  EXPECT_THROW(DCTDecodeScaled(data, DctImage(42, 21), DocPtr(), nullptr, 2, w, h), Error);
}

// The rows handed to a sink are the scaled decoding's bytes, row for row: grey, RGB and
// CMYK of an odd width at every scale, and the Adobe CMYK JPEG img2pdf wraps (qpdf needed).
// A sink that refuses the size stops the decoding before any row.
TEST_F(DCTTest, RowsHandedToASinkAreTheScaledDecoding) {
  // One JPEG with the dictionary it is decoded under; the name only labels failures.
  struct Source {
    std::string name;
    String jpeg;
    ObjectPtr image;
  };
  std::vector<Source> sources;
  for (const auto& [space, components] : {std::pair{"DeviceGray", 1}, {"RGB", 3}, {"CalCMYK", 4}})
    sources.push_back({space, MakeJpeg(83, 41, space, components), DctImage(83, 41)});
  Velmora::Testing::ScratchFolder work;
  // Without qpdf the test still runs on the three JPEGs made above.
  if (Velmora::Testing::HaveTool("qpdf")) {
    Testing::QpdfObjects objects(Testing::ImageData("jpeg-cmyk.pdf"), work.Path());
    const auto images = objects.Images("DCTDecode");
    ASSERT_EQ(images.size(), 1u);
    sources.push_back({"jpeg-cmyk.pdf", images[0].second->GetStreamData(), images[0].second});
  }
  for (const Source& source : sources) {
    for (const std::uint32_t denom : {1u, 2u, 4u, 8u}) {
      SCOPED_TRACE(source.name + " at 1/" + std::to_string(denom));
      String whole = source.jpeg;
      std::uint32_t w = 0, h = 0;
      // Gives the expected bytes and size through the String interface, against which the sink's
      // rows are held.
      DCTDecodeScaled(whole, source.image, DocPtr(), nullptr, denom, w, h);
      std::uint32_t sw = 0, sh = 0, sc = 0, rows = 0;
      std::string given;
      DCTRowSink sink;
      // Has to be called before the first rows, because the rows callback needs the width and
      // component count stored here to know how many bytes it was given.
      sink.size = [&](std::uint32_t width, std::uint32_t height, std::uint32_t components) {
        sw = width, sh = height, sc = components;
        return true;
      };
      sink.rows = [&](const std::uint8_t* data, std::uint32_t count) {
        // One call may bring several rows but never none; the sum over all calls must come to the
        // scaled height.
        EXPECT_GE(count, 1u);
        rows += count;
        given.append(reinterpret_cast<const char*>(data), std::size_t{count} * sw * sc);
      };
      const String before = source.jpeg;
      EXPECT_TRUE(DCTDecodeScaledRows(before, source.image, DocPtr(), nullptr, denom, sink));
      EXPECT_EQ(sw, w);
      EXPECT_EQ(sh, h);
      EXPECT_EQ(rows, h);
      // Ties the reported component count to the data: the 83 x 41 CMYK JPEG at 1/8 gives 11 * 6 *
      // 4 = 264 bytes.
      EXPECT_EQ(std::size_t{sw} * sh * sc, whole.size());
      // Compared inside EXPECT_TRUE so that a failure does not print the binary data.
      EXPECT_TRUE(given == Std(whole));
    }
    DCTRowSink refusing;
    refusing.size = [](std::uint32_t, std::uint32_t, std::uint32_t) { return false; };
    refusing.rows = [](const std::uint8_t*, std::uint32_t) { ADD_FAILURE() << "a row after a refused size"; };
    // A refusal by the sink is reported as a false return and not as an exception.
    EXPECT_FALSE(DCTDecodeScaledRows(source.jpeg, source.image, DocPtr(), nullptr, 8, refusing));
  }
  // The checks of the scaled decoding hold: a wrong size in the dictionary, another scale.
  DCTRowSink sink;
  sink.size = [](std::uint32_t, std::uint32_t, std::uint32_t) { return true; };
  sink.rows = [](const std::uint8_t*, std::uint32_t) {};
  // Widths 83 and 84 both come to 42 at 1/2, so this mismatch is only visible when the full width
  // is compared.
  EXPECT_THROW(DCTDecodeScaledRows(sources[0].jpeg, DctImage(84, 41), DocPtr(), nullptr, 2, sink), Error);
  EXPECT_THROW(DCTDecodeScaledRows(sources[0].jpeg, DctImage(83, 41), DocPtr(), nullptr, 3, sink), Error);
}

// The samples are decoded straight into their string; the output limit still holds.
TEST_F(DCTTest, OutputLimitHolds) {
  // A destructor clears the test limit, so it does not carry over to later tests even if this one
  // ends through an exception.
  struct LimitReset {
    ~LimitReset() { SetMaxOutputSizeForTesting(0); }
  } reset;
  const String jpeg = MakeJpeg(100, 50, "DeviceGray", 1);
  // One grey byte per pixel makes 5000 bytes of output, so 4999 is the largest limit that must
  // fail.
  SetMaxOutputSizeForTesting(100 * 50 - 1);
  String data = jpeg;
  try {
    DCTDecode(data, DctImage(100, 50), DocPtr(), nullptr);
    ADD_FAILURE() << "decoded past the limit";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_NOT_ENOUGH_RESOURCES);
    EXPECT_NE(e.GetDescription(0).find("kMaxDecodedStreamSize"), std::string::npos) << e.ToString();
  }
  EXPECT_EQ(data, jpeg);
  // The limit is inclusive. The same String is decoded again, which also shows that the failure
  // left it usable.
  SetMaxOutputSizeForTesting(100 * 50);
  DCTDecode(data, DctImage(100, 50), DocPtr(), nullptr);
  EXPECT_EQ(data.size(), 100u * 50u);
}

TEST_F(DCTTest, DictionaryMustMatchTheJpeg) {
  const String jpeg = MakeJpeg(100, 50, "DeviceGray", 1);
  const std::string input = Std(jpeg);
  // The returned filter holds both pointers by value, so a dictionary built in the call outlives
  // that expression's arguments.
  const auto decodeWith = [](ObjectPtr image, ObjectPtr params = nullptr) {
    return [image, params](String& d) { DCTDecode(d, image, DocPtr(), params); };
  };

  ObjectPtr noBits = DctImage(100, 50);
  noBits->GetDictionary().Remove("BitsPerComponent");
  // Checked before the JPEG is read: garbage data gives the same error.
  Testing::ExpectFilterError(decodeWith(noBits), "not a jpeg", ERR_PDF_STREAM_CORRUPTED, kDctDecodeName);
  Testing::ExpectFilterError(decodeWith(DctImage(101, 50)), input, ERR_PDF_STREAM_CORRUPTED, kDctDecodeName);
  Testing::ExpectFilterError(decodeWith(DctImage(100, 49)), input, ERR_PDF_STREAM_CORRUPTED, kDctDecodeName);
  // An image mask may omit BitsPerComponent since PDF gives it one bit per sample, but that does
  // not excuse the missing 8 here.
  ObjectPtr mask = DctImage(100, 50);
  mask->GetDictionary().Remove("BitsPerComponent");
  mask->GetDictionary().Set("ImageMask", Object::NewBoolean(true));
  Testing::ExpectFilterError(decodeWith(mask), input, ERR_PDF_STREAM_CORRUPTED, kDctDecodeName);
  // A depth that is present but not 8 has its own error code, unlike a missing one.
  ObjectPtr bits4 = DctImage(100, 50);
  bits4->GetDictionary().Set("BitsPerComponent", Object::NewInteger(4));
  Testing::ExpectFilterError(decodeWith(bits4), input, ERR_IMG_UNRECOGNIZED_FORMAT, kDctDecodeName);
  // An absent size is a damaged object, whereas a size that differs from the JPEG's is a corrupted
  // stream.
  ObjectPtr missing = DctImage(100, 50);
  missing->GetDictionary().Remove("Width");
  Testing::ExpectFilterError(decodeWith(missing), input, ERR_PDF_OBJECT_DAMAGED, kDctDecodeName);

  ObjectPtr params = Object::NewDictionary();
  params->GetDictionary().Set("ColorTransform", Object::NewName("Yes"));
  Testing::ExpectFilterError(decodeWith(DctImage(100, 50), params), input, ERR_PDF_SYNTAX, kDctDecodeName);
}

// The encoder writes YCbCr without a JFIF or Adobe marker: ColorTransform 1 (the default for
// three components) converts to RGB, 0 hands the components over as they stand, as other
// readers do. A grey picture's components are then its grey level, 128 and 128.
TEST_F(DCTTest, ColorTransformDecidesWithoutAnAdobeMarker) {
  String grey;
  // Makes 128 pixels with equal components from 0 to 254. Pixel 50 is (100, 100, 100), which in
  // YCbCr is (100, 128, 128).
  for (int i = 0; i < 16 * 8; ++i) grey.append(3, static_cast<char>(i * 2));
  String jpeg = grey;
  DCTEncode("DeviceRGB", jpeg, 16, 8, 8, 100);
  String plain = jpeg;
  DCTDecode(plain, DctImage(16, 8), DocPtr(), nullptr);
  const auto decodeWith = [&](ObjectPtr value) {
    ObjectPtr params = Object::NewDictionary();
    params->GetDictionary().Set("ColorTransform", std::move(value));
    String data = jpeg;
    DCTDecode(data, DctImage(16, 8), DocPtr(), params);
    return data;
  };
  // Stating the default explicitly must change nothing, so the bytes are equal without tolerance.
  EXPECT_EQ(decodeWith(Object::NewInteger(1)), plain);
  const String untransformed = decodeWith(Object::NewInteger(0));
  ASSERT_EQ(untransformed.size(), grey.size());
  for (std::size_t i = 0; i < grey.size(); i += 3) {
    // Measured against the converted decoding and not the source, so encoding loss falls out and
    // the tolerance of 2 covers rounding.
    EXPECT_NEAR(static_cast<std::uint8_t>(untransformed[i]), static_cast<std::uint8_t>(plain[i]), 2) << i;
    EXPECT_NEAR(static_cast<std::uint8_t>(untransformed[i + 1]), 128, 2) << i;
    EXPECT_NEAR(static_cast<std::uint8_t>(untransformed[i + 2]), 128, 2) << i;
  }
}

TEST_F(DCTTest, DamagedJpegFailsFromTheErrorExitOrDecodes) {
  const String jpeg = MakeJpeg(64, 64, "DeviceRGB", 3);
  // A start-of-image marker and a frame header filled with text. The length is given explicitly,
  // and the letter g is no hex digit, so the last escape ends at C0.
  Testing::ExpectFilterError([](String& d) { DCTDecode(d, DctImage(64, 64), DocPtr(), nullptr); },
                             std::string("\xFF\xD8\xFF\xC0garbage", 11), ERR_PDF_STREAM_CORRUPTED, kExitName);
  Testing::ExpectFilterError([](String& d) { DCTDecode(d, DctImage(64, 64), DocPtr(), nullptr); }, "",
                             ERR_PDF_STREAM_CORRUPTED, kExitName);
  // The last cut removes only the two-byte end marker. Either outcome is accepted for each cut,
  // but nothing between: a picture of full size, or an error with the data unchanged.
  for (std::size_t cut : {std::size_t{200}, jpeg.size() / 2, jpeg.size() - 2}) {
    String data = jpeg.substr(0, cut);
    const String before = data;
    try {
      DCTDecode(data, DctImage(64, 64), DocPtr(), nullptr);
      EXPECT_EQ(data.size(), 64u * 64u * 3u) << cut;
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(0), ERR_PDF_STREAM_CORRUPTED) << cut;
      EXPECT_EQ(data, before);
    }
  }
}

TEST_F(DCTTest, EncoderRefusesUnknownSpacesAndShortData) {
  const char* fn = "Velmora::Mosk::COS::Filter::DCTEncode";
  // 48 bytes: enough for 4 x 4 RGB, so only the space name can fail there, but short of the 60
  // that 4 x 5 needs. At 8 x 8 with one bit, packed samples would take 24 bytes and fit, while one
  // byte per sample takes 192.
  const std::string samples(4 * 4 * 3, '\x40');
  Testing::ExpectFilterError([](String& d) { DCTEncode("Indexed", d, 4, 4, 8, 80); }, samples,
                             ERR_INCONSISTENCY, fn);
  Testing::ExpectFilterError([](String& d) { DCTEncode("DeviceRGB", d, 4, 5, 8, 80); }, samples,
                             ERR_PDF_OBJECT_DAMAGED, fn);
  // Samples are read as bytes even when fewer bits are claimed.
  Testing::ExpectFilterError([](String& d) { DCTEncode("DeviceRGB", d, 8, 8, 1, 80); }, samples,
                             ERR_PDF_OBJECT_DAMAGED, fn);
}

// Output larger than the small test buffer grows it, and the JPEG comes back whole.
TEST_F(DCTTest, LargeOutputGrowsTheBuffer) {
  // Noise compresses badly, which keeps the JPEG of these 32400 bytes large.
  const std::string noise = Testing::NoiseBytes(120 * 90 * 3, 3);
  String data = Bytes(noise);
  DCTEncode("DeviceRGB", data, 120, 90, 8, 100);
  // Guards the test itself: only output far beyond the 64-byte buffer set by the fixture exercises
  // its growth.
  ASSERT_GT(data.size(), 4096u);
  // FF D9 is the JPEG end marker, so the last piece of output was flushed too.
  EXPECT_EQ(Std(data.substr(data.size() - 2)), "\xFF\xD9");
  DCTDecode(data, DctImage(120, 90), DocPtr(), nullptr);
  // Only the size is compared, since JPEG does not keep noise exactly.
  EXPECT_EQ(data.size(), noise.size());
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
