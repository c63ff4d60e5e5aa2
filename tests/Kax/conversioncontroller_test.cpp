// The conversion controller as the user meets it through the main window: a command builds the
// request, the save dialog and the replace question pick the files, the progress panel sits over
// the page view while the document's worker runs, and the result is reported, opened or put on
// the clipboard. Real conversions of real files, read back with other programs.
#include "Kax/Conversion/conversioncontroller.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Conversion/autocaddialog.h"
#include "Kax/Conversion/basicconversiondialog.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/documentconverter.h"
#include "Kax/Conversion/imagesdialog.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/Dialogs/passworddialog.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/base/startup.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/officeconvert.h"
#include "tests/common/rtfscan.h"
#include "tests/common/toolrunner.h"
#include "tests/common/wordrecall.h"

namespace Velmora::Kax::Testing {

namespace conversioncontroller_test {

using Velmora::Testing::ShellQuote;

// Plays the user at every modal the controller runs, each through AnswerModal: save dialogs get
// the next name of `saveAs` (an empty one, or none left, cancels), questions the next answer of
// `yes` (Yes when none is left), the password dialog the next of `passwords`, the choice, drawing
// and images dialogs the next of `choose`; messages are read and closed. What each showed is kept
// in `seen`, as "<kind>: <text>".
class ConvCtlUser {
 public:
  // The first answerer waits from construction on, so a test fills the queues before it triggers a
  // command; a modal that opens with empty queues gets the default answers.
  ConvCtlUser() { Arm(); }

  // The queues are consumed from the front and never emptied otherwise. Tests assign a whole new
  // deque before a command, which also throws away entries an earlier command left unused.
  std::deque<QString> saveAs;
  std::deque<bool> yes;
  std::deque<QString> passwords;
  std::deque<std::function<void(QWidget*)>> choose;
  // Grows in the order the modals appeared, until a test clears it. Clearing it leaves the answer
  // queues alone.
  QStringList seen;
  // The parent of the last error dialog.
  QWidget* errorParent = nullptr;

  // Picks the lines of one kind and drops the kind, the colon and the blank: for "save", six
  // characters go, so "save: Save As" gives "Save As". The order of appearance is kept, and a kind
  // that was not shown gives an empty list.
  QStringList Seen(const QString& kind) const {
    QStringList texts;
    for (const QString& line : seen)
      if (line.startsWith(kind + QStringLiteral(": "))) texts << line.mid(kind.size() + 2);
    return texts;
  }

 private:
  // Each answered modal arms the next answerer through a zero timer, so the new one is added from
  // the event loop and not from inside the callback of the one still running. Used answerers stay
  // in modals_ until the user is destroyed. The timer is bound to context_, so a pending one does
  // not fire into a destroyed user.
  void Arm() {
    modals_.push_back(std::make_unique<AnswerModal>(Any(), [this](QWidget* modal) {
      Answer(modal);
      QTimer::singleShot(0, &context_, [this] { Arm(); });
    }));
  }

  // The first cast that succeeds decides, so the order matters: the Kax message dialogs are tried
  // before the general QMessageBox, and the choose queue takes only what none of the named types
  // matched. What was shown is recorded before the modal is closed, while its texts can still be
  // read.
  void Answer(QWidget* modal) {
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      // An empty entry is taken off the queue like a name. A test can therefore write {path,
      // QString()} to have the first dialog accepted and the one that follows it cancelled.
      const QString name = saveAs.empty() ? QString() : saveAs.front();
      if (!saveAs.empty()) saveAs.pop_front();
      seen << QStringLiteral("save: ") + files->windowTitle();
      if (name.isEmpty()) {
        files->reject();
        return;
      }
      TypeFileName(files, name);
      ClickButton(files, QStringLiteral("Save"));
    } else if (auto* question = qobject_cast<KaxQuestionMessageDialog*>(modal)) {
      seen << QStringLiteral("question: ") + MessageText(modal);
      // With an empty queue the answer is Yes, so only a test that wants No, or wants to be
      // explicit, has to fill it.
      const bool answer = yes.empty() || yes.front();
      if (!yes.empty()) yes.pop_front();
      ClickButton(question, answer ? QStringLiteral("Yes") : QStringLiteral("No"));
    } else if (auto* error = qobject_cast<KaxErrorMessageDialog*>(modal)) {
      // One error dialog leaves two lines: the full error text under "error" and the words the
      // dialog displays under "shown". Tests count dialogs through "error" alone.
      seen << QStringLiteral("error: ") + error->GetErrorText();
      seen << QStringLiteral("shown: ") + MessageText(modal);
      errorParent = error->parentWidget();
      ClickButton(error, QStringLiteral("OK"));
    } else if (qobject_cast<KaxInfoMessageDialog*>(modal)) {
      seen << QStringLiteral("info: ") + MessageText(modal);
      ClickButton(modal, QStringLiteral("OK"));
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen << QStringLiteral("box: ") + box->text();
      // An answer is taken off the queue only when the box has a Yes button. A plain message with
      // OK leaves the queue as it was, so it cannot use up the answer meant for a later question.
      const bool answer = yes.empty() || yes.front();
      if (box->button(QMessageBox::Yes)) {
        if (!yes.empty()) yes.pop_front();
        box->button(answer ? QMessageBox::Yes : QMessageBox::No)->click();
      } else {
        box->button(QMessageBox::Ok)->click();
      }
    } else if (auto* password = qobject_cast<PasswordDialog*>(modal)) {
      seen << QStringLiteral("password: ") + password->GetFilePath();
      // A missing password is typed as empty text and accepted; this user does not cancel the
      // password dialog.
      const QString typed = passwords.empty() ? QString() : passwords.front();
      if (!passwords.empty()) passwords.pop_front();
      password->GetPasswordEdit()->setText(typed);
      password->accept();
    } else if (!choose.empty()) {
      seen << QStringLiteral("dialog: ") + modal->windowTitle();
      // Copied out before the pop, because the pop destroys the function in the queue. The queue
      // is already in its next state when the action runs.
      const auto action = choose.front();
      choose.pop_front();
      action(modal);
    } else {
      // A modal no branch expects fails the test, with the history that led to it, and is then
      // rejected: left open, it would keep its nested event loop running and the test would hang
      // instead of failing.
      ADD_FAILURE() << "unexpected modal " << modal->metaObject()->className() << " after "
                    << seen.join(QLatin1Char('|')).toStdString();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  }

  // Declared before modals_, so it is destroyed after the answerers.
  QObject context_;
  std::vector<std::unique_ptr<AnswerModal>> modals_;
};

// A tmpfs of a few pages mounted on a folder while it lives, so that writing there fails as on
// a full drive. Ok() is false where mounting is not allowed (not root, no mount privilege in a
// container): nothing was changed then.
class ConvCtlSmallDrive {
 public:
  // The mount covers whatever the folder held before, so files the test needs in it must be
  // written after this constructor. Without root or the mount tool the constructor returns early
  // and ok_ stays false, which also keeps the destructor from unmounting anything.
  explicit ConvCtlSmallDrive(const std::filesystem::path& folder) : quoted_(ShellQuote(folder)) {
    if (::geteuid() != 0 || !Velmora::Testing::HaveTool("mount")) return;
    ok_ = Velmora::Testing::ExitsWith("mount -t tmpfs -o size=64k tmpfs " + quoted_ + " 2>/dev/null");
  }
  // The lazy unmount detaches the folder even if a file on it is still open, so a straggling
  // handle cannot keep the mount past the test.
  ~ConvCtlSmallDrive() {
    if (ok_) Velmora::Testing::RunCommand("umount -l " + quoted_);
  }
  // A copy would unmount the same folder a second time, which could take away a mount made there
  // in the meantime.
  ConvCtlSmallDrive(const ConvCtlSmallDrive&) = delete;
  ConvCtlSmallDrive& operator=(const ConvCtlSmallDrive&) = delete;

  bool Ok() const { return ok_; }
  // Fills the drive with a file of `name` until no byte is left.
  void Fill(const std::filesystem::path& file) const {
    // Asks for 1 MB on a drive of 64 KB, so head must stop early with a write error. That error is
    // the purpose: its message is dropped and the exit status is not looked at.
    Velmora::Testing::RunCommand("head -c 1M /dev/zero > " + ShellQuote(file) + " 2>/dev/null");
  }

