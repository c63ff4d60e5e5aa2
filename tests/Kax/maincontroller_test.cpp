// The main controller as the program runs it, driven through the window's menus, keys and
// footer widgets: opening files into tabs, the modes, printing, the page and zoom fields, the
// page and conversion actions, and the hint bubbles that user activity hides.
#include "Kax/maincontroller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QResizeEvent>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Kax/ModeManager/modemanager.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/xmlsettings.h"
#include "Kax/Printing/printcontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/undostack.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

using KaxCtlMode = std::pair<int, int>;

// The menu of the window's menu bar that holds the action; null when none does.
QMenu* KaxCtlMenuOf(MainWindow* window, QAction* action) {
  for (QAction* entry : window->menuBar()->actions())
    if (entry->menu() && entry->menu()->actions().contains(action)) return entry->menu();
  return nullptr;
}

// Opens the menu-bar menu with the mouse and clicks its entry, as a user does.
void KaxCtlClickMenuEntry(MainWindow* window, QAction* action) {
  QMenu* menu = KaxCtlMenuOf(window, action);
  ASSERT_NE(menu, nullptr);
  QMenuBar* bar = window->menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

}  // namespace

class KaxControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    controller_ = Testing::StartActiveMainController(&answer_);
    ASSERT_NE(controller_, nullptr);
    window_ = controller_->GetMainWindow();
    QApplication::instance()->installEventFilter(controller_);
  }
  void TearDown() override {
    QApplication::instance()->removeEventFilter(controller_);
    OptionsFrontend::Instance().SetConversionMSWordFormat(0);
    if (window_) window_->close();
    delete controller_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  KaxCtlMode Mode() const {
    return {controller_->GetModeManager()->GetMode(), controller_->GetModeManager()->GetSubMode()};
  }
  MainTabWidget* Tabs() const { return window_->GetMainTabWidget(); }
  FooterToolBar* Footer() const { return window_->GetFooterToolBar(); }
  Action* A(int id) const { return ActionManager::Instance()->GetAction(id); }
  QString Path(const char* name) const { return KaxOpenQPath(scratch_ / name); }
  void WritePdf(const char* name, int pages) const { KaxOpenWriteManyPagePdf(scratch_ / name, pages); }

  // Asks for the files through File, Open... (its shortcut) and waits until no opening runs.
  void OpenThroughMenu(QStringList paths) {
    answer_ = std::move(paths);
    QTest::keyClick(window_, Qt::Key_O, Qt::ControlModifier);
    (void)QTest::qWaitFor(
        [&] {
          for (int i = 0; i < Tabs()->count(); ++i)
            if (!Tabs()->GetDocView(i)) return false;
          return true;
        },
        60000);
  }
  QStringList TabPaths() const {
    QStringList paths;
    for (int i = 0; i < Tabs()->count(); ++i)
      paths << (Tabs()->GetDocView(i) ? Tabs()->GetDocView(i)->GetReadOnlyDocument()->GetFilePathName()
                                      : "?");
    return paths;
  }

  Velmora::Testing::ScratchFolder scratch_;
  MainController* controller_ = nullptr;
  QPointer<MainWindow> window_;
  QStringList answer_;
};

