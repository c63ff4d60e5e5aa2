/*
 * Checks the error record, a short stack of frames with function, code and line. The tests join
 * records, copy them, print them and make them from other exceptions at the boundary.
 */
#include "engine/base/error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace base_error_test {
using namespace Velmora::Tolk;

namespace {
// Counts down because Prepend puts each frame in front: Frames(2) ends with codes 101 and 102, in
// that order.
Error Frames(int n, int base = 100) {
  Error e;
  for (int i = n; i >= 1; --i) e.Prepend(Error("Velmora::Tolk::F", base + i, i));
  return e;
}
}  // namespace

// Five frames fit. The added record goes in front and the oldest frames at the end give way: 4
// joined by 3 leaves 201, 202, 203, 101, 102 and is no longer complete.
TEST(TolkError, PrependTable) {
  struct Case {
    int mine, theirs;
    int count;
    bool complete;
  } cases[] = {{5, 1, 5, false}, {2, 0, 2, true}, {4, 3, 5, false}, {0, 5, 5, true}, {1, 1, 2, true}};
  for (const Case& c : cases) {
    Error e = Frames(c.mine, 100);
    e.Prepend(Frames(c.theirs, 200));
    EXPECT_EQ(e.GetCount(), c.count) << c.mine << "+" << c.theirs;
    EXPECT_EQ(e.IsComplete(), c.complete) << c.mine << "+" << c.theirs;
    for (int i = 0; i < e.GetCount(); ++i) {
      int expected = i < c.theirs ? 201 + i : 101 + (i - c.theirs);
      EXPECT_EQ(e.GetCode(i), expected);
    }
  }
}

TEST(TolkError, NullFunctionAndCopies) {
  // Without a function name the line is not kept either: 77 reads back as 0.
  Error e(nullptr, ERR_WRONG_PARAM, 77);
  EXPECT_STREQ(e.GetFunction(0), "");
  EXPECT_EQ(e.GetLine(0), 0);
  Error full = Frames(5);
  // A sixth frame does not fit, and the copy must still know that one was lost.
  full.Prepend(Error("x", 1, 1));
  Error copy = full;
  EXPECT_FALSE(copy.IsComplete());
}

TEST(TolkError, Names) {
  EXPECT_STREQ(GetErrorName(42), "");
  EXPECT_STREQ(GetErrorName(51), "");
  EXPECT_STREQ(GetErrorName(-1), "");
  EXPECT_STREQ(GetErrorName(21), "ERR_ABORTED");
  EXPECT_STREQ(GetErrorName(43), "ERR_OCR_ENGINE_LOAD");
  EXPECT_EQ(Error("Velmora::Tolk::GetTempFilePath", ERR_WRONG_PARAM, 12, 2, "a/b").ToString(),
            "[Tolk Error:  Code: ERR_WRONG_PARAM Function: Velmora::Tolk::GetTempFilePath Line: 12 SEC: 2 "
            "Description: \"a/b\"]");
}

TEST(TolkError, BoundaryMapping) {
  // The conversion is called inside the handler, while the exception is still the current one.
  auto at = [](auto f) {
    try {
      f();
    } catch (...) {
      return CurrentExceptionAsError("Velmora::Tolk::Initialize", 9);
    }
    return Error();
  };
  EXPECT_TRUE(at([] { throw std::bad_alloc(); }).HasCode(ERR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(at([] { throw std::logic_error("x"); }).HasCode(ERR_UNKNOWN));
  EXPECT_TRUE(at([] { throw Error("a", ERR_ABORTED, 1); }).HasCode(ERR_ABORTED));
}
}  // namespace base_error_test
