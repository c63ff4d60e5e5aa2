/*
 * Exercises the in-memory streams: a fixed window over a caller's bytes, and a stream over a
 * caller's String, each in a writable and a read-only kind. The streams sit on storage the test
 * owns, and the test reads that storage directly after a write, so they must write through to it
 * and not into a copy. The fixed window refuses to grow, while the string stream lengthens its
 * String when a write passes the end. Refused calls go through ErrorOf, and the code of the
 * resulting Error is compared.
 */
#include "pdf/io/membuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/errorof.h"

namespace io_membuffer_test {
using namespace Velmora::Mosk;

namespace {

using QuarlinTest::ErrorOf;

TEST(MemBuffer, Construction) {
  char byte = 'x';
  EXPECT_EQ(ErrorOf([] { IO::ConstMemBuffer(nullptr, 1); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([] { IO::MemBuffer(nullptr, 1); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([&] { IO::MemBuffer(&byte, 0); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([] { IO::ConstStringBuffer(nullptr); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([] { IO::StringBuffer(nullptr); }).GetCode(), ERR_WRONG_PARAM);

  // A read-only window of zero bytes is accepted, unlike the writable one above. Even position 0
  // is then out of range, and a search finds nothing.
  IO::ConstMemBuffer empty(&byte, 0);
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_TRUE(empty.IsReadOnly());
  EXPECT_EQ(ErrorOf([&] { empty.GetChar(0); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(empty.FindString("x"), -1);
}

TEST(MemBuffer, FixedWindowWrites) {
  char bytes[4] = {'a', 'b', 'c', 'd'};
  IO::MemBuffer buffer(bytes, 4);
  EXPECT_FALSE(buffer.IsReadOnly());
  buffer.PutChars(0, "wxyz");
  EXPECT_EQ(std::string(bytes, 4), "wxyz");
  // Position 4 equals the size, which is allowed here only because nothing is written: 4 + 0 does
  // not pass the end. One byte at the same position is refused below.
  buffer.PutChars(4, static_cast<const void*>("q"), 0);
  buffer.PutChar(3, '!');
  EXPECT_EQ(std::string(bytes, 4), "wxy!");

  struct Case {
    const char* what;
    std::function<void()> call;
    std::int32_t code;
  };
  // A negative position is a bad parameter, while a range that ends past the window is a small
  // buffer: three bytes at 2 would end at 5 of 4.
  const Case cases[] = {
      {"PutChars past the end", [&] { buffer.PutChars(4, "q"); }, ERR_SMALL_BUFFER},
      {"PutChars overlapping the end", [&] { buffer.PutChars(2, "qqq"); }, ERR_SMALL_BUFFER},
      {"PutChar at the size", [&] { buffer.PutChar(4, 'q'); }, ERR_SMALL_BUFFER},
      {"PutChar negative", [&] { buffer.PutChar(-1, 'q'); }, ERR_WRONG_PARAM},
      {"PutChars negative", [&] { buffer.PutChars(-1, "q"); }, ERR_WRONG_PARAM},
      {"Resize", [&] { buffer.Resize(8); }, ERR_OBJ_NOT_SUPPORTED_OPERATION},
  };
  for (const Case& c : cases) {
    Error e = ErrorOf(c.call);
    EXPECT_EQ(e.GetCode(), c.code) << c.what;
    // rfind with start 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(std::string(e.GetFunction()).rfind("Velmora::Mosk::IO::MemBuffer::", 0), 0u) << e.GetFunction();
  }
  EXPECT_EQ(std::string(bytes, 4), "wxy!");  // refused writes change nothing
}

TEST(MemBuffer, ReadOnlyKindsRefuseEveryWrite) {
  const char bytes[] = "abc";
  String text = "abc";
  IO::ConstMemBuffer memory(bytes, 3);
  IO::ConstStringBuffer string(&text);
  for (IO::InputStream* stream :
       {static_cast<IO::InputStream*>(&memory), static_cast<IO::InputStream*>(&string)}) {
    EXPECT_TRUE(stream->IsReadOnly());
    for (auto call : std::initializer_list<std::function<void()>>{[&] { stream->PutChar(0, 'x'); },
                                                                  [&] { stream->PutChars(0, "x"); },
                                                                  [&] { stream->Resize(1); }}) {
      EXPECT_EQ(ErrorOf(call).GetCode(), ERR_OBJ_NOT_SUPPORTED_OPERATION);
    }
  }
  EXPECT_EQ(text, "abc");
  EXPECT_STREQ(ErrorOf([&] { string.Resize(1); }).GetFunction(),
               "Velmora::Mosk::IO::ConstStringBuffer::Resize");

  // The string stream sees the caller's changes at once.
  text += "def";
  // The match for "cd" spans the old end of the string and the appended part.
  EXPECT_EQ(string.GetSize(), 6);
  EXPECT_EQ(string.FindString("cd"), 2);
}

TEST(StringBuffer, WritesGrowTheString) {
  String text = "abc";
  IO::StringBuffer buffer(&text);
  // Position 5 in a three-byte string leaves a gap at 3 and 4, which is filled with zero bytes.
  // The expected value needs its explicit length, or it would end at the first zero.
  buffer.PutChar(5, 'x');
  EXPECT_EQ(text, String("abc\0\0x", 6));
  text = "abc";
  buffer.PutChars(2, "XY");
  EXPECT_EQ(text, "abXY");
  buffer.PutChars(6, "Z");
  EXPECT_EQ(text, String("abXY\0\0Z", 7));
  // Resize reports whether the length changed: 7 to 2 does, 2 to 2 does not.
  EXPECT_TRUE(buffer.Resize(2));
  EXPECT_EQ(text, "ab");
  EXPECT_FALSE(buffer.Resize(2));
  EXPECT_TRUE(buffer.Resize(4, '.'));
  EXPECT_EQ(text, "ab..");

  String empty;
  IO::StringBuffer into(&empty);
  into.PutChars(0, std::string_view("a\0b", 3));
  EXPECT_EQ(empty, String("a\0b", 3));

  // Writing a piece of the string into itself past its end.
  text = "0123";
  // The source is the string's own storage, which may move when the length grows from 4 to 7, and
  // the target overlaps its last byte. The old four characters must still arrive whole: "012" +
  // "0123".
  buffer.PutChars(3, text.data(), 4);
  EXPECT_EQ(text, "0120123");

  EXPECT_EQ(ErrorOf([&] { buffer.PutChar(-1, 'x'); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([&] { buffer.PutChars(-1, "x"); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([&] { buffer.Resize(-1); }).GetCode(), ERR_WRONG_PARAM);
  // This write and the next would both need a length of 4294967295, and both are refused before
  // the string changes.
  EXPECT_EQ(ErrorOf([&] { buffer.PutChar(4'294'967'294, 'x'); }).GetCode(), ERR_SMALL_BUFFER);
  EXPECT_EQ(ErrorOf([&] { buffer.PutChars(4'294'967'293, "xy"); }).GetCode(), ERR_SMALL_BUFFER);
  EXPECT_EQ(text, "0120123");
}

}  // namespace
}  // namespace io_membuffer_test
