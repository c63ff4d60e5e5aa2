/*
 * Checks how a picture holder loads, turns, crops, shrinks, copies and encodes its samples. Small
 * pictures with countable bytes go in through HolderOf; PixelsOf, AlphaOf and BMPOf copy the
 * results out, and SameHolder compares two holders through all three. Expected values come from
 * hand-worked bytes, from BMPHeaders, or from TurnedPixels, which computes rotations without the
 * code under test. Most behaviours are rows of one table of independent checks; saving to files
 * and decoding with Pillow have tests of their own. A rule running through the checks is that a
 * failed Load, Adopt or Crop leaves the holder empty, not with its old picture.
 */
#include "engine/writers/imageconverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/writers/bufferptr.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/writers/imagetestkit.h"

namespace Velmora::Tolk {
namespace {

using Testing::CodeOf;
using Testing::ExpectCode;
using Testing::WidePath;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ScratchFolder;

// Load is given no length, so `samples` must hold at least rowBytes times height bytes. Any
// rowBytes beyond the width of the pixels is padding.
ImageConverter HolderOf(const std::vector<std::uint8_t>& samples, int width, int height, int bits,
                        int rowBytes, bool bottomUp = false, int rotation = 0) {
  ImageConverter holder;
  holder.Load(samples.data(), width, height, bits, rowBytes, bottomUp, rotation);
  return holder;
}

// The holder's own rows carry no padding, whatever the source had, so the result can be compared
// with plain pixel lists. An empty holder gives an empty vector.
std::vector<std::uint8_t> PixelsOf(const ImageConverter& holder) {
  const std::uint8_t* p = holder.GetPixels();
  return p ? std::vector<std::uint8_t>(p, p + std::size_t(holder.GetRowBytes()) * holder.GetHeight())
           : std::vector<std::uint8_t>();
}

// One byte per pixel. A holder without an alpha plane gives an empty vector, so it never equals
// one that has a plane.
std::vector<std::uint8_t> AlphaOf(const ImageConverter& holder) {
  const std::uint8_t* a = holder.GetAlpha();
  return a ? std::vector<std::uint8_t>(a, a + std::size_t(holder.GetWidth()) * holder.GetHeight())
           : std::vector<std::uint8_t>();
}

// EncodeBMP allocates the array and sets its size; the bytes are copied here so that they can be
// compared by value.
std::vector<std::uint8_t> BMPOf(const ImageConverter& holder) {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint64_t size = 0;
  holder.EncodeBMP(bytes, size);
  return std::vector<std::uint8_t>(bytes.get(), bytes.get() + size);
}

// The BMP bytes bring the palette of 8-bit pictures into the comparison. The frame delay is not
// compared, so a test that cares about it has to check it separately.
bool SameHolder(const ImageConverter& a, const ImageConverter& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         a.GetBitsPerPixel() == b.GetBitsPerPixel() && PixelsOf(a) == PixelsOf(b) &&
         AlphaOf(a) == AlphaOf(b) && BMPOf(a) == BMPOf(b);
}

// Low byte first, as BMP stores its numbers: 1086 in four bytes is 0x3E, 0x04, 0, 0.
void Append(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The file and information headers of a BMP file, as the tests expect them.
std::vector<std::uint8_t> BMPHeaders(std::uint32_t fileSize, std::uint32_t offset, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t bitCount, std::uint32_t imageSize,
                                     std::uint32_t coloursUsed) {
  // The two letters and the 52 bytes of fields below make 54, which is the pixel offset when no
  // palette follows. Each pair is a value and its width in bytes.
  std::vector<std::uint8_t> out = {'B', 'M'};
  for (auto [value, bytes] : std::vector<std::pair<std::uint32_t, int>>{{fileSize, 4},
                                                                        {0, 2},
                                                                        {0, 2},
                                                                        {offset, 4},
                                                                        {40, 4},
                                                                        {width, 4},
                                                                        {height, 4},
                                                                        {1, 2},
                                                                        {bitCount, 2},
                                                                        {0, 4},
                                                                        {imageSize, 4},
                                                                        {0, 4},
                                                                        {0, 4},
                                                                        {coloursUsed, 4},
                                                                        {0, 4}}) {
    Append(out, value, bytes);
  }
  return out;
}

// A 3 x 2 image of distinct samples: 8-bit "1 2 3 / 4 5 6", or 24/32-bit pixels whose bytes
// count up from 1.
std::vector<std::uint8_t> SmallSamples(int bytesPerPixel) {
  // With 3 bytes a pixel, the bottom left pixel is 10, 11, 12. Because no value repeats, a swapped
  // row, column or component shows up in the comparison.
  std::vector<std::uint8_t> s(std::size_t(6) * bytesPerPixel);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i + 1);
  return s;
}

// The holder's and the buffer's behaviours, one row each.
TEST(ImageConverterTest, HolderAndBMPCases) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"Reset refuses a size and bytes that disagree and leaves the buffer",
       [] {
         BufferPtr buffer;
         buffer.Reset(3, std::make_unique<std::uint8_t[]>(3));
         // Copies share the array but each keeps its own size, so emptying one later leaves the
         // other as it was.
         const BufferPtr copy = buffer;
         EXPECT_EQ(copy.bytes.get(), buffer.bytes.get());
         // A refused Reset must change neither size nor pointer; both are compared with the copy
         // below.
         ExpectCode([&] { buffer.Reset(5, nullptr); }, ERR_INCONSISTENCY, "Reset(5, null)");
         ExpectCode([&] { buffer.Reset(0, std::make_unique<std::uint8_t[]>(2)); }, ERR_INCONSISTENCY,
                    "Reset(0, bytes)");
         EXPECT_EQ(buffer.size, 3u);
         EXPECT_EQ(buffer.bytes.get(), copy.bytes.get());
         buffer.Reset(0, nullptr);
         EXPECT_EQ(buffer.size, 0u);
         EXPECT_FALSE(buffer.bytes);
         EXPECT_EQ(copy.size, 3u);
       }},
      {"rotation -90 equals 270; 45 fails and empties the holder",
       [] {
         const auto s = SmallSamples(3);
         EXPECT_TRUE(SameHolder(HolderOf(s, 3, 2, 24, 9, false, -90), HolderOf(s, 3, 2, 24, 9, false, 270)));
         // Whole turns are taken off first: 450 - 360 = 90.
         EXPECT_TRUE(SameHolder(HolderOf(s, 3, 2, 24, 9, false, 450), HolderOf(s, 3, 2, 24, 9, false, 90)));
         ImageConverter holder = HolderOf(s, 3, 2, 24, 9);
         // The holder already has a picture, so this shows that a failed Load drops the old one as
         // well.
         ExpectCode([&] { holder.Load(s.data(), 3, 2, 24, 9, false, 45); }, ERR_WRONG_PARAM, "45 degrees");
         EXPECT_FALSE(holder.IsLoaded());
         EXPECT_EQ(holder.GetWidth(), 0);
         EXPECT_EQ(holder.GetPixels(), nullptr);
       }},
      {"Adopt keeps the rows it is given as Load copies them; it refuses 32 bits and a missing array",
       [] {
         for (int bits : {8, 24}) {
           const auto s = SmallSamples(bits / 8);
           auto owned = std::make_unique<std::uint8_t[]>(s.size());
           std::copy(s.begin(), s.end(), owned.get());
           ImageConverter adopted;
           // Adopt gets no row size: the rows have to be packed and top down, here 3 or 9 bytes
           // each.
           adopted.Adopt(std::move(owned), 3, 2, bits);
           EXPECT_TRUE(SameHolder(adopted, HolderOf(s, 3, 2, bits, 3 * bits / 8))) << bits;
         }
         ImageConverter holder = HolderOf(SmallSamples(3), 3, 2, 24, 9);
         // 24 bytes is the right size for 3 x 2 pixels of 32 bits, so the depth alone is the
         // reason for the refusal.
         ExpectCode([&] { holder.Adopt(std::make_unique<std::uint8_t[]>(24), 3, 2, 32); }, ERR_NOT_IMPLEMENTED,
                    "32 bits");
         EXPECT_FALSE(holder.IsLoaded());
         ExpectCode([&] { holder.Adopt(nullptr, 3, 2, 24); }, ERR_WRONG_PARAM, "no array");
       }},
      {"EncodeJPEGPart writes the JPEG of a cropped copy; it refuses rectangles off the picture",
       [] {
         // 40 x 24 pixels with texture in every block, so that a shift of one pixel shows.
         for (int bits : {8, 24}) {
           const int bytes = bits / 8;
           std::vector<std::uint8_t> s(std::size_t(40) * 24 * bytes);
           for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>((i * 37) ^ (i / 7));
           const ImageConverter whole = HolderOf(s, 40, 24, bits, 40 * bytes);
           ImageConverter cropped;
           cropped.Copy(whole);
           // Right and bottom are exclusive, so this leaves 26 x 17 pixels. The corner at 5, 3
           // lies off the 8-pixel grid of JPEG blocks, so the part cannot simply reuse the blocks
           // of the whole picture.
           cropped.Crop(5, 3, 31, 20);
           BufferPtr expected, part;
           cropped.EncodeJPEG(80, expected);
           whole.EncodeJPEGPart(5, 3, 31, 20, 80, part);
           // Without this, two empty buffers would pass as equal.
           ASSERT_GT(expected.size, 0u);
           EXPECT_EQ(std::vector<std::uint8_t>(part.bytes.get(), part.bytes.get() + part.size),
                     std::vector<std::uint8_t>(expected.bytes.get(), expected.bytes.get() + expected.size))
               << bits;
           BufferPtr unused;
           // The picture is 40 wide, so 41 is one column too far; below, left and right are both 5
           // and leave nothing to encode.
           ExpectCode([&] { whole.EncodeJPEGPart(5, 3, 41, 20, 80, unused); }, ERR_WRONG_PARAM, "past the right");
           ExpectCode([&] { whole.EncodeJPEGPart(5, 3, 5, 20, 80, unused); }, ERR_WRONG_PARAM, "no columns");
         }
         BufferPtr unused;
         ExpectCode([&] { ImageConverter().EncodeJPEGPart(0, 0, 1, 1, 80, unused); }, ERR_INCONSISTENCY, "empty");
       }},
      {"a 3 x 2 image at 90 degrees is 2 wide and 3 high, its top row the left column from the bottom",
       [] {
         // The rows 1 2 3 and 4 5 6 turn clockwise: the left column read upwards, 4 1, becomes the
         // top row, followed by 5 2 and 6 3.
         const ImageConverter holder = HolderOf(SmallSamples(1), 3, 2, 8, 3, false, 90);
         EXPECT_EQ(holder.GetWidth(), 2);
         EXPECT_EQ(holder.GetHeight(), 3);
         EXPECT_EQ(PixelsOf(holder), (std::vector<std::uint8_t>{4, 1, 5, 2, 6, 3}));
       }},
      {"bottom-up rows equal the same image top-down, padding skipped",
       [] {
         // The padding is 9 in one and 7 in the other, so a padding byte taken for a pixel would
         // make the two differ.
         const std::vector<std::uint8_t> topDown = {1, 2, 3, 9, 4, 5, 6, 9};
         const std::vector<std::uint8_t> bottomUp = {4, 5, 6, 7, 1, 2, 3, 7};
         EXPECT_TRUE(SameHolder(HolderOf(topDown, 3, 2, 8, 4), HolderOf(bottomUp, 3, 2, 8, 4, true)));
         EXPECT_EQ(PixelsOf(HolderOf(bottomUp, 3, 2, 8, 4, true)),
                   (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
       }},
      {"32-bit samples give 24-bit pixels and an alpha plane that BMP writes as fourth bytes",
       [] {
         // Every fourth sample goes to the alpha plane and the other three stay as the pixel. The
         // BMP has 54 bytes of headers and 6 pixels of 4 bytes, 78 in all.
         const ImageConverter holder = HolderOf(SmallSamples(4), 3, 2, 32, 12);
         EXPECT_EQ(holder.GetBitsPerPixel(), 24);
         EXPECT_EQ(AlphaOf(holder), (std::vector<std::uint8_t>{4, 8, 12, 16, 20, 24}));
         const auto bmp = BMPOf(holder);
         ASSERT_EQ(bmp.size(), 78u);
         // Bottom row first: the pixel of samples 13..16, blue first.
         EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 54, bmp.begin() + 58),
                   (std::vector<std::uint8_t>{15, 14, 13, 16}));
       }},
      {"16-bit samples are not implemented",
       [] {
         ImageConverter holder;
         const auto s = SmallSamples(2);
         try {
           holder.Load(s.data(), 3, 2, 16, 6, false, 0);
           ADD_FAILURE() << "no error";
         } catch (const Error& e) {
           EXPECT_EQ(e.GetCode(), ERR_NOT_IMPLEMENTED);
           // The secondary code carries the refused depth.
           EXPECT_EQ(e.GetSecondaryCode(), 16);
         }
         EXPECT_FALSE(holder.IsLoaded());
       }},
      {"EncodeBMP of an 8-bit 3 x 2 holder",
       [] {
         // The palette takes 256 x 4 bytes after the 54 of headers, so pixels start at 1078. Two
         // rows of 3 bytes, each padded to 4, add 8 and make 1086.
         auto expected = BMPHeaders(1086, 1078, 3, 2, 8, 8, 256);
         for (int i = 0; i < 256; ++i) Append(expected, std::uint32_t(i) * 0x010101, 4);
         // The bottom row comes first, and each row ends in one zero byte of padding.
         for (std::uint8_t b : {4, 5, 6, 0, 1, 2, 3, 0}) expected.push_back(b);
         EXPECT_EQ(BMPOf(HolderOf(SmallSamples(1), 3, 2, 8, 3)), expected);
       }},
      {"EncodeBMP of a 24-bit 3 x 2 holder",
       [] {
         // 24-bit pixels are written as 32-bit ones, blue first, with a fourth byte of 0 where
         // there is no alpha. Rows of 12 bytes then need no padding: 54 + 24 = 78.
         auto expected = BMPHeaders(78, 54, 3, 2, 32, 24, 0);
         for (std::uint8_t b :
              {12, 11, 10, 0, 15, 14, 13, 0, 18, 17, 16, 0, 3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0}) {
           expected.push_back(b);
         }
         EXPECT_EQ(BMPOf(HolderOf(SmallSamples(3), 3, 2, 24, 9)), expected);
       }},
      {"Crop takes its corners in either order, clips, and refuses an empty rectangle",
       [] {
         const auto s = Testing::NoiseBytes(20 * 15 * 3, 7);
         ImageConverter a = HolderOf(s, 20, 15, 24, 60);
         ImageConverter b = HolderOf(s, 20, 15, 24, 60);
         a.Crop(10, 10, 0, 0);
         b.Crop(0, 0, 10, 10);
         EXPECT_TRUE(SameHolder(a, b));
         EXPECT_EQ(a.GetWidth(), 10);
         // Byte 31 is the green of the first pixel in the second row, which in the uncropped rows
         // of 60 bytes is byte 61. A crop that kept the old row length would fail here.
         EXPECT_EQ(PixelsOf(a)[3 * 10 + 1], s[60 + 1]);
         ImageConverter whole = HolderOf(s, 20, 15, 24, 60);
         whole.Crop(-5, -5, 100, 100);
         EXPECT_TRUE(SameHolder(whole, HolderOf(s, 20, 15, 24, 60)));
         // Left equals right. The failure empties `a`, which the next check needs: cropping an
         // empty holder gives a different error.
         ExpectCode([&] { a.Crop(5, 5, 5, 9); }, ERR_WRONG_PARAM, "empty crop");
         EXPECT_FALSE(a.IsLoaded());
         ExpectCode([&] { a.Crop(0, 0, 1, 1); }, ERR_INCONSISTENCY, "crop of an empty holder");
       }},
      {"ShrinkToSide averages blocks of the smallest whole factor that fits, alpha alike",
       [] {
         // 5 x 2 pixels: red ten times the column, green a hundred times the row, blue 7, alpha
         // 200 less the column.
         const auto samples = [](int width, int height, auto pixel) {
           // Builds the rows top down from a function that returns the bytes of one pixel.
           std::vector<std::uint8_t> out;
           for (int y = 0; y < height; ++y)
             for (int x = 0; x < width; ++x) {
               const std::vector<std::uint8_t> p = pixel(x, y);
               out.insert(out.end(), p.begin(), p.end());
             }
           return out;
         };
         ImageConverter holder =
             HolderOf(samples(5, 2,
                              [](int x, int y) {
                                return std::vector<std::uint8_t>{std::uint8_t(10 * x), std::uint8_t(100 * y),
                                                                 7, std::uint8_t(200 - x)};
                              }),
                      5, 2, 32, 20);
         // A factor of 1 leaves 5 columns, which is too many; 2 leaves 3. The last column has no
         // partner and is averaged over its two rows alone.
         holder.ShrinkToSide(3);
         // Halved: columns 0-1, 2-3 and 4 over both rows.
         const std::vector<std::uint8_t> expected = {5, 50, 7, 199, 25, 50, 7, 197, 40, 50, 7, 196};
         EXPECT_TRUE(SameHolder(holder, HolderOf(expected, 3, 1, 32, 12)));
         // The picture already fits, so a second call must not shrink it further.
         holder.ShrinkToSide(3);
         EXPECT_EQ(holder.GetWidth(), 3);
         ExpectCode([&] { holder.ShrinkToSide(0); }, ERR_WRONG_PARAM, "a side of 0");
         ImageConverter empty;
         ExpectCode([&] { empty.ShrinkToSide(10); }, ERR_INCONSISTENCY, "an empty holder");
       }},
      {"Copy makes an independent holder; a copy of an empty one is empty",
       [] {
         ImageConverter source = HolderOf(SmallSamples(4), 3, 2, 32, 12);
         source.SetFrameDelay(25);
         ImageConverter copy;
         copy.Copy(source);
         EXPECT_TRUE(SameHolder(copy, source));
         // SameHolder does not look at the delay, so it is checked here.
         EXPECT_EQ(copy.GetFrameDelay(), 25);
         // Equal contents are not enough: pixels, alpha and palette each need memory of their own,
         // or changing the source could reach the copy.
         EXPECT_NE(copy.GetPixels(), source.GetPixels());
         EXPECT_NE(copy.GetAlpha(), source.GetAlpha());
         EXPECT_NE(copy.GetPaletteQuads(), source.GetPaletteQuads());
         source.Crop(0, 0, 1, 1);
         EXPECT_EQ(copy.GetWidth(), 3);
         // Copying an empty holder over a loaded one has to drop the old picture.
         copy.Copy(ImageConverter());
         EXPECT_FALSE(copy.IsLoaded());
         EXPECT_EQ(copy.GetPixels(), nullptr);
       }},
      {"palette queries",
       [] {
         const ImageConverter empty;
         // An empty holder is an error, while a loaded 24-bit picture just has a palette of 0
         // entries.
         ExpectCode([&] { empty.GetPaletteCount(); }, ERR_NOT_INITIALIZED, "count of an empty holder");
         ExpectCode([&] { empty.GetPaletteQuads(); }, ERR_NOT_INITIALIZED, "quads of an empty holder");
         EXPECT_EQ(HolderOf(SmallSamples(3), 3, 2, 24, 9).GetPaletteCount(), 0u);
         const ImageConverter grey = HolderOf(SmallSamples(1), 3, 2, 8, 3);
         EXPECT_EQ(grey.GetPaletteCount(), 256u);
         // Entries are four bytes each, so this is the second byte of entry 200, which is 200 in a
         // grey ramp.
         EXPECT_EQ(grey.GetPaletteQuads()[4 * 200 + 1], 200);
         ExpectCode([&] { empty.SavePNG(u"never.png"); }, ERR_NOT_IMPLEMENTED, "SavePNG of an empty holder");
       }},
      {"bad and hostile sizes are refused before anything is allocated",
       [] {
         const auto s = SmallSamples(3);
         ImageConverter holder;
         // One fault in each row: a negative width, a negative height, a width of 0, and rows of 8
         // bytes where three pixels need 9.
         for (auto [w, h, row] :
              std::vector<std::tuple<int, int, int>>{{-3, 2, 9}, {3, -2, 9}, {0, 2, 9}, {3, 2, 8}}) {
           ExpectCode([&] { holder.Load(s.data(), w, h, 24, row, false, 0); }, ERR_WRONG_PARAM, "bad size");
         }
         ExpectCode([&] { holder.Load(nullptr, 3, 2, 24, 9, false, 0); }, ERR_WRONG_PARAM, "no samples");
         // The samples are far too short: a read of them would be caught by the sanitizer.
         try {
           // The row size matches the width, 70000 x 3 = 210000, so only the 4.9 billion pixels
           // are at fault. The description has to name the limit, which tells this refusal apart
           // from an allocation that was tried and failed.
           holder.Load(s.data(), 70000, 70000, 24, 210000, false, 0);
           ADD_FAILURE() << "no error";
         } catch (const Error& e) {
           EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_MEMORY);
           EXPECT_NE(e.GetDescription().find("kMaxPixels"), std::string::npos) << e.ToString();
         }
         EXPECT_FALSE(holder.IsLoaded());
       }},
  };
  for (const auto& [name, check] : cases) {
    // Names the row in any failure. An ASSERT inside a check leaves only that lambda, so the rows
    // after it still run.
    SCOPED_TRACE(name);
    check();
  }
}

