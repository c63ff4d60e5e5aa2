// The window as its users meet it, driven with QTest on the virtual X server: files opened
// into tabs, their pages on the screen against the library's own renderer, the progress of a
// long opening and its Cancel button, the password entry (qpdf's AES-128 and RC4-40 copies,
// an empty password, Cancel, and no password in the log), and the messages of failures.
#include "Kax/Widgets/mainwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Kax/Conversion/listeningprogressdialog.h"
#include "Kax/Dialogs/passworddialog.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/maincontroller.h"
#include "Kax/maindocumentdispatcher.h"
#include "Kax/renderer.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

// The text of a message the application shows: an error dialog's error text or a message
// box's text; empty for any other widget.
QString KaxWinMessageOf(QWidget* widget) {
  if (auto* error = qobject_cast<KaxErrorMessageDialog*>(widget)) return error->GetErrorText();
  if (qobject_cast<QMessageBox*>(widget)) return MessageText(widget);
  return QString();
}

// Answers every message that shows, keeping its text and what the window showed under it.
class KaxWinMessageCatcher {
 public:
  explicit KaxWinMessageCatcher(std::function<void()> underMessage = {}) {
    QObject::connect(&timer_, &QTimer::timeout, [this, underMessage] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      const QString text = KaxWinMessageOf(dialog);
      if (text.isEmpty()) return;
      texts.append(text);
      if (underMessage) underMessage();
      dialog->accept();
    });
    timer_.start(20);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

class KaxWinTest : public KaxWindowTest {
 protected:
  // Turns the tip balloons off as Help's menu does: the tests that compare the screen with a
  // page would otherwise wait for the balloon over the page to time out.
  static void BalloonsOff() { ActionManager::Instance()->GetAction(63)->setChecked(false); }
};

TEST_F(KaxWinTest, AnOpenedPdfShowsItsPagesAsTheLibraryDrawsThem) {
  BalloonsOff();
  const std::filesystem::path file = KaxOpenFixture("pages.pdf");
  const QImage page1 = ViewKitPdfRender(file, 1, scratch_.Path());
  if (page1.isNull()) GTEST_SKIP() << "pdfrender is not built";
  QSignalSpy opened(Tabs(), &MainTabWidget::DocumentOpened);
  emit window_->OpenFilesRequest({KaxOpenQPath(file)});
  // The placeholder comes first, current, at the index the view then takes.
  ASSERT_EQ(Tabs()->count(), 1);
  EXPECT_NE(qobject_cast<MainDocViewOverlay*>(Tabs()->widget(0)), nullptr);
  ASSERT_TRUE(opened.wait(60000));
  ASSERT_EQ(Tabs()->count(), 1);
  MainDocView* view = Tabs()->GetCurrentDocView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(opened.at(0).at(0).value<MainDocView*>(), view);
  EXPECT_EQ(view->GetPageCount(), 5u);
  EXPECT_GE(ViewKitWaitForPage(view, 1, page1, 40.0), 40.0);

  const QImage page3 = ViewKitPdfRender(file, 3, scratch_.Path());
  view->GoToPage(3, true);
  EXPECT_EQ(view->GetCurrentPageNo(), 3u);
  EXPECT_TRUE(view->GetVisiblePages().contains(3));
  EXPECT_GE(ViewKitWaitForPage(view, 3, page3, 40.0), 40.0);
  // Page 1 left the view; the view asks nothing more for it.
  EXPECT_FALSE(view->GetVisiblePages().contains(1));

  // Mapping between page units and item pixels: the crop box's corner is the item's origin.
  MainDocViewPageItem* item = view->GetPageItem(2);
  const QRectF crop = item->GetPage()->GetCropBox();
  EXPECT_EQ(item->MapRectFromPage(crop).topLeft(), QPointF(0, 0));
  EXPECT_NEAR(item->MapRectFromPage(crop).width(), crop.width() * 96 / 72, 1e-6);
  const QPointF inside = crop.center();
  const QPointF back = item->MapPointToPage(item->MapRectFromPage(QRectF(inside, QSizeF(0, 0))).topLeft());
  EXPECT_NEAR(back.x(), inside.x(), 1e-6);
  EXPECT_NEAR(back.y(), inside.y(), 1e-6);

  // Closing the window closes the tab and lets the document go.
  QSignalSpy closed(Tabs(), &MainTabWidget::DocumentClosed);
  QPointer<QObject> document(view->GetReadOnlyDocument());
  window_->close();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(Tabs()->count(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return document.isNull(); }, 60000));
}

