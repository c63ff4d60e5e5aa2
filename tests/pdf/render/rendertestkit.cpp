/*
 * Gives the renderer tests their reference images and the means to compare them. The two oracle
 * functions run a command-line tool on one page, let it write into a scratch folder and read the
 * result back through ReadNetpbm and ParseNetpbm, which share a tokenizer and one bounds-checked
 * copy of the samples. A missing tool, a failed run, a bad header or too few samples gives an
 * empty raster, so callers test Empty() before they use the image. Psnr and Rotate work on rasters
 * in memory alone.
 */
#include "tests/pdf/render/rendertestkit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Testing {
namespace {

// Reads the next whitespace-separated token of a PNM header, skipping comments.
bool NextToken(const std::string& bytes, std::size_t& pos, std::string& token) {
  // On return pos stands on the byte that ended the token, not after it; the callers rely on this
  // to find where the samples begin.
  token.clear();
  while (pos < bytes.size()) {
    const char c = bytes[pos];
    // A comment is recognised only where a token could start; a '#' inside a token belongs to it.
    // The newline that ends the comment is skipped as whitespace on the next turn.
    if (c == '#') {
      while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++pos;
    } else {
      break;
    }
  }
  while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) token += bytes[pos++];
  return !token.empty();
}

bool ToInt(const std::string& text, int& value) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot overflow.
  // Signs are refused along with other non-digits.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

Raster WithPixels(int width, int height, int channels, const std::string& bytes, std::size_t pos) {
  Raster raster;
  const std::size_t size = static_cast<std::size_t>(width) * height * channels;
  // The size is compared with pos first because the unsigned subtraction would wrap if pos lay
  // past the end, as it can after a header that stops short. Bytes beyond the needed samples are
  // ignored.
  if (width <= 0 || height <= 0 || bytes.size() < pos || bytes.size() - pos < size) return raster;
  raster.Width = width;
  raster.Height = height;
  raster.Channels = channels;
  raster.Pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                       bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
  return raster;
}

// Reads the header as pairs of key and value in whatever order they come, passing over unknown
// keys. Width, height, depth and maxval start at 0, so a missing one makes the image be refused.
Raster ParsePam(const std::string& bytes, std::size_t pos) {
  int width = 0, height = 0, depth = 0, maxval = 0;
  std::string tuple;
  std::string token;
  while (NextToken(bytes, pos, token)) {
    if (token == "ENDHDR") {
      while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      // Steps over the newline that ends the ENDHDR line. Without one, pos ends up past the data
      // and WithPixels returns an empty raster.
      ++pos;
      break;
    }
    std::string value;
    if (!NextToken(bytes, pos, value)) return {};
    if (token == "WIDTH") ToInt(value, width);
    if (token == "HEIGHT") ToInt(value, height);
    if (token == "DEPTH") ToInt(value, depth);
    if (token == "MAXVAL") ToInt(value, maxval);
    if (token == "TUPLTYPE") tuple = value;
  }
  // The substring test also catches compound types such as RGB_ALPHA, whose depth of 4 would
  // otherwise pass for CMYK.
  if (maxval != 255 || depth < 1 || depth > 4 || tuple.find("ALPHA") != std::string::npos) return {};
  return WithPixels(width, height, depth, bytes, pos);
}

}  // namespace

Raster ParseNetpbm(const std::string& bytes) {
  if (bytes.size() < 3 || bytes[0] != 'P') return {};
  std::size_t pos = 2;
  if (bytes[1] == '7') return ParsePam(bytes, pos);
  if (bytes[1] != '5' && bytes[1] != '6') return {};
  std::string w, h, m;
  int width = 0, height = 0, maxval = 0;
  if (!NextToken(bytes, pos, w) || !NextToken(bytes, pos, h) || !NextToken(bytes, pos, m)) return {};
  // From here on NextToken must not be used: samples of value 10, 32 or 35 would be skipped as
  // whitespace or a comment. In "P5\n2 1\n255\n" pos is 10 after the third token, and the samples
  // start at 11.
  if (!ToInt(w, width) || !ToInt(h, height) || !ToInt(m, maxval) || maxval != 255) return {};
  ++pos;  // the single whitespace byte before the samples
  return WithPixels(width, height, bytes[1] == '5' ? 1 : 3, bytes, pos);
}

Raster ReadNetpbm(const std::filesystem::path& path) { return ParseNetpbm(ReadFile(path)); }

