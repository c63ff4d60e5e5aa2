// Batch conversion as the user meets it: the batch dialog with its confirmation code, the
// request of each file, a real run of several files on the worker thread with its report of
// every file that produced no output, cancelling a run, and the two-bar progress panel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kax/Conversion/batchconverter.h"
#include "Kax/Conversion/batchdialog.h"
#include "Kax/Conversion/batchprogressdialog.h"
#include "Kax/Conversion/codewidget.h"
#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/base/startup.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/officeconvert.h"
#include "tests/common/toolrunner.h"
#include "tests/common/wordrecall.h"

namespace Velmora::Kax::Testing {

namespace batchconversion_test {

using Velmora::Testing::ShellQuote;

// Answers every modal but the batch progress panel: the batch dialog through `fillBatch`,
// messages and the report box with OK. What each showed is kept in `seen`, as "<kind>: <text>";
// the report box's details in `details`.
class BatchUser {
 public:
  // Armed from construction, so create the user before the command that opens a dialog.
  BatchUser() { Arm(); }

  std::function<void(BatchDialog*)> fillBatch;
  QStringList seen;
  QString details;

 private:
  void Arm() {
    // The progress panel is passed over, since it stays up while the run works and the tests click
    // it themselves. Any other modal is taken and answered.
    modals_.push_back(std::make_unique<AnswerModal>(
        [](QWidget* modal) { return !qobject_cast<BatchProgressDialog*>(modal); },
        [this](QWidget* modal) {
          Answer(modal);
          QTimer::singleShot(0, &context_, [this] { Arm(); });
        }));
  }

