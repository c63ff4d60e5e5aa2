/*
 * Converts JPEG 2000 data to packed PDF image rows and back, using openjpeg on memory buffers.
 * Decoding checks the stream dictionary first, then the file type, the header and the sample
 * count, and only then lets openjpeg decode; the component planes are resampled to one size and
 * depth, packed row by row, and the dictionary is updated last. Both decode entry points share one
 * routine and differ in whether opacity goes to a separate mask and whether a smaller resolution
 * is asked for. Encoding runs the other way: it unpacks rows into planes, compresses them into a
 * growable sink and appends the sink's bytes to the filter output.
 */
#include "pdf/cos/filters/jpx.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/cos/filters/filter.h"
#include "pdf/cos/filters/imageentries.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kJpxDecodeName = "Velmora::Mosk::COS::Filter::JPXDecode";
constexpr const char* kJpxEncodeName = "Velmora::Mosk::COS::Filter::JPXEncode";

// Secondary codes of ERR_UNKNOWN records, saying which step failed.
constexpr std::int64_t kPaletteRefused = -35;
// Covers data that starts with neither known signature as well as a codec or stream that could not
// be created.
constexpr std::int64_t kOpenFailed = 1;
constexpr std::int64_t kHeaderFailed = 291;
// Also reported when openjpeg succeeds but leaves a component that cannot be sampled, or when the
// reduced size comes out as zero.
constexpr std::int64_t kDecodeFailed = 292;

// ---- byte streams for openjpeg ----

struct ReadSource {
  // Borrowed, not owned: the bytes must outlive the openjpeg stream that reads them.
  const std::uint8_t* data;
  std::uint64_t size;
  // Stays at or below `size` in all three callbacks, so `size - position` cannot wrap around.
  std::uint64_t position = 0;
};

// Copies up to `count` bytes and advances. At the end it returns -1 cast to the unsigned type,
// which is openjpeg's end-of-data signal; a short read before that is normal.
OPJ_SIZE_T SourceRead(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<ReadSource*>(user);
  if (s->position >= s->size) return static_cast<OPJ_SIZE_T>(-1);
  const std::uint64_t n = std::min<std::uint64_t>(count, s->size - s->position);
  std::memcpy(buffer, s->data + s->position, n);
  s->position += n;
  return static_cast<OPJ_SIZE_T>(n);  // the bytes actually there
}

// Moves forward by at most what is left: with 10 bytes remaining, a skip of 25 moves 10 and
// returns 10. Backward skips are refused, since repositioning goes through the seek callback.
OPJ_OFF_T SourceSkip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<ReadSource*>(user);
  if (count < 0) return -1;
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), s->size - s->position);
  s->position += n;
  return static_cast<OPJ_OFF_T>(n);
}

// A position equal to `size` is valid and makes the next read report the end; anything beyond
// fails and leaves the position as it was.
OPJ_BOOL SourceSeek(OPJ_OFF_T position, void* user) {
  auto* s = static_cast<ReadSource*>(user);
  if (position < 0 || static_cast<std::uint64_t>(position) > s->size) return OPJ_FALSE;
  s->position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}

