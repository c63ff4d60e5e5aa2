// The tabs of the open documents as their users meet them, on the virtual X server: the question
// before unsaved changes are lost, save and save-as with the " *" mark, the tab bar under the
// mouse, closing while a conversion or an opening runs, and the tab widget's own look.
#include "Kax/Widgets/maintabwidget.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/documentconverter.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/application.h"
#include "Kax/errortexts.h"
#include "Kax/maindocumentdispatcher.h"
#include "Kax/terminaterequests.h"
#include "Kax/undostack.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/savekit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::maintabwidget_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// A text conversion of the whole document on its worker, which waits at its first progress
// report until released, so that the GUI finds it running. Every request is deleted by the
// receiver of its result, as the conversion controller does. As there, the document goes busy
// before the worker starts: the mode change takes the document's lock on the GUI thread, which
// the held worker would keep from it until its hold ran out.
class KaxTabsHeldConversion {
 public:
  KaxTabsHeldConversion(MainController* controller, MainDocView* view, const fs::path& output)
      : worker_(view->GetDocument()->GetAsyncDocumentConverter()) {
    BasicConversionDocument* document = view->GetDocument();
    controller->ActivateBusyMode(view);
    document->SelectAll();
    // The pages hold no text: without this every page would go through OCR.
    Tolk::Options options = document->GetConversionDocument()->GetOptions();
    options.SetOCRMode(3);
    document->SetConversionOptions(options);
    hold_ = QObject::connect(
        worker_->GetProgressMonitor(), &ProgressMonitor::Progress, worker_->GetProgressMonitor(),
        [this](int) {
          // Reports made on the GUI thread (as the request is set up) pass. The first report of
          // the run is held until the test releases it or the run is cancelled, so that a close
          // answered Yes always meets a run that is still going.
          if (QThread::currentThread() != worker_.data() || held_.exchange(true)) return;
          ProgressMonitor* monitor = worker_->GetProgressMonitor();
          for (int waited = 0; waited < 60000 && !gate_.tryAcquire(1, 10); waited += 10) {
            if (monitor->IsCancelRequested()) break;
          }
        },
        Qt::DirectConnection);
    const auto ending = [this](const char* name) {
      return [this, name](ConversionOptions* request) {
        results.append(QString::fromLatin1(name));
        delete request;
      };
    };
    QObject::connect(worker_, &AsyncDocumentConverter::ConversionFinished, &context_, ending("finished"));
    QObject::connect(worker_, &AsyncDocumentConverter::ConversionCancelled, &context_, ending("cancelled"));
    QObject::connect(worker_, &AsyncDocumentConverter::ConversionError, &context_, ending("error"));
    auto* request = new TextConversionOptions;
    request->outputPath = KaxOpenQPath(output);
    worker_->Start(request);
  }
  ~KaxTabsHeldConversion() {
    Release();
    if (worker_) worker_->wait();
    QObject::disconnect(hold_);
  }
  KaxTabsHeldConversion(const KaxTabsHeldConversion&) = delete;
  KaxTabsHeldConversion& operator=(const KaxTabsHeldConversion&) = delete;

  bool WaitUntilHeld() {
    return QTest::qWaitFor([this] { return held_.load(); }, 60000);
  }
  void Release() {
    if (!released_.exchange(true)) gate_.release();
  }
  AsyncDocumentConverter* Worker() const { return worker_; }

  QStringList results;

 private:
  QPointer<AsyncDocumentConverter> worker_;
  QMetaObject::Connection hold_;
  QSemaphore gate_;
  std::atomic<bool> held_{false};
  std::atomic<bool> released_{false};
  QObject context_;
};

