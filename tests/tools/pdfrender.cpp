// pdfrender: renders pages of PDF files with the library's renderer into PNG files (RGB or
// gray) or PAM files (CMYK), one per page, and reports each page on one line:
//
//   pdfrender [-r DPI] [-f FIRST] [-l LAST] [-gray | -cmyk] [-cropbox] [-upw PASSWORD]
//             [-notext] [-noimages] [-noforms] [-novector] [-trace] [-times] [-pngstream]
//             FILE OUTROOT [FILE OUTROOT]...
//
// Several FILE OUTROOT pairs are rendered one after the other in the one run, with the same
// settings (the sanitizer build's start costs more than rendering a small page).
// Pages are drawn at their /Rotate with area rounding 2; each side is ceil(points × dpi / 72)
// pixels. Per page: "PAGE <file> <n> <width>x<height> ms=<render milliseconds>", or
// "ERROR <file> <n> error="<error text>"". A rendered page from which the renderer left
// objects out (operators that failed on damaged or missing objects, objects too large or
// nested too deep) is followed by "skipped=<count> first="<error text>"", the text being
// that of the first failed operator, empty when none failed. With -trace, every monitor event is printed
// first, one stable line each: "OP <id> <name>", "ENTER_FORM <name>", "EXIT_FORM <name>",
// "ENTER_T3", "EXIT_T3", and "TRANSPARENCY <kind>" when the page first paints with
// constant alpha, a soft mask or a colour-key mask ("constant-alpha", "soft-mask",
// "color-key-mask"). With -times, each rendered page is followed by
// "TIMES main_us=<t> first_op_us=<t> drawn_us=<t> written_us=<t>": wall-clock instants in
// microseconds since the epoch (CLOCK_REALTIME) at the start of main, at the page's first
// operator, after its drawing and after its file was written, so that a caller that notes the
// clock before starting the process sees where its start-up time goes. Annotations are not
// drawn. Exit status 0 when every page rendered, else 1. -pngstream writes every PNG file
// through libpng's row-by-row zlib stream, the path otherwise kept for pages too large to
// compress in one piece (the pixels are the same either way).
#include <libdeflate.h>
#include <png.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/content/operator.h"
#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "pdf/render/monitor.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/array.h"
#include "pdf/typed/array2.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/stream.h"

using namespace Velmora::Mosk;
using DAL::Rendering::PixArray;
using DAL::Rendering::RenderOptions;
using DAL::Rendering::Renderer;