TEST(ImageConverterTest, SaveBMPWritesTheEncodedBytesAndLeavesExistingFilesAlone) {
  ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "taken.bmp", "mine");
  const ImageConverter holder = HolderOf(SmallSamples(1), 3, 2, 8, 3);
  // SaveBMP writes row by row what EncodeBMP builds whole.
  holder.SaveBMP(WidePath(folder / "saved.bmp"));
  const auto encoded = BMPOf(holder);
  EXPECT_EQ(ReadFile(folder / "saved.bmp"), std::string(encoded.begin(), encoded.end()));
  // Saving never replaces a file: the old contents must still be there after the error.
  ExpectCode([&] { holder.SaveBMP(WidePath(folder / "taken.bmp")); }, ERR_FILE_CREATE, "existing file");
  EXPECT_EQ(ReadFile(folder / "taken.bmp"), "mine");
  ExpectCode([&] { holder.SaveBMP(u""); }, ERR_WRONG_PARAM, "empty path");
  // The empty holder has to be noticed before the file is created, or an empty file would be left
  // behind.
  ExpectCode([&] { ImageConverter().SaveBMP(WidePath(folder / "empty.bmp")); }, ERR_INCONSISTENCY,
             "empty holder");
  EXPECT_FALSE(std::filesystem::exists(folder / "empty.bmp"));
}

