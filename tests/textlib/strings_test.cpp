#include "textlib/strings.h"

#include <gtest/gtest.h>

#include "textlib/error.h"

namespace textlib_strings_test {
using namespace Velmora::Fenn;

namespace {
template <typename F>
void ExpectWrongParam(F f, const char* function) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_WRONG_PARAM);
    EXPECT_STREQ(e.GetFunction(0), function);
  }
}
}  // namespace

TEST(FennStrings, EightBitIsLatin1Identity) {
  EXPECT_EQ(StrToWStr(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(StrToWStr("\xE9\x80\xFF"), u"\u00E9\u0080\u00FF");
  EXPECT_EQ(WStrToStr(u"a\u00E9\u20ACb"), "a\xE9?b");
}

TEST(FennStrings, Win1252MapsItsHighControls) {
  EXPECT_EQ(Win1252ToU16("\x80\x85\x9F\x81\xE9"), u"\u20AC\u2026\u0178\u0081\u00E9");
}

TEST(FennStrings, Utf8ToUtf16) {
  EXPECT_EQ(U8ToU16("a\xC3\xA9\xE2\x82\xAC"), u"a\u00E9\u20AC");
  EXPECT_EQ(U8ToU16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
  EXPECT_EQ(U8ToU16("ab\xC3"), u"ab");  // incomplete sequence at the end is dropped
  struct Bad {
    const char* bytes;
    const char* why;
  };
  for (const Bad& bad : {Bad{"\xC3\n", "trail byte out of range"}, Bad{"\xED\xA0\x80", "encoded surrogate"},
                         Bad{"\xC0\x80", "overlong lead"}, Bad{"\xE0\x80\x80", "overlong three bytes"},
                         Bad{"\xF4\x90\x80\x80", "above U+10FFFF"}, Bad{"\x80z", "lone trail byte"},
                         Bad{"\xF8\x88\x80\x80\x80z", "five-byte form"}}) {
    SCOPED_TRACE(bad.why);
    ExpectWrongParam([&] { U8ToU16(bad.bytes); }, "Velmora::Fenn::U8ToU16");
  }
}

TEST(FennStrings, Utf16ToUtf8) {
  EXPECT_EQ(U16ToU8(u"a\u00E9\u20AC\xD83D\xDE00"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(U16ToU8(std::u16string(1, 0xD800)), "\xED\xA0\x80");  // a trailing high surrogate
  ExpectWrongParam([] { U16ToU8(u"\xD800\x0041"); }, "Velmora::Fenn::U16ToU8");
  ExpectWrongParam([] { U16ToU8(u"a\xDC00"); }, "Velmora::Fenn::U16ToU8");
}

TEST(FennStrings, Utf32ToUtf16) {
  EXPECT_EQ(U32ToU16(U"A\U0001F600"), u"A\xD83D\xDE00");
  ExpectWrongParam([] { U32ToU16(std::u32string{0x110000, 0x41}); }, "Velmora::Fenn::U32ToU16");
  ExpectWrongParam([] { U32ToU16(std::u32string{0xDC00}); }, "Velmora::Fenn::U32ToU16");
}

TEST(FennStrings, Utf8ValidatorJudgesSplitSequencesWhole) {
  const std::string text = "x\xE2\x82\xACy";
  for (std::size_t split = 0; split <= text.size(); ++split) {
    Utf8Validator v;
    v.Feed(reinterpret_cast<const std::uint8_t*>(text.data()), split);
    v.Feed(reinterpret_cast<const std::uint8_t*>(text.data()) + split, text.size() - split);
    EXPECT_TRUE(v.Finish()) << split;
  }
  for (const char* bad : {"\xE2\x82", "\xE9t\xE9", "\xED\xA0\x80", "\xC1\xBF"}) {
    Utf8Validator v;
    v.Feed(reinterpret_cast<const std::uint8_t*>(bad), std::char_traits<char>::length(bad));
    EXPECT_FALSE(v.Finish()) << bad;
  }
}
}  // namespace textlib_strings_test