namespace {

struct Settings {
  double dpi = 150;
  long first = 1;
  long last = 0;  // 0: to the end
  std::int32_t format = DAL::Rendering::kFormatRgb;
  bool cropBox = false;
  bool havePassword = false;
  std::string password;
  bool trace = false;
  bool times = false;
  bool pngStreamed = false;  // every PNG through libpng's stream
  RenderOptions options;
};

// Microseconds since the epoch on the wall clock, comparable across processes.
long long WallMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

long long mainMicroseconds = 0;

// What a page takes from itself and the nodes above it.
struct PageInfo {
  Sarn::SwapablePtr<Sarn::Dictionary_Page> page;
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources;
  Sarn::SwapablePtr<Sarn::Rectangle> mediaBox;
  Sarn::SwapablePtr<Sarn::Rectangle> cropBox;
  std::int64_t rotate = 0;
};

class TraceMonitor final : public DAL::Rendering::Monitor {
 public:
  bool ProcessOperator(const Sarn::Content::Operator& op) override {
    Sarn::Content::UntypedOperator untyped;
    std::string name;
    try {
      op.SaveSerialize(untyped);
      name.assign(untyped.GetName().data(), untyped.GetName().size());
    } catch (const Error&) {
      name = "?";
    }
    if (op.GetId() == Sarn::Content::kOperator_BI_ID_EI) name = "BI";
    std::printf("OP %d %s\n", op.GetId(), name.c_str());
    return true;
  }
  void EnteringXObjectForm(const std::string& name) override { std::printf("ENTER_FORM %s\n", name.c_str()); }
  void ExitingXObjectForm(const std::string& name) override { std::printf("EXIT_FORM %s\n", name.c_str()); }
  void EnteringType3Glyph() override { std::printf("ENTER_T3\n"); }
  void ExitingType3Glyph() override { std::printf("EXIT_T3\n"); }
  bool IsAborted() override { return false; }
  void UsingTransparency(const std::string& kind) override { std::printf("TRANSPARENCY %s\n", kind.c_str()); }
};

// Notes when the first operator comes; paints everything.
class FirstOperatorMonitor final : public DAL::Rendering::Monitor {
 public:
  bool ProcessOperator(const Sarn::Content::Operator&) override {
    if (first == 0) first = WallMicroseconds();
    return true;
  }
  void EnteringXObjectForm(const std::string&) override {}
  void ExitingXObjectForm(const std::string&) override {}
  void EnteringType3Glyph() override {}
  void ExitingType3Glyph() override {}
  bool IsAborted() override { return false; }
  long long first = 0;
};

std::shared_ptr<DAL::Core> Open(const std::string& path, const Settings& settings) {
  auto handler = [](const std::string& p) {
    return std::make_shared<COS::StandardSecurityHandler>(String(p.data(), p.size()));
  };
  auto file = [&path] { return std::make_shared<IO::File>(path, false, true); };
  if (settings.havePassword) {
    return std::make_shared<DAL::Core>(file(), handler(settings.password), DAL::DocumentOptions{});
  }
  try {
    return std::make_shared<DAL::Core>(file(), nullptr, DAL::DocumentOptions{});
  } catch (const Error& e) {
    if (e.GetCode() != ERR_PDF_NO_SEC_HANDLER) throw;
  }
  return std::make_shared<DAL::Core>(file(), handler(""), DAL::DocumentOptions{});
}

// The pages in tree order with their inherited attributes. Nodes already visited and
// trees deeper than the nesting limit are skipped; a page that Kids lists several times is
// a page each time, as other readers number them.
std::vector<PageInfo> CollectPages(DAL::Core& core) {
  std::vector<PageInfo> pages;
  auto catalog = core.GetCatalog();
  if (catalog.IsNull() || catalog->Pages.IsNull()) return pages;
  std::set<const void*> visited;
  std::function<void(const Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode>&, PageInfo, int)> walk =
      [&](const Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode>& node, PageInfo inherited, int depth) {
        if (depth > Limits::kMaxNestingDepth || !visited.insert(node.GetRep()).second) return;
        if (node->Resources.IsNotNull()) inherited.resources = node->Resources;
        if (node->MediaBox.IsNotNull()) inherited.mediaBox = node->MediaBox;
        if (node->CropBox.IsNotNull()) inherited.cropBox = node->CropBox;
        if (node->Rotate.IsNotNull()) inherited.rotate = node->Rotate->Value;
        for (const auto& [kid, page] : node->Kids) {
          try {
            if (kid.IsNotNull()) {
              walk(kid, inherited, depth + 1);
            } else if (page.IsNotNull()) {
              PageInfo info = inherited;
              info.page = page;
              if (page->Resources.IsNotNull()) info.resources = page->Resources;
              if (page->MediaBox.IsNotNull()) info.mediaBox = page->MediaBox;
              if (page->CropBox.IsNotNull()) info.cropBox = page->CropBox;
              if (page->Rotate.IsNotNull()) info.rotate = page->Rotate->Value;
              pages.push_back(std::move(info));
            }
          } catch (const Error&) {
            // A kid that cannot be read is left out.
          }
        }
      };
  walk(catalog->Pages, PageInfo{}, 0);
  return pages;
}

// A PNG page is drawn straight into the layout of the file's rows: each row is preceded by
// its filter byte, so the rows are compressed where they lie, without a copy of the page.
// Pages whose rows fit in this many bytes are compressed in one piece; larger ones stream
// through libpng, which keeps the memory beside the page small.
constexpr std::size_t kWholePngLimit = std::size_t(64) << 20;

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value >> 24), at[1] = std::uint8_t(value >> 16);
  at[2] = std::uint8_t(value >> 8), at[3] = std::uint8_t(value);
}

bool WriteChunk(FILE* out, const char type[4], const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  PutBigEndian(head, std::uint32_t(size));
  std::memcpy(head + 4, type, 4);
  std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  if (size > 0) crc = libdeflate_crc32(crc, data, size);
  std::uint8_t tail[4];
  PutBigEndian(tail, crc);
  return std::fwrite(head, 1, 8, out) == 8 && (size == 0 || std::fwrite(data, 1, size, out) == size) &&
         std::fwrite(tail, 1, 4, out) == 4;
}

