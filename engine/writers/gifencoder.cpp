#include "engine/writers/gifencoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/writers/imagelimits.h"

namespace Velmora::Tolk {

struct GIFWriterState {
  std::unique_ptr<File> file;
  // The file's stream, as giflib's output function uses it: nothing may throw through giflib.
  std::FILE* stream = nullptr;
  GifFileType* gif = nullptr;
  std::uint32_t screenWidth = 0;
  std::uint32_t screenHeight = 0;
  bool failed = false;
  // The first write that fell short; later writes are dropped.
  bool writeFailed = false;
  int writeErrno = 0;
};

namespace {

// The file's stream buffer: giflib writes a few bytes at a time.
constexpr std::size_t kGIFStreamBuffer = 16384;
// Offset of the logical screen descriptor, after "GIF89a".
constexpr long kScreenDescriptorOffset = 6;
// No global colour table, colour resolution 8 bits, not sorted.
constexpr std::uint8_t kScreenPacked = 0x70;
// Disposal method 1 (leave the frame in place), user input expected, no transparent colour.
constexpr std::uint8_t kGraphicsControlPacked = 0x06;

// giflib's output function: writes through the engine's file and remembers the first failure,
// since giflib does not check every write.
int GIFFileWriter(GifFileType* gif, const GifByteType* data, int length) {
  auto* state = static_cast<GIFWriterState*>(gif->UserData);
  if (state->writeFailed || length < 0) return 0;
  const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(length), state->stream);
  if (written != static_cast<std::size_t>(length)) {
    state->writeErrno = errno;
    state->writeFailed = true;
  }
  return static_cast<int>(written);
}

// Throws for a failed write, then for a giflib call that answered GIF_ERROR.
void CheckGIF(const GIFWriterState& state, int result, const char* function, int line) {
  if (state.writeFailed) throw Error(function, ERR_FILE_IO, line, state.writeErrno);
  if (result == GIF_OK) return;
  const int code = state.gif ? state.gif->Error : 0;
  if (code == E_GIF_ERR_NOT_ENOUGH_MEM) throw Error(function, ERR_NOT_ENOUGH_MEMORY, line);
  const char* text = GifErrorString(code);
  throw Error(function, ERR_CORRUPTED_RESOURCE, line, code, text ? text : "");
}

void CheckSide(std::uint32_t side, const char* function, int line) {
  if (side > kGIFMaxSide) throw Error(function, ERR_WRONG_PARAM, line, side);
}

void PutGraphicsControl(GIFWriterState& state, std::uint16_t delay, const char* function) {
  const GifByteType block[4] = {kGraphicsControlPacked, static_cast<GifByteType>(delay & 0xFF),
                                static_cast<GifByteType>(delay >> 8), 0};
  CheckGIF(state, EGifPutExtension(state.gif, GRAPHICS_EXT_FUNC_CODE, 4, block), function, __LINE__);
}

// The application extension that makes viewers loop the frames for ever.
void PutLooping(GIFWriterState& state, const char* function) {
  static const GifByteType kName[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // Sub-block 1: the loop count, 0 for ever.
  static const GifByteType kLoop[3] = {1, 0, 0};
  CheckGIF(state, EGifPutExtensionLeader(state.gif, APPLICATION_EXT_FUNC_CODE), function, __LINE__);
  CheckGIF(state, EGifPutExtensionBlock(state.gif, sizeof kName, kName), function, __LINE__);
  CheckGIF(state, EGifPutExtensionBlock(state.gif, sizeof kLoop, kLoop), function, __LINE__);
  CheckGIF(state, EGifPutExtensionTrailer(state.gif), function, __LINE__);
}

// giflib's median cut keeps its sort axis in a variable of its own, shared by all callers.
std::mutex quantizeMutex;

// Reduces the frame to at most 256 colours: `indices` receives one per pixel, `colours` the
// table, black past the colours used; answers the table's size, a power of two from 2 up.
int QuantizeColors(const std::uint8_t* pixels, std::uint32_t height, std::uint32_t width,
                   std::uint32_t rowBytes, std::uint8_t* indices, GifColorType* colours,
                   const char* function) {
  const std::uint64_t count = std::uint64_t{width} * height;
  std::unique_ptr<std::uint8_t[]> planes = NewBytes(3 * count, function, __LINE__);
  std::uint8_t* red = planes.get();
  std::uint8_t* green = red + count;
  std::uint8_t* blue = green + count;
  std::uint64_t i = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels + std::uint64_t{y} * rowBytes;
    for (std::uint32_t x = 0; x < width; ++x, ++i, source += 3) {
      red[i] = source[0];
      green[i] = source[1];
      blue[i] = source[2];
    }
  }
  int used = 256;
  int result;
  {
    const std::lock_guard<std::mutex> lock(quantizeMutex);
    result = GifQuantizeBuffer(width, height, &used, red, green, blue, indices, colours);
  }
  if (result != GIF_OK) throw Error(function, ERR_NOT_ENOUGH_MEMORY, __LINE__);
  return std::max(2, 1 << GifBitSize(used));
}

void AddFrame(GIFWriterState& state, std::uint32_t paletteCount, const std::uint8_t* pixels,
              std::uint32_t height, std::uint32_t width, std::uint32_t rowBytes, std::uint8_t bitsPerPixel,
              const std::uint8_t* paletteQuads, std::uint16_t delay, const char* function) {
  GifColorType colours[256] = {};
  ColorMapObject map{};
  map.Colors = colours;
  std::unique_ptr<std::uint8_t[]> indices;
  if (bitsPerPixel == 24) {
    indices = NewBytes(std::uint64_t{width} * height, function, __LINE__);
    map.ColorCount = QuantizeColors(pixels, height, width, rowBytes, indices.get(), colours, function);
  } else {
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
      const std::uint8_t* quad = paletteQuads + 4 * std::size_t{i};
      colours[i] = GifColorType{quad[2], quad[1], quad[0]};
    }
    // Entries past the palette stay black.
    map.ColorCount = 1 << GifBitSize(static_cast<int>(paletteCount));
    indices = NewBytes(width, function, __LINE__);
  }
  map.BitsPerPixel = GifBitSize(map.ColorCount);

