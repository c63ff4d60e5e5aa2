#pragma once
// What the tests of the image holder and encoders share: test images, the engine's wide paths,
// and Pillow (Debian's python3-pil, run by /usr/bin/python3) as the decoder that reads back
// what the encoders wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk::Testing {

// Debian's interpreter: the first python3 on the PATH may be another one, without Pillow.
inline constexpr const char* kDebianPython = "/usr/bin/python3";

inline std::u16string WidePath(const std::filesystem::path& path) { return U8ToU16(path.string()); }

// `count` bytes of a fixed pseudo-random sequence.
inline std::vector<std::uint8_t> NoiseBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(engine() >> 24);
  return bytes;
}

// A smooth RGB picture (`channels` 3) or grey one (1): gradients and a slow wave, `noise`
// levels of noise added.
inline std::vector<std::uint8_t> SmoothPicture(int width, int height, int channels, int noise,
                                               std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  std::vector<std::uint8_t> bytes(std::size_t(width) * height * channels);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int base = c == 0   ? 255 * x / width
                         : c == 1 ? 255 * y / height
                                  : 128 + (x - y) * 127 / (width + height);
        const int value = base + (noise ? jitter(engine) : 0);
        bytes[i++] = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
  }
  return bytes;
}

// True when Debian's Python has Pillow and numpy; asked once.
inline bool HavePillow() {
  static const bool have =
      Velmora::Testing::PythonImports("import PIL, numpy");
  return have;
}

// Runs `script` with Debian's Python; answers its standard output (standard error joined).
inline std::string RunDebianPython(const std::filesystem::path& folder, const std::string& script,
                                   const std::vector<std::string>& args, int* status) {
  const std::filesystem::path file = folder / "script.py";
  Velmora::Testing::WriteFile(file, script);
  std::string command = std::string(kDebianPython) + " " + Velmora::Testing::ShellQuote(file);
  for (const auto& arg : args) command += " " + Velmora::Testing::ShellQuote(arg);
  return Velmora::Testing::RunCommand(command, status, Velmora::Testing::StdErr::Merge);
}

struct PillowImage {
  std::string format;  // "PNG", "TIFF", …
  std::string mode;    // as the file holds it: "L", "RGB", "RGBA", "P", …
  int width = 0;
  int height = 0;
  int frames = 0;
  std::vector<std::uint8_t> bytes;  // the pixels, converted to the mode asked for
};

// Decodes frame `frame` of each file with Pillow, converted to `mode` ("" keeps the file's).
// A file Pillow cannot read fails the test.
inline std::vector<PillowImage> DecodeWithPillow(const std::filesystem::path& folder,
                                                 const std::vector<std::filesystem::path>& files,
                                                 const std::string& mode, int frame = 0) {
  static const char* const kScript =
      "import sys\n"
      "from PIL import Image\n"
      "mode, frame, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
      "for i, name in enumerate(sys.argv[4:]):\n"
      // Counting the frames seeks through them and leaves a palette behind (Pillow 9.4): it
      // is done on an image of its own.
      "    frames = getattr(Image.open(name), 'n_frames', 1)\n"
      "    im = Image.open(name)\n"
      "    im.seek(frame)\n"
      "    im.load()\n"
      "    print(im.format, im.mode, im.size[0], im.size[1], frames)\n"
      "    if mode:\n"
      "        im = im.convert(mode)\n"
      "    open('%s/%d.raw' % (out, i), 'wb').write(im.tobytes())\n";
  std::vector<std::string> args = {mode, std::to_string(frame), folder.string()};
  for (const auto& file : files) args.push_back(file.string());
  int status = 0;
  const std::string out = RunDebianPython(folder, kScript, args, &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<PillowImage> images(files.size());
  std::istringstream lines(out);
  for (std::size_t i = 0; i < files.size(); ++i) {
    PillowImage& image = images[i];
    lines >> image.format >> image.mode >> image.width >> image.height >> image.frames;
    const std::string raw = Velmora::Testing::ReadFile(folder / (std::to_string(i) + ".raw"));
    image.bytes.assign(raw.begin(), raw.end());
  }
  return images;
}

inline PillowImage DecodeOneWithPillow(const std::filesystem::path& folder, const std::filesystem::path& file,
                                       const std::string& mode, int frame = 0) {
  return DecodeWithPillow(folder, {file}, mode, frame).at(0);
}

}  // namespace Velmora::Tolk::Testing
