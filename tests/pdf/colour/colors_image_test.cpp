// The image colour conversion: images of real files (img2pdf copies of PNG and JPEG
// sources, ghostscript's Separation and DeviceN images) against their sources read with
// libpng and libjpeg on the copy paths and against one-colour-at-a-time conversions
// elsewhere; the same output on one thread and on eight; small pictures kept on one thread;
// the row loop's error transport;
// and the checks that refuse a call before any row runs.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::ErrorOf;
using Sarn::ColorSpace;
using Sarn::Document;
using Sarn::Stream_XObject_Image;
using Sarn::SwapablePtr;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

const fs::path kImages = fs::path(QUARLIN_TEST_DATA_DIR) / "colour/images";

// ---- Sources ----

// Samples of a source picture, one value per sample (not packed), 16-bit values whole.
struct Picture {
  // Samples run row by row with the components of a pixel side by side and no padding between
  // rows. An empty vector means that the source could not be read, which the calling test asserts
  // against.
  std::uint32_t width = 0, height = 0, components = 0, bits = 8;
  std::vector<std::uint32_t> samples;
};

// A PNG with palettes expanded to RGB and samples of 1, 2 and 4 bits one per byte, values
// kept.
Picture ReadPng(const fs::path& path) {
  Picture picture;
  // The deleter closes the file on every return, including the one after a libpng error.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here. The read structures are then
  // freed and an empty picture is returned instead of a half-filled one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Picture{};
  }
  png_init_io(png, file.get());
  png_read_png(png, info, PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND, nullptr);
  picture.width = png_get_image_width(png, info);
  picture.height = png_get_image_height(png, info);
  picture.components = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  picture.bits = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE ? 8 : depth;
  const png_bytepp rows = png_get_rows(png, info);
  // PNG stores 16-bit samples with the high byte first, so the bytes 0x12 and 0x34 become 0x1234.
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t i = 0; i < picture.width * picture.components; ++i)
      picture.samples.push_back(depth == 16 ? (rows[y][2 * i] << 8) | rows[y][2 * i + 1] : rows[y][i]);
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

// A JPEG's samples as libjpeg gives them.
Picture ReadJpeg(const fs::path& path) {
  Picture picture;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return picture;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file.get());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // The output sizes are valid only after jpeg_start_decompress, so the row buffer is sized from
  // them here and not earlier.
  picture.width = cinfo.output_width;
  picture.height = cinfo.output_height;
  picture.components = cinfo.output_components;
  std::vector<unsigned char> row(std::size_t{picture.width} * picture.components);
  // Each jpeg_read_scanlines call advances output_scanline, which is what ends the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    picture.samples.insert(picture.samples.end(), row.begin(), row.end());
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return picture;
}

// Samples of packed image data.
std::uint32_t Sample(const Mosk::String& data, std::uint64_t rowStart, std::uint64_t index, std::uint32_t bits) {
  // rowStart is a byte offset, while index counts samples from the start of that row. Rows begin
  // on whole bytes, so the bit position below starts again at 0 for each row.
  const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + rowStart;
  if (bits == 16) return (std::uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
  if (bits == 8) return row[index];
  // Samples are packed from the high bit down. With 2 bits and index 5, p is 10, so byte 1 is
  // shifted right by 8 - 2 - 2 = 4 and masked with 3. Samples of 1, 2 or 4 bits do not cross a
  // byte, so one byte is enough.
  const std::uint64_t p = index * bits;
  return (row[p >> 3] >> (8 - bits - (p & 7))) & ((1u << bits) - 1);
}

// ---- Images of files ----

std::unique_ptr<Document> Open(const fs::path& path) {
  return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, true), nullptr, nullptr, 10);
}

// The image XObjects of a file in pdfimages' order.
std::vector<SwapablePtr<Stream_XObject_Image>> ImagesOf(Document& doc, const fs::path& pdf) {
  std::vector<SwapablePtr<Stream_XObject_Image>> images;
  std::istringstream rows(RunCommand("pdfimages -list " + ShellQuote(pdf)));
  std::string line;
  for (int n = 0; std::getline(rows, line); ++n) {
    // The listing starts with a title line and a line of dashes.
    if (n < 2) continue;
    // Only the object and generation numbers are used; the ten columns before them are read just
    // to step past them.
    std::istringstream row(line);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, generation;
    row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> generation;
    images.push_back(Sarn::GetSwapablePtr<Stream_XObject_Image>(
        &doc, COS::Object::NewReference(std::stoll(object), static_cast<std::uint16_t>(std::stoi(generation))),
        false));
  }
  return images;
}

// One conversion target: the output format, the choice passed along with it, and the bits per
// output sample.
struct Output {
  std::int32_t format;
  std::int32_t choice;
  std::int32_t depth;
};
// Five targets of 8 bits and one of 16. Tests that compare single bytes skip the last one by its
// depth.
constexpr Output kOutputs[] = {{kFormatGray, 1, 8}, {kFormatGray, 2, 8},  {kFormatRGB, 3, 8},
                               {kFormatRGB, 4, 8},  {kFormatCMYK, 6, 8}, {kFormatRGB, 5, 16}};