// The stored image computed directly from the upright one: R(x, y) = S(y, H-1-x) at 90
// degrees, S(W-1-x, H-1-y) at 180, S(W-1-y, x) at 270.
std::vector<std::uint8_t> TurnedPixels(const std::vector<std::uint8_t>& upright, int w, int h, int pixel,
                                       int turn) {
  // A quarter turn swaps width and height, so the output has its own row length `rw` while the
  // source is still indexed by `w`.
  const bool sideways = turn == 90 || turn == 270;
  const int rw = sideways ? h : w;
  const int rh = sideways ? w : h;
  std::vector<std::uint8_t> out(std::size_t(rw) * rh * pixel);
  for (int y = 0; y < rh; ++y) {
    for (int x = 0; x < rw; ++x) {
      int sx = x, sy = y;
      // For the 3 x 2 picture 1 2 3 / 4 5 6, output pixel (0, 0) comes from column 0 and row 2 - 1
      // - 0 = 1, which is 4.
      if (turn == 90) sx = y, sy = h - 1 - x;
      if (turn == 180) sx = w - 1 - x, sy = h - 1 - y;
      if (turn == 270) sx = w - 1 - y, sy = x;
      for (int c = 0; c < pixel; ++c) {
        out[(std::size_t(y) * rw + x) * pixel + c] = upright[(std::size_t(sy) * w + sx) * pixel + c];
      }
    }
  }
  return out;
}