TEST_F(KaxWinTest, ATurnedPageShowsTurned) {
  BalloonsOff();
  const std::filesystem::path file = scratch_ / "turned.pdf";
  Velmora::Testing::RunCommand("qpdf --rotate=+90:2 " +
                               Velmora::Testing::ShellQuote(KaxOpenFixture("pages.pdf")) + " " +
                               Velmora::Testing::ShellQuote(file));
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "qpdf is not installed";
  const QImage expected = ViewKitPdfRender(file, 2, scratch_.Path());
  if (expected.isNull()) GTEST_SKIP() << "pdfrender is not built";
  MainDocView* view = OpenAndWait(file);
  ASSERT_NE(view, nullptr);
  MainDocViewPageItem* item = view->GetPageItem(2);
  ASSERT_EQ(item->sceneBoundingRect().size().toSize(), expected.size());
  view->GoToPage(2, true);
  EXPECT_GE(ViewKitWaitForPage(view, 2, expected, 30.0), 30.0);
}

TEST_F(KaxWinTest, ALongOpeningShowsProgressAndCancelRemovesItsTab) {
  const std::filesystem::path file = scratch_ / "long.pdf";
  KaxOpenWriteManyPagePdf(file, 3000);
  // The worker waits at the 1,000th page until the test has pressed Cancel.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool released = false;
  };
  auto gate = std::make_shared<Gate>();
  DocumentFactory::TestHooks hooks;
  hooks.progress = [gate](DocumentFactory*, int value) {
    if (value != 1000) return;
    std::unique_lock<std::mutex> hold(gate->mutex);
    gate->reached = true;
    gate->changed.wait(hold, [&] { return gate->released; });
  };
  DocumentFactory::SetTestHooks(hooks);
  const auto release = [gate] {
    std::lock_guard<std::mutex> hold(gate->mutex);
    gate->released = true;
    gate->changed.notify_all();
  };
  emit window_->OpenFilesRequest({KaxOpenQPath(file)});
  ASSERT_EQ(Tabs()->count(), 1);
  auto* overlay = qobject_cast<MainDocViewOverlay*>(Tabs()->widget(0));
  ASSERT_NE(overlay, nullptr);
  auto* progress = qobject_cast<ListeningProgressDialog*>(overlay->GetShownDialog());
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->GetMessage().startsWith(QLatin1String("Opening")))
      << progress->GetMessage().toStdString();
  QSignalSpy values(progress->GetProgressBar(), &QProgressBar::valueChanged);
  const bool held = QTest::qWaitFor(
      [&] {
        std::lock_guard<std::mutex> hold(gate->mutex);
        return gate->reached && progress->GetProgressBar()->value() >= 999;
      },
      60000);
  if (!held) release();
  ASSERT_TRUE(held);
  EXPECT_EQ(progress->GetProgressBar()->maximum(), 3000);
  ASSERT_GE(values.count(), 2);
  for (int i = 1; i < values.count(); ++i)
    EXPECT_GT(values.at(i).at(0).toInt(), values.at(i - 1).at(0).toInt());

  QSignalSpy cancelled(Tabs(), &MainTabWidget::DocumentOpenCancelled);
  QTest::mouseClick(progress->GetCancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancelled.count(), 1);
  release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->count() == 0; }, 60000));
  EXPECT_TRUE(controller_->GetDispatcher()->GetFactories().isEmpty());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return controller_->GetDispatcher()->findChildren<QThread*>().isEmpty(); }, 60000));
}

