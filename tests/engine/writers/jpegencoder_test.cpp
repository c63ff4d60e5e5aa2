/*
 * Tests the JPEG encoder through its raw entry points, ToJPEG and RGBToJPEG, and through
 * ImageConverter holders that save to a file or encode into a buffer. Pictures made by the image
 * test kit go in, and the resulting bytes are judged from outside: djpeg must accept them, Pillow
 * decodes them for a comparison of samples, and a small marker walk reads the frame header
 * straight from the bytes. The tests share no state; each that writes files does so in a scratch
 * folder of its own. Refused arguments are checked by error code and secondary code.
 */
#include "engine/writers/jpegencoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/writers/imageconverter.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/writers/imagetestkit.h"

namespace Velmora::Tolk {
namespace {

using Testing::WidePath;
using Velmora::Testing::ScratchFolder;

// The JPEG markers' order: the frame header tells baseline (C0) from progressive (C2) and
// holds the component count.
struct JPEGFrame {
  // Stays 0 when no frame header was found, which matches neither 0xC0 nor any component count the
  // tests expect.
  int marker = 0;
  int components = 0;
};

// Walks the segments from offset 2, just past the start-of-image marker, up to the first frame
// header C0 to C3. A byte other than 0xFF where a marker should start ends the walk with an empty
// frame.
JPEGFrame JPEGFrameOf(const std::string& bytes) {
  // The bound keeps the furthest byte read, bytes[i + 9], inside the string.
  for (std::size_t i = 2; i + 10 < bytes.size();) {
    if (static_cast<std::uint8_t>(bytes[i]) != 0xFF) return {};
    const int marker = static_cast<std::uint8_t>(bytes[i + 1]);
    // After the marker come two length bytes, one of precision and two each of height and width,
    // so the component count sits at offset 9.
    if (marker >= 0xC0 && marker <= 0xC3) return {marker, static_cast<std::uint8_t>(bytes[i + 9])};
    // The big-endian length counts its own two bytes but not the marker, hence the extra 2: a
    // length of 00 10 moves on by 18.
    i += 2 + (static_cast<std::uint8_t>(bytes[i + 2]) << 8 | static_cast<std::uint8_t>(bytes[i + 3]));
  }
  return {};
}

double MeanError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Unequal or empty data answers a huge error, so a picture of the wrong size fails the closeness
  // limit instead of being compared in part.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

TEST(JPEGEncoderTest, RefusesBadArguments) {
  // Exactly three rows of ten RGB pixels, so each case below is wrong in one argument only.
  const std::vector<std::uint8_t> rgb(30 * 3, 128);
  struct Case {
    const char* name;
    bool grey;
    const std::uint8_t* samples;
    std::uint32_t width, rowBytes, height;
    int quality;
    std::int64_t secondary;
  };
  const Case cases[] = {
      {"quality 0", false, rgb.data(), 10, 30, 3, 0, 0},
      {"quality 101", false, rgb.data(), 10, 30, 3, 101, 101},
      {"RGB rows shorter than their pixels", false, rgb.data(), 10, 29, 3, 90, 0},
      {"grey rows shorter than their pixels", true, rgb.data(), 10, 9, 3, 90, 0},
      {"no samples", false, nullptr, 10, 30, 3, 90, 0},
      {"no width", false, rgb.data(), 0, 30, 3, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t size = 0;
    try {
      ToJPEG(c.grey, c.width, c.samples, c.rowBytes, c.height, c.quality, bytes, size);
      // Reached only if the call returned; the report is no exception, so the catch below does not
      // swallow it.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
      // A refused quality comes back as the secondary code, 101 for 101; the other refusals carry
      // 0.
      EXPECT_EQ(e.GetSecondaryCode(), c.secondary);
    }
  }
}

// Grey and RGB holders, one saved to a file and one encoded into a buffer: djpeg reads both, they
// are baseline with one or three components, and stay close to a smooth original at quality 90.
TEST(JPEGEncoderTest, GreyAndRGBAreBaselineAndClose) {
  if (!Testing::HavePillow()) GTEST_SKIP() << "needs python3-pil and python3-numpy";
  ScratchFolder folder;
  const int w = 160, h = 120;
  const auto grey = Testing::SmoothPicture(w, h, 1, 0, 1);
  const auto rgb = Testing::SmoothPicture(w, h, 3, 0, 2);
  ImageConverter greyHolder, rgbHolder;
  greyHolder.Load(grey.data(), w, h, 8, w, false, 0);
  rgbHolder.Load(rgb.data(), w, h, 24, 3 * w, false, 0);

  BufferPtr buffer;
  greyHolder.EncodeJPEG(90, buffer);
  Velmora::Testing::WriteFile(folder / "grey.jpg",
                              std::string(buffer.bytes.get(), buffer.bytes.get() + buffer.size));
  rgbHolder.SaveJPEG(WidePath(folder / "rgb.jpg"), 90);

  // The empty mode keeps each file's own, so the check for L or RGB sees what the encoder wrote
  // and not a conversion.
  const auto decoded =
      Testing::DecodeWithPillow(folder.Path(), {folder / "grey.jpg", folder / "rgb.jpg"}, "");
  for (int i = 0; i < 2; ++i) {
    const bool isGrey = i == 0;
    const auto file = folder / (isGrey ? "grey.jpg" : "rgb.jpg");
    SCOPED_TRACE(file.filename().string());
    EXPECT_TRUE(
        Velmora::Testing::ExitsWith("djpeg -outfile /dev/null " + Velmora::Testing::ShellQuote(file)));
    const JPEGFrame frame = JPEGFrameOf(Velmora::Testing::ReadFile(file));
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.components, isGrey ? 1 : 3);
    EXPECT_EQ(decoded[i].mode, isGrey ? "L" : "RGB");
    EXPECT_LT(MeanError(decoded[i].bytes, isGrey ? grey : rgb), 3.0);
  }
}

TEST(JPEGEncoderTest, DataBeyondOneOutputStepComesOutWhole) {
  ScratchFolder folder;
  const int w = 256, h = 256;
  const auto noise = Testing::NoiseBytes(std::size_t(w) * h * 3, 3);
  BufferPtr buffer;
  RGBToJPEG(95, noise.data(), w, 3 * w, h, buffer);
  // The 196608 noise bytes compress badly, which carries the result past 65536 bytes. The
  // assertion also makes the indexing from the end below valid.
  ASSERT_GT(buffer.size, 4 * 16384u);
  // FF D9 is the end-of-image marker; its place in the last two bytes shows that the final piece
  // of output was counted in the size.
  EXPECT_EQ(buffer.bytes[buffer.size - 2], 0xFF);
  EXPECT_EQ(buffer.bytes[buffer.size - 1], 0xD9);
  const auto file = folder / "noise.jpg";
  Velmora::Testing::WriteFile(file, std::string(buffer.bytes.get(), buffer.bytes.get() + buffer.size));
  // djpeg warns and fails on data that stops short; its PNM output holds every row.
  int status = 0;
  const std::string pnm =
      Velmora::Testing::RunCommand("djpeg -pnm " + Velmora::Testing::ShellQuote(file), &status);
  EXPECT_EQ(status, 0);
  // A 15-byte header and three bytes for each of 256 by 256 pixels: 196623 bytes.
  EXPECT_EQ(pnm.size(), std::string("P6\n256 256\n255\n").size() + noise.size());
}

}  // namespace
}  // namespace Velmora::Tolk