// An opening held on its worker thread at one point until released.
struct KaxTabsGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false;
  bool released = false;

  void Hold() {
    std::unique_lock<std::mutex> hold(mutex);
    reached = true;
    changed.notify_all();
    changed.wait(hold, [this] { return released; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(mutex);
    released = true;
    changed.notify_all();
  }
  bool Reached() {
    std::lock_guard<std::mutex> hold(mutex);
    return reached;
  }
};

// Answers the next modal widget of a kind by clicking a button, keeping its text.
template <class Widget>
std::unique_ptr<AnswerModal> KaxTabsAnswer(const QString& button, QString* text = nullptr,
                                           std::function<void()> before = {}) {
  return std::make_unique<AnswerModal>(IsA<Widget>, [button, text, before](QWidget* dialog) {
    if (text) {
      auto* error = qobject_cast<KaxErrorMessageDialog*>(dialog);
      *text = error ? error->GetErrorText() : MessageText(dialog);
    }
    if (before) before();
    ClickButton(dialog, button);
  });
}

class KaxTabsTest : public KaxWindowTest {
 protected:
  MainTabBar* Bar() const { return Tabs()->GetMainTabBar(); }
  // A scratch copy of pages.pdf in a folder of its own.
  fs::path CopyOfPages(const std::string& folder) {
    fs::create_directories(scratch_ / folder);
    const fs::path file = scratch_ / folder / "pages.pdf";
    fs::copy_file(KaxOpenFixture("pages.pdf"), file);
    return file;
  }
  static PdfDocument* Pdf(MainDocView* view) {
    return qobject_cast<PdfDocument*>(view->GetReadOnlyDocument());
  }
  // An edit through the document's undo stack: the second page turned.
  static bool Turn(MainDocView* view) {
    return Pdf(view)->PushUndoCommand(new KaxSaveTurnCommand(Pdf(view), 2, 90));
  }
  QString Label(MainDocView* view) const {
    QLabel* label = Bar()->GetTabLabel(Tabs()->indexOf(view));
    return label ? label->text() : QStringLiteral("<no label>");
  }
  // A generated 200-page document, opened with the pages in sight drawn: drawing a page takes
  // the document lock on the GUI thread, which a held conversion keeps. None on failure.
  MainDocView* OpenManyPagesDrawn() {
    const fs::path many = scratch_ / "many.pdf";
    KaxOpenWriteManyPagePdf(many, 40);
    MainDocView* view = OpenAndWait(many);
    if (!view) return nullptr;
    // The preview panel's thumbnails draw pages of the document too, taking its lock on the GUI
    // thread at any time; these tests are about the tab, so the panel goes.
    window_->ShowPreviewPanel(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool drawn = QTest::qWaitFor(
        [view] {
          const auto pages = view->GetVisiblePages();
          for (quint32 page : pages)
            if (!view->GetPageItem(page)->HasImage()) return false;
          return !pages.isEmpty();
        },
        60000);
    QTest::qWait(50);
    return drawn ? view : nullptr;
  }
  void SendMouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& at) {
    QMouseEvent event(type, QPointF(at), QPointF(Bar()->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Bar(), &event);
  }
};

// The question before a modified PDF's tab closes, answered every way: Cancel keeps it, No
// closes it with the file untouched, Yes saves and closes, and a save that fails keeps the tab.
TEST_F(KaxTabsTest, ClosingAModifiedPdfAsksAndDoesAsAnswered) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  struct Case {
    const char* answer;
    bool readOnly;
    bool closes;
  };
  const Case cases[] = {
      {"Cancel", false, false}, {"No", false, true}, {"Yes", false, true}, {"Yes", true, false}};
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + (c.readOnly ? " on a read-only file" : ""));
    const fs::path file = CopyOfPages("case" + std::to_string(row++));
    std::optional<KaxUnwritable> lock;
    if (c.readOnly) {
      lock.emplace(file);
      if (!lock->Ok()) {
        ADD_FAILURE() << "the file could not be made read-only";
        continue;
      }
    }
    const std::string before = ReadFile(file);
    MainDocView* view = OpenAndWait(file);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Turn(view));
    const QPointer<MainDocView> alive(view);
    if (c.readOnly) {
      // The save of the File menu fails the same way, and the mark stays.
      QString error;
      auto errorShown = KaxTabsAnswer<KaxErrorMessageDialog>(QStringLiteral("m_okButton"), &error);
      Tabs()->SaveCurrentDoc();
      EXPECT_TRUE(errorShown->Answered());
      EXPECT_TRUE(error.contains(QLatin1String("Mosk error"))) << error.toStdString();
      EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
    }
    QString question;
    QString error;
    auto asked = KaxTabsAnswer<QMessageBox>(QString::fromLatin1(c.answer), &question);
    auto errorShown = KaxTabsAnswer<KaxErrorMessageDialog>(QStringLiteral("m_okButton"), &error);
    QTest::mouseClick(Bar()->GetCloseButton(Tabs()->indexOf(view)), Qt::LeftButton);
    EXPECT_TRUE(asked->Answered());
    EXPECT_EQ(question, QStringLiteral("Do you want to save changes to 'pages.pdf' before closing?"));
    EXPECT_EQ(errorShown->Answered(), c.readOnly);
    EXPECT_EQ(Tabs()->count(), c.closes ? 0 : 1);
    if (std::string(c.answer) == "Yes" && !c.readOnly) {
      EXPECT_EQ(KaxSaveRotation(file, 2), 90);
      EXPECT_TRUE(KaxSaveChecks(file));
    } else {
      EXPECT_EQ(ReadFile(file), before);
    }
    if (!c.closes) {
      ASSERT_TRUE(alive);
      EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
      // Undone, the document closes without a question.
      Pdf(view)->GetUndoStack()->Undo();
      EXPECT_TRUE(Tabs()->CloseTab(Tabs()->indexOf(view)));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The open file written by another program while the tab holds an edit: another PDF copied
// over it, deleted, renamed over, cut short, or saved by a second document of the same file.
// File > Save says so in words and writes nothing (the path keeps what the other program left,
// the mark stays), and so does the question before closing, which then keeps the tab. The
// message offers Save As, which writes a complete file with the edit wherever the open file's
// bytes are still held, and otherwise says that the file no longer holds them.
TEST_F(KaxTabsTest, ASaveOverAFileChangedElsewhereSaysSoAndOffersSaveAs) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  OptionsFrontend& options = OptionsFrontend::Instance();
  const QString previousFolder = options.GetLastFileOpenedDir();
  const fs::path other = scratch_ / "other.pdf";
  KaxOpenWriteManyPagePdf(other, 3);
  const std::string otherBytes = ReadFile(other);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> act;
    const char* says;
    bool bytesHeld;
  };
  const Case cases[] = {
      {"another PDF copied over it", [&](const fs::path& file) { WriteFile(file, otherBytes); },
       "\"pages.pdf\" was changed by another program since it was opened here", false},
      {"deleted", [](const fs::path& file) { fs::remove(file); },
       "\"pages.pdf\" was removed or moved by another program since it was opened here", true},
      {"renamed over",
       [&](const fs::path& file) {
         fs::copy_file(other, file.parent_path() / "new.pdf");
         fs::rename(file.parent_path() / "new.pdf", file);
       },
       "\"pages.pdf\" was replaced with another file by another program", true},
      {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); },
       "\"pages.pdf\" was changed by another program", false},
      {"saved by a second document",
       [](const fs::path& file) {
         PdfDocument second(KaxOpenQPath(file), QString(), nullptr);
         ASSERT_TRUE(second.PushUndoCommand(new KaxSaveTurnCommand(&second, 3, 180)));
         second.Save();
       },
       "\"pages.pdf\" was changed by another program", true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = CopyOfPages("changed" + std::to_string(row++));
    options.SetLastFileOpenedDir(KaxOpenQPath(file.parent_path()));
    MainDocView* view = OpenAndWait(file);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Turn(view));
    c.act(file);
    const bool there = fs::exists(file);
    const std::string left = there ? ReadFile(file) : std::string();
    const auto isChangedBox = [](QWidget* w) {
      return qobject_cast<QMessageBox*>(w) && MessageText(w).contains(QLatin1String("by another program"));
    };

    // Closing: the question answered Yes, the message answered Cancel; the tab stays.
    {
      QString told;
      auto asked = KaxTabsAnswer<QMessageBox>(QStringLiteral("Yes"));
      AnswerModal refused(isChangedBox, [&](QWidget* box) {
        told = MessageText(box);
        ClickButton(box, QStringLiteral("Cancel"));
      });
      QTest::mouseClick(Bar()->GetCloseButton(Tabs()->indexOf(view)), Qt::LeftButton);
      EXPECT_TRUE(asked->Answered());
      EXPECT_TRUE(refused.Answered());
      EXPECT_TRUE(told.startsWith(QLatin1String(c.says))) << told.toStdString();
      ASSERT_EQ(Tabs()->count(), 1);
      EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
    }

    // File > Save: the message, then Save As from it.
    QString told;
    QString gone;
    AnswerModal refused(isChangedBox, [&](QWidget* box) {
      told = MessageText(box);
      // Nothing was written yet, and the mark is still there.
      EXPECT_EQ(fs::exists(file), there);
      if (there) EXPECT_EQ(ReadFile(file), left);
      EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
      ClickButton(box, QStringLiteral("Save As..."));
    });
    AnswerModal chooser(IsA<QFileDialog>, [](QWidget* dialog) {
      TypeFileName(dialog, QStringLiteral("saved.pdf"));
      ClickButton(dialog, QStringLiteral("Save"));
    });
    AnswerModal refusedCopy(
        [](QWidget* w) {
          return qobject_cast<QMessageBox*>(w) && MessageText(w).contains(QLatin1String("no longer holds"));
        },
        [&](QWidget* box) {
          gone = MessageText(box);
          ClickButton(box, QStringLiteral("OK"));
        });
    ActionManager::Instance()->GetAction(2)->trigger();
    EXPECT_TRUE(refused.Answered());
    EXPECT_TRUE(told.contains(QLatin1String("Use Save As"))) << told.toStdString();
    EXPECT_TRUE(chooser.Answered());
    EXPECT_EQ(fs::exists(file), there);
    if (there) EXPECT_EQ(ReadFile(file), left);
    const fs::path saved = file.parent_path() / "saved.pdf";
    if (c.bytesHeld) {
      EXPECT_FALSE(refusedCopy.Answered());
      ASSERT_TRUE(fs::exists(saved));
      EXPECT_TRUE(KaxSaveChecks(saved));
      EXPECT_EQ(KaxSaveRotation(saved, 2), 90);
      EXPECT_EQ(KaxSaveRotation(saved, 3), 0);
      EXPECT_EQ(Label(view), QStringLiteral("saved.pdf"));
    } else {
      EXPECT_TRUE(refusedCopy.Answered());
      EXPECT_TRUE(gone.contains(QLatin1String("\"pages.pdf\", the file it was opened from, was changed by another "
                                              "program")))
          << gone.toStdString();
      EXPECT_FALSE(gone.contains(QLatin1String("folder"))) << gone.toStdString();
      EXPECT_FALSE(fs::exists(saved));
      EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
      Pdf(view)->GetUndoStack()->Undo();
    }
    EXPECT_TRUE(Tabs()->CloseTab(Tabs()->indexOf(view)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  options.SetLastFileOpenedDir(previousFolder);
}

// Terminate requests (SIGTERM) over a modified PDF: the first asks about the changes, a second
// one while the question waits ends the program at once, unanswered, with the file as it was;
// with no window on the screen the first request already does so.
TEST_F(KaxTabsTest, ASecondTerminateRequestEndsWithoutSaving) {
  const fs::path file = CopyOfPages("terminate");
  const std::string before = ReadFile(file);
  MainDocView* view = OpenAndWait(file);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Turn(view));
  auto requests = std::make_unique<TerminateRequests>();
  ASSERT_TRUE(requests->IsWatching());
  QSignalSpy ending(requests.get(), &TerminateRequests::Ending);
  // QCoreApplication::exit leaves every event loop returning at once until the application's
  // own loop has run: the tests that follow get that back, and the question back.
  const auto restore = [] {
    Application::SetEnding(false);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  };

  QString question;
  int shown = 0;
  AnswerModal asked(IsA<QMessageBox>, [&](QWidget* box) {
    ++shown;
    question = MessageText(box);
    ::kill(::getpid(), SIGTERM);
  });
  ::kill(::getpid(), SIGTERM);
  const bool ended = QTest::qWaitFor([&] { return ending.count() == 1; }, 20000);
  const bool wasEnding = Application::IsEnding();
  restore();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(wasEnding);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(question, QStringLiteral("Do you want to save changes to 'pages.pdf' before closing?"));
  EXPECT_EQ(requests->GetRequestCount(), 2);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
  requests.reset();

  // No window to answer on: the first request of a fresh watcher ends the program.
  {
    TerminateRequests fresh;
    ASSERT_TRUE(fresh.IsWatching());
    QSignalSpy freshEnding(&fresh, &TerminateRequests::Ending);
    window_->hide();
    ::kill(::getpid(), SIGTERM);
    const bool endedAtOnce = QTest::qWaitFor([&] { return freshEnding.count() == 1; }, 20000);
    restore();
    window_->show();
    EXPECT_TRUE(endedAtOnce);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ReadFile(file), before);
  }
  Pdf(view)->GetUndoStack()->Undo();
}