 private:
  std::string quoted_;
  bool ok_ = false;
};

// A read-only bind mount of a folder over itself while it lives; Ok() as above.
class ConvCtlReadOnlyDrive {
 public:
  // Two steps: the folder is first bound over itself, then that bind is remounted read-only, so
  // only this folder changes and not the file system under it. Whatever has to exist in the folder
  // must be written before this runs.
  explicit ConvCtlReadOnlyDrive(const std::filesystem::path& folder) : quoted_(ShellQuote(folder)) {
    if (::geteuid() != 0 || !Velmora::Testing::HaveTool("mount")) return;
    if (!Velmora::Testing::ExitsWith("mount --bind " + quoted_ + " " + quoted_ + " 2>/dev/null")) return;
    // Kept apart from ok_: if the bind works and the remount fails, Ok() is false but the bind
    // still has to be undone by the destructor.
    bound_ = true;
    ok_ = Velmora::Testing::ExitsWith("mount -o remount,bind,ro " + quoted_ + " 2>/dev/null");
  }
  ~ConvCtlReadOnlyDrive() {
    if (bound_) Velmora::Testing::RunCommand("umount -l " + quoted_);
  }
  ConvCtlReadOnlyDrive(const ConvCtlReadOnlyDrive&) = delete;
  ConvCtlReadOnlyDrive& operator=(const ConvCtlReadOnlyDrive&) = delete;

  bool Ok() const { return ok_; }

 private:
  std::string quoted_;
  bool bound_ = false;
  bool ok_ = false;
};

// A file size limit on the whole process while it lives (writes past it fail with EFBIG
// rather than ending the process).
class ConvCtlSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered, since its default action would end the process
  // at the first write beyond the limit. With the signal ignored, such a write returns an error
  // the program can handle.
  explicit ConvCtlSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // Only the soft limit goes down. The hard limit stays where it was, because a process without
    // privilege may raise its soft limit again only up to the hard one, and the destructor needs
    // to do that.
    const rlimit cap{bytes, previous_.rlim_max};
    ok_ = ::setrlimit(RLIMIT_FSIZE, &cap) == 0;
  }
  // Undone in the reverse order: the limit is lifted first and the signal handler comes back after
  // it, so at no moment is the low limit combined with the default action.
  ~ConvCtlSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  ConvCtlSizeLimit(const ConvCtlSizeLimit&) = delete;
  ConvCtlSizeLimit& operator=(const ConvCtlSizeLimit&) = delete;

  bool Ok() const { return ok_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
  bool ok_ = false;
};

// What the worker of a document reads of each request it starts: the class, through the code,
// and the layout mode or the image settings.
struct ConvCtlSeenRequest {
  // The value -1 means the request was not of a class that has the field, while 0 is a value the
  // request really carried. Tests rely on the difference, for example when they expect a width of
  // 0 for an image sized by resolution.
  int code = -1;
  int mode = -1;
  int resolution = -1;
  int width = -1;
  int height = -1;
  int delay = -1;
  bool multipage = false;
  QString path;
};

}  // namespace conversioncontroller_test

using namespace conversioncontroller_test;

// Drives the controller inside a real main window. user_ answers modals from before the window
// exists until after it is gone, recorder_ collects what would be opened, and the options, which
// are shared by the whole process, are put back in TearDown so that one test does not change the
// next.
class ConversionControllerTest : public KaxWindowTest {
 protected:
  void SetUp() override {
    KaxWindowTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function. Without this check the
    // code below would go on and use a window that may not exist.
    if (HasFatalFailure()) return;
    Tolk::Error error;
    Tolk::Initialize(error, {Tolk::U8ToU16(Velmora::Testing::Paths::Data())}, std::u16string(), nullptr);
    // Initialize may fill the error object without failing: code 0 is accepted as success as well
    // as an empty error.
    ASSERT_TRUE(error.IsEmpty() || error.GetCode() == 0) << error.ToString();
    // The generated pages hold no text: they are converted without OCR.
    savedOptions_ = TolkOptions::GetCopy();
    // The change is made on a copy; savedOptions_ keeps the values TearDown restores.
    Tolk::Options options = savedOptions_;
    options.SetOCRMode(3);
    TolkOptions::Set(options);
    recorder_ = std::make_unique<OpenRecorder>(controller_);
  }
  void TearDown() override {
    // No conversion may outlive the test's window.
    if (controller_) (void)QTest::qWaitFor([&] { return Conv()->GetRunningCount() == 0; }, 60000);
    // The recorder was built on controller_, so it goes before the base class takes the window
    // down.
    recorder_.reset();
    // These three go back to fixed values, not to what was there before the test. Tests that do
    // not set them rely on these: Word format 2, Excel format 1 and opening after the conversion
    // switched on.
    OptionsFrontend::Instance().SetConversionMSWordFormat(2);
    OptionsFrontend::Instance().SetConversionMSExcelFormat(1);
    OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(true);
    TolkOptions::Set(savedOptions_);
    KaxWindowTest::TearDown();
    // The counterpart of Initialize in SetUp, run last, when the base class has already torn down
    // its part.
    Tolk::Error error;
    Tolk::UnInitialize(error);
  }

  // Looked up through controller_ at each call and not checked for null, so it must not be used
  // once a test has deleted the controller.
  ConversionController* Conv() const { return controller_->GetConversionController(); }
  Action* A(int id) const { return ActionManager::Instance()->GetAction(id); }
  // Mode and sub-mode as one pair, so a test compares both at once and a failure prints both.
  std::pair<int, int> Mode() const {
    return {controller_->GetModeManager()->GetMode(), controller_->GetModeManager()->GetSubMode()};
  }
  QString Out(const std::string& name) const { return KaxOpenQPath(scratch_ / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(scratch_ / name); }
  // The document of whichever view is current. It follows the active tab and needs an open
  // document, so tests call it only after OpenAndWait has succeeded.
  BasicConversionDocument* Doc() const { return controller_->GetCurrentView()->GetDocument(); }

  // Waits until every started conversion has ended and its result was handled.
  bool WaitForConversions() {
    // Waiting this way keeps the event loop turning, which the test needs: modals are answered and
    // the worker's queued signals delivered only while events are processed. After two minutes it
    // gives up and returns false.
    return QTest::qWaitFor([&] { return Conv()->GetRunningCount() == 0; }, 120000);
  }
  // Notes each request the current document's worker starts, read on the worker's thread before
  // the result hands it back.
  void WatchRequests(std::vector<ConvCtlSeenRequest>* seen) {
    // The direct connection makes the lambda run on the worker's own thread, since QThread emits
    // started from there just before run. It appends to the vector without a lock, so a test must
    // read the vector only after WaitForConversions. Call it once per test: a second connection
    // would record each request twice. The vector must outlive the conversions it watches.
    AsyncDocumentConverter* worker = Doc()->GetAsyncDocumentConverter();
    QObject::connect(
        worker, &QThread::started, worker,
        [worker, seen] {
          const ConversionOptions* request = worker->GetRequest();
          ConvCtlSeenRequest r;
          r.code = request->targetFormat;
          r.path = request->outputPath;
          // Three independent checks and not a chain, so a request that matches more than one
          // class fills the fields of each of them.
          if (const auto* word = dynamic_cast<const WordConversionOptions*>(request)) r.mode = word->layoutMode;
          if (const auto* image = dynamic_cast<const ImagesConversionOptions*>(request)) {
            r.resolution = image->resolution;
            r.width = image->width;
            r.height = image->height;
          }
          if (const auto* gif = dynamic_cast<const GIFConversionOptions*>(request)) {
            r.delay = gif->animationDelay;
            r.multipage = gif->multipage;
          }
          seen->push_back(r);
        },
        Qt::DirectConnection);
  }
  // What the Python script prints about `file`; a test failure when the script fails.
  static std::string Python(const std::string& script, const std::filesystem::path& file) {
    // Starts at -1, so a run that leaves the status unset also counts as a failure.
    int status = -1;
    const std::string output = Velmora::Testing::RunCommand(
        "/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file), &status);
    EXPECT_EQ(status, 0) << output;
    return output;
  }
  // The trailing dash sends the text to standard output, where RunCommand picks it up. The result
  // is the reference that converted files are compared with.
  std::string PdfText(const std::filesystem::path& pdf) const {
    return Velmora::Testing::RunCommand("pdftotext -enc UTF-8 " + ShellQuote(pdf) + " -");
  }

  // Being a member, it is armed before SetUp opens the window and still answers while TearDown
  // runs.
  ConvCtlUser user_;
  std::unique_ptr<OpenRecorder> recorder_;
  Tolk::Options savedOptions_;
};

// One PDF goes through three menu conversions: to ODT with opening on, to ODT with opening off,
// and to Word as RTF. The text is compared only at the end, so LibreOffice has to start just once
// for both files.
TEST_F(ConversionControllerTest, WriterFromTheMenuWithProgressBusyModeAndOpening) {
  if (!Velmora::Testing::HaveTool("pdftotext") || !Velmora::Testing::HaveTool("soffice"))
    GTEST_SKIP() << "poppler-utils or LibreOffice missing";
  MainDocView* view = OpenAndWait(KaxOpenFixture("pagesizes.pdf"));
  ASSERT_NE(view, nullptr);
  A(16)->trigger();
  ASSERT_TRUE(A(76)->isEnabled());

  // The panel over the view, read whenever the worker reports progress.
  QStringList messages;
  std::vector<int> values;
  bool busyActions = false;
  AsyncDocumentConverter* worker = Doc()->GetAsyncDocumentConverter();
  // The view is the receiver and lives on the GUI thread, so a report emitted by the worker's
  // thread is queued and the lambda may touch widgets. A queued report can arrive when no panel is
  // shown, which is why the panel is checked.
  const auto connection = QObject::connect(worker, &AsyncDocumentConverter::Progress, view, [&](int) {
    if (auto* panel = qobject_cast<ProgressDialog*>(view->GetOverlay()->GetShownDialog())) {
      messages << panel->GetMessage();
      values.push_back(panel->GetValue());
    }
    // Latches: one report during which all three actions were disabled together is enough, and a
    // later one after the actions are enabled again does not undo it.
    busyActions = busyActions || (!A(76)->isEnabled() && !A(71)->isEnabled() && !A(80)->isEnabled());
  });
  // Filled by a queued slot, so the mode is read after the code that emitted the signal has
  // returned to the event loop and not in the middle of the switch.
  std::pair<int, int> during;
  QObject::connect(Conv(), &ConversionController::ActivateBusyMode, view, [&] { during = Mode(); },
                   Qt::QueuedConnection);

  user_.saveAs = {Out("out.odt")};
  A(76)->trigger();
  ASSERT_TRUE(WaitForConversions());
  QObject::disconnect(connection);
  EXPECT_EQ(user_.Seen("save"), QStringList({QStringLiteral("Save As")}));
  EXPECT_EQ(during, std::make_pair(16, 8192));
  EXPECT_TRUE(busyActions);
  // Guards the calls of front and back below, which are undefined on an empty vector.
  ASSERT_FALSE(values.empty());
  EXPECT_FALSE(messages.filter(QStringLiteral("Converting")).isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
  EXPECT_GT(values.back(), values.front());
  EXPECT_EQ(Mode(), std::make_pair(2, 2));
  EXPECT_EQ(Doc()->GetDocumentInteractionMode(), 2);
  EXPECT_TRUE(A(76)->isEnabled());
  EXPECT_EQ(recorder_->urls, QList<QUrl>({QUrl::fromLocalFile(Out("out.odt"))}));
  EXPECT_TRUE(user_.Seen("error").isEmpty());

  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);
  user_.saveAs = {Out("quiet.odt")};
  A(76)->trigger();
  ASSERT_TRUE(WaitForConversions());
  // The list was not cleared after the first conversion, so a count of 1 means that the second one
  // added nothing.
  EXPECT_EQ(recorder_->urls.size(), 1);
  EXPECT_TRUE(Exists("quiet.odt"));

  // Word as RTF from the menu too, read back by the same LibreOffice start.
  OptionsFrontend::Instance().SetConversionMSWordFormat(1);
  user_.saveAs = {Out("word.rtf")};
  A(71)->trigger();
  ASSERT_TRUE(WaitForConversions());

  const std::filesystem::path texts = scratch_ / "texts";
  std::filesystem::create_directories(texts);
  // Both files are turned into UTF-8 text in one run. The results take the base names of their
  // sources, so out.odt becomes out.txt and word.rtf becomes word.txt.
  const std::string report = Velmora::Testing::OfficeConvert(
      {{"txt:Text (encoded):UTF8", texts, {scratch_ / "out.odt", scratch_ / "word.rtf"}}});
  const std::string source = PdfText(KaxOpenFixture("pagesizes.pdf"));
  for (const char* name : {"out.txt", "word.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(texts / name)) << report;
    // Compared by words and not by bytes, because layout and line breaks differ between the two
    // readers. At least 99 of 100 source words must be found again.
    EXPECT_GE(Velmora::Testing::WordRecall(source, Velmora::Testing::ReadFile(texts / name)), 0.99);
  }
}

// A table test over the format setting and the command. All rows run on the same document and
// worker, so it also shows that a conversion which ends in an error does not block the next one.
TEST_F(ConversionControllerTest, WordCommandsFollowTheWordFormatSetting) {
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  MainDocView* view = OpenAndWait(KaxOpenFixture("pagesizes.pdf"));
  ASSERT_NE(view, nullptr);
  Doc()->SelectAll();
  std::vector<ConvCtlSeenRequest> requests;
  WatchRequests(&requests);
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);
  ConversionController::ClearOfficeMissingForTesting();

  // The setting alone picks the target code: 2 gives 21, 1 gives 22 and 0 gives 20. The layout
  // mode depends on both setting and command: Standard is mode 0 under setting 2 but mode 1 under
  // the other two, and Frames is 1 there but 2 elsewhere. The last row shows that the plain Word
  // command with setting 0 makes the same request as Standard.
  const struct {
    int setting;
    void (ConversionController::*command)();
    const char* name;
    int code;
    int mode;
    const char* log;
  } cases[] = {
      {2, &ConversionController::ConvertToStandardWord, "w2s.docx", 21, 0, "Starting MS Word 2007 Standard conversion"},
      {2, &ConversionController::ConvertToFramesWord, "w2f.docx", 21, 1, "Starting MS Word 2007 Frames conversion"},
      {2, &ConversionController::ConvertToTextWord, "w2t.docx", 21, 0,
       "Starting MS Word 2007 Simple conversion (Inconsistency!!!)"},
      {1, &ConversionController::ConvertToStandardWord, "w1s.rtf", 22, 1, "Starting MS Word RTF Standard conversion"},
      {1, &ConversionController::ConvertToFramesWord, "w1f.rtf", 22, 2, "Starting MS Word RTF Frames conversion"},
      {1, &ConversionController::ConvertToTextWord, "w1t.rtf", 22, 0, "Starting MS Word RTF Simple conversion"},
      {0, &ConversionController::ConvertToStandardWord, "w0s.docx", 20, 1, "Starting MS Word Auto Standard conversion"},
      {0, &ConversionController::ConvertToFramesWord, "w0f.docx", 20, 2, "Starting MS Word Auto Frames conversion"},
      {0, &ConversionController::ConvertToTextWord, "w0t.docx", 20, 0, "Starting MS Word Auto Simple conversion"},
      {0, &ConversionController::ConvertToWord, "auto.docx", 20, 1, "Starting MS Word Auto Standard conversion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsFrontend::Instance().SetConversionMSWordFormat(c.setting);
    // Created before the command runs, so NewText holds only what this row logged; the same
    // message from an earlier row cannot satisfy the check.
    const KaxLogWatch log;
    requests.clear();
    user_.seen.clear();
    user_.saveAs = {Out(c.name)};
    (Conv()->*c.command)();
    ASSERT_TRUE(WaitForConversions());
    // Fatal on purpose, as the next lines index the first request. It holds for setting 0 too: the
    // request reaches the worker, and the error comes from there and not from a check in front of
    // it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, c.code);
    EXPECT_EQ(requests[0].mode, c.mode);
    EXPECT_NE(log.NewText().find(c.log), std::string::npos);
    EXPECT_EQ(Mode(), std::make_pair(2, 2));
    if (c.setting == 0) {
      // No Office here: the error dialog over the document's view, and no file.
      const QStringList errors = user_.Seen("error");
      ASSERT_EQ(errors.size(), 1);
      EXPECT_TRUE(errors[0].contains(QStringLiteral("ERR_MS_OFFICE_MISSING"))) << errors[0].toStdString();
      EXPECT_EQ(user_.errorParent, view);
      EXPECT_FALSE(Exists(c.name));
    } else {
      EXPECT_TRUE(user_.Seen("error").isEmpty());
      EXPECT_TRUE(Exists(c.name));
    }
  }
  // A setting outside the three does nothing.
  OptionsFrontend::Instance().SetConversionMSWordFormat(3);
  user_.seen.clear();
  // Had the command gone on, a save dialog would have been shown, cancelled and noted in seen. An
  // empty list therefore proves that it stopped before asking.
  Conv()->ConvertToStandardWord();
  EXPECT_TRUE(user_.seen.isEmpty());

  const std::string source = PdfText(KaxOpenFixture("pagesizes.pdf"));
  // Walks all w:p elements below the body. The paragraphs property of python-docx lists only the
  // top level, so text inside tables or text boxes would be missing from the comparison.
  const std::string docxScript =
      "import sys, docx\n"
      "from docx.oxml.ns import qn\n"
      "from docx.text.paragraph import Paragraph\n"
      "for p in docx.Document(sys.argv[1]).element.body.iter(qn('w:p')): print(Paragraph(p, None).text)\n";
  const std::string docx = Python(docxScript, scratch_ / "w2s.docx");
  EXPECT_GE(Velmora::Testing::WordRecall(source, docx), 0.99);
  // The RTF is read back by LibreOffice in the Writer test.
  EXPECT_EQ(Velmora::Testing::ReadFile(scratch_ / "w1s.rtf").rfind("{\\rtf", 0), 0u);
}

// Convert to Word with the RTF format on LibreOffice's PDF of tables followed directly by
// paragraphs and two-column text (tests/fixtures/make_rtftables.py): each of the three Word
// commands writes an RTF in which no control word runs into the text after it.
TEST_F(ConversionControllerTest, WordRtfOfTablesAndColumnsPassesTheScan) {
  if (!Velmora::Testing::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  // The script's exit status is not looked at here; if it fails, the PDF is not made and the
  // assertion below on shapes.pdf stops the test.
  Velmora::Testing::RunCommand(
      "/usr/bin/python3 " +
      ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/fixtures/make_rtftables.py") + " " +
      ShellQuote(scratch_ / "fodt"));
  const std::filesystem::path pdfs = scratch_ / "pdf";
  Velmora::Testing::OfficeConvert({{"pdf", pdfs, {scratch_ / "fodt" / "shapes.fodt"}}});
  ASSERT_TRUE(std::filesystem::exists(pdfs / "shapes.pdf"));
  ASSERT_NE(OpenAndWait(pdfs / "shapes.pdf"), nullptr);
  Doc()->SelectAll();
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);
  OptionsFrontend::Instance().SetConversionMSWordFormat(1);
  const std::pair<void (ConversionController::*)(), const char*> commands[] = {
      {&ConversionController::ConvertToTextWord, "text.rtf"},
      {&ConversionController::ConvertToStandardWord, "standard.rtf"},
      {&ConversionController::ConvertToFramesWord, "frames.rtf"},
  };
  for (const auto& [command, name] : commands) {
    SCOPED_TRACE(name);
    user_.seen.clear();
    user_.saveAs = {Out(name)};
    (Conv()->*command)();
    ASSERT_TRUE(WaitForConversions());
    EXPECT_TRUE(user_.Seen("error").isEmpty());
    // Three checks that need each other: the file must start as RTF, the scan must report nothing,
    // and a word from the source must be present, because an RTF without text would pass the scan
    // as well.
    const std::string rtf = Velmora::Testing::ReadFile(scratch_ / name);
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(Velmora::Testing::RtfControlWordReport(rtf), "");
    EXPECT_NE(rtf.find("Ministry"), std::string::npos);
  }
}

TEST_F(ConversionControllerTest, CopyPutsTheTextOnTheClipboardWithoutSaveDialogOrOpening) {
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NE(OpenAndWait(KaxOpenFixture("pagesizes.pdf")), nullptr);
  A(16)->trigger();
  // Emptied first, so text left from an earlier test cannot make the comparison succeed.
  QGuiApplication::clipboard()->clear();
  A(80)->trigger();
  ASSERT_TRUE(WaitForConversions());
  // The list is empty only if no modal of whatever kind appeared, which covers the save dialog,
  // questions and errors in one check.
  EXPECT_TRUE(user_.seen.isEmpty()) << user_.seen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(recorder_->urls.isEmpty());
  EXPECT_EQ(Mode(), std::make_pair(2, 2));
  EXPECT_GE(Velmora::Testing::WordRecall(PdfText(KaxOpenFixture("pagesizes.pdf")),
                          QGuiApplication::clipboard()->text().toStdString()),
            0.99);
}

TEST_F(ConversionControllerTest, SpreadsheetAndPublisherChoices) {
  ASSERT_NE(OpenAndWait(KaxOpenFixture("twotables.pdf")), nullptr);
  Doc()->SelectAll();
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);
  // Builds an answer that presses one named button. The callback keeps only the pointer to the
  // name, which is fine for the string literals used here and would not be for a temporary string.
  const auto click = [](const char* button) {
    return [button](QWidget* dialog) { ClickButton(dialog, QLatin1String(button)); };
  };

  // Cancel, then Custom: no conversion starts; the view's spreadsheet controller takes the
  // request and enters its mode, which is left again before the next choice.
  user_.choose = {click("cancelConversionButton"), click("Define")};
  Conv()->ConvertToExcel();
  Conv()->ConvertToExcel();
  // Can be checked without waiting: the dialogs run inside the two calls above, so both choices
  // have been handled when the calls return.
  EXPECT_EQ(Conv()->GetRunningCount(), 0);
  EXPECT_TRUE(user_.Seen("save").isEmpty());
  CECDocController* cec = controller_->GetCurrentView()->GetCECDocController();
  ASSERT_FALSE(cec->GetCallLog().isEmpty());
  EXPECT_EQ(cec->GetCallLog().front(), QStringLiteral("ActivateCustomExcelConversion"));
  // The mode is entered some time after the call, so it is waited for. It must be left again
  // below, because the conversions that follow start from mode 2, 2.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() == std::make_pair(2, 4); }, 60000));
  cec->DeactivateCustomExcelConversion();
  EXPECT_EQ(Mode(), std::make_pair(2, 2));
  EXPECT_EQ(user_.Seen("dialog"), QStringList({QStringLiteral("Convert to Excel"), QStringLiteral("Convert to Excel")}));

  // Publisher: Custom, then the frames dialog cancelled.
  user_.choose = {click("Define"), click("cancelConversionButton")};
  Conv()->ConvertToPublisher();
  EXPECT_EQ(Conv()->GetRunningCount(), 0);
  EXPECT_TRUE(user_.Seen("save").isEmpty());

  // Automatic: an XLSX whose cells hold the source's tables.
  user_.choose = {click("Convert")};
  user_.saveAs = {Out("tables.xlsx")};
  Conv()->ConvertToExcel();
  ASSERT_TRUE(WaitForConversions());
  ASSERT_TRUE(Exists("tables.xlsx")) << user_.seen.join(QLatin1Char('|')).toStdString();
  // Prints one line per row, with empty cells as nothing and empty cells at both ends stripped. A
  // row of an empty cell, Bolts, 120 and A1 becomes "|Bolts|120|A1" and then "Bolts|120|A1", so a
  // table that starts in a later column still matches.
  const std::string script =
      "import sys, openpyxl\n"
      "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
      "  for row in ws.iter_rows(values_only=True):\n"
      "    print('|'.join('' if v is None else str(v) for v in row).strip('|'))\n";
  const std::string rows = Python(script, scratch_ / "tables.xlsx");
  for (const char* row : {"Item|Count|Shelf", "Bolts|120|A1", "Nuts|340|A2", "Washers|75|B4", "Q1|Q2|Q3|Q4",
                          "11|12|13|14", "21|22|23|24"})
    EXPECT_NE(rows.find(row), std::string::npos) << row << "\n" << rows;
}

// Three trips through the images dialog, each read back from the request the worker received. That
// tests the way from buttons and spin boxes to the request's fields, apart from how the pictures
// look.
TEST_F(ConversionControllerTest, ImagesDialogChoicesMakeTheRequest) {
  ASSERT_NE(OpenAndWait(KaxOpenFixture("pagesizes.pdf")), nullptr);
  Doc()->SelectPage(1);
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);
  std::vector<ConvCtlSeenRequest> requests;
  WatchRequests(&requests);
  // Makes an answer that presses the listed buttons in order, runs the extra step and starts the
  // conversion. A button already checked is left alone, since a click would switch a check box
  // off. A name that is not found is passed over, and shows up later as a wrong value in the
  // request.
  const auto pick = [](std::vector<const char*> buttons, std::function<void(QWidget*)> more = {}) {
    return [buttons, more](QWidget* dialog) {
      for (const char* b : buttons) {
        QAbstractButton* button = FindButton(dialog, QLatin1String(b));
        if (button && !button->isChecked()) button->click();
      }
      if (more) more(dialog);
      ClickButton(dialog, QStringLiteral("m_convertButton"));
    };
  };
  user_.choose = {pick({"PNG - Portable Network Graphics", "DPI", "150%"})};
  user_.saveAs = {Out("dpi.png")};
  Conv()->ConvertToImages();
  ASSERT_TRUE(WaitForConversions());
  user_.choose = {pick({"Size", "Width:"}, [](QWidget* d) { d->findChildren<QSpinBox*>().at(1)->setValue(800); })};
  user_.saveAs = {Out("wide.png")};
  Conv()->ConvertToImages();
  ASSERT_TRUE(WaitForConversions());
  user_.choose = {pick({"GIF - Graphics Interchange Format", "Multipage image"},
                       [](QWidget* d) { d->findChildren<QSpinBox*>().at(0)->setValue(3); })};
  user_.saveAs = {Out("anim.gif")};
  Conv()->ConvertToImages();
  ASSERT_TRUE(WaitForConversions());

  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].code, 13);
  EXPECT_EQ(requests[0].resolution, 90);
  EXPECT_EQ(requests[0].width, 0);
  EXPECT_EQ(requests[0].height, 0);
  // Resolution and size exclude each other. The first request carries 90 with width and height 0;
  // this one carries width 800 with resolution 0, and the height stays 0 because only the width
  // was chosen.
  EXPECT_EQ(requests[1].resolution, 0);
  EXPECT_EQ(requests[1].width, 800);
  EXPECT_EQ(requests[1].height, 0);
  EXPECT_EQ(requests[2].code, 11);
  // The 3 set in the spin box arrives in the request as 300.
  EXPECT_EQ(requests[2].delay, 300);
  EXPECT_TRUE(requests[2].multipage);
  // The multipage GIF is one file of the chosen name.
  EXPECT_EQ(requests[2].path, Out("anim.gif"));
  EXPECT_TRUE(Exists("anim.gif"));
  // A still picture gets the page number in its name even though only one page is selected, so
  // dpi.png is written as dpi_1.png.
  EXPECT_TRUE(Exists("dpi_1.png"));
}

