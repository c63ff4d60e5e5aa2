/*
 * Exercises files on a real disk: creating, opening, writing in text and binary mode, closing, and
 * the two guards that remove files. What happens to a file depends on how its object ends: a
 * created file stays only after Close, an opened one always stays, and a temporary one always
 * goes. The engine is started before each test and stopped after it, since temporary files are
 * placed in the folder it was given.
 */
#include "engine/base/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/startup.h"
#include "platform/folders.h"
#include "tests/engine/base/codeof.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk {
namespace {

using Testing::ExpectCode;

namespace fs = std::filesystem;

using Velmora::Testing::ReadFile;

// A private folder per test; the engine is started with its temporary folder inside it.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = Platform::PrivateTempRoot() /
           ("tolk-file-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Creates the folder and the `temp` inside it in one go, before the engine is told to use it.
    fs::create_directories(dir_ / "temp");
    Error error;
    Initialize(error, {}, U8ToU16((dir_ / "temp").string()), nullptr);
    ASSERT_TRUE(error.IsEmpty()) << error.ToString();
  }
  void TearDown() override {
    Error error;
    // The engine is stopped first, while its temporary folder still exists.
    UnInitialize(error);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::u16string Wide(const std::string& name) const { return U8ToU16((dir_ / name).string()); }
  fs::path Path(const std::string& name) const { return dir_ / name; }

  fs::path dir_;
};

TEST_F(FileTest, CreatingNeverReplacesOrFollowsWhatIsThere) {
  std::ofstream(Path("existing")) << "original";
  // The four switches after the path are create, read, write and binary.
  ExpectCode([&] { File f(Wide("existing"), true, false, true, true); }, ERR_FILE_CREATE, "existing file");
  EXPECT_EQ(ReadFile(Path("existing")), "original");

  fs::create_symlink(Path("target"), Path("link"));
  ExpectCode([&] { File f(Wide("link"), true, false, true, true); }, ERR_FILE_CREATE, "dangling link");
  // fs::exists follows links, so the target itself is asked for: a creation that followed the link
  // would have made it.
  EXPECT_FALSE(fs::exists(Path("target")));

  // The creation itself refuses a link that appears after the existence test.
  std::ofstream(Path("victim")) << "safe";
  fs::create_symlink(Path("victim"), Path("planted"));
  fs::create_symlink(Path("nowhere"), Path("planted-dangling"));
  for (bool temporary : {false, true}) {
    // Cleared so that the EEXIST checked below cannot be left over from an earlier call.
    errno = 0;
    // This link leads to a file that exists, so opening through it could empty that file; the
    // content is checked after the loop.
    EXPECT_EQ(FileCreateNew(Wide("planted"), false, temporary), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(FileCreateNew(Wide("planted-dangling"), true, temporary), nullptr);
  }
  EXPECT_EQ(ReadFile(Path("victim")), "safe");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
}

TEST_F(FileTest, CreatedFileStaysOnlyWhenClosed) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "not closed");
    const std::string name = close ? "kept.bin" : "dropped.bin";
    {
      // The inner block ends the object's life, so the checks after it see what the destructor
      // did.
      File f(Wide(name), true, false, true, true);
      EXPECT_EQ(f.Write("data", 4), 4u);
      if (close) {
        f.Close();
        f.Close();  // harmless
      }
    }
    EXPECT_EQ(fs::exists(Path(name)), close);
    if (close) {
      EXPECT_EQ(ReadFile(Path(name)), "data");
    }
  }
}

TEST_F(FileTest, OpenedFileKeepsItsLengthAndIsNeverRemoved) {
  std::ofstream(Path("ten.bin"), std::ios::binary) << "0123456789";
  {
    // Opening for writing does not shorten the file: three bytes are replaced and the other seven
    // stay.
    File f(Wide("ten.bin"), false, false, true, true);
    EXPECT_EQ(f.Write("abc", 3), 3u);
    f.Close();
  }
  EXPECT_EQ(ReadFile(Path("ten.bin")), "abc3456789");
  {
    File f(Wide("ten.bin"), false, true, true, true);
    EXPECT_EQ(f.Write("X", 1), 1u);
    // Left without Close: the file was opened, not created, so it stays.
  }
  EXPECT_EQ(ReadFile(Path("ten.bin")), "Xbc3456789");
}