// Starts the library for each test and offers two routes to the same result: Convert runs the
// whole image through ConvertImage, and OneByOne sends each pixel through ConvertColor as the
// reference. The thread count and the row hook are static settings of Colors that would carry over
// into the next test, so both are reset before and after each one.
class ColorsImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Initialize({QUARLIN_DATA_DIR}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty());
    Colors::SetImageThreads(0);
    Colors::SetRowHook(nullptr);
  }
  void TearDown() override {
    Colors::SetImageThreads(0);
    Colors::SetRowHook(nullptr);
    // Repeats until a call reports an error, so no initialisation is left for the next test to
    // find. An empty record means that the call succeeded.
    while (UnInitialize().IsEmpty()) {
    }
  }

  // The whole image converted.
  std::vector<unsigned char> Convert(const Colors& colors, const Stream_XObject_Image& image, const Output& out,
                                     SampleTable* cache = nullptr) {
    const auto width = static_cast<std::uint32_t>(image.Width);
    const auto height = static_cast<std::uint32_t>(image.Height);
    const auto bits = static_cast<std::uint8_t>(image.BitsPerComponent);
    // Both strides are the bare row length, so input and output rows follow each other without
    // gaps. Unpacked and the pixel offsets in the tests rely on this.
    const std::uint32_t inStride = GetBytesPerLine(colors.GetNumberOfComponents(image.ColorSpace), bits, width);
    const std::uint32_t outStride = GetBytesPerLine(Colors::GetNumberOfComponents(out.format), out.depth, width);
    std::vector<unsigned char> result(std::size_t{outStride} * height);
    const std::vector<double> decode(image.Decode.begin(), image.Decode.end());
    colors.ConvertImage(width, height, image.ColorSpace, decode, bits, inStride,
                        reinterpret_cast<const unsigned char*>(image.Data.data()), image.Data.size(), out.format,
                        out.choice, out.depth, outStride, result.data(), result.size(), none_, none_, cache);
    return result;
  }

  // Every pixel of the image through the one-colour conversion, each output value scaled to
  // the output depth.
  std::vector<double> OneByOne(const Colors& colors, const Stream_XObject_Image& image, const Output& out) {
    const auto width = static_cast<std::uint32_t>(image.Width);
    const auto bits = static_cast<std::uint32_t>(image.BitsPerComponent);
    const std::uint32_t n = colors.GetNumberOfComponents(image.ColorSpace);
    const std::uint32_t stride = GetBytesPerLine(n, bits, width);
    // The largest raw sample: 1 for 1-bit images, 255 for 8 bits and 65535 for 16 bits.
    const double max = (1u << bits) - 1;
    const std::uint32_t family = image.ColorSpace->FamilyCode;
    std::vector<double> expected;
    for (std::uint32_t y = 0; y < image.Height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        std::vector<double> colour(n), result;
        for (std::uint32_t c = 0; c < n; ++c) {
          const double raw = Sample(image.Data, std::uint64_t{y} * stride, std::uint64_t{x} * n + c, bits);
          // Decode maps 0..max linearly onto its pair of numbers: with [1 0] and 8 bits, a raw 51
          // becomes 1 + 51 * (0 - 1) / 255 = 0.8. Without Decode a sample is scaled to 0..1,
          // except in an Indexed space, where the raw value is already the index.
          if (!image.Decode.empty())
            colour[c] = image.Decode[2 * c] + raw * (image.Decode[2 * c + 1] - image.Decode[2 * c]) / max;
          else
            colour[c] = family == ColorSpace::kIndexed ? raw : raw / max;
        }
        colors.ConvertColor(image.ColorSpace, colour, out.format, out.choice, result, none_, none_);
        // The scaled value stays unrounded, which is one reason why callers compare with a
        // tolerance.
        for (const double v : result) expected.push_back(v * ((1u << out.depth) - 1));
      }
    return expected;
  }

  // Output samples of a converted image, unpacked.
  static std::vector<double> Unpacked(const std::vector<unsigned char>& converted, const Output& out) {
    std::vector<double> values;
    // Steps one or two bytes per value, so the depth has to be 8 or 16. Output of 16 bits has its
    // high byte first.
    for (std::size_t i = 0; i < converted.size(); i += out.depth / 8)
      values.push_back(out.depth == 16 ? (converted[i] << 8) | converted[i + 1] : converted[i]);
    return values;
  }

  // Stops after five differences, so an image that is wrong throughout does not flood the log. The
  // size assertion leaves only this helper; the calling test goes on.
  static void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    int reported = 0;
    for (std::size_t i = 0; i < actual.size() && reported < 5; ++i)
      if (std::fabs(actual[i] - expected[i]) > tolerance) {
        ADD_FAILURE() << "value " << i << ": " << actual[i] << " instead of " << expected[i];
        ++reported;
      }
  }

  // Colors objects in the tests hold the address of this member. They are locals of the test body,
  // so they are gone before the fixture is destroyed.
  Functions functions_;
  // A default-constructed pointer, passed for both function arguments of every conversion here.
  const Functions::FunctionPtr none_;
};

// ---- Files ----

