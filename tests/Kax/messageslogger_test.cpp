/*
 * Checks how log lines are formatted and how the logger gets them into its file. The formatting
 * cases call the helpers directly, while the others run a logger on a scratch data home and read
 * the file back as text. A line starts with BeginLine, takes its items through a temporary
 * LogLine, and is complete when that statement ends. A plain file placed where a folder is needed
 * keeps the log from opening, so lines collect in memory; once it is removed, the next line logged
 * brings them all to disk.
 */
#include "Kax/messageslogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <thread>

#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/common/scratchfolder.h"
#include "textlib/error.h"

namespace {

namespace Kax = Velmora::Kax;
namespace fs = std::filesystem;
using Velmora::Testing::KaxEnvSetting;
using Velmora::Testing::ScratchFolder;

// A file that cannot be opened gives an empty string, so the callers' content checks fail instead
// of an exception being thrown.
std::string KaxLogRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Counts matches that do not overlap, as the search resumes after the whole match: "aa" is found
// once in "aaa". `what` must not be empty, or the search would never move on.
std::size_t KaxLogCount(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++count;
  return count;
}

// Stops just before the date, so it can be compared as a prefix whatever the time of the run. The
// cases do this with rfind(header, 0), which matches only at position 0.
const char kKaxLogHeader[] = "\n======================================== Logging started on ";

TEST(KaxLogFormatTest, LocationAndTimeStamp) {
  // The folders are dropped from the path, and a four-part name loses its first part. Names of one
  // or two parts, as in the cases below, stay whole.
  EXPECT_EQ(Kax::MakeLogLocation("a/b/x.cpp", 12, "A::B::C::D"), QStringLiteral("x.cpp 12 B::C::D:"));
  EXPECT_EQ(Kax::MakeLogLocation("x.cpp", 3, "main"), QStringLiteral("x.cpp 3 main:"));
  EXPECT_EQ(Kax::MakeLogLocation("/w/Kax/application.cpp", 40, "Velmora::Kax::Application::LoadStyle"),
            QStringLiteral("application.cpp 40 Kax::Application::LoadStyle:"));
  EXPECT_EQ(Kax::MakeLogLocation("c:\\src\\y.cpp", 1, "N::F"), QStringLiteral("y.cpp 1 N::F:"));
  // The fields are not padded with zeros: 7 milliseconds are written as 7, not 007.
  EXPECT_EQ(Kax::MakeLogTimeStamp(QTime(9, 5, 3, 7)), QStringLiteral("9:5:3:7"));
  EXPECT_EQ(Kax::MakeLogTimeStamp(QTime(23, 59, 59, 999)), QStringLiteral("23:59:59:999"));
}

TEST(KaxLogFormatTest, Items) {
  const Kax::Error kax(Kax::ERR_FILE_IO, "Velmora::Kax::F", 3, -5, "d");
  const Velmora::Tolk::Error tolk("Velmora::Tolk::F", 36, 2);
  const Velmora::Mosk::Error mosk(36, "Velmora::Mosk::F", 2);
  const Velmora::Fenn::Error fenn(21, "Velmora::Fenn::F", 2);
  // Signed integers are written as unsigned ones of the same width, so -1 becomes 4294967295 or
  // 18446744073709551615. Doubles keep six significant digits, so 1234567 becomes 1.23457e+06.
  // Code names belong to the error type: 36 reads ERR_FILE_CREATE for Tolk but ERR_PS_RANGE_CHECK
  // for Mosk.
  const std::pair<Kax::LogItem, QString> cases[] = {
      {std::numeric_limits<std::uint32_t>::max(), QStringLiteral("4294967295")},
      {std::int32_t{-1}, QStringLiteral("4294967295")},
      {std::numeric_limits<std::uint64_t>::max(), QStringLiteral("18446744073709551615")},
      {std::int64_t{-1}, QStringLiteral("18446744073709551615")},
      {0.1, QStringLiteral("0.1")},
      {1234567.0, QStringLiteral("1.23457e+06")},
      {"text", QStringLiteral("text")},
      {QStringLiteral("caf\u00E9"), QStringLiteral("caf\u00E9")},
      {kax, Kax::ErrorToText(kax, true)},
      {tolk, QStringLiteral("[Tolk Error:  Code: ERR_FILE_CREATE Function: Velmora::Tolk::F Line: 2]")},
      {mosk, QStringLiteral("[Mosk Error:  Code: ERR_PS_RANGE_CHECK Function: Velmora::Mosk::F Line: 2]")},
      {fenn, QStringLiteral("[Fenn Error:  Code: ERR_FILE_IO Function: Velmora::Fenn::F Line: 2]")},
  };
  for (const auto& [item, text] : cases) EXPECT_EQ(item.Text(), text);
}

// A per-user data folder of the test's own. While `blocker` is a file, the folder above the data
// home cannot be made, so the log file cannot be opened (for root too).
class KaxLoggerTest : public ::testing::Test {
 protected:
  fs::path DataFolder() const {
    return scratch_.Path() / "blocker" / "data" / "Velmora Inc" / "Qelt" / "7.0";
  }
  fs::path LogFile() const { return DataFolder() / "Qelt.log"; }
  // Call this before the logger first tries to open its file, because afterwards a folder may
  // already stand at this path. The temporary stream closes the file at the end of the statement.
  void Block() { std::ofstream(scratch_.Path() / "blocker") << "x"; }
  // Removes only what Block made: fs::remove fails on a folder that has contents.
  void Unblock() { fs::remove(scratch_.Path() / "blocker"); }

