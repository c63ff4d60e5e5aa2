/*
 * Checks the engine's life cycle: counted starts and stops, hooks, the temporary folder and its
 * names, clean-up at the last stop, and resource lookup. The fixture points XDG_RUNTIME_DIR at a
 * scratch folder, so the default temporary folder is created there. One test runs this program
 * twice more as child processes, which inherit that variable and so share one folder.
 */
#include "engine/base/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/filesystem.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"

namespace base_startup_test {
using namespace Velmora::Tolk;
namespace fs = std::filesystem;

namespace {

using Testing::CodeOf;

// Room for eight digits and the closing zero; process id 4660 becomes 00001234.
std::string Hex8(unsigned value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The counter of a temporary name `head` + eight lower-case hex digits + `tail`; -1 when the
// name has another shape.
std::int64_t CounterOf(const std::string& name, const std::string& head, const std::string& tail) {
  // The length is compared first, so the later positions are known to lie inside the name.
  if (name.size() != head.size() + 8 + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(head.size() + 8, tail.size(), tail) != 0) {
    return -1;
  }
  std::string digits = name.substr(head.size(), 8);
  if (digits.find_first_not_of("0123456789abcdef") != std::string::npos) return -1;
  // Eight hex digits give at most 4294967295, which stays positive in 64 bits and cannot be taken
  // for -1.
  return static_cast<std::int64_t>(std::stoul(digits, nullptr, 16));
}

fs::path ToPath(const std::u16string& path) { return fs::path(U16ToU8(path)); }

using Velmora::Testing::ReadFile;
using Velmora::Testing::WriteFile;

// A scratch folder standing in for the user's runtime folder, so the engine's default temporary
// folder lands inside it. Leaves the engine stopped.
class TolkStartup : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the chosen name in place of the X letters.
    char pattern[] = "/tmp/tolkstartupXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied, since the pointer may not outlive the setenv below. An empty optional means the
    // variable was unset, which TearDown must tell apart from an empty value.
    oldRuntime_ = old ? std::optional<std::string>(old) : std::nullopt;
    fs::create_directory(scratch_ / "run");
    fs::permissions(scratch_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (scratch_ / "run").c_str(), 1);
  }
  void TearDown() override {
    // Stops the engine as often as the test left it started; the first error means it is down.
    // This relies on UnInitialize clearing the error when it succeeds.
    Error e;
    do UnInitialize(e);
    while (e.IsEmpty());
    // Hooks go only after the last stop, which may still call them.
    SetFontEnumHooks(nullptr, nullptr);
    SetOcrReleaseHook(nullptr);
    if (oldRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The error code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }

  // A failed assertion here leaves only this function; the calling test goes on.
  void Start(const std::vector<std::u16string>& resources = {}, const std::u16string& temp = u"") {
    Error e;
    Initialize(e, resources, temp, nullptr);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  std::u16string Scratch(const std::string& rest = "") const { return U8ToU16((scratch_ / rest).string()); }

  fs::path scratch_;
  std::optional<std::string> oldRuntime_;
};

// Global because the hooks are plain function pointers; each test that counts sets it to zero
// first.
int gHookCalls = 0;
void CountingHook() { ++gHookCalls; }
void FailingHook() { throw Error("Velmora::Tolk::FontEnum_Init", ERR_UNKNOWN, 1); }

}  // namespace

TEST_F(TolkStartup, CountsStartsAndRestarts) {
  gHookCalls = 0;
  // The same hook serves start and stop, so the count is 1 after the first start and 2 after the
  // last stop.
  SetFontEnumHooks(&CountingHook, &CountingHook);
  Error e;
  UnInitialize(e);
  EXPECT_TRUE(e.HasCode(ERR_NOT_INITIALIZED));
  EXPECT_EQ(CodeOf([] { GetTempFilePath(u"x", u""); }), ERR_NOT_INITIALIZED);

  Start();
  Start();
  EXPECT_EQ(gHookCalls, 1);  // only the first start does work
  UnInitialize(e);
  EXPECT_TRUE(e.IsEmpty());
  // Two starts need two stops, so after one stop the engine still works.
  EXPECT_NO_THROW(GetTempFilePath(u"x", u""));
  UnInitialize(e);
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_EQ(gHookCalls, 2);
  UnInitialize(e);
  EXPECT_TRUE(e.HasCode(ERR_NOT_INITIALIZED));

  // The engine starts again in the same process.
  Start();
  EXPECT_NO_THROW(GetTempFilePath(u"x", u""));
  EXPECT_EQ(GetModuleDirPath(), U8ToU16(fs::read_symlink("/proc/self/exe").parent_path().string()) + u"/");
  EXPECT_EQ(GetVersionString(), "Velmora Inc. PDF Converter 8.0.72");
}

TEST_F(TolkStartup, FailedFirstStartLeavesNothingSet) {
  SetFontEnumHooks(&FailingHook, nullptr);
  Error e;
  // The hook's exception must not escape; it arrives in the error argument with its function name
  // kept.
  Initialize(e, {}, u"", nullptr);
  EXPECT_TRUE(e.HasCode(ERR_UNKNOWN));
  EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::FontEnum_Init");
  EXPECT_EQ(CodeOf([] { GetTempFilePath(u"x", u""); }), ERR_NOT_INITIALIZED);
  // A failed start is not counted, so there is nothing to stop.
  UnInitialize(e);
  EXPECT_TRUE(e.HasCode(ERR_NOT_INITIALIZED));

  SetFontEnumHooks(nullptr, nullptr);
  Start();
}

TEST_F(TolkStartup, OcrReleaseOnlyAfterTheOcrEngineStarted) {
  gHookCalls = 0;
  SetOcrReleaseHook(&CountingHook);
  Error e;
  Start();
  UnInitialize(e);
  EXPECT_EQ(gHookCalls, 0);
  Start();
  SetOcrEngineStarted();
  UnInitialize(e);
  EXPECT_EQ(gHookCalls, 1);
  // The mark set by SetOcrEngineStarted lasts for one run: this third cycle does not call the hook
  // again.
  Start();
  UnInitialize(e);
  EXPECT_EQ(gHookCalls, 1);
}

TEST_F(TolkStartup, DefaultTemporaryFolderIsPrivate) {
  Start();
  std::u16string folder = GetTempFolderPath();
  EXPECT_EQ(folder, Scratch("run/Velmora Inc/Tolk/8.0/"));
  // The folder ends in a slash, so the first parent_path only strips that. The loop then checks
  // the three levels below the runtime folder.
  for (fs::path p = ToPath(folder).parent_path(); p != scratch_ / "run"; p = p.parent_path()) {
    struct stat st {};
    // With lstat a symbolic link would show as a link and fail the directory check.
    ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    EXPECT_EQ(st.st_uid, ::geteuid()) << p;
  }
}

TEST_F(TolkStartup, TemporaryNames) {
  Start({}, Scratch("given"));  // a given folder is taken as it is
  std::u16string folder = GetTempFolderPath();
  EXPECT_EQ(folder, Scratch("given/"));
  // A name is the folder, tolk, the process id in hex, an underscore, the caller's prefix, the
  // counter and the extension.
  std::string prefix = U16ToU8(folder) + "tolk" + Hex8(static_cast<unsigned>(::getpid())) + "_";

  std::u16string first = GetTempFilePath(u"img", u"png");
  std::u16string second = GetTempFilePath(u"img", u"png");
  std::int64_t c1 = CounterOf(U16ToU8(first), prefix + "img", ".png");
  std::int64_t c2 = CounterOf(U16ToU8(second), prefix + "img", ".png");
  ASSERT_GE(c1, 0) << U16ToU8(first);
  ASSERT_GE(c2, 0) << U16ToU8(second);
  // The counter has 32 bits, so the mask lets ffffffff be followed by 00000000.
  EXPECT_EQ((c1 + 1) & 0xFFFFFFFF, c2);

  std::u16string bare = GetTempFilePath(u"raw", u"");
  // The search starts behind the folder part, so only a dot in the file name itself would count.
  EXPECT_EQ(U16ToU8(bare).find('.', prefix.size()), std::string::npos);

  // Both kinds of slash are refused in the prefix and in the extension, so a name cannot lead into
  // another folder.
  for (auto [p, x] : {std::pair<const char16_t*, const char16_t*>{u"a\\b", u"png"},
                      {u"a/b", u"png"},
                      {u"img", u"p/ng"},
                      {u"img", u"..\\x"}}) {
    EXPECT_EQ(CodeOf([&] { GetTempFilePath(p, x); }), ERR_WRONG_PARAM);
  }
}

TEST_F(TolkStartup, LastShutDownRemovesOnlyThisProcessEntries) {
  Start();
  fs::path folder = ToPath(GetTempFolderPath());
  std::string mine = "tolk" + Hex8(static_cast<unsigned>(::getpid())) + "_";

  fs::create_directory(scratch_ / "outside");
  WriteFile(scratch_ / "outside" / "target.txt", "keep");
  // These links bear this process's prefix, so clean-up must take them away without following them
  // to the file outside.
  fs::create_symlink(scratch_ / "outside" / "target.txt", folder / (mine + "link"));
  fs::create_directory_symlink(scratch_ / "outside", folder / (mine + "dirlink"));
  std::u16string made = GetTempFilePath(u"doc", u"xml");
  FileSetContent(made, "x");
  // A folder inside a folder, so removal has to go deeper than one level.
  CreateDir(GetTempFilePath(u"dir", u"") + u"/inner");
  WriteFile(folder / "tolk00000001_other.png", "other");        // another process's file
  WriteFile(folder / ("TOLK" + mine.substr(4) + "x"), "case");  // names compare exactly

  Error e;
  UnInitialize(e);
  EXPECT_TRUE(e.IsEmpty());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  // Directory order is unspecified; after sorting, upper case comes first.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"TOLK" + mine.substr(4) + "x", "tolk00000001_other.png"}));
  EXPECT_EQ(ReadFile(scratch_ / "outside" / "target.txt"), "keep");
}

TEST_F(TolkStartup, ResourceLookup) {
  for (const char* f : {"a/Templates/DOCX", "b/Templates/DOCX", "b/only.txt"}) {
    fs::create_directories(scratch_ / fs::path(f).parent_path());
    WriteFile(scratch_ / f, f);
  }
  // Folders are searched in the order given, so DOCX is found in a although b has it too. The
  // empty entry does no harm, and a closing slash is optional.
  Start({Scratch("a"), u"", Scratch("b/")});
  EXPECT_EQ(GetResourceFullPath(u"Templates/DOCX"), Scratch("a/Templates/DOCX"));
  EXPECT_EQ(GetResourceFullPath(u"only.txt"), Scratch("b/only.txt"));
  // A folder can be looked up like a file.
  EXPECT_EQ(GetResourceFullPath(u"Templates"), Scratch("a/Templates"));

  struct Case {
    const char16_t* name;
    std::int32_t code;
  } cases[] = {{u"", ERR_WRONG_PARAM},
               {u"/only.txt", ERR_WRONG_PARAM},
               {u"Templates/", ERR_WRONG_PARAM},
               {u"missing\u20AC.txt", ERR_MISSING_RESOURCE}};
  for (const Case& c : cases) {
    try {
      GetResourceFullPath(c.name);
      ADD_FAILURE() << U16ToU8(c.name);
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), c.code);
      // The description carries the requested name, converted to narrow text.
      EXPECT_EQ(e.GetDescription(), WStrToStr(c.name));
    }
  }

