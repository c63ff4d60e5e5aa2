// Text files built to exhaust memory must open and draw their first page within a fixed
// amount of it. The work runs in a child process so that its peak resident size can be
// read alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "textlib/document.h"
#include "textlib/fontcollector.h"
#include "textlib/strings.h"

namespace textlib_largefile_test {
using namespace Velmora::Fenn;

namespace {

long StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

// In the child: 0 on success, 2 when the page is not as expected, 3 over budget.
int OpenAndDraw(const std::string& path, long budgetKiB, double expectedWidth) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // restart the peak at the present size
  }
  const long before = StatusKiB("VmRSS:");
  Document doc(U8ToU16(path), "Courier New", 4, 612, 792, true, true, 36, 36, 36, 36, 0, 10);
  const auto page = doc.GetPage(1);
  if (doc.GetPageCount() != 1 || page->GetWidth() != expectedWidth) return 2;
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
  return peak - before > budgetKiB ? 3 : 0;
}

void ExpectWithinBudget(const std::string& path, long budgetKiB, double expectedWidth) {
  // The installed-font list is built once per process; the child inherits it and is
  // measured for the document alone.
  Font::FontCollector::GetInstance();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    int rc = 4;
    try {
      rc = OpenAndDraw(path, budgetKiB, expectedWidth);
    } catch (...) {
    }
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: wrong page or no ink, 3: over the memory budget, 4: an error";
}

}  // namespace

TEST(FennLargeFile, OneLineOf50MBOpensAndDrawsWithinBudget) {
  FennTest::ScratchFolder dir;
  const std::string path = (dir / "oneline.txt").string();
  {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk = "The same words over and over, never a line feed. ";
    for (std::size_t written = 0; written + chunk.size() <= (50u << 20); written += chunk.size())
      out << chunk;
  }
  // The text kept as UTF-16 (100 MB), the line it was decoded from and the sanitizer's hold
  // on freed blocks come to about 250 MB; a page laid out past its margin, or sized to the
  // line, would need gigabytes.
  ExpectWithinBudget(path, 384 * 1024, Document::kMaxAdjustedPageWidth);
}

TEST(FennLargeFile, MarksWithoutAdvanceDoNotPileUpWithoutBound) {
  // Two million combining acute accents after one letter: every one of them would sit on the
  // same pen position.
  FennTest::ScratchFolder dir;
  const std::string path = (dir / "marks.txt").string();
  {
    std::ofstream out(path, std::ios::binary);
    std::string marks = "x";
    for (int i = 0; i < 2000000; ++i) marks += "\xCC\x81";
    out << marks << "\n";
  }
  ExpectWithinBudget(path, 64 * 1024, 612);
}
}  // namespace textlib_largefile_test