  void Answer(QWidget* modal) {
    if (auto* batch = qobject_cast<BatchDialog*>(modal)) {
      seen << QStringLiteral("batch: ") + batch->windowTitle();
      // Without a filler the dialog is rejected, so that a test that expects no batch is not left
      // waiting in it.
      if (fillBatch)
        fillBatch(batch);
      else
        batch->reject();
    } else if (auto* error = qobject_cast<KaxErrorMessageDialog*>(modal)) {
      seen << QStringLiteral("error: ") + error->GetErrorText();
      ClickButton(error, QStringLiteral("OK"));
    } else if (qobject_cast<KaxInfoMessageDialog*>(modal)) {
      seen << QStringLiteral("info: ") + MessageText(modal);
      ClickButton(modal, QStringLiteral("OK"));
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen << QStringLiteral("box: ") + box->text();
      // Kept from the last message box only, so a second box replaces the details of the first.
      details = box->detailedText();
      box->button(QMessageBox::Ok)->click();
    } else {
      // An unknown modal fails the test but is still closed, because its event loop would
      // otherwise hold the test up.
      ADD_FAILURE() << "unexpected modal " << modal->metaObject()->className();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  }

  // Context of the timer that arms the next answer. If the user is destroyed first, the pending
  // call goes with this object and does not reach a dead one.
  QObject context_;
  // One per modal answered and the one waiting; an answered one is kept, as its action may
  // still be on the stack.
  std::vector<std::unique_ptr<AnswerModal>> modals_;
};

// Fills the batch dialog as the user would once the files are listed: the output folder, the
// format by its text and the code typed in lower case, then Convert.
void BatchFill(BatchDialog* dialog, const QStringList& files, const QString& folder, const QString& format) {
  // Convert is enabled only when the files, the folder and the code are all there, and clicking a
  // disabled button does nothing, so the click comes last.
  dialog->AddFiles(files);
  dialog->findChild<QLineEdit*>(QStringLiteral("BatchOutputDirLineEdit"))->setText(folder);
  auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("BatchConvertToCombo"));
  // An unknown text gives index -1, which leaves no format chosen, so the caller must pass an
  // entry exactly as the combo shows it.
  combo->setCurrentIndex(combo->findText(format));
  TypeInto(dialog, QStringLiteral("BatchCodeInputLineEdit"), dialog->GetCode().toLower());
  ClickButton(dialog, QStringLiteral("m_convertButton"));
}

QStringList BatchComboTexts(BatchDialog& dialog) {
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("BatchConvertToCombo"));
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

std::set<std::string> BatchFolderNames(const std::filesystem::path& folder) {
  // A directory is listed in no fixed order, so the names go into a set that can be compared as a
  // whole. Subfolders appear by name and are not entered.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace batchconversion_test

using namespace batchconversion_test;

class BatchConversionTest : public KaxWindowTest {
 protected:
  void SetUp() override {
    KaxWindowTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    Tolk::Error error;
    Tolk::Initialize(error, {Tolk::U8ToU16(Velmora::Testing::Paths::Data())}, std::u16string(), nullptr);
    ASSERT_TRUE(error.IsEmpty() || error.GetCode() == 0) << error.ToString();
    // Options and format settings belong to the process. The options are saved here and put back
    // in TearDown, where the formats are set to fixed values.
    savedOptions_ = TolkOptions::GetCopy();
    OptionsFrontend::Instance().SetConversionMSWordFormat(2);
  }
  void TearDown() override {
    // The worker must have ended before the hooks and options it may be using are replaced. One
    // test deletes the controller itself, hence the check.
    if (controller_) Conv()->GetBatchConverter()->wait();
    // A hook may refer to a local variable of the test body, which no longer exists by now.
    DocumentFactory::SetTestHooks({});
    OptionsFrontend::Instance().SetConversionMSWordFormat(2);
    OptionsFrontend::Instance().SetConversionMSExcelFormat(1);
    OptionsFrontend::Instance().SetConversionMSPowerPointFormat(1);
    TolkOptions::Set(savedOptions_);
    // The window and its objects go first, while the engine they may still use is initialized.
    KaxWindowTest::TearDown();
    Tolk::Error error;
    Tolk::UnInitialize(error);
  }

  ConversionController* Conv() const { return controller_->GetConversionController(); }
  std::filesystem::path Dir(const std::string& name) const {
    std::filesystem::create_directories(scratch_ / name);
    return scratch_ / name;
  }
  static std::string PdfText(const std::filesystem::path& pdf) {
    // The final dash sends the text to standard output, which is what the command returns.
    return Velmora::Testing::RunCommand("pdftotext -enc UTF-8 " + ShellQuote(pdf) + " -");
  }
  // Runs the controller's batch command with the dialog filled, until the run has ended.
  void RunBatch(BatchUser& user, const QStringList& files, const std::filesystem::path& out, const QString& format) {
    user.fillBatch = [&](BatchDialog* dialog) { BatchFill(dialog, files, KaxOpenQPath(out), format); };
    // Connected after the controller's report: true once the report has been answered.
    bool reported = false;
    // Lives in this thread, so the signal from the worker is queued here and the flag is set by
    // this thread's event loop. When the function returns, the connection goes with the object.
    QObject context;
    QObject::connect(Conv()->GetBatchConverter(), &QThread::finished, &context, [&] { reported = true; });
    Conv()->BatchConvert();
    // Waiting runs the event loop, which the dialog answers, the queued progress and the report
    // all need. The limit of five minutes bounds a run that hangs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported; }, 300000));
    // Objects marked for later deletion are freed now, not at some point in the next run or test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  Tolk::Options savedOptions_;
};

TEST_F(BatchConversionTest, DialogListsFilesFolderFormatsAndCode) {
  const std::filesystem::path in = Dir("in");
  // Two of the names differ only in letter case, and the dialog must keep them as two files. The
  // content doesn't matter, as nothing is converted here.
  for (const char* name : {"A.pdf", "a.pdf", "b.txt"}) Velmora::Testing::WriteFile(in / name, "x");
  // The file dialog opens in this folder, which lets the bare names typed below be found. It has
  // to be set before the Add button is clicked.
  OptionsFrontend::Instance().SetLastFileOpenedDir(KaxOpenQPath(in));
  BatchDialog dialog(window_);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QAbstractButton* convert = FindButton(&dialog, QStringLiteral("m_convertButton"));
  ASSERT_NE(convert, nullptr);
  EXPECT_FALSE(convert->isEnabled());

  {
    AnswerModal answer(IsA<QFileDialog>, [](QWidget* files) {
      // Several names, each in quotes and separated by spaces, is how the file dialog takes more
      // than one file in its name field.
      TypeFileName(files, QStringLiteral("\"A.pdf\" \"a.pdf\" \"b.txt\""));
      ClickButton(files, QStringLiteral("Open"));
    });
    ClickButton(&dialog, QStringLiteral("BatchDialog_m_addButton"));
    // Had the file dialog not appeared, the checks of the list would fail for a less obvious
    // reason.
    ASSERT_TRUE(answer.Answered());
  }
  // The same file again, by another spelling of its path, keeps one entry; letter case makes
  // another file.
  dialog.AddFiles({KaxOpenQPath(in / "." / "A.pdf"), KaxOpenQPath(in / "b.txt")});
  QStringList names;
  for (const QString& path : dialog.GetFileList()) names << QFileInfo(path).fileName();
  EXPECT_EQ(names, QStringList({"A.pdf", "a.pdf", "b.txt"}));
  // Files alone are not enough: the folder and the code are still to come.
  EXPECT_FALSE(convert->isEnabled());

  auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("BatchOutputDirLineEdit"));
  const QString out = KaxOpenQPath(Dir("out"));
  {
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* files) {
      static_cast<QFileDialog*>(files)->setDirectory(out);
      ClickButton(files, QStringLiteral("Choose"));
    });
    ClickButton(&dialog, QStringLiteral("BatchDialog_m_browseButton"));
    ASSERT_TRUE(answer.Answered());
  }
  // Compared after cleaning, so that a trailing or doubled separator makes no difference.
  EXPECT_EQ(QDir::cleanPath(folder->text()), out);
  {
    // Browsing again and giving up must leave the folder chosen before.
    AnswerModal answer(IsA<QFileDialog>, [](QWidget* files) { static_cast<QDialog*>(files)->reject(); });
    ClickButton(&dialog, QStringLiteral("BatchDialog_m_browseButton"));
    ASSERT_TRUE(answer.Answered());
  }
  EXPECT_EQ(QDir::cleanPath(folder->text()), out);
  EXPECT_FALSE(convert->isEnabled());

