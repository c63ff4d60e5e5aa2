#include "pdf/colour/colors.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "pdf/colour/colorssupport.h"
#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/validators.h"

// The colour manager's image conversion: rows of samples of any colour space into gray, RGB or
// CMYK rasters, spread over the processors.

namespace Velmora::Mosk::DAL {

namespace {

using ColorsSupport::Checked;
using ColorsSupport::CheckNested;
using ColorsSupport::DeviceSpace;
using ColorsSupport::IccRange;
using ColorsSupport::kEightBitFlags;
using ColorsSupport::LookupOf;
using ColorsSupport::OwnedProfile;
using Sarn::ColorSpace;
using Sarn::ColorSpaceCheck;
using Sarn::ICCProfileCheck;

constexpr const char* kImage = "Velmora::Mosk::DAL::Colors::ConvertImage";

std::atomic<int> imageThreads{0};
std::atomic<Colors::RowHook> rowHook{nullptr};

// The alternate samples a tint job hands to the nested conversion are packed at 16 bits
// whatever the image's depth, so a 1-bit tint still reaches its alternate colour exactly.
constexpr std::uint32_t kAlternateBits = 16;

// 0..1 for each of `components` components.
std::vector<double> UnitRanges(std::uint32_t components) {
  std::vector<double> ranges;
  for (std::uint32_t i = 0; i < components; ++i) ranges.insert(ranges.end(), {0.0, 1.0});
  return ranges;
}

bool IsDefaultDecode(const std::vector<double>& decode) {
  for (std::size_t i = 0; i < decode.size(); ++i)
    if (decode[i] != (i % 2 == 0 ? 0.0 : 1.0)) return false;
  return true;
}

// A Decode that gives each component either its default [0 1] or the reverse [1 0]: each
// byte then maps exactly to a byte (v or 255 - v). Bit c of `inverted` tells component c.
bool IsSwappingDecode(const std::vector<double>& decode, std::uint32_t components, std::uint32_t& inverted) {
  inverted = 0;
  if (decode.empty()) return true;
  if (decode.size() != 2 * std::size_t{components} || components > 32) return false;
  for (std::uint32_t c = 0; c < components; ++c) {
    const double low = decode[2 * c], high = decode[2 * c + 1];
    if (low == 1.0 && high == 0.0) {
      inverted |= 1u << c;
    } else if (low != 0.0 || high != 1.0) {
      return false;
    }
  }
  return true;
}

#if defined(__SANITIZE_THREAD__)
// Depth of the row loops running on this thread (see RunRows).
thread_local int loopLevel = 0;
#endif

// Pixels below which a row loop stays on the calling thread: waking the other threads costs
// more than converting a small picture.
constexpr std::uint64_t kThreadedPixels = std::uint64_t{1} << 16;

// Runs job(r) for rows 0..rows-1 of `columns` pixels each, spread statically over the loop's
// threads when there are enough pixels. No exception leaves a row: every failure is collected
// into one record, thrown once all rows are done.
template <class Job>
void RunRows(std::uint32_t rows, std::uint32_t columns, std::mutex& lock, const Job& job) {
  Error record;
  const int configured = imageThreads.load();
  const bool enough = std::uint64_t{rows} * columns >= kThreadedPixels;
  const int threads = !enough ? 1 : configured > 0 ? configured : omp_get_num_procs();
  const Colors::RowHook hook = rowHook.load();
  const std::int64_t count = rows;
  auto row = [&](std::int64_t r, int level) {
    try {
      // The hook sees the rows of the outermost loop only.
      if (hook && level == 1) hook(static_cast<std::uint32_t>(r));
      job(static_cast<std::uint32_t>(r));
    } catch (const Error& e) {
      CollectRowError(lock, record, e);
    } catch (const std::bad_alloc&) {
      CollectRowMemoryError(lock, record, __LINE__);
    } catch (...) {
      CollectRowUnknownError(lock, record, __LINE__);
    }
  };
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not see the OpenMP runtime's barriers, so under it the rows run on
  // threads of our own, split into the same contiguous blocks.
  const int outer = loopLevel;
  const std::int64_t workers = threads > 1 && outer == 0 ? std::min<std::int64_t>(threads, count) : 1;
  auto block = [&](std::int64_t t) {
    loopLevel = outer + 1;
    for (std::int64_t r = count * t / workers; r < count * (t + 1) / workers; ++r) row(r, loopLevel);
    loopLevel = outer;
  };
  std::vector<std::thread> pool;
  for (std::int64_t t = 1; t < workers; ++t) pool.emplace_back(block, t);
  block(0);
  for (std::thread& worker : pool) worker.join();
#else
  // A loop started inside a row (a nested conversion) runs on that row's thread.
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1 && omp_get_level() == 0)
  for (std::int64_t r = 0; r < count; ++r) row(r, omp_get_level());
#endif
  if (!record.IsEmpty() && record.GetCode() != ERR_SUCCESS) throw record;
}

// A vector of `count` values for a row; a byte size past 32 bits counts as no memory.
template <class T>
std::vector<T> RowBuffer(std::uint64_t count) {
  if (count * sizeof(T) > UINT32_MAX) throw std::bad_alloc();
  return std::vector<T>(static_cast<std::size_t>(count));
}

// Converts `count` pixels of `n` bytes through an 8-bit transform into `out` (`outBytes` a
// pixel), a run of equal pixels once: the transform evaluates its whole pipeline for every
// pixel it is given, so the flat areas of drawings and scans cost one pixel a run. Each
// pixel gets what converting it alone gives. Rows with few repeats go through whole.
void TransformByRuns(cmsHTRANSFORM transform, const unsigned char* in, std::uint32_t n, unsigned char* out,
                     std::uint32_t outBytes, std::uint32_t count) {
  std::uint32_t runs = count > 0 ? 1 : 0;
  for (std::uint32_t i = 1; i < count; ++i)
    runs += std::memcmp(in + std::size_t{i} * n, in + std::size_t{i - 1} * n, n) != 0;
  if (runs * 2 > count) {
    cmsDoTransform(transform, in, out, count);
    return;
  }
  std::vector<unsigned char> firsts = RowBuffer<unsigned char>(std::uint64_t{runs} * n);
  std::vector<unsigned char> converted = RowBuffer<unsigned char>(std::uint64_t{runs} * outBytes);
  for (std::uint32_t i = 0, k = 0; i < count; ++i)
    if (i == 0 || std::memcmp(in + std::size_t{i} * n, in + std::size_t{i - 1} * n, n) != 0)
      std::memcpy(firsts.data() + std::size_t{k++} * n, in + std::size_t{i} * n, n);
  cmsDoTransform(transform, firsts.data(), converted.data(), runs);
  std::size_t k = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i > 0 && std::memcmp(in + std::size_t{i} * n, in + std::size_t{i - 1} * n, n) != 0) ++k;
    std::memcpy(out + std::size_t{i} * outBytes, converted.data() + k * outBytes, outBytes);
  }
}

