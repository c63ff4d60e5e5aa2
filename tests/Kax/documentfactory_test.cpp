// Opening files through the main document dispatcher, on real files: every outcome of the
// document factory as a listener meets it, on the GUI thread and once per attempt, with every
// factory and worker thread gone afterwards, and the dispatcher's log lines.
#include "Kax/documentfactory.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kax/maindocumentdispatcher.h"
#include "Kax/messageslogger.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

// A worker held at a point of its opening until the test lets it go.
class KaxOpenGate {
 public:
  // Blocks the calling thread. The waiter is told apart from a spurious wake-up by the predicate,
  // and because released_ stays true, a call that comes after Release passes straight through.
  void Arrive() {
    std::unique_lock<std::mutex> hold(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return released_; });
  }
  // Never blocks on the gate itself, so the GUI thread can poll it while a worker sits in Arrive;
  // the wait there gives up the mutex.
  bool Reached() {
    std::lock_guard<std::mutex> hold(mutex_);
    return reached_;
  }
  void Release() {
    std::lock_guard<std::mutex> hold(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  // Guards both flags, which are written on one thread and read on another.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

// One dispatcher with a recording listener; the factories and threads it makes are followed
// until they are destroyed.
class KaxOpenSession {
 public:
  KaxOpenSession() { KaxOpenStartLibraries(); }
  // The session owns the documents handed to the recorder and frees them here, so a test must not
  // delete one itself.
  ~KaxOpenSession() {
    for (IReadOnlyDoc* document : recorder.documents) delete document;
  }

  // The order matters: factories are made first so that the listener is attached and the objects
  // are followed before OpenFiles sets anything going. A listener added later would miss the
  // "requested" call.
  void Start(const QStringList& paths) {
    dispatcher.CreateFactories(paths);
    for (DocumentFactory* factory : dispatcher.GetFactories()) {
      dispatcher.AddListener(factory, &recorder);
      Follow(factory);
    }
    // The worker threads are found as children of the dispatcher, so they have to exist before the
    // opening starts and some of them end.
    for (QThread* worker : dispatcher.findChildren<QThread*>()) Follow(worker);
    dispatcher.OpenFiles(paths);
  }
  // Keeps one guarded pointer per object. A repeated call for the same object changes nothing.
  void Follow(QObject* object) {
    for (const QPointer<QObject>& known : followed_)
      if (known == object) return;
    followed_.append(QPointer<QObject>(object));
  }
  // Runs the event loop while waiting, which lets results queued by a worker reach the GUI thread.
  // The count is cumulative over the session: a second attempt waits for 2, not for 1 again. Gives
  // false after 60 seconds.
  bool WaitForOutcomes(int count) {
    return QTest::qWaitFor([&] { return recorder.Outcomes() >= count; }, 60000);
  }
  // Every factory and thread object destroyed.
  bool WaitUntilAllGone() {
    return QTest::qWaitFor(
        [&] {
          // A QPointer turns null when its object is destroyed, so one that is still set means
          // something is alive. With nothing followed the answer is true at once.
          for (const QPointer<QObject>& object : followed_)
            if (object) return false;
          return true;
        },
        60000);
  }

  MainDocumentDispatcher dispatcher{nullptr};
  KaxOpenRecorder recorder;

 private:
  // These pointers observe and own nothing.
  QList<QPointer<QObject>> followed_;
};

class KaxOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxUseScratchDataHome();
    namespace fs = std::filesystem;
    // The mixed-case suffixes here and on the next line are deliberate: both files must still be
    // recognised as PDF and text.
    fs::copy_file(KaxOpenFixture("pages.pdf"), scratch_ / "x.PDF");
    fs::copy_file(KaxOpenFixture("sample.txt"), scratch_ / "notes.Txt");
    fs::copy_file(KaxOpenFixture("encrypted.pdf"), scratch_ / "locked.pdf");
    // The content is a valid PDF under all three names, so a refusal can come from the name alone.
    // In x.pdf.bak the last suffix is the one that counts.
    for (const char* name : {"table.csv", "x.pdf.bak", "nodot"})
      fs::copy_file(KaxOpenFixture("pages.pdf"), scratch_ / name);
    // The first 2 KiB of a PDF whose page tree does not fit in them.
    KaxOpenWriteManyPagePdf(scratch_ / "many.pdf", 3000);
    Velmora::Testing::WriteFile(scratch_ / "truncated.pdf",
                                Velmora::Testing::ReadFile(scratch_ / "many.pdf").substr(0, 2048));
  }
  // The hooks are static and would outlive the test, reaching into the next one. One of them also
  // holds a reference to a local variable of its test.
  void TearDown() override { DocumentFactory::SetTestHooks({}); }

  QString Path(const char* name) const { return KaxOpenQPath(scratch_ / name); }

  Velmora::Testing::ScratchFolder scratch_;
};