  const QString code = dialog.GetCode();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-Z]{6}$")).match(code).hasMatch()) << code.toStdString();
  // Five of the six characters must not do, while all six are accepted in lower case. With the
  // code complete, the focus moves to Convert.
  TypeInto(&dialog, QStringLiteral("BatchCodeInputLineEdit"), code.left(5).toLower());
  EXPECT_FALSE(convert->isEnabled());
  TypeInto(&dialog, QStringLiteral("BatchCodeInputLineEdit"), code.toLower());
  EXPECT_TRUE(convert->isEnabled());
  EXPECT_EQ(dialog.focusWidget(), convert);

  auto* list = dialog.findChild<QListWidget*>(QStringLiteral("BatchFileListWidget"));
  list->item(0)->setSelected(true);
  ClickButton(&dialog, QStringLiteral("BatchDialog_m_removeButton"));
  // Two of three files remain, and with folder and code still filled Convert stays enabled. Only
  // an empty list turns it off again.
  EXPECT_EQ(dialog.GetFileList().size(), 2);
  EXPECT_TRUE(convert->isEnabled());
  list->selectAll();
  ClickButton(&dialog, QStringLiteral("BatchDialog_m_removeButton"));
  EXPECT_TRUE(dialog.GetFileList().isEmpty());
  EXPECT_FALSE(convert->isEnabled());

  // The code drawn in the middle of its frame: as much room left of the ink as right of it.
  auto* codeWidget = dialog.findChild<CodeWidget*>(QStringLiteral("CodeWidget"));
  ASSERT_NE(codeWidget, nullptr);
  EXPECT_EQ(codeWidget->GetCode(), code);
  const QImage picture = codeWidget->grab().toImage();
  // The bounds start crossed over. If no dark pixel is found they stay so, and the assertion after
  // the loop fails before any margin is computed.
  int left = picture.width();
  int right = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) < 110) {
        // A grey value below 110 counts as ink, so a lighter background and the faint edges of the
        // letters don't widen the bounds.
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left);
  // The code is centred by its advance: the side bearings of its first and last letters (the
  // code is random, the interface font the system's) move the ink from the middle by their
  // difference.
  const QFontMetrics metrics(codeWidget->font());
  const int bearings = std::abs(metrics.leftBearing(code.front()) - metrics.rightBearing(code.back()));
  // The left margin is left and the right one is width - 1 - right. In a picture 200 wide with ink
  // from 60 to 138 they are 60 and 61, a difference of 1, within the 3 pixels allowed beyond the
  // bearings.
  EXPECT_LE(std::abs(left - (picture.width() - 1 - right)), 3 + bearings)
      << left << " " << right << " " << code.toStdString();

  // The formats by the Word format setting; the data values are the conversion types.
  EXPECT_EQ(BatchComboTexts(dialog), QStringList({"Word - Standard", "Word - Frames", "OpenOffice Writer"}));
  OptionsFrontend::Instance().SetConversionMSWordFormat(1);
  // A new dialog, built after the setting changed: format 1 offers Word - Text as well, which
  // format 2 does not.
  BatchDialog rtf(window_);
  EXPECT_EQ(BatchComboTexts(rtf), QStringList({"Word - Standard", "Word - Frames", "Word - Text", "OpenOffice Writer"}));
  auto* combo = rtf.findChild<QComboBox*>(QStringLiteral("BatchConvertToCombo"));
  // The type is not the position in the list: the fourth entry gives 8, the type from which
  // CreateOptions makes a Writer request. A caller must therefore read the type and not the index.
  QList<int> types;
  for (int i = 0; i < combo->count(); ++i) {
    combo->setCurrentIndex(i);
    types << rtf.GetConversionType();
  }
  EXPECT_EQ(types, QList<int>({1, 2, 3, 8}));
  EXPECT_NE(rtf.GetCode(), QString());
}