TEST_F(KaxControllerTest, OpensEachFileOnceAndFollowsTheModes) {
  WritePdf("a.pdf", 2);
  WritePdf("b.pdf", 3);
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Quarlin Vavivavizozo"));
  EXPECT_EQ(Mode(), KaxCtlMode(1, 2048));

  OpenThroughMenu({Path("a.pdf")});
  ASSERT_EQ(TabPaths(), QStringList({Path("a.pdf")}));
  EXPECT_EQ(Mode(), KaxCtlMode(2, 2));
  EXPECT_EQ(controller_->GetCurrentView(), Tabs()->GetDocView(0));
  EXPECT_EQ(Footer()->GetPageCountLabel()->text(), QStringLiteral("2"));

  // A file already open: nothing; with another file: only the other.
  OpenThroughMenu({Path("a.pdf")});
  EXPECT_EQ(Tabs()->count(), 1);
  OpenThroughMenu({Path("a.pdf"), Path("b.pdf")});
  EXPECT_EQ(TabPaths(), QStringList({Path("a.pdf"), Path("b.pdf")}));

  // The edit toggle, through the Edit menu's action.
  A(67)->trigger();
  EXPECT_EQ(Mode(), KaxCtlMode(4, 128));
  EXPECT_EQ(A(67)->text(), QStringLiteral("To Conversion"));
  EXPECT_EQ(controller_->GetCurrentView()->GetDocument()->GetDocumentInteractionMode(), 4);
  A(67)->trigger();
  EXPECT_EQ(Mode(), KaxCtlMode(2, 2));
  EXPECT_EQ(A(67)->text(), QStringLiteral("To Edit"));

  // Closing every tab (File, Close) leaves no document.
  while (Tabs()->count() > 0) QTest::keyClick(window_, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(Mode(), KaxCtlMode(1, 2048));
  EXPECT_EQ(controller_->GetCurrentView(), nullptr);
  EXPECT_TRUE(Footer()->GetPageNoLineEdit()->text().isEmpty());
  EXPECT_TRUE(Footer()->GetPageCountLabel()->text().isEmpty());
  EXPECT_FALSE(A(5)->isEnabled());
}

TEST_F(KaxControllerTest, PrintsOnlyInConversionModeAndRestoresTheMode) {
  WritePdf("p.pdf", 1);
  std::vector<KaxCtlMode> asked;
  controller_->GetPrintController()->SetPrintDialogStep([&](QPrinter*, BasicDocView*, quint32*, quint32*) {
    asked.push_back(Mode());
    return false;  // the user cancels the print dialog
  });
  A(5)->trigger();  // no document: nothing
  EXPECT_TRUE(asked.empty());
  OpenThroughMenu({Path("p.pdf")});
  ASSERT_EQ(Tabs()->count(), 1);
  QTest::keyClick(window_, Qt::Key_P, Qt::ControlModifier);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], KaxCtlMode(16, 16384));
  EXPECT_EQ(Mode(), KaxCtlMode(2, 2));
  EXPECT_EQ(controller_->GetCurrentView()->GetDocument()->GetDocumentInteractionMode(), 2);

  A(67)->trigger();
  ASSERT_EQ(Mode(), KaxCtlMode(4, 128));
  controller_->OnPrintAction();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Mode(), KaxCtlMode(4, 128));
}

// No printer set up and no print server running: File > Print... and Ctrl+P each say so in
// one message before any dialog, log it, and leave the document as it was.
TEST_F(KaxControllerTest, WithoutAPrinterPrintingSaysSoBeforeAnyDialog) {
  const Velmora::Testing::KaxEnvSetting noServer("CUPS_SERVER", (scratch_ / "no-print-server").string());
  if (PrintController::AnyPrinterSetUp()) GTEST_SKIP() << "this machine has a printer set up";
  WritePdf("p.pdf", 2);
  OpenThroughMenu({Path("p.pdf")});
  ASSERT_EQ(Tabs()->count(), 1);
  auto* document = qobject_cast<PdfDocument*>(controller_->GetCurrentView()->GetDocument());
  ASSERT_NE(document, nullptr);
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Ctrl+P", [&] { QTest::keyClick(window_, Qt::Key_P, Qt::ControlModifier); }},
      {"File > Print...", [&] { KaxCtlClickMenuEntry(window_, A(5)); }},
  };
  for (const auto& [name, ask] : ways) {
    SCOPED_TRACE(name);
    const KaxLogWatch log;
    QStringList shown;
    AnswerModal answer([](QWidget*) { return true; }, [&](QWidget* modal) {
      shown << (qobject_cast<QMessageBox*>(modal) ? MessageText(modal) : modal->metaObject()->className());
      modal->close();
    });
    ask();
    ASSERT_TRUE(answer.Wait());
    // Whatever else comes up would be answered too: only the one message did.
    QTest::qWait(200);
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].contains("no printer is set up")) << shown[0].toStdString();
    EXPECT_NE(log.NewText().find("no printer is set up"), std::string::npos);
    EXPECT_EQ(Mode(), KaxCtlMode(2, 2));
    EXPECT_TRUE(document->GetUndoStack()->IsClean());
    EXPECT_EQ(document->GetDocumentInteractionMode(), 2);
  }
}