// `rows`: height rows of 1 + width × channels bytes, each a filter byte (0, None) and the
// pixels, compressed in one call by libdeflate (level 2): on rendered pages, text and
// photographs alike, in about half the time of zlib's run-length strategy, and the files
// come out a third to half the size. The output buffer only gets pages as it fills.
// Returns false when the compressor could not be made or the file not written.
bool WritePngWhole(const std::string& path, const std::uint8_t* rows, int width, int height, int channels) {
  const std::size_t size = std::size_t(height) * (std::size_t(width) * std::size_t(channels) + 1);
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(2), &libdeflate_free_compressor);
  if (!compressor) return false;
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
  std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[bound]);
  const std::size_t packedSize = libdeflate_zlib_compress(compressor.get(), rows, size, packed.get(), bound);
  if (packedSize == 0) return false;

  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::uint8_t header[13];
  PutBigEndian(header, std::uint32_t(width));
  PutBigEndian(header + 4, std::uint32_t(height));
  header[8] = 8;                             // bits per sample
  header[9] = channels == 1 ? 0 : 2;         // gray or RGB
  header[10] = header[11] = header[12] = 0;  // deflate, the standard filters, not interlaced
  bool written = std::fwrite(kSignature, 1, 8, out) == 8 && WriteChunk(out, "IHDR", header, sizeof header);
  // IDAT chunks of at most 1 MiB.
  constexpr std::size_t kChunk = std::size_t(1) << 20;
  for (std::size_t at = 0; written && at < packedSize; at += kChunk) {
    written = WriteChunk(out, "IDAT", packed.get() + at, std::min(kChunk, packedSize - at));
  }
  written = written && WriteChunk(out, "IEND", nullptr, 0);
  return std::fclose(out) == 0 && written;
}

// The same rows as WritePngWhole takes, through libpng's zlib stream a row at a time.
bool WritePngStreamed(const std::string& path, const std::uint8_t* rows, int width, int height, int channels) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Rows are stored unfiltered: libpng's adaptive filter choice tries every filter on every
  // row, which took a quarter of a small page's whole run. The pixels are the same.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // Run-length matches only: on rendered pages (white space, flat fills, text) they pack
  // as tightly as the default search at a third of its time, and photographs unfiltered
  // pack no worse.
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  const std::size_t row = std::size_t(width) * std::size_t(channels) + 1;
  for (int y = 0; y < height; ++y) png_write_row(png, rows + std::size_t(y) * row + 1);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

bool WritePng(const std::string& path, const std::uint8_t* rows, int width, int height, int channels,
              bool streamed) {
  const std::size_t size = std::size_t(height) * (std::size_t(width) * std::size_t(channels) + 1);
  if (!streamed && size <= kWholePngLimit && WritePngWhole(path, rows, width, height, channels)) return true;
  return WritePngStreamed(path, rows, width, height, channels);
}

bool WritePam(const std::string& path, const std::uint8_t* pixels, std::size_t size, int width, int height) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", width, height);
  const bool written = size == 0 || std::fwrite(pixels, 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}

// The page's pixels. A page of 1 MiB or more is taken in whole huge pages where the system
// offers them: the renderer's first pass writes every byte, and a fresh small page costs a
// fault each (1,500 of them for a page at 150 dpi, a tenth of such a run).
class PageMemory {
 public:
  explicit PageMemory(std::size_t size) {
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (size >= kHuge / 2) {
      const std::size_t whole = (size + kHuge - 1) / kHuge * kHuge;
      bytes_ = static_cast<std::uint8_t*>(std::aligned_alloc(kHuge, whole));
      if (bytes_) madvise(bytes_, whole, MADV_HUGEPAGE);
    } else {
      bytes_ = static_cast<std::uint8_t*>(std::malloc(size));
    }
    if (!bytes_) throw std::bad_alloc();
  }
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
  ~PageMemory() { std::free(bytes_); }
  std::uint8_t* get() const { return bytes_; }
  std::uint8_t& operator[](std::size_t at) const { return bytes_[at]; }

 private:
  std::uint8_t* bytes_ = nullptr;
};

// One side in pixels: ceil(points × dpi / 72), limited so that nothing overflows.
std::int64_t Pixels(double points, double dpi) {
  const double pixels = std::ceil(points * dpi / 72.0);
  if (!std::isfinite(pixels) || pixels < 0) return -1;
  if (pixels > 1e9) return std::int64_t(1e9);
  return std::int64_t(pixels);
}

