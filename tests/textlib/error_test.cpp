/*
 * Exercises the error record, the library's start count and the file helpers through their public
 * calls. Initialize and UnInitialize return an Error that is empty on success, while the file
 * functions throw theirs, so the tests read the same accessors on both. The start count outlives a
 * single test, so the library test first runs it down and ends with one start in place.
 */
#include "textlib/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testutil.h"
#include "textlib/file.h"
#include "textlib/library.h"

namespace textlib_error_test {
using namespace Velmora::Fenn;

TEST(FennError, RecordAndNames) {
  const Error ok;
  EXPECT_EQ(ok.GetCount(), 0);
  EXPECT_TRUE(ok.IsComplete());

  const Error e(ERR_FILE_IO, "Velmora::Fenn::FileGetContent", 12, -5, "x");
  EXPECT_EQ(e.GetCount(), 1);
  EXPECT_EQ(e.GetCode(0), ERR_FILE_IO);
  EXPECT_EQ(e.GetSecondaryCode(0), -5);
  // An entry past the count answers zeros and empty texts.
  EXPECT_EQ(e.GetCode(1), 0);
  EXPECT_STREQ(e.GetFunction(1), "");
  EXPECT_EQ(e.GetDescription(1), "");
  EXPECT_EQ(e.ToString(),
            "[Fenn Error:  Code: ERR_FILE_IO Function: Velmora::Fenn::FileGetContent Line: 12 SEC: -5 "
            "Description: \"x\"]");

  EXPECT_STREQ(GetErrorName(0), "ERR_SUCCESS");
  EXPECT_STREQ(GetErrorName(8), "ERR_WRONG_PARAM");
  EXPECT_STREQ(GetErrorName(22), "ERR_FILE_NOT_OPEN");
  // Codes 23 and -1 lie just past either end of the named range and give an empty text, not null.
  EXPECT_STREQ(GetErrorName(23), "");
  EXPECT_STREQ(GetErrorName(-1), "");
  EXPECT_STREQ(GetVersionString(), "Velmora Inc Text Document Library 1.0.16");
}

TEST(FennLibrary, StartCountNeverGoesBelowZero) {
  // Balance whatever other tests did, then one shut-down too many.
  while (UnInitialize().IsEmpty()) {
  }
  // The loop above already ended on one refused call, so this is the second. Had the two lowered
  // the count to -2, the two starts below would only bring it back to 0 and the first stop after
  // them would fail.
  const Error extra = UnInitialize();
  EXPECT_EQ(extra.GetCode(0), ERR_NOT_INITIALIZED);
  EXPECT_STREQ(extra.GetFunction(0), "Velmora::Fenn::UnInitialize");
  EXPECT_TRUE(Initialize().IsEmpty());
  EXPECT_TRUE(Initialize().IsEmpty());
  EXPECT_TRUE(UnInitialize().IsEmpty());
  EXPECT_TRUE(UnInitialize().IsEmpty());
  EXPECT_EQ(UnInitialize().GetCode(0), ERR_NOT_INITIALIZED);
  EXPECT_TRUE(Initialize().IsEmpty());
}

TEST(FennFile, GetContentReadsWholeFileAndReportsFailures) {
  FennTest::ScratchFolder dir;
  const std::string full = (dir / "full.bin").string();
  const std::string empty = (dir / "empty.bin").string();
  const std::string missing = (dir / "missing.bin").string();
  // The explicit length keeps the zero byte and what follows; without it the string would end at
  // "ab".
  FennTest::WriteFile(full, std::string("ab\0cd", 5));
  FennTest::WriteFile(empty, "");

  std::unique_ptr<std::uint8_t[]> buffer;
  ASSERT_EQ(FileGetContent(buffer, full), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), 5), std::string("ab\0cd", 5));

  try {
    FileGetContent(buffer, empty);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_WRONG_FORMAT);
  }
  // The buffer held five bytes from the first read, so null here shows that a failed read leaves
  // no stale content.
  EXPECT_EQ(buffer, nullptr);

  try {
    FileGetContent(buffer, std::u16string(u"") + std::u16string(missing.begin(), missing.end()));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_FILE_OPEN);
    EXPECT_STREQ(e.GetFunction(0), "Velmora::Fenn::FileOpen");
    EXPECT_EQ(e.GetSecondaryCode(0), ENOENT);
    EXPECT_EQ(e.GetDescription(0), missing);
  }

  EXPECT_THROW(FileGetContent(buffer, std::string()), Error);
  // A folder opens for reading but is no file.
  try {
    FileGetContent(buffer, dir.Path().string());
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_FILE_OPEN);
    EXPECT_EQ(e.GetSecondaryCode(0), EISDIR);
  }
}

TEST(FennFile, OpenTakesUtf8AndUtf16Paths) {
  FennTest::ScratchFolder dir;
  const std::string name = (dir / "\xC3\xA9t\xC3\xA9.txt").string();  // "été"
  FennTest::WriteFile(name, "x");
  std::FILE* f = FileOpen(name, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::u16string wide;
  // The cast stops a byte such as 0xC3 from sign-extending to 0xFFC3 where char is signed.
  // Widening byte by byte gives correct UTF-16 only for an ASCII folder path.
  for (char c : dir.Path().string()) wide.push_back(static_cast<unsigned char>(c));
  wide += u"/\u00E9t\u00E9.txt";
  f = FileOpen(wide, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}
}  // namespace textlib_error_test
