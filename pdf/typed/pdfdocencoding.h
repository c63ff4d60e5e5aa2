#pragma once
// Text strings as PDF stores them: PDFDocEncoding, or UTF-16 big-endian after the
// byte-order mark FE FF.
#include <cstdint>
#include <string_view>

#include "pdf/string.h"

namespace Velmora::Mosk::Sarn {

// The Unicode code unit of a PDFDocEncoding byte; a code the encoding leaves undefined gives
// the unit of its own number (0x11 gives U+0011), so that reading and writing a string
// changes none of its bytes.
char16_t PdfDocToUnicode(std::uint8_t code) noexcept;
// The lowest PDFDocEncoding byte for `unit`, or -1 when no code maps to it; the unit of an
// undefined code gives that code back.
int UnicodeToPdfDoc(char16_t unit) noexcept;

enum class TextDecodeResult { Ok, CutLanguageMark };

// Appends the text of `bytes` to `out`. UTF-16 code units are kept as they are (surrogates
// are not combined), and a lone last byte is dropped; language marks (ESC, two-byte language,
// an optional two-byte country, ESC) are skipped up to their closing ESC. On failure `out` holds what was decoded before the
// fault.
TextDecodeResult DecodeTextString(std::string_view bytes, WString& out);

// PDFDocEncoding when every code unit has a code there, otherwise UTF-16BE with its
// byte-order mark.
Mosk::String EncodeTextString(std::u16string_view text);

}  // namespace Velmora::Mosk::Sarn