  Error e;
  UnInitialize(e);
  Start();
  // The list ends with the engine's run. A start without folders gives ERR_NOT_INITIALIZED here,
  // not ERR_MISSING_RESOURCE.
  EXPECT_EQ(CodeOf([] { GetResourceFullPath(u"only.txt"); }), ERR_NOT_INITIALIZED);
}

// Two processes start the engine at once. Each is this test program run again with the helper
// test below, reporting its temporary folder and names through a pipe and shutting down when
// its input pipe closes.
namespace {

// Holds the parent's ends of two pipes: closing toChild tells the child to stop, and its report is
// read from fromChild.
struct Child {
  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
};

Child Spawn() {
  // Close-on-exec everywhere, so neither child holds the other's pipe ends.
  int down[2], up[2];
  EXPECT_EQ(::pipe2(down, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(up, O_CLOEXEC), 0);
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    // Out of the way first, so that moving one end to 3 or 4 cannot close the other.
    int in = ::fcntl(down[0], F_DUPFD_CLOEXEC, 100);
    int out = ::fcntl(up[1], F_DUPFD_CLOEXEC, 100);
    ::dup2(in, 3);
    ::dup2(out, 4);
    // Descriptors made by dup2 lack close-on-exec, so 1, 3 and 4 survive the exec. Sending 1 to
    // /dev/null hides the child's test output.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::setenv("QUARLIN_TOLK_CHILD", "1", 1);
    const char* argv[] = {"/proc/self/exe", "--gtest_filter=TolkStartupChild.*", nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(down[0]);
  ::close(up[1]);
  // The parent has just closed its copies of the child's ends; otherwise ReadLines would never see
  // the end of the report.
  child.toChild = down[1];
  child.fromChild = up[0];
  return child;
}

// Blocks until every writer has closed the pipe. Text after the last newline is dropped.
std::vector<std::string> ReadLines(int fd) {
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The pipe must close before the wait, because the child stops only when its input ends. A child
// that did not exit normally gives -1.
int Finish(Child& child) {
  ::close(child.toChild);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TolkStartupChild, Run) {
  // In an ordinary run the variable is unset and this test skips itself.
  if (!std::getenv("QUARLIN_TOLK_CHILD")) GTEST_SKIP() << "runs only as the helper of TwoProcesses";
  Error e;
  Initialize(e, {}, u"", nullptr);
  ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  std::string report = U16ToU8(GetTempFolderPath()) + "\n";
  for (int i = 0; i < 3; ++i) {
    std::u16string name = GetTempFilePath(u"img", u"png");
    FileSetContent(name, "data");
    report += U16ToU8(name) + "\n";
  }
  ASSERT_EQ(::write(4, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  ::close(4);
  char byte;
  // Nothing is ever sent, so the read returns only when the parent closes its end. Until then the
  // engine stays up and its files stay in place.
  while (::read(3, &byte, 1) > 0) {
  }
  UnInitialize(e);
  ASSERT_TRUE(e.IsEmpty()) << e.ToString();
}

TEST_F(TolkStartup, TwoProcesses) {
  // Both children are started before either report is read, so they can run side by side.
  Child a = Spawn();
  Child b = Spawn();
  std::vector<std::string> linesA = ReadLines(a.fromChild);
  std::vector<std::string> linesB = ReadLines(b.fromChild);
  ::close(a.fromChild);
  ::close(b.fromChild);
  // Each report has the folder and three file names.
  ASSERT_EQ(linesA.size(), 4u);
  ASSERT_EQ(linesB.size(), 4u);
  std::string folder = linesA[0];
  EXPECT_EQ(folder, (scratch_ / "run/Velmora Inc/Tolk/8.0/").string());
  EXPECT_EQ(linesB[0], folder);
  for (auto [lines, pid] : {std::pair{&linesA, a.pid}, std::pair{&linesB, b.pid}}) {
    for (std::size_t i = 1; i < lines->size(); ++i) {
      // Each name must carry its own child's process id, which keeps the two sets apart in the
      // shared folder.
      EXPECT_GE(CounterOf((*lines)[i], folder + "tolk" + Hex8(static_cast<unsigned>(pid)) + "_img", ".png"),
                0)
          << (*lines)[i];
      EXPECT_TRUE(fs::exists((*lines)[i]));
    }
  }

  // Stopping the first child removes its files only; the second one's go when it stops, and the
  // folder is then empty.
  EXPECT_EQ(Finish(a), 0);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(fs::exists(linesA[i])) << linesA[i];
    EXPECT_TRUE(fs::exists(linesB[i])) << linesB[i];
  }
  EXPECT_EQ(Finish(b), 0);
  EXPECT_TRUE(fs::is_empty(folder));
}
}  // namespace base_startup_test
