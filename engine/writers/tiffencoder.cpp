#include "engine/writers/tiffencoder.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/writers/imagelimits.h"

namespace Velmora::Tolk {

struct TIFFWriterState {
  // Created exclusively by the engine; libtiff writes through a duplicate of its descriptor
  // and closes only that.
  std::unique_ptr<File> file;
  TIFF* tiff = nullptr;
  std::uint32_t pages = 0;
  bool failed = false;
  // The first error libtiff reported on this handle: "module: text".
  bool hasError = false;
  char message[512] = {};
};

namespace {

std::atomic<TIFFPageHook> pageHook{nullptr};

// libtiff's per-handle error handler: keeps the first message in the handle's own state.
// Answering 1 keeps libtiff from passing the message on to its process-wide handlers.
int MyTIFFErrorHandler(TIFF* /*tiff*/, void* userData, const char* module, const char* format, va_list args) {
  auto* state = static_cast<TIFFWriterState*>(userData);
  if (state->hasError) return 1;
  int used = 0;
  if (module && *module) used = std::snprintf(state->message, sizeof state->message, "%s: ", module);
  if (used < 0 || static_cast<std::size_t>(used) >= sizeof state->message) used = 0;
  std::vsnprintf(state->message + used, sizeof state->message - used, format, args);
  state->hasError = true;
  return 1;
}

int MyTIFFWarningHandler(TIFF* /*tiff*/, void* /*userData*/, const char* /*module*/, const char* /*format*/,
                         va_list /*args*/) {
  return 1;
}

// Throws the library's error when a call failed or libtiff reported one on the handle.
void CheckTIFF(const TIFFWriterState& state, bool ok, const char* what, const char* function, int line) {
  if (state.hasError) throw Error(function, ERR_CORRUPTED_RESOURCE, line, 0, state.message);
  if (!ok) throw Error(function, ERR_CORRUPTED_RESOURCE, line, 0, what);
}

// Closes libtiff's handle, which writes what it still holds and closes its descriptor.
void CloseTIFF(TIFFWriterState& state) noexcept {
  if (!state.tiff) return;
  TIFFClose(state.tiff);
  state.tiff = nullptr;
}

struct PageKind {
  std::uint16_t photometric;
  std::uint16_t samples;
  std::uint16_t bitsPerSample;
};

// The page's photometric interpretation and samples; throws for what TIFFAdd does not write.
PageKind PageKindOf(std::uint8_t bitsPerPixel, bool alpha, const char* function) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      if (alpha) throw Error(function, ERR_WRONG_PARAM, __LINE__);
      return {PHOTOMETRIC_PALETTE, 1, bitsPerPixel};
    case 24:
      return {PHOTOMETRIC_RGB, static_cast<std::uint16_t>(alpha ? 4 : 3), 8};
    case 32:
      if (alpha) throw Error(function, ERR_WRONG_PARAM, __LINE__);
      return {PHOTOMETRIC_RGB, 4, 8};
    default:
      // 16-bit pixels among them: their 5-5-5 samples do not fill the 16 bits.
      throw Error(function, ERR_NOT_IMPLEMENTED, __LINE__, bitsPerPixel);
  }
}

void WritePage(TIFFWriterState& state, std::uint8_t bitsPerPixel, const PageKind& kind,
               const std::uint8_t* pixels, const std::uint8_t* alpha, std::uint32_t height,
               std::uint32_t width, std::uint32_t rowBytes, const std::uint8_t* paletteQuads,
               std::uint32_t paletteCount, const char* function) {
  TIFF* tiff = state.tiff;
  const std::uint64_t sourceRow = (std::uint64_t{width} * bitsPerPixel + 7) / 8;
  const std::uint64_t pageRow = (std::uint64_t{width} * kind.samples * kind.bitsPerSample + 7) / 8;
  std::vector<std::uint16_t> red, green, blue;
  if (kind.photometric == PHOTOMETRIC_PALETTE) {
    const std::size_t entries = std::size_t{1} << bitsPerPixel;
    red.assign(entries, 0);
    green.assign(entries, 0);
    blue.assign(entries, 0);
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
      const std::uint8_t* quad = paletteQuads + 4 * std::size_t{i};
      blue[i] = static_cast<std::uint16_t>(quad[0] * 257);
      green[i] = static_cast<std::uint16_t>(quad[1] * 257);
      red[i] = static_cast<std::uint16_t>(quad[2] * 257);
    }
  }
  std::unique_ptr<std::uint8_t[]> row = NewBytes(pageRow, function, __LINE__);

  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bitsPerSample) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kTIFFRowsPerStrip) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1;
  ok = ok && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1;
  if (kind.samples == 4) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    ok = ok && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) == 1;
  }
  if (kind.photometric == PHOTOMETRIC_PALETTE) {
    ok = ok && TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) == 1;
  }
  CheckTIFF(state, ok, "TIFFSetField failed", function, __LINE__);
  if (const TIFFPageHook hook = pageHook.load()) {
    hook(tiff);
    CheckTIFF(state, true, "", function, __LINE__);
  }

  // Row by row: libtiff collects kTIFFRowsPerStrip rows into each strip it compresses. The
  // rows go through a buffer of our own, as libtiff's scanline call takes them as writable.
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels + std::uint64_t{y} * rowBytes;
    if (kind.samples == 4 && alpha) {
      const std::uint8_t* opacity = alpha + std::uint64_t{y} * width;
      std::uint8_t* out = row.get();
      for (std::uint32_t x = 0; x < width; ++x, source += 3, out += 4) {
        out[0] = source[0];
        out[1] = source[1];
        out[2] = source[2];
        out[3] = opacity[x];
      }
    } else {
      std::memcpy(row.get(), source, sourceRow);
    }
    CheckTIFF(state, TIFFWriteScanline(tiff, row.get(), y, 0) >= 0, "TIFFWriteScanline failed", function,
              __LINE__);
  }
  CheckTIFF(state, TIFFWriteDirectory(tiff) == 1, "TIFFWriteDirectory failed", function, __LINE__);
}

}  // namespace

