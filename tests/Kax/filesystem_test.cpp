/*
 * Runs the Kax file helpers against real folders and checks the results on disk: temporary names
 * and their clean-up, user and resource folders, media type lookup and the hand-over of files to
 * the desktop. The fixtures point the XDG variables into a scratch folder, so the helpers work on
 * paths the test controls. Temporary names depend on process-wide state: InitFileSystem must come
 * before GetTempFilePath, and UnInitFileSystem ends that period and deletes this process's
 * entries. Expected failures are compared by error code through KaxFsThrownCode, and the desktop
 * is replaced by a recorder that keeps the URLs.
 */
#include "Kax/filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/mediatypes.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/common/scratchfolder.h"

namespace {

namespace Kax = Velmora::Kax;
namespace fs = std::filesystem;
using Velmora::Testing::KaxEnvSetting;
using Velmora::Testing::ScratchFolder;

// The code of the Kax::Error that `call` throws, or -1 when it throws none.
template <typename Call>
int KaxFsThrownCode(Call&& call) {
  // Only Kax::Error is turned into a code; an exception of another type passes through and fails
  // the test.
  try {
    call();
  } catch (const Kax::Error& e) {
    return e.GetCode();
  }
  return -1;
}

// The unnamed stream is destroyed at the end of the statement, so the file is written and closed
// on return.
void KaxFsTouch(const fs::path& path) { std::ofstream(path) << "x"; }

// A private runtime folder (the private temporary root) and a data home of the test's own.
class KaxFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(scratch_.Path() / "runtime");
    // Set explicitly because the mode create_directory gives depends on the umask; owner_all is
    // 0700.
    fs::permissions(scratch_.Path() / "runtime", fs::perms::owner_all);
  }
  // Also runs after tests that never initialised or whose start-up failed, and before the members
  // restore the environment and drop the folder.
  void TearDown() override { Kax::UnInitFileSystem(); }

  fs::path Runtime() const { return scratch_.Path() / "runtime"; }
  fs::path TempFolder() const { return Runtime() / "Velmora Inc" / "Qelt" / "7.0"; }
  // The process id as eight lower-case hex digits: 4660 gives "kax00001234_".
  static QString ProcessPrefix() {
    return QStringLiteral("kax%1_").arg(static_cast<std::uint32_t>(::getpid()), 8, 16, QLatin1Char('0'));
  }

  // Must stay the first member: the two settings below build their values from its path, and
  // members are initialised in declaration order.
  ScratchFolder scratch_;
  KaxEnvSetting runtime_{"XDG_RUNTIME_DIR", (scratch_.Path() / "runtime").string()};
  KaxEnvSetting data_{"XDG_DATA_HOME", (scratch_.Path() / "data").string()};
};