// Follows one folder through several conversions, each step building on the files the one before
// left there. The order of the blocks matters: the replace questions depend on which files are
// already present.
TEST_F(ConversionControllerTest, PerPageFilesAreNamedAskedAboutAndWritten) {
  KaxOpenWriteManyPagePdf(scratch_ / "twelve.pdf", 12);
  ASSERT_NE(OpenAndWait(scratch_ / "twelve.pdf"), nullptr);
  Doc()->SelectPage(3);
  Doc()->SelectPage(11);
  EXPECT_EQ(Conv()->GetSelectedPages(), QList<int>({3, 11}));
  std::vector<ConvCtlSeenRequest> requests;
  WatchRequests(&requests);
  // The gallery box is clicked only when its state differs from the one wanted, so the answer
  // works whichever way the box starts.
  const auto png = [](bool gallery) {
    return [gallery](QWidget* dialog) {
      FindButton(dialog, QStringLiteral("PNG - Portable Network Graphics"))->click();
      QAbstractButton* box = FindButton(dialog, QStringLiteral("Create HTML gallery"));
      if (box->isChecked() != gallery) box->click();
      ClickButton(dialog, QStringLiteral("m_convertButton"));
    };
  };
  const QString folder = KaxOpenQPath(scratch_ / "out");
  QDir().mkpath(folder);
  const auto files = [&] {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    return names;
  };

  user_.choose = {png(false)};
  user_.saveAs = {folder + QStringLiteral("/scan.png")};
  Conv()->ConvertToImages();
  ASSERT_TRUE(WaitForConversions());
  // The numbers are those of the pages in the document and not a running count, and they are
  // padded to two digits here: pages 3 and 11 give 03 and 11. Sorting by name keeps the comparison
  // independent of the order of writing.
  EXPECT_EQ(files(), QStringList({QStringLiteral("scan_03.png"), QStringLiteral("scan_11.png")}));
  EXPECT_TRUE(user_.Seen("question").isEmpty());
  // Two files were written but only the first is opened.
  EXPECT_EQ(recorder_->urls, QList<QUrl>({QUrl::fromLocalFile(folder + QStringLiteral("/scan_03.png"))}));
  ASSERT_EQ(requests.size(), 1u);
  if (Velmora::Testing::HaveTool("pdftoppm")) {
    // The size the request asks for, as pdftoppm draws it.
    const ConvCtlSeenRequest& r = requests[0];
    // Repeats for pdftoppm whichever measure the request carries: the resolution if set, else the
    // width, else the height. The -1 for the other side lets pdftoppm work it out from the page's
    // proportions, so the test does not depend on which measure the dialog starts with.
    const std::string scale = r.resolution > 0 ? "-r " + std::to_string(r.resolution)
                              : r.width > 0    ? "-scale-to-x " + std::to_string(r.width) + " -scale-to-y -1"
                                               : "-scale-to-y " + std::to_string(r.height) + " -scale-to-x -1";
    for (int page : {3, 11}) {
      // With -singlefile pdftoppm adds no page number of its own, so the picture is found under
      // the prefix plus .png, such as ref3.png.
      const std::string prefix = (scratch_ / ("ref" + std::to_string(page))).string();
      Velmora::Testing::RunCommand("pdftoppm -png -singlefile " + scale + " -f " + std::to_string(page) + " -l " +
                                   std::to_string(page) + " " + ShellQuote(scratch_ / "twelve.pdf") + " " +
                                   ShellQuote(prefix));
      const QSize expected = QImageReader(QString::fromStdString(prefix + ".png")).size();
      QImageReader reader(folder + QStringLiteral("/scan_%1.png").arg(page, 2, 10, QLatin1Char('0')));
      const QImage image = reader.read();
      EXPECT_FALSE(image.isNull()) << page;
      // pdftoppm and the engine may round the last pixel differently.
      EXPECT_LE(std::abs(image.width() - expected.width()), 1) << page;
      EXPECT_LE(std::abs(image.height() - expected.height()), 1) << page;
      EXPECT_GT(expected.width(), 0) << page;
    }
  }

  // Both present: the question names exactly them; No brings the save dialog back.
  user_.seen.clear();
  user_.choose = {png(false)};
  // The second, empty name cancels the save dialog that comes back after the No; the call then
  // returns without starting a conversion.
  user_.saveAs = {folder + QStringLiteral("/scan.png"), QString()};
  user_.yes = {false};
  Conv()->ConvertToImages();
  EXPECT_EQ(user_.Seen("question"),
            QStringList({QStringLiteral("Folowing files already exists. Do you want to replace them?\n"
                                        "scan_03.png\nscan_11.png")}));
  EXPECT_EQ(user_.Seen("save").size(), 2);
  EXPECT_EQ(Conv()->GetRunningCount(), 0);

  // With the gallery, the index page joins the files; eleven pages present: ten names and "...".
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(true);
  recorder_->urls.clear();
  user_.choose = {png(true)};
  user_.saveAs = {folder + QStringLiteral("/scan.png")};
  // The No queued earlier has been used, so the question about the two files already there gets
  // the default Yes and they are replaced.
  Conv()->ConvertToImages();
  ASSERT_TRUE(WaitForConversions());
  EXPECT_EQ(files(), QStringList({QStringLiteral("scan.htm"), QStringLiteral("scan_03.png"),
                                  QStringLiteral("scan_11.png")}));
  // With a gallery the index page is opened in place of the first picture.
  EXPECT_EQ(recorder_->urls, QList<QUrl>({QUrl::fromLocalFile(folder + QStringLiteral("/scan.htm"))}));
  Doc()->DeselectAll();
  Doc()->SelectPageRange(1, 11);
  // Adding 100 and dropping the first digit pads the number: page 3 gives "103" and then "03",
  // page 11 gives "111" and then "11". The files hold only an "x", as their presence is all the
  // question looks for.
  for (int page = 1; page <= 11; ++page)
    Velmora::Testing::WriteFile(scratch_ / "out" / ("scan_" + std::to_string(100 + page).substr(1) + ".png"), "x");
  user_.seen.clear();
  user_.choose = {png(false)};
  user_.saveAs = {folder + QStringLiteral("/scan.png"), QString()};
  user_.yes = {false};
  Conv()->ConvertToImages();
  ASSERT_EQ(user_.Seen("question").size(), 1);
  const QStringList lines = user_.Seen("question")[0].split(QLatin1Char('\n'));
  // The sentence, ten names and the three dots make twelve lines. The eleventh file, scan_11.png,
  // is not named and is what the dots stand for.
  EXPECT_EQ(lines.size(), 12);
  EXPECT_EQ(lines[1], QStringLiteral("scan_01.png"));
  EXPECT_EQ(lines[10], QStringLiteral("scan_10.png"));
  EXPECT_EQ(lines.last(), QStringLiteral("..."));

  // Two dots in the name: the writer's names are checked and written.
  Doc()->DeselectAll();
  Doc()->SelectPage(3);
  recorder_->urls.clear();
  user_.choose = {png(false)};
  user_.saveAs = {folder + QStringLiteral("/a.b.png")};
  Conv()->ConvertToImages();
  ASSERT_TRUE(WaitForConversions());
  // The number goes in front of the last dot: a.b.png for page 3 becomes a.b_03.png, and the first
  // dot stays part of the name.
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.b_03.png")));
  EXPECT_EQ(recorder_->urls, QList<QUrl>({QUrl::fromLocalFile(folder + QStringLiteral("/a.b_03.png"))}));

  // Drawings of several pages: unpadded numbers.
  Doc()->SelectPage(11);
  OptionsFrontend::Instance().SetAutoCADFormat(1);
  user_.choose = {[](QWidget* d) { ClickButton(d, QStringLiteral("AutoCadDialog_m_convertButton")); }};
  user_.saveAs = {folder + QStringLiteral("/scan.dxf")};
  Conv()->ConvertToAutoCad();
  ASSERT_TRUE(WaitForConversions());
  // Page 3 is still selected from the step before, and selecting page 11 added to it. Drawings are
  // numbered without padding, so page 3 is scan_3.dxf here where the picture was scan_03.png; the
  // typed name itself is not written.
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/scan_3.dxf")));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/scan_11.dxf")));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/scan.dxf")));
}

