/*
 * Turns rows of differences back into samples once the data is decompressed. PredictorDecode reads
 * and checks the parameters, then hands the bytes to one of two in-place routines: the TIFF one
 * keeps the length, the PNG one drops a tag byte per row and so shortens the data. Both derive the
 * row length through CheckPredictorParameters again, so a direct caller gets the same checks.
 */
#include "pdf/cos/filters/predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pdf/cos/decodebuffer.h"
#include "pdf/cos/filters/filter.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kName = "Velmora::Mosk::COS::Filter::PredictorDecode";

[[noreturn]] void Corrupted(int line) { throw Error(ERR_PDF_STREAM_CORRUPTED, kName, line); }

// Sample `index` of a row of `bits`-bit samples packed most significant bit first.
unsigned GetSample(const std::uint8_t* row, std::uint64_t index, unsigned bits) {
  const std::uint64_t bit = index * bits;
  // Works for 1, 2, 4 and 8 bits, where a sample never crosses a byte. With 4 bits, index 1 starts
  // at bit 4, giving shift 0, the low half of the byte.
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

void SetSample(std::uint8_t* row, std::uint64_t index, unsigned bits, unsigned value) {
  const std::uint64_t bit = index * bits;
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  const unsigned mask = ((1u << bits) - 1) << shift;
  // The mask drops carries, so a sum wraps within its own sample and leaves the neighbours alone:
  // with 4 bits, 9 + 10 = 19 is stored as 3.
  row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// Returns the neighbour nearest to left + above - upperLeft. For 10, 20 and 12 the estimate is 18,
// the distances are 8, 2 and 6, and above wins. Ties go to left, then above; PNG encoders rely on
// that order.
std::uint8_t Paeth(int left, int above, int upperLeft) {
  const int estimate = left + above - upperLeft;
  const int pa = std::abs(estimate - left);
  const int pb = std::abs(estimate - above);
  const int pc = std::abs(estimate - upperLeft);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(left);
  if (pb <= pc) return static_cast<std::uint8_t>(above);
  return static_cast<std::uint8_t>(upperLeft);
}

// Decodes one row in place. The loops must run upwards, because row[i - bpp] has to be decoded
// already when it is added; `above` must hold n decoded bytes.
void UndoPngRow(int tag, std::uint8_t* row, const std::uint8_t* above, std::uint64_t n, std::uint64_t bpp) {
  switch (tag) {
    case 0:
      break;
    case 1:
      for (std::uint64_t i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::uint64_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      break;
    case 3:
      for (std::uint64_t i = 0; i < n; ++i) {
        const unsigned left = i < bpp ? 0 : row[i - bpp];
        // The sum is taken in unsigned before halving, so 200 + 100 gives 150 instead of wrapping
        // at 256 first.
        row[i] = static_cast<std::uint8_t>(row[i] + (left + above[i]) / 2);
      }
      break;
    case 4:
      for (std::uint64_t i = 0; i < n; ++i) {
        const int left = i < bpp ? 0 : row[i - bpp];
        const int upperLeft = i < bpp ? 0 : above[i - bpp];
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, above[i], upperLeft));
      }
      break;
  }
}

}  // namespace

namespace Codec {

std::uint64_t CheckPredictorParameters(const PredictorParameters& p) {
  if (p.predictor != 2 && (p.predictor < 10 || p.predictor > 15)) Corrupted(__LINE__);
  if (p.colors < 1) Corrupted(__LINE__);
  if (p.bitsPerComponent != 1 && p.bitsPerComponent != 2 && p.bitsPerComponent != 4 &&
      p.bitsPerComponent != 8 && p.bitsPerComponent != 16) {
    Corrupted(__LINE__);
  }
  // A negative column count has no meaning; it would turn the row length negative.
  if (p.columns < 1) Corrupted(__LINE__);
  std::uint64_t bits = 0;
  // Both products and the rounding below are checked, since a wrapped row length would be too
  // small for the sample loops. Three colours, 5 columns and 4 bits make 60 bits, so 8 bytes.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(p.columns), static_cast<std::uint64_t>(p.colors),
                             &bits) ||
      __builtin_mul_overflow(bits, static_cast<std::uint64_t>(p.bitsPerComponent), &bits) ||
      bits > UINT64_MAX - 7) {
    Corrupted(__LINE__);
  }
  return (bits + 7) / 8;
}

