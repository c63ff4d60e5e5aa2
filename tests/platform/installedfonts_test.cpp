#include "platform/installedfonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace platform_installedfonts_test {
using namespace Velmora::Platform;

namespace {
// fc-match's (or another fontconfig tool's) answer, or "" when the tool is missing.
std::string Shell(const std::string& command) {
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  return out;
}
std::string FcMatch(const std::string& format, const std::string& request) {
  return Shell("fc-match -f '" + format + "' '" + request + "'");
}
}  // namespace

TEST(InstalledFonts, RegistryNamesAndFileKinds) {
  EXPECT_EQ(RegistryName("Liberation Sans", "Bold Italic"), "Liberation Sans Bold Italic");
  EXPECT_EQ(RegistryName("Liberation Sans", "Regular"), "Liberation Sans");
  EXPECT_EQ(RegistryName("Standard Symbols PS", ""), "Standard Symbols PS");

  struct Case {
    const char* path;
    bool accepted;
  };
  const Case cases[] = {
      {"/f/a.ttf", true},  {"/f/A.TTF", true},     {"/f/a.otf", true},  {"/f/a.pfb", true},
      {"/f/a.T1", true},   {"/f/a.ttc", true},     {"/f/a.otc", true},  {"/f/a.fon", false},
      {"/f/a.pfa", false}, {"/f/a.ttf.gz", false}, {"/f.ttf/a", false}, {"/f/ttf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFontFileKind(c.path), c.accepted) << c.path;
}

TEST(InstalledFonts, ListsFaceZeroOfAcceptedFiles) {
  const auto fonts = ListInstalledFontFiles();
  ASSERT_FALSE(fonts.empty());
  std::set<std::string> files;
  for (const auto& f : fonts) {
    EXPECT_TRUE(std::filesystem::exists(f.path)) << f.path;
    EXPECT_TRUE(IsFontFileKind(f.path)) << f.path;
    EXPECT_FALSE(f.name.empty()) << f.path;
    EXPECT_TRUE(files.insert(f.path).second) << "listed twice: " << f.path;
  }
  // The same faces fc-list lists (its order depends on what it is asked for, so only the set
  // is compared), and the same order on every call.
  const std::string listed = Shell("fc-list ':scalable=true' -f '%{index}\\t%{file}\\n'");
  if (listed.empty()) GTEST_SKIP() << "fc-list is not available";
  std::set<std::string> expected;
  std::size_t at = 0;
  while (at < listed.size()) {
    std::size_t end = listed.find('\n', at);
    if (end == std::string::npos) end = listed.size();
    const std::string line = listed.substr(at, end - at);
    at = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.substr(0, tab) != "0") continue;
    const std::string file = line.substr(tab + 1);
    if (IsFontFileKind(file)) expected.insert(file);
  }
  EXPECT_EQ(files, expected);
  const auto again = ListInstalledFontFiles();
  ASSERT_EQ(again.size(), fonts.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) EXPECT_EQ(again[i].path, fonts[i].path);
}

TEST(InstalledFonts, MatchAgreesWithFcMatchAndTakesNamesAsValues) {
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
    const std::string expected = FcMatch("%{file}", c.request);
    if (expected.empty()) GTEST_SKIP() << "fc-match is not available";
    const auto found = MatchFont(c.family, c.bold, c.italic);
    ASSERT_TRUE(found.has_value()) << c.request;
    EXPECT_EQ(found->file, expected) << c.request;
  }
  EXPECT_FALSE(MatchFont("", false, false).has_value());
  // A name with pattern syntax in it is one family name: it cannot ask for a file or weight.
  const auto injected = MatchFont("Arial:file=/etc/passwd:weight=200", false, false);
  if (injected) {
    EXPECT_NE(injected->file, "/etc/passwd");
  }
}

// The face found for a character is among those fc-list finds holding it, and a character no
// face holds finds none.
TEST(InstalledFonts, MatchCoveringFindsAFaceThatHoldsTheCharacter) {
  for (const char32_t c : {U'\u0416', U'\u03BB', U'\u4E2D', U'\u0639'}) {
    const auto found = MatchFontCovering(c, "sans-serif");
    ASSERT_TRUE(found.has_value()) << static_cast<unsigned>(c);
    char request[32];
    std::snprintf(request, sizeof request, "':charset=%x'", static_cast<unsigned>(c));
    const std::string holding =
        Shell(std::string("fc-list ") + request + " file 2>/dev/null");
    if (holding.empty()) GTEST_SKIP() << "fc-list is not available";
    EXPECT_NE(holding.find(found->file + ":"), std::string::npos) << found->file;
  }
  EXPECT_FALSE(MatchFontCovering(U'\U0010FFFD', "sans-serif").has_value());
}

TEST(InstalledFonts, AliasesAreMetricSubstitutesOnly) {
  const auto aliases = ListFontAliases();
  std::set<std::string> names;
  for (const auto& a : aliases) {
    names.insert(a.name);
    EXPECT_TRUE(std::filesystem::exists(a.path)) << a.name;
    // The alias's file is the one fontconfig matches for the name in that style.
    for (const FontAlias& entry : GetFontAliases()) {
      if (a.name != entry.windowsName) continue;
      std::string request = entry.family;
      if (entry.bold) request += ":bold";
      if (entry.italic) request += ":italic";
      const std::string expected = FcMatch("%{file}", request);
      if (!expected.empty()) {
        EXPECT_EQ(a.path, expected) << a.name;
      }
    }
  }
  if (FcMatch("%{family[0]}", "Arial") == "Liberation Sans") {
    for (const char* name : {"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic"})
      EXPECT_EQ(names.count(name), 1u) << name;
  }
  if (FcMatch("%{family[0]}", "Arial Narrow") == "Nimbus Sans Narrow") {
    EXPECT_EQ(names.count("Arial Narrow Bold"), 1u);
  }
  // Names with no metric substitute never get the generic fallback's file.
  EXPECT_EQ(names.count("Gill Sans Condensed"), 0u);
  for (const auto& a : aliases) EXPECT_NE(a.name, "Wingdings");
}
}  // namespace platform_installedfonts_test
