/*
 * Checks the text conversions between 8-bit, Windows-1252, UTF-8, UTF-16 and UTF-32 strings
 * against literal expected values. The strict converters must report damaged input as a
 * wrong-parameter error that carries their own qualified name, which a shared helper verifies. The
 * replacing decoders must instead put U+FFFD where the damage is, and the incremental UTF-8
 * validator must count the same places.
 */
#include "textlib/strings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "textlib/error.h"

namespace textlib_strings_test {
using namespace Velmora::Fenn;

namespace {
// Only the library's Error is caught, so another exception type escapes to the test framework. The
// function name is compared as text, so renaming a converter or its namespace breaks these
// expectations.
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
  // The explicit length of 5 puts the zero byte inside the string; conversion ends there, so "cd"
  // is lost.
  EXPECT_EQ(StrToWStr(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(StrToWStr("\xE9\x80\xFF"), u"\u00E9\u0080\u00FF");
  EXPECT_EQ(WStrToStr(u"a\u00E9\u20ACb"), "a\xE9?b");
}

TEST(FennStrings, Win1252MapsItsHighControls) {
  EXPECT_EQ(Win1252ToU16("\x80\x85\x9F\x81\xE9"), u"\u20AC\u2026\u0178\u0081\u00E9");
}

TEST(FennStrings, Utf8ToUtf16) {
  EXPECT_EQ(U8ToU16("a\xC3\xA9\xE2\x82\xAC"), u"a\u00E9\u20AC");
  // U+1F600 less 0x10000 is 0xF600: its top ten bits 0x3D give D83D, its low ten bits 0x200 give
  // DE00.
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
    // The helper's failures all point at its own lines, so the trace tells which input failed.
    SCOPED_TRACE(bad.why);
    ExpectWrongParam([&] { U8ToU16(bad.bytes); }, "Velmora::Fenn::U8ToU16");
  }
}

TEST(FennStrings, Utf16ToUtf8) {
  EXPECT_EQ(U16ToU8(u"a\u00E9\u20AC\xD83D\xDE00"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // The unpaired unit is encoded as three bytes, the very ones U8ToU16 rejects, so this result
  // does not convert back.
  EXPECT_EQ(U16ToU8(std::u16string(1, 0xD800)), "\xED\xA0\x80");  // a trailing high surrogate
  ExpectWrongParam([] { U16ToU8(u"\xD800\x0041"); }, "Velmora::Fenn::U16ToU8");
  ExpectWrongParam([] { U16ToU8(u"a\xDC00"); }, "Velmora::Fenn::U16ToU8");
}

TEST(FennStrings, Utf32ToUtf16) {
  EXPECT_EQ(U32ToU16(U"A\U0001F600"), u"A\xD83D\xDE00");
  ExpectWrongParam([] { U32ToU16(std::u32string{0x110000, 0x41}); }, "Velmora::Fenn::U32ToU16");
  ExpectWrongParam([] { U32ToU16(std::u32string{0xDC00}); }, "Velmora::Fenn::U32ToU16");
}

TEST(FennStrings, ReplacingDecodersKeepEverythingButTheDamagedPart) {
  struct Case {
    std::string bytes;
    std::u16string text;
    const char* why;
  };
  const Case utf8[] = {
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       u"\u0141\u00F3d\u017A", "well-formed text unchanged"},
      {"a\xC3(b", u"a\uFFFD(b", "a lead without its trail byte"},
      {"\xE2\x82x\xF0\x9F\x98\x80", u"\uFFFDx\xD83D\xDE00", "a cut sequence is one replacement"},
      {"ab\xF0\x9F\x98", u"ab\uFFFD", "an incomplete sequence at the end"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "an encoded surrogate"},
      {"\xC0\x80\xFF", u"\uFFFD\uFFFD\uFFFD", "bytes that never start a sequence"},
      {"\xF4\x90\x80\x80!", u"\uFFFD\uFFFD\uFFFD\uFFFD!", "above U+10FFFF"},
  };
  for (const Case& c : utf8) {
    SCOPED_TRACE(c.why);
    // Old content shows that the decoder overwrites its output and does not append.
    std::u16string out = u"old";
    U8ToU16Replacing(c.bytes, out);
    EXPECT_EQ(out, c.text);
    // The validator counts the same places.
    Utf8Validator v;
    v.Feed(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    // Read without Finish, so the cut sequence ending "ab\xF0\x9F\x98" must already count as one.
    // No input may encode U+FFFD itself, or the counts would part.
    EXPECT_EQ(v.IllFormedParts(), static_cast<std::uint64_t>(std::count(out.begin(), out.end(), u'\uFFFD')));
  }
  std::u16string out;
  // The literal is split because "b" would otherwise be read as another hex digit of \xD800.
  U16Replacing(
      u"a\xD800"
      u"b\xDC00\xD83D\xDE00\xDBFF",
      out);
  EXPECT_EQ(out,
            u"a\uFFFD"
            u"b\uFFFD\xD83D\xDE00\uFFFD");
  U32ToU16Replacing(std::u32string{0x41, 0x110000, 0xD800, 0x1F600, 0xFFFFFFFF}, out);
  EXPECT_EQ(out, u"A\uFFFD\uFFFD\xD83D\xDE00\uFFFD");
}

TEST(FennStrings, Utf8ValidatorJudgesSplitSequencesWhole) {
  const std::string text = "x\xE2\x82\xACy";
  // Splits 2 and 3 cut the euro sign, so the validator must carry its state between calls; 0 and 5
  // feed an empty part.
  for (std::size_t split = 0; split <= text.size(); ++split) {
    Utf8Validator v;
    v.Feed(reinterpret_cast<const std::uint8_t*>(text.data()), split);
    v.Feed(reinterpret_cast<const std::uint8_t*>(text.data()) + split, text.size() - split);
    EXPECT_TRUE(v.Finish()) << split;
  }
  // The first input is a valid beginning that merely stops early.
  for (const char* bad : {"\xE2\x82", "\xE9t\xE9", "\xED\xA0\x80", "\xC1\xBF"}) {
    Utf8Validator v;
    v.Feed(reinterpret_cast<const std::uint8_t*>(bad), std::char_traits<char>::length(bad));
    EXPECT_FALSE(v.Finish()) << bad;
  }
}
}  // namespace textlib_strings_test