struct TransformDeleter {
  void operator()(void* transform) const {
    if (transform) cmsDeleteTransform(transform);
  }
};
using OwnedTransform = std::unique_ptr<void, TransformDeleter>;

std::atomic<bool> eightBitTransforms{true};

// Ranges empty or each pair 0..high.
bool IsDefaultRange(const std::vector<double>& ranges, double high) {
  for (std::size_t i = 0; i + 1 < ranges.size(); i += 2)
    if (ranges[i] != 0.0 || ranges[i + 1] != high) return false;
  return true;
}

}  // namespace

// Every argument of one conversion, as checked.
struct Colors::ImageCall {
  std::uint32_t width, height, x0, columns, y0, rows;
  SpacePtr space;
  std::vector<double> decode;
  std::uint32_t bits;
  std::uint32_t inputStride;
  const unsigned char* input;
  std::uint64_t inputSize;
  std::int32_t format, choice, depth;
  std::uint32_t outputStride;
  unsigned char* output;
  std::uint64_t outputSize;
  SampleTable* cache;
  // Filled by the checks.
  std::uint32_t components = 0, outComponents = 0, outRowBytes = 0;

  unsigned char* OutRow(std::uint32_t r) const { return output + std::uint64_t{r} * outputStride; }
  const unsigned char* InRow(std::uint32_t r) const { return input + std::uint64_t{y0 + r} * inputStride; }
};

