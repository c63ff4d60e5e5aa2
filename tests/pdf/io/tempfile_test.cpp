/*
 * Checks that a temporary file can be made only while the file system layer is started, and that
 * it lives exactly as long as its object. InitFileSystem names the folder, so it has to run before
 * the constructor.
 */
#include "pdf/io/tempfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pdf/error.h"
#include "pdf/io/filesystem.h"
#include "tests/pdf/io/scratchfolder.h"

namespace io_tempfile_test {
using namespace Velmora::Mosk;

namespace {

TEST(TempFile, NeedsTheTemporaryFolder) {
  UnInitFileSystem();
  try {
    IO::TempFile file("swp", "cos");
    ADD_FAILURE() << "made " << file.GetPath();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_NOT_INITIALIZED);
  }
}

TEST(TempFile, PrivateFileRemovedWhenDestroyed) {
  QuarlinTest::ScratchFolder scratch;
  InitFileSystem(scratch.Slash());
  std::string path;
  {
    IO::TempFile file(u"swp", u"cos");
    path = ToStdString(file.GetPath());
    EXPECT_TRUE(QuarlinTest::IsTempName(path, scratch.Slash(), "swp", "cos")) << path;
    struct stat st {};
    // lstat does not follow a symbolic link, so the checks below describe the path itself. Mode
    // 0600 gives access to the owner alone.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_FALSE(file.IsReadOnly());
    file.PutChars(0, "swapped");
    EXPECT_EQ(file.FindString("pp"), 3);
  }
  // The path was copied out because the object that knew it is gone by now.
  EXPECT_FALSE(std::filesystem::exists(path));

  // A file already removed by someone else does not trouble the destructor.
  {
    IO::TempFile file("osm", "cos");
    std::filesystem::remove(ToStdString(file.GetPath()));
  }
  UnInitFileSystem();
}

}  // namespace
}  // namespace io_tempfile_test
