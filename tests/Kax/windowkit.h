#pragma once
// What the tests of the main window share: the main controller with its window shown, the
// libraries started, and opening a file as the window's Open... does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <filesystem>

#include "Kax/maincontroller.h"
#include "Kax/maindocview.h"
#include "Kax/maintabwidget.h"
#include "Kax/mainwindow.h"
#include "tests/Kax/documentkit.h"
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
    if (window_) window_->close();
    delete controller_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  MainTabWidget* Tabs() const { return window_->GetMainTabWidget(); }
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

}  // namespace Velmora::Kax::Testing
