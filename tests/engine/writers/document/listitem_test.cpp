// The list-item start test over a table of token texts, with the next token where a lone digit
// needs one.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "engine/base/encoding.h"
#include "engine/layout/token.h"
#include "engine/writers/document/paragraphs/listitem.h"

namespace Velmora::Tolk::Testing {

namespace {

struct ListItemNext {
  std::u16string text;
  float left = 20;
  std::int32_t baseline = 100;
};

struct ListItemCase {
  std::u16string text;
  bool expected;
  std::optional<ListItemNext> next = std::nullopt;
};

bool ListItemOf(const ListItemCase& c) {
  Token token;
  token.text = c.text;
  token.left = 10;
  token.averageHeight = 12;
  token.linePosition = 100;
  Token next;
  if (c.next) {
    next.text = c.next->text;
    next.left = c.next->left;
    next.linePosition = c.next->baseline;
    token.next = &next;
  }
  return IsListItemStart(token);
}

}  // namespace

TEST(ListItemTest, Rules) {
  const ListItemCase cases[] = {
      // A letter and a full stop, alone or before a blank; not before another letter.
      {u"A.", true},
      {u"b. item", true},
      {u"A.b", false},
      {u"\u00C9.", true},
      {u"\u0416. item", true},
      {u"!", false},
      {u"! Warning", true},
      {u"! War", false},
      // Digits and a full stop before more text.
      {u"1.5", true},
      {u"12.", true},
      {u"1.", false},
      {u"123.", false},
      {u"a)b", true},
      {u"3)x", true},
      {u"a)", false},
      // A lone digit before a capitalised word on the same baseline, near enough.
      {u"3", true, ListItemNext{u"Section"}},
      {u"0", false, ListItemNext{u"Section"}},
      {u"3", false, ListItemNext{u"Section", 20, 101}},
      {u"3", false, ListItemNext{u"Section", 34}},
      {u"3", true, ListItemNext{u"Section", 33.9f}},
      {u"3", false, ListItemNext{u"Short"}},
      {u"3", false, ListItemNext{u"section"}},
      {u"3", false},
      {u"(a)", true},
      {u"(a1)", true},
      {u"(ab)", true},
      {u"(a", false},
      {u"(abc", false},
      {u"\u2794", true},
      {u"\u25A0 item", true},
      {u"\u2022", true},
      {u"-", true},
      {u"1 item", true},
      {u"12 item", true},
      {u"1 ite", false},
      {u"o   text", true},
      {u"o   ", false},
      {u"on", false},
      {u"*", true},
      {u"1-2", true},
      {u"1-a", false},
      {u"2-3", false},
      {u"", false},
      {u"Word", false},
  };
  for (const ListItemCase& c : cases) EXPECT_EQ(ListItemOf(c), c.expected) << U16ToU8(c.text);
}

// The classes do not follow the process locale: a non-ASCII letter counts under "C" too.
TEST(ListItemTest, LettersWhateverTheLocale) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  const bool letter = ListItemOf({u"\u00E9. item", true});
  std::setlocale(LC_CTYPE, previous.c_str());
  EXPECT_TRUE(letter);
}

}  // namespace Velmora::Tolk::Testing
