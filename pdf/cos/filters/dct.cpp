#include "pdf/cos/filters/dct.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include "pdf/cos/filters/filter.h"
#include "pdf/cos/filters/imageentries.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kDctDecodeName = "Velmora::Mosk::COS::Filter::DCTDecode";
constexpr const char* kDctEncodeName = "Velmora::Mosk::COS::Filter::DCTEncode";
constexpr const char* kErrorExitName = "Velmora::Mosk::COS::Filter::`anonymous-namespace'::DCT_error_exit";

// libjpeg's working memory for one image (progressive coefficient buffers included).
constexpr long kCodecMemoryLimit = 1L << 31;

// libjpeg reports fatal errors through error_exit, which must not return. It is C code, so
// no C++ exception may pass through it: the exit jumps back to the phase that called into the
// codec, and that phase reports failure to C++ code, which throws. Each phase keeps only
// trivially destructible values in its frame.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void DCT_error_exit(j_common_ptr codec) {
  auto* manager = reinterpret_cast<ErrorManager*>(codec->err);
  std::longjmp(manager->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void InstallErrorManager(ErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.pub.error_exit = DCT_error_exit;
  manager.pub.emit_message = IgnoreMessage;
  manager.pub.output_message = IgnoreOutput;
}

[[noreturn]] void ThrowCodecError() { throw Error(ERR_PDF_STREAM_CORRUPTED, kErrorExitName, __LINE__); }

// ---- decoding ----

struct Decompressor {
  // Zeroed, so that a codec whose creation failed part-way can still be destroyed.
  jpeg_decompress_struct codec{};
  ErrorManager errors;
  bool created = false;

  Decompressor() = default;
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&codec);
  }
};

// Creating the codec allocates, so it can fail through error_exit like any later phase.
bool CreateCodec(Decompressor& d) {
  d.created = true;
  if (setjmp(d.errors.jump) != 0) return false;
  jpeg_create_decompress(&d.codec);
  return true;
}

bool ReadHeader(Decompressor& d, const std::uint8_t* input, std::uint64_t length) {
  if (setjmp(d.errors.jump) != 0) return false;
  jpeg_mem_src(&d.codec, input, static_cast<unsigned long>(length));
  if (jpeg_read_header(&d.codec, TRUE) != JPEG_HEADER_OK) return false;
  return true;
}

bool StartDecompress(Decompressor& d) {
  if (setjmp(d.errors.jump) != 0) return false;
  return jpeg_start_decompress(&d.codec) == TRUE;
}

// Reads every scan line and appends it to `out`, whose room is reserved: the codec writes a
// few rows at a time into `rows` (room for kScratchRows rows of `rowLength` bytes), where
// they are still in the cache when they are copied, so the output is written once.
constexpr JDIMENSION kScratchRows = 8;

bool ReadScanLines(Decompressor& d, String& out, std::uint8_t* rows, std::uint64_t rowLength) {
  if (setjmp(d.errors.jump) != 0) return false;
  JSAMPROW pointers[kScratchRows];
  for (JDIMENSION i = 0; i < kScratchRows; ++i) pointers[i] = rows + i * rowLength;
  while (d.codec.output_scanline < d.codec.output_height) {
    const JDIMENSION read = jpeg_read_scanlines(&d.codec, pointers, kScratchRows);
    if (read == 0) return false;
    out.append(reinterpret_cast<const char*>(rows), static_cast<std::size_t>(read * rowLength));
  }
  return true;
}

bool FinishDecompress(Decompressor& d) {
  if (setjmp(d.errors.jump) != 0) return false;
  jpeg_finish_decompress(&d.codec);
  return true;
}

// ---- encoding ----

// A destination that writes into the filter's output area, growing it as the codec fills it.
struct Destination {
  jpeg_destination_mgr pub;
  OutputBuffer* out;
  std::uint64_t given;  // bytes of room handed to the codec at the last reset
  bool failed;
};

bool ResetDestination(Destination& dest) {
  try {
    if (dest.out->Room() == 0) dest.out->GrowOnce();
  } catch (...) {
    return false;
  }
  dest.given = dest.out->Room();
  dest.pub.next_output_byte = dest.out->Tail();
  dest.pub.free_in_buffer = static_cast<std::size_t>(dest.given);
  return true;
}

void InitDestination(j_compress_ptr codec) {
  auto* dest = reinterpret_cast<Destination*>(codec->dest);
  if (!ResetDestination(*dest)) {
    dest->failed = true;
    codec->err->error_exit(reinterpret_cast<j_common_ptr>(codec));
  }
}

boolean EmptyDestination(j_compress_ptr codec) {
  auto* dest = reinterpret_cast<Destination*>(codec->dest);
  // The codec calls this only when the whole room handed out is full.
  dest->out->Commit(dest->given);
  if (!ResetDestination(*dest)) {
    dest->failed = true;
    codec->err->error_exit(reinterpret_cast<j_common_ptr>(codec));
  }
  return TRUE;
}

