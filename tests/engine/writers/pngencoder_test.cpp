/*
 * Checks PNG files by writing pixels and having independent tools read them back. Random samples
 * go either through an ImageConverter or straight to ToPNGFile; the file's header, pngcheck's
 * verdict and Pillow's decoded samples are then compared with the input. A second test feeds in
 * bad arguments and an existing target, and looks at the error code and at what is left on disk.
 * Both tests write into a scratch folder of their own, and the targets must be new because the
 * encoder refuses to overwrite.
 */
#include "engine/writers/pngencoder.h"

#include <gtest/gtest.h>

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

using Testing::ExpectCode;
using Testing::WidePath;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ScratchFolder;

// Grey, RGB, grey with alpha and RGB with alpha, through the holder where it offers the kind and
// through ToPNGFile with padded rows otherwise: every pixel comes back, pngcheck is content.
TEST(PNGEncoderTest, EveryColourTypeComesBackExactly) {
  if (!Testing::HavePillow()) GTEST_SKIP() << "needs python3-pil and python3-numpy";
  ScratchFolder folder;
  const int w = 37, h = 23;
  struct Case {
    const char* name;
    int colourType;  // as the file must declare it
    const char* mode;
    std::vector<std::uint8_t> expected;  // interleaved, as Pillow gives them
  };
  std::vector<Case> cases;
  std::vector<std::filesystem::path> files;

  // Noise of `bits` per pixel saved by a holder; answers the samples.
  auto throughHolder = [&](const char* name, int bits, int colourType, const char* mode, std::uint32_t seed) {
    const auto samples = Testing::NoiseBytes(std::size_t(w) * h * bits / 8, seed);
    ImageConverter holder;
    // Rows are packed here, w * bits / 8 bytes each: 37 * 3 = 111 for RGB.
    holder.Load(samples.data(), w, h, bits, w * bits / 8, false, 0);
    holder.SavePNG(WidePath(folder / (std::string(name) + ".png")));
    cases.push_back({name, colourType, mode, samples});
    return samples;
  };
  const auto grey = throughHolder("grey", 8, 0, "L", 11);
  throughHolder("rgb", 24, 2, "RGB", 12);
  throughHolder("rgba", 32, 6, "RGBA", 14);

  // Grey with alpha straight from the encoder, from rows padded by five bytes.
  const auto alpha = Testing::NoiseBytes(std::size_t(w) * h, 13);
  // The filler 0xAB makes padding visible: if the encoder ignored the row length, these bytes
  // would turn up as pixels.
  std::vector<std::uint8_t> padded(std::size_t(w + 5) * h, 0xAB), greyAlpha;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      padded[std::size_t(y) * (w + 5) + x] = grey[std::size_t(y) * w + x];
      greyAlpha.push_back(grey[std::size_t(y) * w + x]);
      greyAlpha.push_back(alpha[std::size_t(y) * w + x]);
    }
  }
  // The call names plain grey; passing an alpha plane is what makes the file grey with alpha, type
  // 4. Grey rows are w + 5 = 42 bytes apart, while the alpha rows are packed at 37. Height comes
  // before width.
  ToPNGFile(WidePath(folder / "greyalpha.png"), kPNGColourGrey, padded.data(), alpha.data(), h, w, w + 5);
  cases.push_back({"greyalpha", 4, "LA", greyAlpha});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder / (std::string(c.name) + ".png");
    const std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 26u);
    // The colour type is byte 25: 8 of signature, 4 of length, 4 of chunk type, 4 each of width
    // and height and 1 of bit depth come before it.
    EXPECT_EQ(bytes[25], c.colourType);
    int status = 0;
    const std::string report = Velmora::Testing::RunCommand("pngcheck " + Velmora::Testing::ShellQuote(file),
                                                            &status, Velmora::Testing::StdErr::Merge);
    EXPECT_EQ(status, 0) << report;
    const auto decoded = Testing::DecodeOneWithPillow(folder.Path(), file, "");
    EXPECT_EQ(decoded.mode, c.mode);
    EXPECT_EQ(decoded.bytes, c.expected);
  }
}

TEST(PNGEncoderTest, RefusalsLeaveNoFileAndExistingFilesAlone) {
  ScratchFolder folder;
  // Exactly 3 rows of 4 RGB pixels, 12 bytes a row, so each call below is wrong in one respect
  // only.
  const std::vector<std::uint8_t> pixels(12 * 3, 7);
  Velmora::Testing::WriteFile(folder / "taken.png", "mine");
  ExpectCode(
      [&] { ToPNGFile(WidePath(folder / "taken.png"), kPNGColourRGB, pixels.data(), nullptr, 3, 4, 12); },
      ERR_FILE_CREATE, "existing file");
  EXPECT_EQ(ReadFile(folder / "taken.png"), "mine");
  ExpectCode([&] { ToPNGFile(WidePath(folder / "a.png"), 3, pixels.data(), nullptr, 3, 4, 12); },
             ERR_WRONG_PARAM, "palette colour type");
  // 4 pixels of 3 bytes need 12 bytes, so a row length of 11 would make rows overlap.
  ExpectCode([&] { ToPNGFile(WidePath(folder / "a.png"), kPNGColourRGB, pixels.data(), nullptr, 3, 4, 11); },
             ERR_WRONG_PARAM, "short rows");
  ExpectCode([&] { ToPNGFile(u"", kPNGColourRGB, pixels.data(), nullptr, 3, 4, 12); }, ERR_WRONG_PARAM,
             "no path");
  ExpectCode([&] { ToPNG(12, kPNGColourRGB, pixels.data(), nullptr, 3, 4, nullptr); }, ERR_WRONG_PARAM,
             "no file");
  // Covers both refused calls on this path: the arguments must be checked before the file is
  // created.
  EXPECT_FALSE(std::filesystem::exists(folder / "a.png"));
}

}  // namespace
}  // namespace Velmora::Tolk