TEST_F(BatchConversionTest, CreateOptionsByTypeAndFormatSettings) {
  // Answers the error dialog that the last case opens, and records in the meantime that the rows
  // of the table open none.
  BatchUser user;
  struct Row {
    int type;
    int word;
    int excel;
    int powerPoint;
    int code;  // -1: no request
    int mode;  // Word layout or Publisher frame mode; -1 when the class has none
  };
  using C = ConversionOptions;
  // Each format setting acts on its own types: Word on 1 to 3, Excel on 0 and PowerPoint on 7. The
  // layout number also follows the Word format: type 2 gives 1 for Word 2007 but 2 for RTF and
  // auto. An unknown Word format or type gives no request and no message.
  const Row rows[] = {
      {0, 2, 1, 1, C::Excel2007, -1},       {0, 2, 0, 1, C::ExcelAuto, -1},     {1, 2, 1, 1, C::Word2007, 0},
      {1, 1, 1, 1, C::WordRTF, 1},          {1, 0, 1, 1, C::WordAuto, 1},       {1, 3, 1, 1, -1, -1},
      {2, 2, 1, 1, C::Word2007, 1},         {2, 1, 1, 1, C::WordRTF, 2},        {2, 0, 1, 1, C::WordAuto, 2},
      {3, 1, 1, 1, C::WordRTF, 0},          {3, 0, 1, 1, C::WordAuto, 0},       {3, 3, 1, 1, -1, -1},
      {4, 2, 1, 1, C::Publisher, 0},        {5, 2, 1, 1, C::Publisher, 1},      {6, 2, 1, 1, C::Publisher, 2},
      {7, 2, 1, 1, C::PowerPoint2007, -1},  {7, 2, 1, 0, C::PowerPointAuto, -1}, {8, 2, 1, 1, C::Writer, -1},
      {9, 2, 1, 1, C::Calc, -1},            {10, 2, 1, 1, C::Impress, -1},      {11, 2, 1, 1, C::Text, -1},
      {12, 2, 1, 1, -1, -1},                {-1, 2, 1, 1, -1, -1},
  };
  // The name has two dots, and only the last suffix may be replaced: the output is my.report with
  // the new extension, in the output folder and not beside the source.
  const QString source = QStringLiteral("/somewhere/else/my.report.pdf");
  const QString folder = QStringLiteral("/out folder");
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << " word " << row.word);
    OptionsFrontend::Instance().SetConversionMSWordFormat(row.word);
    OptionsFrontend::Instance().SetConversionMSExcelFormat(row.excel);
    OptionsFrontend::Instance().SetConversionMSPowerPointFormat(row.powerPoint);
    // The request belongs to the caller, so it is held here and freed at the end of each round.
    std::unique_ptr<ConversionOptions> options(Conv()->CreateOptions(source, folder, row.type));
    if (row.code < 0) {
      EXPECT_EQ(options, nullptr);
      continue;
    }
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->targetFormat, row.code);
    EXPECT_EQ(options->outputPath,
              folder + QStringLiteral("/my.report.") + ConversionController::GetFileFormatExtension(row.code));
    // Stays -1 for a request of neither class, which is the value the table gives for formats
    // without a layout.
    int mode = -1;
    if (const auto* word = dynamic_cast<const WordConversionOptions*>(options.get())) mode = word->layoutMode;
    if (const auto* publisher = dynamic_cast<const PublisherConversionOptions*>(options.get()))
      mode = publisher->frameMode;
    EXPECT_EQ(mode, row.mode);
  }
  EXPECT_TRUE(user.seen.filter(QStringLiteral("error: ")).isEmpty()) << user.seen.join('|').toStdString();

  // Word 2007 has no simple layout: the error dialog, and no request.
  OptionsFrontend::Instance().SetConversionMSWordFormat(2);
  // Type 3 is refused together with format 2, though it works with 1 and 0 above. Unlike the other
  // refusals this one tells the user.
  EXPECT_EQ(Conv()->CreateOptions(source, folder, 3), nullptr);
  // The dialog may appear only after the call has returned, so it is waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !user.seen.filter(QStringLiteral("error: ")).isEmpty(); }, 5000));
  const QString shown = user.seen.filter(QStringLiteral("error: ")).join('|');
  EXPECT_TRUE(shown.contains(QStringLiteral("ERR_INCONSISTENCY"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Velmora::Kax::ConversionController::CreateOptions")))
      << shown.toStdString();
}

TEST_F(BatchConversionTest, RunConvertsWhatOpensAndReportsEveryOtherFile) {
  for (const char* tool : {"pdftotext", "soffice", "qpdf", "img2pdf"})
    if (!Velmora::Testing::HaveTool(tool)) GTEST_SKIP() << tool << " missing";
  const std::filesystem::path in = Dir("in");
  const std::filesystem::path source = KaxOpenFixture("pagesizes.pdf");
  const std::filesystem::path text = KaxOpenFixture("sample.txt");
  const auto run = [](const std::string& command) {
    // Starts at -1, so that a command whose status was not set fails the check too.
    int status = -1;
    const std::string output = Velmora::Testing::RunCommand(command, &status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
  };
  // This file can't be opened without its password. The next one has an empty user password, so it
  // opens, but its permissions forbid copying the text out.
  run("qpdf --encrypt pw own 128 --use-aes=y -- " + ShellQuote(source) + " " + ShellQuote(in / "locked.pdf"));
  run("qpdf --encrypt '' own 128 --use-aes=y --extract=n -- " + ShellQuote(source) + " " + ShellQuote(in / "denied.pdf"));
  // Only the first 2048 bytes are kept. A PDF has its cross-reference data at the end, so this
  // file is cut off from it.
  Velmora::Testing::WriteFile(in / "cut.pdf", Velmora::Testing::ReadFile(source).substr(0, 2048));
  std::filesystem::create_directories(in / "one");
  std::filesystem::create_directories(in / "two");
  // Two sources with the same name in different folders both lead to report.odt. The first keeps
  // it and the second must be reported, not written over it.
  std::filesystem::copy_file(source, in / "one" / "report.pdf");
  std::filesystem::copy_file(source, in / "two" / "report.pdf");
  // A scanned page: words only as pixels.
  QImage scan(1200, 500, QImage::Format_RGB32);
  scan.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved.
    QPainter painter(&scan);
    QFont font;
    font.setPixelSize(90);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 1200, 500), Qt::AlignCenter, QStringLiteral("PELICAN HARBOUR\nLANTERN MEADOW"));
  }
  ASSERT_TRUE(scan.save(KaxOpenQPath(in / "scan.png")));
  run("img2pdf " + ShellQuote(in / "scan.png") + " -o " + ShellQuote(in / "scan.pdf"));
  // The process-wide OCR choice is the user's and stays as it is.
  Tolk::Options global = TolkOptions::GetCopy();
  // Set to a known value so that two things can be checked after the run: the setting is still 1,
  // and the words of the scan were not recognized.
  global.SetOCRMode(1);
  TolkOptions::Set(global);

  // Eight files. The first two, the report in folder one and the scan give output, while the
  // locked, the cut, the denied and the second report each get a line in the report.
  const QStringList files = {KaxOpenQPath(source),
                             KaxOpenQPath(text),
                             KaxOpenQPath(in / "locked.pdf"),
                             KaxOpenQPath(in / "cut.pdf"),
                             KaxOpenQPath(in / "denied.pdf"),
                             KaxOpenQPath(in / "one" / "report.pdf"),
                             KaxOpenQPath(in / "two" / "report.pdf"),
                             KaxOpenQPath(in / "scan.pdf")};
  const std::filesystem::path out = Dir("out");
  BatchUser user;
  RunBatch(user, files, out, QStringLiteral("OpenOffice Writer"));
  EXPECT_EQ(BatchFolderNames(out),
            std::set<std::string>({"pagesizes.odt", "sample.odt", "report.odt", "scan.odt"}));
  EXPECT_EQ(TolkOptions::GetCopy().GetOCRMode(), 1);
  EXPECT_FALSE(Conv()->GetBatchProgressDialog()->isVisible());
  // Seven files reached the worker, four were converted: the others advanced nothing.
  EXPECT_EQ(Conv()->GetBatchProgressDialog()->GetBatchMaximum(), 7);
  EXPECT_EQ(Conv()->GetBatchProgressDialog()->GetBatchValue(), 4);

  EXPECT_EQ(user.seen.filter(QStringLiteral("box: ")),
            QStringList({"box: There were some problems during the batch conversion"}));
  const QStringList lines = user.details.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << user.details.toStdString();
  // Finds the one line that begins with the full path and a colon. The path is escaped because its
  // dots would match any character. No line or more than one gives an empty string, which fails
  // the checks below.
  const auto lineOf = [&](const std::filesystem::path& path) {
    const QStringList found = lines.filter(QRegularExpression(
        QStringLiteral("^") + QRegularExpression::escape(KaxOpenQPath(path) + QStringLiteral(": "))));
    return found.size() == 1 ? found.front() : QString();
  };
  EXPECT_TRUE(lineOf(in / "locked.pdf").contains(QStringLiteral("needs a password"))) << user.details.toStdString();
  EXPECT_NE(lineOf(in / "cut.pdf"), QString()) << user.details.toStdString();
  EXPECT_TRUE(lineOf(in / "denied.pdf").contains(QStringLiteral("copying"))) << user.details.toStdString();
  EXPECT_TRUE(lineOf(in / "two" / "report.pdf")
                  .contains(QStringLiteral("would replace the output of ") + KaxOpenQPath(in / "one" / "report.pdf")))
      << user.details.toStdString();

  // Word 2007 files of the same sources, read by python3-docx.
  const std::filesystem::path word = Dir("word");
  // A separate user, so that the boxes and details of the first run are not taken for those of
  // this one.
  BatchUser wordUser;
  RunBatch(wordUser, {KaxOpenQPath(source), KaxOpenQPath(text)}, word, QStringLiteral("Word - Standard"));
  EXPECT_TRUE(wordUser.seen.filter(QStringLiteral("box: ")).isEmpty()) << wordUser.details.toStdString();
  EXPECT_EQ(BatchFolderNames(word), std::set<std::string>({"pagesizes.docx", "sample.docx"}));
  // Prints the number of characters in all paragraphs. A file that can't be read gives a failing
  // status, and one without text gives 0, so the two checks tell a broken file from an empty one.
  for (const char* name : {"pagesizes.docx", "sample.docx"}) {
    int status = -1;
    const std::string read = Velmora::Testing::RunCommand(
        "/usr/bin/python3 -c " +
            ShellQuote("import docx,sys; print(sum(len(p.text) for p in docx.Document(sys.argv[1]).paragraphs))") +
            " " + ShellQuote(word / name),
        &status);
    EXPECT_EQ(status, 0) << read;
    EXPECT_GT(std::atoi(read.c_str()), 0) << name;
  }

  // The ODT files read back by one LibreOffice start.
  const std::filesystem::path back = Dir("back");
  Velmora::Testing::OfficeConvert({{"txt:Text (encoded):UTF8", back,
                                    {out / "pagesizes.odt", out / "sample.odt", out / "report.odt", out / "scan.odt"}}});
  const std::string pdfWords = PdfText(source);
  // The words of the source must come back in the output. A share of 0.99 leaves room for a few
  // that the two text extractions split differently.
  EXPECT_GE(Velmora::Testing::WordRecall(pdfWords, Velmora::Testing::ReadFile(back / "pagesizes.txt")), 0.99);
  EXPECT_GE(Velmora::Testing::WordRecall(pdfWords, Velmora::Testing::ReadFile(back / "report.txt")), 0.99);
  EXPECT_GE(Velmora::Testing::WordRecall(Velmora::Testing::ReadFile(text), Velmora::Testing::ReadFile(back / "sample.txt")), 0.99);
  // The file must be there first, for a recall of 0 would otherwise also come from a text that was
  // not made.
  ASSERT_TRUE(std::filesystem::exists(back / "scan.txt"));
  // The scan converts, but its words exist only as pixels and the batch does not recognize them,
  // so none may turn up.
  EXPECT_EQ(Velmora::Testing::WordRecall("pelican harbour lantern meadow", Velmora::Testing::ReadFile(back / "scan.txt")), 0.0);
}

