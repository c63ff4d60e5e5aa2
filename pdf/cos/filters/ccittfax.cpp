/*
 * Decodes and encodes CCITT fax images, using libtiff for the coding itself. Since libtiff reads
 * files, decoding wraps the bare fax data in a small TIFF file in memory, and encoding lets
 * libtiff write such a file and cuts the strip out of it. CCITTFaxDecode falls back to FaxDecoder
 * when libtiff refuses the data, while CCITTFaxDecodeRows returns false and leaves that to its
 * caller. Both take the row width from the image and the number of coded rows from "Rows" when it
 * is usable, otherwise from the image's height.
 */
#include "pdf/cos/filters/ccittfax.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "pdf/cos/filters/faxdecoder.h"
#include "pdf/cos/filters/filter.h"
#include "pdf/cos/filters/imageentries.h"
#include "pdf/cos/filters/tiffstream.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kCcittfaxDecodeName = "Velmora::Mosk::COS::Filter::CCITTFaxDecode";
constexpr const char* kCcittfaxEncodeName = "Velmora::Mosk::COS::Filter::CCITTFaxEncode";

// Shared by the whole process and read by both decoding functions on each call.
std::atomic<bool> fallbackOnly{false};

// A little-endian TIFF file with one directory and one strip holding the coded data.
class TiffFileBuilder {
 public:
  // There is room for 16 entries and no check. TIFF wants its entries in ascending tag order and
  // Build writes them in the order added, so callers must add them that way.
  void Add(std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    entries_[count_++] = {tag, type, value};
  }

  String Build(const String& strip) {
    // A 2-byte count, 12 bytes an entry and a 4-byte link to the next directory. With FaxTiff's 12
    // entries that is 150 bytes, so the strip starts at 8 + 150 = 158.
    const std::uint32_t directorySize = 2 + 12 * count_ + 4;
    const std::uint32_t dataOffset = 8 + directorySize;
    String file;
    file.reserve(dataOffset + strip.size());
    Put16(file, 0x4949);  // "II"
    Put16(file, 42);
    Put32(file, 8);
    Put16(file, static_cast<std::uint16_t>(count_));
    for (std::uint32_t i = 0; i < count_; ++i) {
      const Entry& e = entries_[i];
      Put16(file, e.tag);
      Put16(file, e.type);
      Put32(file, 1);
      // The strip's position depends on the number of entries, so it is filled in here and the
      // value given to Add for this tag is ignored.
      const std::uint32_t value = e.tag == TIFFTAG_STRIPOFFSETS ? dataOffset : e.value;
      if (e.type == TIFF_SHORT) {
        Put16(file, static_cast<std::uint16_t>(value));
        // A short value sits in the first two bytes of the 4-byte value field; the rest is
        // padding.
        Put16(file, 0);
      } else {
        Put32(file, value);
      }
    }
    // A zero link marks the last directory.
    Put32(file, 0);
    file.append(strip);
    return file;
  }

