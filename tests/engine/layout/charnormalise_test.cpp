// Character normalisation: invalid codes and substitutions under the options, the composition
// table against Unicode's own compositions, and the fallback-font ranges at their bounds.
#include "engine/layout/charnormalise.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "engine/base/options.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk::Testing {
namespace {

// Drives four functions of the character normaliser with 16-bit codes and compares each answer
// with an expected one. Three of the tests keep their expected values in a local table, and a
// wrong row prints its codes in hex while the loop goes on. The composition test takes its answers
// from Python's Unicode data instead: a first pass builds the questions, one process answers them
// all, and a second pass reads the answers back in the same order. This holds only while both
// passes skip the same entries.
TEST(CharNormaliseTest, ReplaceInvalidUnicodeChar) {
  struct Case {
    std::uint16_t code;
    bool show, fromOcr;
    std::uint16_t expected;
  };
  // The tab rows show how the flags rank: with neither the result is 0, with show alone 0x00A4,
  // and with fromOcr 0x9FFF whether show is set or not. Substitutions ignore the flags: 0x00A0
  // gives 0x0020 with none set and with both.
  const Case cases[] = {
      {0x0009, false, false, 0},      {0x0009, true, false, 0x00A4},  {0x0009, false, true, 0x9FFF},
      {0x0009, true, true, 0x9FFF},   {0x0001, false, false, 0},      {0x001F, true, false, 0x00A4},
      {0x007F, false, false, 0},      {0x0081, false, false, 0},      {0x008D, false, false, 0},
      {0x008F, false, false, 0},      {0x0090, false, false, 0},      {0x009D, false, false, 0},
      {0xFFFD, true, false, 0x00A4},  {0x0080, false, false, 0x0080}, {0x0020, false, false, 0x0020},
      {0x00A0, false, false, 0x0020}, {0x00A0, true, true, 0x0020},   {0x2002, false, false, 0x0020},
      {0x200D, false, false, 0x0020}, {0x2029, false, false, 0x0020}, {0x200E, false, false, 0x200E},
      {0x2010, false, false, 0x002D}, {0x2011, false, false, 0x002D}, {0xF8E8, false, false, 0x00AE},
      {0xF6DA, false, false, 0x00AE}, {u'A', true, true, u'A'},
  };
  for (const Case& c : cases) {
    Options options;
    options.SetShowInvalidUnicodeChars(c.show);
    options.SetInvalidUnicodeCharsFromOCR(c.fromOcr);
    EXPECT_EQ(ReplaceInvalidUnicodeChar(c.code, options), c.expected)
        << std::hex << c.code << " show " << c.show << " ocr " << c.fromOcr;
  }
}

// The combining mark each spacing accent of the table stands for.
std::uint16_t CharNormaliseCombining(std::uint16_t accent) {
  // Accents may share a mark: 0x00B4 and 0x02CA both give 0x0301, and the comma 0x002C gives
  // 0x0327 just as 0x00B8 does. 0x030F and 0x0311 are combining marks already, so they map to
  // themselves.
  static const std::map<std::uint16_t, std::uint16_t> marks = {
      {0x00B4, 0x0301}, {0x02C6, 0x0302}, {0x00A8, 0x0308}, {0x0060, 0x0300}, {0x02DA, 0x030A},
      {0x02DC, 0x0303}, {0x02C9, 0x0304}, {0x02D8, 0x0306}, {0x02DB, 0x0328}, {0x02C7, 0x030C},
      {0x030F, 0x030F}, {0x0311, 0x0311}, {0x00B8, 0x0327}, {0x02D9, 0x0307}, {0x02CA, 0x0301},
      {0x02DD, 0x030B}, {0x002C, 0x0327}};
  const auto found = marks.find(accent);
  return found == marks.end() ? 0 : found->second;
}

TEST(CharNormaliseTest, PlainCompositionsAreUnicodes) {
  if (!::Velmora::Testing::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const auto table = GetCompositionTable();
  ASSERT_EQ(table.size(), 240u);
  // Ask Python's unicodedata for the NFC form of every plain entry, in one run.
  std::ostringstream pairs;
  std::size_t asked = 0;
  for (std::size_t i = 0; i < kPlainCompositionCount; ++i) {
    const CompositionEntry& e = table[i];
    // NFC composes from the dotted letters only: i with 0x0301 becomes 0x00ED, whereas dotless
    // 0x0131 with the same mark stays two characters. The table's dotless bases are therefore
    // swapped before asking.
    std::uint16_t base = e.base == 0x0131 ? u'i' : e.base == 0xF6BE ? u'j' : e.base;
    const std::uint16_t mark = CharNormaliseCombining(e.accent);
    ASSERT_NE(mark, 0) << std::hex << e.accent;
    // Macron over H, h and d gives the letters with stroke, which Unicode does not compose.
    if (e.accent == 0x02C9 && (base == u'H' || base == u'h' || base == u'd')) continue;
    // Codes go out in decimal, so e with an acute becomes (101,769), and Python answers 233, which
    // is 0x00E9.
    pairs << (asked ? "," : "") << "(" << base << "," << mark << ")";
    ++asked;
  }
  // A pair that does not compose to a single character prints 0, so every pair yields exactly one
  // number and later answers stay aligned with their entries.
  const std::string script =
      "import unicodedata; print(' '.join(str(ord(unicodedata.normalize('NFC', chr(b) + "
      "chr(m)))) if len(unicodedata.normalize('NFC', chr(b) + chr(m))) == 1 else '0' for b, m in [" +
      pairs.str() + "]))";
  std::istringstream out(
      ::Velmora::Testing::RunCommand("/usr/bin/python3 -c " + ::Velmora::Testing::ShellQuote(script)));
  std::size_t checked = 0;
  for (std::size_t i = 0; i < kPlainCompositionCount; ++i) {
    const CompositionEntry& e = table[i];
    // Must match the skip of the first loop. Testing e.base directly is equivalent, since the swap
    // above only ever yields i or j.
    if (e.accent == 0x02C9 && (e.base == u'H' || e.base == u'h' || e.base == u'd')) continue;
    unsigned expected = 0;
    // Stops at the first missing number, for example when the command printed nothing, because no
    // later entry could be matched to an answer.
    ASSERT_TRUE(out >> expected);
    EXPECT_EQ(e.composed, expected) << std::hex << e.base << " + " << e.accent;
    ++checked;
  }
  EXPECT_EQ(checked, asked);
}

TEST(CharNormaliseTest, ComposeAccentedChar) {
  struct Case {
    std::uint16_t newChar, oldChar;
    bool composed;
    std::uint16_t code;
    std::int32_t font;  // 1 old, 2 new
  };
  // The font follows the base character, not the accent: e then 0x00B4 keeps the old font, while
  // 0x00B4 then e takes the new one. A space counts as an empty accent and leaves the letter
  // unchanged.
  const Case cases[] = {
      {0x00B4, u'e', true, 0x00E9, 1}, {u'e', 0x00B4, true, 0x00E9, 2},   {u'x', u'e', false, 0, 0},
      {0x02DC, u'N', true, 0x00D1, 1}, {0x02D9, u'z', true, 0x017C, 1},   {0x02C9, u'H', true, 0x0126, 1},
      {0x02C9, u'd', true, 0x0111, 1}, {0x02C6, 0xF6BE, true, 0x0135, 1}, {0x00B4, 0x0131, true, 0x00ED, 1},
      {0x002C, u'S', true, 0x015E, 1}, {0x02C7, u'S', true, 0x0160, 1},   {0x25CB, u'C', true, 0x00A9, 1},
      {u'c', 0x20DD, true, 0x00A9, 2}, {0x25EF, u'R', true, 0x00AE, 1},   {0x00AD, u'D', true, 0x00D0, 1},
      {0x002D, u't', true, 0x0167, 1}, {0x002D, u'z', true, 0x01B6, 1},   {0x005F, u'+', true, 0x00B1, 1},
      {0x002F, u'L', true, 0x0141, 1}, {0x002F, u'o', true, 0x00F8, 1},   {0x002F, u'c', true, 0x00A2, 1},
      {0x002F, u'=', true, 0x2260, 1}, {0x003D, u'Y', true, 0x00A5, 1},   {0x02BC, u'd', true, 0x010F, 1},
      {0x02BB, u'g', true, 0x0123, 1}, {u' ', u'e', true, u'e', 1},       {u'e', u' ', true, u'e', 2},
      {0x002F, u'R', false, 0, 0},
  };
  for (const Case& c : cases) {
    const ComposedChar result = ComposeAccentedChar(c.newChar, c.oldChar, 11, 22);
    EXPECT_EQ(result.composed, c.composed) << std::hex << c.oldChar << " then " << c.newChar;
    // For a pair that does not combine, the zeros in the row are only fillers and are not
    // compared.
    if (!c.composed) continue;
    EXPECT_EQ(result.code, c.code) << std::hex << c.oldChar << " then " << c.newChar;
    EXPECT_EQ(result.font, c.font == 1 ? 11 : 22) << std::hex << c.oldChar << " then " << c.newChar;
  }
}

TEST(CharNormaliseTest, NeedsFallbackFontAtEveryBound) {
  // Rows come in pairs on either side of a bound, such as 0x1CFF true and 0x1D00 false, so a limit
  // moved by one fails. The last two rows are ordinary values away from the bounds.
  const std::pair<std::uint16_t, bool> cases[] = {
      {0x076D, false}, {0x076E, true},  {0x1CFF, true},  {0x1D00, false}, {0x2321, false}, {0x2322, true},
      {0x24FF, true},  {0x2500, false}, {0x266F, false}, {0x2670, true},  {0xF71D, true},  {0xF71E, false},
      {0xF8FF, false}, {0xF900, true},  {0xFB00, true},  {0xFB01, false}, {u'A', false},   {0x4E00, true},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(NeedsFallbackFont(code), expected) << std::hex << code;
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
