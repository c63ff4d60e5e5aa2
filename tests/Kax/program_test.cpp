// The program as its users start it: `xvfb-run -a quarlin page.pdf` on a display of its own,
// its first page drawn on the screen, and a SIGTERM that ends it cleanly: the libraries are
// started and stopped in order and the temporary files are gone.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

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
# The log begins each line with its line break, so the last line stays open until the next:
# the file is searched as it grows rather than read line by line.
if timeout 60 sh -c 'until grep -q -E "Emit that rendering of page +1 +is finished" "$1" 2>/dev/null; do sleep 0.1; done' sh "$log"; then echo "drawn=1"; fi
if xwininfo -root -tree | grep -q '"Quarlin Vavivavizozo"'; then echo "titled=1"; fi
import -window root "$shot"
# The window may still lay itself out after the first page is drawn: a few later pictures too.
for i in 1 2 3 4; do sleep 0.5; import -window root "${shot%.png}-$i.png"; done
kill -TERM "$pid"
timeout 30 tail --pid="$pid" -f /dev/null
if kill -0 "$pid" 2>/dev/null; then echo "hung=1"; kill -KILL "$pid"; fi
wait "$pid"
echo "status=$?"
)";

// Starts the program without files, with the environment settings given after the window
// title, waits (at most 60 s) for a window of that title, sends SIGTERM and waits (at most
// 30 s) for the exit. With QUARLIN_TEST_FENN_START_ERROR set the window is the start failure's
// message.
constexpr const char* kProgramWindowScript = R"(
program="$1"; title="$2"; shift 2
env "$@" "$program" &
pid=$!
echo "pid=$pid"
if timeout 60 sh -c 'until xwininfo -root -tree | grep -q "\"$1\""; do sleep 0.1; done' sh "$title"; then echo "shown=1"; fi
kill -TERM "$pid"
timeout 30 tail --pid="$pid" -f /dev/null
if kill -0 "$pid" 2>/dev/null; then echo "hung=1"; kill -KILL "$pid"; fi
wait "$pid"
echo "status=$?"
)";

// Starts the program once per closing way on three files that fail to open, one of a kind it
// does not open and one that asks for a password, waits (at most 60 s) until the four messages
// are up, one over the other, and the password entry is in its tab, closes the program that way and waits (at
// most 30 s) for the exit. A modal message holds the main window: its close and its keys are refused while
// one is up, so for those ways the messages are then dismissed one by one and the closing is done again, over
// the password entry left open. Prints "<key>_<way>=<value>" lines.
constexpr const char* kProgramCloseScript = R"sh(
home="$1"; program="$2"; tools="$3"; waits="$4"; shift 4
log="$home/data/Velmora Inc/Qelt/7.0/Qelt.log"
main="Quarlin Vavivavizozo"
shown() {
  case "$waits" in
    # One critical box: the fields of an opened file that could not be read.
    form) "$tools" wait Error 60 1 ;;
    # The libraries' errors show in the error dialog, the unsupported kind in the critical box.
    *) "$tools" wait "Error!" 60 3 && "$tools" wait Error 60 1 &&
       timeout 60 sh -c 'until grep -q "OnWrongPasswordForDocOpen.*end" "$1" 2>/dev/null; do sleep 0.1; done' sh "$log" ;;
  esac
}
for way in term window key; do
  rm -f "$log"
  "$program" "$@" 2>"$home/stderr-$way" &
  pid=$!
  if shown; then echo "shown_$way=1"; fi
  close() {
    case "$way" in
      term) kill -TERM "$pid" ;;
      window) "$tools" close "$main" ;;
      key) "$tools" key "$main" ctrl+q ;;
    esac
  }
  close
  if [ "$way" != term ]; then
    # Only the message on top takes the close; the others are held by it.
    while n=$(( $("$tools" count "Error!") + $("$tools" count Error) )) && [ "$n" -gt 0 ]; do
      "$tools" close "Error!" || true
      "$tools" close Error || true
      timeout 30 sh -c 'while [ $(( $("$1" count "Error!") + $("$1" count Error) )) -ge "$2" ]; do sleep 0.05; done' \
        sh "$tools" "$n" || break
    done
    close
  fi
  timeout 30 tail --pid="$pid" -f /dev/null
  if kill -0 "$pid" 2>/dev/null; then echo "hung_$way=1"; kill -KILL "$pid"; fi
  wait "$pid"
  echo "status_$way=$?"
  if grep -q -E "Sanitizer|runtime error" "$home/stderr-$way"; then echo "report_$way=1"; fi