void CollectRowError(std::mutex& lock, Error& record, const Error& error) {
  try {
    std::lock_guard<std::mutex> guard(lock);
    record.Prepend(error);
  } catch (...) {
  }
}

void CollectRowMemoryError(std::mutex& lock, Error& record, int line) {
  try {
    const Error error(ERR_NOT_ENOUGH_MEMORY, kImage, line, 0, "out of memory in an image row");
    std::lock_guard<std::mutex> guard(lock);
    record.Prepend(error);
  } catch (...) {
  }
}

void CollectRowUnknownError(std::mutex& lock, Error& record, int line) {
  try {
    const Error error(ERR_UNKNOWN, kImage, line, 0, "unexpected failure in an image row");
    std::lock_guard<std::mutex> guard(lock);
    record.Prepend(error);
  } catch (...) {
  }
}

void Colors::SetImageThreads(int threads) { imageThreads.store(threads < 0 ? 0 : threads); }
int Colors::GetImageThreads() {
  const int configured = imageThreads.load();
  return configured > 0 ? configured : omp_get_num_procs();
}
void Colors::SetRowHook(RowHook hook) { rowHook.store(hook); }

void Colors::SetEightBitTransforms(bool on) { eightBitTransforms.store(on); }

bool Colors::ConvertImage(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                          std::uint32_t columns, std::uint32_t firstRow, std::uint32_t rows, SpacePtr space,
                          const std::vector<double>& decode, std::uint8_t bitsPerComponent,
                          std::uint32_t inputStride, const unsigned char* input, std::uint64_t inputSize,
                          std::int32_t format, std::int32_t choice, std::int32_t outputDepth,
                          std::uint32_t outputStride, unsigned char* output, std::uint64_t outputSize,
                          FunctionPtr, FunctionPtr, SampleTable* paletteCache) const {
  SampleTable local;
  const ImageCall call{width,       height, firstColumn, columns, firstRow, rows,   space,
                       decode,      bitsPerComponent,    inputStride,       input,  inputSize,
                       format,      choice, outputDepth, outputStride,      output, outputSize,
                       paletteCache ? paletteCache : &local};
  Image(call, 0);
  return true;
}

bool Colors::ConvertImage(std::uint32_t width, std::uint32_t height, SpacePtr space, const std::vector<double>& decode,
                          std::uint8_t bitsPerComponent, std::uint32_t inputStride, const unsigned char* input,
                          std::uint64_t inputSize, std::int32_t format, std::int32_t choice, std::int32_t outputDepth,
                          std::uint32_t outputStride, unsigned char* output, std::uint64_t outputSize,
                          FunctionPtr blackGeneration, FunctionPtr undercolorRemoval, SampleTable* paletteCache) const {
  return ConvertImage(width, height, 0, width, 0, height, std::move(space), decode, bitsPerComponent, inputStride,
                      input, inputSize, format, choice, outputDepth, outputStride, output, outputSize,
                      std::move(blackGeneration), std::move(undercolorRemoval), paletteCache);
}

bool ConvertImageRow(const Colors& colors, std::uint32_t firstColumn, Colors::SpacePtr space,
                     const std::vector<double>& decode, std::uint8_t bitsPerComponent, const unsigned char* input,
                     std::uint64_t inputSize, std::int32_t choice, unsigned char* output, std::uint64_t outputSize,
                     Colors::FunctionPtr blackGeneration, Colors::FunctionPtr undercolorRemoval,
                     SampleTable* paletteCache, std::int32_t outputDepth, std::int32_t format, std::uint32_t pixels) {
  const std::uint32_t inStride = GetBytesPerLine(colors.GetNumberOfComponents(space), bitsPerComponent, pixels);
  const std::uint32_t outStride =
      GetBytesPerLine(Colors::GetNumberOfComponents(format), static_cast<std::uint32_t>(outputDepth), pixels);
  return colors.ConvertImage(pixels, 1, firstColumn, pixels, 0, 1, std::move(space), decode, bitsPerComponent,
                             inStride, input, inputSize, format, choice, outputDepth, outStride, output, outputSize,
                             std::move(blackGeneration), std::move(undercolorRemoval), paletteCache);
}