TEST_F(KaxWinTest, ThePasswordTypedOpensTheFile) {
  const std::filesystem::path file = KaxOpenFixture("encrypted.pdf");
  emit window_->OpenFilesRequest({KaxOpenQPath(file)});
  PasswordDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto* overlay = qobject_cast<MainDocViewOverlay*>(Tabs()->widget(0));
        dialog = overlay ? qobject_cast<PasswordDialog*>(overlay->GetShownDialog()) : nullptr;
        return dialog != nullptr;
      },
      60000));
  QSignalSpy entered(Tabs(), &MainTabWidget::DocumentPasswordChanged);
  QSignalSpy opened(Tabs(), &MainTabWidget::DocumentOpened);
  QTest::keyClicks(dialog->GetPasswordEdit(), QStringLiteral("user"));
  QTest::keyClick(dialog->GetPasswordEdit(), Qt::Key_Return);
  ASSERT_EQ(entered.count(), 1);
  EXPECT_EQ(entered.at(0).at(0).toString(), KaxOpenQPath(file));
  EXPECT_EQ(entered.at(0).at(1).toString(), QStringLiteral("user"));
  ASSERT_TRUE(opened.count() > 0 || opened.wait(60000));
  EXPECT_EQ(Tabs()->count(), 1);
  ASSERT_NE(Tabs()->GetCurrentDocView(), nullptr);
  EXPECT_EQ(Tabs()->GetCurrentDocView()->GetPageCount(), 5u);
}

constexpr const char* kKaxWinSecret = "Zq7pass";

// The password dialog shown on a placeholder tab, other than `previous`; null after a minute.
PasswordDialog* KaxWinWaitForPasswordDialog(MainTabWidget* tabs,
                                            const QPointer<PasswordDialog>& previous = nullptr) {
  PasswordDialog* dialog = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        for (int i = 0; i < tabs->count(); ++i) {
          auto* overlay = qobject_cast<MainDocViewOverlay*>(tabs->widget(i));
          auto* shown = overlay ? qobject_cast<PasswordDialog*>(overlay->GetShownDialog()) : nullptr;
          if (shown && shown != previous.data() && shown->isVisible()) dialog = shown;
        }
        return dialog != nullptr;
      },
      60000);
  return dialog;
}

// A copy of pages.pdf that qpdf encrypted with kKaxWinSecret and `how` (key length and
// options); empty when qpdf could not make it.
std::filesystem::path KaxWinEncrypt(const std::filesystem::path& folder, const char* name,
                                    const std::string& how) {
  const std::filesystem::path out = folder / name;
  const bool made = Velmora::Testing::ExitsWith(
      "qpdf --allow-weak-crypto --encrypt " + std::string(kKaxWinSecret) + " owner " + how + " -- " +
          Velmora::Testing::ShellQuote(KaxOpenFixture("pages.pdf")) + " " + Velmora::Testing::ShellQuote(out),
      {0, 3});
  return made ? out : std::filesystem::path();
}