// A text document is never asked about, and neither save nor save-as touches it.
TEST_F(KaxTabsTest, ATextDocumentIsLeftAlone) {
  const fs::path file = scratch_ / "sample.txt";
  fs::copy_file(KaxOpenFixture("sample.txt"), file);
  const std::string before = ReadFile(file);
  ASSERT_NE(OpenAndWait(file), nullptr);
  AnswerModal anything(Any(), [](QWidget* widget) { widget->close(); });
  Tabs()->SaveCurrentDoc();
  Tabs()->SaveCurrentDocAs();
  EXPECT_TRUE(Tabs()->CloseTab(0));
  QTest::qWait(100);
  EXPECT_FALSE(anything.Answered());
  EXPECT_EQ(Tabs()->count(), 0);
  EXPECT_EQ(ReadFile(file), before);
}

// " *" follows the undo stack: an edit brings it, a save takes it, another edit brings it
// back and undoing that edit takes it again.
TEST_F(KaxTabsTest, TheMarkFollowsTheUndoStack) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const fs::path file = CopyOfPages("mark");
  MainDocView* view = OpenAndWait(file);
  ASSERT_NE(view, nullptr);
  const int index = Tabs()->indexOf(view);
  EXPECT_EQ(Label(view), QStringLiteral("pages.pdf"));
  EXPECT_TRUE(Tabs()->tabText(index).isEmpty());
  EXPECT_EQ(Tabs()->tabToolTip(index), KaxOpenQPath(file));
  ASSERT_TRUE(Turn(view));
  EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
  Tabs()->SaveCurrentDoc();
  EXPECT_EQ(Label(view), QStringLiteral("pages.pdf"));
  EXPECT_EQ(KaxSaveRotation(file, 2), 90);
  EXPECT_TRUE(KaxSaveChecks(file));
  ASSERT_TRUE(Turn(view));
  EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
  Pdf(view)->GetUndoStack()->Undo();
  EXPECT_EQ(Label(view), QStringLiteral("pages.pdf"));
  EXPECT_EQ(KaxSaveRotation(file, 2), 90);
}