void Colors::Image(const ImageCall& given, int depth) const {
  ImageCall call = given;
  if (call.space.IsNull()) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "empty colour space");
  call.components = GetNumberOfComponents(call.space);
  call.outComponents = GetNumberOfComponents(call.format);
  if (!call.decode.empty() && call.decode.size() != 2 * std::size_t{call.components})
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, static_cast<std::int64_t>(call.decode.size()),
                "Decode of another length than two numbers per component");
  const std::uint32_t bits = call.bits;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, bits, "bits per component");
  if (!call.input || call.width == 0 || call.height == 0)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "no input or an empty image");
  if (call.columns == 0 || std::uint64_t{call.x0} + call.columns > call.width)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.columns, "columns outside the image");
  if (call.rows == 0 || std::uint64_t{call.y0} + call.rows > call.height)
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.rows, "rows outside the image");
  if (!IsValidProfileChoice(call.format, call.choice))
    throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.choice, "profile choice for the output format");
  if (!call.output) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "no output");
  if (call.depth != 8 && call.depth != 16) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.depth, "output depth");
  // Both buffers must hold every row the rectangle touches, whatever the strides claim.
  const std::uint64_t inRowBytes = GetBytesPerLine(call.components, bits, call.width);
  if (call.inputStride < inRowBytes)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, call.inputStride, "input stride below the row");
  if ((std::uint64_t{call.y0} + call.rows - 1) * call.inputStride + inRowBytes > call.inputSize)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, static_cast<std::int64_t>(call.inputSize),
                "input shorter than the rows");
  call.outRowBytes =
      GetBytesPerLine(call.outComponents, static_cast<std::uint32_t>(call.depth), call.columns);
  if (call.outputStride < call.outRowBytes)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, call.outputStride, "output stride below the row");
  if (std::uint64_t{call.rows - 1} * call.outputStride + call.outRowBytes > call.outputSize)
    throw Error(ERR_SMALL_BUFFER, kImage, __LINE__, static_cast<std::int64_t>(call.outputSize),
                "output smaller than the rows");

  const ColorSpaceCheck check = Checked(call.space, depth);
  const SpacePtr held = call.space;
  Sarn::Memory::AutoLockPtr pin(held);
  const ColorSpace& s = *held;
  switch (s.FamilyCode) {
    case ColorSpace::kIndexed:
      ImageIndexed(call, check, s, depth);
      return;
    case ColorSpace::kSeparation:
    case ColorSpace::kDeviceN:
      ImageSeparation(call, check, s, depth);
      return;
    default:
      ImageDirect(call, check, s, depth);
      return;
  }
}

