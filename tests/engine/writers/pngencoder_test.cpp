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

  const auto grey = Testing::NoiseBytes(std::size_t(w) * h, 11);
  ImageConverter greyHolder;
  greyHolder.Load(grey.data(), w, h, 8, w, false, 0);
  greyHolder.SavePNG(WidePath(folder / "grey.png"));
  cases.push_back({"grey", 0, "L", grey});

  const auto rgb = Testing::NoiseBytes(std::size_t(w) * h * 3, 12);
  ImageConverter rgbHolder;
  rgbHolder.Load(rgb.data(), w, h, 24, 3 * w, false, 0);
  rgbHolder.SavePNG(WidePath(folder / "rgb.png"));
  cases.push_back({"rgb", 2, "RGB", rgb});

  // Grey with alpha straight from the encoder, from rows padded by five bytes.
  const auto alpha = Testing::NoiseBytes(std::size_t(w) * h, 13);
  std::vector<std::uint8_t> padded(std::size_t(w + 5) * h, 0xAB), greyAlpha;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      padded[std::size_t(y) * (w + 5) + x] = grey[std::size_t(y) * w + x];
      greyAlpha.push_back(grey[std::size_t(y) * w + x]);
      greyAlpha.push_back(alpha[std::size_t(y) * w + x]);
    }
  }
  ToPNGFile(WidePath(folder / "greyalpha.png"), kPNGColourGrey, padded.data(), alpha.data(), h, w, w + 5);
  cases.push_back({"greyalpha", 4, "LA", greyAlpha});

  const auto rgba = Testing::NoiseBytes(std::size_t(w) * h * 4, 14);
  ImageConverter rgbaHolder;
  rgbaHolder.Load(rgba.data(), w, h, 32, 4 * w, false, 0);
  rgbaHolder.SavePNG(WidePath(folder / "rgba.png"));
  cases.push_back({"rgba", 6, "RGBA", rgba});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder / (std::string(c.name) + ".png");
    const std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[25], c.colourType);
    int status = 0;
    const std::string report =
        Velmora::Testing::RunCommand("pngcheck " + Velmora::Testing::ShellQuote(file), &status,
                                     Velmora::Testing::StdErr::Merge);
    EXPECT_EQ(status, 0) << report;
    const auto decoded = Testing::DecodeOneWithPillow(folder.Path(), file, "");
    EXPECT_EQ(decoded.mode, c.mode);
    EXPECT_EQ(decoded.bytes, c.expected);
  }
}

TEST(PNGEncoderTest, RefusalsLeaveNoFileAndExistingFilesAlone) {
  ScratchFolder folder;
  const std::vector<std::uint8_t> pixels(12 * 3, 7);
  Velmora::Testing::WriteFile(folder / "taken.png", "mine");
  ExpectCode([&] { ToPNGFile(WidePath(folder / "taken.png"), kPNGColourRGB, pixels.data(), nullptr, 3, 4, 12); },
             ERR_FILE_CREATE, "existing file");
  EXPECT_EQ(ReadFile(folder / "taken.png"), "mine");
  ExpectCode([&] { ToPNGFile(WidePath(folder / "a.png"), 3, pixels.data(), nullptr, 3, 4, 12); }, ERR_WRONG_PARAM,
             "palette colour type");
  ExpectCode([&] { ToPNGFile(WidePath(folder / "a.png"), kPNGColourRGB, pixels.data(), nullptr, 3, 4, 11); },
             ERR_WRONG_PARAM, "short rows");
  ExpectCode([&] { ToPNGFile(u"", kPNGColourRGB, pixels.data(), nullptr, 3, 4, 12); }, ERR_WRONG_PARAM, "no path");
  ExpectCode([&] { ToPNG(12, kPNGColourRGB, pixels.data(), nullptr, 3, 4, nullptr); }, ERR_WRONG_PARAM, "no file");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.png"));
}

}  // namespace
}  // namespace Velmora::Tolk