TEST_F(ConversionControllerTest, OnePageDocumentWritesAsksAboutAndOpensTheNumberedFile) {
  KaxOpenWriteManyPagePdf(scratch_ / "one.pdf", 1);
  ASSERT_NE(OpenAndWait(scratch_ / "one.pdf"), nullptr);
  Doc()->SelectAll();
  const auto png = [](QWidget* dialog) {
    FindButton(dialog, QStringLiteral("PNG - Portable Network Graphics"))->click();
    QAbstractButton* box = FindButton(dialog, QStringLiteral("Create HTML gallery"));
    if (box->isChecked()) box->click();
    ClickButton(dialog, QStringLiteral("m_convertButton"));
  };
  // Both rounds give the same answers. Only the second finds scan_1.png on disk, and it must ask
  // about that numbered name and not about the scan.png the user typed.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    user_.seen.clear();
    recorder_->urls.clear();
    user_.choose = {png};
    user_.saveAs = {Out("scan.png")};
    Conv()->ConvertToImages();
    ASSERT_TRUE(WaitForConversions());
    EXPECT_TRUE(Exists("scan_1.png"));
    EXPECT_FALSE(Exists("scan.png"));
    EXPECT_EQ(recorder_->urls, QList<QUrl>({QUrl::fromLocalFile(Out("scan_1.png"))}));
    // The second round replaces the first one's file after asking.
    EXPECT_EQ(user_.Seen("question"),
              round == 0 ? QStringList()
                         : QStringList({QStringLiteral("scan_1.png already exists.\nDo you want to replace it?")}));
  }
}