  ScratchFolder scratch_;
  // Declared after scratch_ because members are initialised in order and this value is built from
  // its path.
  KaxEnvSetting data_{"XDG_DATA_HOME", (scratch_.Path() / "blocker" / "data").string()};
};

TEST_F(KaxLoggerTest, WritesHeaderAndLines) {
  {
    // The logger lives in an inner block because the "Logging finished" text checked below is
    // written when it is destroyed.
    Kax::MessagesLogger logger;
    logger.Start();
    Kax::LogLine(logger.BeginLine("a/x.cpp", 7, "Velmora::Kax::A::F"), logger) << "start" << 5u << 0.5;
    // Test programs keep their own standard output.
    struct stat out {
    }, logStat{};
    ASSERT_EQ(::fstat(STDOUT_FILENO, &out), 0);
    ASSERT_EQ(::stat(LogFile().c_str(), &logStat), 0);
    // Two descriptors lead to the same file only if both inode and device match, so the pair is
    // compared, not the inode alone.
    EXPECT_FALSE(out.st_ino == logStat.st_ino && out.st_dev == logStat.st_dev);
  }
  const std::string text = KaxLogRead(LogFile());
  ASSERT_EQ(text.rfind(kKaxLogHeader, 0), 0u) << text;
  EXPECT_NE(text.find("\nVelmora Inc. Quarlin Vavivavizozo 7.0.43\nVelmora Inc. PDF Converter 8.0.72\n"),
            std::string::npos);
  const QRegularExpression line(
      QStringLiteral("\n\\d+:\\d+:\\d+:\\d+\tx\\.cpp 7 Kax::A::F: start 5 0\\.5\n"));
  EXPECT_TRUE(line.match(QString::fromStdString(text)).hasMatch()) << text;
  EXPECT_NE(text.find("\n======================================== Logging finished on "), std::string::npos);
}

TEST_F(KaxLoggerTest, StartedForMainTheLogTakesStandardOutput) {
  // In this style the child is forked and runs the block straight away, so it writes to this
  // fixture's folder, where the parent reads the log afterwards.
  GTEST_FLAG_SET(death_test_style, "fast");
  // Taking over standard output affects the whole process, so it happens in a child. _Exit flushes
  // no stdio buffers, hence the fflush before it; without it the printed text could be lost.
  EXPECT_EXIT(
      {
        Kax::MessagesLogger logger;
        logger.Start(true);
        std::printf("printed by the program");
        std::fflush(stdout);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string text = KaxLogRead(LogFile());
  EXPECT_EQ(text.rfind(kKaxLogHeader, 0), 0u) << text;
  EXPECT_NE(text.find("printed by the program"), std::string::npos) << text;
}

TEST_F(KaxLoggerTest, OversizedFileIsDeletedAtStart) {
  fs::create_directories(DataFolder());
  // Two sizes one byte apart go through the same steps, and the comparison with kFileSizeLimit
  // below decides which outcome is expected.
  for (const std::uintmax_t size : {std::uintmax_t{10'000'000}, std::uintmax_t{9'999'999}}) {
    SCOPED_TRACE(size);
    { std::ofstream(LogFile(), std::ios::binary | std::ios::trunc) << "OLD"; }
    // Growing the file fills it with zero bytes after "OLD", so those three bytes still tell
    // whether the old content survived.
    fs::resize_file(LogFile(), size);
    {
      Kax::MessagesLogger logger;
      logger.Start();
    }
    std::ifstream in(LogFile(), std::ios::binary);
    std::string start(3, '\0');
    in.read(start.data(), 3);
    const std::uintmax_t now = fs::file_size(LogFile());
    if (size > Kax::MessagesLogger::kFileSizeLimit) {
      EXPECT_LT(now, 1000u);
      EXPECT_EQ(KaxLogRead(LogFile()).rfind(kKaxLogHeader, 0), 0u);
    } else {
      // A file within the limit is appended to: its first bytes stay and the new session makes it
      // longer.
      EXPECT_EQ(start, "OLD");
      EXPECT_GT(now, size);
    }
  }
}

TEST_F(KaxLoggerTest, LinesWaitInMemoryUntilTheFileOpens) {
  Block();
  Kax::MessagesLogger logger;
  logger.Start();
  Kax::LogLine(logger.BeginLine("b.cpp", 1, "F"), logger) << "first";
  Kax::LogLine(logger.BeginLine("b.cpp", 2, "F"), logger) << "second";
  EXPECT_FALSE(fs::exists(LogFile()));
  EXPECT_GT(logger.GetBufferSize(), 0u);

  Unblock();
  // Logging a line is what tries the file again. The waiting lines must go out before this one,
  // and the buffer must be empty afterwards.
  Kax::LogLine(logger.BeginLine("b.cpp", 3, "F"), logger) << "third";
  EXPECT_EQ(logger.GetBufferSize(), 0u);
  const std::string text = KaxLogRead(LogFile());
  EXPECT_EQ(text.rfind(kKaxLogHeader, 0), 0u) << text;
  // The header appears once even though opening was tried more than once.
  EXPECT_EQ(KaxLogCount(text, "Logging started on"), 1u);
  const std::size_t first = text.find("b.cpp 1 F: first");
  const std::size_t second = text.find("b.cpp 2 F: second");
  const std::size_t third = text.find("b.cpp 3 F: third");
  // Only the last position needs this check. npos is the largest value, so a missing first or
  // second line already fails its comparison below, but a missing third would let the second
  // comparison pass.
  ASSERT_NE(third, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST_F(KaxLoggerTest, BufferStopsAtItsCapAndCountsTheRest) {
  Block();
  Kax::MessagesLogger logger;
  const std::string item(1000, 'x');
  std::size_t logged = 0;
  // 2100 items of 1000 bytes make 2,100,000 bytes, more than the buffer may hold.
  for (int i = 0; i < 2100; ++i) {
    Kax::LogLine(logger.BeginLine("c.cpp", 1, "F"), logger) << item.c_str();
    logged += 1000;
  }
  const std::size_t kept = logger.GetBufferSize();
  EXPECT_LE(kept, Kax::MessagesLogger::kBufferLimit);
  // A line here takes a little over 1000 bytes, so a buffer that stops for lack of room ends less
  // than 2000 bytes below the cap.
  EXPECT_GT(kept, Kax::MessagesLogger::kBufferLimit - 2000);

  Unblock();
  Kax::LogLine(logger.BeginLine("c.cpp", 2, "F"), logger) << "after";
  const std::string text = KaxLogRead(LogFile());
  // The min keeps the unsigned subtraction from wrapping when the log is shorter than 500 bytes.
  const std::string tail = text.substr(text.size() - std::min<std::size_t>(text.size(), 500));
  // The loss notice has to stand directly before the first line logged after the gap, which must
  // end the file.
  static const std::regex lost(
      "\n(\\d+) bytes of log were lost while the log file could not be opened\n[^\n]*c\\.cpp 2 F: after$");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(tail, match, lost)) << tail.substr(tail.size() - 300);
  const std::size_t lostBytes = std::stoull(match[1].str());
  EXPECT_GT(lostBytes, logged - Kax::MessagesLogger::kBufferLimit);
  // `logged` counts the items only. The bound allows 40 bytes a line for time and location, 2100 *
  // 40 = 84,000 in all, takes off what was kept, and leaves 2000 bytes of slack.
  EXPECT_LT(lostBytes, logged + 2100 * 40 - kept + 2000);
  EXPECT_EQ(KaxLogCount(text, "Logging started on"), 1u);
  // Nothing slips in after the first loss: at most the last line kept lacks its item.
  EXPECT_LE(KaxLogCount(text, "\tc.cpp 1 F:") - KaxLogCount(text, "\tc.cpp 1 F: x"), 1u);
}

TEST_F(KaxLoggerTest, TwoThreadsLoseNoLine) {
  Kax::MessagesLogger logger;
  constexpr int kLines = 10000;
  // Each thread logs under its own line number, so its lines can be counted apart from the
  // other's.
  auto work = [&logger](int line) {
    for (int i = 0; i < kLines; ++i) Kax::LogLine(logger.BeginLine("t.cpp", line, "T::F"), logger) << i;
  };
  std::thread one(work, 1);
  std::thread two(work, 2);
  one.join();
  two.join();
  // The logger is still alive here, so every line must have reached the file without help from its
  // destructor.
  const std::string text = KaxLogRead(LogFile());
  EXPECT_EQ(KaxLogCount(text, "\tt.cpp 1 T::F:"), static_cast<std::size_t>(kLines));
  EXPECT_EQ(KaxLogCount(text, "\tt.cpp 2 T::F:"), static_cast<std::size_t>(kLines));
}

}  // namespace
