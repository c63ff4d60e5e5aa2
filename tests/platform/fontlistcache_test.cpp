#include "platform/fontlistcache.h"
#include "platform/installedfonts.h"
#include "platform/random.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;
namespace platform_fontlistcache_test {
using namespace Velmora::Platform;

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kOtherFont = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// The variables these tests set; each is put back as it was.
constexpr const char* kVariables[] = {"QUARLIN_FONT_CACHE_DIR", "QUARLIN_FONT_CACHE", "FONTCONFIG_FILE", "HOME",
                                      "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "FC_LANG"};

void ExpectSameLists(const SystemFontList& a, const SystemFontList& b) {
  ASSERT_EQ(a.fonts.size(), b.fonts.size());
  for (std::size_t i = 0; i < a.fonts.size(); ++i) {
    EXPECT_EQ(a.fonts[i].name, b.fonts[i].name);
    EXPECT_EQ(a.fonts[i].path, b.fonts[i].path);
  }
  ASSERT_EQ(a.aliases.size(), b.aliases.size());
  for (std::size_t i = 0; i < a.aliases.size(); ++i) {
    EXPECT_EQ(a.aliases[i].name, b.aliases[i].name);
    EXPECT_EQ(a.aliases[i].path, b.aliases[i].path);
  }
  EXPECT_EQ(a.folders, b.folders);
}

// Loads the lists as a new process would: fontconfig, when it is needed, starts afresh from
// the environment as it is now.
SystemFontList LoadAsNewProcess(FontListOrigin& origin) {
  FontListCache::RestartFontconfigForTesting();
  return LoadSystemFontList(&origin);
}

using Velmora::Testing::ReadFile;
using Velmora::Testing::WriteFile;

// A scratch folder holding the cache folder (removed after the test); the environment is
// restored and fontconfig restarted after each test, so the next one sees the system's
// configuration again.
class FontListCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    fs::create_directories(scratch_ / "cache");
    ::setenv("QUARLIN_FONT_CACHE_DIR", (scratch_ / "cache").c_str(), 1);
    ::unsetenv("QUARLIN_FONT_CACHE");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1); else ::unsetenv(name.c_str());
    }
    FontListCache::RestartFontconfigForTesting();
  }

  // A configuration of the test's own: one font folder holding one font, a folder named but
  // not made yet, fontconfig's cache and a home folder inside the scratch folder.
  bool UseOwnConfiguration() {
    std::error_code ec;
    if (!fs::exists(kFont, ec) || !fs::exists(kOtherFont, ec)) return false;
    fs::create_directories(scratch_ / "conf");
    fs::create_directories(scratch_ / "fonts");
    fs::create_directories(scratch_ / "home");
    fs::create_directories(scratch_ / "later");
    fs::copy_file(kFont, scratch_ / "fonts" / "a.ttf");
    WriteFile(scratch_ / "conf" / "fonts.conf",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
              "  <dir>" + (scratch_ / "fonts").string() + "</dir>\n"
              "  <dir>" + (scratch_ / "later" / "fonts").string() + "</dir>\n"
              "  <cachedir>" + (scratch_ / "fccache").string() + "</cachedir>\n"
              "</fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", (scratch_ / "conf" / "fonts.conf").c_str(), 1);
    ::setenv("HOME", (scratch_ / "home").c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "FC_LANG"}) ::unsetenv(name);
    Settle();
    return true;
  }

  // Moves the times of everything in the scratch folder a minute back: an answer is stored
  // only when its files have not changed just before it.
  void Settle() {
    const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(scratch_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::last_write_time(it->path(), past, ec);
    fs::last_write_time(scratch_, past, ec);
  }

  Velmora::Testing::ScratchFolder folder_;
  const fs::path scratch_ = folder_.Path();
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

// The system's own configuration: the stored answer is fontconfig's, and a later process reads
// it without loading fontconfig's configuration at all.
TEST_F(FontListCacheTest, CachedAnswerIsFontconfigsAndNeedsNoFontconfig) {
  FontListOrigin origin = FontListOrigin::Cache;
  const SystemFontList first = LoadAsNewProcess(origin);
  EXPECT_EQ(origin, FontListOrigin::Fontconfig);
  SystemFontList direct;
  direct.fonts = ListInstalledFontFiles();
  direct.aliases = ListFontAliases();
  direct.folders = ListFontFolders();
  ExpectSameLists(first, direct);

  const fs::path file = FontListCache::CacheFile();
  ASSERT_EQ(file.parent_path(), scratch_ / "cache");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  FontListCache::RestartFontconfigForTesting();
  const std::uint64_t starts = FontListCache::FontconfigStarts();
  const SystemFontList second = LoadSystemFontList(&origin);
  EXPECT_EQ(origin, FontListOrigin::Cache);
  EXPECT_EQ(FontListCache::FontconfigStarts(), starts);
  ExpectSameLists(second, direct);
}

// Each change to what fontconfig's answer depends on makes the next process ask it again, and
// the new answer has the change.
TEST_F(FontListCacheTest, ChangesToFontconfigsSourcesRebuild) {
  if (!UseOwnConfiguration()) GTEST_SKIP() << "the Liberation fonts are not installed";
  const fs::path fonts = scratch_ / "fonts";
  struct Case {
    const char* change;
    std::function<void()> apply;
    std::size_t fontsAfter;  // installed fonts listed after the change
  };
  const Case cases[] = {
      {"a font added to a font folder", [&] { fs::copy_file(kOtherFont, fonts / "b.ttf"); }, 2},
      {"a font removed", [&] { fs::remove(fonts / "b.ttf"); }, 1},
      {"a subfolder with a font",
       [&] {
         fs::create_directories(fonts / "sub");
         fs::copy_file(kOtherFont, fonts / "sub" / "c.ttf");
       },
       2},
      {"a font in a subfolder removed", [&] { fs::remove(fonts / "sub" / "c.ttf"); }, 1},
      {"a configured font folder made", [&] {
         fs::create_directories(scratch_ / "later" / "fonts");
         fs::copy_file(kOtherFont, scratch_ / "later" / "fonts" / "d.ttf");
       }, 2},
      {"a file added to the configuration's folder", [&] { WriteFile(scratch_ / "conf" / "notes", "x"); }, 2},
      {"the configuration edited in place",
       [&] { std::ofstream(scratch_ / "conf" / "fonts.conf", std::ios::app) << "<!-- edited -->\n"; }, 2},
      {"a user configuration created", [&] { WriteFile(scratch_ / "home" / ".fonts.conf", "<fontconfig/>"); }, 2},
      {"a user configuration folder made",
       [&] { fs::create_directories(scratch_ / "home" / ".config" / "fontconfig"); }, 2},
      {"a variable fontconfig reads set", [&] { ::setenv("FC_LANG", "de", 1); }, 2},
      {"that variable unset again", [&] { ::unsetenv("FC_LANG"); }, 2},
  };
  FontListOrigin origin = FontListOrigin::Cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Settle();
    LoadAsNewProcess(origin);
    const SystemFontList before = LoadAsNewProcess(origin);
    ASSERT_EQ(origin, FontListOrigin::Cache);
    c.apply();
    const SystemFontList after = LoadAsNewProcess(origin);
    EXPECT_EQ(origin, FontListOrigin::Fontconfig);
    EXPECT_EQ(after.fonts.size(), c.fontsAfter);
    // The rebuilt answer is fontconfig's own.
    ExpectSameLists(after, SystemFontList{ListInstalledFontFiles(), ListFontAliases(), ListFontFolders()});
  }
  // The folders of the answer are those fontconfig walked, the new subfolder among them.
  const SystemFontList last = LoadAsNewProcess(origin);
  EXPECT_NE(std::find(last.folders.begin(), last.folders.end(), (fonts / "sub").string()), last.folders.end());
}

