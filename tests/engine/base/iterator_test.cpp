/*
 * Tests an iterator that is built from a shared list but does not keep it alive, and the
 * MoveBefore operation that relinks elements. Lists are made from short strings, so that an
 * element is named by its letter and the whole order can be read back as text. Misuse falls into
 * three kinds with a code each: a bad position, iterators of different lists, and a list already
 * released.
 */
#include "engine/base/iterator.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "tests/engine/base/codeof.h"

namespace base_iterator_test {
using namespace Velmora::Tolk;

namespace {

using List = std::list<char>;
using It = Iterator<List>;

using Testing::CodeOf;

std::shared_ptr<List> Make(const std::string& text) {
  return std::make_shared<List>(text.begin(), text.end());
}

// A letter not in the list gives the end position, which is how '$' in the tables comes to mean
// the end.
It At(const std::shared_ptr<List>& list, char c) {
  for (auto p = list->begin(); p != list->end(); ++p) {
    if (*p == c) return It(list, p);
  }
  return It(list, list->end());
}

std::string Text(const List& list) { return std::string(list.begin(), list.end()); }

}  // namespace

TEST(TolkIterator, ReleasedListAndEnd) {
  auto list = Make("ab");
  It it(list);
  EXPECT_EQ(*it, 'a');
  ++it;
  ++it;
  EXPECT_TRUE(it.IsEnd());
  ++it;  // stays at the end
  EXPECT_TRUE(it.IsEnd());
  // Reading at the end of a live list is a wrong parameter; after the list is released the same
  // read gives ERR_NOT_INITIALIZED.
  EXPECT_EQ(CodeOf([&] { *it; }), ERR_WRONG_PARAM);

  It copy(list);
  list.reset();
  // An iterator whose list is gone counts as being at the end, so a loop on IsEnd stops, while the
  // operations below throw.
  EXPECT_TRUE(copy.IsEnd());
  for (auto f : {+[](It& i) { i.Validate(); }, +[](It& i) { i.GetContainer(); }, +[](It& i) { ++i; },
                 +[](It& i) { *i; }}) {
    EXPECT_EQ(CodeOf([&] { f(copy); }), ERR_NOT_INITIALIZED);
  }
  try {
    copy.Validate();
  } catch (const Error& e) {
    EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::Iterator<std::list >::Validate");
  }
  // A default-constructed iterator behaves like one whose list was released.
  It detached;
  EXPECT_TRUE(detached.IsEnd());
  EXPECT_EQ(CodeOf([&] { detached.Validate(); }), ERR_NOT_INITIALIZED);
}

// The range form takes first up to but not including last: moving B to D before A turns ABCD into
// BCAD. A target equal to first, or an empty range, changes nothing, and each refused call leaves
// the order as it was.
TEST(TolkIterator, MoveBeforeTable) {
  struct Case {
    char where, first, last;  // last 0: the one-element form; '$': the list's end
    std::string result;
    std::int32_t code;
  } cases[] = {
      {'B', 'D', 0, "ADBC", 0},
      {'C', 'B', 0, "ABCD", 0},
      {'B', 'B', 0, "ABCD", 0},
      {'$', 'A', 0, "BCDA", 0},
      {'A', '$', 0, "ABCD", ERR_WRONG_PARAM},
      {'A', 'B', 'D', "BCAD", 0},
      {'$', 'A', 'C', "CDAB", 0},
      {'B', 'B', 'D', "ABCD", 0},
      {'C', 'C', 'C', "ABCD", 0},
      {'A', '$', '$', "ABCD", ERR_WRONG_PARAM},
      {'C', 'B', 'D', "ABCD", ERR_WRONG_PARAM},  // where inside the range
      {'A', 'C', 'B', "ABCD", ERR_WRONG_PARAM},  // last before first
  };
  for (const Case& c : cases) {
    auto list = Make("ABCD");
    It where = At(list, c.where), first = At(list, c.first);
    // Copied before the move: a relinked node keeps its iterators valid, so this one must still
    // read the same letter afterwards.
    It moved = first;
    std::int32_t code = c.last ? CodeOf([&] { It::MoveBefore(where, first, At(list, c.last)); })
                               : CodeOf([&] { It::MoveBefore(where, first); });
    EXPECT_EQ(code, c.code) << c.where << c.first << c.last;
    EXPECT_EQ(Text(*list), c.result) << c.where << c.first << c.last;
    // The end position has no element to read.
    if (c.first != '$') {
      EXPECT_EQ(*moved, c.first);  // relinked, not copied
    }
  }
}

TEST(TolkIterator, DifferentOrReleasedLists) {
  auto one = Make("AB"), two = Make("CD");
  EXPECT_EQ(CodeOf([&] { It::MoveBefore(At(one, 'A'), At(two, 'D')); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { It::MoveBefore(At(one, 'A'), At(two, 'C'), At(two, 'D')); }), ERR_INCONSISTENCY);
  // Here the range itself starts in one list and ends in the other.
  EXPECT_EQ(CodeOf([&] { It::MoveBefore(At(one, 'A'), At(one, 'B'), At(two, 'D')); }), ERR_INCONSISTENCY);
  EXPECT_EQ(Text(*one), "AB");
  EXPECT_EQ(Text(*two), "CD");

  // Taken while the list is still alive, since At walks the list to find the letter.
  It gone = At(two, 'C');
  two.reset();
  EXPECT_EQ(CodeOf([&] { It::MoveBefore(At(one, 'A'), gone); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { It::MoveBefore(gone, At(one, 'A')); }), ERR_NOT_INITIALIZED);
}

TEST(TolkIterator, StepsTowardsTheFrontEndAtTheEnd) {
  auto list = Make("abc");
  It it = At(list, 'c');
  std::string walked;
  // Stepping back from the first element lands on the end position rather than before the list,
  // which lets a backward loop test IsEnd too.
  for (; !it.IsEnd(); --it) walked += *it;
  EXPECT_EQ(walked, "cba");
  // At the end the step stays there; a released list answers ERR_NOT_INITIALIZED.
  --it;
  EXPECT_TRUE(it.IsEnd());
  It front = At(list, 'a');
  list.reset();
  EXPECT_EQ(CodeOf([&] { --front; }), ERR_NOT_INITIALIZED);
}
}  // namespace base_iterator_test