void UndoTiffPredictor(std::uint8_t* data, std::uint64_t length, const PredictorParameters& p) {
  const std::uint64_t rowBytes = CheckPredictorParameters(p);
  const std::uint64_t colors = static_cast<std::uint64_t>(p.colors);
  const std::uint64_t samples = static_cast<std::uint64_t>(p.columns) * colors;
  const unsigned bits = static_cast<unsigned>(p.bitsPerComponent);
  // rowStart never passes length, so the subtraction cannot wrap, and rowBytes is at least 1, so
  // the loop advances.
  for (std::uint64_t rowStart = 0; length - rowStart >= rowBytes; rowStart += rowBytes) {
    std::uint8_t* row = data + rowStart;
    if (bits == 8) {
      for (std::uint64_t i = colors; i < rowBytes; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - colors]);
    } else if (bits == 16) {
      // Big-endian 16-bit components, added as whole components.
      for (std::uint64_t i = colors; i < samples; ++i) {
        const unsigned left = row[2 * (i - colors)] << 8 | row[2 * (i - colors) + 1];
        // The carry must cross from the low to the high byte: 0x01FF + 0x0002 gives 0x0201. A
        // carry out of 16 bits is dropped.
        const unsigned value = (row[2 * i] << 8 | row[2 * i + 1]) + left;
        row[2 * i] = static_cast<std::uint8_t>(value >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(value);
      }
    } else {
      // Counts samples, not bytes, so padding bits at the end of a row stay untouched.
      for (std::uint64_t i = colors; i < samples; ++i) {
        SetSample(row, i, bits, GetSample(row, i, bits) + GetSample(row, i - colors, bits));
      }
    }
  }
}

std::uint64_t UndoPngPredictor(std::uint8_t* data, std::uint64_t length, const PredictorParameters& p,
                               const std::uint8_t* zeroRow) {
  const std::uint64_t rowBytes = CheckPredictorParameters(p);
  // Distance in bytes to the matching byte of the pixel to the left, rounded up so that it is at
  // least 1: 3 colours of 8 bits give 3, one colour of 1 bit gives 1.
  const std::uint64_t bpp = (static_cast<std::uint64_t>(p.colors) * p.bitsPerComponent + 7) / 8;
  std::uint64_t in = 0;
  std::uint64_t out = 0;
  const std::uint8_t* above = zeroRow;
  while (in < length) {
    // The last row may be short. With rowBytes 4 and length 12, rows start at 0, 5 and 10, and the
    // last has 1 byte; a lone tag gives 0.
    const std::uint64_t n = std::min(rowBytes, length - in - 1);
    int tag = data[in];
    if (tag > 4) {
      if (p.predictor == 15) Corrupted(__LINE__);
      // A tag of 0 to 4 overrides the predictor; only a larger one falls back to it, so predictor
      // 12 means tag 2. Predictor 15 has no such row type.
      tag = static_cast<int>(p.predictor - 10);
    }
    std::uint8_t* row = data + out;
    // Source and target overlap: the output trails the input by one byte per tag read, so moving a
    // row down never touches input still to be read.
    std::memmove(row, data + in + 1, n);
    UndoPngRow(tag, row, above, n, bpp);
    above = row;
    in += n + 1;
    out += n;
  }
  return out;
}

}  // namespace Codec

void PredictorDecode(String& data, const DocPtr& document, const ObjectPtr& params) {
  if (!params) return;
  Codec::PredictorParameters p;
  p.predictor = ReadIntParameter(document, params, "Predictor", 1);
  if (p.predictor == 1) return;
  if (p.predictor != 2 && (p.predictor < 10 || p.predictor > 15)) Corrupted(__LINE__);
  p.colors = ReadIntParameter(document, params, "Colors", 1);
  p.bitsPerComponent = ReadIntParameter(document, params, "BitsPerComponent", 8);
  p.columns = ReadIntParameter(document, params, "Columns", 1);
  const std::uint64_t rowBytes = Codec::CheckPredictorParameters(p);
  auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
  if (p.predictor == 2) {
    Codec::UndoTiffPredictor(bytes, data.size(), p);
    return;
  }
  // The row above the first is zeros; no row can be longer than the data itself.
  const std::uint64_t zeroBytes = std::min<std::uint64_t>(rowBytes, data.size());
  // Capping the zero row by the data size keeps a huge "Columns" from forcing a huge allocation.
  DecodeBuffer borrow(zeroBytes);
  std::memset(reinterpret_cast<std::uint8_t*>(borrow.Data()), 0, zeroBytes);
  data.resize(Codec::UndoPngPredictor(bytes, data.size(), p, reinterpret_cast<std::uint8_t*>(borrow.Data())));
}

}  // namespace Velmora::Mosk::COS::Filter