// Growable, repositionable output for the encoder. `position` may lie past the end of `bytes`
// after a skip or seek, and the buffer grows only when something is written there. `position`
// never exceeds `limit`, which the subtractions in the callbacks depend on.
struct WriteSink {
  String bytes;
  std::uint64_t position = 0;
  std::uint64_t limit = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<WriteSink*>(user);
  // Compares by subtraction because `position + count` could overflow for a huge count. Going over
  // the limit is reported as a write error, which makes the encode fail.
  if (s->position > s->limit || count > s->limit - s->position) return static_cast<OPJ_SIZE_T>(-1);
  try {
    // Grows only when the write reaches past the current end, so a write after seeking back
    // overwrites bytes in place and keeps what follows them.
    if (s->bytes.size() < s->position + count) s->bytes.resize(s->position + count);
  } catch (...) {
    // An exception must not travel through openjpeg's C frames, so a failed allocation becomes an
    // ordinary write error.
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(s->bytes.data() + s->position, buffer, count);
  s->position += count;
  return count;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<WriteSink*>(user);
  if (count < 0 || static_cast<std::uint64_t>(count) > s->limit - s->position) return -1;
  s->position += static_cast<std::uint64_t>(count);
  return count;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T position, void* user) {
  auto* s = static_cast<WriteSink*>(user);
  if (position < 0 || static_cast<std::uint64_t>(position) > s->limit) return OPJ_FALSE;
  s->position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}

// Swallows codec messages; failures are detected from openjpeg's return values instead.
void Quiet(const char*, void*) {}

// Codec, stream and image of one call, released on every way out.
struct Handles {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  Handles() = default;
  // Copying is forbidden because two copies would destroy the same openjpeg objects twice.
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  // Pointers stay null until their object is created, so a throw halfway through the setup
  // releases just what exists.
  ~Handles() {
    if (image != nullptr) opj_image_destroy(image);
    if (stream != nullptr) opj_stream_destroy(stream);
    if (codec != nullptr) opj_destroy_codec(codec);
  }
  // Needs a non-null codec, so callers check creation first; they call it before any setup so that
  // header messages are covered too.
  void Silence() {
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
  }
};

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Walks the boxes in [begin, end) and calls `visit(type, contentBegin, contentEnd)`.
template <class Visit>
void ForEachBox(const std::uint8_t* begin, const std::uint8_t* end, Visit visit) {
  // A box starts with a 4-byte big-endian length, which counts the header itself, and a 4-byte
  // type. Fewer than 8 remaining bytes cannot hold a header and end the walk.
  while (end - begin >= 8) {
    std::uint64_t length = Be32(begin);
    const std::uint32_t type = Be32(begin + 4);
    std::uint64_t header = 8;
    // Length 1 means that the real length follows as 64 bits, making the header 16 bytes; length 0
    // means that the box runs to the end of the enclosing range.
    if (length == 1) {
      if (end - begin < 16) return;
      length = (std::uint64_t{Be32(begin + 8)} << 32) | Be32(begin + 12);
      header = 16;
    } else if (length == 0) {
      length = static_cast<std::uint64_t>(end - begin);
    }
    // Stops quietly at a box that is shorter than its own header or overruns the range. This keeps
    // `visit` within bounds and guarantees that `begin` moves forward, so the loop ends.
    if (length < header || length > static_cast<std::uint64_t>(end - begin)) return;
    visit(type, begin + header, begin + length);
    begin += length;
  }
}

bool HasPalette(const std::uint8_t* data, std::uint64_t size) {
  constexpr std::uint32_t kJp2Header = 0x6A703268;  // "jp2h"
  constexpr std::uint32_t kPalette = 0x70636C72;    // "pclr"
  bool found = false;
  // Looks for the palette only directly inside a header box, by walking that box's content as a
  // nested list; the same type elsewhere in the file does not count.
  ForEachBox(data, data + size, [&](std::uint32_t type, const std::uint8_t* b, const std::uint8_t* e) {
    if (type != kJp2Header) return;
    ForEachBox(b, e, [&](std::uint32_t inner, const std::uint8_t*, const std::uint8_t*) {
      if (inner == kPalette) found = true;
    });
  });
  return found;
}

// Picks a sample depth that PDF images can have: 1, 2, 4, 8 and 16 are kept, other depths go up to
// 8 or 16 (3 gives 8, 12 gives 16), and anything above 16 is brought down to 16.
int OutputBits(std::uint32_t precision) {
  if (precision == 1 || precision == 2 || precision == 4 || precision == 8 || precision == 16) {
    return static_cast<int>(precision);
  }
  return precision < 8 ? 8 : 16;
}

// Packs samples of `bits` bits (1, 2, 4, 8 or 16) into rows.
class RowPacker {
 public:
  // The caller provides a row large enough for all samples; nothing here checks the bounds.
  RowPacker(std::uint8_t* row, int bits) : p_(row), bits_(bits) {}
  void Put(std::uint32_t v) {
    if (bits_ == 16) {
      *p_++ = static_cast<std::uint8_t>(v >> 8);
      *p_++ = static_cast<std::uint8_t>(v);
    } else if (bits_ == 8) {
      *p_++ = static_cast<std::uint8_t>(v);
    } else {
      // `v` must fit in `bits_`, or it would spill into the samples before it. As 1, 2 and 4 all
      // divide 8, `used_` reaches exactly 8 and no sample straddles two bytes.
      acc_ = (acc_ << bits_) | v;
      used_ += bits_;
      if (used_ == 8) Flush();
    }
  }
  // Must be called after the last sample of a row, or a partly filled byte is lost. It pads on the
  // right with zero bits: the 2-bit samples 1, 2, 3 give 01101100, which is 0x6C.
  void End() {
    if (used_ != 0) {
      acc_ <<= (8 - used_);
      Flush();
    }
  }

