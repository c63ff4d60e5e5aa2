/*
 * Converts rectangles or runs of packed image samples between bit depths, between integers and
 * doubles, and through lookup tables. The converters check their arguments, then walk samples with
 * ReadSample and WriteSample, which hold the packing rules: big-endian 16-bit samples, smaller
 * ones from the top bit down, rows starting on a byte. ConvertByTable joins the pieces for small
 * sample sizes: it colours each possible sample combination once through SamplesIntToDouble,
 * GetColors and SamplesDoubleToInt, then maps pixels by index. The caller holds that table between
 * calls; nothing else is kept.
 */
#include "pdf/colour/sampleconversions.h"

#include <cmath>
#include <cstring>
#include <string>

#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::DAL {

namespace {

// Function names put into the errors. The three table converters share kByTable, so an error from
// their common checks doesn't tell which of them was called.
constexpr const char* kGetBytesPerLine = "Velmora::Mosk::DAL::GetBytesPerLine";
constexpr const char* kIntToDouble = "Velmora::Mosk::DAL::SamplesIntToDouble";
constexpr const char* kDoubleToInt = "Velmora::Mosk::DAL::SamplesDoubleToInt";
constexpr const char* kIntToInt = "Velmora::Mosk::DAL::SamplesIntToInt";
constexpr const char* kExactly = "Velmora::Mosk::DAL::SamplesIntExactlyToInt8";
constexpr const char* kIndexToInt = "Velmora::Mosk::DAL::SamplesIndexToInt";
constexpr const char* kByTable = "Velmora::Mosk::DAL::ConvertSamplesByTable";

// The packing code relies on these depths: below 16 bits they divide 8, so a sample never
// straddles two bytes.
bool IsDepth(std::uint32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Largest sample of a depth, such as 15 for 4 bits. Bits must stay below 32 for the shift to be
// defined, so depths are checked before this is used.
std::uint32_t MaxOf(std::uint32_t bits) { return (1u << bits) - 1u; }

// The sample `index` of a packed row.
inline std::uint32_t ReadSample(const unsigned char* row, std::uint64_t index, std::uint32_t bits) {
  if (bits == 16) return (std::uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
  if (bits == 8) return row[index];
  const std::uint64_t p = index * bits;
  // Counts bits from the top of the byte: for 2-bit samples, index 5 gives p = 10, so byte 1 is
  // shifted right by 8 - 2 - 2 = 4 and masked with 3.
  return (row[p >> 3] >> (8 - bits - (p & 7))) & MaxOf(bits);
}

// Writes the sample `index` of a packed row; a byte is cleared when a sample starts at its
// top bit.
inline void WriteSample(unsigned char* row, std::uint64_t index, std::uint32_t bits, std::uint32_t value) {
  if (bits == 16) {
    row[2 * index] = static_cast<unsigned char>(value >> 8);
    row[2 * index + 1] = static_cast<unsigned char>(value);
    return;
  }
  if (bits == 8) {
    row[index] = static_cast<unsigned char>(value);
    return;
  }
  const std::uint64_t p = index * bits;
  unsigned char& byte = row[p >> 3];
  // Later samples of the byte are ORed in, so a row has to be written in ascending order from
  // sample 0; starting mid-byte would mix in old bits. Clearing here also leaves the padding bits
  // after the last sample at zero.
  if ((p & 7) == 0) byte = 0;
  byte = static_cast<unsigned char>(byte | ((value & MaxOf(bits)) << (8 - bits - (p & 7))));
}

// The line comes from the caller, because __LINE__ in here would name this helper instead of the
// failed check.
[[noreturn]] void Fail(ErrorCode code, const char* function, int line, std::int64_t value, const char* what) {
  throw Error(code, function, line, value, what);
}

// The checks shared by the rectangle converters.
void CheckRectangle(const char* function, std::uint32_t width, std::uint32_t height, std::uint32_t x0,
                    std::uint32_t w, std::uint32_t y0, std::uint32_t h, std::uint32_t sourceComponents,
                    std::uint32_t sourceBits, std::uint32_t sourceStride, const void* source,
                    std::uint32_t destinationComponents, std::uint32_t destinationBits,
                    std::uint32_t destinationStride, const void* destination, std::uint64_t destinationCapacity) {
  if (width == 0 || height == 0) Fail(ERR_SMALL_BUFFER, function, __LINE__, 0, "empty image");
  // The sum is taken in 64 bits, so a huge x0 can't wrap round and pass. Since x0 + w stays within
  // width, w == width later implies x0 == 0, which the whole-row copies rely on.
  if (w == 0 || std::uint64_t{x0} + w > width) Fail(ERR_SMALL_BUFFER, function, __LINE__, w, "columns outside the image");
  if (h == 0 || std::uint64_t{y0} + h > height) Fail(ERR_SMALL_BUFFER, function, __LINE__, h, "rows outside the image");
  if (sourceComponents == 0 || destinationComponents == 0) Fail(ERR_SMALL_BUFFER, function, __LINE__, 0, "no components");
  if (!IsDepth(sourceBits)) Fail(ERR_SMALL_BUFFER, function, __LINE__, sourceBits, "source depth");
  if (!IsDepth(destinationBits)) Fail(ERR_SMALL_BUFFER, function, __LINE__, destinationBits, "destination depth");
  // The source stride has to cover the full image width, the destination stride just the w chosen
  // columns. The source comes without a length, so the caller must make sure it reaches through
  // row y0 + h - 1.
  if (sourceStride < GetBytesPerLine(sourceComponents, sourceBits, width))
    Fail(ERR_SMALL_BUFFER, function, __LINE__, sourceStride, "source stride below the row");
  if (!source) Fail(ERR_SMALL_BUFFER, function, __LINE__, 0, "no source");
  if (destinationStride < GetBytesPerLine(destinationComponents, destinationBits, w))
    Fail(ERR_SMALL_BUFFER, function, __LINE__, destinationStride, "destination stride below the row");
  // The last row counts with its full stride too, even if its samples end earlier.
  if (destinationCapacity < std::uint64_t{h} * destinationStride)
    Fail(ERR_SMALL_BUFFER, function, __LINE__, static_cast<std::int64_t>(destinationCapacity),
         "destination capacity below the rows");
  if (!destination) Fail(ERR_WRONG_PARAM, function, __LINE__, 0, "no destination");
}

// Shared body of the converters for 1, 3 and 4 components. A table that is already set is used as
// it is, without looking at the profiles, decode or ranges again, so the caller must pass an empty
// one whenever these, the bit depth or the output format change. The output is 8-bit, with rows
// packed at w * outComponents bytes and no padding.
void ConvertByTable(std::uint32_t n, std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                    std::uint32_t y0, std::uint32_t h, const std::vector<double>& decode,
                    const std::vector<double>& ranges, std::uint32_t bits, std::uint32_t sourceStride,
                    const unsigned char* source, std::int32_t outputFormat, unsigned char* output,
                    std::uint64_t outputCapacity, Profile sourceProfile, Profile targetProfile,
                    const std::vector<double>& outputRanges, SampleTable& table, TransformSource* transforms) {
  const std::uint32_t outComponents =
      outputFormat == kFormatGray ? 1 : outputFormat == kFormatRGB ? 3 : outputFormat == kFormatCMYK ? 4 : 0;
  if (outComponents == 0) Fail(ERR_WRONG_PARAM, kByTable, __LINE__, outputFormat, "output format");
  // The 8-bit bound keeps the table at 256 entries or fewer: one component may have up to 8 bits,
  // three or four components 1 or 2 bits each.
  if (!IsDepth(bits) || n * bits > 8) Fail(ERR_WRONG_PARAM, kByTable, __LINE__, bits, "more than 256 combinations");
  CheckRectangle(kByTable, width, height, x0, w, y0, h, n, bits, sourceStride, source, outComponents, 8,
                 w * outComponents, output, outputCapacity);
  const std::uint32_t combinations = 1u << (n * bits);
  if (!table) {
    // Every combination, first component slowest, as 8-bit samples.
    std::vector<unsigned char> bytes(std::size_t{combinations} * n);
    for (std::uint32_t c = 0; c < combinations; ++c)
      for (std::uint32_t k = 0; k < n; ++k) {
        // The first component sits in the highest bits of c: with n = 3 and 2 bits, c = 27 (binary
        // 011011) splits into 1, 2 and 3. The pixel loop below must build its index in the same
        // order.
        const std::uint32_t v = (c >> ((n - 1 - k) * bits)) & MaxOf(bits);
        // The division is exact, as 1, 3, 15 and 255 all divide 255: 2-bit samples 1, 2, 3 become
        // 85, 170, 255. Decoding them at 8 bits therefore stands for the same fractions as at the
        // source depth.
        bytes[std::size_t{c} * n + k] = static_cast<unsigned char>(v * 255 / MaxOf(bits));
      }
    std::vector<double> in(std::size_t{combinations} * n);
    SamplesIntToDouble(combinations, bytes.data(), 0, combinations, n, decode, ranges, 8, 0, in.data(), in.size());
    std::vector<double> out(std::size_t{combinations} * outComponents);
    GetColors(sourceProfile, targetProfile, combinations, in.data(), out.data(), transforms);
    SampleTable filled(new unsigned char[std::size_t{combinations} * outComponents]);
    SamplesDoubleToInt(combinations, outComponents, outputRanges, out.data(), 8, 0, filled.get(),
                       std::uint64_t{combinations} * outComponents);
    // Stored last, so that an exception during the conversion leaves the caller's table empty and
    // a later call builds it anew.
    table = filled;
  }
  std::vector<unsigned char> samples(std::size_t{w} * n);
  for (std::uint32_t r = 0; r < h; ++r) {
    // Unpacks one row to a byte per sample with the values unscaled, since they serve as index
    // digits. The source depth is at most 8 here, so nothing is clamped.
    SamplesIntExactlyToInt8(width, height, x0, w, y0 + r, 1, n, bits, sourceStride, source, 8,
                            static_cast<std::uint32_t>(samples.size()), samples.data(), samples.size());
    unsigned char* out = output + std::uint64_t{r} * w * outComponents;
    for (std::uint32_t p = 0; p < w; ++p) {
      std::uint32_t index = 0;
      // Reverses the split used to fill the table: 2-bit samples 1, 2, 3 give ((1 << 2 | 2) << 2)
      // | 3 = 27.
      for (std::uint32_t k = 0; k < n; ++k) index = (index << bits) | samples[std::size_t{p} * n + k];
      // A copy of one to four bytes: a call of memcpy would cost more than the bytes.
      const unsigned char* entry = table.get() + std::size_t{index} * outComponents;
      unsigned char* pixel = out + std::size_t{p} * outComponents;
      for (std::uint32_t k = 0; k < outComponents; ++k) pixel[k] = entry[k];
    }
  }
}

}  // namespace

std::uint32_t GetBytesPerLine(std::uint32_t components, std::uint32_t bitsPerComponent, std::uint32_t width) {
  // The product of three 32-bit numbers can need 96 bits, so it is formed in 128 and checked
  // before narrowing. Rows round up to whole bytes: 3 components of 4 bits over 5 pixels are 60
  // bits, thus 8 bytes.
  const unsigned __int128 bits = static_cast<unsigned __int128>(components) * bitsPerComponent * width;
  const unsigned __int128 bytes = (bits + 7) / 8;
  if (bytes > Limits::kMaxBytesPerLine)
    throw Error(ERR_WRONG_PARAM, kGetBytesPerLine, __LINE__, 0,
                "row of more than Limits::kMaxBytesPerLine (" + std::to_string(Limits::kMaxBytesPerLine) + ") bytes");
  return static_cast<std::uint32_t>(bytes);
}

void SamplesIntToDouble(std::uint32_t width, const unsigned char* row, std::uint32_t x0, std::uint32_t count,
                        std::uint32_t components, const std::vector<double>& decode,
                        const std::vector<double>& ranges, std::uint32_t bitsPerComponent, std::uint32_t rowBytes,
                        double* output, std::uint64_t outputCapacity) {
  if (width == 0) Fail(ERR_WRONG_PARAM, kIntToDouble, __LINE__, 0, "width 0");
  if (components == 0) Fail(ERR_WRONG_PARAM, kIntToDouble, __LINE__, 0, "no components");
  if (!decode.empty() && decode.size() != 2 * std::size_t{components})
    Fail(ERR_WRONG_PARAM, kIntToDouble, __LINE__, static_cast<std::int64_t>(decode.size()), "decode size");
  if (!ranges.empty() && ranges.size() != 2 * std::size_t{components})
    Fail(ERR_WRONG_PARAM, kIntToDouble, __LINE__, static_cast<std::int64_t>(ranges.size()), "range size");
  if (!IsDepth(bitsPerComponent)) Fail(ERR_WRONG_PARAM, kIntToDouble, __LINE__, bitsPerComponent, "depth");
  if (!row || !output) Fail(ERR_WRONG_PARAM, kIntToDouble, __LINE__, 0, "no row or output");
  if (count == 0 || std::uint64_t{x0} + count > width) Fail(ERR_SMALL_BUFFER, kIntToDouble, __LINE__, count, "columns");
  if (rowBytes != 0 && rowBytes < GetBytesPerLine(components, bitsPerComponent, width))
    Fail(ERR_SMALL_BUFFER, kIntToDouble, __LINE__, rowBytes, "row bytes");
  const std::uint64_t values = std::uint64_t{count} * components;
  if (outputCapacity < values)
    Fail(ERR_SMALL_BUFFER, kIntToDouble, __LINE__, static_cast<std::int64_t>(outputCapacity), "output capacity");
  const double max = MaxOf(bitsPerComponent);
  std::vector<double> scale(components);
  // The division is done once per component. With a decode pair of 0 and 100 at 8 bits, sample 51
  // becomes 51 * 100 / 255 = 20.
  if (!decode.empty())
    for (std::uint32_t i = 0; i < components; ++i) scale[i] = (decode[2 * i + 1] - decode[2 * i]) / max;
  const std::uint64_t first = std::uint64_t{x0} * components;
  for (std::uint64_t v = 0; v < values; ++v) {
    const std::uint32_t i = static_cast<std::uint32_t>(v % components);
    const double raw = ReadSample(row, first + v, bitsPerComponent);
    double value = decode.empty() ? raw / max : raw * scale[i] + decode[2 * i];
    // Clipping follows decoding, because the ranges are in decoded units, not in raw samples.
    if (!ranges.empty()) value = Clip(value, ranges[2 * i], ranges[2 * i + 1]);
    output[v] = value;
  }
}

// Packs count pixels as one continuous row, padded at its end only. Without outputRanges the input
// is taken as 0..1; with them each component's range is stretched over the full sample scale.
void SamplesDoubleToInt(std::uint32_t count, std::uint32_t components, const std::vector<double>& outputRanges,
                        const double* input, std::uint32_t bitsPerComponent, std::uint32_t rowBytes,
                        unsigned char* destination, std::uint64_t destinationCapacity) {
  if (count == 0) Fail(ERR_WRONG_PARAM, kDoubleToInt, __LINE__, 0, "count 0");
  if (components == 0) Fail(ERR_WRONG_PARAM, kDoubleToInt, __LINE__, 0, "no components");
  if (!outputRanges.empty() && outputRanges.size() != 2 * std::size_t{components})
    Fail(ERR_WRONG_PARAM, kDoubleToInt, __LINE__, static_cast<std::int64_t>(outputRanges.size()), "range size");
  if (!input) Fail(ERR_WRONG_PARAM, kDoubleToInt, __LINE__, 0, "no input");
  if (!IsDepth(bitsPerComponent)) Fail(ERR_WRONG_PARAM, kDoubleToInt, __LINE__, bitsPerComponent, "depth");
  if (!destination) Fail(ERR_WRONG_PARAM, kDoubleToInt, __LINE__, 0, "no destination");
  const std::uint32_t bytes = GetBytesPerLine(components, bitsPerComponent, count);
  if (rowBytes != 0 && rowBytes < bytes) Fail(ERR_SMALL_BUFFER, kDoubleToInt, __LINE__, rowBytes, "row bytes");
  if (destinationCapacity < bytes)
    Fail(ERR_SMALL_BUFFER, kDoubleToInt, __LINE__, static_cast<std::int64_t>(destinationCapacity), "capacity");
  const std::uint32_t max = MaxOf(bitsPerComponent);
  // Steps per unit of each range: -128..127 at 8 bits gives 255 / 255 = 1, so the value -28
  // becomes sample 100.
  std::vector<double> factor(components);
  if (!outputRanges.empty())
    for (std::uint32_t i = 0; i < components; ++i)
      factor[i] = max / (outputRanges[2 * i + 1] - outputRanges[2 * i]);
  const std::uint64_t values = std::uint64_t{count} * components;
  for (std::uint64_t v = 0; v < values; ++v) {
    const std::uint32_t i = static_cast<std::uint32_t>(v % components);
    double scaled = outputRanges.empty() ? Clip(input[v], 0.0, 1.0) * max
                                         : (input[v] - outputRanges[2 * i]) * factor[i];
    // Rounds halves up: 0.5 at 8 bits is 127.5 and becomes 128.
    scaled = std::floor(scaled + 0.5);
    // Out-of-range and NaN values are kept inside the sample's width.
    const std::uint32_t sample = !(scaled > 0) ? 0 : scaled >= max ? max : static_cast<std::uint32_t>(scaled);
    WriteSample(destination, v, bitsPerComponent, sample);
  }
}

// Changes the depth of a rectangle, rescaling so that zero stays zero and the source maximum
// becomes the destination maximum, unless a decode array maps them elsewhere. Source and
// destination have the same number of components.
void SamplesIntToInt(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                     std::uint32_t y0, std::uint32_t h, std::uint32_t components, const std::vector<double>& decode,
                     std::uint32_t sourceBits, std::uint32_t sourceStride, const unsigned char* source,
                     std::uint32_t destinationBits, std::uint32_t destinationStride, unsigned char* destination,
                     std::uint64_t destinationCapacity) {
  CheckRectangle(kIntToInt, width, height, x0, w, y0, h, components, sourceBits, sourceStride, source, components,
                 destinationBits, destinationStride, destination, destinationCapacity);
  if (!decode.empty() && decode.size() != 2 * std::size_t{components})
    Fail(ERR_WRONG_PARAM, kIntToInt, __LINE__, static_cast<std::int64_t>(decode.size()), "decode size");
  // 64 bits are needed because 2 * raw * md below can pass 32 bits when both depths are 16.
  const std::uint64_t ms = MaxOf(sourceBits), md = MaxOf(destinationBits);
  const std::uint64_t values = std::uint64_t{w} * components;
  const std::uint64_t first = std::uint64_t{x0} * components;
  for (std::uint32_t r = 0; r < h; ++r) {
    // y0 shifts the source alone; the destination begins with the first chosen row.
    const unsigned char* in = source + std::uint64_t{y0 + r} * sourceStride;
    unsigned char* out = destination + std::uint64_t{r} * destinationStride;
    // Without decoding, a full-width row of equal depth is already in its final form, so its bytes
    // are copied, padding bits included. Narrower rectangles can start mid-byte and go sample by
    // sample.
    if (decode.empty() && sourceBits == destinationBits && w == width) {
      std::memcpy(out, in, GetBytesPerLine(components, sourceBits, width));
      continue;
    }
    for (std::uint64_t v = 0; v < values; ++v) {
      const std::uint64_t raw = ReadSample(in, first + v, sourceBits);
      std::uint32_t sample = 0;
      if (!decode.empty()) {
        const std::uint32_t i = static_cast<std::uint32_t>(v % components);
        const double value = decode[2 * i] + static_cast<double>(raw) * (decode[2 * i + 1] - decode[2 * i]) / ms;
        // Decoded values are taken as fractions of the destination maximum, and NaN fails the
        // first test and becomes 0. With an inverting pair of 1 and 0 at 8 bits, sample 51 decodes
        // to 0.8 and is written as 204.
        const double clipped = value >= 0 ? (value <= 1 ? value : 1.0) : 0.0;
        sample = static_cast<std::uint32_t>(std::floor(clipped * static_cast<double>(md) + 0.5));
      } else if (sourceBits < destinationBits) {
        // Widening needs no rounding, since each smaller maximum divides the larger ones: 2 to 8
        // bits multiplies by 85, 8 to 16 bits by 257.
        sample = static_cast<std::uint32_t>(raw * md / ms);
      } else {
        // Adding half the divisor rounds to nearest in integers: 8-bit 200 to 4 bits is (6000 +
        // 255) / 510 = 12. With equal depths the sample comes out unchanged.
        sample = static_cast<std::uint32_t>((2 * raw * md + ms) / (2 * ms));
      }
      WriteSample(out, v, destinationBits, sample);
    }
  }
}

// Carries sample values over without rescaling, as palette indexes or table digits need: a 4-bit 7
// stays 7 at 8 bits. Values too large for the destination become its maximum, so a 16-bit 300 is
// written as 255.
void SamplesIntExactlyToInt8(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                             std::uint32_t y0, std::uint32_t h, std::uint32_t components, std::uint32_t sourceBits,
                             std::uint32_t sourceStride, const unsigned char* source, std::uint32_t destinationBits,
                             std::uint32_t destinationStride, unsigned char* destination,
                             std::uint64_t destinationCapacity) {
  CheckRectangle(kExactly, width, height, x0, w, y0, h, components, sourceBits, sourceStride, source, components,
                 destinationBits, destinationStride, destination, destinationCapacity);
  const std::uint64_t values = std::uint64_t{w} * components;
  const std::uint64_t first = std::uint64_t{x0} * components;
  const std::uint32_t limit = MaxOf(destinationBits);
  for (std::uint32_t r = 0; r < h; ++r) {
    const unsigned char* in = source + std::uint64_t{y0 + r} * sourceStride;
    unsigned char* out = destination + std::uint64_t{r} * destinationStride;
    if (sourceBits == destinationBits && w == width) {
      std::memcpy(out, in, GetBytesPerLine(components, sourceBits, width));
      continue;
    }
    for (std::uint64_t v = 0; v < values; ++v) {
      const std::uint32_t raw = ReadSample(in, first + v, sourceBits);
      WriteSample(out, v, destinationBits, raw > limit ? limit : raw);
    }
  }
}

// Replaces each index by its table entry. Entries are copied as bytes, so a 16-bit table must
// already hold its samples high byte first, as ReadSample expects them. The table has no length
// argument; the caller must provide entries for the indexes up to hival.
void SamplesIndexToInt(std::uint32_t sourceStride, std::uint32_t height, std::uint32_t width, std::uint32_t x0,
                       std::uint32_t w, std::uint32_t y0, std::uint32_t h, std::uint32_t indexBits,
                       const unsigned char* source, const unsigned char* table, std::uint32_t hival,
                       std::uint32_t tableBits, std::uint32_t tableComponents, std::uint32_t destinationStride,
                       unsigned char* destination, std::uint64_t destinationCapacity) {
  // Stricter than the shared depth check, which would let 16-bit indexes through.
  if (indexBits != 1 && indexBits != 2 && indexBits != 4 && indexBits != 8)
    Fail(ERR_SMALL_BUFFER, kIndexToInt, __LINE__, indexBits, "index depth");
  if (!table) Fail(ERR_SMALL_BUFFER, kIndexToInt, __LINE__, 0, "no table");
  if (tableBits != 8 && tableBits != 16)
    Fail(ERR_SMALL_BUFFER, kIndexToInt, __LINE__, tableBits, "table depth other than 8 or 16");
  if (tableComponents == 0) Fail(ERR_SMALL_BUFFER, kIndexToInt, __LINE__, 0, "no table components");
  // The source counts as one component per pixel, the index, while the destination is measured in
  // table components.
  CheckRectangle(kIndexToInt, width, height, x0, w, y0, h, 1, indexBits, sourceStride, source, tableComponents,
                 tableBits, destinationStride, destination, destinationCapacity);
  // Three components of 16 bits make entries of 6 bytes, so pixels and entries start on byte
  // boundaries.
  const std::size_t entryBytes = std::size_t{tableComponents} * (tableBits / 8);
  for (std::uint32_t r = 0; r < h; ++r) {
    const unsigned char* in = source + std::uint64_t{y0 + r} * sourceStride;
    unsigned char* out = destination + std::uint64_t{r} * destinationStride;
    for (std::uint32_t p = 0; p < w; ++p) {
      std::uint32_t index = ReadSample(in, std::uint64_t{x0} + p, indexBits);
      // An index past the end takes the last entry: with hival 9, a 4-bit index 13 reads entry 9.
      if (index > hival) index = hival;
      std::memcpy(out + std::size_t{p} * entryBytes, table + std::size_t{index} * entryBytes, entryBytes);
    }
  }
}

// One component of 1, 2, 4 or 8 bits, giving a table of 2 to 256 entries.
void ConvertSamplesByTable1(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                            std::uint32_t y0, std::uint32_t h, const std::vector<double>& decode,
                            const std::vector<double>& ranges, std::uint32_t bitsPerComponent,
                            std::uint32_t sourceStride, const unsigned char* source, std::int32_t outputFormat,
                            unsigned char* output, std::uint64_t outputCapacity, Profile sourceProfile,
                            Profile targetProfile, const std::vector<double>& outputRanges, SampleTable& table,
                            TransformSource* transforms) {
  ConvertByTable(1, width, height, x0, w, y0, h, decode, ranges, bitsPerComponent, sourceStride, source,
                 outputFormat, output, outputCapacity, sourceProfile, targetProfile, outputRanges, table,
                 transforms);
}

// Three components of 1 or 2 bits, giving 8 or 64 entries; 4 bits would need 12 index bits and is
// refused.
void ConvertSamplesByTable3(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                            std::uint32_t y0, std::uint32_t h, const std::vector<double>& decode,
                            const std::vector<double>& ranges, std::uint32_t bitsPerComponent,
                            std::uint32_t sourceStride, const unsigned char* source, std::int32_t outputFormat,
                            unsigned char* output, std::uint64_t outputCapacity, Profile sourceProfile,
                            Profile targetProfile, const std::vector<double>& outputRanges, SampleTable& table,
                            TransformSource* transforms) {
  ConvertByTable(3, width, height, x0, w, y0, h, decode, ranges, bitsPerComponent, sourceStride, source,
                 outputFormat, output, outputCapacity, sourceProfile, targetProfile, outputRanges, table,
                 transforms);
}

// Four components of 1 or 2 bits, giving 16 or 256 entries, the largest size the shared body
// accepts.
void ConvertSamplesByTable4(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                            std::uint32_t y0, std::uint32_t h, const std::vector<double>& decode,
                            const std::vector<double>& ranges, std::uint32_t bitsPerComponent,
                            std::uint32_t sourceStride, const unsigned char* source, std::int32_t outputFormat,
                            unsigned char* output, std::uint64_t outputCapacity, Profile sourceProfile,
                            Profile targetProfile, const std::vector<double>& outputRanges, SampleTable& table,
                            TransformSource* transforms) {
  ConvertByTable(4, width, height, x0, w, y0, h, decode, ranges, bitsPerComponent, sourceStride, source,
                 outputFormat, output, outputCapacity, sourceProfile, targetProfile, outputRanges, table,
                 transforms);
}

}  // namespace Velmora::Mosk::DAL