TEST_F(BatchConversionTest, CancelDuringTheThirdFileStopsTheRun) {
  const std::filesystem::path in = Dir("in");
  QStringList files;
  for (int n = 1; n <= 5; ++n) {
    const std::filesystem::path path = in / ("many" + std::to_string(n) + ".pdf");
    // A hundred pages each, so that a file takes long enough for the click to arrive while the run
    // is still going.
    KaxOpenWriteManyPagePdf(path, 100);
    files << KaxOpenQPath(path);
  }
  Tolk::Options global = TolkOptions::GetCopy();
  global.SetOCRMode(3);
  TolkOptions::Set(global);
  KaxLogWatch log;
  // Atomic because the hook may run on the converter's thread while the test reads the counter on
  // its own.
  std::atomic<int> opened{0};
  DocumentFactory::SetTestHooks({nullptr, nullptr, [&opened](DocumentFactory*, IReadOnlyDoc*) { ++opened; }});

  BatchProgressDialog* panel = Conv()->GetBatchProgressDialog();
  bool clicked = false;
  // Progress that comes after the second file's end belongs to the third file.
  QObject::connect(Conv()->GetBatchConverter(), &BatchConverter::DocumentProgress, panel, [&] {
    // A batch value of 2 means that two files have ended, so the click falls in the third. It is
    // made once, and only while the panel can be seen.
    if (clicked || panel->GetBatchValue() != 2 || !panel->isVisible()) return;
    // Set before the click, because handling the click may deliver more progress and enter this
    // function again.
    clicked = true;
    QTest::mouseClick(FindButton(panel, QStringLiteral("ProgressDialog_m_cancel")), Qt::LeftButton);
  });
  const std::filesystem::path out = Dir("out");
  BatchUser user;
  RunBatch(user, files, out, QStringLiteral("OpenOffice Writer"));
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(Conv()->GetBatchConverter()->isRunning());
  EXPECT_FALSE(panel->isVisible());
  // The fourth file is still opened but gives no output, and the fifth is not opened at all.
  EXPECT_EQ(opened.load(), 4);
  // The progress signal is queued from the converter's thread: on a loaded machine the third
  // file may have ended before the click is seen, and then it counts.
  EXPECT_TRUE(panel->GetBatchValue() == 2 || panel->GetBatchValue() == 3) << panel->GetBatchValue();
  // The third file is left out on purpose: whether it was written depends on when the cancel
  // arrived.
  const std::set<std::string> written = BatchFolderNames(out);
  EXPECT_TRUE(written.count("many1.odt") && written.count("many2.odt"));
  EXPECT_FALSE(written.count("many4.odt") || written.count("many5.odt"));
  // Cancelling is not a failure: there is no report box, and the failure list and the three error
  // lists stay empty.
  EXPECT_TRUE(user.seen.filter(QStringLiteral("box: ")).isEmpty()) << user.details.toStdString();
  EXPECT_TRUE(Conv()->GetBatchConverter()->GetFailures().isEmpty());
  EXPECT_TRUE(Conv()->GetBatchConverter()->GetTolkErrors().isEmpty());
  EXPECT_TRUE(Conv()->GetBatchConverter()->GetMoskErrors().isEmpty());
  EXPECT_TRUE(Conv()->GetBatchConverter()->GetFennErrors().isEmpty());
  if (log.Found()) {
    const std::string text = log.NewText();
    // The log agrees with the count of opened files: it names the fourth and not the fifth.
    EXPECT_NE(text.find("many4.pdf"), std::string::npos) << text.substr(0, 3000);
    EXPECT_EQ(text.find("many5.pdf"), std::string::npos);
  }
}