// A save that fails says in words what was not saved, in which folder, why and what the user
// can do, with the library's record behind "Copy to clipboard" and in the log; the edit and its
// undo step stay. The folder is made unwritable two ways: locked (for root, whom the mode bits do
// not stop, with the immutable flag) and mounted read-only (a read-only bind mount of itself,
// which needs root); a way this machine does not allow is left out, and the test is skipped when
// neither is there.
TEST_F(KaxTabsTest, AFailedSaveSaysWhatWhereWhyAndWhatToDo) {
  OptionsFrontend& options = OptionsFrontend::Instance();
  const QString previousFolder = options.GetLastFileOpenedDir();
  int tried = 0;
  for (const bool mounted : {false, true}) {
    SCOPED_TRACE(mounted ? "read-only mount" : "locked folder");
    const fs::path file = CopyOfPages(mounted ? "mounted" : "locked");
    const fs::path folder = file.parent_path();
    const std::string before = ReadFile(file);
    std::optional<KaxUnwritable> fileLock;
    std::optional<KaxUnwritable> folderLock;
    std::optional<KaxReadOnlyMount> mount;
    if (mounted) {
      mount.emplace(folder);
      if (!mount->Ok()) continue;
    } else {
      fileLock.emplace(file);
      folderLock.emplace(folder);
      if (!fileLock->Ok() || !folderLock->Ok()) continue;
    }
    ++tried;
    // Root reads the immutable flag as "not permitted", anyone else the mode bits as "denied".
    const QString reason = mounted            ? QStringLiteral("on a drive that can only be read")
                           : ::geteuid() == 0 ? QStringLiteral("locked against changes")
                                              : QStringLiteral("permission");
    MainDocView* view = OpenAndWait(file);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Turn(view));
    const QString folderText = QDir::toNativeSeparators(KaxOpenQPath(folder));
    options.SetLastFileOpenedDir(KaxOpenQPath(folder));

    struct Attempt {
      const char* name;
      int action;  // File > Save (2), File > Save As... (3)
      const char* says;
      const char* record;
    } attempts[] = {
        {"Save", 2, "The changes to \"pages.pdf\" could not be saved in the folder", "ERR_FILE_READ_ONLY"},
        {"Save As", 3, "The document could not be saved as \"copy.pdf\" in the folder", "ERR_FILE_CREATE"},
    };
    for (const Attempt& attempt : attempts) {
      SCOPED_TRACE(attempt.name);
      KaxLogWatch log;
      QString shown;
      QString copied;
      QString record;
      std::optional<AnswerModal> chooser;
      if (attempt.action == 3) {
        chooser.emplace(IsA<QFileDialog>, [](QWidget* dialog) {
          TypeFileName(dialog, QStringLiteral("copy.pdf"));
          ClickButton(dialog, QStringLiteral("Save"));
        });
      }
      AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
        shown = MessageText(dialog);
        record = static_cast<KaxErrorMessageDialog*>(dialog)->GetErrorText();
        ClickButton(dialog, QStringLiteral("m_clipboardButton"));
        copied = QApplication::clipboard()->text();
        ClickButton(dialog, QStringLiteral("m_okButton"));
      });
      ActionManager::Instance()->GetAction(attempt.action)->trigger();
      ASSERT_TRUE(answer.Wait());
      EXPECT_TRUE(shown.startsWith(QLatin1String(attempt.says))) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QStringLiteral("\"%1\"").arg(folderText))) << shown.toStdString();
      EXPECT_TRUE(shown.contains(reason)) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QLatin1String(attempt.action == 2 ? "Use Save As" : "Choose a folder")))
          << shown.toStdString();
      EXPECT_FALSE(shown.contains(QLatin1String("ERR_"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(QLatin1String("Line"))) << shown.toStdString();
      EXPECT_TRUE(record.contains(QLatin1String(attempt.record))) << record.toStdString();
      EXPECT_EQ(copied, record);
      if (log.Found()) EXPECT_NE(log.NewText().find(attempt.record), std::string::npos) << log.NewText();
      EXPECT_EQ(Label(view), QStringLiteral("pages.pdf *"));
      EXPECT_EQ(view->GetReadOnlyDocument()->GetFilePathName(), KaxOpenQPath(file));
    }
    EXPECT_FALSE(fs::exists(folder / "copy.pdf"));
    EXPECT_EQ(ReadFile(file), before);
    // The edit is still there, and Edit > Undo takes it back.
    PdfDocument* pdf = Pdf(view);
    EXPECT_EQ(static_cast<PdfPage*>(pdf->GetPage(2))->GetRotation(), 90);
    ASSERT_TRUE(ActionManager::Instance()->GetAction(12)->isEnabled());
    ActionManager::Instance()->GetAction(12)->trigger();
    EXPECT_EQ(static_cast<PdfPage*>(pdf->GetPage(2))->GetRotation(), 0);
    EXPECT_EQ(Label(view), QStringLiteral("pages.pdf"));
    // Closed before the folder is unlocked or unmounted: the document holds its file open.
    EXPECT_TRUE(Tabs()->CloseTab(Tabs()->indexOf(view)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  options.SetLastFileOpenedDir(previousFolder);
  if (tried == 0) GTEST_SKIP() << "no folder can be made unwritable here";
}

// The reasons a save is refused, from the system's error number the record keeps, each in words
// with what the user can do about it.
TEST(KaxSaveFailureText, NamesTheReasonAndTheWayOn) {
  const QString path = QStringLiteral("/some/folder/report.pdf");
  struct Case {
    int error;
    const char* why;
    const char* inPlace;
    const char* asCopy;
  } cases[] = {
      {EROFS, "the folder is on a drive that can only be read", "Use Save As", "Choose a folder"},
      {EACCES, "you do not have permission to write in the folder", "Use Save As", "Choose a folder"},
      {ENOSPC, "there is no space left on the drive", "Free some space", "Free some space"},
      {EDQUOT, "there is no space left on the drive", "Free some space", "Free some space"},
      {ENOENT, "the folder does not exist", "Use Save As", "Choose a folder"},
      {EIO, "the system reports", "Use Save As", "Try saving in another folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Error error(ERR_FILE_CREATE, "Velmora::Mosk::IO::File::File", 39, c.error,
                      "/some/folder/report.pdf");
    for (const bool saveAs : {false, true}) {
      const QString text = MainTabWidget::SaveFailureText(path, error, saveAs);
      EXPECT_TRUE(text.contains(QStringLiteral("\"report.pdf\" "))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("in the folder \"/some/folder\": ") + QLatin1String(c.why)))
          << text.toStdString();
      EXPECT_TRUE(text.contains(QLatin1String(saveAs ? c.asCopy : c.inPlace))) << text.toStdString();
      EXPECT_TRUE(text.contains(QLatin1String("Undo"))) << text.toStdString();
    }
  }
}

// Save-as asks in Qt's save dialog for a name, proposing the file's own name in the last
// folder; the tab then shows the new name and path. An unwritable folder shows the error and
// changes nothing.
TEST_F(KaxTabsTest, SaveAsTakesTheNewNameOrShowsWhyNot) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  OptionsFrontend& options = OptionsFrontend::Instance();
  const QString previousFolder = options.GetLastFileOpenedDir();
  const fs::path last = scratch_ / "last";
  fs::create_directory(last);
  options.SetLastFileOpenedDir(KaxOpenQPath(last));
  const fs::path file = CopyOfPages("source");
  const std::string before = ReadFile(file);
  MainDocView* view = OpenAndWait(file);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Turn(view));

  QString folder;
  QString proposed;
  QString caption;
  {
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* widget) {
      auto* dialog = static_cast<QFileDialog*>(widget);
      folder = QDir::cleanPath(dialog->directory().absolutePath());
      if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) proposed = edit->text();
      caption = dialog->windowTitle();
      TypeFileName(dialog, QStringLiteral("renamed.pdf"));
      ClickButton(dialog, QStringLiteral("Save"));
    });
    Tabs()->SaveCurrentDocAs();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(folder, KaxOpenQPath(last));
  EXPECT_EQ(proposed, QStringLiteral("pages.pdf"));
  EXPECT_EQ(caption, QStringLiteral("Save As"));
  const fs::path renamed = last / "renamed.pdf";
  ASSERT_TRUE(fs::exists(renamed));
  EXPECT_TRUE(KaxSaveChecks(renamed));
  EXPECT_EQ(KaxSaveRotation(renamed, 2), 90);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(Label(view), QStringLiteral("renamed.pdf"));
  EXPECT_EQ(Tabs()->tabToolTip(Tabs()->indexOf(view)), KaxOpenQPath(renamed));
  // The longer name keeps room for the mark.
  QLabel* label = Bar()->GetTabLabel(Tabs()->indexOf(view));
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("renamed.pdf *")));

  const fs::path locked = scratch_ / "locked";
  fs::create_directory(locked);
  KaxUnwritable lock(locked);
  ASSERT_TRUE(lock.Ok()) << "the folder could not be made unwritable";
  options.SetLastFileOpenedDir(KaxOpenQPath(locked));
  ASSERT_TRUE(Turn(view));
  QString error;
  {
    AnswerModal answer(IsA<QFileDialog>, [](QWidget* dialog) {
      TypeFileName(dialog, QStringLiteral("out.pdf"));
      ClickButton(dialog, QStringLiteral("Save"));
    });
    auto errorShown = KaxTabsAnswer<KaxErrorMessageDialog>(QStringLiteral("m_okButton"), &error);
    Tabs()->SaveCurrentDocAs();
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(errorShown->Answered());
  }
  EXPECT_TRUE(error.contains(QLatin1String("ERR_FILE_CREATE"))) << error.toStdString();
  EXPECT_FALSE(fs::exists(locked / "out.pdf"));
  EXPECT_EQ(Label(view), QStringLiteral("renamed.pdf *"));
  EXPECT_EQ(Tabs()->tabToolTip(Tabs()->indexOf(view)), KaxOpenQPath(renamed));
  EXPECT_EQ(view->GetReadOnlyDocument()->GetFilePathName(), KaxOpenQPath(renamed));
  Pdf(view)->GetUndoStack()->Undo();
  options.SetLastFileOpenedDir(previousFolder);
}