  PutGraphicsControl(state, delay, function);
  CheckGIF(state,
           EGifPutImageDesc(state.gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, &map),
           function, __LINE__);
  // giflib would cut an index to the code size without a word.
  const unsigned outside = ~((1u << std::max(map.BitsPerPixel, 2)) - 1) & 0xFF;
  for (std::uint32_t y = 0; y < height; ++y) {
    GifPixelType* line;
    if (bitsPerPixel == 24) {
      line = indices.get() + std::uint64_t{y} * width;
    } else {
      line = indices.get();
      std::memcpy(line, pixels + std::uint64_t{y} * rowBytes, width);
      for (std::uint32_t x = 0; x < width; ++x) {
        if (line[x] & outside) throw Error(function, ERR_WRONG_PARAM, __LINE__, line[x] & outside);
      }
    }
    CheckGIF(state, EGifPutLine(state.gif, line, static_cast<int>(width)), function, __LINE__);
  }
  state.screenWidth = std::max(state.screenWidth, width);
  state.screenHeight = std::max(state.screenHeight, height);
}

// Ends giflib's work on the file: it writes the trailer and frees its state.
void CloseGIF(GIFWriterState& state) noexcept {
  if (!state.gif) return;
  int error = 0;
  EGifCloseFile(state.gif, &error);
  state.gif = nullptr;
}

}  // namespace

void GIFWriterStateDeleter::operator()(GIFWriterState* state) const noexcept {
  // Nothing more reaches the file, which its file object removes.
  state->writeFailed = true;
  CloseGIF(*state);
  delete state;
}

GIFWriterPtr GIFStart(const std::u16string& path, std::uint32_t height, std::uint32_t width, bool animated) {
  static const char* const kFunction = "Velmora::Tolk::GIFStart";
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  CheckSide(width, kFunction, __LINE__);
  CheckSide(height, kFunction, __LINE__);
  GIFWriterPtr state(new GIFWriterState);
  state->file = std::make_unique<File>(path, true, false, true, true);
  state->stream = state->file->GetHandle();
  std::setvbuf(state->stream, nullptr, _IOFBF, kGIFStreamBuffer);
  int error = 0;
  state->gif = EGifOpen(state.get(), &GIFFileWriter, &error);
  if (!state->gif) throw Error(kFunction, ERR_NOT_ENOUGH_MEMORY, __LINE__, error);
  state->screenWidth = width;
  state->screenHeight = height;
  EGifSetGifVersion(state->gif, true);
  CheckGIF(*state,
           EGifPutScreenDesc(state->gif, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr),
           kFunction, __LINE__);
  if (animated) PutLooping(*state, kFunction);
  return state;
}

void GIFAdd(std::uint32_t paletteCount, GIFWriterState* state, const std::uint8_t* pixels,
            std::uint32_t height, std::uint32_t width, std::uint32_t rowBytes, std::uint8_t bitsPerPixel,
            const std::uint8_t* paletteQuads, std::uint16_t delay) {
  static const char* const kFunction = "Velmora::Tolk::GIFAdd";
  if (!state || !state->gif) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (state->failed) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__);
  try {
    if (!pixels || height == 0 || width == 0) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
    CheckSide(width, kFunction, __LINE__);
    CheckSide(height, kFunction, __LINE__);
    if (bitsPerPixel == 1 || bitsPerPixel == 8) {
      if (!paletteQuads || paletteCount == 0 || paletteCount > 256)
        throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
      CheckRowBytes(rowBytes, width, 1, kFunction, __LINE__);
    } else if (bitsPerPixel == 24) {
      CheckRowBytes(rowBytes, width, 3, kFunction, __LINE__);
    } else {
      throw Error(kFunction, ERR_NOT_IMPLEMENTED, __LINE__, bitsPerPixel);
    }
    CheckPixelCount(width, height, kFunction, __LINE__);
    AddFrame(*state, paletteCount, pixels, height, width, rowBytes, bitsPerPixel, paletteQuads, delay,
             kFunction);
  } catch (...) {
    state->failed = true;
    throw;
  }
}

void GIFEnd(GIFWriterPtr state) {
  static const char* const kFunction = "Velmora::Tolk::GIFEnd";
  if (!state) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // A failed frame has been reported already; the state's deleter removes its file.
  if (state->failed) return;
  CloseGIF(*state);
  CheckGIF(*state, GIF_OK, kFunction, __LINE__);
  // giflib wrote the screen it was given at the start, with colour table bits for a global
  // table the file does not have; frames added since may be larger.
  const std::uint8_t screen[7] = {static_cast<std::uint8_t>(state->screenWidth & 0xFF),
                                  static_cast<std::uint8_t>(state->screenWidth >> 8),
                                  static_cast<std::uint8_t>(state->screenHeight & 0xFF),
                                  static_cast<std::uint8_t>(state->screenHeight >> 8),
                                  kScreenPacked,
                                  0,
                                  0};
  if (std::fseek(state->stream, kScreenDescriptorOffset, SEEK_SET) != 0) {
    throw Error(kFunction, ERR_FILE_IO, __LINE__, errno);
  }
  state->file->Write(screen, sizeof screen);
  state->file->Close();
}

}  // namespace Velmora::Tolk