TEST_F(KaxWinTest, ThePasswordIsAskedOverTheTabUntilItIsRightOrCancelled) {
  KaxLogWatch log;
  const std::filesystem::path aes = KaxWinEncrypt(scratch_.Path(), "aes 128.pdf", "128 --use-aes=y");
  const std::filesystem::path rc4 = KaxWinEncrypt(scratch_.Path(), "rc4.pdf", "40");
  const std::filesystem::path cancelled = KaxWinEncrypt(scratch_.Path(), "cancelled.pdf", "128 --use-aes=y");
  if (aes.empty() || rc4.empty() || cancelled.empty()) GTEST_SKIP() << "qpdf could not encrypt";
  for (const std::filesystem::path& file : {aes, rc4}) {
    SCOPED_TRACE(file.filename().string());
    const QString path = KaxOpenQPath(file);
    emit window_->OpenFilesRequest({path});
    PasswordDialog* dialog = KaxWinWaitForPasswordDialog(Tabs());
    ASSERT_NE(dialog, nullptr);
    auto* overlay = qobject_cast<MainDocViewOverlay*>(dialog->parentWidget());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Tabs()->currentWidget(), overlay);
    EXPECT_LE((dialog->geometry().center() - overlay->rect().center()).manhattanLength(), 2);
    EXPECT_EQ(dialog->GetDocumentNameLabel()->text(), QFileInfo(path).fileName());
    EXPECT_EQ(dialog->GetFilePath(), path);
    EXPECT_EQ(dialog->GetPasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog->GetWrongPasswordLabel()->isVisible());

    // An empty password is tried like any other, and the file asks again, saying the last
    // one was wrong.
    QSignalSpy entered(Tabs(), &MainTabWidget::DocumentPasswordChanged);
    QPointer<PasswordDialog> emptyTry = dialog;
    ASSERT_TRUE(ClickButton(dialog, QStringLiteral("OK")));
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered.at(0).at(0).toString(), path);
    EXPECT_EQ(entered.at(0).at(1).toString(), QString());
    dialog = KaxWinWaitForPasswordDialog(Tabs(), emptyTry);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->GetWrongPasswordLabel()->isVisible(); }, 5000));

    QSignalSpy opened(Tabs(), &MainTabWidget::DocumentOpened);
    QTest::keyClicks(dialog->GetPasswordEdit(), QString::fromLatin1(kKaxWinSecret));
    ASSERT_TRUE(ClickButton(dialog, QStringLiteral("OK")));
    ASSERT_EQ(entered.count(), 2);
    EXPECT_EQ(entered.at(1).at(1).toString(), QString::fromLatin1(kKaxWinSecret));
    ASSERT_TRUE(opened.count() > 0 || opened.wait(60000));
    MainDocView* view = Tabs()->GetCurrentDocView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetReadOnlyDocument()->GetFilePathName(), path);
    EXPECT_TRUE(ViewKitWaitForVisibleImages(view));
  }

  // Cancel gives the opening up and the placeholder tab goes.
  const int tabs = Tabs()->count();
  emit window_->OpenFilesRequest({KaxOpenQPath(cancelled)});
  PasswordDialog* dialog = KaxWinWaitForPasswordDialog(Tabs());
  ASSERT_NE(dialog, nullptr);
  QSignalSpy gaveUp(Tabs(), &MainTabWidget::DocumentPasswordCancelled);
  ASSERT_TRUE(ClickButton(dialog, QStringLiteral("Cancel")));
  ASSERT_EQ(gaveUp.count(), 1);
  EXPECT_EQ(gaveUp.at(0).at(0).toString(), KaxOpenQPath(cancelled));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Tabs()->count() == tabs; }, 60000));

  if (log.Found()) {
    EXPECT_EQ(log.NewText().find(kKaxWinSecret), std::string::npos);
  }
}