TEST_F(ColorsImageTest, Img2pdfImagesEqualTheirSources) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages (poppler-utils) not installed";
  struct Case {
    const char* source;
    std::int32_t copyFormat;  // the output whose copy path equals the source: 0 none
  };
  // The JPEG sources name no copy format, so all their outputs are compared with the one-colour
  // conversion instead.
  const Case cases[] = {{"gray1.png", kFormatGray},  {"gray2.png", kFormatGray},  {"gray4.png", kFormatGray},
                        {"gray8.png", kFormatGray},  {"gray16.png", kFormatGray}, {"rgb8.png", kFormatRGB},
                        {"rgb16.png", kFormatRGB},   {"palette2.png", kFormatRGB}, {"palette8.png", kFormatRGB},
                        {"gray.jpg", 0},             {"rgb.jpg", 0},              {"cmyk.jpg", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const fs::path source = kImages / c.source;
    const std::string stem = source.stem().string();
    const fs::path pdf = kImages / ("img2pdf-" + stem + ".pdf");
    const bool jpeg = source.extension() == ".jpg";
    const Picture picture = jpeg ? ReadJpeg(source) : ReadPng(source);
    ASSERT_FALSE(picture.samples.empty());
    const std::unique_ptr<Document> doc = Open(pdf);
    const Colors colors(doc.get(), &functions_);
    const auto images = ImagesOf(*doc, pdf);
    ASSERT_EQ(images.size(), 1u);
    const Stream_XObject_Image& image = *images[0];
    ASSERT_EQ(image.Width, picture.width);
    ASSERT_EQ(image.Height, picture.height);
    SampleTable cache;
    for (const Output& out : kOutputs) {
      SCOPED_TRACE("format " + std::to_string(out.format) + " choice " + std::to_string(out.choice) + " depth " +
                   std::to_string(out.depth));
      // Each output starts without the table that the previous output left in the cache.
      cache.reset();
      const std::vector<double> actual = Unpacked(Convert(colors, image, out, &cache), out);
      // The format alone does not decide it: the choice must also be the one that Colors itself
      // reports for gray or RGB. An RGB image sent to the other RGB choice is therefore really
      // converted and belongs in the branch below.
      const bool copy = out.format == c.copyFormat && out.depth == 8 &&
                        out.choice == (out.format == kFormatGray ? colors.GetGrayChoice() : colors.GetRGBChoice());
      if (copy) {
        // The source's samples themselves, 16-bit ones reduced to 8 bits with rounding.
        std::vector<double> expected;
        // Adding max before dividing by 2 * max rounds to the nearest value: the 16-bit sample
        // 32768 gives (16711680 + 65535) / 131070 = 128, where plain division would give 127. Up
        // to 8 bits max divides 255, so s * 255 / max is exact.
        const std::uint64_t max = (1u << picture.bits) - 1;
        for (const std::uint32_t s : picture.samples)
          expected.push_back(static_cast<double>(picture.bits == 16 ? (2 * s * 255 + max) / (2 * max) : s * 255 / max));
        ExpectNear(actual, expected, 0);
      } else {
        // The decoded samples are compared first, so that a decoder difference is not mistaken for
        // a fault in the colour conversion.
        if (jpeg) {
          // Our DCT decoder gives what libjpeg gives.
          ASSERT_EQ(image.Data.size(), picture.samples.size());
          for (std::size_t i = 0; i < picture.samples.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(image.Data[i]), picture.samples[i]) << i;
        }
        // One 8-bit step is allowed at either depth: 65535 / 255 is 257, so a step measures 257 on
        // the 16-bit scale.
        ExpectNear(actual, OneByOne(colors, image, out), out.depth == 16 ? 257.0 : 1.0);
      }
    }
  }
}

// Runs every image of each file to every output and holds it against the one-colour conversion. It
// then checks a reversed Decode without that reference, by learning the two colours of a plain
// image and expecting them exchanged in its counterpart.
TEST_F(ColorsImageTest, SeparationAndDeviceNImagesEqualTheirColours) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages (poppler-utils) not installed";
  struct Case {
    const char* file;
    std::size_t images;
  };
  const Case cases[] = {{"separation.pdf", 1},
                        {"separation-type2.pdf", 1},
                        {"separation1.pdf", 1},
                        {"separation1-decode.pdf", 1},
                        {"devicen.pdf", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path pdf = kImages / c.file;
    const std::unique_ptr<Document> doc = Open(pdf);
    const Colors colors(doc.get(), &functions_);
    const auto images = ImagesOf(*doc, pdf);
    // The expected number of images is asserted because an empty list would let the loop below
    // pass without checking anything.
    ASSERT_EQ(images.size(), c.images);
    for (const auto& image : images) {
      ASSERT_TRUE(image->ColorSpace.IsNotNull());
      for (const Output& out : kOutputs) {
        SCOPED_TRACE("format " + std::to_string(out.format) + " choice " + std::to_string(out.choice));
        ExpectNear(Unpacked(Convert(colors, *image, out), out), OneByOne(colors, *image, out),
                   out.depth == 16 ? 257.0 : 1.0);
      }
    }
  }

  // Decode [1 0] on the 1-bit image swaps its two colours.
  const std::unique_ptr<Document> plain = Open(kImages / "separation1.pdf");
  const std::unique_ptr<Document> inverted = Open(kImages / "separation1-decode.pdf");
  const Colors colors(plain.get(), &functions_);
  const auto a = ImagesOf(*plain, kImages / "separation1.pdf");
  const auto b = ImagesOf(*inverted, kImages / "separation1-decode.pdf");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Three bytes per pixel and no row gap, so a pixel starts at (y * width + x) * 3 in both
  // results.
  const Output rgb{kFormatRGB, 3, 8};
  const std::vector<unsigned char> direct = Convert(colors, *a[0], rgb);
  const std::vector<unsigned char> swapped = Convert(colors, *b[0], rgb);
  const auto width = static_cast<std::uint32_t>(a[0]->Width);
  const std::uint32_t stride = GetBytesPerLine(1, 1, width);
  // The colour of each bit value in the plain image, then every pixel of the other.
  std::vector<unsigned char> colourOf[2];
  // Later pixels overwrite earlier ones of the same bit value, so one colour per value remains.
  for (std::uint32_t y = 0; y < a[0]->Height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t bit = Sample(a[0]->Data, std::uint64_t{y} * stride, x, 1);
      const std::size_t at = (std::size_t{y} * width + x) * 3;
      colourOf[bit].assign(direct.begin() + at, direct.begin() + at + 3);
    }
  // Both bit values must occur and their colours must differ, otherwise an exchange could not be
  // seen.
  ASSERT_FALSE(colourOf[0].empty());
  ASSERT_FALSE(colourOf[1].empty());
  EXPECT_NE(colourOf[0], colourOf[1]);
  for (std::uint32_t y = 0; y < a[0]->Height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t bit = Sample(b[0]->Data, std::uint64_t{y} * stride, x, 1);
      const std::size_t at = (std::size_t{y} * width + x) * 3;
      // Under Decode [1 0] a raw 0 stands for 1, so each pixel must have the colour that the
      // opposite bit has in the plain image.
      EXPECT_EQ(std::vector<unsigned char>(swapped.begin() + at, swapped.begin() + at + 3), colourOf[1 - bit])
          << x << "," << y;
    }
}

