/*
 * Saves small pictures and animations as GIF and checks the files from two sides. ReadGIFBytes
 * takes a file apart into screen size, loop count and frames, so that header bytes and colour
 * tables can be compared exactly, while Pillow and gifsicle act as independent decoders. Files are
 * made either from ImageConverter holders through SaveGIF or by GIFStart, one GIFAdd per frame and
 * GIFEnd, which takes over the state and has to come before the file is read back. GIFAdd takes
 * the height before the width, then the bytes per row.
 */
#include "engine/writers/gifencoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/writers/imageconverter.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/writers/imagetestkit.h"

namespace Velmora::Tolk {
namespace {

using Testing::WidePath;
using Velmora::Testing::ReadFile;
using Velmora::Testing::ScratchFolder;

// A GIF file read block by block.
struct GIFFrameBytes {
  // In this field and the delay, -1 means that no graphics control extension came before the
  // frame, which keeps that case apart from a delay of 0.
  int controlPacked = -1;  // of the graphics control extension before the frame
  int delay = -1;
  int packed = 0;  // of the image descriptor
  int width = 0, height = 0;
  std::vector<std::uint8_t> table;  // the local colour table, three bytes an entry
  int codeSize = 0;
};

// What ReadGIFBytes found. For a malformed file it holds whatever was read up to the fault with
// wellFormed still false, so check that flag before relying on the rest.
struct GIFBytes {
  bool wellFormed = false;  // every block where it belongs, sub-blocks of 1 to 255 bytes, ";" last
  std::string signature;
  int width = 0, height = 0, packed = 0;
  int loopingAt = -1;  // offset of the looping extension, -1 without one
  int loopCount = -1;
  std::vector<GIFFrameBytes> frames;
};

// Goes through the file once from front to back, with `at` as the only position. Blocks are
// expected right after the 13 bytes of signature and screen descriptor, so a file with a global
// colour table cannot be read; the minimum of 14 bytes adds the closing ";".
GIFBytes ReadGIFBytes(const std::string& text) {
  const std::vector<std::uint8_t> b(text.begin(), text.end());
  GIFBytes gif;
  if (b.size() < 14) return gif;
  // Two bytes, the low one first: 0x2C 0x01 gives 300. It checks no bounds, so each use needs a
  // size check before it.
  auto word = [&](std::size_t at) { return b[at] | b[at + 1] << 8; };
  gif.signature.assign(text, 0, 6);
  gif.width = word(6);
  gif.height = word(8);
  gif.packed = b[10];
  std::size_t at = 13;
  // Walks data sub-blocks; false when one is empty or runs past the end.
  auto skipSubBlocks = [&]() {
    while (at < b.size() && b[at] != 0) at += 1 + b[at];
    // The data ran out before the zero byte that closes a chain of sub-blocks.
    if (at >= b.size()) return false;
    ++at;
    return true;
  };
  // Gathers one frame across blocks: a control extension fills in the first two fields, the image
  // descriptor after it the others.
  GIFFrameBytes next;
  while (at < b.size()) {
    const std::uint8_t introducer = b[at];
    if (introducer == ';') {
      gif.wellFormed = at + 1 == b.size();
      return gif;
    }
    if (introducer == 0x21 && at + 2 < b.size()) {
      const std::size_t start = at;
      const int label = b[at + 1];
      // From here `at` stands on the first count byte and stays there while fields are read at
      // offsets from it, because skipSubBlocks has to start on a count byte.
      at += 2;
      if (label == 0xF9 && at + 5 < b.size() && b[at] == 4) {
        next.controlPacked = b[at + 1];
        next.delay = word(at + 2);
      }
      // The count byte, the 11 name bytes and two more bytes come before the loop count, hence
      // offset 1 + 11 + 2 = 14.
      if (label == 0xFF && at + 16 < b.size() && text.compare(at + 1, 11, "NETSCAPE2.0") == 0) {
        gif.loopingAt = static_cast<int>(start);
        gif.loopCount = word(at + 14);
      }
      if (!skipSubBlocks()) return gif;
      continue;
    }
    if (introducer != 0x2C || at + 10 >= b.size()) return gif;
    next.width = word(at + 5);
    next.height = word(at + 7);
    next.packed = b[at + 9];
    at += 10;
    if (next.packed & 0x80) {
      // The low three bits give the size: 0x80 means 2 entries or 6 bytes, 0x87 means 256 entries
      // or 768 bytes. The check below uses >= so that the code size byte behind the table is
      // readable too.
      const std::size_t tableBytes = 3 * (std::size_t{2} << (next.packed & 7));
      if (at + tableBytes >= b.size()) return gif;
      next.table.assign(b.begin() + at, b.begin() + at + tableBytes);
      at += tableBytes;
    }
    next.codeSize = b[at++];
    if (!skipSubBlocks()) return gif;
    gif.frames.push_back(next);
    // Starts afresh, so that a frame without its own control extension does not inherit the delay
    // of the one before.
    next = GIFFrameBytes();
  }
  return gif;
}

// A frame of the given 24-bit colours, each repeated over `repeat` pixels.
std::vector<std::uint8_t> ColourRun(const std::vector<std::uint32_t>& colours, int repeat) {
  // The whole list is written out `repeat` times, as red, green, blue, so neighbouring pixels
  // differ: three colours with a repeat of 4 make the 12 pixels of a 4 x 3 frame.
  std::vector<std::uint8_t> out;
  for (int r = 0; r < repeat; ++r) {
    for (const std::uint32_t c : colours) {
      out.push_back(static_cast<std::uint8_t>(c >> 16));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

std::shared_ptr<ImageConverter> GIFHolder(const std::vector<std::uint8_t>& samples, int width, int height,
                                          int bits, int delay = 0) {
  // Rows are packed without padding, top row first. Callers pass temporary vectors that are gone
  // before the picture is saved, so this relies on Load copying the samples.
  auto holder = std::make_shared<ImageConverter>();
  holder->Load(samples.data(), width, height, bits, width * bits / 8, false, 0);
  holder->SetFrameDelay(delay);
  return holder;
}

std::vector<std::uint8_t> GreyRampTable() {
  std::vector<std::uint8_t> table;
  for (int i = 0; i < 256; ++i) table.insert(table.end(), 3, static_cast<std::uint8_t>(i));
  return table;
}

// The byte layout of typical files, read back block by block: one frame, two, and the colour
// tables of indexed and reduced 24-bit frames.
TEST(GIFEncoderTest, ByteLayoutOfFramesAndTables) {
  ScratchFolder folder;
  // The index is spread over the top five bits of red and green: 33 gives red 0x08 and green 0x08,
  // so 0x080840. Written twice, the 300 colours fill 30 x 20 pixels.
  std::vector<std::uint32_t> many;
  // 300 colours in 300 distinct 15-bit cells.
  for (std::uint32_t i = 0; i < 300; ++i) many.push_back((i & 31) << 19 | (i >> 5) << 11 | 0x40);
  const std::vector<std::uint8_t> grey = {0, 50, 100, 150, 200, 255};
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<ImageConverter>> frames;
    int framePacked;
    int codeSize;
    std::vector<std::uint8_t> table;  // empty: not compared
  };
  // The table has a power of two entries, at least two, so one colour is padded with black. The
  // code size does not go below 2, even for a table of two. Three colours need four entries; their
  // order is left open by giving no table to compare.
  const std::vector<Case> cases = {
      {"one 8-bit grey frame", {GIFHolder(grey, 3, 2, 8)}, 0x87, 8, GreyRampTable()},
      {"two frames", {GIFHolder(grey, 3, 2, 8, 7), GIFHolder(grey, 2, 3, 8, 9)}, 0x87, 8, GreyRampTable()},
      {"a single 24-bit colour",
       {GIFHolder(ColourRun({0x204060}, 12), 4, 3, 24)},
       0x80,
       2,
       {0x20, 0x40, 0x60, 0, 0, 0}},
      {"three 24-bit colours",
       {GIFHolder(ColourRun({0xF80000, 0x00F800, 0x0000F8}, 4), 4, 3, 24)},
       0x81,
       2,
       {}},
      {"more than 256 colours", {GIFHolder(ColourRun(many, 2), 30, 20, 24)}, 0x87, 8, {}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder / ("case" + std::to_string(index++) + ".gif");
    // One frame goes through the member function and several through the static one, which also
    // writes the looping extension.
    if (c.frames.size() == 1) {
      c.frames[0]->SaveGIF(WidePath(file));
    } else {
      ImageConverter::SaveGIF(WidePath(file), c.frames);
    }
    const GIFBytes gif = ReadGIFBytes(ReadFile(file));
    EXPECT_TRUE(gif.wellFormed);
    EXPECT_EQ(gif.signature, "GIF89a");
    // The high bit is clear, so there is no global colour table, which ReadGIFBytes depends on.
    EXPECT_EQ(gif.packed, 0x70);
    ASSERT_EQ(gif.frames.size(), c.frames.size());
    if (c.frames.size() == 1) {
      EXPECT_EQ(gif.loopingAt, -1);
    } else {
      // Directly behind the screen descriptor. The screen takes the largest width and the largest
      // height separately: frames of 3 x 2 and 2 x 3 need 3 x 3.
      EXPECT_EQ(gif.loopingAt, 13);
      EXPECT_EQ(gif.loopCount, 0);
      EXPECT_EQ(gif.width, 3);
      EXPECT_EQ(gif.height, 3);
    }
    for (std::size_t f = 0; f < gif.frames.size(); ++f) {
      const GIFFrameBytes& frame = gif.frames[f];
      EXPECT_EQ(frame.controlPacked, 0x06);
      EXPECT_EQ(frame.delay, c.frames.size() == 1 ? 0 : c.frames[f]->GetFrameDelay());
      EXPECT_EQ(frame.width, c.frames[f]->GetWidth());
      EXPECT_EQ(frame.packed, c.framePacked);
      EXPECT_EQ(frame.codeSize, c.codeSize);
      if (!c.table.empty()) {
        EXPECT_EQ(frame.table, c.table);
      }
    }
  }
}

TEST(GIFEncoderTest, IndicesOutsideTheCodeSizeAndOversizedFramesAreRefused) {
  ScratchFolder folder;
  const std::uint8_t quads[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  // A 2-entry palette codes with 2 bits, so 2 and 3 pass and 4 does not.
  const std::vector<std::uint8_t> indices = {0, 1, 2, 3, 1, 4};
  // Three palette entries make a table of four, the fourth black; index 3 is within the code size.
  const std::uint8_t three[12] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
  // The frame is 2 x 2 in rows of 3 bytes, so the third column with its 2 and 4 is stepped over
  // and only 0, 1, 3, 1 are coded. Palette entries come in as blue, green, red and a spare byte,
  // and leave as red, green, blue.
  const auto padded = folder / "padded.gif";
  GIFWriterPtr gif = GIFStart(WidePath(padded), 2, 3, false);
  GIFAdd(3, gif.get(), indices.data(), 2, 2, 3, 8, three, 0);
  GIFEnd(std::move(gif));
  const GIFBytes paddedBytes = ReadGIFBytes(ReadFile(padded));
  ASSERT_EQ(paddedBytes.frames.size(), 1u);
  EXPECT_EQ(paddedBytes.frames[0].packed, 0x81);
  EXPECT_EQ(paddedBytes.frames[0].table,
            (std::vector<std::uint8_t>{30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 0}));

  // The same samples at the full width of 3 now reach the 4 at the end, and the error carries that
  // index as its secondary code.
  const auto refused = folder / "refused.gif";
  gif = GIFStart(WidePath(refused), 2, 3, false);
  try {
    GIFAdd(2, gif.get(), indices.data(), 2, 3, 3, 8, quads, 0);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(e.GetSecondaryCode(), 4);
  }
  // The failed GIFAdd only borrowed the state, so it still has to be ended; the file must be gone
  // afterwards.
  GIFEnd(std::move(gif));
  EXPECT_FALSE(std::filesystem::exists(refused));

  // 70,000 x 10 is a small image, but wider than GIF can say: refused before the file is made.
  const auto wide = folder / "wide.gif";
  const std::vector<std::uint8_t> row(70000 * 10, 9);
  ImageConverter holder;
  holder.Load(row.data(), 70000, 10, 8, 70000, false, 0);
  Testing::ExpectCode([&] { holder.SaveGIF(WidePath(wide)); }, ERR_WRONG_PARAM, "one wide frame");
  // The wide frame comes second, so the sizes of the whole list have to be checked before the file
  // is created.
  Testing::ExpectCode(
      [&] {
        ImageConverter::SaveGIF(WidePath(wide), {GIFHolder({1}, 1, 1, 8), GIFHolder(row, 70000, 10, 8)});
      },
      ERR_WRONG_PARAM, "a wide frame in a list");
  Testing::ExpectCode([&] { GIFStart(WidePath(wide), 10, 70000, false); }, ERR_WRONG_PARAM, "a wide screen");
  EXPECT_FALSE(std::filesystem::exists(wide));
  Testing::ExpectCode([&] { GIFEnd(nullptr); }, ERR_WRONG_PARAM, "no state");
}

// Few colours come back as their 15-bit cells' colours, photographs close to the original, and
// indexed frames exactly, across the LZW table's clear codes.
TEST(GIFEncoderTest, PixelsDecodeAsReducedOrExactly) {
  if (!Testing::HavePillow()) GTEST_SKIP() << "needs python3-pil and python3-numpy";
  ScratchFolder folder;

  // 200 distinct 15-bit colours, each pixel with noise in the three low bits of its components.
  const int w = 64, h = 50;
  const auto cells = Testing::NoiseBytes(200 * 3, 51);
  const auto lowBits = Testing::NoiseBytes(std::size_t(w) * h * 3, 52);
  std::set<std::uint32_t> distinct;
  std::vector<std::uint8_t> few(std::size_t(w) * h * 3), reduced(few.size());
  for (std::size_t p = 0; p < std::size_t(w) * h; ++p) {
    const std::size_t cell = p % 200;
    for (int c = 0; c < 3; ++c) {
      // Keeps the top five bits, so 0xAD becomes 0xA8. The encoder sees the noisy value but has to
      // return this one.
      reduced[3 * p + c] = cells[3 * cell + c] & 0xF8;
      few[3 * p + c] = static_cast<std::uint8_t>(reduced[3 * p + c] | (lowBits[3 * p + c] & 7));
    }
    distinct.insert(reduced[3 * p] << 16 | reduced[3 * p + 1] << 8 | reduced[3 * p + 2]);
  }
  // Confirms the premise of an exact comparison: the reduced colours fit into one table of 256.
  ASSERT_LE(distinct.size(), 256u);
  GIFHolder(few, w, h, 24)->SaveGIF(WidePath(folder / "few.gif"));

  const int pw = 200, ph = 150;
  const auto photo = Testing::SmoothPicture(pw, ph, 3, 12, 53);
  GIFHolder(photo, pw, ph, 24)->SaveGIF(WidePath(folder / "photo.gif"));

  // Random indices into a palette of random colours, which Pillow keeps as indices.
  const int side = 512;
  // Random indices hardly ever repeat a sequence, so 262,144 of them fill the 4096 codes of the
  // LZW table many times over.
  const auto random = Testing::NoiseBytes(std::size_t(side) * side, 54);
  const auto palette = Testing::NoiseBytes(256 * 4, 55);
  GIFWriterPtr gif = GIFStart(WidePath(folder / "random.gif"), side, side, false);
  GIFAdd(256, gif.get(), random.data(), side, side, side, 8, palette.data(), 0);
  GIFEnd(std::move(gif));

  const auto rgb =
      Testing::DecodeWithPillow(folder.Path(), {folder / "few.gif", folder / "photo.gif"}, "RGB");
  EXPECT_EQ(rgb[0].bytes, reduced);
  ASSERT_EQ(rgb[1].bytes.size(), photo.size());
  double error = 0;
  // The mean difference per component is measured, since 256 colours cannot reproduce the picture
  // exactly.
  for (std::size_t i = 0; i < photo.size(); ++i) error += std::abs(int(rgb[1].bytes[i]) - int(photo[i]));
  EXPECT_LT(error / double(photo.size()), 10.0);
  const auto indexed = Testing::DecodeOneWithPillow(folder.Path(), folder / "random.gif", "");
  EXPECT_EQ(indexed.mode, "P");
  EXPECT_EQ(indexed.bytes, random);
}

TEST(GIFEncoderTest, AnimationAsGifsicleSeesItAndTheScreenGrowsWithLaterFrames) {
  ScratchFolder folder;
  const auto small = Testing::NoiseBytes(10 * 10 * 3, 61);
  const auto large = Testing::NoiseBytes(40 * 30 * 3, 62);
  const auto file = folder / "grows.gif";
  // The screen given at the start is the first frame's; a larger frame follows.
  GIFWriterPtr gif = GIFStart(WidePath(file), 10, 10, true);
  // Each 24-bit frame comes without a palette, and its delay of 25 hundredths is the 0.25s looked
  // for below.
  GIFAdd(0, gif.get(), small.data(), 10, 10, 30, 24, nullptr, 25);
  GIFAdd(0, gif.get(), large.data(), 30, 40, 120, 24, nullptr, 25);
  GIFAdd(0, gif.get(), small.data(), 10, 10, 30, 24, nullptr, 25);
  GIFEnd(std::move(gif));
  const GIFBytes bytes = ReadGIFBytes(ReadFile(file));
  EXPECT_TRUE(bytes.wellFormed);
  // These bytes stand at the front of the file, yet they have to cover the second frame, which was
  // not known when the file was started.
  EXPECT_EQ(bytes.width, 40);
  EXPECT_EQ(bytes.height, 30);
  EXPECT_EQ(bytes.packed, 0x70);
  // There is no skip here, so the test fails where gifsicle is not installed. It counts images
  // from 0, so #1 is the large frame.
  int status = 0;
  const std::string info = Velmora::Testing::RunCommand(
      "gifsicle --info " + Velmora::Testing::ShellQuote(file), &status, Velmora::Testing::StdErr::Merge);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("logical screen 40x30"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_NE(info.find("+ image #1 40x30"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.25s"), std::string::npos) << info;
}

}  // namespace
}  // namespace Velmora::Tolk