TEST_F(KaxOpenTest, OutcomesOfOneAttempt) {
  struct Case {
    const char* name;
    const char* outcome;
    // Left empty where no flags are to be compared, which is the case for the unsupported names.
    std::vector<bool> flags;  // engine, PDF library, text library, application
  };
  // A missing password sets no error flag, while the truncated file sets the second one and no
  // other.
  const std::vector<Case> cases = {
      {"x.PDF", "opened", {false, false, false, false}},
      {"notes.Txt", "opened", {false, false, false, false}},
      {"table.csv", "unsupported", {}},
      {"x.pdf.bak", "unsupported", {}},
      {"nodot", "unsupported", {}},
      {"locked.pdf", "password", {false, false, false, false}},
      {"truncated.pdf", "failed", {false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created before the session, so the watch is in place when the dispatcher writes its first
    // lines.
    KaxLogWatch log;
    KaxOpenSession session;
    session.Start({Path(c.name)});
    ASSERT_TRUE(session.WaitForOutcomes(1));
    // The list is compared whole and in order; for x.PDF it is "requested x.PDF", then "opened
    // x.PDF". An extra or missing call fails the test.
    EXPECT_EQ(session.recorder.calls,
              QStringList({QStringLiteral("requested ") + c.name,
                           QString::fromLatin1(c.outcome) + QLatin1Char(' ') + c.name}));
    EXPECT_FALSE(session.recorder.wrongThread);
    if (!c.flags.empty()) {
      EXPECT_EQ(session.recorder.flags[c.name], c.flags);
    }
    // After a password request the factory has to stay for a retry, so waiting for its end would
    // run into the timeout. The other outcomes must have removed it from the dispatcher by now.
    const bool waits = std::string(c.outcome) == "password";
    EXPECT_EQ(session.dispatcher.HasFactory(Path(c.name)), waits);
    if (!waits) {
      EXPECT_TRUE(session.WaitUntilAllGone());
    }
    EXPECT_EQ(session.recorder.documents.size(), std::string(c.outcome) == "opened" ? 1u : 0u);
    // Without a log file the remaining checks are skipped and the case rests on the listener's
    // record.
    if (!log.Found()) continue;
    const std::string text = log.NewText();
    // The log puts a space before each item: the quote, the name and the rest are three.
    EXPECT_NE(text.find(std::string("Start opening \" ") + c.name + " \" document"), std::string::npos);
    const std::string ending = std::string("Opening of \" ") + c.name + " \"";
    if (std::string(c.outcome) == "opened") {
      EXPECT_NE(text.find(ending + " has successfully finished"), std::string::npos);
    } else if (std::string(c.outcome) == "failed") {
      EXPECT_NE(text.find(ending + " has failed"), std::string::npos);
    } else {
      // The search is case-sensitive, so the lower-case "Start opening" line does not match.
      // Neither an unsupported file nor a password request may write an ending line.
      EXPECT_EQ(text.find("Opening of"), std::string::npos);
    }
    if (std::string(c.outcome) == "failed") {
      // The expected text is built by the logger's own item class from the recorded error, so the
      // test does not repeat the layout of an error in the log.
      const Mosk::Error record = session.recorder.lastMoskErrors[c.name];
      EXPECT_NE(record.GetCode(), 0);
      EXPECT_NE(text.find(LogItem(record).Text().toStdString()), std::string::npos);
    }
    if (waits) {
      // The PDF branch of the factory writes its "start" and "end" and nothing about the failure.
      std::size_t lines = 0;
      // Counts occurrences by searching again from one character past the last hit, until find
      // reports npos.
      for (std::size_t at = text.find("DocumentFactory::OpenPdfDocument"); at != std::string::npos;
           at = text.find("DocumentFactory::OpenPdfDocument", at + 1))
        ++lines;
      EXPECT_EQ(lines, 2u);
    }
  }
}

TEST_F(KaxOpenTest, APasswordIsAskedForUntilItFits) {
  KaxLogWatch log;
  KaxOpenSession session;
  const QString path = Path("locked.pdf");
  session.Start({path});
  ASSERT_TRUE(session.WaitForOutcomes(1));
  // The retry goes through the factory that is already waiting, and the listener hears "requested"
  // again before the new outcome.
  session.dispatcher.RetryOpenWithPassword(path, QStringLiteral("wrong-guess-7"));
  ASSERT_TRUE(session.WaitForOutcomes(2));
  // A wrong password leaves the factory in place, ready for another try.
  EXPECT_TRUE(session.dispatcher.HasFactory(path));
  session.dispatcher.RetryOpenWithPassword(path, QStringLiteral("user"));
  ASSERT_TRUE(session.WaitForOutcomes(3));
  EXPECT_EQ(session.recorder.calls,
            QStringList({"requested locked.pdf", "password locked.pdf", "requested locked.pdf",
                         "password locked.pdf", "requested locked.pdf", "opened locked.pdf"}));
  EXPECT_EQ(session.recorder.flags["locked.pdf"], std::vector<bool>({false, false, false, false}));
  ASSERT_EQ(session.recorder.documents.size(), 1u);
  // The page count shows that the document was really read after the right password.
  EXPECT_EQ(session.recorder.documents[0]->GetPageCount(), 5);
  EXPECT_FALSE(session.recorder.wrongThread);
  EXPECT_FALSE(session.dispatcher.HasFactory(path));
  EXPECT_TRUE(session.WaitUntilAllGone());
  if (log.Found()) {
    const std::string text = log.NewText();
    // A password that was tried must not end up in the log.
    EXPECT_EQ(text.find("wrong-guess-7"), std::string::npos);
    EXPECT_NE(text.find("Opening of \" locked.pdf \" has successfully finished"), std::string::npos);
  }
}

TEST_F(KaxOpenTest, GivingUpAPasswordEndsTheOpening) {
  KaxLogWatch log;
  KaxOpenSession session;
  const QString path = Path("locked.pdf");
  session.Start({path});
  ASSERT_TRUE(session.WaitForOutcomes(1));
  session.dispatcher.CancelOpenOfDocumentWithPassword(path);
  // Checked with no wait in between: the cancellation is told within the call itself, since the
  // factory is idle and no worker has to answer. The objects may go later, hence the wait below.
  EXPECT_EQ(session.recorder.calls.last(), QStringLiteral("cancelled locked.pdf"));
  EXPECT_FALSE(session.dispatcher.HasFactory(path));
  EXPECT_TRUE(session.WaitUntilAllGone());
  if (log.Found()) {
    EXPECT_NE(log.NewText().find("Opening of \" locked.pdf \" cancelled"), std::string::npos);
  }
}

TEST_F(KaxOpenTest, CancelWhileTheDocumentIsBuilt) {
  // Shared with the hook, which keeps the gate alive for as long as the hook is stored.
  auto gate = std::make_shared<KaxOpenGate>();
  std::atomic<bool> first{true};
  DocumentFactory::TestHooks hooks;
  // exchange returns the old value, so the first progress report gives true and stops at the gate,
  // and later ones give false and run on. Without this test the report would be a repeated
  // stopping point.
  hooks.progress = [gate, &first](DocumentFactory*, int) {
    if (first.exchange(false)) gate->Arrive();
  };
  DocumentFactory::SetTestHooks(hooks);
  KaxLogWatch log;
  KaxOpenSession session;
  const QString path = Path("x.PDF");
  session.Start({path});
  // Polling keeps the event loop running. From here the worker is known to be in the middle of
  // building.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Reached(); }, 60000));
  // A second request for the same file while it runs makes nothing new.
  session.dispatcher.CreateFactories({path});
  // The repeated request is still announced, which is why "requested" stands twice in the expected
  // calls beside a single "cancelled".
  session.dispatcher.OpenFiles({path});
  EXPECT_EQ(session.dispatcher.GetFactories().size(), 1);
  // Cancelling before the release makes the result certain: the worker finds the request when it
  // moves on. In the other order the build might finish first.
  session.dispatcher.CancelDocumentOpen(path);
  gate->Release();
  ASSERT_TRUE(session.WaitForOutcomes(1));
  EXPECT_EQ(session.recorder.calls, QStringList({"requested x.PDF", "requested x.PDF", "cancelled x.PDF"}));
  EXPECT_EQ(session.recorder.flags["x.PDF"], std::vector<bool>({false, false, false, false}));
  EXPECT_TRUE(session.recorder.documents.empty());
  EXPECT_TRUE(session.WaitUntilAllGone());
  if (log.Found()) {
    EXPECT_NE(log.NewText().find("Opening of \" x.PDF \" cancelled"), std::string::npos);
  }
}

TEST_F(KaxOpenTest, ATextDocumentCancelledJustAfterItWasBuiltIsDeleted) {
  // Atomic and shared because the destroyed signal may be raised on another thread, and the lambda
  // needs the flag to exist until then.
  auto destroyed = std::make_shared<std::atomic<bool>>(false);
  DocumentFactory::TestHooks hooks;
  hooks.afterBuild = [destroyed](DocumentFactory* factory, IReadOnlyDoc* document) {
    QObject::connect(document, &QObject::destroyed, [destroyed] { destroyed->store(true); });
    // The document exists at this point but has not been handed out, so nobody but the factory can
    // delete it.
    factory->Cancel();
  };
  DocumentFactory::SetTestHooks(hooks);
  KaxOpenSession session;
  session.Start({Path("notes.Txt")});
  ASSERT_TRUE(session.WaitForOutcomes(1));
  EXPECT_EQ(session.recorder.calls.last(), QStringLiteral("cancelled notes.Txt"));
  EXPECT_TRUE(session.WaitUntilAllGone());
  // The deletion may come after the listener is told, so it is waited for separately.
  EXPECT_TRUE(QTest::qWaitFor([&] { return destroyed->load(); }, 60000));
}

TEST_F(KaxOpenTest, AForeignExceptionIsKeptAsAnApplicationError) {
  DocumentFactory::TestHooks hooks;
  // An int matches no handler for an exception class, so it can be caught by a catch-all handler
  // alone.
  hooks.beforeBuild = [](DocumentFactory*) { throw 7; };
  DocumentFactory::SetTestHooks(hooks);
  KaxLogWatch log;
  KaxOpenSession session;
  session.Start({Path("x.PDF")});
  ASSERT_TRUE(session.WaitForOutcomes(1));
  EXPECT_EQ(session.recorder.calls.last(), QStringLiteral("failed x.PDF"));
  EXPECT_EQ(session.recorder.flags["x.PDF"], std::vector<bool>({false, false, false, true}));
  const Kax::Error error = session.recorder.lastKaxErrors["x.PDF"];
  EXPECT_EQ(error.GetCode(), 1);
  // The error names the method that caught the exception, not the hook that threw it. The strings
  // are compared by content, not by address.
  EXPECT_STREQ(error.GetFunction(), "Velmora::Kax::DocumentFactory::OpenPdfDocument");
  EXPECT_GT(error.GetLine(), 0);
  EXPECT_TRUE(session.WaitUntilAllGone());
  if (log.Found()) {
    EXPECT_NE(log.NewText().find("Some unknown exception is caught"), std::string::npos);
  }
}

TEST_F(KaxOpenTest, TheSamePathTwiceMakesOneFactoryAndTellsTwice) {
  KaxOpenSession session;
  const QString path = Path("notes.Txt");
  // Duplicates are dropped within one list, and Start then repeats the same list to show that they
  // are dropped between calls too.
  session.dispatcher.CreateFactories({path, path});
  EXPECT_EQ(session.dispatcher.GetFactories().size(), 1);
  session.Start({path, path});
  ASSERT_TRUE(session.WaitForOutcomes(1));
  // Waiting for the end before comparing the calls gives a second, unwanted opening the time to
  // show itself.
  EXPECT_TRUE(session.WaitUntilAllGone());
  EXPECT_EQ(session.recorder.calls,
            QStringList({"requested notes.Txt", "requested notes.Txt", "opened notes.Txt"}));
  EXPECT_GT(session.recorder.progressReports, 0);
}

TEST_F(KaxOpenTest, ASuccessWithoutADocumentTellsNobodyAndEndsTheFactory) {
  KaxLogWatch log;
  KaxOpenSession session;
  const QString path = Path("locked.pdf");
  // A factory back on the GUI thread, waiting for a password, reports a success without a
  // document.
  session.Start({path});
  ASSERT_TRUE(session.WaitForOutcomes(1));
  // Borrowed from the dispatcher and not to be used after the signal below, which ends the
  // factory.
  DocumentFactory* factory = session.dispatcher.FindFactory(path);
  ASSERT_NE(factory, nullptr);
  // Sender and receiver are on the GUI thread, so the dispatcher has handled the signal by the
  // time this line returns and the checks can follow directly.
  emit factory->DocumentSuccessfullyOpened(nullptr);
  EXPECT_EQ(session.recorder.calls, QStringList({"requested locked.pdf", "password locked.pdf"}));
  EXPECT_FALSE(session.dispatcher.HasFactory(path));
  EXPECT_TRUE(session.WaitUntilAllGone());
  if (log.Found()) {
    EXPECT_NE(log.NewText().find("Opening of \" locked.pdf \" has successfully finished"), std::string::npos);
  }
}

TEST_F(KaxOpenTest, AListenerRemovingItselfWhileToldDisturbsNoOther) {
  class KaxOpenLeaver : public KaxOpenRecorder {
   public:
    void OnDocumentOpenFailed(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) override {
      // Removes itself before recording, so the set of listeners changes while the dispatcher is
      // still telling them.
      dispatcher->RemoveListener(factory, this);
      KaxOpenRecorder::OnDocumentOpenFailed(dispatcher, factory);
    }
  };
  KaxOpenSession session;
  KaxOpenLeaver leaver;
  const QString path = Path("truncated.pdf");
  // The factory is made ahead of Start so that the leaver is registered before the session's own
  // recorder, which must still hear of the failure.
  session.dispatcher.CreateFactories({path});
  DocumentFactory* factory = session.dispatcher.FindFactory(path);
  session.dispatcher.AddListener(factory, &leaver);
  session.dispatcher.AddListener(factory, &leaver);  // no listener twice
  session.Start({path});
  ASSERT_TRUE(session.WaitForOutcomes(1));
  EXPECT_TRUE(session.WaitUntilAllGone());
  // One "requested" proves that the double registration counted once.
  EXPECT_EQ(leaver.calls, QStringList({"requested truncated.pdf", "failed truncated.pdf"}));
  EXPECT_EQ(session.recorder.calls, QStringList({"requested truncated.pdf", "failed truncated.pdf"}));
}

// The batch converter's form: on the calling thread, no hand-over.
TEST_F(KaxOpenTest, OpenDocumentOnTheCallingThread) {
  KaxOpenStartLibraries();
  struct Case {
    const char* name;
    bool opens;
    // Zero for table.csv: here an unsupported name is reported by the null result, without a
    // signal.
    int outcomeSignals;
  };
  for (const Case& c : {Case{"x.PDF", true, 1}, Case{"notes.Txt", true, 1}, Case{"table.csv", false, 0},
                        Case{"truncated.pdf", false, 1}}) {
    SCOPED_TRACE(c.name);
    DocumentFactory factory(Path(c.name), QString(), nullptr, nullptr);
    int outcomes = 0;
    // These four signals share one signature and fit in one list; the success signal carries a
    // document and is connected on its own below.
    for (auto signal :
         {&DocumentFactory::DocumentOpenFailed, &DocumentFactory::DocumentOpenCancelled,
          &DocumentFactory::UnsupportedDocumentFormat, &DocumentFactory::WrongPasswordForDocument})
      QObject::connect(&factory, signal, [&] { ++outcomes; });
    QObject::connect(&factory, &DocumentFactory::DocumentSuccessfullyOpened,
                     [&](IReadOnlyDoc*) { ++outcomes; });
    // The caller owns the returned document, and a null result is fine here. Being declared after
    // the factory, it is deleted before it.
    std::unique_ptr<IReadOnlyDoc> document(factory.OpenDocument());
    EXPECT_EQ(document != nullptr, c.opens);
    // No event loop runs in this test, so the signals counted were emitted during the call.
    EXPECT_EQ(outcomes, c.outcomeSignals);
    EXPECT_EQ(factory.thread(), QThread::currentThread());
  }
}

}  // namespace

}  // namespace Velmora::Kax::Testing
