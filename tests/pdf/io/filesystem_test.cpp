/*
 * Checks the process-wide temporary folder and the file names drawn from it, together with small
 * helpers for testing and removing paths. InitFileSystem chooses the folder, names can be drawn
 * while it is set, and UnInitFileSystem clears it, so the fixture resets that state around each
 * test. Default folders are steered through environment variables pointed at a scratch folder.
 * Names carry a hexadecimal counter, which IsTempName extracts so that the tests can check its
 * order.
 */
#include "pdf/io/filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pdf/error.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/io/scratchfolder.h"

namespace io_filesystem_test {
using namespace Velmora::Mosk;
using QuarlinTest::IsTempName;
using QuarlinTest::ScopedEnv;
using QuarlinTest::ScratchFolder;

namespace {

using QuarlinTest::ErrorOf;

// Starts each test without a temporary folder and leaves none behind.
class FileSystem : public ::testing::Test {
 protected:
  // The folder is global state that an earlier test in the same process may have left set, so it
  // is cleared beforehand as well as afterwards.
  void SetUp() override { UnInitFileSystem(); }
  void TearDown() override { UnInitFileSystem(); }

  // Each successful call uses up a counter value, so even a call whose result is thrown away
  // shifts the names that follow.
  static std::string NextPath(std::string_view kind = "swp", std::string_view extension = "cos") {
    String path;
    GetTempFilePath(kind, path, extension);
    return ToStdString(path);
  }

  ScratchFolder scratch_;
};

TEST_F(FileSystem, GivenFolderIsKeptUntilShutDown) {
  EXPECT_EQ(ErrorOf([] { NextPath(); }).GetCode(), ERR_NOT_INITIALIZED);
  // Path() is given without a closing slash, yet the folder comes back with one; names are
  // appended straight to it.
  InitFileSystem(scratch_.Path().string());
  EXPECT_EQ(ToStdString(GetTempFolder()), scratch_.Slash());
  InitFileSystem("/elsewhere/");  // a second start changes nothing
  EXPECT_EQ(ToStdString(GetTempFolder()), scratch_.Slash());
  UnInitFileSystem();
  EXPECT_EQ(ToStdString(GetTempFolder()), "");
  InitFileSystem(scratch_.Slash());
  EXPECT_EQ(ToStdString(GetTempFolder()), scratch_.Slash());
}

TEST_F(FileSystem, NamesCountUpAndSkipTakenOnes) {
  InitFileSystem(scratch_.Slash());
  std::uint32_t first = 0, second = 0, third = 0;
  ASSERT_TRUE(IsTempName(NextPath(), scratch_.Slash(), "swp", "cos", &first));
  ASSERT_TRUE(IsTempName(NextPath(), scratch_.Slash(), "swp", "cos", &second));
  EXPECT_EQ(second, first + 1);

  // Lay down the next name (even a dangling link counts); it is passed over.
  const std::string taken = NextPath();  // counter second + 1
  std::string blocker = taken;
  const std::uint32_t blocked = second + 2;
  // The name ends in eight hexadecimal digits and ".cos", so the lowest digit sits at size - 5.
  // Each step writes the next higher four bits one place further left, turning the drawn name into
  // the one that is due next.
  for (int i = 0; i < 8; ++i) blocker[blocker.size() - 5 - i] = "0123456789abcdef"[(blocked >> (4 * i)) & 15];
  // The link's target does not exist, so a check that follows links would call the name free.
  std::filesystem::create_symlink(scratch_.Path() / "nowhere", blocker);
  ASSERT_TRUE(IsTempName(NextPath(), scratch_.Slash(), "swp", "cos", &third));
  // Counter second + 1 was drawn above and second + 2 is blocked, which leaves second + 3.
  EXPECT_EQ(third, second + 3);

  std::uint32_t bare = 0;
  EXPECT_TRUE(IsTempName(NextPath("sarn", ""), scratch_.Slash(), "sarn", "", &bare));
  String wide;
  GetTempFilePath(u"osm", wide, u"cos");
  EXPECT_TRUE(IsTempName(ToStdString(wide), scratch_.Slash(), "osm", "cos"));
}

TEST_F(FileSystem, SeparatorsInKindOrExtensionAreRefused) {
  InitFileSystem(scratch_.Slash());
  // Separators in either part could lead out of the temporary folder. The last entry gives its
  // length explicitly so that the embedded NUL stays in the string.
  for (auto [kind, extension] : {std::pair<std::string_view, std::string_view>{"a\\b", "cos"},
                                 {"a/b", "cos"},
                                 {"swp", "c/s"},
                                 {"swp", "..\\x"},
                                 {std::string_view("s\0p", 3), "cos"}}) {
    Error e = ErrorOf([&] { NextPath(kind, extension); });
    EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM) << kind << " " << extension;
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::GetTempFilePath");
  }
}

TEST_F(FileSystem, TwoThreadsNeverGetTheSameName) {
  InitFileSystem(scratch_.Slash());
  constexpr int kPerThread = 10'000;
  std::vector<std::string> names[2];
  // Each thread fills its own vector, so the name counter is the only thing they contend for.
  auto draw = [](std::vector<std::string>* out) {
    out->reserve(kPerThread);
    for (int i = 0; i < kPerThread; ++i) out->push_back(NextPath());
  };
  std::thread a(draw, &names[0]), b(draw, &names[1]);
  a.join();
  b.join();
  std::set<std::string> all(names[0].begin(), names[0].end());
  all.insert(names[1].begin(), names[1].end());
  // A set drops duplicates, so one name handed out twice would leave it short of 20,000.
  EXPECT_EQ(all.size(), 2u * kPerThread);
}

void ExpectPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  // Uses lstat so that a symbolic link is judged as itself and fails the directory test, even if
  // it leads to a private folder.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(FileSystem, DefaultFolderIsPrivateToTheUser) {
  const std::filesystem::path runtime = scratch_.Path() / "runtime";
  std::filesystem::create_directory(runtime);
  // The mode of a new directory depends on the umask, so it is set outright to owner access alone.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.string());
    InitFileSystem("");
    EXPECT_EQ(ToStdString(GetTempFolder()), runtime.string() + "/mosk/");
    ExpectPrivateFolder(runtime / "mosk");
    UnInitFileSystem();
  }
  {
    // Without the runtime variable the folder goes under TMPDIR, which users may share, so a level
    // named after the user id is added: for user 1000 it is quarlin-1000/mosk/. Both levels must
    // be private.
    ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmp("TMPDIR", scratch_.Path().string());
    InitFileSystem("");
    const std::filesystem::path user = scratch_.Path() / ("quarlin-" + std::to_string(::geteuid()));
    EXPECT_EQ(ToStdString(GetTempFolder()), (user / "mosk").string() + "/");
    ExpectPrivateFolder(user);
    ExpectPrivateFolder(user / "mosk");
  }
}