// Calls AskOutputPath directly, so the naming rules are tested without running a worker. The call
// returns whether a path was settled and leaves that path in the options.
TEST_F(ConversionControllerTest, OutputPathRules) {
  ASSERT_NE(OpenAndWait(KaxOpenFixture("pagesizes.pdf")), nullptr);
  Doc()->SelectAll();
  ConversionController::ClearOfficeMissingForTesting();
  // Folders that bring the paths to the lengths wanted.
  const QString base = QDir::cleanPath(Out(""));
  // Builds a path of exactly the wanted length from folders of 20 letters plus a slash, then fills
  // up with the file name. For 218 and a base of 60 characters, seven folders bring the base to
  // 207, and 218 - 207 - 1 - 5 leaves a name of 5 letters. The loop leaves between 5 and 25
  // letters for the name, as long as the base is short enough to need at least one folder.
  const auto deepFile = [&](int length) {
    QString folder = QDir::cleanPath(base);
    while (folder.size() + 21 + 1 + 10 <= length) folder += QStringLiteral("/") + QString(20, QLatin1Char('d'));
    QDir().mkpath(folder);
    // Takes off the slash and the five characters of ".xlsx".
    const int nameLength = length - folder.size() - 1 - 5;
    return folder + QLatin1Char('/') + QString(nameLength, QLatin1Char('n')) + QStringLiteral(".xlsx");
  };
  const QString ok218 = deepFile(218);
  const QString long219 = deepFile(219);
  ASSERT_EQ(ok218.size(), 218);
  ASSERT_EQ(long219.size(), 219);
  QDir().mkpath(base + QStringLiteral("/br[a]ck"));
  const QString naming = QStringLiteral(
      "The file name cannot contain any of the following characters: [ or ]\n"
      "The file/path name cannot contain more than 218 characters");

  // Two neighbours of the limit and the two sides of the bracket rule, then the suffix rules. The
  // number of typed entries is also the number of save dialogs expected: a refused name brings the
  // dialog back, so those rows need an empty second entry to cancel it. The check for report.DOCX
  // ignores case, while .doc does not count as the wanted suffix and .docx is added behind it.
  const struct {
    const char* name;
    int code;
    QStringList typed;
    bool result;
    QString path;
    int namingMessages;
  } cases[] = {
      {"218 accepted", 4, {ok218}, true, ok218, 0},
      {"219 refused", 4, {long219, QString()}, false, QString(), 1},
      {"bracket refused", 4, {base + QStringLiteral("/br[a]ck/t.xlsx"), QString()}, false, QString(), 1},
      {"bracket for another code", 5, {base + QStringLiteral("/br[a]ck/t.xlsx")}, true,
       base + QStringLiteral("/br[a]ck/t.xlsx"), 0},
      {"cancel", 21, {QString()}, false, QString(), 0},
      {"suffix kept", 21, {Out("report.DOCX")}, true, Out("report.DOCX"), 0},
      {"suffix added", 21, {QStringLiteral("report")}, true, QString(), 0},
      {"doc becomes doc.docx", 21, {Out("report.doc")}, true, Out("report.doc.docx"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user_.seen.clear();
    user_.saveAs = std::deque<QString>(c.typed.begin(), c.typed.end());
    // The request class decides which rules apply: the 218 character and bracket rules are
    // expected for the class behind code 4, and the bracket is accepted for the one behind code 5.
    std::unique_ptr<ConversionOptions> options;
    if (c.code == 4)
      options = std::make_unique<ExcelAutoConversionOptions>();
    else if (c.code == 5)
      options = std::make_unique<Excel2007ConversionOptions>();
    else
      options = std::make_unique<Word2007ConversionOptions>();
    EXPECT_EQ(Conv()->AskOutputPath(options.get()), c.result);
    // A bare name is completed with the folder last opened from. That folder is not known when the
    // table is written, so this row's path is worked out here and left empty in the table.
    const QString expected = QString(c.name) == QLatin1String("suffix added")
                                 ? QDir(OptionsFrontend::Instance().GetLastFileOpenedDir()).filePath(
                                       QStringLiteral("report.docx"))
                                 : c.path;
    EXPECT_EQ(options->outputPath.toStdString(), expected.toStdString());
    EXPECT_EQ(user_.Seen("info").count(naming), c.namingMessages);
    EXPECT_EQ(user_.Seen("save").size(), c.typed.size());
  }

  // A completed name the save dialog did not ask about: asked here before it is replaced. Yes
  // leaves the file as it is: the conversion replaces it once it has succeeded.
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace);
    // Different names, so the second round does not meet the file of the first.
    const std::string name = replace ? "kept" : "memo";
    Velmora::Testing::WriteFile(scratch_ / (name + ".docx"), "old");
    user_.seen.clear();
    user_.saveAs = {Out(name), QString()};
    user_.yes = {replace};
    Word2007ConversionOptions word;
    EXPECT_EQ(Conv()->AskOutputPath(&word), replace);
    EXPECT_EQ(user_.Seen("question"), QStringList({QString::fromStdString(name) +
                                                   QStringLiteral(".docx already exists.\nDo you want to replace it?")}));
    // True for both answers: agreeing to the replacement only settles the path, and nothing on
    // disk changes yet.
    EXPECT_EQ(Velmora::Testing::ReadFile(scratch_ / (name + ".docx")), "old");
  }

  // An existing output that cannot be replaced (a folder): the message, then the save dialog
  // again.
  Doc()->DeselectAll();
  Doc()->SelectPage(2);
  // Puts a folder with something in it where the picture of page 2 would go. The typed scan.png
  // turns into scan_2.png, which is the name the message must show.
  QDir().mkpath(Out("pics/scan_2.png") + QStringLiteral("/inside"));
  user_.seen.clear();
  user_.saveAs = {Out("pics/scan.png"), QString()};
  PNGConversionOptions png;
  EXPECT_FALSE(Conv()->AskOutputPath(&png));
  EXPECT_EQ(user_.Seen("box"), QStringList({QStringLiteral("Can't access file: ") + Out("pics/scan_2.png")}));
  EXPECT_EQ(user_.Seen("save").size(), 2);
}

