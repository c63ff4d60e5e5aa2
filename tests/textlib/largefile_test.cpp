// A text file of one 50 MB line must open and draw its first page within a fixed amount of
// memory. The work runs in a child process so that its peak resident size can be read alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "textlib/document.h"
#include "textlib/strings.h"

using namespace Velmora::Fenn;

namespace {

constexpr std::size_t kFileSize = 50u << 20;
// The text kept as UTF-16 (100 MB), the line it was decoded from and the sanitizer's hold on
// freed blocks come to about 380 MB; a page laid out past its margin, or sized to the line,
// would need gigabytes.
constexpr long kBudgetKiB = 512 * 1024;

long StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

// In the child: 0 on success, 2 when the document is not as expected, 3 over budget.
int OpenAndDraw(const std::string& path) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // restart the peak at the present size
  }
  const long before = StatusKiB("VmRSS:");
  Document doc(U8ToU16(path), "Courier New", 4, 612, 792, true, true, 36, 36, 36, 36, 0, 10);
  const auto page = doc.GetPage(1);
  if (doc.GetPageCount() != 1 || page->GetWidth() != Document::kMaxAdjustedPageWidth) return 2;
  // Drawn at half size, as a viewer zoomed out would.
  const int w = static_cast<int>(page->GetWidth() / 2), h = static_cast<int>(page->GetHeight() / 2);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  PixArray pix(pixels.data(), w, h, PixArray::kGray);
  page->Render(pix, 0, page->GetWidth(), 0, page->GetHeight(), 0, page->GetWidth(), 0, page->GetHeight(), 0,
               2, nullptr, 0, nullptr);
  long ink = 0;
  for (std::uint8_t v : pixels) ink += v != 255;
  if (ink == 0) return 2;
  const long peak = StatusKiB("VmHWM:");
  return peak - before > kBudgetKiB ? 3 : 0;
}

}  // namespace

TEST(FennLargeFile, OneLineOf50MBOpensAndDrawsWithinBudget) {
  FennTest::ScratchFolder dir;
  const std::string path = (dir / "oneline.txt").string();
  {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk = "The same words over and over, never a line feed. ";
    std::size_t written = 0;
    while (written + chunk.size() <= kFileSize) {
      out << chunk;
      written += chunk.size();
    }
  }
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    int rc = 4;
    try {
      rc = OpenAndDraw(path);
    } catch (...) {
    }
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: wrong document or no ink, 3: over the memory budget, 4: an error";
}