// A failed opening shows the library's record in the error dialog over its tab, which goes once
// the dialog is answered; a file of a kind the program does not open gets the critical box.
TEST_F(KaxWinTest, FailuresAndUnsupportedFilesAreShown) {
  KaxOpenWriteManyPagePdf(scratch_ / "many.pdf", 3000);
  Velmora::Testing::WriteFile(scratch_ / "truncated.pdf",
                              Velmora::Testing::ReadFile(scratch_ / "many.pdf").substr(0, 2048));
  Velmora::Testing::WriteFile(scratch_ / "header.pdf", "%PDF-1.7\n");
  std::string noise(4096, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  Velmora::Testing::WriteFile(scratch_ / "noise.pdf", noise);
  std::filesystem::copy_file(KaxOpenFixture("pages.pdf"), scratch_ / "x.csv");
  // The dialog says what is wrong with the file and what to do in a sentence; the library's
  // record is what "Copy to clipboard" copies.
  for (const char* name : {"truncated.pdf", "header.pdf", "noise.pdf"}) {
    SCOPED_TRACE(name);
    QString errorText;
    QString shown;
    QString copied;
    int tabsUnderError = -1;
    {
      AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
        errorText = KaxWinMessageOf(dialog);
        shown = MessageText(dialog);
        tabsUnderError = Tabs()->count();
        ClickButton(dialog, QStringLiteral("m_clipboardButton"));
        copied = QApplication::clipboard()->text();
        ClickButton(dialog, QStringLiteral("m_okButton"));
      });
      emit window_->OpenFilesRequest({KaxOpenQPath(scratch_ / name)});
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered() && Tabs()->count() == 0; }, 60000));
    }
    EXPECT_TRUE(errorText.startsWith(QLatin1String("Mosk error\n"))) << errorText.toStdString();
    EXPECT_TRUE(errorText.contains(QLatin1String("Code:\t"))) << errorText.toStdString();
    EXPECT_EQ(copied, errorText);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The file \"%1\" cannot be opened").arg(QLatin1String(name))))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1String("Code:"))) << shown.toStdString();
    EXPECT_EQ(tabsUnderError, 1);
  }

  QString message;
  QString title;
  {
    AnswerModal answer(IsA<QMessageBox>, [&](QWidget* box) {
      message = MessageText(box);
      title = box->windowTitle();
      ClickButton(box, QStringLiteral("OK"));
    });
    emit window_->OpenFilesRequest({KaxOpenQPath(scratch_ / "x.csv")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered() && Tabs()->count() == 0; }, 60000));
  }
  EXPECT_EQ(message, QStringLiteral("Unsupported format csv for document x.csv"));
  EXPECT_EQ(title, QStringLiteral("Error"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return controller_->GetDispatcher()->GetFactories().isEmpty(); }, 10000));
}

// A file the program cannot read for a reason other than damage says that reason: a PDF 2.0
// header, or a 1.7 header whose catalog asks for 1.8, names the version, an AES-256 file (qpdf's,
// made now) names the encryption; none speaks of damage or of fetching the file again. The record
// stays behind "Copy to clipboard".
TEST_F(KaxWinTest, UnsupportedVersionsAndEncryptionSayWhatTheyAre) {
  const std::string pages = Velmora::Testing::ReadFile(KaxOpenFixture("pages.pdf"));
  ASSERT_EQ(pages.compare(0, 7, "%PDF-1."), 0);
  std::string two = pages;
  two.replace(0, 8, "%PDF-2.0");
  Velmora::Testing::WriteFile(scratch_ / "two.pdf", two);
  KaxOpenWritePdf(
      scratch_ / "catalog.pdf",
      {"<< /Type /Catalog /Pages 2 0 R /Version /1.8 >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      "%PDF-1.7");
  struct Case {
    const char* name;
    const char* says;
  };
  std::vector<Case> cases = {{"two.pdf", "PDF 2.0"}, {"catalog.pdf", "PDF 1.8"}};
  if (Velmora::Testing::HaveTool("qpdf")) {
    int status = -1;
    const std::string said = Velmora::Testing::RunCommand(
        "qpdf --encrypt u o 256 -- " + Velmora::Testing::ShellQuote(KaxOpenFixture("pages.pdf")) + " " +
            Velmora::Testing::ShellQuote(scratch_ / "aes256.pdf"),
        &status, Velmora::Testing::StdErr::Merge);
    ASSERT_EQ(status, 0) << said;
    cases.push_back({"aes256.pdf", "256-bit AES"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString shown;
    QString copied;
    {
      AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
        shown = MessageText(dialog);
        copied = KaxWinMessageOf(dialog);
        ClickButton(dialog, QStringLiteral("m_okButton"));
      });
      emit window_->OpenFilesRequest({KaxOpenQPath(scratch_ / c.name)});
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered() && Tabs()->count() == 0; }, 60000));
    }
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("The file \"%1\" cannot be opened").arg(QLatin1String(c.name))))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String(c.says))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("does not read"))) << shown.toStdString();
    for (const char* untrue : {"damaged", "incomplete", "get it again", "downloaded"})
      EXPECT_FALSE(shown.contains(QLatin1String(untrue), Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_TRUE(copied.startsWith(QLatin1String("Mosk error\n"))) << copied.toStdString();
  }
  if (cases.size() < 3) GTEST_SKIP() << "qpdf is not installed: the AES-256 case was left out";
}