// Uses 200 pages so the conversion is still busy when the first progress report has travelled to
// the GUI thread and the click is made. The second, short conversion shows that the worker can be
// used again after a cancel.
TEST_F(ConversionControllerTest, CancelFromThePanelThenASecondConversion) {
  KaxOpenWriteManyPagePdf(scratch_ / "long.pdf", 200);
  MainDocView* view = OpenAndWait(scratch_ / "long.pdf");
  ASSERT_NE(view, nullptr);
  Doc()->SelectAll();
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);
  // The first progress report presses the panel's Cancel.
  bool clicked = false;
  const auto connection =
      QObject::connect(Doc()->GetAsyncDocumentConverter(), &AsyncDocumentConverter::Progress, view, [&](int) {
        auto* panel = qobject_cast<ProgressDialog*>(view->GetOverlay()->GetShownDialog());
        // Reports already queued can still arrive after the click, so the flag lets only the first
        // one press the button. A report that arrives without a panel is passed over and does not
        // use up the one click.
        if (clicked || !panel) return;
        clicked = true;
        QTest::mouseClick(panel->GetCancelButton(), Qt::LeftButton);
      });
  user_.saveAs = {Out("long.txt")};
  Conv()->ConvertToText();
  ASSERT_TRUE(WaitForConversions());
  // The lambda holds references to local variables while its receiver, the view, lives until
  // TearDown, so the connection is cut once it has done its work.
  QObject::disconnect(connection);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(user_.Seen("box"),
            QStringList({QStringLiteral("Conversion cancelled for document: ") + KaxOpenQPath(scratch_ / "long.pdf")}));
  EXPECT_EQ(Mode(), std::make_pair(2, 2));

  user_.seen.clear();
  Doc()->DeselectAll();
  Doc()->SelectPageRange(1, 5);
  user_.saveAs = {Out("short.txt")};
  Conv()->ConvertToText();
  ASSERT_TRUE(WaitForConversions());
  EXPECT_TRUE(user_.Seen("box").isEmpty());
  EXPECT_TRUE(user_.Seen("error").isEmpty()) << user_.seen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(Exists("short.txt"));
}