// The tab bar under real mouse events: a click makes a tab current (white label, the others
// grey), a middle click closes the tab under it and nothing on the empty bar, and a tab dragged
// elsewhere is closed by its own close button there.
TEST_F(KaxTabsTest, TheTabBarAnswersTheMouse) {
  const fs::path text = scratch_ / "sample.txt";
  fs::copy_file(KaxOpenFixture("sample.txt"), text);
  MainDocView* pdf = OpenAndWait(CopyOfPages("bar"));
  MainDocView* txt = OpenAndWait(text);
  ASSERT_TRUE(pdf && txt);
  ASSERT_EQ(Tabs()->indexOf(pdf), 0);
  ASSERT_EQ(Tabs()->indexOf(txt), 1);
  const auto styles = [this] {
    QStringList sheets;
    for (int i = 0; i < Bar()->count(); ++i)
      sheets << (Bar()->GetTabLabel(i)->styleSheet() == MainTabBar::CurrentLabelStyle() ? "white" : "grey");
    return sheets;
  };
  EXPECT_EQ(styles(), QStringList({"grey", "white"}));

  QSignalSpy changed(Tabs(), &MainTabWidget::CurrentTabChanged);
  QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(0).center());
  ASSERT_EQ(Tabs()->currentIndex(), 0);
  EXPECT_EQ(styles(), QStringList({"white", "grey"}));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(3).toUInt(), pdf->GetCurrentPageNo());
  EXPECT_EQ(changed.at(0).at(4).toInt(), 5);

  // A middle click beside the tabs, where there is room, closes nothing.
  QRect tabs;
  for (int i = 0; i < Bar()->count(); ++i) tabs |= Bar()->tabRect(i);
  if (tabs.right() + 4 < Bar()->width()) {
    QTest::mouseClick(Bar(), Qt::MiddleButton, Qt::NoModifier, QPoint(Bar()->width() - 2, tabs.center().y()));
    EXPECT_EQ(Tabs()->count(), 2);
  }

  // The first tab dragged past the second.
  QSignalSpy moved(Bar(), &QTabBar::tabMoved);
  const QPoint from = Bar()->tabRect(0).center();
  const QPoint to(Bar()->tabRect(1).right() - 4, from.y());
  SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
  for (int step = 1; step <= 10; ++step)
    SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, from + (to - from) * step / 10);
  SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
  ASSERT_TRUE(moved.count() > 0 || moved.wait(5000));
  ASSERT_EQ(Tabs()->indexOf(pdf), 1);
  EXPECT_EQ(Tabs()->currentWidget(), pdf);
  EXPECT_EQ(styles(), QStringList({"grey", "white"}));

  QSignalSpy closed(Tabs(), &MainTabWidget::DocumentClosed);
  QTest::mouseClick(Bar()->GetCloseButton(1), Qt::LeftButton);
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed.at(0).at(0).value<MainDocView*>(), pdf);
  ASSERT_EQ(Tabs()->count(), 1);
  QTest::mouseClick(Bar(), Qt::MiddleButton, Qt::NoModifier, Bar()->tabRect(0).center());
  ASSERT_EQ(closed.count(), 2);
  EXPECT_EQ(closed.at(1).at(0).value<MainDocView*>(), txt);
  EXPECT_EQ(Tabs()->count(), 0);
}

