#pragma once
// What the renderer's tests share: 8-bit rasters read from the netpbm files that pdftoppm
// and mutool write, those two tools run as oracles on one page of a PDF, and the peak
// signal-to-noise ratio of two rasters over their common size.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/toolrunner.h"  // HaveTool

namespace Velmora::Testing {

// An image of 8-bit channels, rows top first, no padding.
struct Raster {
  int Width = 0;
  int Height = 0;
  int Channels = 0;  // 1 gray, 3 RGB, 4 CMYK
  std::vector<std::uint8_t> Pixels;

  bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
  const std::uint8_t* Pixel(int x, int y) const {
    return Pixels.data() + (static_cast<std::size_t>(y) * Width + x) * Channels;
  }
};

// A binary PGM (P5), PPM (P6) or PAM (P7) image of 8-bit samples; an empty raster when the
// bytes are not one. PAM keeps its depth (4 for TUPLTYPE CMYK); an alpha channel is refused.
Raster ParseNetpbm(const std::string& bytes);
Raster ReadNetpbm(const std::filesystem::path& path);
// Writes PGM, PPM or PAM (CMYK) by the channel count, for looking at a failing case.
void WriteNetpbm(const std::filesystem::path& path, const Raster& raster);

// The colour kind of an oracle rendering.
enum class RasterKind { Gray, Rgb, Cmyk };

// Page `page` (from 1) of `pdf` rendered by pdftoppm at `dpi` over the media box, without
// annotations, gray or RGB; empty when the tool is missing or fails.
Raster RenderWithPoppler(const std::filesystem::path& pdf, int page, double dpi, RasterKind kind);
// The same page rendered by `mutool draw` in gray, RGB or CMYK; empty when the tool is
// missing or fails.
Raster RenderWithMupdf(const std::filesystem::path& pdf, int page, double dpi, RasterKind kind);

// Peak signal-to-noise ratio in dB of two rasters with the same channel count, over the
// rectangle both cover from their top-left corners; +infinity when that rectangle is equal,
// and 0 when the channel counts differ or either raster is empty.
double Psnr(const Raster& a, const Raster& b);

// The raster turned clockwise by `degrees` (0, 90, 180 or 270), as seen on a screen.
Raster Rotate(const Raster& raster, int degrees);

}  // namespace Velmora::Testing