// The device, CIE-based and ICCBased families: a copy, a table of every sample combination,
// or a transform row by row.
void Colors::ImageDirect(const ImageCall& call, const ColorSpaceCheck& check, const ColorSpace& s, int depth) const {
  const std::uint32_t n = call.components;
  const std::vector<double> own = IsDefaultDecode(call.decode) ? std::vector<double>{} : call.decode;
  std::vector<double> decode, ranges;
  OwnedProfile profile;
  std::shared_ptr<void> keptAlive;
  Profile source = nullptr;
  bool copy = false;
  switch (s.FamilyCode) {
    case ColorSpace::kDeviceGray:
      source = WorkingGray();
      decode = own;
      copy = call.format == kFormatGray && call.choice == grayChoice_;
      break;
    case ColorSpace::kDeviceRGB:
      source = WorkingRgb();
      decode = own;
      copy = call.format == kFormatRGB && call.choice == rgbChoice_;
      break;
    case ColorSpace::kDeviceCMYK:
      source = WorkingCmyk();
      decode = call.decode.empty() ? std::vector<double>{0, 100, 0, 100, 0, 100, 0, 100} : call.decode;
      if (!call.decode.empty())
        for (double& v : decode) v *= 100.0;
      copy = call.format == kFormatCMYK && call.choice == cmykChoice_;
      break;
    case ColorSpace::kCalGray:
    case ColorSpace::kCalRGB:
      profile.reset(s.FamilyCode == ColorSpace::kCalGray ? CreateProfile_CalGray(call.space)
                                                         : CreateProfile_CalRGB(call.space));
      source = profile.get();
      decode = own;
      break;
    case ColorSpace::kLab:
      profile.reset(CreateProfile_CalLab(call.space));
      source = profile.get();
      ranges = {0, 100, s.CIEParameters[0], s.CIEParameters[1], s.CIEParameters[2], s.CIEParameters[3]};
      decode = call.decode.empty() ? ranges : call.decode;
      break;
    case ColorSpace::kICCBased: {
      std::shared_ptr<void> embedded;
      if (check.profile.source == ICCProfileCheck::kProfile) embedded = Embedded(s, n);
      if (!embedded) {
        // No usable profile: the Alternate space, else the device space of N, with the
        // image's own Decode.
        ImageCall again = call;
        const auto& stream = s.ICCProfile;
        again.space = DeviceSpace(n);
        if (check.profile.source != ICCProfileCheck::kDevice && stream->Alternate.IsNotNull()) {
          const ColorSpaceCheck alternate = Sarn::ValidateColorSpace(stream->Alternate);
          if (alternate.usable && alternate.components == n) {
            CheckNested(alternate, false);
            again.space = stream->Alternate;
          }
        }
        Image(again, depth + 1);
        return;
      }
      keptAlive = embedded;
      source = embedded.get();
      // The samples are decoded into the Range (the image's Decode, or the Range itself)
      // and kept inside it; CMYK profiles take 0..100.
      const double scale = GetFormat(source) == TYPE_CMYK_DBL ? 100.0 : 1.0;
      for (std::uint32_t i = 0; i < n; ++i) {
        double lo = 0, hi = 1;
        IccRange(s, n, i, lo, hi);
        ranges.insert(ranges.end(), {lo * scale, hi * scale});
      }
      decode = call.decode.empty() ? ranges : call.decode;
      if (!call.decode.empty())
        for (double& v : decode) v *= scale;
      break;
    }
    default:
      throw Error(ERR_WRONG_PARAM, kImage, __LINE__, s.FamilyCode, "colour space family");
  }

  if (copy) {
    for (std::uint32_t r = 0; r < call.rows; ++r)
      SamplesIntToInt(call.width, call.height, call.x0, call.columns, call.y0 + r, 1, n, own, call.bits,
                      call.inputStride, call.input, static_cast<std::uint32_t>(call.depth), call.outRowBytes,
                      call.OutRow(r), call.outRowBytes);
    return;
  }

  const Profile target = TargetProfile(call.choice);
  const std::vector<double> outRanges =
      call.format == kFormatCMYK ? std::vector<double>{0, 100, 0, 100, 0, 100, 0, 100} : std::vector<double>{};
  const cmsUInt32Number sourceFormat = GetFormat(source);
  const cmsUInt32Number targetFormat = GetFormat(target);

  // Few sample combinations: one table, made once and kept in the caller's cache.
  if (call.depth == 8 && std::uint64_t{n} * call.bits <= 8) {
    SampleTable& table = *call.cache;
    auto byTable = n == 1 ? &ConvertSamplesByTable1 : n == 3 ? &ConvertSamplesByTable3 : &ConvertSamplesByTable4;
    if (GetFormatComponents(sourceFormat) != n)
      throw Error(ERR_WRONG_PARAM, kImage, __LINE__, static_cast<std::int64_t>(sourceFormat), "profile format");
    for (std::uint32_t r = 0; r < call.rows; ++r)
      byTable(call.width, call.height, call.x0, call.columns, call.y0 + r, 1, decode, ranges, call.bits,
              call.inputStride, call.input, call.format, call.OutRow(r), call.outRowBytes, source, target,
              outRanges, table, Cache());
    return;
  }

  // Whole 8-bit samples over the full default range (gray, RGB or CMYK), their Decode the
  // default or reversed per component: Little CMS works on the bytes themselves, no double
  // in between.
  std::uint32_t inverted = 0;
  const bool bytes = eightBitTransforms.load() && call.bits == 8 && call.depth == 8 &&
                     IsSwappingDecode(call.decode, n, inverted) &&
                     (sourceFormat == TYPE_GRAY_DBL || sourceFormat == TYPE_RGB_DBL || sourceFormat == TYPE_CMYK_DBL) &&
                     IsDefaultRange(ranges, sourceFormat == TYPE_CMYK_DBL ? 100.0 : 1.0);
  if (bytes) {
    const cmsUInt32Number in8 = sourceFormat == TYPE_GRAY_DBL ? TYPE_GRAY_8 : sourceFormat == TYPE_RGB_DBL ? TYPE_RGB_8 : TYPE_CMYK_8;
    const cmsUInt32Number out8 = call.format == kFormatGray ? TYPE_GRAY_8 : call.format == kFormatRGB ? TYPE_RGB_8 : TYPE_CMYK_8;
    cmsHTRANSFORM transform = Cache() ? Cache()->Get(source, in8, target, out8) : nullptr;
    OwnedTransform owned;
    if (!transform) {
      owned.reset(cmsCreateTransform(source, in8, target, out8, INTENT_RELATIVE_COLORIMETRIC, kEightBitFlags));
      transform = owned.get();
    }
    if (!transform) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "Little CMS made no transform");
    std::mutex lock;
    RunRows(call.rows, call.columns, lock, [&](std::uint32_t r) {
      const unsigned char* in = call.InRow(r) + std::uint64_t{call.x0} * n;
      if (inverted == 0) {
        TransformByRuns(transform, in, n, call.OutRow(r), call.outComponents, call.columns);
        return;
      }
      // The reversed components turned round first, in a row of their own.
      std::vector<unsigned char> row = RowBuffer<unsigned char>(std::uint64_t{call.columns} * n);
      unsigned char flip[32];
      for (std::uint32_t c = 0; c < n; ++c) flip[c] = (inverted >> c & 1u) ? 0xFF : 0x00;
      for (std::uint64_t i = 0, k = 0; i < call.columns; ++i)
        for (std::uint32_t c = 0; c < n; ++c, ++k) row[k] = in[k] ^ flip[c];
      TransformByRuns(transform, row.data(), n, call.OutRow(r), call.outComponents, call.columns);
    });
    return;
  }

  // A transform shared by all rows: the manager's own, kept, or one made for the call; both
  // without Little CMS's one-pixel cache, which threads may not share.
  cmsHTRANSFORM transform = Cache() ? Cache()->Get(source, sourceFormat, target, targetFormat) : nullptr;
  OwnedTransform owned;
  if (!transform) {
    owned.reset(cmsCreateTransform(source, sourceFormat, target, targetFormat, INTENT_RELATIVE_COLORIMETRIC,
                                   cmsFLAGS_NOCACHE));
    transform = owned.get();
  }
  if (!transform) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "Little CMS made no transform");
  std::mutex lock;
  RunRows(call.rows, call.columns, lock, [&](std::uint32_t r) {
    std::vector<double> in = RowBuffer<double>(std::uint64_t{call.columns} * n);
    std::vector<double> out = RowBuffer<double>(std::uint64_t{call.columns} * call.outComponents);
    SamplesIntToDouble(call.width, call.InRow(r), call.x0, call.columns, n, decode, ranges, call.bits,
                       call.inputStride, in.data(), in.size());
    cmsDoTransform(transform, in.data(), out.data(), call.columns);
    SamplesDoubleToInt(call.columns, call.outComponents, outRanges, out.data(),
                       static_cast<std::uint32_t>(call.depth), call.outRowBytes, call.OutRow(r), call.outRowBytes);
  });
}