// ---- Spaces built in memory ----

using Sarn::Testing::FakeStore;
using Sarn::Testing::Parse;
using Sarn::Testing::StreamOf;

// The text is in PDF syntax, and references in it such as 1 0 R are looked up in the store, so the
// objects must be put there first.
Colors::SpacePtr Space(FakeStore& store, const std::string& text) {
  return Colors::SpacePtr(new ColorSpace(&store, Parse(text)));
}

// A deterministic pattern of samples.
std::vector<unsigned char> Pattern(std::size_t bytes, unsigned seed) {
  std::vector<unsigned char> data(bytes);
  // A linear congruential generator whose unsigned arithmetic wraps at 32 bits, so a seed gives
  // the same bytes on every platform. Bytes are taken from bit 16 upwards because the lowest bits
  // of such a generator repeat after short periods.
  std::uint32_t state = seed * 2654435761u + 1;
  for (unsigned char& b : data) {
    state = state * 1103515245u + 12345u;
    b = static_cast<unsigned char>(state >> 16);
  }
  return data;
}

// What one conversion reads. The component count must agree with the colour space text, as the
// input stride is computed from it; an empty decode means the default one.
struct Job {
  std::string space;
  std::uint32_t components;
  std::uint8_t bits;
  std::vector<double> decode;
};

// Adds colour spaces that need no file: the store holds the tint transforms which the space texts
// refer to by number, and Rect converts a rectangle of an image made from such a space.
class ColorsImageSpacesTest : public ColorsImageTest {
 protected:
  void SetUp() override {
    ColorsImageTest::SetUp();
    // One input and four outputs: the tint t leaves 0.2t, 0.9t, 0.5t and 0 on the stack, so a full
    // tint gives 0.2 0.9 0.5 0.
    store_.Put(1, StreamOf("<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 0 1 0 1 0 1 ] >>",
                           "{ dup 0.2 mul exch dup 0.9 mul exch 0.5 mul 0 }"));
    store_.Put(2, StreamOf("<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 ] >>", "{ 1 index pop }"));
    // Both inputs stay on the stack and two zeros follow, so 0.3 and 0.6 give 0.3 0.6 0 0.
    store_.Put(3, StreamOf("<< /FunctionType 4 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 0 1 ] >>", "{ 0 0 }"));
  }

  // The rectangle converted from `input`, output rows `stride` bytes apart.
  std::vector<unsigned char> Rect(const Colors& colors, const Job& job, std::uint32_t width, std::uint32_t height,
                                  const std::vector<unsigned char>& input, std::uint32_t x0, std::uint32_t w,
                                  std::uint32_t y0, std::uint32_t h, const Output& out, std::uint32_t stride) {
    // The fill value marks bytes that the conversion never wrote, which the tests look for in row
    // gaps.
    std::vector<unsigned char> result(std::size_t{stride} * h, 0xA5);
    // The input is always the whole image with its own stride; x0, w, y0 and h only select the
    // part that is converted. The output buffer starts at the first selected pixel and not at the
    // image's origin.
    colors.ConvertImage(width, height, x0, w, y0, h, Space(store_, job.space), job.decode, job.bits,
                        GetBytesPerLine(job.components, job.bits, width), input.data(), input.size(), out.format,
                        out.choice, out.depth, stride, result.data(), result.size(), none_, none_, nullptr);
    return result;
  }

  FakeStore store_;
};

// Covers packed, byte-sized and 16-bit samples with default and reversed Decode arrays. The
// Indexed spaces also meet indices above their last entry: with Decode [3 0] at 2 bits, a raw 0
// becomes index 3 in a table that ends at 2.
const Job kJobs[] = {
    {"/DeviceCMYK", 4, 8, {}},
    {"/DeviceRGB", 3, 2, {1, 0, 0, 1, 1, 0}},
    {"[ /Lab << /WhitePoint [ 0.9505 1 1.089 ] /Range [ -50 50 -80 80 ] >> ]", 3, 8, {}},
    {"[ /Indexed /DeviceRGB 3 <ff000000ff000000ff808080> ]", 1, 4, {}},
    {"[ /Indexed /DeviceGray 2 <0080ff> ]", 1, 2, {3, 0}},
    {"[ /Separation /Spot /DeviceCMYK 1 0 R ]", 1, 8, {1, 0}},
    {"[ /Separation /All /DeviceCMYK 1 0 R ]", 1, 4, {}},
    {"[ /DeviceN [ /Black /Cyan ] /DeviceCMYK 3 0 R ]", 2, 16, {}},
    {"[ /DeviceN [ /Black /Spot ] /DeviceRGB 3 0 R ]", 2, 8, {0, 1, 1, 0}},
};

