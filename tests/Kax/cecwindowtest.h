#pragma once
// A test fixture over the custom spreadsheet editor in the application's own window: the UI
// driver, the view's document controller, the pages, their items and controllers, and a wait
// until no record of the editor is out.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <utility>

#include "Kax/cecconverters.h"
#include "Kax/cecdoccontroller.h"
#include "Kax/cecpagecontroller.h"
#include "tests/Kax/uidriver.h"

namespace Velmora::Kax::Testing {

class KaxCECWindowTest : public ::testing::Test {
 protected:
  using CECMode = std::pair<int, int>;

  void TearDown() override {
    CECPageConverter::SetTestHooks({});
    ui_.reset();
  }

  CECMode Mode() const {
    return {ui_->Document()->GetDocumentInteractionMode(), ui_->Document()->GetDocumentInteractionSubMode()};
  }
  BasicConversionDocument* Document() const { return ui_->Document(); }
  CustomSpreadsheetViewState* State() const { return Document()->GetCustomSpreadsheetViewState(); }
  BasicConversionPage* Page(quint32 n) const { return qobject_cast<BasicConversionPage*>(Document()->GetPage(n)); }
  MainDocViewPageItem* Item(quint32 n) const { return ui_->View()->GetPageItem(n); }
  CECPageController* Controller(quint32 n) const { return Item(n)->GetCECPageController(); }
  // Waits until no operation of the editor is out and the mode is back.
  bool WaitIdle() {
    return QTest::qWaitFor(
        [&] {
          for (quint32 n = 1; n <= quint32(Document()->GetPageCount()); ++n) {
            if (Controller(n)->HasOperationsOut()) return false;
          }
          return Mode() == CECMode(2, 4) && !Document()->GetCustomExcelDocWorker()->HasPendingOperations();
        },
        60000);
  }
  int PageCalls(quint32 n, const char* call) const { return int(Controller(n)->GetCallLog().count(call)); }
  int DocCalls(const char* call) const { return int(controller_->GetCallLog().count(call)); }

  std::unique_ptr<UiDriver> ui_;
  CECDocController* controller_ = nullptr;
};

}  // namespace Velmora::Kax::Testing