done
)sh";

// Starts the program on the file once per log line given after it (a step of the start-up,
// before the window is up), sends SIGTERM as soon as the log holds that line and waits (at most
// 60 s) for the exit. Prints "status_<n>=<status>" and "pid_<n>=<pid>" lines, n counting the
// lines from 1.
constexpr const char* kProgramEarlyTermScript = R"sh(
log="$1"; program="$2"; file="$3"; shift 3
n=0
for line in "$@"; do
  n=$((n + 1))
  rm -f "$log"
  "$program" "$file" &
  pid=$!
  timeout 60 sh -c 'until grep -q "$2" "$1" 2>/dev/null; do sleep 0.01; done' sh "$log" "$line" || echo "missed_$n=1"
  kill -TERM "$pid"
  timeout 60 tail --pid="$pid" -f /dev/null
  if kill -0 "$pid" 2>/dev/null; then echo "hung_$n=1"; kill -KILL "$pid"; fi
  wait "$pid"
  echo "status_$n=$?"
  echo "pid_$n=$pid"
  if ! grep -q "Kax::UnInitFileSystem is finished!" "$log"; then echo "unfinished_$n=1"; fi
done
)sh";

// Starts the program twice on a display server that does not answer as one: first on a TCP
// display where nothing listens, then on one whose server takes the connection, holds it
// without a word until the program has had a SIGTERM, and then hangs up, as a display server
// does that ends with the session during the program's start-up. Prints "status_<case>=",
// "hung_<case>=1", "unfinished_<case>=1", "pid_<case>=" and "said_<case>=1" when the program
// named the display on its error output.
constexpr const char* kProgramLostDisplayScript = R"sh(
log="$1"; program="$2"; home="$3"
server='
import socket, sys, os, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
open(sys.argv[1] + ".port", "w").write(str(s.getsockname()[1] - 6000))
if sys.argv[2] == "none":
    sys.exit(0)
c, _ = s.accept()
open(sys.argv[1] + ".accepted", "w").close()
deadline = time.time() + 60
while not os.path.exists(sys.argv[1] + ".release") and time.time() < deadline:
    time.sleep(0.01)
c.close(); s.close()
'
for way in none term; do
  rm -f "$log" "$home/$way.port" "$home/$way.accepted" "$home/$way.release"
  python3 -c "$server" "$home/$way" "$way" &
  server_pid=$!
  timeout 30 sh -c 'until [ -s "$1" ]; do sleep 0.01; done' sh "$home/$way.port"
  [ "$way" = none ] && wait "$server_pid"
  DISPLAY="127.0.0.1:$(cat "$home/$way.port")" "$program" 2>"$home/$way.stderr" &
  pid=$!
  echo "pid_$way=$pid"
  if [ "$way" = term ]; then
    timeout 60 sh -c 'until [ -e "$1" ]; do sleep 0.01; done' sh "$home/$way.accepted"
    kill -TERM "$pid"
    touch "$home/$way.release"
    wait "$server_pid"
  fi
  timeout 60 tail --pid="$pid" -f /dev/null
  if kill -0 "$pid" 2>/dev/null; then echo "hung_$way=1"; kill -KILL "$pid"; fi
  wait "$pid"
  echo "status_$way=$?"
  if ! grep -q "Kax::UnInitFileSystem is finished!" "$log"; then echo "unfinished_$way=1"; fi
  if grep -q "window system could not be reached" "$home/$way.stderr"; then echo "said_$way=1"; fi