TEST_F(ColorsImageSpacesTest, RectanglesAndStridesMatchTheWholeImage) {
  const Colors colors(nullptr, &functions_);
  const std::uint32_t width = 9, height = 6;
  const Output out{kFormatRGB, 4, 8};
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.space);
    const std::vector<unsigned char> input =
        Pattern(std::size_t{GetBytesPerLine(job.components, job.bits, width)} * height, 3);
    // 27 is nine pixels of three bytes, so the whole image has no gaps and its rows can be cut up
    // by pixel offsets.
    const std::vector<unsigned char> whole = Rect(colors, job, width, height, input, 0, width, 0, height, out, 27);
    // Columns 3..7 of rows 2..4, output rows 5 bytes longer than needed.
    const std::vector<unsigned char> part = Rect(colors, job, width, height, input, 3, 5, 2, 3, out, 20);
    for (std::uint32_t r = 0; r < 3; ++r) {
      // Row r of the part is row 2 + r of the whole image. Its five pixels start at column 3, so
      // they occupy bytes 9 to 23 of that row.
      EXPECT_EQ(std::vector<unsigned char>(part.begin() + r * 20, part.begin() + r * 20 + 15),
                std::vector<unsigned char>(whole.begin() + (2 + r) * 27 + 9, whole.begin() + (2 + r) * 27 + 24))
          << "row " << r;
      // The gap has to keep the fill value: a conversion may write 15 bytes of each output row and
      // nothing beyond them.
      EXPECT_EQ(std::vector<unsigned char>(part.begin() + r * 20 + 15, part.begin() + r * 20 + 20),
                std::vector<unsigned char>(5, 0xA5))
          << "gap of row " << r;
    }
  }
}

// The rows of the thread comparison's 2000-pixel-wide images: 120, or QUARLIN_IMAGE_ROWS
// (the ThreadSanitizer run asks for 2000).
std::uint32_t LargeRows() {
  const char* rows = std::getenv("QUARLIN_IMAGE_ROWS");
  // An unset, unreadable, zero or negative value falls back to 120, since atoi gives 0 for text
  // that is not a number.
  return rows && std::atoi(rows) > 0 ? static_cast<std::uint32_t>(std::atoi(rows)) : 120;
}

TEST_F(ColorsImageSpacesTest, OneThreadAndEightGiveTheSameBytes) {
  const Colors colors(nullptr, &functions_);
  // Even the default of 120 rows gives 240000 pixels, more than the 80000 that another test here
  // expects to be spread over several threads.
  const std::uint32_t width = 2000, height = LargeRows();
  const Job jobs[] = {{"/DeviceCMYK", 4, 8, {}}, {"[ /Separation /Spot /DeviceCMYK 1 0 R ]", 1, 8, {}}};
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.space);
    const std::vector<unsigned char> input =
        Pattern(std::size_t{GetBytesPerLine(job.components, job.bits, width)} * height, 11);
    const Output out{kFormatRGB, 3, 8};
    Colors::SetImageThreads(1);
    const auto one = Rect(colors, job, width, height, input, 0, width, 0, height, out, width * 3);
    Colors::SetImageThreads(8);
    const auto eight = Rect(colors, job, width, height, input, 0, width, 0, height, out, width * 3);
    // Compared inside EXPECT_TRUE so that a failure does not print two buffers of 720000 bytes or
    // more at the default height.
    EXPECT_TRUE(one == eight);
  }
}

// 8-bit images of the default Decode, or of one reversed on some components, go through
// Little CMS on the bytes; every output byte stays within one step of the conversion
// through doubles, for each output profile. Any other Decode goes through doubles both ways.
TEST_F(ColorsImageSpacesTest, EightBitBytesStayWithinAStepOfTheDoublePath) {
  const Colors colors(nullptr, &functions_);
  Profile adobe = CreateProfile_AdobeRGB1998();
  // The first cmsSaveProfileToMem call gets no buffer and only reports the size needed; the second
  // fills a buffer of that size.
  cmsUInt32Number size = 0;
  ASSERT_TRUE(cmsSaveProfileToMem(adobe, nullptr, &size));
  std::string bytes(size, '\0');
  ASSERT_TRUE(cmsSaveProfileToMem(adobe, bytes.data(), &size));
  cmsCloseProfile(adobe);
  // The saved profile becomes the stream of object 20, with N giving its three components. Object
  // 21 does the same below for a profile with four.
  store_.Put(20, StreamOf("<< /N 3 >>", bytes));
  std::string cmykBytes;
  {
    // The inner block closes the file as soon as its bytes are collected.
    std::unique_ptr<FILE, int (*)(FILE*)> file(
        std::fopen((fs::path(QUARLIN_DATA_DIR) / "ICCs" / "ISOcoated_v2_bas.ICC").c_str(), "rb"), &std::fclose);
    ASSERT_TRUE(file);
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) cmykBytes.append(chunk, got);
  }
  store_.Put(21, StreamOf("<< /N 4 >>", cmykBytes));
  // The reversed arrays cover every component reversed as well as a mixture, such as {0, 1, 1, 0,
  // 0, 1} with only the middle one reversed. The last job has a range ending at 0.5, which is
  // neither the default nor its reverse.
  const Job jobs[] = {{"/DeviceCMYK", 4, 8, {}},
                      {"/DeviceRGB", 3, 8, {}},
                      {"[ /ICCBased 20 0 R ]", 3, 8, {}},
                      {"[ /ICCBased 21 0 R ]", 4, 8, {}},
                      {"/DeviceCMYK", 4, 8, {1, 0, 1, 0, 1, 0, 1, 0}},
                      {"/DeviceRGB", 3, 8, {0, 1, 1, 0, 0, 1}},
                      {"/DeviceGray", 1, 8, {1, 0}},
                      {"[ /ICCBased 21 0 R ]", 4, 8, {1, 0, 0, 1, 1, 0, 0, 1}},
                      {"/DeviceRGB", 3, 8, {0, 0.5, 1, 0, 0, 1}}};
  const std::uint32_t width = 257, height = 9;
  for (const Job& job : jobs)
    for (const Output& out : kOutputs) {
      if (out.depth != 8) continue;
      SCOPED_TRACE(job.space + " into choice " + std::to_string(out.choice));
      const std::vector<unsigned char> input = Pattern(std::size_t{width} * job.components * height, 5);
      const std::uint32_t stride = GetBytesPerLine(Colors::GetNumberOfComponents(out.format), 8, width);
      // Only this switch differs between the two runs, as input, job and target are the same. The
      // fixture does not reset it, so each pass ends with it set to true.
      Colors::SetEightBitTransforms(false);
      const auto doubles = Rect(colors, job, width, height, input, 0, width, 0, height, out, stride);
      Colors::SetEightBitTransforms(true);
      const auto bytes8 = Rect(colors, job, width, height, input, 0, width, 0, height, out, stride);
      int worst = 0;
      // Keeps the largest difference over all bytes, so a failure is reported once per job and
      // target.
      for (std::size_t i = 0; i < doubles.size(); ++i) worst = std::max(worst, std::abs(doubles[i] - bytes8[i]));
      EXPECT_LE(worst, 1);
    }
}