 private:
  void Flush() {
    *p_++ = static_cast<std::uint8_t>(acc_);
    acc_ = 0;
    used_ = 0;
  }
  std::uint8_t* p_;
  int bits_;
  std::uint32_t acc_ = 0;
  int used_ = 0;
};

// The value of component `c` at pixel (x, y), unsigned, at `bits` bits.
std::uint32_t Sample(const opj_image_comp_t& c, std::uint64_t x, std::uint64_t y, std::uint64_t width,
                     std::uint64_t height, int bits) {
  // Maps the output pixel to a component that may have fewer samples than the image: for a plane 4
  // wide in an image 8 wide, x = 5 reads column 5 * 4 / 8 = 2. Samples are repeated, not
  // interpolated.
  const std::uint64_t cx = std::min<std::uint64_t>(x * c.w / width, c.w - 1);
  const std::uint64_t cy = std::min<std::uint64_t>(y * c.h / height, c.h - 1);
  std::int64_t v = c.data[cy * c.w + cx];
  // Shifts signed samples into the unsigned range: at 8 bits, -128 becomes 0 and 127 becomes 255.
  if (c.sgnd) v += std::int64_t{1} << (c.prec - 1);
  const std::int64_t inMax = (std::int64_t{1} << c.prec) - 1;
  v = std::clamp<std::int64_t>(v, 0, inMax);
  if (static_cast<int>(c.prec) == bits) return static_cast<std::uint32_t>(v);
  const std::int64_t outMax = (std::int64_t{1} << bits) - 1;
  // Rescales with rounding so that the full range maps to the full range. From 5 to 8 bits, 16
  // becomes (16 * 255 + 15) / 31 = 132 and 31 becomes 255. The caller has limited `prec` to 1..31,
  // so the divisor is not zero and the product fits in 64 bits.
  return static_cast<std::uint32_t>((v * outMax + inMax / 2) / inMax);
}

// JPXDecode, decoding at 1/2^`reduce` of the size (openjpeg's resolution levels): `reduce`
// comes down to what the code stream's main header offers, `width` and `height` receive
// the size of the samples.
void DecodeJpx(const DocPtr& document, const ObjectPtr& stream, String& data, String* alpha,
               std::uint32_t& reduce, std::uint32_t& outWidth, std::uint32_t& outHeight) {
  const ImageEntryRules rules{ERR_IMG_UNRECOGNIZED_FORMAT, ERR_PDF_SYNTAX, ERR_IMG_UNRECOGNIZED_FORMAT};
  const ImageEntries entries = ReadImageEntries(kJpxDecodeName, stream, document, rules);
  // Kept as a reference because the colour space and depth found by decoding are written back into
  // it at the end.
  Dictionary& dict = stream->GetDictionary();
  std::int64_t smaskInData = 0;
  if (const ObjectPtr s = document.Resolve(dict.Get("SMaskInData"))) {
    if (!s->IsNumber()) throw Error(ERR_NOT_IMPLEMENTED, kJpxDecodeName, __LINE__);
    smaskInData = s->ToInt();
    if (smaskInData < 0 || smaskInData > 2)
      throw Error(ERR_IMG_UNRECOGNIZED_FORMAT, kJpxDecodeName, __LINE__);
    // Opacity may come from the JPEG 2000 data or from a separate mask, so a nonzero value
    // together with an SMask entry is rejected.
    if (smaskInData != 0 && dict.Contains("SMask"))
      throw Error(ERR_PDF_OBJECT_DAMAGED, kJpxDecodeName, __LINE__);
  }
  CheckPixelCount(kJpxDecodeName, entries.width, entries.height);

  const auto* input = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::uint64_t size = data.size();
  OPJ_CODEC_FORMAT format;
  static constexpr std::uint8_t kJp2Signature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
  // The type is judged from the leading bytes: the 12-byte JP2 signature box, or the marker FF 4F
  // that opens a bare code stream. Only the JP2 form has boxes, so only it is searched for a
  // palette.
  if (size >= sizeof kJp2Signature && std::memcmp(input, kJp2Signature, sizeof kJp2Signature) == 0) {
    format = OPJ_CODEC_JP2;
    if (HasPalette(input, size)) throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kPaletteRefused);
  } else if (size >= 2 && input[0] == 0xFF && input[1] == 0x4F) {
    format = OPJ_CODEC_J2K;
  } else {
    throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kOpenFailed);
  }

  // Filled in by the lambda below and read again after it, when the mask and the dictionary are
  // settled.
  int colourComponents = 0, bits = 0;
  std::uint32_t alphaIndex = 0;
  bool haveAlpha = false;
  RunFilter(kJpxDecodeName, data, 0, [&](const std::uint8_t*, std::uint64_t, OutputBuffer& out) {
    ReadSource source{input, size};
    Handles h;
    h.codec = opj_create_decompress(format);
    h.stream = opj_stream_create(1 << 16, OPJ_TRUE);
    if (h.codec == nullptr || h.stream == nullptr)
      throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kOpenFailed);
    h.Silence();
    opj_stream_set_read_function(h.stream, SourceRead);
    opj_stream_set_skip_function(h.stream, SourceSkip);
    opj_stream_set_seek_function(h.stream, SourceSeek);
    // No release function is given because `source` lives on this stack frame and is not
    // openjpeg's to free.
    opj_stream_set_user_data(h.stream, &source, nullptr);
    opj_stream_set_user_data_length(h.stream, size);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(h.codec, &parameters) || !opj_read_header(h.stream, h.codec, &h.image) ||
        h.image == nullptr || h.image->numcomps == 0) {
      throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kHeaderFailed);
    }
    // openjpeg refuses a level that some component's default coding does not have.
    while (reduce > 0 && !opj_set_decoded_resolution_factor(h.codec, reduce)) --reduce;
    const opj_image_t& header = *h.image;
    // The image area must be non-empty and match the dictionary's size exactly. The order matters:
    // the subtractions are unsigned and make sense only once x1 > x0 and y1 > y0 are known.
    if (header.x1 <= header.x0 || header.y1 <= header.y0 || header.x1 - header.x0 != entries.width ||
        header.y1 - header.y0 != entries.height) {
      throw Error(ERR_PDF_OBJECT_DAMAGED, kJpxDecodeName, __LINE__);
    }
    // openjpeg keeps every sample of every component as a 32-bit value. The pixel limit
    // bounds the image but not its components, so the samples are bounded as well: no more
    // of them than the output limit has bytes, which every image with at most four
    // components within the pixel limit meets.
    std::uint64_t samples = 0;
    for (std::uint32_t i = 0; i < header.numcomps; ++i) {
      const opj_image_comp_t& c = header.comps[i];
      if (c.dx == 0 || c.dy == 0) throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kHeaderFailed);
      // Counts the multiples of `step` in [low, high), which is how many samples a subsampled
      // component has there. From 1 to 8 in steps of 2 it gives 4 - 1 = 3, for the positions 2, 4
      // and 6.
      const auto span = [](std::uint32_t low, std::uint32_t high, std::uint32_t step) {
        return (std::uint64_t{high} + step - 1) / step - (std::uint64_t{low} + step - 1) / step;
      };
      samples += span(header.x0, header.x1, c.dx) * span(header.y0, header.y1, c.dy);
      // Tested after each component and before `opj_decode`, so an image with very many components
      // is refused before its samples are decoded.
      if (samples > MaxOutputSize()) {
        throw Error(ERR_NOT_ENOUGH_RESOURCES, kJpxDecodeName, __LINE__, 0,
                    "JPEG 2000 samples exceed Limits::kMaxDecodedStreamSize");
      }
    }
    if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream)) {
      throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kDecodeFailed);
    }
    const opj_image_t& image = *h.image;
    const std::uint32_t n = image.numcomps;
    for (std::uint32_t i = 0; i < n; ++i) {
      const opj_image_comp_t& c = image.comps[i];
      // These are the preconditions of `Sample`: it subtracts 1 from `w` and `h`, shifts by `prec`
      // and divides by the largest value that `prec` allows.
      if (c.data == nullptr || c.w == 0 || c.h == 0 || c.prec == 0 || c.prec > 31) {
        throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kDecodeFailed);
      }
    }

    // The colour components, and an alpha component after them.
    switch (image.color_space) {
      case OPJ_CLRSPC_GRAY:
        colourComponents = 1;
        break;
      case OPJ_CLRSPC_SRGB:
      case OPJ_CLRSPC_SYCC:
        colourComponents = 3;
        break;
      case OPJ_CLRSPC_CMYK:
        colourComponents = 4;
        break;
      case OPJ_CLRSPC_EYCC:
        throw Error(ERR_IMG_UNRECOGNIZED_FORMAT, kJpxDecodeName, __LINE__);
      default: {
        // With no usable colour space, the components before the first one marked as alpha decide:
        // 1 or 2 mean grey, 3 RGB, 4 or more CMYK. If the very first is alpha the count is 0,
        // which is rejected below.
        std::uint32_t plain = 0;
        while (plain < n && !image.comps[plain].alpha) ++plain;
        colourComponents = plain >= 4 ? 4 : plain == 3 ? 3 : plain >= 1 ? 1 : 0;
        if (plain == 2) colourComponents = 1;  // grey with an unmarked alpha
        break;
      }
    }
    if (colourComponents == 0 || static_cast<std::uint32_t>(colourComponents) > n) {
      throw Error(ERR_IMG_UNRECOGNIZED_FORMAT, kJpxDecodeName, __LINE__);
    }
    // Any component beyond the colours makes the image count as having opacity. The first one
    // marked as alpha wins; if none is marked, the one right after the colours is taken.
    if (n > static_cast<std::uint32_t>(colourComponents)) {
      haveAlpha = true;
      alphaIndex = static_cast<std::uint32_t>(colourComponents);
      for (std::uint32_t i = alphaIndex; i < n; ++i) {
        if (image.comps[i].alpha) {
          alphaIndex = i;
          break;
        }
      }
    }
    // The first component sets the depth of all samples; the others, and an opacity kept in the
    // samples, are rescaled to it.
    bits = OutputBits(image.comps[0].prec);
    // An opacity the dictionary says to use stays in the samples, after the colour of each
    // pixel, unless the caller takes it apart.
    const bool alphaInSamples = haveAlpha && smaskInData != 0 && alpha == nullptr;
    const int sampleComponents = colourComponents + (alphaInSamples ? 1 : 0);

    // Each level halves the reference grid, rounding its corners up.
    const auto reduced = [&](std::uint32_t low, std::uint32_t high) {
      return ((std::uint64_t{high} + (std::uint64_t{1} << reduce) - 1) >> reduce) -
             ((std::uint64_t{low} + (std::uint64_t{1} << reduce) - 1) >> reduce);
    };
    const std::uint64_t width = reduced(image.x0, image.x1), height = reduced(image.y0, image.y1);
    // A small image at an offset can vanish when reduced: from 1 to 2 at `reduce` 2, both corners
    // round up to 1 and the width is 0.
    if (width == 0 || height == 0) throw Error(ERR_UNKNOWN, kJpxDecodeName, __LINE__, kDecodeFailed);
    outWidth = static_cast<std::uint32_t>(width);
    outHeight = static_cast<std::uint32_t>(height);
    // Rows are padded to whole bytes: 10 grey pixels at 1 bit need (10 + 7) / 8 = 2 bytes.
    const std::uint64_t rowBytes = (width * sampleComponents * bits + 7) / 8;
    out.Reserve(rowBytes * height);
    const bool sycc = image.color_space == OPJ_CLRSPC_SYCC;
    const double maxValue = static_cast<double>((std::uint32_t{1} << bits) - 1);
    for (std::uint64_t y = 0; y < height; ++y) {
      RowPacker row(out.Tail(), bits);
      for (std::uint64_t x = 0; x < width; ++x) {
        std::uint32_t v[4];
        for (int c = 0; c < colourComponents; ++c) v[c] = Sample(image.comps[c], x, y, width, height, bits);
        if (sycc) {
          // Chroma is centred on half the range, 128 at 8 bits. For Y = 100, Cb = 128, Cr = 228
          // the result is R = 240, G = 29, B = 100. Results are clamped because strong chroma can
          // leave the range, and `RowPacker` needs values that fit.
          const double mid = (maxValue + 1) / 2;
          const double yy = v[0], cb = v[1] - mid, cr = v[2] - mid;
          const double rgb[3] = {yy + 1.402 * cr, yy - 0.344136 * cb - 0.714136 * cr, yy + 1.772 * cb};
          for (int c = 0; c < 3; ++c)
            v[c] =
                static_cast<std::uint32_t>(std::clamp(std::lround(rgb[c]), 0L, static_cast<long>(maxValue)));
        }
        for (int c = 0; c < colourComponents; ++c) row.Put(v[c]);
        if (alphaInSamples) row.Put(Sample(image.comps[alphaIndex], x, y, width, height, bits));
      }
      row.End();
      out.Commit(rowBytes);
    }
    if (haveAlpha && alpha != nullptr) {
      // The separate mask has the reduced image's size but keeps a depth of its own, taken from
      // the alpha component rather than from the colours.
      const int alphaBits = OutputBits(image.comps[alphaIndex].prec);
      const std::uint64_t alphaRow = (width * alphaBits + 7) / 8;
      String mask(static_cast<std::size_t>(alphaRow * height), '\0');
      for (std::uint64_t y = 0; y < height; ++y) {
        RowPacker row(reinterpret_cast<std::uint8_t*>(mask.data()) + y * alphaRow, alphaBits);
        for (std::uint64_t x = 0; x < width; ++x)
          row.Put(Sample(image.comps[alphaIndex], x, y, width, height, alphaBits));
        row.End();
      }
      *alpha = std::move(mask);
    }
  });
  // An empty mask tells the caller that the image has no opacity, and replaces whatever the string
  // held before.
  if (alpha != nullptr && !haveAlpha) alpha->clear();

  // Reached only when decoding succeeded. An existing ColorSpace is respected, while
  // BitsPerComponent is replaced by the depth actually written; for an image mask neither entry is
  // touched.
  if (!entries.imageMask) {
    if (!dict.Contains("ColorSpace")) {
      dict.Set("ColorSpace", Object::NewName(colourComponents == 1   ? "DeviceGray"
                                             : colourComponents == 3 ? "DeviceRGB"
                                                                     : "DeviceCMYK"));
    }
    dict.Set("BitsPerComponent", Object::NewInteger(bits));
  }
}

}  // namespace

