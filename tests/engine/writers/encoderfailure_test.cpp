// Encoders that cannot write their file: the file must go, the error must be the engine's, and
// the program must go on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/writers/gifencoder.h"
#include "engine/writers/imageconverter.h"
#include "engine/writers/jpegencoder.h"
#include "engine/writers/pngencoder.h"
#include "engine/writers/tiffencoder.h"
#include "tests/common/scratchfolder.h"
#include "tests/engine/writers/imagetestkit.h"

namespace Velmora::Tolk {
namespace {

using Testing::WidePath;

// In a child process whose files may not grow past 64 KiB, each encoder writes a picture far
// larger than that. The child's exit code has one bit per encoder that failed as it should:
// an engine error of code 19 or 39, and no file left; bit 4 when a small picture still saves.
TEST(EncoderFailureTest, FullDiskFailsCleanlyAndTheProgramGoesOn) {
  Velmora::Testing::ScratchFolder folder;
  const int side = 512;
  const auto noise = Testing::NoiseBytes(std::size_t(side) * side * 3, 71);
  ImageConverter holder;
  holder.Load(noise.data(), side, side, 24, 3 * side, false, 0);
  const std::vector<std::pair<const char*, std::function<void(const std::u16string&)>>> writes = {
      {"big.png", [&](const std::u16string& path) { holder.SavePNG(path); }},
      {"big.tif", [&](const std::u16string& path) { holder.SaveTIFF(path); }},
      {"big.gif", [&](const std::u16string& path) { holder.SaveGIF(path); }},
      {"big.jpg", [&](const std::u16string& path) { holder.SaveJPEG(path, 100); }},
  };

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    int passed = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const auto file = folder / writes[i].first;
      try {
        writes[i].second(WidePath(file));
      } catch (const Error& e) {
        const bool engineCode = e.GetCode() == ERR_CORRUPTED_RESOURCE || e.GetCode() == ERR_FILE_IO;
        if (engineCode && !std::filesystem::exists(file)) passed |= 1 << i;
      } catch (...) {
      }
    }
    ImageConverter small;
    small.Load(noise.data(), 16, 16, 24, 3 * side, false, 0);
    try {
      small.SavePNG(WidePath(folder / "small.png"));
      if (std::filesystem::file_size(folder / "small.png") > 0) passed |= 1 << writes.size();
    } catch (...) {
    }
    ::_exit(passed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  const int passed = WEXITSTATUS(status);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_TRUE(passed & (1 << i)) << writes[i].first << " did not fail cleanly";
  }
  EXPECT_TRUE(passed & (1 << writes.size())) << "a small picture did not save after the failures";
}

}  // namespace
}  // namespace Velmora::Tolk