// A text document has nothing to save: Save and Save As are greyed while its tab is current,
// Ctrl+S does nothing, and a PDF's tab has them back.
TEST_F(KaxControllerTest, SaveIsGreyedWhileATextDocumentIsCurrent) {
  WritePdf("s.pdf", 1);
  Velmora::Testing::WriteFile(scratch_ / "notes.txt", "Plain text\nin two lines\n");
  OpenThroughMenu({Path("s.pdf"), Path("notes.txt")});
  ASSERT_EQ(Tabs()->count(), 2);
  const auto showTab = [&](int index) {
    QTest::mouseClick(Tabs()->tabBar(), Qt::LeftButton, {}, Tabs()->tabBar()->tabRect(index).center());
    ASSERT_EQ(Tabs()->currentIndex(), index);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    showTab(1);
    ASSERT_EQ(controller_->GetCurrentView()->GetReadOnlyDocument()->GetDocumentType(), 1);
    EXPECT_FALSE(A(2)->isEnabled());
    EXPECT_FALSE(A(3)->isEnabled());
    {
      AnswerModal answer([](QWidget*) { return true; }, [](QWidget* modal) { modal->close(); });
      QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
      QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier);
      QTest::qWait(200);
      EXPECT_FALSE(answer.Answered());
    }
    showTab(0);
    EXPECT_TRUE(A(2)->isEnabled());
    EXPECT_TRUE(A(3)->isEnabled());
  }
  // Modes that change while the text is current (busy while its print dialog is up, then back)
  // leave them greyed.
  int asked = 0;
  controller_->GetPrintController()->SetPrintDialogStep([&](QPrinter*, BasicDocView*, quint32*, quint32*) {
    ++asked;
    return false;
  });
  showTab(1);
  QTest::keyClick(window_, Qt::Key_P, Qt::ControlModifier);
  ASSERT_EQ(asked, 1);
  EXPECT_EQ(Mode(), KaxCtlMode(2, 2));
  EXPECT_FALSE(A(2)->isEnabled());
  EXPECT_FALSE(A(3)->isEnabled());
  // Closing the text's tab leaves the PDF's, with them back.
  QTest::keyClick(window_, Qt::Key_W, Qt::ControlModifier);
  ASSERT_EQ(Tabs()->count(), 1);
  EXPECT_TRUE(A(2)->isEnabled());
  EXPECT_TRUE(A(3)->isEnabled());
}

// Settings file values that no control offers (a zoom of 1e308 or 50, a view mode of 99999, a
// Word format and a unit out of range): the document opens drawn at a zoom the zoom box
// offers, and the file written on exit holds only values the controls offer.
TEST_F(KaxControllerTest, SettingsNoControlOffersOpenTheDocumentDrawnAndAreNotWrittenBack) {
  namespace fs = std::filesystem;
  WritePdf("z.pdf", 2);
  const fs::path home = scratch_ / "home";
  const fs::path file = home / "Velmora Inc" / "Qelt" / "7.0" / OptionsFrontend::kSettingsFileName;
  // Made before the data folder moves: the log stays where it was opened.
  const KaxLogWatch log;
  std::optional<Velmora::Testing::KaxEnvSetting> dataHome(std::in_place, "XDG_DATA_HOME", home.string());
  // The process's settings store comes back over its own folder whatever happens here.
  struct Restore {
    std::optional<Velmora::Testing::KaxEnvSetting>& setting;
    ~Restore() {
      OptionsFrontend::Destroy();
      setting.reset();
      OptionsFrontend::Init();
    }
  } restore{dataHome};
  const auto typed = [](const char* type, const std::string& value) {
    return std::string("<_type_>") + type + "</_type_><_value_>" + value + "</_value_>";
  };
  for (const std::string zoom : {"1e308", "50"}) {
    SCOPED_TRACE(zoom);
    fs::remove_all(home);
    fs::create_directories(file.parent_path());
    Velmora::Testing::WriteFile(
        file, "<KaxSettings><MainDocView><Zoom>" + typed("6", zoom) + "</Zoom><ViewMode>" + typed("2", "99999") +
                  "</ViewMode></MainDocView><Conversion><MSWordFormat>" + typed("2", "2147483647") +
                  "</MSWordFormat><OptionsCommonUnit>" + typed("2", "-77") +
                  "</OptionsCommonUnit></Conversion><Balloons><Visible>" + typed("1", "false") +
                  "</Visible></Balloons></KaxSettings>\n");
    OptionsFrontend::Destroy();
    OptionsFrontend::Init();
    OptionsFrontend::Instance().Load(true);
    if (!controller_) {
      controller_ = Testing::StartActiveMainController(&answer_);
      ASSERT_NE(controller_, nullptr);
      window_ = controller_->GetMainWindow();
    }

    OpenThroughMenu({Path("z.pdf")});
    MainDocView* view = controller_->GetCurrentView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->GetPageItem(1)->HasImage(); }, 30000));
    EXPECT_GE(view->GetZoom(), 0.05);
    EXPECT_LE(view->GetZoom(), 4.0);
    EXPECT_GE(view->GetViewMode(), 1);
    EXPECT_LE(view->GetViewMode(), 4);
    ZoomComboBox* box = Footer()->GetZoomComboBox();
    EXPECT_FALSE(box->currentText().contains("inf")) << box->currentText().toStdString();
    // The page lies in sight: its item meets the viewport.
    const QRect onScreen = view->GetGraphicsView()->mapFromScene(view->GetPageItem(1)->sceneBoundingRect()).boundingRect();
    EXPECT_TRUE(onScreen.intersects(view->GetGraphicsView()->viewport()->rect()));
    // Typing a zoom still works.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "100");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->GetZoom() == 1.0; }, 10000)) << view->GetZoom();

    // Ending the program writes the settings.
    window_->close();
    delete controller_;
    controller_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OptionsFrontend::Destroy();
    QFile written(QString::fromStdString(file.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QSettings::SettingsMap map;
    ReadSettingsXmlFile(written, map);
    const auto value = [&map](const char* key) { return map.value(QString::fromLatin1(key) + "/_value_").toString(); };
    EXPECT_TRUE(value("MainDocView/Zoom").isEmpty()) << value("MainDocView/Zoom").toStdString();
    EXPECT_EQ(value("MainDocView/ViewMode"), "0");
    EXPECT_EQ(value("Conversion/MSWordFormat"), "2");
    EXPECT_EQ(value("Conversion/OptionsCommonUnit"), "0");
    OptionsFrontend::Init();
  }
  // Each value taken in place of the file's is logged with its key.
  ASSERT_TRUE(log.Found());
  for (const char* key : {"MainDocView/Zoom", "MainDocView/ViewMode", "Conversion/MSWordFormat", "Conversion/OptionsCommonUnit"})
    EXPECT_NE(log.NewText().find(std::string("for ") + key), std::string::npos) << key;
}