void JPXDecode(const DocPtr& document, const ObjectPtr& stream, String& data, String* alpha) {
  // Asks for full resolution; the sizes reported back are not needed because they equal the
  // dictionary's.
  std::uint32_t reduce = 0, width = 0, height = 0;
  DecodeJpx(document, stream, data, alpha, reduce, width, height);
}

// `reduce` is both request and result: it comes back lowered when the data has fewer levels, and
// callers must use the returned `width` and `height` to interpret the rows. No mask is taken apart
// here, so opacity that SMaskInData enables follows the colours in each pixel.
void JPXDecodeReduced(const DocPtr& document, const ObjectPtr& stream, String& data, std::uint32_t& reduce,
                      std::uint32_t& width, std::uint32_t& height) {
  if (reduce > 31) throw Error(ERR_WRONG_PARAM, kJpxDecodeName, __LINE__, reduce, "reduce");
  DecodeJpx(document, stream, data, nullptr, reduce, width, height);
}

void JPXEncode(std::uint8_t bitsPerComponent, String& data, std::uint32_t width, std::uint32_t height,
               std::string_view colorSpace, int quality, bool withAlpha) {
  std::uint32_t components;
  OPJ_COLOR_SPACE space;
  if (colorSpace == "DeviceGray" || colorSpace == "CalGray" || colorSpace == "G") {
    components = 1;
    space = OPJ_CLRSPC_GRAY;
  } else if (colorSpace == "DeviceRGB" || colorSpace == "CalRGB" || colorSpace == "RGB") {
    components = 3;
    space = OPJ_CLRSPC_SRGB;
  } else if (colorSpace == "DeviceCMYK" || colorSpace == "CalCMYK" || colorSpace == "CMYK") {
    components = 4;
    space = OPJ_CLRSPC_CMYK;
  } else {
    throw Error(ERR_INCONSISTENCY, kJpxEncodeName, __LINE__);
  }
  const int bits = bitsPerComponent;
  if (width == 0 || height == 0 || bits < 1 || bits > 16 || quality < 1 || quality > 100) {
    throw Error(ERR_UNKNOWN, kJpxEncodeName, __LINE__, -100);
  }
  CheckPixelCount(kJpxEncodeName, width, height);
  const std::uint32_t colourComponents = components;
  // The opacity is expected as the last sample of each pixel, at the same depth as the colours, so
  // it counts in the row size from here on.
  if (withAlpha) ++components;
  const std::uint64_t rowBytes = (std::uint64_t{width} * components * bits + 7) / 8;
  // Too little data is an error, while extra bytes after the last row are ignored. Example: 5 RGB
  // pixels with opacity at 4 bits take 5 * 4 * 4 = 80 bits, or 10 bytes per row.
  if (rowBytes * height > data.size()) throw Error(ERR_PDF_OBJECT_DAMAGED, kJpxEncodeName, __LINE__);

  RunFilter(kJpxEncodeName, data, 0, [&](const std::uint8_t* input, std::uint64_t, OutputBuffer& out) {
    std::vector<opj_image_cmptparm_t> parms(components);
    for (auto& p : parms) {
      std::memset(&p, 0, sizeof p);
      p.dx = p.dy = 1;
      p.w = width;
      p.h = height;
      p.prec = static_cast<OPJ_UINT32>(bits);
      p.sgnd = 0;
    }
    Handles h;
    h.image = opj_image_create(components, parms.data(), space);
    if (h.image == nullptr) throw Error(ERR_UNKNOWN, kJpxEncodeName, __LINE__, -100);
    // The opacity is marked as such, which only a JP2 file's channel definitions can say.
    if (withAlpha) h.image->comps[colourComponents].alpha = 1;
    h.image->x0 = h.image->y0 = 0;
    h.image->x1 = width;
    h.image->y1 = height;
    // Unpack the rows into the component planes.
    for (std::uint64_t y = 0; y < height; ++y) {
      const std::uint8_t* row = input + y * rowBytes;
      // Restarts at each row, which skips the padding bits at the end of the row before.
      std::uint64_t bit = 0;
      for (std::uint64_t x = 0; x < width; ++x) {
        for (std::uint32_t c = 0; c < components; ++c) {
          std::uint32_t v;
          if (bits == 16) {
            // 16-bit samples are big-endian, and `bit` is a multiple of 16 here, so the division
            // loses nothing.
            v = (std::uint32_t{row[bit / 8]} << 8) | row[bit / 8 + 1];
          } else if (bits == 8) {
            v = row[bit / 8];
          } else {
            // Other depths are gathered bit by bit, highest first, and may cross bytes: at 12
            // bits, the bytes AB CD EF give 0xABC and 0xDEF.
            v = 0;
            for (int b = 0; b < bits; ++b) {
              const std::uint64_t at = bit + static_cast<std::uint64_t>(b);
              v = (v << 1) | ((row[at / 8] >> (7 - at % 8)) & 1u);
            }
          }
          bit += static_cast<std::uint64_t>(bits);
          h.image->comps[c].data[y * width + x] = static_cast<OPJ_INT32>(v);
        }
      }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // Adds a resolution level for as long as the shorter side still has a pixel after halving, up
    // to 6. A shorter side of 20 gives 5 levels, 1 gives a single level, and 32 or more gives 6.
    int resolutions = 1;
    while (resolutions < 6 && (std::min(width, height) >> resolutions) >= 1) ++resolutions;
    parameters.numresolution = resolutions;
    parameters.tcp_numlayers = 1;
    // The colour transform mixes the first three components, so it is used for RGB alone; an
    // opacity after them stays outside it.
    parameters.tcp_mct = colourComponents == 3 ? 1 : 0;
    // Quality 100 is lossless: the reversible transform with no rate limit.
    if (quality == 100) {
      parameters.irreversible = 0;
      parameters.tcp_rates[0] = 0;
      parameters.cp_disto_alloc = 1;
    } else {
      parameters.irreversible = 1;
      parameters.cp_fixed_quality = 1;
      // Below 100 the quality becomes a target signal-to-noise ratio in decibels: 1 gives 25.25,
      // 80 gives 45 and 99 gives 49.75.
      parameters.tcp_distoratio[0] = 25.0f + 0.25f * static_cast<float>(quality);
    }

    WriteSink sink;
    // Bounds the compressed size while it is being written, through the checks in the sink
    // callbacks.
    sink.limit = MaxOutputSize();
    h.codec = opj_create_compress(withAlpha ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    h.stream = opj_stream_create(1 << 16, OPJ_FALSE);
    if (h.codec == nullptr || h.stream == nullptr) throw Error(ERR_UNKNOWN, kJpxEncodeName, __LINE__, -100);
    h.Silence();
    opj_stream_set_write_function(h.stream, SinkWrite);
    opj_stream_set_skip_function(h.stream, SinkSkip);
    // Seeking is needed for JP2 output, where openjpeg leaves room for the code stream box's
    // header and returns to fill in its length.
    opj_stream_set_seek_function(h.stream, SinkSeek);
    opj_stream_set_user_data(h.stream, &sink, nullptr);
    if (!opj_setup_encoder(h.codec, &parameters, h.image))
      throw Error(ERR_UNKNOWN, kJpxEncodeName, __LINE__, -100);
    // The three steps must run in this order, and the sink's bytes are used only after
    // `opj_end_compress` has succeeded, since it writes what is still outstanding.
    if (!opj_start_compress(h.codec, h.image, h.stream) || !opj_encode(h.codec, h.stream) ||
        !opj_end_compress(h.codec, h.stream)) {
      throw Error(ERR_UNKNOWN, kJpxEncodeName, __LINE__, -100);
    }
    out.Append(reinterpret_cast<const std::uint8_t*>(sink.bytes.data()), sink.bytes.size());
  });
}

}  // namespace Velmora::Mosk::COS::Filter