// Rows of repeated pixels (flat areas) are converted a run at a time: every pixel still gets
// exactly the bytes its colour gets on its own, among neighbours that all differ.
TEST_F(ColorsImageSpacesTest, RepeatedPixelsConvertAsTheirColourAlone) {
  const Colors colors(nullptr, &functions_);
  const Job jobs[] = {{"/DeviceCMYK", 4, 8, {}},
                      {"/DeviceRGB", 3, 8, {}},
                      {"/DeviceCMYK", 4, 8, {1, 0, 1, 0, 1, 0, 1, 0}}};
  const std::uint32_t colours = 40, width = 257, height = 9;
  for (const Job& job : jobs)
    for (const Output& out : kOutputs) {
      if (out.depth != 8) continue;
      SCOPED_TRACE(job.space + " into choice " + std::to_string(out.choice));
      const std::uint32_t n = job.components;
      const std::uint32_t outBytes = Colors::GetNumberOfComponents(out.format);
      // The palette is laid out as an image of its own, 40 pixels wide and one row high, so each
      // colour can be converted once for reference.
      const std::vector<unsigned char> palette = Pattern(std::size_t{colours} * n, 11);
      const auto alone = Rect(colors, job, colours, 1, palette, 0, colours, 0, 1, out, colours * outBytes);
      // Runs of five, each row starting elsewhere in the palette.
      std::vector<unsigned char> input(std::size_t{width} * height * n);
      // Pixel 12 of row 2 takes colour 12 / 5 + 3 * 2 = 8. A row of 257 pixels holds 51 full runs
      // and a last one of two pixels, so the palette wraps round within the row and a run is also
      // cut short by the row's end.
      const auto colourAt = [&](std::uint32_t x, std::uint32_t y) { return (x / 5 + 3 * y) % colours; };
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          std::memcpy(&input[(std::size_t{y} * width + x) * n], &palette[std::size_t{colourAt(x, y)} * n], n);
      const auto runs = Rect(colors, job, width, height, input, 0, width, 0, height, out, width * outBytes);
      // Differences are counted and checked once, instead of an assertion for each of the 2313
      // pixels.
      int differing = 0;
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          differing += std::memcmp(&runs[(std::size_t{y} * width + x) * outBytes],
                                   &alone[std::size_t{colourAt(x, y)} * outBytes], outBytes) != 0;
      EXPECT_EQ(differing, 0);
    }
}

// ---- The row loop's errors ----

std::set<std::uint32_t> failingRows;
// Atomic because the hook adds to it from several threads at once.
std::atomic<int> rowsRun{0};

// Puts the row number into the error, so the test can tell from the combined record which rows
// were reported.
void FailSomeRows(std::uint32_t row) {
  ++rowsRun;
  if (failingRows.count(row)) throw Error(ERR_PDF_STRUCTURE, "test hook", static_cast<int>(row), row, "row failed");
}
// Throws a standard exception instead of an Error, to show that the conversion translates it into
// its own kind.
void RunOutOfMemory(std::uint32_t row) {
  if (row == 1) throw std::bad_alloc();
}
void CountRows(std::uint32_t) { ++rowsRun; }