void TermDestination(j_compress_ptr codec) {
  auto* dest = reinterpret_cast<Destination*>(codec->dest);
  dest->out->Commit(dest->given - dest->pub.free_in_buffer);
  dest->given = 0;
  dest->pub.free_in_buffer = 0;
}

struct Compressor {
  jpeg_compress_struct codec{};
  ErrorManager errors;
  Destination dest;
  bool created = false;

  Compressor() = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&codec);
  }
};

bool CreateCodec(Compressor& c) {
  c.created = true;
  if (setjmp(c.errors.jump) != 0) return false;
  jpeg_create_compress(&c.codec);
  return true;
}

bool Compress(Compressor& c, const std::uint8_t* samples, std::uint32_t components, int quality) {
  if (setjmp(c.errors.jump) != 0) return false;
  jpeg_set_defaults(&c.codec);
  c.codec.write_JFIF_header = FALSE;
  jpeg_set_quality(&c.codec, quality, TRUE);
  jpeg_start_compress(&c.codec, TRUE);
  const std::uint64_t rowLength = std::uint64_t{components} * c.codec.image_width;
  while (c.codec.next_scanline < c.codec.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(samples) + std::uint64_t{c.codec.next_scanline} * rowLength;
    jpeg_write_scanlines(&c.codec, &row, 1);
  }
  jpeg_finish_compress(&c.codec);
  return true;
}

}  // namespace

void DCTDecode(String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params) {
  std::uint32_t width = 0, height = 0;
  DCTDecodeScaled(data, image, document, params, 1, width, height);
}

namespace {

// Checks the image's entries, reads the JPEG's header and starts a decoding at
// 1/scaleDenom of its size into `d`.
void StartScaled(Decompressor& d, const String& data, const ObjectPtr& image, const DocPtr& document,
                 const ObjectPtr& params, std::uint32_t scaleDenom) {
  if (scaleDenom != 1 && scaleDenom != 2 && scaleDenom != 4 && scaleDenom != 8)
    throw Error(ERR_WRONG_PARAM, kDctDecodeName, __LINE__, scaleDenom, "scale");
  const ImageEntryRules rules{ERR_PDF_OBJECT_DAMAGED,      ERR_PDF_SYNTAX,          ERR_PDF_OBJECT_DAMAGED, 8,
                              ERR_IMG_UNRECOGNIZED_FORMAT, ERR_PDF_STREAM_CORRUPTED};
  const ImageEntries entries = ReadImageEntries(kDctDecodeName, image, document, rules);
  CheckPixelCount(kDctDecodeName, entries.width, entries.height);
  const ObjectPtr transform = GetParameter(document, params, "ColorTransform");
  if (transform && !transform->IsNumber()) throw Error(ERR_PDF_SYNTAX, kDctDecodeName, __LINE__);

  InstallErrorManager(d.errors);
  d.codec.err = &d.errors.pub;
  if (!CreateCodec(d)) ThrowCodecError();
  d.codec.mem->max_memory_to_use = kCodecMemoryLimit;

  const auto* input = reinterpret_cast<const std::uint8_t*>(data.data());
  if (data.empty() || !ReadHeader(d, input, data.size())) ThrowCodecError();
  if (d.codec.data_precision != entries.bits) throw Error(ERR_PDF_STREAM_CORRUPTED, kDctDecodeName, __LINE__);
  if (d.codec.image_width != entries.width || d.codec.image_height != entries.height) {
    throw Error(ERR_PDF_STREAM_CORRUPTED, kDctDecodeName, __LINE__);
  }
  // An Adobe marker's transform decides, as libjpeg reads it. Without one, a ColorTransform
  // given says whether the three or four components are YCbCr (YCCK) or RGB (CMYK); without
  // either, libjpeg's reading of the JFIF marker and the component identifiers stands.
  if (transform && !d.codec.saw_Adobe_marker) {
    const bool transformed = transform->ToDouble() != 0;
    if (d.codec.num_components == 3) {
      d.codec.jpeg_color_space = transformed ? JCS_YCbCr : JCS_RGB;
      d.codec.out_color_space = JCS_RGB;
    } else if (d.codec.num_components == 4) {
      d.codec.jpeg_color_space = transformed ? JCS_YCCK : JCS_CMYK;
      d.codec.out_color_space = JCS_CMYK;
    }
  }
  // libjpeg-turbo scales in the inverse DCT: each output sample stands for a block of
  // scaleDenom x scaleDenom source samples, and the size is rounded up.
  d.codec.scale_num = 1;
  d.codec.scale_denom = scaleDenom;
  if (!StartDecompress(d)) ThrowCodecError();
}

// Up to kScratchRows scan lines into the rows `pointers` give; -1 when the codec fails.
long ReadSomeScanLines(Decompressor& d, JSAMPARRAY pointers) {
  if (setjmp(d.errors.jump) != 0) return -1;
  return static_cast<long>(jpeg_read_scanlines(&d.codec, pointers, kScratchRows));
}

}  // namespace