TEST_F(KaxFileSystemTest, NamesFromManyThreadsAreDistinct) {
  Kax::InitFileSystem();
  // Kind and counter follow each other without a separator, as in "kax00001234_t300000001". The
  // folder is escaped because it contains dots, as in "7.0".
  const QRegularExpression form(
      QStringLiteral("^%1/kax[0-9a-f]{8}_(qss|t\\d)[0-9a-f]{8}(\\.qss)?$")
          .arg(QRegularExpression::escape(QString::fromStdString(TempFolder().string()))));
  constexpr int kThreads = 8;
  constexpr int kCalls = 10000;
  // Sized before the threads start, and each thread appends only to its own list, so the test
  // needs no lock of its own.
  std::vector<std::vector<QString>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&names, t] {
      const QString kind = t == 0 ? QStringLiteral("qss") : QStringLiteral("t%1").arg(t);
      // Even threads ask for an extension and odd ones for none, so both name forms are produced
      // at the same time.
      const QString extension = t % 2 == 0 ? QStringLiteral("qss") : QString();
      for (int i = 0; i < kCalls; ++i) names[t].push_back(Kax::GetTempFilePath(kind, extension));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<QString> all;
  for (const auto& list : names) {
    for (const QString& name : list) {
      ASSERT_TRUE(form.match(name).hasMatch()) << name.toStdString();
      all.insert(name);
    }
  }
  // A repeated name would collapse in the set and leave fewer than 8 * 10000 = 80000 entries.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kCalls));
  EXPECT_TRUE(names[0][0].startsWith(QString::fromStdString(TempFolder().string()) + "/" + ProcessPrefix()));
  // Only the last path section is searched, since the folder "7.0" has a dot itself.
  EXPECT_FALSE(names[1][0].section(QLatin1Char('/'), -1).contains(QLatin1Char('.')));

  // Every level of the folder is private to the user.
  for (fs::path level : {Runtime() / "Velmora Inc", Runtime() / "Velmora Inc" / "Qelt", TempFolder()}) {
    struct stat st {};
    // lstat does not follow links, so a link in place of a folder would fail the S_ISDIR check.
    ASSERT_EQ(::lstat(level.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
}

TEST_F(KaxFileSystemTest, StateAndParameterErrors) {
  EXPECT_EQ(KaxFsThrownCode([] { Kax::GetTempFilePath("k", "x"); }), Kax::ERR_NOT_INITIALIZED);
  Kax::InitFileSystem();
  // A second start without a shut-down between them is an error, not a silent repeat.
  EXPECT_EQ(KaxFsThrownCode([] { Kax::InitFileSystem(); }), Kax::ERR_INCONSISTENCY);
  // Both slashes are refused in either part, the backslash too, although Linux allows it in file
  // names. The last pair shows that the kind is checked when the extension is empty.
  for (const auto& [kind, extension] : std::vector<std::pair<QString, QString>>{
           {"a/b", "x"}, {"a\\b", "x"}, {"k", "x/y"}, {"k", "x\\y"}, {"/", ""}}) {
    EXPECT_EQ(KaxFsThrownCode([&] { Kax::GetTempFilePath(kind, extension); }), Kax::ERR_WRONG_PARAM)
        << kind.toStdString() << " " << extension.toStdString();
  }
  Kax::UnInitFileSystem();
  EXPECT_EQ(KaxFsThrownCode([] { Kax::GetTempFilePath("k", "x"); }), Kax::ERR_NOT_INITIALIZED);
}

TEST_F(KaxFileSystemTest, TakenNameIsSkipped) {
  Kax::InitFileSystem();
  const QString first = Kax::GetTempFilePath("pdf", "tmp");
  // The counter is the eight hex digits before ".tmp".
  const QString head = first.left(first.size() - 12);
  // A name ending in "0000000a.tmp" gives 10: the last 12 characters are eight digits and the four
  // of ".tmp".
  const std::uint32_t counter = first.mid(first.size() - 12, 8).toUInt(nullptr, 16);
  auto nameWith = [&](std::uint32_t n) {
    return head + QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')) + QStringLiteral(".tmp");
  };
  // Occupies the very next name, so the following call has to notice the file and go one further.
  KaxFsTouch(nameWith(counter + 1).toStdString());
  EXPECT_EQ(Kax::GetTempFilePath("pdf", "tmp"), nameWith(counter + 2));
  // The skipped number is used up: the sequence goes on from counter + 2 and does not return to
  // it.
  EXPECT_EQ(Kax::GetTempFilePath("pdf", "tmp"), nameWith(counter + 3));
}

TEST_F(KaxFileSystemTest, PlantedFirstLevelMakesStartUpFail) {
  const fs::path elsewhere = scratch_.Path() / "elsewhere";
  fs::create_directory(elsewhere);
  // The first level is now a link to a folder elsewhere. Start-up has to refuse it, and the empty
  // target shows that nothing was created through the link.
  fs::create_directory_symlink(elsewhere, Runtime() / "Velmora Inc");
  EXPECT_EQ(KaxFsThrownCode([] { Kax::InitFileSystem(); }), Kax::ERR_FILE_IO);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // A failed start leaves the state uninitialised, not half usable.
  EXPECT_EQ(KaxFsThrownCode([] { Kax::GetTempFilePath("k", ""); }), Kax::ERR_NOT_INITIALIZED);

  // Changing the owner needs root. The link case above has been checked by now, and the skip
  // leaves the test here.
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user can only be planted as root";
  // Removes the link itself, not the folder it points to.
  fs::remove(Runtime() / "Velmora Inc");
  fs::create_directory(Runtime() / "Velmora Inc");
  ASSERT_EQ(::chown((Runtime() / "Velmora Inc").c_str(), 12345, 12345), 0);
  EXPECT_EQ(KaxFsThrownCode([] { Kax::InitFileSystem(); }), Kax::ERR_FILE_IO);
  EXPECT_TRUE(fs::is_empty(Runtime() / "Velmora Inc"));
}

TEST_F(KaxFileSystemTest, ShutDownRemovesOnlyThisProcessEntries) {
  Kax::InitFileSystem();
  const fs::path folder = TempFolder();
  const std::string prefix = ProcessPrefix().toStdString();
  // The same prefix in capitals; its file has to go too, so the match ignores case.
  const std::string upper = ProcessPrefix().toUpper().toStdString();
  // The next process id gives a name of the same form that belongs to another process and must
  // survive.
  const std::string other = QStringLiteral("kax%1_")
                                .arg(static_cast<std::uint32_t>(::getpid()) + 1, 8, 16, QLatin1Char('0'))
                                .toStdString();
  const fs::path target = scratch_.Path() / "target.txt";
  KaxFsTouch(target);
  KaxFsTouch(Kax::GetTempFilePath("pdf", "tmp").toStdString());
  KaxFsTouch(folder / (upper + "UPPER00000001.TMP"));
  // The link carries this process's prefix and is removed, while its target outside the folder
  // must remain.
  fs::create_symlink(target, folder / (prefix + "link00000001"));
  fs::create_directory(folder / (prefix + "dir00000001"));
  // Makes the folder non-empty, so shut-down has to delete it with its contents.
  KaxFsTouch(folder / (prefix + "dir00000001") / "inner");
  KaxFsTouch(folder / (other + "pdf00000001.tmp"));
  KaxFsTouch(folder / "unrelated.txt");

  Kax::UnInitFileSystem();
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
  // Comparing the whole set catches an entry left behind as well as one removed by mistake.
  EXPECT_EQ(left, (std::set<std::string>{other + "pdf00000001.tmp", "unrelated.txt"}));
  EXPECT_TRUE(fs::is_regular_file(target));
  // Initialised again, names are handed out again.
  Kax::InitFileSystem();
  EXPECT_NO_THROW(Kax::GetTempFilePath("k", ""));
}

TEST_F(KaxFileSystemTest, FreshDataHomeGetsEveryLevel) {
  // The data home does not exist yet, so this call has to create it and the levels below. It works
  // without InitFileSystem; `true` asks for the trailing slash.
  const QString folder = Kax::GetUserDataDirPath(true);
  EXPECT_EQ(folder.toStdString(), (scratch_.Path() / "data" / "Velmora Inc" / "Qelt" / "7.0").string() + "/");
  EXPECT_TRUE(fs::is_directory(folder.toStdString()));
  EXPECT_FALSE(Kax::GetUserDataDirPath(false).endsWith(QLatin1Char('/')));
}

TEST_F(KaxFileSystemTest, FolderHelpers) {
  const fs::path nested = scratch_.Path() / "a" / "b" / "c";
  // Creates the missing parents "a" and "b" along with "c". Repeating the call on the existing
  // folder is no error, but a regular file at the path is.
  Kax::CreateDir(QString::fromStdString(nested.string()).toStdU16String());
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_NO_THROW(Kax::CreateDir(QString::fromStdString(nested.string()).toStdU16String()));
  const fs::path file = scratch_.Path() / "file";
  KaxFsTouch(file);
  EXPECT_EQ(KaxFsThrownCode([&] { Kax::CreateDir(QString::fromStdString(file.string()).toStdU16String()); }),
            Kax::ERR_FILE_IO);
  EXPECT_EQ(KaxFsThrownCode([] { Kax::CreateDir(u""); }), Kax::ERR_WRONG_PARAM);

  fs::create_symlink(scratch_.Path() / "missing", scratch_.Path() / "dangling");
  auto exists = [](const fs::path& p) {
    return Kax::FileDirExists(QString::fromStdString(p.string()).toStdU16String());
  };
  EXPECT_TRUE(exists(file));
  EXPECT_TRUE(exists(nested));
  // The link itself counts as existing, although its target does not.
  EXPECT_TRUE(exists(scratch_.Path() / "dangling"));
  EXPECT_FALSE(exists(scratch_.Path() / "missing"));
  // A path below a regular file is reported as absent, not as an error.
  EXPECT_FALSE(exists(file / "below"));
  EXPECT_EQ(KaxFsThrownCode([] { Kax::FileDirExists(u""); }), Kax::ERR_WRONG_PARAM);

  EXPECT_EQ(Kax::AppendTrailingDelimIfMissing(u"/x/"), u"/x/");
  EXPECT_EQ(Kax::AppendTrailingDelimIfMissing(u"/x"), u"/x/");
  // Only "/" counts as a delimiter, so a path ending in a backslash still gets one.
  EXPECT_EQ(Kax::AppendTrailingDelimIfMissing(u"C:\\x\\"), u"C:\\x\\/");
  EXPECT_EQ(KaxFsThrownCode([] { Kax::AppendTrailingDelimIfMissing(u""); }), Kax::ERR_WRONG_PARAM);
}

TEST_F(KaxFileSystemTest, DataAndResourceFolders) {
  {
    // The value ends in a slash on purpose: `false` must strip it and `true` must not double it.
    KaxEnvSetting data("QUARLIN_DATA_DIR", "/opt/quarlin-data/");
    EXPECT_EQ(Kax::GetDataDirPath(false), QStringLiteral("/opt/quarlin-data"));
    EXPECT_EQ(Kax::GetDataDirPath(true), QStringLiteral("/opt/quarlin-data/"));
    EXPECT_EQ(Kax::GetResDirPath(true), QStringLiteral("/opt/quarlin-data/UI/"));
    EXPECT_EQ(Kax::GetResDirPath(false), QStringLiteral("/opt/quarlin-data/UI"));
  }
  ::unsetenv("QUARLIN_DATA_DIR");
  // The test program's folder holds no data folders: the repository's data/ is the root.
  const QString repository =
      QString::fromStdString((fs::path(QUARLIN_SOURCE_DIR) / "data").lexically_normal().string());
  EXPECT_EQ(Kax::GetDataDirPath(false), repository);
  EXPECT_EQ(Kax::GetResDirPath(true), repository + QStringLiteral("/UI/"));
}

TEST(KaxMediaTypesTest, LookupIsExact) {
  // The type must match in full: capitals or a trailing blank find nothing, and "audio/mpeg" does
  // not match "audio/mpeg3".
  const std::pair<const char*, const char*> cases[] = {
      {"video/x-matroska", "mkv"}, {"audio/mpeg3", "mp3"},
      {"audio/mp4", "mp4a"},       {"audio/x-aiff", "aiff"},
      {"audio/aiff", "aiff"},      {"video/avi", "avi"},
      {"VIDEO/AVI", ""},           {"audio/mpeg", ""},
      {"video/avi ", ""},          {"", ""},
  };
  for (const auto& [type, extension] : cases) {
    EXPECT_EQ(Kax::GetExtensionForMediaType(QString::fromLatin1(type)), QString::fromLatin1(extension))
        << type;
  }
  // Checked separately, because QString's comparison treats null and empty as equal and the loop
  // cannot tell them apart.
  EXPECT_TRUE(Kax::GetExtensionForMediaType(QStringLiteral("audio/mpeg")).isNull());
}

// Records what would be handed to the desktop.
class KaxOpenExternallyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The opener is process-wide and captures this fixture, so TearDown has to put the previous
    // one back before the fixture is gone.
    previous_ = Kax::SetExternalOpener([this](const QUrl& url, const QString&) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override { Kax::SetExternalOpener(previous_); }

  fs::path Make(const std::string& name, fs::perms perms) {
    const fs::path path = scratch_.Path() / name;
    KaxFsTouch(path);
    // Set after writing, and replaces the whole mode, so the umask has no influence on the bits
    // under test.
    fs::permissions(path, perms);
    return path;
  }

  ScratchFolder scratch_;
  KaxEnvSetting data_{"XDG_DATA_HOME", (scratch_.Path() / "data").string()};
  Kax::ExternalOpener previous_;
  std::vector<QUrl> opened_;
};

TEST_F(KaxOpenExternallyTest, OnlyRegularFilesAreHandedOver) {
  const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  // The blank in the name checks that the path survives the conversion to a URL and back.
  const fs::path clip = Make("clip 1.mp4", readable);
  ASSERT_TRUE(Kax::OpenFileExternally(QString::fromStdString(clip.string())));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(clip.string())));
  EXPECT_TRUE(opened_[0].toString().startsWith(QStringLiteral("file:///")));
  // An absolute path gives exactly three slashes; a fourth would mean that the path gained an
  // extra one.
  EXPECT_FALSE(opened_[0].toString().startsWith(QStringLiteral("file:////")));
  EXPECT_EQ(opened_[0].toLocalFile().toStdString(), clip.string());

  const fs::path desktop = Make("run.desktop", readable);
  // A link with a media name that leads to a .desktop file: the name alone must not get it opened.
  fs::create_symlink(desktop, scratch_.Path() / "movie.mp4");
  // One execute bit is enough for refusal, whether for the owner or for others. The .desktop
  // ending counts in capitals too, and a missing file and a folder are refused as well.
  const fs::path refused[] = {
      Make("tool.mp4", readable | fs::perms::owner_exec),
      Make("script.sh", readable | fs::perms::others_exec),
      desktop,
      Make("UPPER.DESKTOP", readable),
      scratch_.Path() / "movie.mp4",
      scratch_.Path() / "missing.mp4",
      scratch_.Path(),
  };
  for (const fs::path& path : refused)
    EXPECT_FALSE(Kax::OpenFileExternally(QString::fromStdString(path.string()))) << path;
  EXPECT_FALSE(Kax::OpenFileExternally(QString()));
  // Still only the clip: no refused path, nor the null string, reached the opener.
  EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace
