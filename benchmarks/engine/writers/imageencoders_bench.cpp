// An A4 page at 300 dpi (2480 x 3508 RGB: text lines on white, a photograph and a colour
// chart) saved by the image holder as BMP, JPEG (quality 90), PNG, TIFF (LZW) and GIF, in
// megapixels per second; beside ImageMagick's convert writing the same formats from the same
// page as a PPM file with one thread, and cjpeg for JPEG. The peers' times include their start
// and the reading of the PPM file, about 26 MB; BM_Encode_convert_readonly times that alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/writers/imageconverter.h"

namespace {

using Velmora::Tolk::ImageConverter;

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

const char* const kExtensions[] = {"bmp", "jpg", "png", "tif", "gif"};
// ImageMagick's options for the same output as the holder's: quality 90 for JPEG, LZW for TIFF,
// no dithering for GIF.
const char* const kPeerOptions[] = {"", "-quality 90", "", "-compress lzw", "+dither"};

// The page: white, with lines of dark word-like blocks, a noisy photograph and colour bands.
const std::vector<std::uint8_t>& Page() {
  static const std::vector<std::uint8_t> page = [] {
    std::vector<std::uint8_t> p(std::size_t(kWidth) * kHeight * 3, 255);
    std::mt19937 random(7);
    auto set = [&](int x, int y, int r, int g, int b) {
      std::uint8_t* at = &p[(std::size_t(y) * kWidth + x) * 3];
      at[0] = static_cast<std::uint8_t>(r);
      at[1] = static_cast<std::uint8_t>(g);
      at[2] = static_cast<std::uint8_t>(b);
    };
    // Text: 42-pixel lines of words 30 to 200 pixels long, strokes 4 pixels apart.
    for (int line = 300; line + 30 < 1700; line += 42) {
      for (int x = 240; x < kWidth - 240;) {
        const int word = 30 + static_cast<int>(random() % 170);
        for (int wx = x; wx < std::min(x + word, kWidth - 240); ++wx) {
          if ((wx / 4) % 2 != 0) continue;
          for (int y = line; y < line + 30; ++y) {
            if ((y + wx) % 7 != 0) set(wx, y, 20, 20, 30);
          }
        }
        x += word + 25;
      }
    }
    // Photograph: gradients with noise.
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 1800; y < 2900; ++y) {
      for (int x = 240; x < kWidth - 240; ++x) {
        auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
        set(x, y, clamp((x - 240) * 255 / 2000 + noise(random)),
            clamp((y - 1800) * 255 / 1100 + noise(random)), clamp(128 + noise(random)));
      }
    }
    // Colour bands.
    for (int y = 3000; y < 3300; ++y) {
      for (int x = 240; x < kWidth - 240; ++x) {
        const int band = (x - 240) / 250;
        set(x, y, (band * 73) % 256, (band * 151) % 256, (band * 37 + 90) % 256);
      }
    }
    return p;
  }();
  return page;
}

ImageConverter& PageHolder() {
  static ImageConverter holder = [] {
    ImageConverter h;
    h.Load(Page().data(), kWidth, kHeight, 24, kWidth * 3, false, 0);
    return h;
  }();
  return holder;
}

std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("quarlin-encoders-" + std::to_string(::getpid()) + "-" + name);
}

void Save(const ImageConverter& holder, int format, const std::u16string& path) {
  switch (format) {
    case 0:
      holder.SaveBMP(path);
      break;
    case 1:
      holder.SaveJPEG(path, 90);
      break;
    case 2:
      holder.SavePNG(path);
      break;
    case 3:
      holder.SaveTIFF(path);
      break;
    default:
      holder.SaveGIF(path);
      break;
  }
}

void Report(benchmark::State& state, std::int64_t pixels, const std::filesystem::path& output) {
  state.counters["megapixels_per_second"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(output, ec));
  std::filesystem::remove(output, ec);
}

void BM_Encode(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  state.SetLabel(kExtensions[format]);
  const ImageConverter& holder = PageHolder();
  const std::filesystem::path output = Scratch(std::string("page.") + kExtensions[format]);
  const std::u16string path = Velmora::Tolk::U8ToU16(output.string());
  std::int64_t pixels = 0;
  for (auto _ : state) {
    std::filesystem::remove(output);
    const auto start = std::chrono::steady_clock::now();
    try {
      Save(holder, format, path);
    } catch (const Velmora::Tolk::Error& e) {
      state.SkipWithError(e.ToString().c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    pixels += std::int64_t{kWidth} * kHeight;
  }
  Report(state, pixels, output);
}
BENCHMARK(BM_Encode)->DenseRange(0, 4)->ArgName("format")->UseManualTime()->Unit(benchmark::kMillisecond);

// The page as a binary PPM file, the peers' input.
const std::filesystem::path& PageFile() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = Scratch("page.ppm");
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(Page().data()), static_cast<std::streamsize>(Page().size()));
    return path;
  }();
  return file;
}

void RunPeer(benchmark::State& state, const std::string& command, const std::filesystem::path& output) {
  std::int64_t pixels = 0;
  for (auto _ : state) {
    std::filesystem::remove(output);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    pixels += std::int64_t{kWidth} * kHeight;
  }
  Report(state, pixels, output);
}

void BM_Encode_convert(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  state.SetLabel(kExtensions[format]);
  const std::filesystem::path output = Scratch(std::string("peer.") + kExtensions[format]);
  // BMP3: the version whose headers the holder writes.
  const std::string target = (format == 0 ? "BMP3:" : "") + output.string();
  RunPeer(state,
          "convert -limit thread 1 '" + PageFile().string() + "' " + kPeerOptions[format] + " '" + target +
              "' >/dev/null 2>&1",
          output);
}
BENCHMARK(BM_Encode_convert)
    ->DenseRange(0, 4)
    ->ArgName("format")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What convert spends on starting and reading the page alone, to set beside its figures.
void BM_Encode_convert_readonly(benchmark::State& state) {
  const std::filesystem::path output = Scratch("peer.txt");
  RunPeer(state,
          "convert -limit thread 1 '" + PageFile().string() + "' null: >/dev/null 2>&1 && touch '" +
              output.string() + "'",
          output);
}
BENCHMARK(BM_Encode_convert_readonly)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Encode_cjpeg(benchmark::State& state) {
  const std::filesystem::path output = Scratch("peer-cjpeg.jpg");
  RunPeer(state, "cjpeg -quality 90 -outfile '" + output.string() + "' '" + PageFile().string() + "'",
          output);
}
BENCHMARK(BM_Encode_cjpeg)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