// Pages of different sizes: the widest sets the column, which scrolls sideways, and the first
// page stands in sight, drawn first, as is every page in sight.
TEST_F(KaxWinTest, PagesOfDifferentSizesAreDrawnFirstPageFirst) {
  BalloonsOff();
  if (ViewKitPdfRender(KaxOpenFixture("pages.pdf"), 1, scratch_.Path()).isNull())
    GTEST_SKIP() << "pdfrender is not built";
  const std::pair<double, double> a6 = {297.6, 419.5};
  const std::pair<double, double> a3Landscape = {1190.6, 841.9};
  std::vector<std::pair<double, double>> alternating;
  for (int n = 0; n < 10; ++n) alternating.push_back(n % 2 == 0 ? a6 : a3Landscape);
  const std::pair<const char*, std::vector<std::pair<double, double>>> cases[] = {
      {"smallthenlarge.pdf", {{290, 290}, {1880, 1260}}}, {"alternating.pdf", alternating}};
  // The pages the render thread finished for the main view, in order; shared with the render
  // threads, which may outlive the test's own variables.
  struct Finished {
    std::mutex mutex;
    QList<quint32> pages;
  };
  const auto finished = std::make_shared<Finished>();
  DocumentFactory::TestHooks hooks;
  hooks.afterBuild = [finished](DocumentFactory*, IReadOnlyDoc* document) {
    QObject::connect(
        document->GetRenderer(), &Renderer::PageFinished, document->GetRenderer(),
        [finished](quint32 page, QImage, IPage*, RenderJob job) {
          std::lock_guard<std::mutex> hold(finished->mutex);
          if (job.view == 0) finished->pages.append(page);
        },
        Qt::DirectConnection);
  };
  DocumentFactory::SetTestHooks(hooks);
  for (const auto& [name, sizes] : cases) {
    SCOPED_TRACE(name);
    {
      std::lock_guard<std::mutex> hold(finished->mutex);
      finished->pages.clear();
    }
    const std::filesystem::path file = scratch_ / name;
    KaxOpenWriteSizedPdf(file, sizes);
    MainDocView* view = OpenAndWait(file);
    ASSERT_NE(view, nullptr);
    QGraphicsView* graphics = view->GetGraphicsView();
    const QRect first = graphics->mapFromScene(view->GetPageItem(1)->sceneBoundingRect()).boundingRect();
    EXPECT_TRUE(graphics->viewport()->rect().contains(QRect(first.left(), 0, first.width(), 1)))
        << first.left() << " " << first.right();
    QList<quint32> visible = view->GetVisiblePages().values();
    std::sort(visible.begin(), visible.end());
    ASSERT_FALSE(visible.isEmpty());
    EXPECT_EQ(visible.first(), 1u);
    for (quint32 page : visible) {
      const QImage expected = ViewKitPdfRender(file, static_cast<int>(page), scratch_.Path());
      EXPECT_GE(ViewKitWaitForPage(view, page, expected, 30.0), 30.0) << "page " << page;
    }
    {
      std::lock_guard<std::mutex> hold(finished->mutex);
      ASSERT_FALSE(finished->pages.isEmpty());
      EXPECT_EQ(finished->pages.first(), 1u);
    }
    Tabs()->CloseCurrentTab();
  }
}

