#pragma once
// TIFF output through libtiff: one LZW-compressed page per call between TIFFStart and TIFFEnd.
// Every handle carries its own error and warning handlers, so that threads writing TIFF files
// at once each get their own library's messages.
#include <cstdint>
#include <memory>
#include <string>

typedef struct tiff TIFF;

namespace Velmora::Tolk {

// Rows per strip of every page; taller pages are written strip by strip.
inline constexpr std::uint32_t kTIFFRowsPerStrip = 8192;

struct TIFFWriterState;
// Dropping a handle that TIFFEnd has not finished closes it and removes the partial file.
struct TIFFWriterStateDeleter {
  void operator()(TIFFWriterState* state) const noexcept;
};
using TIFFWriterPtr = std::unique_ptr<TIFFWriterState, TIFFWriterStateDeleter>;

// Creates the file at `path` exclusively and opens it for writing. ERR_WRONG_PARAM for an
// empty path, ERR_FILE_CREATE when anything is there or libtiff cannot open it.
TIFFWriterPtr TIFFStart(const std::u16string& path);

// Writes one page of `height` rows of `width` pixels, row n at `pixels` + n × `rowBytes`, top
// row first:
//   1, 4, 8 bits: palette indices; `paletteQuads` holds `paletteCount` (1 to 2^bits) entries of
//     blue, green, red and a spare byte; colour map entries past them are black;
//   24 bits: red, green, blue; with `alpha` (width × height bytes) a fourth, unassociated
//     alpha sample;
//   32 bits: red, green, blue and unassociated alpha.
// ERR_WRONG_PARAM for a missing handle, pixels or palette, a zero size, rows shorter than their
// pixels or an alpha plane beside other than 24 bits; ERR_NOT_IMPLEMENTED (secondary code the
// bits) for other bit depths, 16 included; ERR_NOT_ENOUGH_MEMORY beyond Limits::kMaxPixels;
// ERR_INCONSISTENCY after an earlier page of the handle failed; ERR_CORRUPTED_RESOURCE with
// the library's message when libtiff fails. A page that fails marks the handle failed.
void TIFFAdd(std::uint8_t bitsPerPixel, TIFFWriterState* tiff, const std::uint8_t* pixels,
             const std::uint8_t* alpha, std::uint32_t height, std::uint32_t width, std::uint32_t rowBytes,
             const std::uint8_t* paletteQuads, std::uint32_t paletteCount);

// Completes and closes the file. A handle whose page failed is closed and its file removed,
// without a further error. ERR_WRONG_PARAM for no handle, ERR_INCONSISTENCY for a file without
// pages, ERR_CORRUPTED_RESOURCE or ERR_FILE_IO when the file cannot be completed (it is then
// removed).
void TIFFEnd(TIFFWriterPtr tiff);

// For tests: called with the libtiff handle of every page once its tags are set, before its
// rows are written; null (the default) calls nothing. A library error the hook reports on the
// handle fails that page.
using TIFFPageHook = void (*)(TIFF* tiff);
void SetTIFFPageHookForTesting(TIFFPageHook hook);

}  // namespace Velmora::Tolk