void DCTDecodeScaled(String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params,
                     std::uint32_t scaleDenom, std::uint32_t& width, std::uint32_t& height) {
  Decompressor d;
  StartScaled(d, data, image, document, params, scaleDenom);
  width = d.codec.output_width;
  height = d.codec.output_height;

  const std::uint64_t rowLength = std::uint64_t{d.codec.output_width} * d.codec.output_components;
  const std::uint64_t total = rowLength * d.codec.output_height;
  RunSizedFilter(kDctDecodeName, data, total, [&](const std::uint8_t*, std::uint64_t, String& out) {
    String scratch(static_cast<std::size_t>(rowLength * kScratchRows), '\0');
    if (!ReadScanLines(d, out, reinterpret_cast<std::uint8_t*>(scratch.data()), rowLength)) ThrowCodecError();
    if (!FinishDecompress(d)) ThrowCodecError();
  });
}

bool DCTDecodeScaledRows(const String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params,
                         std::uint32_t scaleDenom, const DCTRowSink& sink) {
  Decompressor d;
  StartScaled(d, data, image, document, params, scaleDenom);
  const auto components = static_cast<std::uint32_t>(d.codec.output_components);
  if (!sink.size(d.codec.output_width, d.codec.output_height, components)) return false;
  // A row is below 2^16 x 4 bytes, so the rows the codec writes into stay in the cache
  // while the sink reads them.
  const std::uint64_t rowLength = std::uint64_t{d.codec.output_width} * components;
  String scratch(static_cast<std::size_t>(rowLength * kScratchRows), '\0');
  JSAMPROW pointers[kScratchRows];
  for (JDIMENSION i = 0; i < kScratchRows; ++i)
    pointers[i] = reinterpret_cast<std::uint8_t*>(scratch.data()) + i * rowLength;
  while (d.codec.output_scanline < d.codec.output_height) {
    const long read = ReadSomeScanLines(d, pointers);
    if (read <= 0) ThrowCodecError();
    sink.rows(pointers[0], static_cast<std::uint32_t>(read));
  }
  if (!FinishDecompress(d)) ThrowCodecError();
  return true;
}

void DCTEncode(std::string_view colorSpace, String& data, std::uint32_t width, std::uint32_t height,
               std::uint8_t bitsPerComponent, int quality) {
  std::uint32_t components;
  J_COLOR_SPACE space;
  if (colorSpace == "DeviceGray" || colorSpace == "G" || colorSpace == "CalGray") {
    components = 1;
    space = JCS_GRAYSCALE;
  } else if (colorSpace == "DeviceRGB" || colorSpace == "RGB" || colorSpace == "CalRGB") {
    components = 3;
    space = JCS_RGB;
  } else if (colorSpace == "DeviceCMYK" || colorSpace == "CalCMYK" || colorSpace == "CMYK") {
    components = 4;
    space = JCS_CMYK;
  } else {
    throw Error(ERR_INCONSISTENCY, kDctEncodeName, __LINE__);
  }
  // JPEG holds at most 65500 pixels each way; larger images cannot be coded at all.
  if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    throw Error(ERR_WRONG_PARAM, kDctEncodeName, __LINE__);
  }
  CheckPixelCount(kDctEncodeName, width, height);
  // The samples are read as 8-bit values whatever the bits given, so the data must hold
  // that many bytes as well as the bits the caller claims.
  const std::uint64_t samples = std::uint64_t{components} * width * height;
  if (samples * bitsPerComponent > 8 * std::uint64_t{data.size()} || samples > data.size()) {
    throw Error(ERR_PDF_OBJECT_DAMAGED, kDctEncodeName, __LINE__);
  }

  RunFilter(kDctEncodeName, data, 0, [&](const std::uint8_t* input, std::uint64_t, OutputBuffer& out) {
    Compressor c;
    InstallErrorManager(c.errors);
    c.codec.err = &c.errors.pub;
    if (!CreateCodec(c)) ThrowCodecError();
    c.dest = Destination{{}, &out, 0, false};
    c.dest.pub.init_destination = InitDestination;
    c.dest.pub.empty_output_buffer = EmptyDestination;
    c.dest.pub.term_destination = TermDestination;
    c.codec.dest = &c.dest.pub;
    c.codec.image_width = width;
    c.codec.image_height = height;
    c.codec.input_components = static_cast<int>(components);
    c.codec.in_color_space = space;
    if (!Compress(c, input, components, quality)) {
      if (c.dest.failed) {
        throw Error(ERR_NOT_ENOUGH_RESOURCES, kDctEncodeName, __LINE__, 0,
                    "JPEG output exceeds the output limit");
      }
      ThrowCodecError();
    }
  });
}

}  // namespace Velmora::Mosk::COS::Filter