// Closing a document whose conversion runs asks first: No leaves the conversion to its end;
// Yes stops it, and the tab goes once the worker has finished, with nothing shown after.
TEST_F(KaxTabsTest, ClosingDuringAConversionAsksAndStopsIt) {
  MainDocView* view = OpenManyPagesDrawn();
  ASSERT_NE(view, nullptr);
  const QString question =
      QStringLiteral("A conversion of 'many.pdf' is running. Stop it and close the document?");
  {
    KaxTabsHeldConversion run(controller_, view, scratch_ / "kept.txt");
    ASSERT_TRUE(run.WaitUntilHeld());
    bool runningUnderQuestion = false;
    QString asked;
    auto answer = KaxTabsAnswer<QMessageBox>(QStringLiteral("No"), &asked, [&] {
      runningUnderQuestion = run.Worker()->isRunning();
      run.Release();
    });
    EXPECT_FALSE(Tabs()->CloseTab(Tabs()->indexOf(view)));
    EXPECT_EQ(asked, question);
    EXPECT_TRUE(runningUnderQuestion);
    EXPECT_EQ(Tabs()->count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.results.isEmpty(); }, 60000));
    EXPECT_EQ(run.results, QStringList({"finished"}));
    EXPECT_GT(fs::file_size(scratch_ / "kept.txt"), 0u);
  }
  KaxTabsHeldConversion run(controller_, view, scratch_ / "stopped.txt");
  ASSERT_TRUE(run.WaitUntilHeld());
  const QPointer<AsyncDocumentConverter> worker(run.Worker());
  auto answer = KaxTabsAnswer<QMessageBox>(QStringLiteral("Yes"));
  EXPECT_TRUE(Tabs()->CloseTab(Tabs()->indexOf(view)));
  ASSERT_TRUE(worker);
  EXPECT_TRUE(worker->isFinished());
  EXPECT_EQ(Tabs()->count(), 0);
  AnswerModal after(Any(), [](QWidget* widget) { widget->close(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !run.results.isEmpty(); }, 60000));
  EXPECT_EQ(run.results, QStringList({"cancelled"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 10000));
  QTest::qWait(200);
  EXPECT_FALSE(after.Answered());
}