done
)sh";

// The bounding box of the strongly blue pixels.
QRect ProgramBlueBox(const QImage& image, int fromX = 0) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = std::max(fromX, 0); x < image.width(); ++x) {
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

// A scratch home of the program: its data, runtime and private temporary folders.
struct ProgramHome {
  ProgramHome() {
    namespace fs = std::filesystem;
    for (const char* folder : {"data", "tmp", "home", "runtime"}) {
      fs::create_directories(scratch / folder);
      fs::permissions(scratch / folder, fs::perms::owner_all, fs::perm_options::replace);
    }
  }
  std::filesystem::path Log() const { return scratch / "data" / "Velmora Inc" / "Qelt" / "7.0" / "Qelt.log"; }
  // Runs the script with its arguments on a display of its own and returns what it printed.
  std::string Run(const char* script, const std::vector<std::string>& arguments) const {
    // xvfb-run can hand over its display before the server answers on it: the program would then
    // find no window system. The script starts once the display answers (at most 20 s).
    Velmora::Testing::WriteFile(
        scratch / "run.sh",
        std::string("timeout 20 sh -c 'until xwininfo -root >/dev/null 2>&1; do sleep 0.1; done'\n") + script);
    std::string command = "XDG_DATA_HOME=" + Velmora::Testing::ShellQuote(scratch / "data") +
                          " TMPDIR=" + Velmora::Testing::ShellQuote(scratch / "tmp") +
                          " HOME=" + Velmora::Testing::ShellQuote(scratch / "home") +
                          " XDG_RUNTIME_DIR=" + Velmora::Testing::ShellQuote(scratch / "runtime") +
                          " QT_FONT_DPI=96 QUARLIN_DATA_DIR=" +
                          Velmora::Testing::ShellQuote(std::string(Velmora::Testing::Paths::Data())) +
                          " xvfb-run -a -n \"$((100 + $$ % 20000))\" -s '-screen 0 1280x1024x24' bash " +
                          Velmora::Testing::ShellQuote(scratch / "run.sh");
    for (const std::string& argument : arguments) command += " " + Velmora::Testing::ShellQuote(argument);
    return Velmora::Testing::RunCommand(command);
  }
  // The entries of the process's temporary folder left behind.
  std::vector<std::string> LeftBehind(const std::string& pid) const {
    std::vector<std::string> left;
    if (pid.empty()) return {"no process id"};
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "kax%08lx_", std::stoul(pid));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "tmp"))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) left.push_back(entry.path().string());
    return left;
  }
  Velmora::Testing::ScratchFolder scratch;
};

std::string ProgramSkipReason(bool needRender, bool needWindows = false) {
  const std::string program = Velmora::Testing::Paths::Quarlin();
  const std::string render = Velmora::Testing::Paths::PdfRender();
  const std::string windows = Velmora::Testing::Paths::XWindows();
  if (program.empty() || !std::filesystem::exists(program)) return "quarlin is not built";
  if (needRender && (render.empty() || !std::filesystem::exists(render))) return "pdfrender is not built";
  if (needWindows && (windows.empty() || !std::filesystem::exists(windows))) return "xwindows is not built";
  if (!Velmora::Testing::HaveTool("xvfb-run") || !Velmora::Testing::HaveTool("import") ||
      !Velmora::Testing::HaveTool("xwininfo"))
    return "xvfb-run, import or xwininfo missing";
  return {};
}

}  // namespace