 private:
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  static void Put16(String& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  static void Put32(String& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
  }
  Entry entries_[16];
  std::uint32_t count_ = 0;
};

// A TIFF file of one strip holding the coded data, as libtiff's fax codecs read it.
String FaxTiff(const String& data, const FaxParameters& fax, std::uint32_t width, std::uint32_t imageLength) {
  TiffFileBuilder builder;
  builder.Add(TIFFTAG_IMAGEWIDTH, TIFF_LONG, width);
  builder.Add(TIFFTAG_IMAGELENGTH, TIFF_LONG, imageLength);
  builder.Add(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1);
  // A negative K means Group 4. Zero and positive K are both Group 3, and the T4 options below
  // tell one-dimensional from mixed coding.
  builder.Add(TIFFTAG_COMPRESSION, TIFF_SHORT, fax.k < 0 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
  builder.Add(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISWHITE);
  builder.Add(TIFFTAG_FILLORDER, TIFF_SHORT, FILLORDER_MSB2LSB);
  builder.Add(TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0);
  builder.Add(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1);
  builder.Add(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, imageLength);
  builder.Add(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, static_cast<std::uint32_t>(data.size()));
  builder.Add(TIFFTAG_PLANARCONFIG, TIFF_SHORT, PLANARCONFIG_CONTIG);
  if (fax.k < 0) {
    builder.Add(TIFFTAG_T6OPTIONS, TIFF_LONG, 0);
  } else {
    builder.Add(TIFFTAG_T4OPTIONS, TIFF_LONG, fax.k > 0 ? GROUP3OPT_2DENCODING : 0);
  }
  return builder.Build(data);
}

// Tells libtiff's fax codec the stream's coding options.
void SetFaxMode(TIFF* tiff, const FaxParameters& fax) {
  // These options have no place in the TIFF file: the tag is a libtiff pseudo-tag, so it is set on
  // the open handle, before the first read.
  int mode = 0;
  if (!fax.endOfLine) mode |= FAXMODE_NOEOL;
  if (fax.encodedByteAlign) mode |= FAXMODE_BYTEALIGN;
  if (!fax.endOfBlock) mode |= FAXMODE_NORTC;
  if (TIFFSetField(tiff, TIFFTAG_FAXMODE, mode) != 1) {
    throw Error(ERR_NOT_INITIALIZED, kCcittfaxDecodeName, __LINE__);
  }
}

// Decodes with libtiff into `out`; false when libtiff refuses the data.
bool DecodeWithLibtiff(const String& data, const FaxParameters& fax, std::uint32_t width,
                       std::uint32_t imageLength, std::uint64_t stripSize, OutputBuffer& out) {
  // TIFF offsets and sizes are 32 bits wide. This limit leaves 65535 bytes for the header and
  // directory in front of the data, which take 158.
  if (data.size() > 0xFFFF0000u) return false;
  // The input buffer is given this string's address, so the string is declared before the stream
  // and outlives it.
  const String file = FaxTiff(data, fax, width, imageLength);

  auto input = std::allocate_shared<IO::ConstStringBuffer>(Memory::Allocator<IO::ConstStringBuffer>(), &file);
  TiffStream stream(input, nullptr);
  TIFF* tiff = stream.makeFileStream();
  SetFaxMode(tiff, fax);
  out.Reserve(stripSize);
  // libtiff leaves the padding bits at the end of each row as it finds them: clear the area
  // first, or bytes of earlier streams in the reused buffer would show through.
  std::memset(out.Tail(), 0, static_cast<std::size_t>(stripSize));
  // Complaints made while the file was opened must not count against the strip.
  stream.ResetComplaints();
  const tmsize_t read = TIFFReadEncodedStrip(tiff, 0, out.Tail(), static_cast<tmsize_t>(stripSize));
  // libtiff reports damaged data (a premature end, a bad code) as a complaint and may still
  // return the whole strip, parts of it never written: that counts as refused.
  if (read <= 0 || stream.Complaints() != 0) return false;
  std::uint8_t* bytes = out.Tail();
  // libtiff gives black as 1.
  if (!fax.blackIs1) {
    // Whole bytes are inverted, so the cleared padding bits become 1. A 10-pixel row takes two
    // bytes, and its last 6 bits end up set.
    for (tmsize_t i = 0; i < read; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
  }
  // Until here nothing has been added to the output, so after a refusal the caller's other decoder
  // starts from the same position.
  out.Commit(static_cast<std::uint64_t>(read));
  return true;
}

FaxParameters ReadFaxParameters(const DocPtr& document, const ObjectPtr& params) {
  FaxParameters fax;
  // The values given here are the defaults for absent entries. The libtiff route uses the image's
  // width rather than Columns; FaxDecoder receives the whole structure.
  fax.k = ReadIntParameter(document, params, "K", 0);
  fax.endOfLine = ReadBoolParameter(document, params, "EndOfLine", false);
  fax.encodedByteAlign = ReadBoolParameter(document, params, "EncodedByteAlign", false);
  fax.columns = ReadIntParameter(document, params, "Columns", 1728);
  fax.rows = ReadIntParameter(document, params, "Rows", 0);
  fax.endOfBlock = ReadBoolParameter(document, params, "EndOfBlock", true);
  fax.blackIs1 = ReadBoolParameter(document, params, "BlackIs1", false);
  return fax;
}

ImageEntries ReadFaxImageEntries(const ObjectPtr& image, const DocPtr& document) {
  const ImageEntryRules rules{ERR_PDF_OBJECT_DAMAGED,      ERR_PDF_SYNTAX,          ERR_PDF_OBJECT_DAMAGED, 1,
                              ERR_IMG_UNRECOGNIZED_FORMAT, ERR_PDF_STREAM_CORRUPTED};
  const ImageEntries entries = ReadImageEntries(kCcittfaxDecodeName, image, document, rules);
  CheckPixelCount(kCcittfaxDecodeName, entries.width, entries.height);
  return entries;
}

}  // namespace

void SetFaxFallbackOnlyForTesting(bool value) { fallbackOnly.store(value); }

bool CCITTFaxDecodeRows(const String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params,
                        const std::function<void(const std::uint8_t* row)>& row) {
  const FaxParameters fax = ReadFaxParameters(document, params);
  const ImageEntries entries = ReadFaxImageEntries(image, document);
  std::uint32_t imageLength = entries.height;
  if (fax.rows > 0 && fax.rows <= 0xFFFFFFFF) imageLength = static_cast<std::uint32_t>(fax.rows);
  // ReadFaxImageEntries checked the image's own height, but Rows may be larger, so the count is
  // checked again.
  CheckPixelCount(kCcittfaxDecodeName, entries.width, imageLength);
  // This comes after the checks on purpose: bad entries throw even when libtiff is not used.
  if (fallbackOnly.load() || data.empty() || data.size() > 0xFFFF0000u) return false;

  const std::uint64_t rowBytes = (std::uint64_t{entries.width} + 7) / 8;
  const String file = FaxTiff(data, fax, entries.width, imageLength);
  auto input = std::allocate_shared<IO::ConstStringBuffer>(Memory::Allocator<IO::ConstStringBuffer>(), &file);
  TiffStream stream(input, nullptr);
  TIFF* tiff = stream.makeFileStream();
  SetFaxMode(tiff, fax);
  // TIFFReadScanline writes a full scan line into a buffer of rowBytes, so the two sizes must
  // agree.
  if (TIFFScanlineSize64(tiff) != rowBytes) return false;
  std::vector<std::uint8_t, Memory::Allocator<std::uint8_t>> buffer(static_cast<std::size_t>(rowBytes));
  stream.ResetComplaints();
  // With Height 100, Rows 80 decodes 80 rows and leaves 20 to the padding below, while Rows 120
  // decodes only the first 100.
  const std::uint32_t decoded = std::min(entries.height, imageLength);
  for (std::uint32_t y = 0; y < decoded; ++y) {
    // As for the whole strip: the padding bits start cleared, and libtiff gives black as 1.
    std::memset(buffer.data(), 0, buffer.size());
    // Rows have to be read in ascending order, because two-dimensional coding describes a row by
    // its changes from the one before.
    if (TIFFReadScanline(tiff, buffer.data(), y, 0) != 1 || stream.Complaints() != 0) return false;
    if (!fax.blackIs1)
      for (std::uint8_t& byte : buffer) byte = static_cast<std::uint8_t>(~byte);
    // The buffer is reused for the next row, so the callback must use or copy the bytes before it
    // returns.
    row(buffer.data());
  }
  // Rows the strip does not reach are zero bytes, as the whole decoding pads them.
  std::memset(buffer.data(), 0, buffer.size());
  for (std::uint32_t y = decoded; y < entries.height; ++y) row(buffer.data());
  return true;
}

void CCITTFaxDecode(String& data, const ObjectPtr& image, const DocPtr& document, const ObjectPtr& params) {
  const FaxParameters fax = ReadFaxParameters(document, params);
  const ImageEntries entries = ReadFaxImageEntries(image, document);
  std::uint32_t imageLength = entries.height;
  if (fax.rows > 0 && fax.rows <= 0xFFFFFFFF) imageLength = static_cast<std::uint32_t>(fax.rows);
  CheckPixelCount(kCcittfaxDecodeName, entries.width, imageLength);

  const std::uint64_t rowBytes = (std::uint64_t{entries.width} + 7) / 8;
  // The size the image needs, as against the size the coded strip claims. For width 1728 a row is
  // 216 bytes; with Height 100 and Rows 80 the strip gives 17280 bytes and the other 4320 are
  // filled with zeros.
  const std::uint64_t expected = rowBytes * entries.height;
  const std::uint64_t stripSize = rowBytes * imageLength;
  // Empty data goes straight to FaxDecoder.
  const bool useLibtiff = !fallbackOnly.load() && !data.empty();

  RunFilter(kCcittfaxDecodeName, data, std::max(expected, stripSize),
            [&](const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
              if (useLibtiff && DecodeWithLibtiff(data, fax, entries.width, imageLength, stripSize, out)) {
                if (out.Size() < expected) out.Fill(0, expected - out.Size());
                return;
              }
              FaxDecoder decoder(fax, input, length);
              if (!decoder.Decode(out, std::max(expected, stripSize))) {
                throw Error(ERR_PDF_STREAM_CORRUPTED, kCcittfaxDecodeName, __LINE__, 0,
                            "fax data holds more rows than the image");
              }
              if (out.Size() < expected) out.Fill(0, expected - out.Size());
            });
}

void CCITTFaxEncode(std::uint8_t bitsPerComponent, String& data, ObjectPtr& params, std::uint32_t width,
                    std::uint32_t height) {
  const std::uint64_t rowBytes = (std::uint64_t{width} + 7) / 8;
  // The second test counts the padding at the end of each row, which the first does not. A 10 x 3
  // image has 30 bits, which fit in 4 bytes, but its rows take 2 bytes each and need 6. The copy
  // of the rows below relies on this.
  if (std::uint64_t{bitsPerComponent} * width * height > 8 * std::uint64_t{data.size()} ||
      rowBytes * height > data.size()) {
    throw Error(ERR_PDF_OBJECT_DAMAGED, kCcittfaxEncodeName, __LINE__);
  }
  // A zero dimension passes the size test above, so it is refused separately, before the data is
  // touched.
  if (width == 0 || height == 0) throw Error(ERR_NOT_INITIALIZED, kCcittfaxEncodeName, __LINE__);
  CheckPixelCount(kCcittfaxEncodeName, width, height);

  RunFilter(kCcittfaxEncodeName, data, 0, [&](const std::uint8_t* input, std::uint64_t, OutputBuffer& out) {
    // Receives the TIFF file libtiff writes. It is declared before the stream that writes to it,
    // so it outlives that stream.
    String file;
    auto output = std::allocate_shared<IO::StringBuffer>(Memory::Allocator<IO::StringBuffer>(), &file);
    TiffStream stream(nullptr, output);
    TIFF* tiff = stream.makeFileStream();
    const auto set = [&](ttag_t tag, std::uint32_t value, int line) {
      if (TIFFSetField(tiff, tag, value) != 1) throw Error(ERR_NOT_INITIALIZED, kCcittfaxEncodeName, line);
    };
    set(TIFFTAG_IMAGEWIDTH, width, __LINE__);
    set(TIFFTAG_IMAGELENGTH, height, __LINE__);
    set(TIFFTAG_BITSPERSAMPLE, 1, __LINE__);
    set(TIFFTAG_SAMPLESPERPIXEL, 1, __LINE__);
    set(TIFFTAG_ROWSPERSTRIP, height, __LINE__);
    set(TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4, __LINE__);
    set(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE, __LINE__);
    set(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB, __LINE__);
    set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG, __LINE__);

    // libtiff may work on the rows it is given, so it gets a copy.
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    // The rows are handed over as one block, so libtiff must step through them by the same row
    // length.
    if (scanline <= 0 || static_cast<std::uint64_t>(scanline) != rowBytes) {
      throw Error(ERR_NOT_INITIALIZED, kCcittfaxEncodeName, __LINE__);
    }
    String rows(reinterpret_cast<const char*>(input), static_cast<std::size_t>(rowBytes * height));
    // The rows per strip equal the height, so strip 0 is the whole image.
    if (TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())) <= 0) {
      throw Error(ERR_NOT_INITIALIZED, kCcittfaxEncodeName, __LINE__);
    }
    // Only the strip's bytes are wanted, not the TIFF file around them. The two arrays belong to
    // libtiff and must not be freed here. The offset is tested before the size, so the subtraction
    // in the size test cannot wrap.
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || offsets == nullptr ||
        counts == nullptr || offsets[0] > file.size() || counts[0] > file.size() - offsets[0]) {
      throw Error(ERR_NOT_INITIALIZED, kCcittfaxEncodeName, __LINE__);
    }
    out.Append(reinterpret_cast<const std::uint8_t*>(file.data()) + offsets[0], counts[0]);
  });

  // Built only after the encoding has succeeded, so a failure leaves the caller's parameters as
  // they were. BlackIs1 is true because the input has black as 1 and was passed to libtiff without
  // inversion.
  ObjectPtr dict = Object::NewDictionary();
  Dictionary& d = dict->GetDictionary();
  d.Set("K", Object::NewInteger(-1));
  d.Set("Columns", Object::NewInteger(width));
  d.Set("Rows", Object::NewInteger(height));
  d.Set("BlackIs1", Object::NewBoolean(true));
  params = std::move(dict);
}

}  // namespace Velmora::Mosk::COS::Filter