// A cache file that is not whole, not ours or of another format is rebuilt, never trusted.
TEST_F(FontListCacheTest, DamagedOrForeignFilesAreRebuilt) {
  if (!UseOwnConfiguration()) GTEST_SKIP() << "the Liberation fonts are not installed";
  FontListOrigin origin = FontListOrigin::Cache;
  const SystemFontList expected = LoadAsNewProcess(origin);
  const fs::path file = FontListCache::CacheFile();
  const std::string good = ReadFile(file);
  ASSERT_GT(good.size(), 24u);
  auto patched = [&](std::size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::string garbage(4096, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(RandomU64());
  // A header made to match a payload that is cut short or whose first length is past its end,
  // so that the fields themselves must be checked.
  auto resealed = [&](std::string payload) {
    std::uint64_t size = payload.size(), sum = 1469598103934665603ull;
    for (unsigned char c : payload) sum = (sum ^ c) * 1099511628211ull;
    std::string bytes = good.substr(0, 8);
    bytes.append(reinterpret_cast<const char*>(&size), 8);
    bytes.append(reinterpret_cast<const char*>(&sum), 8);
    return bytes + payload;
  };
  struct Case {
    const char* damage;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {"empty", [&] { WriteFile(file, ""); }},
      {"truncated header", [&] { WriteFile(file, good.substr(0, 10)); }},
      {"truncated payload", [&] { WriteFile(file, good.substr(0, good.size() / 2)); }},
      {"one byte more", [&] { WriteFile(file, good + "x"); }},
      {"a payload byte changed", [&] { WriteFile(file, patched(good.size() - 3, static_cast<char>(good[good.size() - 3] ^ 1))); }},
      {"another format version", [&] { WriteFile(file, patched(4, 99)); }},
      {"a payload size past the end", [&] { WriteFile(file, patched(15, 0x7f)); }},
      {"random bytes", [&] { WriteFile(file, garbage); }},
      {"a sealed payload cut short", [&] { WriteFile(file, resealed(good.substr(24, (good.size() - 24) * 2 / 3))); }},
      {"a sealed length past the end", [&] { WriteFile(file, resealed(std::string(4, '\xff') + good.substr(28))); }},
      {"the right header on random bytes", [&] { WriteFile(file, good.substr(0, 24) + garbage); }},
      {"larger than any cache", [&] { WriteFile(file, good + std::string(9u << 20, '\0')); }},
      {"writable by others", [&] {
         WriteFile(file, good);
         fs::permissions(file, fs::perms::others_write, fs::perm_options::add);
       }},
      {"a link to a good copy", [&] {
         WriteFile(scratch_ / "copy", good);
         fs::remove(file);
         fs::create_symlink(scratch_ / "copy", file);
       }},
      {"a folder", [&] {
         fs::remove(file);
         fs::create_directories(file / "inside");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    c.apply();
    const SystemFontList rebuilt = LoadAsNewProcess(origin);
    EXPECT_EQ(origin, FontListOrigin::Fontconfig);
    ExpectSameLists(rebuilt, expected);
    // A file could be written in its place (a folder stays: the answer is not stored then).
    std::error_code ec;
    if (fs::is_directory(file, ec)) continue;
    LoadAsNewProcess(origin);
    EXPECT_EQ(origin, FontListOrigin::Cache);
    EXPECT_EQ(ReadFile(file), good);
  }
}

// Turned off, or with a cache folder that cannot be made, the answer still comes, from
// fontconfig every time, and no file is left behind.
TEST_F(FontListCacheTest, WorksWithoutACache) {
  if (!UseOwnConfiguration()) GTEST_SKIP() << "the Liberation fonts are not installed";
  FontListOrigin origin = FontListOrigin::Cache;
  const SystemFontList expected = LoadAsNewProcess(origin);
  fs::remove_all(scratch_ / "cache");

  ::setenv("QUARLIN_FONT_CACHE", "off", 1);
  EXPECT_TRUE(FontListCache::CacheFile().empty());
  for (int run = 0; run < 2; ++run) {
    ExpectSameLists(LoadAsNewProcess(origin), expected);
    EXPECT_EQ(origin, FontListOrigin::Fontconfig);
  }
  EXPECT_FALSE(fs::exists(scratch_ / "cache"));

  ::unsetenv("QUARLIN_FONT_CACHE");
  WriteFile(scratch_ / "plain", "not a folder");
  ::setenv("QUARLIN_FONT_CACHE_DIR", (scratch_ / "plain" / "cache").c_str(), 1);
  for (int run = 0; run < 2; ++run) {
    ExpectSameLists(LoadAsNewProcess(origin), expected);
    EXPECT_EQ(origin, FontListOrigin::Fontconfig);
  }
}

}  // namespace platform_fontlistcache_test