TEST(ImageConverterTest, BMPOfEveryRotationDecodesToTheTurnedImage) {
  if (!Testing::HavePillow()) GTEST_SKIP() << "needs python3-pil and python3-numpy";
  ScratchFolder folder;
  // Everything is saved first and decoded in two batches later, so each file keeps its expected
  // picture here.
  struct Saved {
    std::filesystem::path file;
    std::vector<std::uint8_t> expected;
    int width, height;
    bool grey;
  };
  std::vector<Saved> saved;
  std::uint32_t seed = 1;
  for (const int bits : {8, 24}) {
    const int pixel = bits / 8;
    // None of the sizes is square, so swapped sides show. Each width needs padding at both depths:
    // 5 pixels take 5 or 15 bytes in rows of 8 or 16.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{5, 3}, {7, 4}, {13, 9}}) {
      // Rows padded to four bytes and stored bottom up, as a renderer hands them over.
      const int rowBytes = (w * pixel + 3) / 4 * 4;
      const auto upright = Testing::NoiseBytes(std::size_t(w) * h * pixel, seed++);
      // Padding is filled with 0xEE, so that it shows in the decoded picture if it is read as
      // pixels.
      std::vector<std::uint8_t> memory(std::size_t(rowBytes) * h, 0xEE);
      // Row 0 of the upright picture goes to the end of the memory, which is why the holder is
      // loaded with bottomUp set.
      for (int y = 0; y < h; ++y) {
        std::copy_n(upright.begin() + std::size_t(y) * w * pixel, w * pixel,
                    memory.begin() + std::size_t(h - 1 - y) * rowBytes);
      }
      for (const int turn : {0, 90, 180, 270}) {
        const ImageConverter holder = HolderOf(memory, w, h, bits, rowBytes, true, turn);
        // Depth, width and turn together make the name unique, which matters because SaveBMP
        // refuses a file that exists.
        const auto file = folder / ("r" + std::to_string(bits) + "_" + std::to_string(w) + "_" +
                                    std::to_string(turn) + ".bmp");
        holder.SaveBMP(WidePath(file));
        const bool sideways = turn == 90 || turn == 270;
        saved.push_back(
            {file, TurnedPixels(upright, w, h, pixel, turn), sideways ? h : w, sideways ? w : h, bits == 8});
      }
    }
  }
  // One decoding call converts all its files to one mode, so grey and colour pictures go
  // separately.
  std::vector<std::filesystem::path> greyFiles, colourFiles;
  for (const auto& s : saved) (s.grey ? greyFiles : colourFiles).push_back(s.file);
  const auto grey = Testing::DecodeWithPillow(folder.Path(), greyFiles, "L");
  const auto colour = Testing::DecodeWithPillow(folder.Path(), colourFiles, "RGB");
  // Both lists were filled in the order of `saved`, so one counter for each is enough to pair
  // every decoded picture with its entry.
  std::size_t g = 0, c = 0;
  for (const auto& s : saved) {
    SCOPED_TRACE(s.file.filename().string());
    const Testing::PillowImage& image = s.grey ? grey[g++] : colour[c++];
    EXPECT_EQ(image.format, "BMP");
    EXPECT_EQ(image.width, s.width);
    EXPECT_EQ(image.height, s.height);
    EXPECT_EQ(image.bytes, s.expected);
  }
}

}  // namespace
}  // namespace Velmora::Tolk
