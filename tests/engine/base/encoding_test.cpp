/*
 * Checks the conversions between UTF-8, UTF-16, UTF-32 and Latin-1 against iconv, against fixed
 * tables of ill-formed input, and by converting there and back. The whole-string converters report
 * bad input by throwing, which CodeOf turns into a code, with 0 for success. The range converters
 * return a status and move their source and target pointers, so these tests also check where the
 * pointers stop.
 */
#include "engine/base/encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <random>
#include <string>

#include "engine/base/error.h"
#include "tests/engine/base/codeof.h"

namespace base_encoding_test {
using namespace Velmora::Tolk;

namespace {

using Testing::CodeOf;

// The system's own converter, as `iconv -f UTF-16LE -t UTF-8` runs it.
std::string IconvU16ToU8(const std::u16string& text) {
  // With the byte order named, iconv neither expects nor needs a byte order mark. The loop below
  // puts the low byte first to match, whatever the order of the machine.
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in;
  for (char16_t c : text) {
    in.push_back(static_cast<char>(c & 0xFF));
    in.push_back(static_cast<char>(c >> 8));
  }
  // One unit is two bytes here and becomes at most three in UTF-8, so twice the byte count is
  // enough. The extra 4 keep the buffer from being empty for an empty text.
  std::string out(in.size() * 2 + 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  // iconv counts `outLeft` down as it writes, so the difference is the length of the result.
  out.resize(out.size() - outLeft);
  return out;
}

// Switches the locale for a block and goes back to "C" at its end, also when the block is left
// early. `ok` is false when the locale could not be set.
struct LocaleScope {
  explicit LocaleScope(const char* name) : ok(std::setlocale(LC_ALL, name) != nullptr) {}
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  bool ok;
};

}  // namespace

TEST(TolkEncoding, RandomTextMatchesIconvAndRoundTrips) {
  // The fixed seed makes a failing string number mean the same text on the next run.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> lengthOf(0, 40);
  std::uniform_int_distribution<int> planeOf(0, 16);
  std::uniform_int_distribution<std::uint32_t> inPlane(0, 0xFFFF);
  for (int n = 0; n < 10000; ++n) {
    std::u32string code;
    for (int i = lengthOf(rng); i > 0; --i) {
      // Mix the ASCII, two- and three-byte ranges with every supplementary plane.
      char32_t v = static_cast<char32_t>((planeOf(rng) << 16) | inPlane(rng));
      // Every fourth string stays below 0x800, because random planes alone would hardly ever give
      // one- and two-byte characters.
      if (n % 4 == 0) v &= 0x7FF;
      // Surrogates are no characters of their own. The step moves 0xD800 to 0xD000 and 0xDFFF to
      // 0xD7FF, out of their range.
      if (v >= 0xD800 && v <= 0xDFFF) v -= 0x800;
      code.push_back(v);
    }
    // A code point takes at most two units, so the target cannot run out; the string is cut to the
    // written length afterwards.
    std::u16string wide(code.size() * 2, u'\0');
    const char32_t* from = code.data();
    char16_t* to = wide.data();
    ASSERT_EQ(U32ToU16Range(from, code.data() + code.size(), to, wide.data() + wide.size()), CONVERSION_OK);
    wide.resize(static_cast<std::size_t>(to - wide.data()));

    std::string utf8 = U16ToU8(wide);
    ASSERT_EQ(utf8, IconvU16ToU8(wide)) << "string " << n;
    ASSERT_EQ(U8ToU16(utf8), wide) << "string " << n;
  }
}

// A sequence cut off by the end of the text is dropped without an error, while a wrong byte
// anywhere makes the whole conversion throw.
TEST(TolkEncoding, IllFormedUtf8) {
  struct Case {
    std::string bytes;
    std::int32_t code;
    std::u16string result;
  } cases[] = {
      {"\x41\xE2\x82", 0, u"A"},                       // truncated tail dropped
      {"\xC0\x80", ERR_WRONG_PARAM, u""},              // overlong NUL
      {"\xE0\x80\xAF", ERR_WRONG_PARAM, u""},          // overlong "/"
      {"\xED\xA0\x80", ERR_WRONG_PARAM, u""},          // encoded surrogate
      {"\xF4\x90\x80\x80", ERR_WRONG_PARAM, u""},      // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", ERR_WRONG_PARAM, u""},  // five-byte form
      {"\x80", ERR_WRONG_PARAM, u""},                  // lone continuation byte
      {"\xE2\x28\xA1", ERR_WRONG_PARAM, u""},          // bad continuation
      {"\xF0\x9F\x98\x80", 0, u"\xD83D\xDE00"},
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(CodeOf([&] { out = U8ToU16(c.bytes); }), c.code) << testing::PrintToString(c.bytes);
    // After an error there is no result to compare, so the table's third column counts only for
    // code 0.
    if (c.code == 0) {
      EXPECT_EQ(out, c.result);
    }
  }
}

// A high surrogate at the very end is passed through in three bytes: 0xD800 becomes ED A0 80. The
// same unit followed by anything but a low surrogate is an error.
TEST(TolkEncoding, IllFormedUtf16) {
  struct Case {
    std::u16string units;
    std::int32_t code;
    std::string result;
  } cases[] = {
      {u"\xD800", 0, "\xED\xA0\x80"},  // lone high surrogate at the very end
      {u"a\xDBFF", 0, "a\xED\xAF\xBF"},
      {std::u16string{0xD800, 0x0041}, ERR_WRONG_PARAM, ""},
      {std::u16string{0xDC00}, ERR_WRONG_PARAM, ""},
      {std::u16string{0xD800, 0xD800, 0xDC00}, ERR_WRONG_PARAM, ""},
      {std::u16string{0xD83D, 0xDE00}, 0, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(CodeOf([&] { out = U16ToU8(c.units); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(out, c.result);
    }
  }
}

TEST(TolkEncoding, RangeConvertersStopWhereTheyMust) {
  // Values beyond Unicode are consumed and reported, the rest converted.
  const char32_t wide[] = {0x41, 0x110000, 0x42};
  char16_t out[4] = {};
  const char32_t* from = wide;
  char16_t* to = out;
  EXPECT_EQ(U32ToU16Range(from, wide + 3, to, out + 4), SOURCE_ILLEGAL);
  EXPECT_EQ(from, wide + 3);
  EXPECT_EQ(std::u16string(out, to), u"AB");

  // A supplementary character needs two units; with one left nothing is consumed.
  const char32_t smile[] = {0x1F600};
  from = smile;
  to = out;
  EXPECT_EQ(U32ToU16Range(from, smile + 1, to, out + 1), TARGET_EXHAUSTED);
  EXPECT_EQ(from, smile);
  EXPECT_EQ(to, out);

  const char bytes[] = "\xE2\x82\xAC\xE2\x82";  // euro sign, then a truncated one
  const char* src = bytes;
  to = out;
  // The end excludes the literal's closing NUL. The whole character is converted and `src` stops
  // at the first byte of the cut-off one, so a caller can go on from there once more bytes have
  // come.
  EXPECT_EQ(U8ToU16Range(src, bytes + 5, to, out + 4), SOURCE_EXHAUSTED);
  EXPECT_EQ(src, bytes + 3);
  EXPECT_EQ(out[0], u'\x20AC');

  const char16_t euro[] = {0x20AC};
  const char16_t* u16 = euro;
  char small[2];
  char* dst = small;
  // The euro sign needs three bytes and two are free, so the source pointer must not move.
  EXPECT_EQ(U16ToU8Range(u16, euro + 1, dst, small + 2), TARGET_EXHAUSTED);
  EXPECT_EQ(u16, euro);
}

// Probes both sides of the limits. C1 BF would spell 0x7F, E0 9F 80 would spell 0x7C0 and F0 8F 80
// 80 would spell 0xF000, each of which has a shorter form. Lengths outside 1 to 4 are refused as
// well.
TEST(TolkEncoding, LegalSequenceTable) {
  EXPECT_TRUE(IsLegalU8Sequence("\xC2\x80", 2));
  EXPECT_FALSE(IsLegalU8Sequence("\xC1\xBF", 2));
  EXPECT_FALSE(IsLegalU8Sequence("\xE0\x9F\x80", 3));
  EXPECT_TRUE(IsLegalU8Sequence("\xED\xA0\x80", 3));  // refused later by value
  EXPECT_FALSE(IsLegalU8Sequence("\xF0\x8F\x80\x80", 4));
  EXPECT_FALSE(IsLegalU8Sequence("\xF4\x90\x80\x80", 4));
  EXPECT_FALSE(IsLegalU8Sequence("\xF5\x80\x80\x80", 4));
  EXPECT_FALSE(IsLegalU8Sequence("a", 0));
  EXPECT_FALSE(IsLegalU8Sequence("aaaaa", 5));
}

TEST(TolkEncoding, LongThreeByteTextGrowsTheBuffer) {
  std::u16string text(5000, u'\x4E2D');
  std::string utf8 = U16ToU8(text);
  // Each of the 5000 characters takes three bytes.
  EXPECT_EQ(utf8.size(), 15000u);
  EXPECT_EQ(U8ToU16(utf8), text);
}

TEST(TolkEncoding, LocalTextIsLatin1InEveryLocale) {
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    LocaleScope locale(name);
    if (!locale.ok) {
      // A missing locale counts as a failure, not as a skip; the other locale is still tried.
      ADD_FAILURE() << "locale " << name << " is not installed";
      continue;
    }
    SCOPED_TRACE(name);
    EXPECT_EQ(StrToWStr(std::string("a\xE4\xFF")), u"a\u00E4\u00FF");
    // The conversion ends at the first NUL, although the string holds five characters.
    EXPECT_EQ(StrToWStr(std::string("ab\0cd", 5)), u"ab");
    // The euro sign is not in Latin-1 and becomes a question mark by default; with false, as
    // below, it throws instead.
    EXPECT_EQ(WStrToStr(u"a\u00E4\u20AC"), "a\xE4?");
    EXPECT_EQ(WStrToStr(u"a\u00E4\u20AC", true), "a\xE4?");
    EXPECT_EQ(CodeOf([] { WStrToStr(u"\u20AC", false); }), ERR_WRONG_FORMAT);
    EXPECT_EQ(WStrToStr(u"\u00FF", false), "\xFF");
    std::u16string all;
    // Starts at 1 because a NUL would end the text.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char16_t>(c));
    EXPECT_EQ(StrToWStr(WStrToStr(all, false)), all);
  }
}
}  // namespace base_encoding_test
