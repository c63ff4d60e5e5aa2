#pragma once
// What the tests of the main window share: the main controller with its window shown, the
// libraries started, and opening a file as the window's Open... does; and a kit for fixtures
// that start the window active, with File > Open answered with what answer_ holds:
//
//   class MyTest : public ::testing::Test, protected KaxWindowKit {
//     void SetUp() override { ASSERT_TRUE(StartWindow()); }
//     void TearDown() override { CloseWindow(); }
//   };
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <utility>

#include "Kax/ModeManager/modemanager.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/maincontroller.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Kax::Testing {

class KaxWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    controller_ = new MainController();
    window_ = controller_->GetMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  }
  void TearDown() override {
    DocumentFactory::SetTestHooks({});
    if (window_) {
      // A conversion still ending keeps its tab busy, and closing would then ask whether to
      // stop it: wait for it first.
      (void)QTest::qWaitFor([this] { return !AnyTabBusy(); }, 60000);
      // Whatever closing still asks is dismissed, so that no test can hang here.
      QTimer dismiss;
      dismiss.setInterval(50);
      QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      });
      dismiss.start();
      window_->close();
    }
    delete controller_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  MainTabWidget* Tabs() const { return window_->GetMainTabWidget(); }
  bool AnyTabBusy() const {
    for (int i = 0; i < Tabs()->count(); ++i) {
      MainDocView* view = Tabs()->GetDocView(i);
      BasicConversionDocument* document = view ? view->GetDocument() : nullptr;
      if (document && document->GetDocumentInteractionMode() == DocumentModeBusy) return true;
    }
    return false;
  }
  // Opens the file as the window's Open... does and waits until its tab shows a view.
  MainDocView* OpenAndWait(const std::filesystem::path& file) {
    emit window_->OpenFilesRequest({KaxOpenQPath(file)});
    MainDocView* view = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (int i = 0; i < Tabs()->count(); ++i) {
            MainDocView* candidate = Tabs()->GetDocView(i);
            if (candidate && candidate->GetReadOnlyDocument()->GetFilePathName() == KaxOpenQPath(file))
              view = candidate;
          }
          return view != nullptr;
        },
        60000);
    return view;
  }

  Velmora::Testing::ScratchFolder scratch_;
  MainController* controller_ = nullptr;
  QPointer<MainWindow> window_;
};

class KaxWindowKit {
 protected:
  // Starts the controller with its window shown and active, its data in a scratch home.
  bool StartWindow() {
    KaxUseScratchDataHome();
    controller_ = StartActiveMainController(&answer_);
    if (!controller_) return false;
    window_ = controller_->GetMainWindow();
    return true;
  }
  void CloseWindow() {
    if (window_) window_->close();
    delete controller_;
    controller_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::pair<int, int> Mode() const {
    return {controller_->GetModeManager()->GetMode(), controller_->GetModeManager()->GetSubMode()};
  }
  // Opens the file through Ctrl+O and its dialog; waits until it is the only tab.
  void OpenThroughDialog(const std::filesystem::path& file) {
    answer_ = QStringList{KaxOpenQPath(file)};
    QTest::keyClick(window_, Qt::Key_O, Qt::ControlModifier);
    MainTabWidget* tabs = window_->GetMainTabWidget();
    (void)QTest::qWaitFor([&] { return tabs->count() == 1 && tabs->GetDocView(0); }, 60000);
  }

  MainController* controller_ = nullptr;
  QPointer<MainWindow> window_;
  QStringList answer_;
};

}  // namespace Velmora::Kax::Testing