void WriteNetpbm(const std::filesystem::path& path, const Raster& raster) {
  std::ostringstream header;
  if (raster.Channels == 4) {
    header << "P7\nWIDTH " << raster.Width << "\nHEIGHT " << raster.Height
           << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  } else {
    header << (raster.Channels == 1 ? "P5\n" : "P6\n") << raster.Width << ' ' << raster.Height << "\n255\n";
  }
  WriteFile(path, header.str() + std::string(raster.Pixels.begin(), raster.Pixels.end()));
}

Raster RenderWithPoppler(const std::filesystem::path& pdf, int page, double dpi, RasterKind kind) {
  if (kind == RasterKind::Cmyk || !HaveTool("pdftoppm")) return {};
  ScratchFolder scratch;
  const std::string n = std::to_string(page);
  std::ostringstream command;
  // With -singlefile the tool adds no page number to the given name, only .pgm or .ppm, so the
  // path to read back is known.
  command << "pdftoppm -hide-annotations -singlefile -r " << dpi << " -f " << n << " -l " << n
          << (kind == RasterKind::Gray ? " -gray " : " ") << ShellQuote(pdf) << ' ' << ShellQuote(scratch / "page");
  if (!ExitsWith(command.str())) return {};
  return ReadNetpbm(scratch / (kind == RasterKind::Gray ? "page.pgm" : "page.ppm"));
}

Raster RenderWithMupdf(const std::filesystem::path& pdf, int page, double dpi, RasterKind kind) {
  if (!HaveTool("mutool")) return {};
  ScratchFolder scratch;
  const char* colour = kind == RasterKind::Gray ? "gray" : kind == RasterKind::Rgb ? "rgb" : "cmyk";
  // The tool picks its output format from the extension, and PNM has no CMYK form, so that kind
  // goes through PAM.
  const std::filesystem::path out = scratch / (kind == RasterKind::Cmyk ? "page.pam" : "page.pnm");
  std::ostringstream command;
  command << "mutool draw -q -r " << dpi << " -c " << colour << " -o " << ShellQuote(out) << ' '
          << ShellQuote(pdf) << ' ' << page;
  if (!ExitsWith(command.str())) return {};
  return ReadNetpbm(out);
}

double Psnr(const Raster& a, const Raster& b) {
  if (a.Empty() || b.Empty() || a.Channels != b.Channels) return 0;
  // Sizes may differ, for example by a row when renderers round a side differently; what lies
  // outside the common rectangle does not count. Each row pointer comes from its own raster
  // because the widths, and so the strides, may differ.
  const int width = std::min(a.Width, b.Width);
  const int height = std::min(a.Height, b.Height);
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = a.Pixel(0, y);
    const std::uint8_t* q = b.Pixel(0, y);
    for (int i = 0; i < width * a.Channels; ++i) {
      const double d = static_cast<double>(p[i]) - q[i];
      sum += d * d;
    }
  }
  // The mean runs over samples, not pixels. If each sample is off by 10, mse is 100 and the result
  // is about 28.1 dB.
  const double mse = sum / (static_cast<double>(width) * height * a.Channels);
  if (mse == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 / mse);
}

Raster Rotate(const Raster& raster, int degrees) {
  // Brings negative and larger angles into 0..359: -90 becomes 270 and 450 becomes 90.
  degrees = ((degrees % 360) + 360) % 360;
  if (degrees == 0 || raster.Empty()) return raster;
  Raster out;
  out.Channels = raster.Channels;
  const bool quarter = degrees == 90 || degrees == 270;
  out.Width = quarter ? raster.Height : raster.Width;
  out.Height = quarter ? raster.Width : raster.Height;
  out.Pixels.resize(raster.Pixels.size());
  for (int y = 0; y < raster.Height; ++y) {
    for (int x = 0; x < raster.Width; ++x) {
      // (tx, ty) is where the source pixel lands. For a 3 × 2 raster turned by 90 the result is 2
      // × 3, and the top-left pixel (0, 0) goes to (1, 0), the top right; by 270 it goes to (0,
      // 2), the bottom left.
      int tx = x, ty = y;
      if (degrees == 90) {
        tx = raster.Height - 1 - y;
        ty = x;
      } else if (degrees == 180) {
        tx = raster.Width - 1 - x;
        ty = raster.Height - 1 - y;
      } else if (degrees == 270) {
        tx = y;
        ty = raster.Width - 1 - x;
      }
      // The row stride is that of the turned raster, which differs from the source's after a
      // quarter turn unless the image is square.
      std::copy_n(raster.Pixel(x, y), raster.Channels,
                  out.Pixels.data() + (static_cast<std::size_t>(ty) * out.Width + tx) * out.Channels);
    }
  }
  return out;
}

}  // namespace Velmora::Testing