TEST_F(KaxControllerTest, PageAndConversionActionsFollowThePageAndTheSelection) {
  WritePdf("one.pdf", 1);
  OpenThroughMenu({Path("one.pdf")});
  ASSERT_EQ(Tabs()->count(), 1);
  A(67)->trigger();
  A(67)->trigger();
  for (int id : {24, 25, 26, 27}) EXPECT_FALSE(A(id)->isEnabled()) << id;
  EXPECT_TRUE(A(28)->isEnabled());

  OptionsFrontend::Instance().SetConversionMSWordFormat(2);
  BasicConversionDocument* document = controller_->GetCurrentView()->GetDocument();
  for (bool selected : {true, false, true}) {
    if (selected)
      document->SelectAll();
    else
      document->DeselectAll();
    ASSERT_EQ(document->HasConversionSelection(), selected);
    for (int id : {71, 73, 76, 80}) EXPECT_EQ(A(id)->isEnabled(), selected) << id;
    EXPECT_FALSE(A(72)->isEnabled());
    // The greyed entry says why.
    EXPECT_TRUE(A(72)->toolTip().contains(QLatin1String("RTF only"))) << A(72)->toolTip().toStdString();
  }
  OptionsFrontend::Instance().SetConversionMSWordFormat(0);
  document->DeselectAll();
  document->SelectAll();
  EXPECT_TRUE(A(72)->isEnabled());
  EXPECT_FALSE(A(72)->toolTip().contains(QLatin1String("RTF only")));
}

TEST_F(KaxControllerTest, FooterFieldsAndTheZoomDialog) {
  WritePdf("five.pdf", 5);
  OpenThroughMenu({Path("five.pdf")});
  ASSERT_EQ(Tabs()->count(), 1);
  MainDocView* view = controller_->GetCurrentView();
  ASSERT_NE(view, nullptr);

  PageNoLineEdit* field = Footer()->GetPageNoLineEdit();
  field->selectAll();
  QTest::keyClicks(field, "3");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(view->GetCurrentPageNo(), 3u);
  EXPECT_EQ(field->text(), QStringLiteral("3"));

  // Go To Page through its dialog, answered with page 5.
  controller_->SetDialogRunner([](QDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("GoToPageDialog_m_pageNoLineEdit"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("3"));
    edit->setText(QStringLiteral("5"));
    return int(QDialog::Accepted);
  });
  A(28)->trigger();
  // The jump is deferred until page 5 is drawn.
  EXPECT_TRUE(QTest::qWaitFor([view] { return view->GetCurrentPageNo() == 5u; }, 30000));

  ZoomComboBox* zoom = Footer()->GetZoomComboBox();
  const QString before = zoom->currentText();
  QVariantList requested;
  QObject::connect(zoom, &ZoomComboBox::ZoomRequested, zoom, [&](QVariant value) { requested << value; });
  controller_->SetDialogRunner([](QDialog* dialog) {
    dialog->findChild<QComboBox*>()->setEditText(QStringLiteral("150%"));
    return int(QDialog::Rejected);
  });
  A(35)->trigger();
  EXPECT_EQ(zoom->currentText(), before);
  EXPECT_TRUE(requested.isEmpty());
  controller_->SetDialogRunner([](QDialog* dialog) {
    dialog->findChild<QComboBox*>()->setEditText(QStringLiteral("150%"));
    return int(QDialog::Accepted);
  });
  A(35)->trigger();
  EXPECT_EQ(zoom->currentText(), QStringLiteral("150%"));
  EXPECT_EQ(requested, QVariantList({QVariant(1.5)}));
}

