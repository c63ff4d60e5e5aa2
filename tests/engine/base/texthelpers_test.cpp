#include "engine/base/texthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/bidiorder.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/searchfolding.h"
#include "tests/engine/base/codeof.h"

namespace base_texthelpers_test {
using namespace Velmora::Tolk;

namespace {

using Testing::CodeOf;

}  // namespace

TEST(TolkText, CaseAndReplacement) {
  EXPECT_EQ(ToLower(u"ABC\u00C4\u0130xyz"), u"abc\u00C4\u0130xyz");  // ASCII letters only
  EXPECT_TRUE(EqualsNoCase(u"Tolk.Options.XML", u"tolk.options.xml"));
  EXPECT_FALSE(EqualsNoCase(u"\u00C4", u"\u00E4"));
  EXPECT_FALSE(EqualsNoCase(u"ab", u"abc"));

  std::u16string text = u"a-b-c";
  ReplaceAll(text, u"-", u"--");  // a replacement is never searched again
  EXPECT_EQ(text, u"a--b--c");
  ReplaceAll(text, u"", u"x");
  EXPECT_EQ(text, u"a--b--c");
  ReplaceAll(text, u"--", u"");
  EXPECT_EQ(text, u"abc");

  for (char16_t c : {u'\0', u'\t', u'\n', u'\f', u'\r', u' ', u'\u00A0'})
    EXPECT_TRUE(IsSpaceChar(c)) << int(c);
  for (char16_t c : {u'\v', u'a', u'\u2003', u'\u3000'}) EXPECT_FALSE(IsSpaceChar(c)) << int(c);
}

TEST(TolkText, EscapeAndUrls) {
  EXPECT_EQ(EscapeXmlText(u"a<b & \"c\" d's \u00E9"), "a&lt;b &amp; &quot;c&quot; d's \xC3\xA9");
  EXPECT_EQ(EscapeXmlText(u">"), "&gt;");
  std::string kept = "stale";
  EscapeXmlText(u"", kept);
  EXPECT_EQ(kept, "");
  EXPECT_EQ(CodeOf([] { EscapeXmlText(std::u16string{u'a', 0xDC00}); }), ERR_WRONG_PARAM);

  EXPECT_EQ(FindUrlStart(u"see http://a.org or www.b.org", 0), 20);
  EXPECT_EQ(FindUrlStart(u"https://x.org", 0), 0);
  EXPECT_EQ(FindUrlStart(u"http://x and http://y", 1), 13);
  EXPECT_EQ(FindUrlStart(u"nothing here", 0), -1);
  EXPECT_EQ(FindUrlStart(u"www.x", 99), -1);
}

TEST(TolkText, ReverseRightToLeftTable) {
  // Hebrew alef, bet, gimel.
  const std::u16string a = u"\u05D0", b = u"\u05D1", g = u"\u05D2";
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {a + b + g, g + b + a},
      {a + u" total:", u" :total" + a},
      {u"x " + a + u" y", u" y" + a + u"x "},
      {a + u"   " + b, b + u"   " + a},  // a run of spaces stays as it is
      {u"12:30 ok:", u"12:30 ok:"},      // no such letters: untouched, colons included
      {u"", u""},
      {u"  ab: " + a, a + u"  :ab "},  // the colon leads, after the run's leading spaces
  };
  for (const Case& c : cases) {
    std::u16string text = c.in;
    ReverseRightToLeftText(text);
    EXPECT_EQ(text, c.out) << U16ToU8(c.in);
    EXPECT_EQ(text.size(), c.in.size());
  }
}

TEST(TolkText, ReverseRightToLeftRunsTable) {
  // Hebrew alef, bet, gimel, the point dagesh; Arabic sin, lam, alef, mim.
  const std::u16string a = u"\u05D0", b = u"\u05D1", g = u"\u05D2", dagesh = u"\u05BC";
  const std::u16string salam = u"\u0633\u0644\u0627\u0645", malas = u"\u0645\u0627\u0644\u0633";
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {a + b + g, g + b + a},
      {u"x " + a + b + u" y", u"x " + b + a + u" y"},  // the text around keeps its order and place
      {a + u" " + b + u"  " + g, g + u"  " + b + u" " + a},  // blanks between letters are part of the run
      {u"  " + a + b + u"  ", u"  " + b + a + u"  "},  // blanks around it are not
      {a + b + u"12" + g + a, b + a + u"12" + a + g},  // digits end a run
      {a + b + u" total " + salam, b + a + u" total " + malas},
      {b + dagesh + a, a + b + dagesh},  // the point stays after its letter
      {u"12:30 ok", u"12:30 ok"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string text = c.in;
    ReverseRightToLeftRuns(text);
    EXPECT_EQ(text, c.out) << U16ToU8(c.in);
  }
}

// A word as a page shows it, left to right, read as it was typed: presentation forms become
// their letters (a ligature its two, in typed order), right-to-left runs turn round with their
// forms, and each letter keeps the place of the glyph it comes from.
TEST(TolkText, ReadingOrderTextTable) {
  struct Case {
    std::u16string shown, read;
    std::vector<std::size_t> source;
  } cases[] = {
      // al-arabiya in final, medial, initial and isolated forms, as shown.
      {u"\uFE94\uFEF4\uFE91\uFEAE\uFECC\uFEDF\uFE8D",
       u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629",
       {6, 5, 4, 3, 2, 1, 0}},
      // The lam-alef ligature gives lam then alef, both from its one glyph; plain letters too.
      {u"\uFEFB\u0633 x", u"\u0633\u0644\u0627 x", {1, 0, 0, 2, 3}},
      // Two words with the blank between them: the run turns round whole.
      {u"\u0628\u0627 \u0645", u"\u0645 \u0627\u0628", {3, 2, 1, 0}},
      {u"Latin 12", u"Latin 12", {0, 1, 2, 3, 4, 5, 6, 7}},
      {u"", u"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> source;
    EXPECT_EQ(ReadingOrderText(c.shown, source), c.read) << U16ToU8(c.shown);
    EXPECT_EQ(source, c.source) << U16ToU8(c.shown);
  }
  EXPECT_EQ(PresentationFormLetters(u'\uFB8E'), u"\u06A9");  // keheh, initial form
  EXPECT_TRUE(PresentationFormLetters(u'\u0627').empty());
}

// Lines as a page shows them, left to right, in the order they were typed: Arabic words with a
// number or a Latin word between them keep their places in the sentence, a mark stays after its
// letter, brackets turn back into the typed ones, a mostly Latin line reads left to right.
TEST(TolkText, ShownLineInReadingOrderTable) {
  // Arabic letters spelt out: 'indi (I have), qitat (cats), ismi (my name), fi, al-injliziya,
  // marhaban with its tanween.
  const std::u16string indi = u"\u0639\u0646\u062F\u064A", qitat = u"\u0642\u0637\u0637",
                       ismi = u"\u0627\u0633\u0645\u064A", fi = u"\u0641\u064A",
                       injliziya = u"\u0627\u0644\u0627\u0646\u062C\u0644\u064A\u0632\u064A\u0629";
  const auto shown = [](std::u16string word) {
    std::reverse(word.begin(), word.end());
    return word;
  };
  struct Case {
    std::u16string shown, read;
  } const cases[] = {
      {shown(qitat) + u" 47 " + shown(indi), indi + u" 47 " + qitat},
      {shown(injliziya) + u" " + shown(fi) + u" Jeremy " + shown(ismi), ismi + u" Jeremy " + fi + u" " + injliziya},
      {shown(qitat) + u" " + shown(indi), indi + u" " + qitat},
      // The tanween shown after the alef it sits on.
      {u"\u0627\u064B\u0628\u062D\u0631\u0645", u"\u0645\u0631\u062D\u0628\u0627\u064B"},
      {u"(47) " + shown(indi), indi + u" (47)"},
      {u"My name is " + shown(ismi), u"My name is " + ismi},
      {u"Latin 12 (a)", u"Latin 12 (a)"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownLineInReadingOrder(c.shown), c.read) << U16ToU8(c.shown);
  EXPECT_TRUE(HasRightToLeftLetter(u"x \uFE94"));
  EXPECT_FALSE(HasRightToLeftLetter(u"x 12 \u064B"));
}

// The search form: decomposed, case folded by Unicode's rules, each unit led back to the
// character it comes from, and matches allowed only between whole characters.
TEST(TolkText, SearchFormTable) {
  struct Case {
    std::u16string text;
    bool fold;
    std::u16string form;
    std::vector<std::size_t> source;
    std::vector<bool> cut;
  } const cases[] = {
      {u"Straße", true, u"strasse", {0, 1, 2, 3, 4, 4, 5}, {1, 1, 1, 1, 1, 0, 1, 1}},
      {u"Straße", false, u"Straße", {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1, 1}},
      {u"\u00C9t\u00E9", true, u"e\u0301te\u0301", {0, 0, 1, 2, 2}, {1, 0, 1, 1, 0, 1}},
      // A mark after a decomposed letter belongs to it; marks go in canonical order.
      {u"e\u0301\u0323", false, u"e\u0323\u0301", {0, 2, 1}, {1, 0, 0, 1}},
      {u"\u0130I\u0131i", true, u"iiii", {0, 1, 2, 3}, {1, 1, 1, 1, 1}},
      {u"\u03A3\u03BF\u03C2", true, u"\u03C3\u03BF\u03C3", {0, 1, 2}, {1, 1, 1, 1}},
      {u"\u041F\u043B\u044E\u0441", true, u"\u043F\u043B\u044E\u0441", {0, 1, 2, 3}, {1, 1, 1, 1, 1}},
      {u"\uFB01x", true, u"fix", {0, 0, 1}, {1, 0, 1, 1}},
      {u"a\U0001D400", true, u"a\U0001D400", {0, 1, 1}, {1, 1, 0, 1}},
      {u"", true, u"", {}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToU8(c.text));
    const SearchForm form = MakeSearchForm(c.text, c.fold);
    EXPECT_EQ(form.text, c.form);
    EXPECT_EQ(form.source, c.source);
    EXPECT_EQ(form.cut, c.cut);
  }
}

TEST(TolkText, StreamTails) {
  std::ostringstream s;
  EXPECT_FALSE(StreamIsNotEmpty(s));
  s << "<p>a, b, ";
  EXPECT_TRUE(StreamIsNotEmpty(s));
  EXPECT_TRUE(StreamEndsWith(s, ", "));
  EXPECT_FALSE(StreamEndsWith(s, "longer than what was written"));
  EXPECT_EQ(StreamReadAt(3, s, 0), "<p>");
  EXPECT_EQ(StreamReadAt(2, s, -2), ", ");
  EXPECT_EQ(StreamReadAt(10, s, 7), ", ");  // the text ends first
  EXPECT_EQ(StreamReadAt(0, s, 0), "");
  EXPECT_EQ(StreamReadAt(1, s, 99), "");

  EXPECT_FALSE(StreamReplaceTail("longer than what was written", s, "x"));
  EXPECT_TRUE(StreamReplaceTail(", ", s, "</p>"));
  EXPECT_EQ(s.str(), "<p>a, b</p>");
  s << std::setprecision(3) << std::hex;
  StreamRemoveTail(4, s);
  EXPECT_TRUE(StreamEndsWith(s, "a, b"));
  StreamRemoveTail(100, s);  // not before the start
  EXPECT_FALSE(StreamIsNotEmpty(s));
  s << "x, ";
  StreamRemoveTail(2, s);
  // The given-back tail never reaches the result, and the stream is ready for new text.
  EXPECT_EQ(TakeStreamString(s), "x");
  s << 255 << ' ' << 1.5;
  EXPECT_EQ(TakeStreamString(s), "255 1.500");
  EXPECT_FALSE(StreamIsNotEmpty(s));

  std::stringstream both;
  both << "abc";
  EXPECT_TRUE(StreamEndsWith(both, "bc"));
}

TEST(TolkText, WholeTextNumbersInEveryLocale) {
  struct IntCase {
    const char* text;
    bool ok;
    std::int32_t value;
  } ints[] = {
      {" 12", true, 12},
      {"12 ", false, 0},
      {"1a", false, 0},
      {"", true, 0},
      {"-7", true, -7},
      {"+7", true, 7},
      {"\t\n 3", true, 3},
      {"  ", false, 0},
      {"-", false, 0},
      {"0x10", false, 0},
      {"1.0", false, 0},
      {"99999999999", true, 2147483647},
      {"-99999999999", true, -2147483647 - 1},
      {"--1", false, 0},
  };
  struct RealCase {
    const char* text;
    bool ok;
    double value;
  } reals[] = {
      {" 1.5", true, 1.5}, {"1,5", false, 0},  {"-0.25", true, -0.25}, {"+2e3", true, 2000},
      {".5", true, 0.5},   {"5.", true, 5},    {"1.5 ", false, 0},     {"nan", false, 0},
      {"inf", false, 0},   {"-inf", false, 0}, {"0x1p3", false, 0},    {"1e999", false, 0},
      {"", true, 0},       {"e5", false, 0},   {"1e", false, 0},
  };
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) {
      ADD_FAILURE() << "locale " << locale << " is not installed";
      continue;
    }
    for (const IntCase& c : ints) {
      std::int32_t v = 99;
      EXPECT_EQ(Str2Int(std::string_view(c.text), v), c.ok) << locale << " '" << c.text << "'";
      if (c.ok) {
        EXPECT_EQ(v, c.value) << c.text;
      }
      std::u16string wide = StrToWStr(c.text);
      EXPECT_EQ(Str2Int(std::u16string_view(wide), v), c.ok) << c.text;
    }
    for (const RealCase& c : reals) {
      double v = 99;
      EXPECT_EQ(Str2Double(std::string_view(c.text), v), c.ok) << locale << " '" << c.text << "'";
      if (c.ok) {
        EXPECT_EQ(v, c.value) << c.text;
      }
      std::u16string wide = StrToWStr(c.text);
      EXPECT_EQ(Str2Double(std::u16string_view(wide), v), c.ok) << c.text;
    }
    std::int32_t v = 0;
    EXPECT_FALSE(Str2Int(std::string_view("1\0002", 3), v));
    EXPECT_FALSE(Str2Int(std::u16string_view(u"\uFF11"), v));  // a full-width digit is no digit
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(Str2Double("2.5"), 2.5);
  EXPECT_EQ(CodeOf([] { Str2Double("2,5"); }), ERR_WRONG_FORMAT);
}

TEST(TolkText, IsoDateAndTime) {
  std::tm t{};
  t.tm_year = 113;
  t.tm_mon = 4;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  std::string text;
  FormatIsoDate(t, text);
  EXPECT_EQ(text, "2013-05-07");
  FormatIsoTime(t, text);
  EXPECT_EQ(text, "09:05:00");
  t.tm_year = 999 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  FormatIsoDate(t, text);
  EXPECT_EQ(text, "999-12-31");

  std::tm now = TimeLocal();
  EXPECT_GE(now.tm_year, 120);
}
}  // namespace base_texthelpers_test
