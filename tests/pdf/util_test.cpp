/*
 * Checks the text conversions, number parsers and number formats of the PDF utilities. UTF-8
 * handling is compared with the system's iconv program, run as a child process over temporary
 * files, while the other checks use tables of inputs and expected results. Since results must not
 * depend on the process locale, several tests run under a German locale that a scope object sets
 * and restores; some skip that part when the locale is not installed.
 */
#include "pdf/util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "pdf/error.h"
#include "tests/pdf/errorof.h"

// POSIX leaves this declaration to the program; Iconv hands the variable to the child as its
// environment.
extern char** environ;

namespace pdf_util_test {
using namespace Velmora::Mosk;

namespace {

// Built from pointer and length, so embedded NULs survive and take part in comparisons.
std::string Bytes(const String& s) { return std::string(s.data(), s.size()); }
std::u16string Units(const WString& s) { return std::u16string(s.data(), s.size()); }

using QuarlinTest::CodeOf;

// Runs /usr/bin/iconv over `input`; the converted bytes, or nothing when iconv refused the
// input. Runs the program directly (no shell), with files in the test's own temp folder.
std::optional<std::string> Iconv(const std::string& input, const char* from, const char* to) {
  // Together with the process id, the counter keeps file names distinct between calls and between
  // test processes running at once.
  static int counter = 0;
  const std::filesystem::path dir = ::testing::TempDir();
  const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(counter++);
  const std::string inPath = (dir / ("iconv_in_" + tag)).string();
  const std::string outPath = (dir / ("iconv_out_" + tag)).string();
  // The temporary stream is destroyed at the end of this statement, so the input is flushed and
  // closed before iconv starts.
  std::ofstream(inPath, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  // These are named variables because argv holds bare pointers into them, which must stay valid
  // until the spawn.
  std::string fromArg = std::string("-f") + from, toArg = std::string("-t") + to, outArg = "-o" + outPath;
  char* argv[] = {const_cast<char*>("iconv"),        fromArg.data(), toArg.data(), outArg.data(),
                  const_cast<char*>(inPath.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // If the spawn fails, status stays -1, which WIFEXITED does not take for a normal exit, so the
  // result stays empty.
  int status = -1;
  if (posix_spawn(&pid, "/usr/bin/iconv", &actions, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::optional<std::string> result;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::ifstream in(outPath, std::ios::binary);
    result = std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(inPath);
  // Removing a file that does not exist is no error, so this also works when iconv wrote no
  // output.
  std::filesystem::remove(outPath);
  return result;
}

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string out;
  // Low byte first, whatever the byte order of the host: 2D 4E becomes 0x4E2D. The casts to
  // unsigned char stop bytes from 0x80 up being sign-extended into the other half.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return out;
}

// Switches the whole process locale for one scope and puts the previous one back.
class LocaleScope {
 public:
  // With a null name setlocale only reports the current locale. The answer is copied into a string
  // because a later setlocale call may overwrite the returned buffer.
  explicit LocaleScope(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    // When the locale is not installed, setlocale returns null and changes nothing, so callers ask
    // Active() before relying on it.
    active_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_ALL, previous_.c_str()); }
  bool Active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

// Scripts, plane boundaries and astral characters, one per line, with a NUL in between.
const std::string kMultilingual = std::string(
                                      "Grüße, Zürich – façade naïve\n"
                                      "Ελληνικά και Кириллица\n"
                                      "עברית العربية हिन्दी ไทย\n"
                                      "中文 日本語 한국어\n"
                                      "😀 𝔸𝕓 𠀋 \U0010FFFF\n"
                                      "\x7f\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF\U00010000\n") +
                                  std::string(1, '\0') + "€ end";

}  // namespace

TEST(Util, Latin1IdentityWhateverTheLocale) {
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    LocaleScope scope(locale);
    if (!scope.Active()) continue;
    SCOPED_TRACE(locale);
    // Every byte maps to the code unit of the same value, up to the first NUL.
    std::string all;
    // Starts at 1 because the conversion to wide text stops at a NUL, as the "ab\0cd" check below
    // shows.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const WString wide = Util::StrToWStr(all);
    ASSERT_EQ(wide.size(), 255u);
    for (int b = 1; b < 256; ++b) EXPECT_EQ(wide[b - 1], static_cast<char16_t>(b));
    EXPECT_EQ(Bytes(Util::WStrToStr(wide)), all);

    EXPECT_EQ(Units(Util::StrToWStr(std::string("ab\0cd", 5))), u"ab");
    // Narrowing keeps code units up to 0xFF and turns others into '?'. Unlike widening, it carries
    // on past a NUL.
    EXPECT_EQ(Bytes(Util::WStrToStr(u"\u00e9\u4e2d")), "\xe9?");
    EXPECT_EQ(Bytes(Util::WStrToStr(std::u16string(u"a\0b", 3))), std::string("a\0b", 3));
    EXPECT_EQ(Bytes(Util::StrToU8("\xe9")), "\xc3\xa9");
    EXPECT_EQ(Bytes(Util::U8ToStr("\xc3\xa9\xe4\xb8\xad")), "\xe9?");
  }
}

TEST(Util, FillFormEmptiesTheTargetFirst) {
  WString wide = Util::StrToWStr("old");
  Util::U8ToU16("\xc3\xa9", wide);
  EXPECT_EQ(Units(wide), u"\u00e9");
  String narrow = Util::StrToU8("old");
  Util::U16ToU8(u"x", narrow);
  EXPECT_EQ(Bytes(narrow), "x");
  // A failed conversion still changes the target: the earlier text is gone and the part before the
  // bad bytes, "ok", remains.
  EXPECT_THROW(Util::U8ToU16("ok\xc0\x80", wide), Error);
  EXPECT_EQ(Units(wide), u"ok");
}

TEST(Util, Utf8AgreesWithIconvOnMultilingualText) {
  if (!std::filesystem::exists("/usr/bin/iconv")) GTEST_SKIP() << "iconv not installed";
  const auto reference = Iconv(kMultilingual, "UTF-8", "UTF-16LE");
  ASSERT_TRUE(reference.has_value());
  const std::u16string expected = FromUtf16Le(*reference);
  const WString wide = Util::U8ToU16(kMultilingual);
  EXPECT_EQ(Units(wide), expected);
  // The sample contains a NUL, so this also shows that neither direction stops there.
  EXPECT_EQ(Bytes(Util::U16ToU8(wide)), kMultilingual);
}

TEST(Util, Utf8RefusesWhatIconvRefuses) {
  if (!std::filesystem::exists("/usr/bin/iconv")) GTEST_SKIP() << "iconv not installed";
  // Each case is followed by enough bytes that no sequence is cut off by the end.
  const char* cases[] = {
      "\xc0\x80",                  // overlong NUL
      "\xc1\xbf",                  // overlong
      "\xe0\x80\x80",              // overlong three-byte form
      "\xf0\x80\x80\x80",          // overlong four-byte form
      "\xed\xa0\x80",              // encoded surrogate
      "\xf4\x90\x80\x80",          // above U+10FFFF
      "\xf5\x80\x80\x80",          // lead byte past F4
      "\x80",                      // stray continuation byte
      "\xe2\x28\xa1",              // continuation byte missing
      "\xf8\x88\x80\x80\x80",      // five-byte form
      "\xfc\x84\x80\x80\x80\x80",  // six-byte form
      "\xfe",
  };
  for (const char* bad : cases) {
    // The leading "a" puts the bad sequence after valid text, so the refusal cannot depend on it
    // being at the start.
    const std::string input = std::string("a") + bad + "bcdefg";
    SCOPED_TRACE(::testing::PrintToString(input));
    EXPECT_FALSE(Iconv(input, "UTF-8", "UTF-16LE").has_value());
    EXPECT_EQ(CodeOf([&] { Util::U8ToU16(input); }), ERR_WRONG_PARAM);
  }
}

TEST(Util, Utf8EdgeCases) {
  EXPECT_EQ(Units(Util::U8ToU16("\xe2\x82")), u"");  // a cut-off last character is dropped
  EXPECT_EQ(Units(Util::U8ToU16("ab\xf0\x9f\x98")), u"ab");
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(Units(Util::U8ToU16("\xf0\x9f\x98\x80")), u"\xD83D\xDE00");
  EXPECT_EQ(Units(Util::U8ToU16("")), u"");

  // A lone high surrogate at the very end is written as three bytes; elsewhere it fails.
  EXPECT_EQ(Bytes(Util::U16ToU8(u"\xD83D")), "\xed\xa0\xbd");
  EXPECT_EQ(CodeOf([] { Util::U16ToU8(u"\xD83D\x0041"); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { Util::U16ToU8(u"\xDC00"); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { Util::U16ToU8(u"a\xDFFFz"); }), ERR_WRONG_PARAM);
  try {
    Util::U8ToU16("\xc0\x80");
  } catch (const Error& e) {
    EXPECT_STREQ(e.GetFunction(0), "Velmora::Mosk::Util::U8ToU16");
  }
}

namespace {
// The value is compared even when ok is false, since the parsers store what they read before the
// offending character: "12 " fails but leaves 12.
struct IntCase {
  const char* text;
  int base;
  bool ok;
  std::int32_t value;
};
struct DoubleCase {
  const char* text;
  bool ok;
  double value;
};

// Empty text counts as 0, leading blanks are accepted and trailing ones refused. Values out of
// range are clamped to the 32-bit limits and still succeed. Base 0 goes by the prefix, so "017" is
// octal, 1*8 + 7 = 15, and "0x17" is 23; "zz" in base 36 is 35*36 + 35 = 1295.
const IntCase kIntCases[] = {
    {"", 10, true, 0},
    {"42", 10, true, 42},
    {"  \t-17", 10, true, -17},
    {"+5", 10, true, 5},
    {"12 ", 10, false, 12},
    {"1.5", 10, false, 1},
    {" ", 10, false, 0},
    {"-", 10, false, 0},
    {"+-1", 10, false, 0},
    {"7f", 16, true, 127},
    {"7F", 16, true, 127},
    {"0x1A", 16, true, 26},
    {"-0X10", 16, true, -16},
    {"0x", 16, false, 0},
    {"0xg", 16, false, 0},
    {"G1", 16, false, 0},
    {"0x1A", 10, false, 0},
    {"017", 0, true, 15},
    {"0x17", 0, true, 23},
    {"101", 2, true, 5},
    {"zz", 36, true, 1295},
    {"12", 1, false, 0},
    {"2147483647", 10, true, 2147483647},
    {"2147483648", 10, true, 2147483647},
    {"-2147483648", 10, true, -2147483647 - 1},
    {"-99999999999999999999999", 10, true, -2147483647 - 1},
    {"ffffffff", 16, true, 2147483647},
};

const double kInf = std::numeric_limits<double>::infinity();
// Overflow gives infinity and underflow 0, both as success. Hexadecimal floats are read too:
// "0x1.8p1" is 1.5 * 2 = 3. A comma ends the number, so "0,5" fails with 0 even under a locale
// whose decimal mark it is.
const DoubleCase kDoubleCases[] = {
    {"", true, 0},           {"0.5", true, 0.5},  {" -1.25", true, -1.25},    {"+.5", true, 0.5},
    {"5.", true, 5},         {"1e3", true, 1000}, {"1E-2", true, 0.01},       {"0x1.8p1", true, 3},
    {"0x10", true, 16},      {"inf", true, kInf}, {"-Infinity", true, -kInf}, {"1e999", true, kInf},
    {"-1e999", true, -kInf}, {"1e-999", true, 0}, {"0,5", false, 0},          {"1e", false, 1},
    {"0x", false, 0},        {".", false, 0},     {"--1", false, 0},          {"1.5 ", false, 1.5},
    {"x", false, 0},
};

void CheckNumberParsers() {
  for (const auto& c : kIntCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" base " + std::to_string(c.base));
    // No row expects 99, so a parser that leaves its output untouched fails the comparison below.
    std::int32_t v = 99;
    EXPECT_EQ(TryStr2Int(v, c.text, c.base), c.ok);
    EXPECT_EQ(v, c.value);
  }
  for (const auto& c : kDoubleCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    double v = 99;
    EXPECT_EQ(TryStr2Double(v, c.text), c.ok);
    EXPECT_EQ(v, c.value);
  }
  // NaN is unequal to itself, so it cannot be a row of the table compared with EXPECT_EQ.
  double nan = 0;
  EXPECT_TRUE(TryStr2Double(nan, "nan"));
  EXPECT_TRUE(std::isnan(nan));
  // An embedded NUL is never part of a number.
  std::int32_t v = 0;
  EXPECT_FALSE(TryStr2Int(v, std::string_view("12\0", 3), 10));
  double d = 0;
  // The literal is split because "\05" would be read as a single octal escape instead of a NUL
  // followed by the digit 5.
  EXPECT_FALSE(TryStr2Double(d, std::string_view("1\0"
                                                 "5",
                                                 3)));
  // Without a base argument Str2Int reads hexadecimal, 7*16 + 15 = 127, and it reports bad text by
  // throwing instead of returning false.
  EXPECT_EQ(Str2Int("7f"), 127);
  EXPECT_EQ(Str2Int("4"), 4);
  EXPECT_EQ(CodeOf([] { Str2Int("G1"); }), ERR_WRONG_FORMAT);
}
}  // namespace

// UTF-16 to UTF-32 and back: pairs joined and split again, an unpaired surrogate as U+FFFD.
TEST(Util, Utf32Conversions) {
  // The way back has its own column because a replaced surrogate stays U+FFFD and does not turn
  // into the original unit again.
  const struct {
    std::u16string wide;
    std::u32string full;
    std::u16string back;
  } cases[] = {
      {u"a\u00E9\u4E2D", U"a\u00E9\u4E2D", u"a\u00E9\u4E2D"},
      {u"\U0001F600x", U"\U0001F600x", u"\U0001F600x"},
      {u"\xD83Dx\xDE00", U"\uFFFDx\uFFFD", u"\uFFFDx\uFFFD"},
      {u"", U"", u""},
  };
  for (const auto& c : cases) {
    const std::u32string full = Util::U16ToU32(c.wide);
    EXPECT_EQ(full, c.full);
    const WString back = Util::U32ToU16(full);
    EXPECT_EQ(std::u16string(back.data(), back.size()), c.back);
  }
}

TEST(Util, NumberParsersInCLocale) {
  LocaleScope scope("C");
  CheckNumberParsers();
}

TEST(Util, NumberParsersIgnoreAGermanLocale) {
  LocaleScope scope("de_DE.UTF-8");
  if (!scope.Active()) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  // Confirms that the locale really uses a decimal comma; otherwise passing would say nothing
  // about locale independence.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  CheckNumberParsers();
}

// The plain-notation formats of generated content, also under a locale with a decimal comma.
TEST(Util, FixedAndSignificantFormats) {
  // Active() is not asked here: the expected texts are the same in any locale, so the rows still
  // hold if this one is missing.
  LocaleScope scope("de_DE.UTF-8");
  struct Row {
    double value;
    int places;
    const char* fixed;        // FormatFixed(value, places)
    const char* significant;  // FormatSignificant(value, places)
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The same number means decimals in one format and significant digits in the other: 123456789
  // with 6 gives six zeros after the point, or 123457000. Significant output drops trailing zeros
  // and uses no exponent, even for 1e-9. Fixed output loses the minus sign when the value rounds
  // to zero, and NaN and infinity are written as zero.
  const Row rows[] = {
      {12, 3, "12.000", "12"},
      {0.7, 3, "0.700", "0.7"},
      {1.0 / 3, 6, "0.333333", "0.333333"},
      {0.00001, 6, "0.000010", "0.00001"},
      {1e7, 6, "10000000.000000", "10000000"},
      {123456789, 6, "123456789.000000", "123457000"},
      {-2.5, 2, "-2.50", "-2.5"},
      {-0.0001, 2, "0.00", "-0.0001"},
      {0.99996, 4, "1.0000", "1"},
      {9.5, 3, "9.500", "9.5"},
      {1e-9, 3, "0.000", "0.000000001"},
      {nan, 3, "0.000", "0"},
      {std::numeric_limits<double>::infinity(), 2, "0.00", "0"},
      {0, 6, "0.000000", "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(Util::FormatFixed(row.value, row.places), row.fixed);
    EXPECT_EQ(Util::FormatSignificant(row.value, row.places), row.significant);
  }
  EXPECT_EQ(CodeOf([] { Util::FormatSignificant(1, 0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { Util::FormatFixed(1, -1); }), ERR_WRONG_PARAM);
  // A real stays a real where its whole digits would overflow another reader's integers.
  EXPECT_EQ(Util::FormatReal(240), "240");
  // The digits are the exact value of the double nearest to 1e39, which is why they are not a one
  // followed by zeros.
  EXPECT_EQ(Util::FormatReal(1e39), "999999999999999939709166371603178586112.0");
  EXPECT_EQ(Util::FormatReal(-1e19), "-10000000000000000000.0");
}
}  // namespace pdf_util_test
