#include "platform/installedfonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace Velmora::Platform;

namespace {
// fc-match's answer for `request`, or "" when the tool is missing.
std::string FcMatchFile(const std::string& request) {
  const std::string command = "fc-match -f '%{file}' '" + request + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  return out;
}
}  // namespace

TEST(InstalledFonts, ListsExistingFilesInStableOrder) {
  const auto fonts = ListInstalledFonts();
  ASSERT_FALSE(fonts.empty());
  for (const auto& f : fonts) {
    EXPECT_TRUE(std::filesystem::exists(f.file)) << f.file;
    EXPECT_FALSE(f.family.empty()) << f.file;
  }
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
    return a.file != b.file ? a.file < b.file : a.index < b.index;
  }));
}

TEST(InstalledFonts, SubstituteAgreesWithFcMatch) {
  struct Case {
    const char* family;
    bool bold, italic;
    const char* request;
  };
  const Case cases[] = {
      {"Courier New", false, false, "Courier New"},
      {"Times New Roman", true, false, "Times New Roman:bold"},
      {"Arial", true, true, "Arial:bold:italic"},
  };
  for (const Case& c : cases) {
    const std::string expected = FcMatchFile(c.request);
    if (expected.empty()) GTEST_SKIP() << "fc-match is not available";
    const auto found = FindFontSubstitute(c.family, c.bold, c.italic);
    ASSERT_TRUE(found.has_value()) << c.request;
    EXPECT_EQ(found->file, expected) << c.request;
  }
}

TEST(InstalledFonts, GenericFallbackIsNoSubstitute) {
  EXPECT_FALSE(FindFontSubstitute("Wingdings", false, false).has_value());
  EXPECT_FALSE(FindFontSubstitute("No Such Family Qx", false, false).has_value());
  EXPECT_FALSE(FindFontSubstitute("", false, false).has_value());
}
