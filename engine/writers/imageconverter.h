#pragma once
// The engine's raster image holder. It takes pixel rows from the page renderer or from a PDF
// image (8-, 24- or 32-bit, top-down or bottom-up, turned by a multiple of 90 degrees), keeps
// them in one form, crops and copies them, and writes them as BMP, JPEG, PNG, TIFF and GIF.
//
// The stored form: rows top first, without padding; 8-bit pixels are grey levels (the palette
// is a grey ramp), 24-bit pixels red, green, blue; 32-bit samples keep their fourth byte in a
// separate alpha plane. Beside the pixels lies a bitmap information block: a 40-byte Windows
// bitmap information header and, for 8-bit images, 256 palette entries of blue, green, red, 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/writers/bufferptr.h"

namespace Velmora::Tolk {

class ImageConverter {
 public:
  ImageConverter() = default;
  virtual ~ImageConverter() = default;

  // Replaces whatever the holder held with `height` rows of `width` pixels of `bits` (8, 24 or
  // 32) bits, row n of memory at `samples` + n × `rowBytes` (padding included), the bottom row
  // first with `bottomUp`, turned clockwise by `rotation` degrees (a multiple of 90, negative
  // ones too). The samples are copied, not kept. ERR_WRONG_PARAM for missing samples, a size
  // of 0 or less, a rotation off the right angles or rows shorter than their pixels;
  // ERR_NOT_IMPLEMENTED (secondary code `bits`) for other depths; ERR_NOT_ENOUGH_MEMORY beyond
  // Limits::kMaxPixels or when memory runs out. A failed Load leaves the holder empty.
  void Load(const std::uint8_t* samples, std::int32_t width, std::int32_t height, std::int32_t bits,
            std::int32_t rowBytes, bool bottomUp, std::int32_t rotation);
  // Load of `height` rows of `width` 8- or 24-bit pixels, top first and without padding, that
  // takes the memory over instead of copying it. The same checks and errors as Load; 32-bit
  // pixels, whose alpha Load separates, are ERR_NOT_IMPLEMENTED here.
  void Adopt(std::unique_ptr<std::uint8_t[]> samples, std::int32_t width, std::int32_t height, std::int32_t bits);
  // The copying step of Load, after the bitmap information block is in place.
  void LoadFromArray(const std::uint8_t* samples, std::int32_t width, std::int32_t height, std::int32_t bits,
                     std::int32_t rowBytes, bool bottomUp, std::int32_t rotation);

  // The palette entries (after the block's 40-byte header) and their count: 256 for 8-bit
  // images, 0 for 24-bit ones. ERR_NOT_INITIALIZED when the holder has no block.
  const std::uint8_t* GetPaletteQuads() const;
  std::uint32_t GetPaletteCount() const;

  // Averages the holder down by the smallest whole factor that brings both sides within
  // `largestSide`, each new pixel (and alpha value) the mean of its block of factor x factor;
  // a holder within it already stays as it is. ERR_INCONSISTENCY for an empty holder,
  // ERR_WRONG_PARAM for a side below 1.
  void ShrinkToSide(std::int32_t largestSide);

  // Makes this holder an independent copy of `source`; an empty source empties it.
  void Copy(const ImageConverter& source);