TEST_F(BatchConversionTest, ClosingTheApplicationDuringARunStopsIt) {
  const std::filesystem::path in = Dir("in");
  const std::filesystem::path out = Dir("out");
  QList<BatchConverter::Item> items;
  for (int n = 1; n <= 3; ++n) {
    const std::filesystem::path path = in / ("long" + std::to_string(n) + ".pdf");
    KaxOpenWriteManyPagePdf(path, 100);
    // Created here and handed over with the item. The converter frees it, also for a file it does
    // not reach, so the test must not delete it.
    auto* request = new WriterConversionOptions;
    request->outputPath = KaxOpenQPath(out / ("long" + std::to_string(n) + ".odt"));
    items.append({KaxOpenQPath(path), request});
  }
  Tolk::Options options = TolkOptions::GetCopy();
  // Becomes null when the converter is destroyed, which a plain pointer could not show after the
  // controller is gone.
  QPointer<BatchConverter> converter = Conv()->GetBatchConverter();
  bool progressed = false;
  QObject::connect(converter, &BatchConverter::DocumentProgress, window_, [&] { progressed = true; });
  converter->Start(items, options);
  // Waits for the first progress, so that closing meets a run that is really under way and not one
  // about to start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return progressed; }, 60000));
  // The controller goes with the main controller: the run is cancelled and waited for, and the
  // requests it had not reached are freed (ASan would see them otherwise).
  window_->close();
  delete controller_;
  // TearDown checks this pointer before it asks for the converter, so it must not keep the old
  // address.
  controller_ = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(converter.isNull());
  // The last file was not reached. Nothing is asked about the first two, as their state depends on
  // how far the run had come.
  EXPECT_FALSE(std::filesystem::exists(out / "long3.odt"));
}

