/*
 * Checks the library's error record, a list of at most five entries with the newest at index 0.
 * Prepend and Push add at the front, the oldest entries drop off the back, and IsComplete tells
 * whether that has happened. The remaining tests cover the texts made from a record and the way
 * RethrowAsError turns foreign exceptions into one.
 */
#include "pdf/error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pdf_error_test {
using namespace Velmora::Mosk;

namespace {
// Prepend puts entries in front, so the loop counts down: for n = 3 it adds 3, then 2, then 1. An
// n above 5 would lose its highest codes.
Error Chain(int n) {
  Error e;
  for (int i = n; i >= 1; --i) e.Prepend(Error(i, "Velmora::Mosk::F", i * 10));
  return e;  // entry 0 has code 1, entry n-1 code n
}
}  // namespace

TEST(Error, EmptyRecord) {
  Error e;
  EXPECT_EQ(e.GetCount(), 0);
  EXPECT_TRUE(e.IsComplete());
  EXPECT_EQ(e.GetCode(0), 0);
  // A record without entries answers to code 0, the code named ERR_SUCCESS, and to no real error
  // code such as 5.
  EXPECT_TRUE(e.HasCode(0));
  EXPECT_FALSE(e.HasCode(5));
  EXPECT_EQ(e.ToString(), "[Mosk Error: ]");
}

TEST(Error, AccessorsPastCountAndNullFunction) {
  Error e = Chain(2);
  // Index 7 lies past the two entries; the accessors answer with zero or empty text and do not
  // throw.
  EXPECT_EQ(e.GetCode(7), 0);
  EXPECT_STREQ(e.GetFunction(7), "");
  EXPECT_EQ(e.GetDescription(7), "");
  Error n(ERR_WRONG_PARAM, nullptr, 120);
  EXPECT_STREQ(n.GetFunction(0), "");
  // Without a function name the line is not kept either: 120 goes in and 0 comes out.
  EXPECT_EQ(n.GetLine(0), 0);
  EXPECT_TRUE(n.HasCode(ERR_WRONG_PARAM));
}

TEST(Error, PrependKeepsFiveNewestAndClearsComplete) {
  Error e = Chain(5);
  // The sixth entry pushes out code 5, the oldest, and the record remembers that it is no longer
  // complete.
  e.Prepend(Error(42, "g", 1));
  EXPECT_EQ(e.GetCount(), 5);
  EXPECT_FALSE(e.IsComplete());
  int expected[] = {42, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e.GetCode(i), expected[i]);

  Error empty;
  // Five entries in front of none just fit, so nothing is lost and the record stays complete.
  empty.Prepend(Chain(5));
  EXPECT_EQ(empty.GetCount(), 5);
  EXPECT_TRUE(empty.IsComplete());
  EXPECT_EQ(empty.GetCode(4), 5);

  Error two = Chain(2);
  // Prepending an empty record must not add a blank entry.
  two.Prepend(Error());
  EXPECT_EQ(two.GetCount(), 2);
  EXPECT_EQ(two.GetCode(0), 1);

  // Three in front of three: the oldest entry falls off.
  Error three = Chain(3);
  // Built by prepending, this record reads 9, 8, 7. In front of 1, 2, 3 that makes six entries,
  // and 3 is the one dropped.
  Error front(7, "a", 1);
  front.Prepend(Error(8, "b", 2));
  front.Prepend(Error(9, "c", 3));
  three.Prepend(front);
  int e2[] = {9, 8, 7, 1, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(three.GetCode(i), e2[i]);
  EXPECT_FALSE(three.IsComplete());
}

TEST(Error, Push) {
  Error five = Chain(5);
  // Push puts an ERR_INCONSISTENCY entry without a function in front. In a full record this costs
  // the oldest entry: 1 2 3 4 5 keeps 1 to 4 behind the new one.
  five.Push();
  EXPECT_EQ(five.GetCount(), 5);
  EXPECT_FALSE(five.IsComplete());
  EXPECT_EQ(five.GetCode(0), ERR_INCONSISTENCY);
  EXPECT_EQ(five.GetCode(4), 4);

  Error two = Chain(2);
  two.Push();
  EXPECT_EQ(two.GetCount(), 3);
  EXPECT_EQ(two.GetCode(0), ERR_INCONSISTENCY);
  EXPECT_STREQ(two.GetFunction(0), "");
  EXPECT_EQ(two.GetCode(1), 1);
  EXPECT_TRUE(two.IsComplete());
}

TEST(Error, Names) {
  EXPECT_STREQ(GetErrorName(28), "ERR_PDF_WRONG_PASSWORD");
  EXPECT_STREQ(GetErrorName(0), "ERR_SUCCESS");
  // 51 is the last code with a name; the numbers on either side of the range give empty text and
  // not null.
  EXPECT_STREQ(GetErrorName(51), "ERR_MM_OUT_OF_RESOURCES");
  EXPECT_STREQ(GetErrorName(52), "");
  EXPECT_STREQ(GetErrorName(-1), "");
  EXPECT_NE(std::string(GetLibraryVersion()).find("PDF Library 1.0.70"), std::string::npos);
}

TEST(Error, OneLineText) {
  // A single entry is written without a number. From two entries on they are numbered from the
  // newest, and SEC and Description appear only where the entry has them.
  Error one(ERR_WRONG_PARAM, "Velmora::Mosk::Util::U8ToU16", 102);
  EXPECT_EQ(one.ToString(), "[Mosk Error:  Code: ERR_WRONG_PARAM Function: Velmora::Mosk::Util::U8ToU16 Line: 102]");

  Error two(ERR_FILE_OPEN, "Velmora::Mosk::IO::File::Open", 7, -2, "a.pdf");
  two.Prepend(Error(ERR_PDF_SYNTAX, "X::Y", 9));
  EXPECT_EQ(two.ToString(),
            "[Mosk Error: #1: Code: ERR_PDF_SYNTAX Function: X::Y Line: 9; #2: Code: ERR_FILE_OPEN "
            "Function: Velmora::Mosk::IO::File::Open Line: 7 SEC: -2 Description: \"a.pdf\"]");
  EXPECT_EQ(one.ToMultiLineString(),
            "Mosk error\nCode:\tERR_WRONG_PARAM\nFunction:\tVelmora::Mosk::Util::U8ToU16\nLine:\t102\n");
}

TEST(Error, ForeignExceptionsMap) {
  auto mapped = [](auto thrower) {
    try {
      try {
        thrower();
      } catch (...) {
        // RethrowAsError works on the exception being handled, so it has to be called inside the
        // catch block. The outer try then receives what it throws.
        RethrowAsError("Velmora::Mosk::Test", 5);
      }
    } catch (const Error& e) {
      return e;
    }
    return Error();
  };
  EXPECT_TRUE(mapped([] { throw std::bad_alloc(); }).HasCode(ERR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(mapped([] { throw std::runtime_error("x"); }).HasCode(ERR_UNKNOWN));
  // An Error of the library passes through as it is: entry 0 still names "inner" and not the
  // function given to RethrowAsError.
  Error passed = mapped([] { throw Error(ERR_PDF_SYNTAX, "inner", 3); });
  EXPECT_TRUE(passed.HasCode(ERR_PDF_SYNTAX));
  EXPECT_STREQ(passed.GetFunction(0), "inner");
}
}  // namespace pdf_error_test
