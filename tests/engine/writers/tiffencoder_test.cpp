/*
 * Writes TIFF files through ImageConverter and directly through TIFFStart, TIFFAdd and TIFFEnd,
 * then reads them back with tiffinfo and Pillow. Accepted pages are compared by their tags and
 * byte for byte by their pixels, while refused pages must raise the expected error and leave no
 * file behind. A writer is started, given its pages in order and ended before anything looks at
 * the file. The last test runs two writers at once, using a page hook and a latch to prove that an
 * error raised on one handle does not reach the other.
 */
#include "engine/writers/tiffencoder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/error.h"
#include "engine/writers/imageconverter.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/writers/imagetestkit.h"

namespace Velmora::Tolk {
namespace {

using Testing::ExpectCode;
using Testing::WidePath;
using Velmora::Testing::ScratchFolder;

// Per page of a TIFF file, as Pillow reads its tags: "compression rowsperstrip strips
// extrasamples colourmap", the colour map given as "ramp" when it runs from 0 to 65535 in steps
// of 257 on all three channels, "-" when there is none.
std::vector<std::string> TIFFPageTags(const std::filesystem::path& folder,
                                      const std::filesystem::path& file) {
  // Tag 273 lists the strip offsets, so its length is the number of strips. The ramp reaches the
  // top exactly, as 255 * 257 is 65535.
  static const char* const kScript =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "ramp = tuple(i * 257 for i in range(256)) * 3\n"
      "for page in range(im.n_frames):\n"
      "    im.seek(page)\n"
      "    t = im.tag_v2\n"
      "    cmap = t.get(320)\n"
      "    extra = ','.join(str(v) for v in t[338]) if 338 in t else '-'\n"
      "    print(t[259], t[278], len(t[273]), extra,\n"
      "          '-' if cmap is None else 'ramp' if tuple(cmap) == ramp else 'other')\n";
  int status = 0;
  const std::string out = Testing::RunDebianPython(folder, kScript, {file.string()}, &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> pages;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) pages.push_back(line);
  return pages;
}

// tiffinfo reads every directory; it reports what it cannot understand on standard error.
void ExpectTiffinfoContent(const std::filesystem::path& file) {
  int status = 0;
  // The order of the redirections matters: standard error is pointed at the captured output first,
  // and only then is standard output dropped. The other way round, both would go to /dev/null and
  // the report would always be empty.
  const std::string report =
      Velmora::Testing::RunCommand("tiffinfo -D " + Velmora::Testing::ShellQuote(file) + " 2>&1 >/dev/null",
                                   &status, Velmora::Testing::StdErr::Keep);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report, "");
}

TEST(TIFFEncoderTest, GreyRGBAndRGBAPagesComeBackExactly) {
  if (!Testing::HavePillow()) GTEST_SKIP() << "needs python3-pil and python3-numpy";
  ScratchFolder folder;
  // An odd width gives rows of 41, 123 and 164 bytes, so row padding or a mixed-up width and
  // height would show in the pixels.
  const int w = 41, h = 29;
  const auto grey = Testing::NoiseBytes(std::size_t(w) * h, 21);
  const auto rgb = Testing::NoiseBytes(std::size_t(w) * h * 3, 22);
  const auto rgba = Testing::NoiseBytes(std::size_t(w) * h * 4, 23);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& samples;
    int bits;
    const char* mode;
    const char* tags;
  };
  // All 29 rows fit into one strip of 8192. Only the grey page carries a colour map, and only the
  // RGBA page declares an extra sample, whose value 2 means alpha that is not premultiplied.
  const Case cases[] = {
      {"grey", grey, 8, "L", "5 8192 1 - ramp"},
      {"rgb", rgb, 24, "RGB", "5 8192 1 - -"},
      {"rgba", rgba, 32, "RGBA", "5 8192 1 2 -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageConverter holder;
    holder.Load(c.samples.data(), w, h, c.bits, w * c.bits / 8, false, 0);
    const auto file = folder / (std::string(c.name) + ".tif");
    holder.SaveTIFF(WidePath(file));
    ExpectTiffinfoContent(file);
    EXPECT_EQ(TIFFPageTags(folder.Path(), file), std::vector<std::string>{c.tags});
    const auto decoded = Testing::DecodeOneWithPillow(folder.Path(), file, c.mode);
    EXPECT_EQ(decoded.width, w);
    EXPECT_EQ(decoded.bytes, c.samples);
  }
  // 32-bit pixels handed to the encoder itself: their fourth byte is an alpha sample.
  const auto file = folder / "direct32.tif";
  TIFFWriterPtr tiff = TIFFStart(WidePath(file));
  // Height comes before width here, the reverse of the order in ImageConverter::Load.
  TIFFAdd(32, tiff.get(), rgba.data(), nullptr, h, w, 4 * w, nullptr, 0);
  TIFFEnd(std::move(tiff));
  EXPECT_EQ(TIFFPageTags(folder.Path(), file), std::vector<std::string>{"5 8192 1 2 -"});
  EXPECT_EQ(Testing::DecodeOneWithPillow(folder.Path(), file, "RGBA").bytes, rgba);
}

TEST(TIFFEncoderTest, PagesFollowInCallOrderAndTallPagesAreStripped) {
  if (!Testing::HavePillow()) GTEST_SKIP() << "needs python3-pil and python3-numpy";
  ScratchFolder folder;
  const auto first = Testing::NoiseBytes(20 * 10 * 3, 31);
  // 10000 rows at 8192 rows per strip need two strips, the second holding 1808 rows; the 10 rows
  // of the first page need one.
  const auto second = Testing::NoiseBytes(16 * 10000, 32);
  auto a = std::make_shared<ImageConverter>();
  auto b = std::make_shared<ImageConverter>();
  a->Load(first.data(), 20, 10, 24, 60, false, 0);
  b->Load(second.data(), 16, 10000, 8, 16, false, 0);
  const auto file = folder / "two.tif";
  ImageConverter::SaveTIFF(WidePath(file), {a, b});
  ExpectTiffinfoContent(file);
  EXPECT_EQ(TIFFPageTags(folder.Path(), file), (std::vector<std::string>{"5 8192 1 - -", "5 8192 2 - ramp"}));
  const auto page0 = Testing::DecodeOneWithPillow(folder.Path(), file, "RGB", 0);
  const auto page1 = Testing::DecodeOneWithPillow(folder.Path(), file, "L", 1);
  EXPECT_EQ(page0.frames, 2);
  EXPECT_EQ(page0.bytes, first);
  EXPECT_EQ(page1.height, 10000);
  EXPECT_EQ(page1.bytes, second);
}

TEST(TIFFEncoderTest, RefusedPagesRemoveTheFile) {
  ScratchFolder folder;
  // Four rows of 64 bytes, enough for every row length the cases state. The two palette entries in
  // quads take four bytes each.
  const std::vector<std::uint8_t> pixels(64 * 4, 1);
  const std::uint8_t quads[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  struct Case {
    const char* name;
    std::uint8_t bits;
    const std::uint8_t* alpha;
    std::uint32_t rowBytes;
    std::uint32_t paletteCount;
    std::int32_t code;
    std::int64_t secondary;
  };
  // Each case breaks one rule. Four pixels of 24 bits need 12 bytes, so rows of 8 are too short,
  // and a 1-bit page can address two colours, not three.
  const Case cases[] = {
      {"12 bits", 12, nullptr, 64, 2, ERR_NOT_IMPLEMENTED, 12},
      {"16 bits", 16, nullptr, 64, 2, ERR_NOT_IMPLEMENTED, 16},
      {"palette with alpha", 8, pixels.data(), 64, 2, ERR_WRONG_PARAM, 0},
      {"short rows", 24, nullptr, 8, 0, ERR_WRONG_PARAM, 0},
      {"palette larger than the depth", 1, nullptr, 64, 3, ERR_WRONG_PARAM, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder / "refused.tif";
    TIFFWriterPtr tiff = TIFFStart(WidePath(file));
    // A valid page goes in first, so the file must disappear even though part of it was already
    // accepted.
    TIFFAdd(8, tiff.get(), pixels.data(), nullptr, 4, 4, 64, quads, 2);
    try {
      TIFFAdd(c.bits, tiff.get(), pixels.data(), c.alpha, 4, 4, c.rowBytes, quads, c.paletteCount);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code);
      EXPECT_EQ(e.GetSecondaryCode(), c.secondary);
    }
    // The same arguments were accepted before the failure, so this error comes from the state of
    // the writer and not from the page.
    ExpectCode([&] { TIFFAdd(8, tiff.get(), pixels.data(), nullptr, 4, 4, 64, quads, 2); }, ERR_INCONSISTENCY,
               "page after a failure");
    // Ending a failed writer must not throw again: an exception here would fail the test.
    TIFFEnd(std::move(tiff));
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  // A file without pages would be no TIFF file at all.
  const auto empty = folder / "empty.tif";
  ExpectCode([&] { TIFFEnd(TIFFStart(WidePath(empty))); }, ERR_INCONSISTENCY, "no pages");
  EXPECT_FALSE(std::filesystem::exists(empty));
}

// The test hook below fails the pages of the thread that asks for it, after both threads have
// begun their first page.
thread_local bool tiffHookFailsHere = false;
// Both flags are per thread, so a new thread starts with them false and sets them without a lock.
// The latch pointer is shared and is set before the threads start.
thread_local bool tiffHookArrived = false;
std::latch* tiffHookLatch = nullptr;

// The first call on a thread only waits for the other thread, so the refusal comes from the second
// call on. The flag also keeps a thread from arriving twice at a latch that counts two arrivals.
void TIFFTestHook(TIFF* tiff) {
  if (!tiffHookArrived) {
    tiffHookArrived = true;
    tiffHookLatch->arrive_and_wait();
    return;
  }
  if (tiffHookFailsHere) TIFFErrorExtR(tiff, "TestHook", "page refused on purpose");
}

TEST(TIFFEncoderTest, LibraryErrorStaysWithItsHandle) {
  if (!Testing::HavePillow()) GTEST_SKIP() << "needs python3-pil and python3-numpy";
  ScratchFolder folder;
  const int w = 300, h = 200, pages = 4;
  const auto rgb = Testing::NoiseBytes(std::size_t(w) * h * 3, 41);
  // Neither thread passes the latch until both have reached the hook, so both handles are open
  // when the error is raised.
  std::latch bothStarted(2);
  tiffHookLatch = &bothStarted;
  SetTIFFPageHookForTesting(&TIFFTestHook);
  // Each thread writes only the element of its own index, and the test reads them after both
  // joins.
  std::string errors[2];
  bool threw[2] = {false, false};
  auto write = [&](int index) {
    tiffHookFailsHere = index == 1;
    try {
      TIFFWriterPtr tiff = TIFFStart(WidePath(folder / (std::to_string(index) + ".tif")));
      try {
        for (int page = 0; page < pages; ++page)
          TIFFAdd(24, tiff.get(), rgb.data(), nullptr, h, w, 3 * w, nullptr, 0);
      } catch (...) {
        // The writer is ended on the failing path too, which removes the file, and the first error
        // then travels on to the outer handler. An exception that left the thread function would
        // end the process.
        TIFFEnd(std::move(tiff));
        throw;
      }
      TIFFEnd(std::move(tiff));
    } catch (const Error& e) {
      threw[index] = true;
      errors[index] = e.GetDescription();
    }
  };
  std::thread good(write, 0);
  std::thread failing(write, 1);
  good.join();
  failing.join();
  SetTIFFPageHookForTesting(nullptr);

  EXPECT_FALSE(threw[0]) << errors[0];
  EXPECT_TRUE(threw[1]);
  EXPECT_EQ(errors[1], "TestHook: page refused on purpose");
  EXPECT_FALSE(std::filesystem::exists(folder / "1.tif"));
  ExpectTiffinfoContent(folder / "0.tif");
  const auto last = Testing::DecodeOneWithPillow(folder.Path(), folder / "0.tif", "RGB", pages - 1);
  EXPECT_EQ(last.frames, pages);
  EXPECT_EQ(last.bytes, rgb);
}

}  // namespace
}  // namespace Velmora::Tolk
