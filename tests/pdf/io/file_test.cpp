/*
 * Exercises a file stream that reads through a cached window and can grow, shrink or refuse
 * writes. The fixture lays down files in a scratch folder and reads them back with standard
 * streams, independently of the class under test. Opening failures come first, then read-only
 * access, growth by writing, agreement between cache and writes, and resizing. Comparing the
 * class's own reads with the bytes on disk tells a stale cache from a write that went wrong.
 */
#include "pdf/io/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pdf/error.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/io/scratchfolder.h"

namespace io_file_test {
using namespace Velmora::Mosk;

namespace {

class FileStream : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_.Slash() + name;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the caller opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Goes through a separate handle, so it sees what has reached the file and not what an open
  // IO::File still holds in its cache.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  QuarlinTest::ScratchFolder scratch_;
};

using QuarlinTest::ErrorOf;

TEST_F(FileStream, OpenAndCreateFailures) {
  const std::string missing = scratch_.Slash() + "missing.pdf";
  Error e = ErrorOf([&] { IO::File(missing, false, true); });
  EXPECT_EQ(e.GetCode(), ERR_FILE_OPEN);
  // The secondary code carries the errno value of the failed call, here for a name that does not
  // exist.
  EXPECT_EQ(e.GetSecondaryCode(), ENOENT);
  EXPECT_EQ(e.GetDescription(), missing);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::IO::File::File");

  // Creating must not truncate a file that is already there: the call fails and the byte x
  // survives.
  const std::string existing = Write("there.pdf", "x");
  e = ErrorOf([&] { IO::File(existing, true, false); });
  EXPECT_EQ(e.GetCode(), ERR_FILE_CREATE);
  EXPECT_EQ(e.GetSecondaryCode(), EEXIST);
  EXPECT_EQ(Read(existing), "x");

  // Creating and read-only contradict each other, and the refusal has to come before a file is
  // made.
  EXPECT_EQ(ErrorOf([&] { IO::File(scratch_.Slash() + "new.pdf", true, true); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_FALSE(std::filesystem::exists(scratch_.Path() / "new.pdf"));
}

TEST_F(FileStream, OnlyRegularFilesOpenAndAFifoDoesNotBlock) {
  const std::string fifo = scratch_.Slash() + "pipe";
  // A plain blocking open of a FIFO waits for a peer at the other end, and none comes here, so
  // such an open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, scratch_.Slash()}) {
    for (bool readOnly : {true, false}) {
      EXPECT_EQ(ErrorOf([&] { IO::File(path, false, readOnly); }).GetCode(), ERR_FILE_OPEN) << path;
    }
  }
}

TEST_F(FileStream, ReadOnlyRefusesWrites) {
  IO::File file(Write("ro.pdf", "0123456789"), false, true);
  EXPECT_TRUE(file.IsReadOnly());
  EXPECT_EQ(file.GetSize(), 10);
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { file.PutChar(0, 'x'); }, [&] { file.PutChars(0, "xy"); }, [&] { file.Resize(3); }}) {
    EXPECT_EQ(ErrorOf(call).GetCode(), ERR_FILE_READ_ONLY);
  }
  EXPECT_EQ(file.GetChar(0), '0');
}

TEST_F(FileStream, CreatedFileGrowsByWrites) {
  const std::string path = scratch_.Slash() + "new.pdf";
  {
    // The inner scope closes the file before its contents are compared from outside.
    IO::File file(path, true, false);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_FALSE(file.IsReadOnly());
    file.PutChars(0, "%PDF-1.7\n");
    file.PutChar(12, '!');  // past the end: the gap reads as NUL bytes
    // Nine bytes were written, positions 9 to 11 form the gap and position 12 holds the last byte,
    // which makes 13.
    EXPECT_EQ(file.GetSize(), 13);
    EXPECT_EQ(file.GetChar(10), '\0');
    file.PutChars(4, static_cast<const void*>(nullptr), 0);  // a count of 0 writes nothing
    EXPECT_EQ(ErrorOf([&] { file.PutChars(-1, "x"); }).GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(ErrorOf([&] { file.PutChar(-1, 'x'); }).GetCode(), ERR_WRONG_PARAM);
  }
  // The explicit length is needed because a string built from a bare literal would stop at the
  // first NUL.
  EXPECT_EQ(Read(path), std::string("%PDF-1.7\n\0\0\0!", 13));
}

TEST_F(FileStream, SingleByteReadsAcrossCacheWindowsSeeEveryWrite) {
  // Three windows and a partial fourth, with a pattern that also depends on i / 1000, so bytes
  // from a wrong window are likely to differ.
  std::string data(3 * IO::File::kCacheSize + 100, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 1000);
  IO::File file(Write("big.bin", data), false, false);
  for (std::int64_t p = 0; p < file.GetSize(); p += 997) ASSERT_EQ(file.GetChar(p), data[p]) << p;
  ASSERT_EQ(file.GetChar(file.GetSize() - 1), data.back());

  // A single-byte write inside the loaded window, and block writes that overlap it, are
  // seen by the next read.
  const std::int64_t p = IO::File::kCacheSize + 5;
  // This read loads the window around p, so that the writes below meet cached bytes.
  file.GetChar(p);
  file.PutChar(p + 1, 'Q');
  EXPECT_EQ(file.GetChar(p + 1), 'Q');
  file.PutChars(p - 2, "ABCD");
  // The block starts two bytes before p, so its third byte, C, lands on p.
  EXPECT_EQ(file.GetChar(p), 'C');
  file.PutChars(IO::File::kCacheSize - 2, "wxyz");  // ends inside the window, starts before it
  // The four bytes cover kCacheSize - 2 to kCacheSize + 1, so z is the one at the far end.
  EXPECT_EQ(file.GetChar(IO::File::kCacheSize + 1), 'z');
  char block[4];
  file.GetChars(IO::File::kCacheSize - 2, 4, block);
  EXPECT_EQ(std::string(block, 4), "wxyz");
}

TEST_F(FileStream, Resize) {
  const std::string path = Write("r.pdf", "0123456789");
  IO::File file(path, false, false);
  // A size equal to the present one reports that nothing changed.
  EXPECT_FALSE(file.Resize(10, ' '));
  EXPECT_EQ(ErrorOf([&] { file.Resize(-1); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_TRUE(file.Resize(13, ' '));
  EXPECT_EQ(Read(path), "0123456789   ");
  EXPECT_EQ(file.GetChar(12), ' ');

  // Shrinking, then growing again: the bytes cut away must not come back from the cache.
  EXPECT_TRUE(file.Resize(4));
  EXPECT_EQ(ErrorOf([&] { file.GetChar(4); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_TRUE(file.Resize(6, '-'));
  EXPECT_EQ(file.GetChar(5), '-');
  EXPECT_TRUE(file.Resize(2));
  // Writing at 9 after cutting to 2 bytes leaves a gap from 2 to 8, which must read as NUL and not
  // as the old digits or the dashes.
  file.PutChar(9, 'e');
  EXPECT_EQ(file.GetChar(3), '\0');
  EXPECT_EQ(Read(path), std::string("01\0\0\0\0\0\0\0e", 10));
}

}  // namespace
}  // namespace io_file_test