// Indexed: the palette is converted once through the base space, then every index (through
// the Decode, rounded and kept inside 0..hival) picks its entry.
void Colors::ImageIndexed(const ImageCall& call, const ColorSpaceCheck& check, const ColorSpace& s,
                          int depth) const {
  if (call.bits > 8) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, call.bits, "Indexed image of more than 8 bits");
  const ColorSpaceCheck base = Checked(s.IndexedBase, depth + 1);
  CheckNested(base, false);
  const std::uint32_t entries = std::uint32_t{s.HiVal} + 1;
  const std::uint32_t nb = check.baseComponents;
  // The lookup as the validator sizes it: bytes the file does not give read as 0.
  std::vector<unsigned char> lookup(std::size_t{nb} * entries, 0);
  {
    std::unique_ptr<Sarn::Memory::AutoLockPtr> lookupPin;
    if (s.LookupStream.IsNotNull()) lookupPin = std::make_unique<Sarn::Memory::AutoLockPtr>(s.LookupStream);
    const Mosk::String& bytes = LookupOf(s);
    const std::uint64_t given = std::min<std::uint64_t>({check.lookupBytes, bytes.size(), lookup.size()});
    std::copy(bytes.data(), bytes.data() + given, lookup.begin());
  }
  const std::uint32_t paletteBytes = GetBytesPerLine(call.outComponents, static_cast<std::uint32_t>(call.depth), entries);
  std::vector<unsigned char> palette(paletteBytes);
  ImageCall table{entries, 1, 0, entries, 0, 1, s.IndexedBase, {}, 8, nb * entries, lookup.data(), lookup.size(),
                  call.format, call.choice, call.depth, paletteBytes, palette.data(), paletteBytes, call.cache};
  Image(table, depth + 1);

  // Index of every sample value.
  const std::uint32_t values = 1u << call.bits;
  const double max = values - 1;
  std::vector<std::uint32_t> remap(values);
  for (std::uint32_t v = 0; v < values; ++v) {
    double index = v;
    if (!call.decode.empty()) index = call.decode[0] + v * (call.decode[1] - call.decode[0]) / max;
    index = std::isnan(index) ? 0.0 : std::floor(index + 0.5);
    remap[v] = index <= 0 ? 0u : index >= s.HiVal ? std::uint32_t{s.HiVal} : static_cast<std::uint32_t>(index);
  }
  const std::size_t entryBytes = std::size_t{call.outComponents} * (call.depth / 8);
  std::vector<unsigned char> samples(call.columns);
  for (std::uint32_t r = 0; r < call.rows; ++r) {
    SamplesIntExactlyToInt8(call.width, call.height, call.x0, call.columns, call.y0 + r, 1, 1, call.bits,
                            call.inputStride, call.input, 8, call.columns, samples.data(), samples.size());
    unsigned char* out = call.OutRow(r);
    for (std::uint32_t p = 0; p < call.columns; ++p)
      std::memcpy(out + p * entryBytes, palette.data() + remap[samples[p]] * entryBytes, entryBytes);
  }
}