  // Keeps the rectangle between two corners, in either order; on each axis the larger value is
  // the first one outside. The rectangle is clipped to the image. ERR_INCONSISTENCY for an
  // empty holder; an empty rectangle empties the holder and throws ERR_WRONG_PARAM.
  void Crop(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

  // A whole BMP file in memory: 8-bit images with their palette, 24-bit ones as 32-bit pixels
  // whose fourth byte is the alpha plane's (0 without one). ERR_INCONSISTENCY when empty.
  void EncodeBMP(std::unique_ptr<std::uint8_t[]>& bytes, std::uint64_t& size) const;

  // Write the holder into a new file; nothing is ever written over an existing one
  // (ERR_FILE_CREATE), and a file that fails part-way is removed. ERR_WRONG_PARAM for an empty
  // path. SaveBMP, SaveTIFF and SaveGIF refuse an empty holder with ERR_INCONSISTENCY;
  // SavePNG and SaveJPEG with ERR_NOT_IMPLEMENTED, as for any depth but 8 and 24.
  void SaveBMP(const std::u16string& path) const;
  void SaveTIFF(const std::u16string& path) const;
  void SavePNG(const std::u16string& path) const;
  void SaveGIF(const std::u16string& path) const;
  void SaveJPEG(const std::u16string& path, int quality) const;

  // One multi-page TIFF file, one page per holder, or one GIF file, one frame per holder with
  // its frame delay, looping when there is more than one; the logical screen is the largest
  // width by the largest height. Every holder is checked before the file is made:
  // ERR_WRONG_PARAM for an empty list, a null entry or (GIF) a side above 65,535;
  // ERR_NOT_INITIALIZED for an empty holder.
  static void SaveTIFF(const std::u16string& path,
                       const std::vector<std::shared_ptr<ImageConverter>>& images);
  static void SaveGIF(const std::u16string& path, const std::vector<std::shared_ptr<ImageConverter>>& images);

  // JPEG data of the holder (grey for 8-bit images, RGB for 24-bit ones) in place of the
  // buffer's bytes; `quality` from 1 to 100. ERR_NOT_IMPLEMENTED for other depths.
  void EncodeJPEG(int quality, BufferPtr& buffer) const;
  // EncodeJPEG of the pixels from (`x0`, `y0`) up to but without (`x1`, `y1`), read in place:
  // the same data as of a cropped copy. ERR_INCONSISTENCY when empty, ERR_WRONG_PARAM for a
  // rectangle that is empty or not inside the picture.
  void EncodeJPEGPart(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, int quality,
                      BufferPtr& buffer) const;

  bool IsLoaded() const { return loaded_; }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  std::uint8_t GetBitsPerPixel() const { return bitsPerPixel_; }
  std::int32_t GetRowBytes() const { return rowBytes_; }
  // Hundredths of a second this image shows as a frame of an animated GIF; 0 after Load.
  std::int32_t GetFrameDelay() const { return frameDelay_; }
  void SetFrameDelay(std::int32_t delay) { frameDelay_ = delay; }
  const std::uint8_t* GetPixels() const { return pixels_.get(); }
  // Null when the samples had no fourth byte.
  const std::uint8_t* GetAlpha() const { return alpha_.get(); }

 private:
  // The sizes of the BMP file of a loaded holder.
  struct BMPLayout {
    bool indexed;
    std::uint32_t bitCount;
    std::uint64_t paletteBytes;
    std::uint64_t rowLength;
    std::uint64_t imageSize;
    std::uint64_t offset;  // of the pixel rows: the headers and the palette come first
    std::uint64_t fileSize;
  };

  // Back to the empty holder.
  void Clear();
  // The bitmap information block of Load, in place of the holder's.
  void PutInfoBlock(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t rowBytes);
  BMPLayout GetBMPLayout() const;
  // The `layout.offset` bytes before the rows, and stored row `y` as the file holds it.
  void PutBMPHeaders(const BMPLayout& layout, std::uint8_t* out) const;
  void PutBMPRow(const BMPLayout& layout, std::int32_t y, std::uint8_t* out) const;
  // The holders of a multi-page or multi-frame file, each checked as the list Save functions
  // say; with `gif`, their sides too.
  static std::vector<const ImageConverter*> CheckedList(
      const std::vector<std::shared_ptr<ImageConverter>>& images, bool gif, const char* function);
  static void WriteTIFF(const std::u16string& path, const std::vector<const ImageConverter*>& pages);
  // Frames of a list (`listed`) show for their frame delays, a single picture at once.
  static void WriteGIF(const std::u16string& path, const std::vector<const ImageConverter*>& frames,
                       bool listed);

  bool loaded_ = false;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::uint8_t bitsPerPixel_ = 0;
  std::int32_t rowBytes_ = 0;
  std::int32_t frameDelay_ = 0;
  std::shared_ptr<std::uint8_t[]> pixels_;
  std::shared_ptr<std::uint8_t[]> alpha_;
  std::shared_ptr<std::uint8_t[]> bitmapInfo_;
  std::int32_t bitmapInfoLength_ = 0;
};

}  // namespace Velmora::Tolk
