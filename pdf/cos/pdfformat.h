#pragma once
// The PDF version of a file structure and the flags that decide how it is written. Copied
// by value to everything that asks a document for its version.
#include <cstdint>
#include <string_view>

namespace Velmora::Mosk::COS {

class Document;

class PDFFormat {
 public:
  // PDF 1.7, flags clear.
  PDFFormat() = default;
  // A copy of the document's record.
  explicit PDFFormat(const Document& document);
  PDFFormat(const PDFFormat&) = default;
  PDFFormat& operator=(const PDFFormat&) = default;
  virtual ~PDFFormat() = default;

  // "1.0" to "1.7" for 0 to 7; empty for any other number.
  static std::string_view VersionText(std::int32_t version);
  // The minor version of "1.0" to "1.7"; false for any other text.
  static bool ParseVersion(std::string_view text, std::int32_t& version);

  std::string_view GetVersionText() const { return VersionText(version); }

  // Minor PDF version: 0 to 7 for PDF 1.0 to 1.7.
  std::int32_t version = 7;
  // Object streams are also written at the small object-stream limit.
  bool smallObjectStreams = false;
  // Objects go into object streams and the cross-reference section is a stream (from 1.5).
  bool objectStreams = false;
  // Object streams and the cross-reference stream are Flate-encoded.
  bool compressObjectStreams = false;
};

}  // namespace Velmora::Mosk::COS