TEST(KaxProgramTest, StartsShowsThePageAndEndsOnSigterm) {
  if (const std::string reason = ProgramSkipReason(true); !reason.empty()) GTEST_SKIP() << reason;
  ProgramHome home;
  // The hint bubbles stay off: the second one would stand over the page once it is drawn.
  std::filesystem::create_directories(home.Log().parent_path());
  Velmora::Testing::WriteFile(home.Log().parent_path() / "Qelt.Options.xml",
                              "<KaxSettings><Balloons><Visible><_type_>1</_type_><_value_>false</_value_>"
                              "</Visible></Balloons></KaxSettings>\n");
  const std::filesystem::path file = home.scratch / "page.pdf";
  KaxOpenWriteManyPagePdf(file, 1);
  Velmora::Testing::RunCommand(Velmora::Testing::ShellQuote(Velmora::Testing::Paths::PdfRender()) +
                               " -cropbox -r 96 -f 1 -l 1 " + Velmora::Testing::ShellQuote(file) + " " +
                               Velmora::Testing::ShellQuote(home.scratch / "page"));
  const QImage page = QImage(QString::fromStdString((home.scratch / "page-1.png").string()))
                          .convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(page.size(), QSize(408, 264));

  const std::filesystem::path shot = home.scratch / "shot.png";
  const std::string output =
      home.Run(kProgramRunScript,
               {home.Log().string(), Velmora::Testing::Paths::Quarlin(), file.string(), shot.string()});
  EXPECT_EQ(ProgramValue(output, "drawn"), "1") << output;
  EXPECT_EQ(ProgramValue(output, "titled"), "1") << output;
  EXPECT_EQ(ProgramValue(output, "hung"), "") << output;
  EXPECT_EQ(ProgramValue(output, "status"), "0") << output;

  // The screen holds the page where the two agree best, in one of the pictures taken.
  const QRect onPage = ProgramBlueBox(page);
  ASSERT_FALSE(onPage.isEmpty());
  double best = 0;
  for (int i = 0; i <= 4; ++i) {
    std::filesystem::path taken = shot;
    if (i > 0) taken.replace_filename("shot-" + std::to_string(i) + ".png");
    const QImage screen = QImage(QString::fromStdString(taken.string())).convertToFormat(QImage::Format_RGB888);
    // The page's thumbnail in the preview panel, left of the page, has its own small blue box:
    // the page's box is the one ending rightmost.
    QRect onScreen = ProgramBlueBox(screen);
    if (onScreen.width() > onPage.width() + 4)
      onScreen = ProgramBlueBox(screen, onScreen.right() - onPage.width() - 4);
    if (onScreen.isEmpty()) continue;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        best =
            std::max(best, ProgramPsnr(screen, onScreen.topLeft() - onPage.topLeft() + QPoint(dx, dy), page));
  }
  EXPECT_GE(best, 40.0);

  // The header, the start-up pairs, then the shut-down pairs, in order.
  const std::string text = Velmora::Testing::ReadFile(home.Log());
  std::size_t at = 0;
  for (const char* line :
       {"Logging started on", "Fenn Initialization is started!", "Fenn Initialization is finished!",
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
  // No temporary entry of the process is left, the style sheet among them.
  EXPECT_EQ(home.LeftBehind(ProgramValue(output, "pid")), std::vector<std::string>());
  // The settings were written on the way out, the opened file among the recent files; a run
  // without files reads that entry, keeps it and writes it again.
  const std::filesystem::path settings = home.Log().parent_path() / "Qelt.Options.xml";
  const std::string recent =
      "<RecentFiles>\n        <_number_1>\n            <FilePath>\n"
      "                <_type_>10</_type_>\n                <_value_>" +
      file.string() + "</_value_>";
  for (int run = 1; run <= 2; ++run) {
    ASSERT_TRUE(std::filesystem::exists(settings)) << run;
    if (Velmora::Testing::HaveTool("xmllint")) {
      EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " + Velmora::Testing::ShellQuote(settings)))
          << run;
    }
    std::string text = Velmora::Testing::ReadFile(settings);
    EXPECT_NE(text.find(recent), std::string::npos) << run;
    // A key no version writes: gone once the second run has written the file anew.
    EXPECT_EQ(text.find("<Stale>"), std::string::npos) << run;
    if (run == 2) break;
    Velmora::Testing::WriteFile(
        settings, text.replace(text.find("<KaxSettings>"), 13,
                               "<KaxSettings><Stale><_type_>2</_type_><_value_>1</_value_></Stale>"));
    const std::string again =
        home.Run(kProgramWindowScript, {Velmora::Testing::Paths::Quarlin(), "Quarlin Vavivavizozo"});
    EXPECT_EQ(ProgramValue(again, "shown"), "1") << again;
    EXPECT_EQ(ProgramValue(again, "status"), "0") << again;
  }
}

// A SIGTERM that comes while the program is still starting, before its window is up, ends it as
// one after the start-up does: status 0, the libraries stopped and the temporary files gone.
TEST(KaxProgramTest, ASigtermDuringTheStartUpEndsItQuietly) {
  if (const std::string reason = ProgramSkipReason(false); !reason.empty()) GTEST_SKIP() << reason;
  ProgramHome home;
  const std::filesystem::path file = home.scratch / "page.pdf";
  KaxOpenWriteManyPagePdf(file, 2);
  // Right after the log starts (before the application object and its window), and between
  // the libraries' starts.
  const std::vector<std::string> steps = {"Logging started on", "Mosk Initialization is started!"};
  std::vector<std::string> arguments = {home.Log().string(), Velmora::Testing::Paths::Quarlin(), file.string()};
  arguments.insert(arguments.end(), steps.begin(), steps.end());
  const std::string output = home.Run(kProgramEarlyTermScript, arguments);
  for (std::size_t i = 1; i <= steps.size(); ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE(steps[i - 1]);
    EXPECT_EQ(ProgramValue(output, "missed_" + n), "") << output;
    EXPECT_EQ(ProgramValue(output, "hung_" + n), "") << output;
    EXPECT_EQ(ProgramValue(output, "status_" + n), "0") << output;
    EXPECT_EQ(ProgramValue(output, "unfinished_" + n), "") << output;
    EXPECT_EQ(home.LeftBehind(ProgramValue(output, "pid_" + n)), std::vector<std::string>());
  }
}

// A display that cannot be reached ends the start-up with a message and status 1, and one
// lost after a SIGTERM ends it quietly, as the signal would once the window is up; neither
// aborts or leaves the temporary folder behind.
TEST(KaxProgramTest, ADisplayLostDuringTheStartUpEndsItWithoutAnAbort) {
  if (const std::string reason = ProgramSkipReason(false); !reason.empty()) GTEST_SKIP() << reason;
  if (!Velmora::Testing::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  ProgramHome home;
  const std::string output =
      home.Run(kProgramLostDisplayScript,
               {home.Log().string(), Velmora::Testing::Paths::Quarlin(), home.scratch.Path().string()});
  struct Case {
    const char* way;
    const char* status;
    const char* said;
  };
  for (const Case& c : {Case{"none", "1", "1"}, Case{"term", "0", ""}}) {
    const std::string way = c.way;
    SCOPED_TRACE(way);
    EXPECT_EQ(ProgramValue(output, "hung_" + way), "") << output;
    EXPECT_EQ(ProgramValue(output, "status_" + way), c.status) << output;
    EXPECT_EQ(ProgramValue(output, "unfinished_" + way), "") << output;
    EXPECT_EQ(ProgramValue(output, "said_" + way), c.said) << output;
    EXPECT_EQ(home.LeftBehind(ProgramValue(output, "pid_" + way)), std::vector<std::string>());
  }
}

TEST(KaxProgramTest, ATextLibraryThatDoesNotStartEndsTheProgramWithItsCode) {
  if (const std::string reason = ProgramSkipReason(false); !reason.empty()) GTEST_SKIP() << reason;
  ProgramHome home;
  const std::string output = home.Run(
      kProgramWindowScript, {Velmora::Testing::Paths::Quarlin(), "Error", "QUARLIN_TEST_FENN_START_ERROR=5"});
  EXPECT_EQ(ProgramValue(output, "shown"), "1") << output;
  EXPECT_EQ(ProgramValue(output, "hung"), "") << output;
  EXPECT_EQ(ProgramValue(output, "status"), "5") << output;
  const std::string text = Velmora::Testing::ReadFile(home.Log());
  EXPECT_NE(text.find("Fenn Initialization error: "), std::string::npos) << text;
  EXPECT_EQ(text.find("Mosk Initialization is started!"), std::string::npos) << text;
  EXPECT_EQ(text.find("Tolk Initialization is started!"), std::string::npos) << text;
  EXPECT_NE(text.find("Kax::UnInitFileSystem is finished!"), std::string::npos) << text;
  EXPECT_EQ(home.LeftBehind(ProgramValue(output, "pid")), std::vector<std::string>());
}

namespace {

// What kProgramCloseScript printed for each way of closing: the messages were shown, and the
// program ended in time, with status 0 and without a sanitizer's report.
void ExpectClosedCleanlyEachWay(const ProgramHome& home, const std::string& output) {
  for (const std::string way : {"term", "window", "key"}) {
    SCOPED_TRACE(way);
    EXPECT_EQ(ProgramValue(output, "shown_" + way), "1") << output;
    EXPECT_EQ(ProgramValue(output, "hung_" + way), "") << output;
    EXPECT_EQ(ProgramValue(output, "status_" + way), "0") << output;
    EXPECT_EQ(ProgramValue(output, "report_" + way), "")
        << Velmora::Testing::ReadFile(home.scratch / ("stderr-" + way));
  }
}

}  // namespace

// Closing the program while open failures are being reported: the window, the dispatcher and
// the factories go inside the messages' event loops, and the slots that show them touch none
// of them afterwards.
TEST(KaxProgramTest, ClosingOverFailureMessagesAndThePasswordEndsCleanly) {
  if (const std::string reason = ProgramSkipReason(false, true); !reason.empty()) GTEST_SKIP() << reason;
  ProgramHome home;
  std::vector<std::string> arguments = {home.scratch.Path().string(), Velmora::Testing::Paths::Quarlin(),
                                        Velmora::Testing::Paths::XWindows(), "all"};
  for (const std::filesystem::path& file : KaxOpenWriteUnopenablePdfs(home.scratch.Path()))
    arguments.push_back(file.string());
  // A file of a kind the program does not open, with its message too.
  Velmora::Testing::WriteFile(home.scratch / "table.csv", "a,b\n1,2\n");
  arguments.push_back((home.scratch / "table.csv").string());
  arguments.push_back(KaxOpenFixture("encrypted.pdf").string());
  const std::string output = home.Run(kProgramCloseScript, arguments);
  ExpectClosedCleanlyEachWay(home, output);
}

// A file that opens with a field the program cannot read: a field whose kids are a widget and
// a field with a widget of its own, so that the first widget cannot be told which field it shows. The
// message about it comes up while the document's tab is made; closing the program over it, by
// a signal, the window's close or the key, ends it cleanly, where the opening used to go on
// over the window's deleted actions once the message's loop ended.
TEST(KaxProgramTest, ClosingOverTheFormMessageOfAnOpeningEndsCleanly) {
  if (const std::string reason = ProgramSkipReason(false, true); !reason.empty()) GTEST_SKIP() << reason;
  ProgramHome home;
  const std::filesystem::path file = home.scratch / "holder.pdf";
  KaxOpenWritePdf(file, {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                         "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 8 0 R] >>",
                         "<< /Fields [5 0 R] >>",
                         "<< /FT /Tx /Kids [6 0 R 7 0 R] /T (Holder) >>",
                         "<< /Parent 5 0 R /Rect [20 20 120 40] /Subtype /Widget /Type /Annot >>",
                         "<< /Parent 5 0 R /T (Right) /Kids [8 0 R] >>",
                         "<< /Parent 7 0 R /Rect [150 20 250 40] /Subtype /Widget /Type /Annot >>"});
  const std::string output = home.Run(kProgramCloseScript, {home.scratch.Path().string(), Velmora::Testing::Paths::Quarlin(),
                                                            Velmora::Testing::Paths::XWindows(), "form", file.string()});
  ExpectClosedCleanlyEachWay(home, output);
}

}  // namespace Velmora::Kax::Testing