TEST_F(FileTest, RefusesBadSwitchesMissingFilesAndWrongUse) {
  ExpectCode([&] { File f(Wide("a"), false, false, false, true); }, ERR_WRONG_PARAM,
             "neither read nor write");
  ExpectCode([&] { File f(Wide("a"), true, true, false, true); }, ERR_WRONG_PARAM, "create without write");
  try {
    File f(Wide("missing"), false, true, false, true);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // A missing file that was to be opened gives another code than a file that could not be
    // created, and its path is in the description.
    EXPECT_EQ(e.GetCode(), ERR_FILE_OPEN);
    EXPECT_EQ(e.GetDescription(), Path("missing").string());
  }
  ExpectCode([&] { File f(Wide("no-folder/a"), true, false, true, true); }, ERR_FILE_CREATE,
             "missing folder");

  std::ofstream(Path("ro")) << "x";
  // This object lives on through the refusals: one before Close for the missing write switch, the
  // others after it because no handle is left.
  File readOnly(Wide("ro"), false, true, false, true);
  EXPECT_NE(readOnly.GetHandle(), nullptr);
  ExpectCode([&] { readOnly.Write("y", 1); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "write on read-only");
  readOnly.Close();
  ExpectCode([&] { readOnly.GetHandle(); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "handle after close");
  ExpectCode([&] { readOnly.Write("y", 1); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "write after close");
}

TEST_F(FileTest, TextModeStoresLineFeedsAsCrLf) {
  {
    File text(Wide("text.txt"), true, false, true, false);
    // The count is that of the characters passed. Three of the six are line feeds, so nine bytes
    // reach the disk.
    text.Write("a\nb\n\nc", 6);
    text.Close();
    File binary(Wide("binary.bin"), true, false, true, true);
    binary.Write("a\nb", 3);
    binary.Close();
  }
  EXPECT_EQ(ReadFile(Path("text.txt")), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(ReadFile(Path("binary.bin")), "a\nb");
}

TEST_F(FileTest, CloseReportsBytesThatNeverReachedTheDisk) {
  // This device can be opened, but every write to it fails for lack of space.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  File full(u"/dev/full", false, false, true, true);
  // Three bytes fit in the buffer, so the failure comes only when Close flushes them.
  full.Write("abc", 3);  // buffered
  ExpectCode([&] { full.Close(); }, ERR_FILE_IO, "close of a full device");
}

TEST_F(FileTest, TempFileIsPrivateAndAlwaysRemoved) {
  std::u16string path;
  {
    TempFile temp(u"tmp", u"dxf", true);
    path = temp.GetPath();
    // Found at position 0, so the path begins with the engine's temporary folder.
    EXPECT_EQ(path.rfind(GetTempFolderPath(), 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 4), u".dxf");
    temp.Write("0\nSECTION\n", 10);
    temp.Close();  // closed early, e.g. for another program to read it
    const std::string u8 = U16ToU8(path);
    // Opened as binary, so the line feeds come back unchanged.
    EXPECT_EQ(ReadFile(u8), "0\nSECTION\n");
    struct stat st {};
    ASSERT_EQ(::stat(u8.c_str(), &st), 0);
    // The mask leaves the permission bits; 0600 lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ExpectCode([&] { temp.Write("x", 1); }, ERR_OBJ_NOT_SUPPORTED_OPERATION, "write after close");
  }
  // The early Close ended only the writing; the file goes when the object does.
  EXPECT_FALSE(FileDirExists(path));
  {
    TempFile open(u"tmp", u"", false);
    path = open.GetPath();
    // Not closed before the block ends, so the destructor has to deal with an open file.
    open.Write("x\n", 2);
  }
  EXPECT_FALSE(FileDirExists(path));
  // The prefix must be a plain name: a separator would make it a path into another folder.
  ExpectCode([] { TempFile t(u"a/b", u"x", true); }, ERR_WRONG_PARAM, "separator in the prefix");
}

TEST_F(FileTest, AutoRemoveTakesChargeOfOneFileAtATime) {
  std::ofstream(Path("first")) << "1";
  std::ofstream(Path("second")) << "2";
  {
    FileAutoRemove guard;
    EXPECT_TRUE(guard.Attach(Wide("first")));
    // A missing path: the file held before is removed, and the missing path is held.
    ExpectCode([&] { guard.Attach(Wide("missing")); }, ERR_WRONG_PARAM, "missing path");
    // The old file is already gone while the guard still lives, even though Attach threw.
    EXPECT_FALSE(fs::exists(Path("first")));
    EXPECT_EQ(guard.GetPath(), Wide("missing"));
  }
  {
    FileAutoRemove guard;
    guard.Attach(Wide("second"));
    // After Detach the guard has nothing to remove, so the file outlives it and the next block can
    // use it.
    guard.Detach();
  }
  EXPECT_TRUE(fs::exists(Path("second")));
  {
    FileAutoRemove guard;
    guard.Attach(Wide("second"));
  }
  EXPECT_FALSE(fs::exists(Path("second")));
}

}  // namespace
}  // namespace Velmora::Tolk
