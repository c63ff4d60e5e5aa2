/*
 * Checks where private temporary files and program data go, and that random numbers do not repeat.
 * The fixture moves TMPDIR to a scratch folder and unsets XDG_RUNTIME_DIR, so PrivateTempRoot
 * falls back to a per-user folder there until a test sets the variable. SetUp saves both variables
 * before changing them, and TearDown puts them back before deleting the folder.
 */
#include "platform/folders.h"
#include "platform/random.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

namespace fs = std::filesystem;
namespace platform_folders_test {
using namespace Velmora::Platform;

namespace {

// Points TMPDIR and XDG_RUNTIME_DIR at a scratch folder for one test.
class ScratchEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must run before TMPDIR is changed, because temp_directory_path reads it. The random
    // suffix keeps runs at the same time apart.
    scratch_ = fs::temp_directory_path() / ("quarlin-platform-test-" + std::to_string(RandomU64()));
    fs::create_directories(scratch_);
    saveTmp_ = Get("TMPDIR");
    saveRuntime_ = Get("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", scratch_.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    Restore("TMPDIR", saveTmp_);
    Restore("XDG_RUNTIME_DIR", saveRuntime_);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
  // The flag tells an unset variable from one set to an empty string, so Restore can unset the
  // former.
  static std::pair<bool, std::string> Get(const char* n) {
    const char* v = std::getenv(n);
    return {v != nullptr, v ? v : ""};
  }
  static void Restore(const char* n, const std::pair<bool, std::string>& v) {
    if (v.first) ::setenv(n, v.second.c_str(), 1); else ::unsetenv(n);
  }
  fs::path scratch_;
  std::pair<bool, std::string> saveTmp_, saveRuntime_;
};

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st.st_mode;
}

}  // namespace

TEST_F(ScratchEnv, PrivateTempRootIsPerUserAnd0700) {
  fs::path root = PrivateTempRoot();
  EXPECT_EQ(root, scratch_ / ("quarlin-" + std::to_string(::geteuid())));
  EXPECT_EQ(ModeOf(root) & 0777, 0700u);
  // A loosened folder is narrowed again.
  fs::permissions(root, fs::perms::all);
  EXPECT_EQ(PrivateTempRoot(), root);
  EXPECT_EQ(ModeOf(root) & 0777, 0700u);
}

TEST_F(ScratchEnv, PrivateTempRootRefusesALinkInItsPlace) {
  fs::path target = scratch_ / "elsewhere";
  fs::create_directories(target);
  // The link has exactly the name PrivateTempRoot would use, and its target is a real folder of
  // the same user, so only the link itself can be the reason for the refusal.
  fs::create_directory_symlink(target, scratch_ / ("quarlin-" + std::to_string(::geteuid())));
  EXPECT_THROW(PrivateTempRoot(), std::system_error);
}

TEST_F(ScratchEnv, UsesAPrivateRuntimeFolderWhenSet) {
  fs::path runtime = scratch_ / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(PrivateTempRoot(), runtime);
  // One that others can reach is not used.
  fs::permissions(runtime, fs::perms::all, fs::perm_options::replace);
  EXPECT_NE(PrivateTempRoot(), runtime);
}

TEST(Folders, DataFolderFollowsXdg) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(ProgramDataFolder(), fs::path("/x/data/Velmora Inc/Qelt/7.0"));
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(fs::is_directory(ProgramFolder()));
}

TEST(Random, BytesDiffer) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(RandomU64());
  EXPECT_EQ(seen.size(), 1000u);
}
}  // namespace platform_folders_test