TEST_F(FileSystem, DefaultFolderRefusesANameLaidDownByOthers) {
  // Someone made the per-user name first, pointing it at a folder of theirs.
  const std::filesystem::path theirs = scratch_.Path() / "theirs";
  std::filesystem::create_directory(theirs);
  std::filesystem::create_directory_symlink(theirs,
                                            scratch_.Path() / ("quarlin-" + std::to_string(::geteuid())));
  ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv tmp("TMPDIR", scratch_.Path().string());
  // Following the link would place temporary files in a folder chosen by someone else, so the
  // start fails, sets no folder and creates nothing behind the link.
  Error e = ErrorOf([] { InitFileSystem(""); });
  EXPECT_EQ(e.GetCode(), ERR_DIR_GET_DEFAULT);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::InitFileSystem");
  EXPECT_EQ(ToStdString(GetTempFolder()), "");
  EXPECT_TRUE(std::filesystem::is_empty(theirs));
}

TEST_F(FileSystem, ExistsAndRemove) {
  const std::string file = scratch_.Slash() + "f.txt";
  std::ofstream(file) << "x";
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(scratch_.Slash()));
  EXPECT_FALSE(FileExists(scratch_.Slash() + "none"));
  // The parent is a regular file, so the lookup fails with an error other than "no such file";
  // that too counts as not existing.
  EXPECT_FALSE(FileExists(file + "/below"));
  RemoveFile(file);
  EXPECT_FALSE(FileExists(file));
  // Removing a name that is already gone is reported and not passed over.
  Error e = ErrorOf([&] { RemoveFile(file); });
  EXPECT_EQ(e.GetCode(), ERR_UNKNOWN);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::RemoveFile");
}

}  // namespace
}  // namespace io_filesystem_test