// Converting onto an existing file, answered Yes to the replace question: the old file keeps
// its bytes while the conversion runs, and after it is cancelled or fails to write its output
// (a full drive, a read-only drive, a file size limit; each where this machine allows it);
// nothing is left beside it. A failure is said in words naming the user's file and why. A
// conversion that finishes replaces the file.
TEST_F(ConversionControllerTest, AReplacedOutputStaysUntilTheConversionSucceeds) {
  KaxOpenWriteManyPagePdf(scratch_ / "long.pdf", 200);
  MainDocView* view = OpenAndWait(scratch_ / "long.pdf");
  ASSERT_NE(view, nullptr);
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);
  OptionsFrontend::Instance().SetConversionMSWordFormat(2);
  const std::string oldBytes = "the earlier conversion's file";
  // Lists names that start with a dot, folders included, to find working files left beside the
  // output. The entries "." and ".." are left out because they would match the pattern.
  const auto hidden = [](const std::filesystem::path& folder) {
    QStringList names = QDir(KaxOpenQPath(folder)).entryList(QDir::Hidden | QDir::Files | QDir::Dirs |
                                                              QDir::NoDotAndDotDot);
    return names.filter(QRegularExpression(QStringLiteral("^\\.")));
  };
  enum class Way { Cancel, FullDrive, ReadOnlyDrive, SizeLimit, Finish };
  struct Case {
    const char* name;
    Way way;
    const char* why;
  };
  // The text in the last column must appear in the error shown to the user. It is empty for the
  // two rows that end without an error dialog.
  const Case cases[] = {
      {"cancelled", Way::Cancel, ""},
      {"full drive", Way::FullDrive, "there is no space left on the drive"},
      {"read-only drive", Way::ReadOnlyDrive, "the folder is on a drive that can only be read"},
      {"file size limit", Way::SizeLimit, "larger than the drive or the system allows"},
      {"finished", Way::Finish, ""},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = scratch_ / ("out" + std::to_string(row++));
    std::filesystem::create_directories(folder);
    // Optional, as only one row needs each drive. The destructors also run on the early continue,
    // so a partly made mount is undone there too.
    std::optional<ConvCtlSmallDrive> small;
    std::optional<ConvCtlReadOnlyDrive> readOnly;
    // The order of the next steps is fixed. The small drive is mounted first, since mounting hides
    // what the folder holds; then the old file is written while there is room; then the rest is
    // filled. The read-only mount comes after the old file, which could not be written any more
    // afterwards.
    if (c.way == Way::FullDrive) {
      small.emplace(folder);
      if (!small->Ok()) continue;
    }
    const std::filesystem::path target = folder / "out.docx";
    Velmora::Testing::WriteFile(target, oldBytes);
    if (c.way == Way::FullDrive) small->Fill(folder / "filler");
    if (c.way == Way::ReadOnlyDrive) {
      readOnly.emplace(folder);
      if (!readOnly->Ok()) continue;
    }
    Doc()->DeselectAll();
    // The cancelled row converts all 200 pages to leave time for the click. The other rows need
    // only some output, so three pages keep them short.
    if (c.way == Way::Cancel)
      Doc()->SelectAll();
    else
      Doc()->SelectPageRange(1, 3);
    // The first progress report presses the panel's Cancel.
    bool clicked = false;
    QMetaObject::Connection connection;
    if (c.way == Way::Cancel)
      connection =
          QObject::connect(Doc()->GetAsyncDocumentConverter(), &AsyncDocumentConverter::Progress, view, [&](int) {
            auto* panel = qobject_cast<ProgressDialog*>(view->GetOverlay()->GetShownDialog());
            if (clicked || !panel) return;
            // Reads the old file in the middle of the conversion, which shows that it is not
            // touched before the end and not merely put back afterwards.
            EXPECT_EQ(Velmora::Testing::ReadFile(target), oldBytes);
            clicked = true;
            QTest::mouseClick(panel->GetCancelButton(), Qt::LeftButton);
          });
    user_.seen.clear();
    // Typed without its extension, as the completed name is asked about by the controller.
    user_.saveAs = {KaxOpenQPath(folder / "out")};
    user_.yes = {true};
    {
      // The limit holds for the whole process, the test's own writes included, so its block ends
      // as soon as the conversion is over and before the results are read.
      std::optional<ConvCtlSizeLimit> limit;
      if (c.way == Way::SizeLimit) {
        limit.emplace(1024);
        ASSERT_TRUE(limit->Ok());
      }
      Conv()->ConvertToStandardWord();
      ASSERT_TRUE(WaitForConversions());
    }
    // For rows other than the cancelled one this connection was never made, and disconnecting an
    // empty one does nothing.
    QObject::disconnect(connection);
    EXPECT_EQ(user_.Seen("question"),
              QStringList({QStringLiteral("out.docx already exists.\nDo you want to replace it?")}));
    const QStringList errors = user_.Seen("error");
    if (c.way == Way::Finish) {
      EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
      // A .docx is a ZIP package, and those begin with the letters PK, so this tells the new file
      // from the old text.
      EXPECT_EQ(Velmora::Testing::ReadFile(target).rfind("PK", 0), 0u);
    } else {
      EXPECT_EQ(Velmora::Testing::ReadFile(target), oldBytes);
      if (c.way == Way::Cancel) {
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(errors.isEmpty());
      } else {
        ASSERT_EQ(errors.size(), 1) << user_.seen.join(QLatin1Char('|')).toStdString();
        // The dialog's words; the record stays behind its clipboard button.
        QString told;
        for (const QString& line : user_.seen)
          if (line.startsWith(QStringLiteral("shown: "))) told = line.mid(7);
        EXPECT_TRUE(told.contains(QStringLiteral("\"out.docx\" in the folder \"%1\"").arg(KaxOpenQPath(folder))))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QLatin1String(c.why))) << told.toStdString();
        // The name the converter works under must not reach the user; the message speaks only of
        // the file the user chose.
        EXPECT_FALSE(told.contains(QLatin1String(".part"))) << told.toStdString();
      }
    }
    // Checked while the drives are still mounted. After the resets below the folder would show
    // what lies under the mount, and a working file left on the small drive would go unseen.
    EXPECT_TRUE(hidden(folder).isEmpty()) << hidden(folder).join(QLatin1Char(' ')).toStdString();
    readOnly.reset();
    small.reset();
  }
}

// Closes the tab while its document is being converted. The result then has no view to report to,
// and the controller must still bring its running count back to zero.
TEST_F(ConversionControllerTest, TheResultOfAClosedDocumentIsDropped) {
  KaxOpenWriteManyPagePdf(scratch_ / "closed.pdf", 200);
  ASSERT_NE(OpenAndWait(scratch_ / "closed.pdf"), nullptr);
  Doc()->SelectAll();
  // Becomes null by itself when the document is deleted, so the test can tell that without
  // touching freed memory.
  QPointer<BasicConversionDocument> document = Doc();
  user_.saveAs = {Out("closed.txt")};
  Conv()->ConvertToText();
  ASSERT_EQ(Conv()->GetRunningCount(), 1);
  // The tab asks before it stops the conversion; the answer is Yes.
  user_.seen.clear();
  EXPECT_TRUE(Tabs()->CloseTab(0));
  ASSERT_TRUE(WaitForConversions());
  // Objects given to deleteLater wait for a deferred delete event, which may not be handled inside
  // the waiting loop above. Sending these events now makes the check on the document certain.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(document.isNull());
  // Only the tab's question: no cancelled box, no error, nothing opened.
  EXPECT_EQ(user_.seen.size(), 1) << user_.seen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(user_.Seen("error").isEmpty());
  EXPECT_TRUE(recorder_->urls.isEmpty());
  EXPECT_EQ(Mode(), std::make_pair(1, 2048));
}

TEST_F(ConversionControllerTest, ADocumentDenyingExtractionAsksForTheOwnerPassword) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int status = -1;
  // Makes a copy of the fixture that denies extraction, with "own" as its owner password.
  const std::string output = Velmora::Testing::RunCommand(
      "qpdf --encrypt '' own 128 --use-aes=y --extract=n -- " + ShellQuote(KaxOpenFixture("pagesizes.pdf")) + " " +
          ShellQuote(scratch_ / "locked.pdf"),
      &status);
  ASSERT_EQ(status, 0) << output;
  ASSERT_NE(OpenAndWait(scratch_ / "locked.pdf"), nullptr);
  Doc()->SelectAll();
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(false);

  // A wrong owner password: nothing starts.
  user_.passwords = {QStringLiteral("wrong")};
  Conv()->ConvertToText();
  // Asked just once: a wrong password ends the command without a second try. The empty save list
  // shows that the permission is settled before an output name is asked for.
  EXPECT_EQ(user_.Seen("password").size(), 1);
  EXPECT_TRUE(user_.Seen("save").isEmpty());
  EXPECT_EQ(Conv()->GetRunningCount(), 0);
  // Declined: nothing either, for Copy too.
  user_.seen.clear();
  // This time the user says No to the box that comes before the password, so no password dialog
  // has to be answered.
  user_.yes = {false};
  Conv()->ConvertToClipboardText();
  EXPECT_EQ(user_.Seen("box").size(), 1);
  EXPECT_EQ(Conv()->GetRunningCount(), 0);

  user_.seen.clear();
  user_.passwords = {QStringLiteral("own")};
  user_.saveAs = {Out("locked.txt")};
  Conv()->ConvertToText();
  ASSERT_TRUE(WaitForConversions());
  EXPECT_TRUE(Exists("locked.txt"));
  EXPECT_TRUE(user_.Seen("error").isEmpty());
}

// Takes the window and its controller away while the worker is still running. Destroying a QThread
// that runs ends the whole program, so getting to the last line is already part of the test.
TEST_F(ConversionControllerTest, ClosingTheWindowDuringAConversionEndsCleanly) {
  KaxOpenWriteManyPagePdf(scratch_ / "close.pdf", 200);
  ASSERT_NE(OpenAndWait(scratch_ / "close.pdf"), nullptr);
  Doc()->SelectAll();
  QPointer<AsyncDocumentConverter> worker = Doc()->GetAsyncDocumentConverter();
  user_.saveAs = {Out("close.txt")};
  Conv()->ConvertToText();
  ASSERT_EQ(Conv()->GetRunningCount(), 1);
  // Makes sure that the case is the one meant: had the conversion ended before the close, the test
  // would pass without showing anything.
  ASSERT_TRUE(worker->isRunning());
  window_->close();
  delete controller_;
  // Tells TearDown that there is no controller left, so it skips its wait for conversions.
  controller_ = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Both outcomes are fine: the worker has been deleted, or it still exists with its thread
  // finished.
  EXPECT_TRUE(worker.isNull() || !worker->isRunning());
}

}  // namespace Velmora::Kax::Testing