TEST_F(KaxControllerTest, GoToPageAndZoomToThroughTheirDialogs) {
  WritePdf("forty.pdf", 40);
  OpenThroughMenu({Path("forty.pdf")});
  MainDocView* view = controller_->GetCurrentView();
  ASSERT_NE(view, nullptr);
  // The opening's first pages drawn, so that the jump's drawing is not queued behind them.
  ASSERT_TRUE(QTest::qWaitFor([view] { return view->AllPredictionRendered(); }, 30000));
  // The dialog checks the number itself when OK is clicked.
  controller_->SetDialogRunner([](QDialog* dialog) {
    dialog->show();
    EXPECT_TRUE(TypeInto(dialog, QStringLiteral("GoToPageDialog_m_pageNoLineEdit"), QStringLiteral("30")));
    EXPECT_TRUE(ClickButton(dialog, QStringLiteral("GoToPageDialog_m_okButton")));
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << dialog->findChild<QLineEdit*>()->text().toStdString();
    return dialog->result();
  });
  A(28)->trigger();
  EXPECT_TRUE(QTest::qWaitFor([view] { return view->GetCurrentPageNo() == 30u; }, 30000))
      << view->GetCurrentPageNo() << " of " << view->GetPageCount();

  ZoomComboBox* zoom = Footer()->GetZoomComboBox();
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    const QString before = zoom->currentText();
    const double zoomBefore = view->GetZoom();
    controller_->SetDialogRunner([ok](QDialog* dialog) {
      dialog->show();
      auto* box = dialog->findChild<ZoomComboBox*>();
      box->setEditText(QStringLiteral("150%"));
      EXPECT_TRUE(ClickButton(dialog, ok ? QStringLiteral("ZoomToDialog_m_okButton")
                                         : QStringLiteral("ZoomToDialog_m_cancelButton")));
      return dialog->result();
    });
    A(35)->trigger();
    if (ok) {
      EXPECT_EQ(zoom->currentText(), QStringLiteral("150%"));
      EXPECT_TRUE(QTest::qWaitFor([view] { return view->GetZoom() == 1.5; }, 10000)) << view->GetZoom();
    } else {
      EXPECT_EQ(zoom->currentText(), before);
      EXPECT_EQ(view->GetZoom(), zoomBefore);
    }
  }
}

TEST_F(KaxControllerTest, UserActivityHidesAShownBubble) {
  BubbleHintController* bubbles = window_->GetBubbleHintController();
  QWidget* child = Footer();
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"mouse press", [&] { QTest::mousePress(Tabs(), Qt::LeftButton); }},
      {"key press", [&] { QTest::keyPress(Tabs(), Qt::Key_Shift); }},
      {"wheel",
       [&] {
         QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(Tabs(), &wheel);
       }},
      {"shortcut override",
       [&] {
         QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_X, Qt::NoModifier);
         QApplication::sendEvent(Tabs(), &override);
       }},
      {"window resize", [&] { window_->resize(window_->width() + 10, window_->height()); }},
  };
  for (const auto& [name, act] : cases) {
    A(63)->setChecked(false);
    A(63)->setChecked(true);  // Show Tip Balloons: no document, so step 1's bubble shows
    ASSERT_TRUE(bubbles->IsBubbleShown()) << name;
    ASSERT_TRUE(bubbles->GetBubble(0)->isVisible()) << name;
    // A child's resize leaves it.
    QResizeEvent resize(QSize(child->width() + 1, child->height()), child->size());
    QApplication::sendEvent(child, &resize);
    EXPECT_TRUE(bubbles->IsBubbleShown()) << name;
    act();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bubbles->IsBubbleShown()) << name;
    EXPECT_FALSE(bubbles->GetBubble(0)->isVisible()) << name;
  }
  EXPECT_TRUE(OptionsFrontend::Instance().GetBalloonsVisible());
}

}  // namespace Velmora::Kax::Testing