TEST_F(ColorsImageSpacesTest, FailedRowsComeBackAsOneRecord) {
  const Colors colors(nullptr, &functions_);
  // Wide enough for the rows to be spread over the threads.
  const std::uint32_t width = 1640, height = 40;
  const Output out{kFormatRGB, 3, 8};
  const std::uint32_t stride = width * 3;
  for (const Job& job : {Job{"/DeviceCMYK", 4, 8, {}}, Job{"[ /Separation /Spot /DeviceCMYK 1 0 R ]", 1, 8, {}}}) {
    SCOPED_TRACE(job.space);
    const std::vector<unsigned char> input =
        Pattern(std::size_t{GetBytesPerLine(job.components, job.bits, width)} * height, 5);
    const auto reference = Rect(colors, job, width, height, input, 0, width, 0, height, out, stride);
    struct Failing {
      std::set<std::uint32_t> rows;
      bool complete;
    };
    // A record holds at most five entries: two failing rows fit and leave it complete, while seven
    // do not. The longer list includes the first and the last row.
    for (const Failing& failing : {Failing{{3, 30}, true}, Failing{{0, 1, 5, 9, 20, 21, 39}, false}}) {
      failingRows = failing.rows;
      Colors::SetImageThreads(8);
      Colors::SetRowHook(&FailSomeRows);
      std::vector<unsigned char> result;
      // The exception leaves Rect before it returns its buffer, so result stays empty and the rows
      // have to be examined in a second run.
      const Error error = ErrorOf([&] { result = Rect(colors, job, width, height, input, 0, width, 0, height, out, stride); });
      Colors::SetRowHook(nullptr);
      ASSERT_EQ(error.GetCode(), ERR_PDF_STRUCTURE);
      EXPECT_EQ(error.GetCount(), std::min<std::size_t>(failing.rows.size(), 5));
      EXPECT_EQ(error.IsComplete(), failing.complete);
      std::set<std::int64_t> reported;
      for (std::uint8_t i = 0; i < error.GetCount(); ++i) reported.insert(error.GetSecondaryCode(i));
      // The test does not fix which five of the seven rows are kept, only that each reported row
      // is one that failed.
      for (const std::int64_t row : reported) EXPECT_TRUE(failing.rows.count(static_cast<std::uint32_t>(row)));
      // Convert again into a buffer the test keeps, to look at the rows.
      std::vector<unsigned char> kept(std::size_t{stride} * height, 0xA5);
      Colors::SetRowHook(&FailSomeRows);
      EXPECT_FALSE(ErrorOf([&] {
                     colors.ConvertImage(width, height, Space(store_, job.space), job.decode, job.bits,
                                         GetBytesPerLine(job.components, job.bits, width), input.data(),
                                         input.size(), out.format, out.choice, out.depth, stride, kept.data(),
                                         kept.size(), none_, none_, nullptr);
                   }).IsEmpty());
      Colors::SetRowHook(nullptr);
      // A failure must not stop the others: every remaining row has its final bytes, and a failed
      // row is still untouched because the hook threw before anything was written to it.
      for (std::uint32_t r = 0; r < height; ++r) {
        const std::vector<unsigned char> row(kept.begin() + r * stride, kept.begin() + (r + 1) * stride);
        if (failing.rows.count(r))
          EXPECT_EQ(row, std::vector<unsigned char>(stride, 0xA5)) << "failed row " << r;
        else
          EXPECT_EQ(row, std::vector<unsigned char>(reference.begin() + r * stride,
                                                    reference.begin() + (r + 1) * stride))
              << "row " << r;
      }
    }
  }
  // No memory in a row: ERR_NOT_ENOUGH_MEMORY naming the conversion.
  Colors::SetRowHook(&RunOutOfMemory);
  const Job cmyk{"/DeviceCMYK", 4, 8, {}};
  const std::vector<unsigned char> input = Pattern(std::size_t{width} * 4 * height, 5);
  const Error error = ErrorOf([&] { Rect(colors, cmyk, width, height, input, 0, width, 0, height, out, stride); });
  // The bad_alloc thrown in the row has to arrive as an Error that names the function, although
  // the hook supplied neither.
  EXPECT_EQ(error.GetCode(), ERR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(std::string(error.GetFunction()), "Velmora::Mosk::DAL::Colors::ConvertImage");
}

// Guards the insertions, which come from several threads. The test reads the set only after the
// conversion has returned.
std::mutex rowThreadsLock;
std::set<std::thread::id> rowThreads;
void NoteRowThread(std::uint32_t) {
  const std::lock_guard<std::mutex> guard(rowThreadsLock);
  rowThreads.insert(std::this_thread::get_id());
}

// A small picture is converted on the calling thread whatever the thread count; a large one
// is spread over the threads asked for.
TEST_F(ColorsImageSpacesTest, SmallPicturesStayOnTheCallingThread) {
  const Colors colors(nullptr, &functions_);
  const Job cmyk{"/DeviceCMYK", 4, 8, {}};
  const Output out{kFormatRGB, 3, 8};
  struct Case {
    std::uint32_t width, height;
    bool spread;
  };
  // The sizes are 280, 65280 and 80000 pixels. The middle one shows that a picture of this size
  // still counts as small even when eight threads are asked for.
  for (const Case& c : {Case{7, 40, false}, Case{255, 256, false}, Case{2000, 40, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<unsigned char> input = Pattern(std::size_t{c.width} * 4 * c.height, 3);
    rowThreads.clear();
    Colors::SetImageThreads(8);
    Colors::SetRowHook(&NoteRowThread);
    Rect(colors, cmyk, c.width, c.height, input, 0, c.width, 0, c.height, out, c.width * 3);
    Colors::SetRowHook(nullptr);
    if (c.spread) {
      // Asks for more than one thread and not for all eight, since one thread may finish rows
      // before another gets its turn.
      EXPECT_GT(rowThreads.size(), 1u);
    } else {
      EXPECT_EQ(rowThreads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

// Goes through calls whose arguments do not fit together and checks that each is refused with its
// own code while the output is still untouched. Two valid calls stand among them, so that the
// limits are tested from both sides.
TEST_F(ColorsImageSpacesTest, RefusedBeforeAnyRowRuns) {
  const Colors colors(nullptr, &functions_);
  const std::uint32_t width = 16, height = 4;
  const std::vector<unsigned char> rgb = Pattern(std::size_t{width} * 3 * height, 1);
  // The sizes are what the call is told and not necessarily what the buffers hold. Code 0 marks a
  // call that must succeed.
  struct Case {
    const char* what;
    std::string space;
    std::uint32_t width, height, inputStride;
    std::uint64_t inputSize;
    std::uint32_t outputStride;
    std::uint64_t outputSize;
    std::vector<double> decode;
    std::int32_t code;
  };
  const std::uint32_t row = width * 3;
  // The accepted gap case needs 3 * 53 + 48 = 207 bytes. The short input stride is paired with one
  // row fewer, so 141 of 192 bytes would do and only the stride is wrong. An RGB row of 2^31
  // pixels needs 6442450944 bytes, beyond 32 bits, while a gray one fits and fails on the buffer
  // size instead. The last tint transform takes one input where its space has two names.
  const Case cases[] = {
      {"as given", "/DeviceRGB", width, height, row, rgb.size(), row, std::size_t{row} * height, {}, 0},
      {"last output row without its stride gap", "/DeviceRGB", width, height, row, rgb.size(), row + 5,
       std::size_t{row + 5} * (height - 1) + row, {}, 0},
      {"input one byte short", "/DeviceRGB", width, height, row, rgb.size() - 1, row, std::size_t{row} * height, {},
       ERR_SMALL_BUFFER},
      {"input stride below the row", "/DeviceRGB", width, height - 1, row - 1, rgb.size(), row,
       std::size_t{row} * height, {}, ERR_SMALL_BUFFER},
      {"output stride below the row", "/DeviceRGB", width, height, row, rgb.size(), row - 1,
       std::size_t{row} * height, {}, ERR_SMALL_BUFFER},
      {"output one byte short", "/DeviceRGB", width, height, row, rgb.size(), row, std::size_t{row} * height - 1, {},
       ERR_SMALL_BUFFER},
      {"width 2^31 of RGB", "/DeviceRGB", 1u << 31, 1, row, rgb.size(), row, std::size_t{row} * height, {},
       ERR_WRONG_PARAM},
      {"width 2^31 of gray", "/DeviceGray", 1u << 31, 1, 1u << 31, rgb.size(), row, std::size_t{row} * height, {},
       ERR_SMALL_BUFFER},
      {"Decode of 3 numbers", "/DeviceRGB", width, height, row, rgb.size(), row, std::size_t{row} * height, {0, 1, 0},
       ERR_WRONG_PARAM},
      {"Pattern", "/Pattern", width, height, row, rgb.size(), row, std::size_t{row} * height, {}, ERR_WRONG_PARAM},
      {"DeviceN of no names", "", width, height, row, rgb.size(), row, std::size_t{row} * height, {},
       ERR_WRONG_PARAM},
      {"tint transform of another input count", "[ /DeviceN [ /A /B ] /DeviceCMYK 1 0 R ]", width / 2, height, row,
       rgb.size(), row, std::size_t{row} * height, {}, ERR_PDF_STRUCTURE},
  };
  Colors::SetRowHook(&CountRows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rowsRun = 0;
    // The real buffer is never smaller than the size stated to the call, and the fill value lets
    // the test see a single stray write.
    std::vector<unsigned char> output(std::max<std::uint64_t>(c.outputSize, std::size_t{row} * height), 0xA5);
    const Error error = ErrorOf([&] {
      // A DeviceN of no names cannot be read from a file; it is built from its family.
      const Colors::SpacePtr space =
          c.space.empty() ? Colors::SpacePtr(new ColorSpace(ColorSpace::kDeviceN)) : Space(store_, c.space);
      colors.ConvertImage(c.width, c.height, space, c.decode, 8, c.inputStride, rgb.data(),
                          c.inputSize, kFormatRGB, 3, 8, c.outputStride, output.data(), c.outputSize, none_, none_,
                          nullptr);
    });
    EXPECT_EQ(error.GetCode(), c.code) << error.ToString();
    if (c.code != 0) {
      // An empty row count and an unchanged buffer together show that the check came before the
      // row loop and not from inside it.
      EXPECT_EQ(rowsRun.load(), 0);
      EXPECT_EQ(output, std::vector<unsigned char>(output.size(), 0xA5));
    }
  }
  Colors::SetRowHook(nullptr);

  // Indices above hival take the colour of hival; a lookup shorter than hival + 1 entries
  // reads 0 past its end, as the one-colour conversion does.
  const std::vector<unsigned char> indices = {0x0F, 0xF3};
  // The two bytes hold the 4-bit indices 0, 15, 15 and 3. With hival 1 the last three all become
  // 1, so the second colour appears three times.
  std::vector<unsigned char> output(12);
  colors.ConvertImage(4, 1, Space(store_, "[ /Indexed /DeviceRGB 1 <102030405060> ]"), {}, 4, 2, indices.data(),
                      indices.size(), kFormatRGB, 3, 8, 12, output.data(), output.size(), none_, none_, nullptr);
  EXPECT_EQ(output, (std::vector<unsigned char>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x40, 0x50, 0x60, 0x40, 0x50,
                                                0x60}));
  // This lookup has four bytes: entry 0 is complete, but entry 1 has only its red value 0x40, so
  // its green and blue are read as 0.
  colors.ConvertImage(4, 1, Space(store_, "[ /Indexed /DeviceRGB 1 <10203040> ]"), {}, 4, 2, indices.data(),
                      indices.size(), kFormatRGB, 3, 8, 12, output.data(), output.size(), none_, none_, nullptr);
  EXPECT_EQ(output, (std::vector<unsigned char>{0x10, 0x20, 0x30, 0x40, 0, 0, 0x40, 0, 0, 0x40, 0, 0}));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
