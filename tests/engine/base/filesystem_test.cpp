/*
 * Exercises the path and file helpers against a real folder on disk, then against a table of plain
 * path strings. The fixture creates a fresh folder under /tmp before each of its tests and deletes
 * it afterwards, and At turns a name inside it into the UTF-16 path the helpers take. Results are
 * cross-checked through std::filesystem and ReadFile, which reach the same files without the
 * helpers. Failures are compared by error code through CodeOf, or with a try block where the
 * error's other fields matter too.
 */
#include "engine/base/filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"

namespace base_filesystem_test {
using namespace Velmora::Tolk;
namespace fs = std::filesystem;

namespace {

using Testing::CodeOf;

using Velmora::Testing::ReadFile;

class TolkPaths : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array, and
    // root_ can be set only after the call.
    char pattern[] = "/tmp/tolkpathsXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload puts a file system failure into ec instead of throwing it out of
    // TearDown.
    fs::remove_all(root_, ec);
  }
  std::u16string At(const std::string& name) const { return U8ToU16((root_ / name).string()); }
  fs::path root_;
};

}  // namespace

TEST_F(TolkPaths, SetContentNeverOverwritesOrFollowsLinks) {
  // A name outside ASCII makes the UTF-8 to UTF-16 conversion in At matter.
  std::u16string path = At("caf\u00e9.txt");
  FileSetContent(path, "first");
  EXPECT_TRUE(FileDirExists(path));
  EXPECT_EQ(CodeOf([&] { FileSetContent(path, "second"); }), ERR_FILE_SAVE);
  EXPECT_EQ(ReadFile(root_ / "caf\u00e9.txt"), "first");

  // A link planted at the name, even a dangling one, is an existing entry: nothing is written
  // through it.
  fs::create_symlink(root_ / "victim", root_ / "planted");
  // Unlike fs::exists, which follows links, FileDirExists answers true for a link whose target is
  // missing.
  EXPECT_TRUE(FileDirExists(At("planted")));
  EXPECT_EQ(CodeOf([&] { FileSetContent(At("planted"), "x"); }), ERR_FILE_SAVE);
  EXPECT_FALSE(fs::exists(root_ / "victim"));

  // A missing parent folder gives a different code from a name that is already taken.
  EXPECT_EQ(CodeOf([&] { FileSetContent(At("no/such/folder"), "x"); }), ERR_FILE_CREATE);
  FileSetContent(At("empty"), "");
  EXPECT_EQ(fs::file_size(root_ / "empty"), 0u);
}

TEST_F(TolkPaths, GetContent) {
  // The explicit length keeps all four bytes: without it the string would end at the zero byte.
  std::string bytes("a\0b\xff", 4);
  FileSetContent(At("data"), bytes);
  // Old text in the output shows that reading replaces the string rather than appending to it.
  std::string read = "stale";
  FileGetContent(At("data"), read);
  EXPECT_EQ(read, bytes);

  FileSetContent(At("empty"), "");
  // Writing an empty file is allowed, but reading one back is refused as a wrong format.
  EXPECT_EQ(CodeOf([&] { FileGetContent(At("empty"), read); }), ERR_WRONG_FORMAT);
  try {
    FileGetContent(At("missing"), read);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_FILE_OPEN);
    // The secondary code carries errno, and the description carries the path as UTF-8.
    EXPECT_EQ(e.GetSecondaryCode(), ENOENT);
    EXPECT_EQ(e.GetDescription(), (root_ / "missing").string());
  }
}

TEST_F(TolkPaths, FoldersCopiesAndRemoval) {
  CreateDir(At("x/y/z"));
  CreateDir(At("x/y/z"));  // existing is fine
  EXPECT_TRUE(fs::is_directory(root_ / "x/y/z"));
  FileSetContent(At("file"), "abc");
  EXPECT_EQ(CodeOf([&] { CreateDir(At("file")); }), ERR_FILE_IO);

  // FileCopy replaces an existing target, where FileSetContent refuses one.
  FileSetContent(At("copy"), "old");
  FileCopy(At("file"), At("copy"));
  EXPECT_EQ(ReadFile(root_ / "copy"), "abc");
  EXPECT_EQ(CodeOf([&] { FileCopy(At("nothing"), At("copy2")); }), ERR_FILE_IO);

  FileRemove(At("copy"));
  FileRemove(At("copy"));  // missing is not an error
  EXPECT_FALSE(FileDirExists(At("copy")));
  EXPECT_EQ(CodeOf([&] { FileRemove(At("x")); }), ERR_FILE_IO);  // not empty

  std::FILE* f = FileOpen(At("file"), u"rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A missing file is reported by a null pointer here, not by an exception; an empty path does
  // throw.
  EXPECT_EQ(FileOpen(At("nothing"), u"rb"), nullptr);
}

// The extension is what follows the last dot of the name, so archive.tar.gz gives gz. A dot that
// starts the name belongs to the stem, and a path ending in a slash has a folder but no name to
// split.
TEST(TolkPathText, SplittingTable) {
  struct Case {
    const char16_t* path;
    const char16_t* dir;
    const char16_t* stem;  // null: ERR_OBJ_NOT_SUPPORTED_OPERATION
    const char16_t* ext;
  } cases[] = {
      {u"/x/archive.tar.gz", u"/x/", u"archive.tar", u"gz"},
      {u"name.txt", u"", u"name", u"txt"},
      {u"/x/noext", u"/x/", u"noext", u""},
      {u"/x/.profile", u"/x/", u".profile", u""},
      {u"/x/trail.", u"/x/", u"trail", u""},
      {u"/x/", u"/x/", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToU8(c.path));
    EXPECT_EQ(GetFileDirPath(c.path), c.dir);
    if (c.stem) {
      EXPECT_EQ(GetFileStemName(c.path), c.stem);
      EXPECT_EQ(GetFileExtension(c.path), c.ext);
    } else {
      EXPECT_EQ(CodeOf([&] { GetFileStemName(c.path); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
      EXPECT_EQ(CodeOf([&] { GetFileExtension(c.path); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
    }
  }
  EXPECT_EQ(AppendTrailingDelimIfMissing(u"/a"), u"/a/");
  EXPECT_EQ(AppendTrailingDelimIfMissing(u"/a/"), u"/a/");

  // Empty paths everywhere, and text that is not UTF-16.
  std::u16string none;
  // The unary plus turns each lambda into a plain function pointer, giving the braced list the one
  // element type it needs.
  for (auto f :
       {+[](const std::u16string& p) { FileDirExists(p); }, +[](const std::u16string& p) { FileRemove(p); },
        +[](const std::u16string& p) { FileOpen(p, u"rb"); }, +[](const std::u16string& p) { CreateDir(p); },
        +[](const std::u16string& p) { AppendTrailingDelimIfMissing(p); },
        +[](const std::u16string& p) { GetFileDirPath(p); },
        +[](const std::u16string& p) { GetFileExtension(p); },
        +[](const std::u16string& p) { FileSetContent(p, "x"); }}) {
    EXPECT_EQ(CodeOf([&] { f(none); }), ERR_WRONG_PARAM);
  }
  // 0xDC00 is the second half of a surrogate pair with no first half before it, so the text cannot
  // be converted.
  EXPECT_EQ(CodeOf([] { FileDirExists(std::u16string{u'/', 0xDC00}); }), ERR_WRONG_PARAM);
}
}  // namespace base_filesystem_test
