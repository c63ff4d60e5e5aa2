// The program as its users start it: `xvfb-run -a quarlin page.pdf` on a display of its own,
// its first page drawn on the screen, and a SIGTERM that ends it cleanly: the libraries are
// started and stopped in order and the temporary files are gone.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

// Starts the program on the file, waits (at most 60 s) for the log line of page 1 (the log
// puts a space before each of its items, so the number stands between two), takes a
// screenshot of the root window, sends SIGTERM and waits (at most 30 s) for the exit.
constexpr const char* kProgramRunScript = R"(
log="$1"; program="$2"; file="$3"; shot="$4"
"$program" "$file" &
pid=$!
echo "pid=$pid"
exec 3< <(exec timeout 60 tail -F -n +1 "$log" 2>/dev/null)
tailer=$!
if grep -q -m1 -E "Emit that rendering of page +1 +is finished" <&3; then echo "drawn=1"; fi
kill "$tailer" 2>/dev/null
import -window root "$shot"
kill -TERM "$pid"
timeout 30 tail --pid="$pid" -f /dev/null
if kill -0 "$pid" 2>/dev/null; then echo "hung=1"; kill -KILL "$pid"; fi
wait "$pid"
echo "status=$?"
)";

// The bounding box of the strongly blue pixels.
QRect ProgramBlueBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (row[3 * x] < 60 && row[3 * x + 1] < 60 && row[3 * x + 2] > 200) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

double ProgramPsnr(const QImage& screen, QPoint at, const QImage& page) {
  if (!screen.rect().contains(QRect(at, page.size()))) return 0;
  double sum = 0;
  for (int y = 0; y < page.height(); ++y) {
    const uchar* p = screen.constScanLine(at.y() + y) + 3 * at.x();
    const uchar* q = page.constScanLine(y);
    for (int x = 0; x < page.width() * 3; ++x) sum += double(p[x] - q[x]) * double(p[x] - q[x]);
  }
  const double mse = sum / (double(page.width()) * page.height() * 3);
  return mse == 0 ? 1e9 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::string ProgramValue(const std::string& output, const std::string& key) {
  const std::size_t at = output.find(key + "=");
  if (at == std::string::npos) return {};
  const std::size_t end = output.find('\n', at);
  return output.substr(at + key.size() + 1, end - at - key.size() - 1);
}

}  // namespace

TEST(KaxProgramTest, StartsShowsThePageAndEndsOnSigterm) {
  const std::string program = Velmora::Testing::Paths::Quarlin();
  const std::string render = Velmora::Testing::Paths::PdfRender();
  if (program.empty() || !std::filesystem::exists(program)) GTEST_SKIP() << "quarlin is not built";
  if (render.empty() || !std::filesystem::exists(render)) GTEST_SKIP() << "pdfrender is not built";
  if (Velmora::Testing::RunCommand("command -v xvfb-run import").empty())
    GTEST_SKIP() << "xvfb-run or import missing";
  namespace fs = std::filesystem;
  Velmora::Testing::ScratchFolder scratch;
  fs::create_directories(scratch / "data");
  fs::create_directories(scratch / "tmp");
  fs::permissions(scratch / "tmp", fs::perms::owner_all, fs::perm_options::replace);
  const fs::path file = scratch / "page.pdf";
  KaxOpenWriteManyPagePdf(file, 1);
  Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(render) + " -cropbox -r 96 -f 1 -l 1 " +
                               Velmora::Testing::ShellQuote(file) + " " +
                               Velmora::Testing::ShellQuote(scratch / "page"));
  const QImage page = QImage(QString::fromStdString((scratch / "page-1.png").string()))
                          .convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(page.size(), QSize(408, 264));

  const fs::path log = scratch / "data" / "Velmora Inc" / "Qelt" / "7.0" / "Qelt.log";
  const fs::path shot = scratch / "shot.png";
  Velmora::Testing::WriteFile(scratch / "run.sh", kProgramRunScript);
  const std::string command =
      "XDG_DATA_HOME=" + Velmora::Testing::ShellQuote(scratch / "data") +
      " TMPDIR=" + Velmora::Testing::ShellQuote(scratch / "tmp") +
      " QUARLIN_DATA_DIR=" + Velmora::Testing::ShellQuote(std::string(Velmora::Testing::Paths::Data())) +
      " xvfb-run -a -s '-screen 0 1280x1024x24' bash " + Velmora::Testing::ShellQuote(scratch / "run.sh") +
      " " + Velmora::Testing::ShellQuote(log) + " " + Velmora::Testing::ShellQuote(program) + " " +
      Velmora::Testing::ShellQuote(file) + " " + Velmora::Testing::ShellQuote(shot);
  const std::string output = Velmora::Testing::RunCommand(command);
  EXPECT_EQ(ProgramValue(output, "drawn"), "1") << output;
  EXPECT_EQ(ProgramValue(output, "hung"), "") << output;
  EXPECT_EQ(ProgramValue(output, "status"), "0") << output;

  // The screen holds the page where the two agree best.
  const QImage screen = QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB888);
  const QRect onScreen = ProgramBlueBox(screen);
  const QRect onPage = ProgramBlueBox(page);
  ASSERT_FALSE(onScreen.isEmpty());
  ASSERT_FALSE(onPage.isEmpty());
  double best = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      best =
          std::max(best, ProgramPsnr(screen, onScreen.topLeft() - onPage.topLeft() + QPoint(dx, dy), page));
  EXPECT_GE(best, 40.0);

  // The start-up pairs, then the shut-down pairs, in order.
  const std::string text = Velmora::Testing::ReadFile(log);
  std::size_t at = 0;
  for (const char* line : {"Fenn Initialization is started!", "Fenn Initialization is finished!",
                           "Mosk Initialization is started!", "Mosk Initialization is finished!",
                           "Tolk Initialization is started!", "Tolk Initialization is finished!",
                           "Tolk Uninitialization is started!", "Tolk Uninitialization is finished!",
                           "Mosk Uninitialization is started!", "Mosk Uninitialization is finished!",
                           "Fenn Uninitialization is started!", "Fenn Uninitialization is finished!",
                           "Kax::UnInitFileSystem is started!", "Kax::UnInitFileSystem is finished!"}) {
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found;
  }

  // No temporary entry of the process is left.
  const std::string pid = ProgramValue(output, "pid");
  ASSERT_FALSE(pid.empty());
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "kax%08lx_", std::stoul(pid));
  for (const auto& entry : fs::recursive_directory_iterator(scratch / "tmp"))
    EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
}

}  // namespace Velmora::Kax::Testing