void TIFFWriterStateDeleter::operator()(TIFFWriterState* state) const noexcept {
  // Closing writes into a file that is then removed: the file object still holds its stream.
  CloseTIFF(*state);
  delete state;
}

TIFFWriterPtr TIFFStart(const std::u16string& path) {
  static const char* const kFunction = "Velmora::Tolk::TIFFStart";
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  TIFFWriterPtr state(new TIFFWriterState);
  state->file = std::make_unique<File>(path, true, true, true, true);
  const std::string name = U16ToU8(path);
  const int fd = ::fcntl(::fileno(state->file->GetHandle()), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw Error(kFunction, ERR_FILE_CREATE, __LINE__, errno, name);

  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    ::close(fd);
    throw Error(kFunction, ERR_NOT_ENOUGH_MEMORY, __LINE__);
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, &MyTIFFErrorHandler, state.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options, &MyTIFFWarningHandler, state.get());
  state->tiff = TIFFFdOpenExt(fd, name.c_str(), "w", options);
  TIFFOpenOptionsFree(options);
  if (!state->tiff) {
    ::close(fd);
    throw Error(kFunction, ERR_FILE_CREATE, __LINE__, 0, state->hasError ? state->message : name.c_str());
  }
  return state;
}

void TIFFAdd(std::uint8_t bitsPerPixel, TIFFWriterState* tiff, const std::uint8_t* pixels,
             const std::uint8_t* alpha, std::uint32_t height, std::uint32_t width, std::uint32_t rowBytes,
             const std::uint8_t* paletteQuads, std::uint32_t paletteCount) {
  static const char* const kFunction = "Velmora::Tolk::TIFFAdd";
  if (!tiff || !tiff->tiff) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (tiff->failed) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  try {
    if (!pixels || height == 0 || width == 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
    const PageKind kind = PageKindOf(bitsPerPixel, alpha != nullptr, kFunction);
    if (kind.photometric == PHOTOMETRIC_PALETTE &&
        (!paletteQuads || paletteCount == 0 || paletteCount > (1u << bitsPerPixel))) {
      throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
    }
    // Rows of fewer than eight bits per pixel are checked in whole bytes.
    if (bitsPerPixel < 8) {
      CheckRowBytes(std::uint64_t{rowBytes} * 8, width, bitsPerPixel, kFunction, __LINE__);
    } else {
      CheckRowBytes(rowBytes, width, bitsPerPixel / 8, kFunction, __LINE__);
    }
    CheckPixelCount(width, height, kFunction, __LINE__);
    WritePage(*tiff, bitsPerPixel, kind, pixels, alpha, height, width, rowBytes, paletteQuads, paletteCount,
              kFunction);
    ++tiff->pages;
  } catch (...) {
    tiff->failed = true;
    throw;
  }
}

void TIFFEnd(TIFFWriterPtr tiff) {
  static const char* const kFunction = "Velmora::Tolk::TIFFEnd";
  if (!tiff) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // A failed page has been reported already; the handle's deleter removes its file.
  if (tiff->failed) return;
  if (tiff->pages == 0) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  CloseTIFF(*tiff);
  CheckTIFF(*tiff, true, "", kFunction, __LINE__);
  tiff->file->Close();
}

void SetTIFFPageHookForTesting(TIFFPageHook hook) { pageHook.store(hook); }

}  // namespace Velmora::Tolk