// Separation and DeviceN: "All" and "None" by rule, process colorants spread into CMYK,
// anything else through the tint transform, each row's alternate samples converted by a
// nested one-row conversion.
void Colors::ImageSeparation(const ImageCall& call, const ColorSpaceCheck& check, const ColorSpace& s,
                             int depth) const {
  const bool separation = s.FamilyCode == ColorSpace::kSeparation;
  const std::uint32_t nc = call.components;
  // The tints through the Decode, kept inside 0..1.
  const std::vector<double> tintRanges = call.decode.empty() ? std::vector<double>{} : UnitRanges(nc);
  auto unpack = [&](std::uint32_t r) {
    std::vector<double> tints = RowBuffer<double>(std::uint64_t{call.columns} * nc);
    SamplesIntToDouble(call.width, call.InRow(r), call.x0, call.columns, nc, call.decode, tintRanges, call.bits,
                       call.inputStride, tints.data(), tints.size());
    return tints;
  };
  const std::uint32_t outDepth = static_cast<std::uint32_t>(call.depth);
  auto pack = [&](std::uint32_t r, const std::vector<double>& values) {
    SamplesDoubleToInt(call.columns, call.outComponents, {}, values.data(), outDepth, call.outRowBytes,
                       call.OutRow(r), call.outRowBytes);
  };
  std::mutex lock;
  auto none = [&](std::uint32_t r) {
    std::vector<double> values = RowBuffer<double>(std::uint64_t{call.columns} * call.outComponents);
    FillNoneSeparationArray(call.format, values.data(), static_cast<std::uint32_t>(values.size()));
    pack(r, values);
  };
  if (separation && s.ColorantName == "All") {
    RunRows(call.rows, call.columns, lock, [&](std::uint32_t r) {
      const std::vector<double> tints = unpack(r);
      std::vector<double> values = RowBuffer<double>(std::uint64_t{call.columns} * call.outComponents);
      FillAllSeparationArray(tints.data(), call.columns, call.format, values.data());
      pack(r, values);
    });
    return;
  }
  if (separation && s.ColorantName == "None") {
    RunRows(call.rows, call.columns, lock, none);
    return;
  }

  const SpacePtr& alternate = separation ? s.SeparationAlternate : s.DeviceNAlternate;
  const ColorSpaceCheck under = Checked(alternate, depth + 1);
  CheckNested(under, true);
  const std::uint32_t na = under.components;
  // The alternate samples are packed against the ranges the nested conversion decodes
  // them with, and that conversion is given those same ranges as its Decode.
  std::vector<double> altRanges;
  {
    Sarn::Memory::AutoLockPtr altPin(alternate);
    const ColorSpace& a = *alternate;
    if (a.FamilyCode == ColorSpace::kLab) {
      altRanges = {0, 100, a.CIEParameters[0], a.CIEParameters[1], a.CIEParameters[2], a.CIEParameters[3]};
    } else if (a.FamilyCode == ColorSpace::kICCBased) {
      for (std::uint32_t i = 0; i < na; ++i) {
        double lo = 0, hi = 1;
        IccRange(a, na, i, lo, hi);
        altRanges.insert(altRanges.end(), {lo, hi});
      }
    }
  }
  const std::uint32_t altRowBytes = GetBytesPerLine(na, kAlternateBits, call.columns);
  // One row of alternate values through the whole conversion of the alternate space.
  auto nested = [&](std::uint32_t r, const std::vector<double>& values) {
    std::vector<unsigned char> samples = RowBuffer<unsigned char>(altRowBytes);
    SamplesDoubleToInt(call.columns, na, altRanges, values.data(), kAlternateBits, altRowBytes, samples.data(),
                       samples.size());
    std::lock_guard<std::mutex> guard(lock);
    ImageCall row{call.columns, 1, 0, call.columns, 0, 1, alternate, altRanges, kAlternateBits, altRowBytes,
                  samples.data(), samples.size(), call.format, call.choice, call.depth, call.outRowBytes,
                  call.OutRow(r), call.outRowBytes, call.cache};
    Image(row, depth + 1);
  };

  if (!separation) {
    std::vector<std::uint32_t> indices;
    if (under.family == ColorSpace::kDeviceCMYK && GetProcessColorantIndices(s.ColorantNames, indices)) {
      RunRows(call.rows, call.columns, lock, [&](std::uint32_t r) {
        const std::vector<double> tints = unpack(r);
        std::vector<double> cmyk = RowBuffer<double>(std::uint64_t{call.columns} * 4);
        SpreadProcessColorantsArray(static_cast<std::uint32_t>(cmyk.size()), cmyk.data(), tints.data(), indices);
        nested(r, cmyk);
      });
      return;
    }
    if (AreAllColorantsNone(s.ColorantNames)) {
      RunRows(call.rows, call.columns, lock, none);
      return;
    }
  }

  if (!functions_) throw Error(ERR_WRONG_PARAM, kImage, __LINE__, 0, "no function evaluator");
  const FunctionPtr& tint = separation ? s.SeparationTintTransform : s.DeviceNTintTransform;
  const std::uint32_t tintOutputs = GetFuncN(tint);
  if (GetFuncM(tint) != check.components || tintOutputs < na)
    throw Error(ERR_PDF_STRUCTURE, kImage, __LINE__, 0, "tint transform does not fit the spaces");
  RunRows(call.rows, call.columns, lock, [&](std::uint32_t r) {
    const std::vector<double> tints = unpack(r);
    std::vector<double> evaluated = RowBuffer<double>(std::uint64_t{call.columns} * tintOutputs);
    {
      std::lock_guard<std::mutex> guard(lock);
      functions_->Execute(tint, tints.data(), static_cast<std::uint32_t>(tints.size()), evaluated.data(),
                          static_cast<std::uint32_t>(evaluated.size()));
    }
    if (tintOutputs == na) {
      nested(r, evaluated);
      return;
    }
    // Outputs beyond the alternate's components are left out.
    std::vector<double> values = RowBuffer<double>(std::uint64_t{call.columns} * na);
    for (std::uint32_t p = 0; p < call.columns; ++p)
      for (std::uint32_t c = 0; c < na; ++c)
        values[std::size_t{p} * na + c] = evaluated[std::size_t{p} * tintOutputs + c];
    nested(r, values);
  });
}

}  // namespace Velmora::Mosk::DAL