bool RenderPage(const std::string& file, long number, DAL::Core& core, const PageInfo& info,
                const Settings& settings, const std::string& outRoot) {
  try {
    // The page area: the media box, or the crop box within it.
    double x1 = 0, y1 = 0, x2 = 612, y2 = 792;
    if (info.mediaBox.IsNotNull()) {
      x1 = info.mediaBox->LLx.ToDouble(), y1 = info.mediaBox->LLy.ToDouble();
      x2 = info.mediaBox->URx.ToDouble(), y2 = info.mediaBox->URy.ToDouble();
    }
    if (settings.cropBox && info.cropBox.IsNotNull()) {
      x1 = std::max(x1, info.cropBox->LLx.ToDouble()), y1 = std::max(y1, info.cropBox->LLy.ToDouble());
      x2 = std::min(x2, info.cropBox->URx.ToDouble()), y2 = std::min(y2, info.cropBox->URy.ToDouble());
    }
    std::int64_t rotation = info.rotate % 360;
    if (rotation < 0) rotation += 360;
    const bool turned = rotation == 90 || rotation == 270;
    std::int64_t width = Pixels(x2 - x1, settings.dpi);
    std::int64_t height = Pixels(y2 - y1, settings.dpi);
    if (turned) std::swap(width, height);
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) {
      throw Error(ERR_WRONG_PARAM, "pdfrender", __LINE__, 0, "page box");
    }
    const std::int32_t bpp = DAL::Rendering::BytesPerPixel(settings.format);
    const std::int32_t profile = settings.format == DAL::Rendering::kFormatGray ? 1
                                 : settings.format == DAL::Rendering::kFormatRgb ? 3
                                                                                 : 6;
    // The pixel array is checked (size cap included) before its memory is taken.
    std::uint8_t probe = 0;
    PixArray pixArray(&probe, std::int32_t(width), std::int32_t(height), settings.format, profile, {}, nullptr,
                      nullptr, 0);
    // A PNG page's rows are laid out as the file holds them, a filter byte before each
    // (see WritePngWhole); a CMYK page's rows follow each other. The stride is negative, as
    // the renderer's own: its first row is the page's bottom.
    const bool png = settings.format != DAL::Rendering::kFormatCmyk;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(bpp);
    const std::size_t stride = rowBytes + (png ? 1 : 0);
    if (stride > std::size_t(INT32_MAX)) throw Error(ERR_WRONG_PARAM, "pdfrender", __LINE__, 0, "row size");
    pixArray.Stride = -std::int32_t(stride);
    // Left uninitialised: the renderer writes every byte (the page's white first, over the
    // whole stride, the filter bytes included), and clearing a large page beforehand cost a
    // tenth of a whole run.
    const std::size_t size = std::size_t(height) * stride;
    PageMemory pixels(size + 1);
    pixArray.Data = pixels.get() + (png ? 1 : 0);

    // The page's content as the library reads it for editing (undo off).
    DAL::Content content(&core.GetDocument(), nullptr, 0, info.page);
    Sarn::Content::Operators& operators = content.GetOperators();

    Renderer renderer(&operators, settings.options, std::shared_ptr<DAL::Core>(&core, [](DAL::Core*) {}),
                      info.resources);
    // Each side has a whole number of pixels, so the page area is widened by the part of a
    // pixel that the box leaves over, on the sides that end up at the right and the bottom of
    // the turned picture: the scale is then exactly dpi / 72 and the picture's top-left
    // corner sits on a pixel corner, as in pdftoppm (upright: the box's right and bottom
    // grow; at 90 its top and bottom swap roles, at 180 and 270 its left grows instead).
    const double wide = double(turned ? height : width) * 72 / settings.dpi;
    const double high = double(turned ? width : height) * 72 / settings.dpi;
    double page[4] = {x1, x1 + wide, y2 - high, y2};
    if (rotation == 180 || rotation == 270) page[0] = x2 - wide, page[1] = x2;
    if (rotation == 90 || rotation == 180) page[2] = y1, page[3] = y1 + high;
    const double area[4] = {x1, x2, y1, y2};
    const auto start = std::chrono::steady_clock::now();
    FirstOperatorMonitor firstOperator;
    if (settings.trace) {
      TraceMonitor monitor;
      renderer.RenderWithMonitor(pixArray, page, area, std::int32_t(rotation), 2, &monitor, 0);
    } else if (settings.times) {
      renderer.RenderWithMonitor(pixArray, page, area, std::int32_t(rotation), 2, &firstOperator, 0);
    } else {
      renderer.Render(pixArray, page, area, std::int32_t(rotation), 2, nullptr, 0);
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const long long drawn = WallMicroseconds();
    const std::string out = outRoot + "-" + std::to_string(number) +
                            (settings.format == DAL::Rendering::kFormatCmyk ? ".pam" : ".png");
    if (png) {
      for (std::size_t y = 0; y < std::size_t(height); ++y) pixels[y * stride] = 0;  // filter type None
    }
    const bool written = png ? WritePng(out, pixels.get(), int(width), int(height), bpp, settings.pngStreamed)
                             : WritePam(out, pixels.get(), size, int(width), int(height));
    if (!written) throw Error(ERR_FILE_SAVE, "pdfrender", __LINE__, 0, out);
    std::printf("PAGE %s %ld %lldx%lld ms=%lld\n", file.c_str(), number, static_cast<long long>(width),
                static_cast<long long>(height), static_cast<long long>(ms));
    if (settings.times) {
      std::printf("TIMES main_us=%lld first_op_us=%lld drawn_us=%lld written_us=%lld\n", mainMicroseconds,
                  firstOperator.first, drawn, WallMicroseconds());
    }
    if (renderer.SkippedObjects > 0) {
      const Error& first = renderer.FirstSkippedError();
      std::string text = first.IsEmpty() ? std::string() : first.ToString();
      std::replace(text.begin(), text.end(), '"', '\'');
      std::printf("skipped=%llu first=\"%s\"\n", static_cast<unsigned long long>(renderer.SkippedObjects),
                  text.c_str());
    }
    return true;
  } catch (const Error& e) {
    std::printf("ERROR %s %ld error=\"%s\"\n", file.c_str(), number, e.ToString().c_str());
  } catch (const std::bad_alloc&) {
    std::printf("ERROR %s %ld error=\"out of memory\"\n", file.c_str(), number);
  }
  return false;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pdfrender [-r DPI] [-f FIRST] [-l LAST] [-gray | -cmyk] [-cropbox] [-upw PASSWORD]\n"
               "                 [-notext] [-noimages] [-noforms] [-novector] [-trace] [-times] [-pngstream]\n"
               "                 FILE OUTROOT [FILE OUTROOT]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  mainMicroseconds = WallMicroseconds();
  Settings settings;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-r" && hasValue) {
      settings.dpi = std::atof(argv[++i]);
    } else if (arg == "-f" && hasValue) {
      settings.first = std::atol(argv[++i]);
    } else if (arg == "-l" && hasValue) {
      settings.last = std::atol(argv[++i]);
    } else if (arg == "-gray") {
      settings.format = DAL::Rendering::kFormatGray;
    } else if (arg == "-cmyk") {
      settings.format = DAL::Rendering::kFormatCmyk;
    } else if (arg == "-cropbox") {
      settings.cropBox = true;
    } else if (arg == "-upw" && hasValue) {
      settings.password = argv[++i];
      settings.havePassword = true;
    } else if (arg == "-notext") {
      settings.options.DrawText = false;
    } else if (arg == "-noimages") {
      settings.options.DrawImages = false;
    } else if (arg == "-noforms") {
      settings.options.DrawForms = false;
    } else if (arg == "-novector") {
      settings.options.DrawVectorGraphics = false;
    } else if (arg == "-trace") {
      settings.trace = true;
    } else if (arg == "-times") {
      settings.times = true;
    } else if (arg == "-pngstream") {
      settings.pngStreamed = true;
    } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty() || positional.size() % 2 != 0 || !(settings.dpi > 0) || !std::isfinite(settings.dpi))
    return Usage();

  const Error started = DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, false);
  if (!started.IsEmpty()) {
    std::fprintf(stderr, "pdfrender: %s\n", started.ToString().c_str());
    return 1;
  }
  bool ok = true;
  for (std::size_t k = 0; k < positional.size(); k += 2) {
    const std::string& file = positional[k];
    const std::string& outRoot = positional[k + 1];
    std::shared_ptr<DAL::Core> core;
    std::vector<PageInfo> pages;
    try {
      core = Open(file, settings);
      pages = CollectPages(*core);
    } catch (const Error& e) {
      std::printf("ERROR %s 0 error=\"%s\"\n", file.c_str(), e.ToString().c_str());
      ok = false;
    }
    if (core) {
      const long count = long(pages.size());
      const long first = std::max(1L, settings.first);
      const long last = settings.last > 0 ? std::min(settings.last, count) : count;
      for (long n = first; n <= last; ++n) {
        ok = RenderPage(file, n, *core, pages[std::size_t(n - 1)], settings, outRoot) && ok;
        std::fflush(stdout);
      }
    }
  }
  DAL::UnInitialize();
  return ok ? 0 : 1;
}
