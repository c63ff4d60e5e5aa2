// The missing-resource handler with the PDF library started on a scratch data folder that lacks
// the CMaps asked for, and a scratch per-user data folder the handler copies into.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "Kax/filesystem.h"
#include "Kax/missingresourcehandler.h"
#include "pdf/library/startup.h"
#include "tests/Kax/kaxtestenv.h"

namespace Velmora::Kax {
namespace {

const char* const kMissingTree = "/usr/share/poppler/cMap";

// Counts the library's requests and passes them on.
class MissingCountingHandler : public MissingResourceHandler {
 public:
  // The counter is atomic because one case calls this from two threads. Overriding one overload
  // hides the base class's others, so the using declaration below brings back the UTF-16 one that
  // the cases call.
  bool GetMissingResource(const Mosk::String& relativePath) override {
    ++requests;
    return MissingResourceHandler::GetMissingResource(relativePath);
  }
  using MissingResourceHandler::GetMissingResource;
  std::atomic<int> requests{0};
};

// A missing file reads as empty, so a caller comparing two files should first know that one has
// content.
QByteArray MissingReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MissingResourceTest : public ::testing::Test {
 protected:
  // The library may have been started by an earlier case of this program: it is stopped,
  // started on the scratch folders, and put back as it was afterwards.
  static void SetUpTestSuite() {
    home_ = new QTemporaryDir();
    dataDir_ = new QTemporaryDir();
    // Set before GetUserDataDirPath is called below, so that the per-user folder falls inside the
    // scratch home.
    env_ = new ::Velmora::Testing::KaxEnvSetting("XDG_DATA_HOME", home_->path().toStdString());
    handler_ = new MissingCountingHandler();
    // The folder list is read while the library still runs. The loop after it then stops the
    // library until a stop fails, at most 1000 times, and counts the stops so that the teardown
    // can restore the same number of starts.
    try {
      for (std::uint32_t k = 0; k < Mosk::DAL::GetDataDirPathsNum(); ++k)
        savedFolders_.push_back(Mosk::ToStdString(Mosk::DAL::GetDataDirPath(k)));
    } catch (...) {
      // Not started: there is no folder list.
    }
    while (savedStarts_ < 1000 && Mosk::DAL::UnInitialize().GetCode() == 0) ++savedStarts_;
    // The first folder is empty, so lookups miss and reach the handler. The second is where the
    // handler puts its copies, so later lookups find them.
    Mosk::DAL::Initialize({dataDir_->path().toStdString(), GetUserDataDirPath(true).toStdString()}, "",
                          handler_, 1, 3, 6, false);
  }

  static void TearDownTestSuite() {
    // The suite's own start ends first, because the library was given handler_, which is deleted
    // below.
    Mosk::DAL::UnInitialize();
    // The stub instance takes the place of handler_. With three saved starts, this call restores
    // one and the loop two; with none, the single start is undone again after the loop.
    Mosk::DAL::Initialize(savedFolders_.empty() ? std::vector<std::string>{"/nonexistent"} : savedFolders_, "",
                          &Mosk::DAL::MissingResourceHandlerStub::Instance(), 1, 3, 6, false);
    // Initialize above took one count; the stopped ones beyond it come back as counts.
    for (int i = 1; i < savedStarts_; ++i)
      Mosk::DAL::Initialize(savedFolders_, "", nullptr, 1, 3, 6, false);
    if (savedStarts_ == 0) Mosk::DAL::UnInitialize();
    delete handler_;
    delete env_;
    delete dataDir_;
    delete home_;
  }

  void SetUp() override {
    if (!QFileInfo::exists(QString(kMissingTree) + "/Adobe-Japan1/UniJIS-UCS2-H"))
      GTEST_SKIP() << "poppler-data is not installed";
    // The folders are shared by the whole suite, so a copy left by an earlier case would be found
    // without asking the handler.
    QDir(GetUserDataDirPath(true) + "CMaps").removeRecursively();
    // Also undoes the empty folder that one of the cases sets.
    handler_->SetPackageCMapFolder(kMissingTree);
    handler_->requests = 0;
  }

  static QTemporaryDir* home_;
  static QTemporaryDir* dataDir_;
  static ::Velmora::Testing::KaxEnvSetting* env_;
  static MissingCountingHandler* handler_;
  static std::vector<std::string> savedFolders_;
  static int savedStarts_;
};

QTemporaryDir* MissingResourceTest::home_ = nullptr;
QTemporaryDir* MissingResourceTest::dataDir_ = nullptr;
::Velmora::Testing::KaxEnvSetting* MissingResourceTest::env_ = nullptr;
MissingCountingHandler* MissingResourceTest::handler_ = nullptr;
std::vector<std::string> MissingResourceTest::savedFolders_;
int MissingResourceTest::savedStarts_ = 0;

TEST_F(MissingResourceTest, LibraryLookupCopiesThePackagesCMapOnce) {
  const QString copy = GetUserDataDirPath(true) + "CMaps/UniJIS-UCS2-H";
  const Mosk::String found = Mosk::DAL::GetResourceFullPath("CMaps/UniJIS-UCS2-H", true);
  EXPECT_EQ(handler_->requests.load(), 1);
  // Both paths are cleaned first, so that doubled separators or dots do not count as a difference.
  EXPECT_EQ(QDir::cleanPath(QString::fromStdString(Mosk::ToStdString(found))), QDir::cleanPath(copy));
  const QByteArray original = MissingReadAll(QString(kMissingTree) + "/Adobe-Japan1/UniJIS-UCS2-H");
  // Two unreadable files would both read as empty and compare equal, so the original must have
  // content.
  ASSERT_FALSE(original.isEmpty());
  EXPECT_EQ(MissingReadAll(copy), original);
  // Found in the per-user folder from now on, without asking.
  Mosk::DAL::GetResourceFullPath("CMaps/UniJIS-UCS2-H", true);
  EXPECT_EQ(handler_->requests.load(), 1);
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(GetUserDataDirPath(true) + "CMaps").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(MissingResourceTest, CMapAbsentFromThePackageIsReportedOncePerName) {
  QTemporaryDir emptyTree;
  handler_->SetPackageCMapFolder(emptyTree.path());
  QSignalSpy spy(handler_, &MissingResourceHandler::ResourceMissing);
  EXPECT_FALSE(handler_->GetMissingResource(Mosk::String("CMaps/UniJIS-UCS2-H")));
  // The same name through the other overload must not lead to a second report.
  EXPECT_FALSE(handler_->GetMissingResource(std::u16string(u"CMaps/UniJIS-UCS2-H")));
  // Delivered through the event loop only.
  EXPECT_EQ(spy.count(), 0);
  // The signal is queued, so it reaches the spy only once events are processed.
  QCoreApplication::processEvents();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(),
            QString("Missing resource CMaps/UniJIS-UCS2-H: install the Debian package poppler-data"));
  EXPECT_FALSE(QFileInfo::exists(GetUserDataDirPath(true) + "CMaps/UniJIS-UCS2-H"));
}

TEST_F(MissingResourceTest, RequestsOutsideThePredefinedCMapsAreRefusedUntouched) {
  // The names climb out of the folder, enter a subfolder, are absolute (even inside the per-user
  // folder), hold a line break, are hidden, empty or 128 characters long, or lack the CMaps folder
  // in front.
  const std::string cases[] = {"CMaps/../../x", "CMaps/a/b", GetUserDataDirPath(true).toStdString() + "CMaps/x",
                               "/tmp/x", "CMaps/x\n", "CMaps/.hidden", "CMaps/", "ICCs/x", "UniJIS-UCS2-H",
                               "CMaps/" + std::string(128, 'a')};
  // Taken before the requests, so that any new entry at the top of the data home, hidden ones
  // included, shows up in the comparison at the end.
  const QStringList before = QDir(home_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(handler_->GetMissingResource(Mosk::String(path.data(), path.size())));
  }
  EXPECT_FALSE(handler_->GetMissingResource(std::u16string(u"CMaps/../UniJIS-UCS2-H")));
  EXPECT_FALSE(QFileInfo::exists(GetUserDataDirPath(true) + "CMaps"));
  EXPECT_FALSE(QFileInfo::exists(GetUserDataDirPath(true) + "../../x"));
  EXPECT_EQ(QDir(home_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

TEST_F(MissingResourceTest, TwoThreadsAskingAtOnceGetOneCopy) {
  const QString copy = GetUserDataDirPath(true) + "CMaps/UniGB-UCS2-H";
  std::atomic<bool> go{false};
  // Plain bools are enough: each thread writes only its own element, and both are read after the
  // joins.
  bool answers[2] = {false, false};
  auto ask = [&](int i) {
    while (!go.load()) std::this_thread::yield();
    answers[i] = handler_->GetMissingResource(Mosk::String("CMaps/UniGB-UCS2-H"));
  };
  std::thread first(ask, 0), second(ask, 1);
  // Both threads spin on this flag, so neither starts its request before both have been created
  // and the two overlap as closely as possible.
  go = true;
  first.join();
  second.join();
  EXPECT_TRUE(answers[0]);
  // Whichever thread comes second must also report success, not fail because the copy is already
  // there or being made.
  EXPECT_TRUE(answers[1]);
  EXPECT_EQ(MissingReadAll(copy), MissingReadAll(QString(kMissingTree) + "/Adobe-GB1/UniGB-UCS2-H"));
  EXPECT_EQ(QDir(GetUserDataDirPath(true) + "CMaps").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
}  // namespace Velmora::Kax