// The window's close goes through the same question; answered Yes, the conversion stops and the
// window goes with no thread left.
TEST_F(KaxTabsTest, ClosingTheWindowDuringAConversionEndsIt) {
  MainDocView* view = OpenManyPagesDrawn();
  ASSERT_NE(view, nullptr);
  KaxTabsHeldConversion run(controller_, view, scratch_ / "many.txt");
  ASSERT_TRUE(run.WaitUntilHeld());
  const QPointer<AsyncDocumentConverter> worker(run.Worker());
  auto answer = KaxTabsAnswer<QMessageBox>(QStringLiteral("Yes"));
  window_->close();
  EXPECT_TRUE(answer->Answered());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isNull() && worker.isNull(); }, 60000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !run.results.isEmpty(); }, 10000));
  EXPECT_EQ(run.results, QStringList({"cancelled"}));
}

// Closing the window while a file is being opened cancels the opening; the dispatcher and its
// threads go with the window.
TEST_F(KaxTabsTest, ClosingTheWindowDuringAnOpeningEndsIt) {
  const fs::path file = scratch_ / "long.pdf";
  KaxOpenWriteManyPagePdf(file, 3000);
  auto gate = std::make_shared<KaxTabsGate>();
  DocumentFactory::TestHooks hooks;
  hooks.progress = [gate](DocumentFactory*, int value) {
    if (value == 1000) gate->Hold();
  };
  DocumentFactory::SetTestHooks(hooks);
  QObject::connect(Tabs(), &MainTabWidget::DocumentOpenCancelled, [gate](QString) { gate->Release(); });
  const QPointer<MainDocumentDispatcher> dispatcher(controller_->GetDispatcher());
  emit window_->OpenFilesRequest({KaxOpenQPath(file)});
  const bool held = QTest::qWaitFor([&] { return gate->Reached(); }, 60000);
  if (!held) gate->Release();
  ASSERT_TRUE(held);
  QList<QPointer<QThread>> threads;
  for (QThread* thread : dispatcher->findChildren<QThread*>()) threads.append(thread);
  ASSERT_FALSE(threads.isEmpty());
  window_->close();
  gate->Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isNull(); }, 60000));
  EXPECT_TRUE(dispatcher.isNull());
  for (const QPointer<QThread>& thread : threads) EXPECT_TRUE(thread.isNull());
}