TEST_F(BatchConversionTest, ProgressPanelFollowsThePhasesOfEachFile) {
  // Each step: 'S' a phase starts (a = maximum, b = message id), 'P' progress a, 'F' the phase
  // ends, 'M' a message; then the document and batch bars expected.
  struct Step {
    char op;
    int a;
    int b;
    int document;
    int batch;
  };
  // The document bar runs to 1000. A phase with a message id other than 0 is preparatory and fills
  // the first 100: 5 of 10 gives 50. The conversion then takes the other 900, so 2 of 4 gives 100
  // + 450 = 550. The batch bar moves only when the conversion phase ends, not after the
  // preparatory one.
  const std::vector<std::vector<Step>> cases = {
      // A preparatory phase, then the conversion filling the rest.
      {{'S', 10, 5, 0, 0}, {'P', 5, 0, 50, 0}, {'P', 10, 0, 100, 0}, {'F', 0, 0, 100, 0}, {'S', 4, 0, 100, 0},
       {'P', 2, 0, 550, 0}, {'M', 0, 0, 550, 0}, {'P', 4, 0, 1000, 0}, {'F', 0, 0, 1000, 1}},
      // Two files with the conversion phase alone; an empty range counts as one step.
      {{'S', 200, 0, 0, 0}, {'P', 50, 0, 250, 0}, {'F', 0, 0, 1000, 1}, {'S', 0, 0, 0, 1}, {'P', 1, 0, 1000, 1},
       {'F', 0, 0, 1000, 2}},
  };
  // In the second case no phase comes before the conversion, so it has the whole bar: 50 of 200
  // gives 250, and its end fills the bar to 1000 at once. The next file starts again at 0, and
  // with a maximum of 0 one step already gives 1000.
  for (const std::vector<Step>& steps : cases) {
    // A new panel for each case, since the values carry over from step to step.
    BatchProgressDialog panel;
    panel.Prepare(3);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i << " " << s.op);
      if (s.op == 'S') panel.OnDocumentConversionStarted(0, s.a, 0, QStringLiteral("Converting..."), 1, s.b);
      if (s.op == 'P') panel.SetDocumentProgress(s.a);
      if (s.op == 'F') panel.OnDocumentConversionFinished();
      if (s.op == 'M') panel.SetMessage(QStringLiteral("Reading page 3..."));
      EXPECT_EQ(panel.GetDocumentValue(), s.document);
      EXPECT_EQ(panel.GetBatchValue(), s.batch);
      // The message sent by step M does not replace the text: the panel goes on showing
      // Converting, whatever the reader reports.
      EXPECT_TRUE(panel.GetMessageText().startsWith(QStringLiteral("Converting")));
    }
  }

  BatchProgressDialog panel;
  std::vector<int> dots;
  for (int tick = 0; tick < 24; ++tick) {
    // The timer's function is called directly, so the test needs no waiting and knows the exact
    // number of ticks.
    panel.OnTextDotsTimer();
    const QString message = panel.GetMessageText();
    // The dots are what the message has beyond the word Converting. The title must carry the same
    // number at each tick.
    dots.push_back(static_cast<int>(message.size() - QStringLiteral("Converting").size()));
    EXPECT_EQ(panel.GetTitleText(), QStringLiteral("Batch progress") + QString(dots.back(), QLatin1Char('.')));
  }
  std::vector<int> expected;
  // One to five dots and then none make a cycle of six, so the 24 ticks cover four full cycles.
  for (int cycle = 0; cycle < 4; ++cycle)
    for (int n : {1, 2, 3, 4, 5, 0}) expected.push_back(n);
  EXPECT_EQ(dots, expected);

  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QSignalSpy cancelled(&panel, &BatchProgressDialog::Cancelled);
  QTest::mouseClick(FindButton(&panel, QStringLiteral("ProgressDialog_m_cancel")), Qt::LeftButton);
  // Cancel only sends the signal. The panel stays up because the run has still to stop, and it is
  // hidden when the run ends.
  EXPECT_EQ(cancelled.count(), 1);
  EXPECT_TRUE(panel.isVisible());
  auto* close = panel.findChild<QAbstractButton*>(QStringLiteral("ProgressDialog_m_close"));
  ASSERT_NE(close, nullptr);
  // The close button does the same as Cancel: one more signal and the panel still visible. Closing
  // it at once would hide a run that is still working.
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(cancelled.count(), 2);
  EXPECT_TRUE(panel.isVisible());
  // Cancel stays enabled after use, so a second click sends the signal again and the receiver has
  // to accept it more than once.
  EXPECT_TRUE(FindButton(&panel, QStringLiteral("ProgressDialog_m_cancel"))->isEnabled());
}

}  // namespace Velmora::Kax::Testing
