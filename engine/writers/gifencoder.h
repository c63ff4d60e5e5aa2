#pragma once
// GIF89a output through giflib: GIFStart makes the file, GIFAdd appends one frame with its
// own colour table (24-bit frames reduced to at most 256 colours by median cut), GIFEnd
// finishes it. Files of more than one frame loop for ever.
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::Tolk {

// Frames and the logical screen are at most this wide and high: GIF stores 16-bit sizes.
inline constexpr std::uint32_t kGIFMaxSide = 65535;

struct GIFWriterState;
// Dropping a state that GIFEnd has not finished closes it and removes the partial file.
struct GIFWriterStateDeleter {
  void operator()(GIFWriterState* state) const noexcept;
};
using GIFWriterPtr = std::unique_ptr<GIFWriterState, GIFWriterStateDeleter>;

// Creates the file at `path` exclusively and writes the header and a logical screen of
// `width` × `height`; with `animated`, the looping extension after it. ERR_WRONG_PARAM for an
// empty path or a side above kGIFMaxSide (before anything is created), ERR_FILE_CREATE when
// anything is at the path, ERR_FILE_IO when it cannot be written.
GIFWriterPtr GIFStart(const std::u16string& path, std::uint32_t height, std::uint32_t width, bool animated);

// Appends a frame of `height` rows of `width` pixels, row n at `pixels` + n × `rowBytes`,
// shown for `delay` hundredths of a second:
//   1 or 8 bits: one palette index per byte; `paletteQuads` holds `paletteCount` (1 to 256)
//     entries of blue, green, red and a spare byte, padded with black to a power of two;
//     every index must fit the frame's code size (at least 2 bits), else ERR_WRONG_PARAM with
//     the bits outside it as secondary code;
//   24 bits: red, green and blue, reduced to at most 256 colours.
// ERR_WRONG_PARAM for a missing state, pixels or palette, a side of 0 or above kGIFMaxSide or
// rows shorter than their pixels; ERR_NOT_IMPLEMENTED (secondary code the bits) for other bit
// depths; ERR_NOT_ENOUGH_MEMORY beyond Limits::kMaxPixels; ERR_INCONSISTENCY after an earlier
// frame of the state failed; ERR_FILE_IO (errno) when the file cannot be written;
// ERR_CORRUPTED_RESOURCE with giflib's message for its other failures. A frame that fails
// marks the state failed.
void GIFAdd(std::uint32_t paletteCount, GIFWriterState* state, const std::uint8_t* pixels,
            std::uint32_t height, std::uint32_t width, std::uint32_t rowBytes, std::uint8_t bitsPerPixel,
            const std::uint8_t* paletteQuads, std::uint16_t delay);

// Writes the trailer, then the logical screen again, as large as the largest of GIFStart's
// screen and the frames, and closes the file. A state whose frame failed is closed and its
// file removed, without a further error. ERR_WRONG_PARAM for no state, ERR_FILE_IO when the
// file cannot be completed (it is then removed).
void GIFEnd(GIFWriterPtr state);

}  // namespace Velmora::Tolk