// A placeholder's close button gives its opening up at once: its tab goes, and the dispatcher's
// later report finds nothing to remove, also when the document was complete before the
// cancellation reached it (that document is not shown).
TEST_F(KaxTabsTest, ClosingAPlaceholderGivesItsOpeningUp) {
  const fs::path longFile = scratch_ / "long.pdf";
  KaxOpenWriteManyPagePdf(longFile, 3000);
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "held after the document was built" : "held halfway");
    const fs::path file = late ? CopyOfPages("late") : longFile;
    auto gate = std::make_shared<KaxTabsGate>();
    auto documentGone = std::make_shared<std::atomic<bool>>(false);
    DocumentFactory::TestHooks hooks;
    if (late) {
      hooks.afterBuild = [gate, documentGone](DocumentFactory*, IReadOnlyDoc* document) {
        QObject::connect(document, &QObject::destroyed, [documentGone] { documentGone->store(true); });
        gate->Hold();
      };
    } else {
      hooks.progress = [gate](DocumentFactory*, int value) {
        if (value == 1000) gate->Hold();
      };
    }
    DocumentFactory::SetTestHooks(hooks);
    QSignalSpy cancelled(Tabs(), &MainTabWidget::DocumentOpenCancelled);
    QSignalSpy opened(Tabs(), &MainTabWidget::DocumentOpened);
    emit window_->OpenFilesRequest({KaxOpenQPath(file)});
    const bool held = QTest::qWaitFor([&] { return gate->Reached(); }, 60000);
    if (!held) gate->Release();
    ASSERT_TRUE(held);
    ASSERT_EQ(Tabs()->count(), 1);
    const QPointer<QWidget> placeholder(Tabs()->widget(0));
    QTest::mouseClick(Bar()->GetCloseButton(0), Qt::LeftButton);
    EXPECT_EQ(Tabs()->count(), 0);
    ASSERT_EQ(cancelled.count(), 1);
    EXPECT_EQ(cancelled.at(0).at(0).toString(), KaxOpenQPath(file));
    gate->Release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return controller_->GetDispatcher()->GetFactories().isEmpty() && placeholder.isNull(); },
        60000));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(Tabs()->count(), 0);
    if (late) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return documentGone->load(); }, 10000));
    }
    DocumentFactory::SetTestHooks({});
  }
}

// After an opening the recent list has the file at its head, the first document shows the
// second hint bubble once its first page is drawn, FindDocView answers the later of two tabs of
// one path, and GetLastSize follows the widget's resizes.
TEST_F(KaxTabsTest, RecentListHintBubbleFindDocViewAndLastSize) {
  ActionManager::Instance()->GetAction(63)->setChecked(true);
  BubbleHintController* bubbles = window_->GetBubbleHintController();
  const fs::path file = CopyOfPages("find");
  MainDocView* first = OpenAndWait(file);
  ASSERT_NE(first, nullptr);
  QAction* recent = ActionManager::Instance()->GetAction(7);
  ASSERT_TRUE(window_->GetMenuBar()->GetFileMenu()->actions().contains(recent));
  EXPECT_EQ(recent->text(), KaxOpenQPath(file));
  EXPECT_TRUE(QTest::qWaitFor([&] { return bubbles->GetCurrentBubble() == 1; }, 30000));

  DocumentFactory factory(KaxOpenQPath(file), QString(), nullptr, nullptr);
  IReadOnlyDoc* again = factory.OpenDocument();
  ASSERT_NE(again, nullptr);
  Tabs()->OnDocumentSuccessfullyOpened(&factory, again);
  ASSERT_EQ(Tabs()->count(), 2);
  MainDocView* second = Tabs()->GetDocView(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Tabs()->FindDocView(first->GetReadOnlyDocument()), second);
  EXPECT_EQ(Tabs()->FindDocView(again), second);

  const QSize before = Tabs()->GetLastSize();
  EXPECT_EQ(before, Tabs()->size());
  window_->resize(window_->width() + 37, window_->height() + 23);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Tabs()->GetLastSize() != before; }, 5000));
  EXPECT_EQ(Tabs()->GetLastSize(), Tabs()->size());
  ActionManager::Instance()->GetAction(63)->setChecked(false);
}

// With no tab the widget shows a brown-to-orange gradient from top to bottom; with a tab it is
// dark grey where the page leaves it bare. A tab's text becomes its label and its data.
TEST(KaxTabsLookTest, TheBackgroundShowsWhetherTabsAreOpen) {
  MainTabWidget tabs(nullptr);
  tabs.resize(400, 300);
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  const auto near = [](QColor seen, QColor expected) {
    return std::abs(seen.red() - expected.red()) <= 4 && std::abs(seen.green() - expected.green()) <= 4 &&
           std::abs(seen.blue() - expected.blue()) <= 4;
  };
  QImage empty = tabs.grab().toImage();
  const QColor top = empty.pixelColor(200, 1);
  const QColor bottom = empty.pixelColor(200, empty.height() - 2);
  EXPECT_TRUE(near(top, QColor(QStringLiteral("#7F330D")))) << top.name().toStdString();
  EXPECT_TRUE(near(bottom, QColor(QStringLiteral("#CC671F")))) << bottom.name().toStdString();

  auto* page = new QWidget;
  tabs.addTab(page, QStringLiteral("x.pdf"));
  EXPECT_TRUE(tabs.tabText(0).isEmpty());
  EXPECT_EQ(tabs.GetMainTabBar()->GetTabName(0), QStringLiteral("x.pdf"));
  EXPECT_EQ(tabs.GetMainTabBar()->GetTabLabel(0)->text(), QStringLiteral("x.pdf"));
  QTest::qWait(50);
  const QImage full = tabs.grab().toImage();
  const QPoint middle = page->mapTo(&tabs, page->rect().center());
  EXPECT_EQ(full.pixelColor(middle), QColor(51, 51, 51)) << full.pixelColor(middle).name().toStdString();
  tabs.removeTab(0);
  delete page;
}

}  // namespace

}  // namespace Velmora::Kax::Testing::maintabwidget_test