// Opening, as the command line asks for it (the first step's bubble up): the bubble goes once
// the file has a tab. A failure's message stands over its tab, which goes after it.
TEST_F(KaxWinTest, AnOpeningTakesTheBubbleAndAFailureItsPlaceholder) {
  std::vector<std::filesystem::path> files = KaxOpenWriteUnopenablePdfs(scratch_.Path());
  files.push_back(KaxOpenFixture("pages.pdf"));
  BubbleHintController* bubbles = window_->GetBubbleHintController();
  Action* balloons = ActionManager::Instance()->GetAction(63);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const bool opens = file.filename() == "pages.pdf";
    balloons->setChecked(false);
    balloons->setChecked(true);
    ASSERT_EQ(bubbles->GetCurrentBubble(), 0);
    // What is on the screen while the message is up.
    int tabsUnderMessage = -1;
    bool bubbleUnderMessage = true;
    KaxWinMessageCatcher catcher([&] {
      tabsUnderMessage = Tabs()->count();
      bubbleUnderMessage = bubbles->IsBubbleShown();
    });
    const QStringList& messages = catcher.texts;
    controller_->OnOpenFilesRequested({KaxOpenQPath(file)});
    EXPECT_FALSE(bubbles->IsBubbleShown());
    EXPECT_FALSE(bubbles->GetBubble(0)->isVisible());
    if (opens) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->GetCurrentDocView() != nullptr; }, 60000));
      EXPECT_TRUE(messages.isEmpty());
      Tabs()->CloseCurrentTab();
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty() && Tabs()->count() == 0; }, 60000));
      EXPECT_EQ(messages.size(), 1);
      // The message stands over the placeholder, which goes once it is answered.
      EXPECT_EQ(tabsUnderMessage, 1);
      EXPECT_FALSE(bubbleUnderMessage);
    }
    EXPECT_FALSE(bubbles->IsBubbleShown());
  }
}

// The window closed while failure messages (an unsupported kind among them) are up, one over
// the other: the window goes inside the innermost message's event loop, and with it the
// dispatcher, its factories and the messages; the slots that showed them touch nothing of that
// afterwards.
TEST_F(KaxWinTest, ClosingTheWindowOverFailureMessagesTouchesNothingGone) {
  QStringList paths;
  for (const std::filesystem::path& file : KaxOpenWriteUnopenablePdfs(scratch_.Path()))
    paths.append(KaxOpenQPath(file));
  Velmora::Testing::WriteFile(scratch_ / "table.csv", "a,b\n");
  paths.append(KaxOpenQPath(scratch_ / "table.csv"));
  paths.append(KaxOpenQPath(KaxOpenFixture("encrypted.pdf")));
  const QPointer<MainDocumentDispatcher> dispatcher(controller_->GetDispatcher());
  int messages = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      shown += !KaxWinMessageOf(widget).isEmpty() && widget->isVisible() ? 1 : 0;
    if (shown >= 2 && window_) {
      messages = shown;
      window_->close();
    }
  });
  closer.start(20);
  emit window_->OpenFilesRequest(paths);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isNull(); }, 60000));
  EXPECT_GE(messages, 2);
  EXPECT_TRUE(dispatcher.isNull());
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
}

TEST_F(KaxWinTest, OpenAsksForFilesAndCloseClosesTheCurrentTab) {
  const QString file = KaxOpenQPath(KaxOpenFixture("sample.txt"));
  QSignalSpy requested(window_.data(), &MainWindow::OpenFilesRequest);
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      // The dialog leaves its name field alone while the field has the focus: the kit's
      // ChooseFileName waits until the dialog has taken the file before accepting it.
      chooser.stop();
      ChooseFileName(dialog, file);
    }
  });
  chooser.start(20);
  window_->ShowFileOpenDialog();
  chooser.stop();
  ASSERT_EQ(requested.count(), 1);
  EXPECT_EQ(requested.at(0).at(0).toStringList(), QStringList({file}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->GetCurrentDocView() != nullptr; }, 60000));
  EXPECT_EQ(Tabs()->GetCurrentDocView()->GetReadOnlyDocument()->GetDocumentType(), 1);
  // The same file again opens no second tab.
  emit window_->OpenFilesRequest({file});
  EXPECT_EQ(Tabs()->count(), 1);
  QSignalSpy closed(Tabs(), &MainTabWidget::DocumentClosed);
  Tabs()->CloseCurrentTab();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(Tabs()->count(), 0);
}

}  // namespace

}  // namespace Velmora::Kax::Testing
