#pragma once
// A test fixture over the custom spreadsheet editor in the application's own window: the UI
// driver, the view's document controller, the pages, their items and controllers, and a wait
// until no record of the editor is out.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <utility>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/uidriver.h"

namespace Velmora::Kax::Testing {

class KaxCECWindowTest : public ::testing::Test {
 protected:
  using CECMode = std::pair<int, int>;

  void TearDown() override {
    CECPageConverter::SetTestHooks({});
    ui_.reset();
  }

  // Opens the fixture and enters the mode; pages first to last, when given, are selected whole
  // first so that they form one range.
  void Start(const char* fixture, quint32 first = 0, quint32 last = 0) {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ASSERT_TRUE(ui_->Open(KaxOpenFixture(fixture)));
    Enter(first, last);
  }
  void Enter(quint32 first = 0, quint32 last = 0) {
    controller_ = ui_->View()->GetCECDocController();
    for (quint32 n = first; n != 0 && n <= last; ++n) Page(n)->SelectWholePage();
    controller_->ActivateCustomExcelConversion(new CustomExcel2007ConversionOptions);
    ASSERT_TRUE(WaitIdle());
    if (first != 0) {
      ASSERT_EQ(Page(first)->GetRange().last, last) << CecDump(Document()).toStdString();
    }
  }

  CECMode Mode() const {
    return {ui_->Document()->GetDocumentInteractionMode(), ui_->Document()->GetDocumentInteractionSubMode()};
  }
  BasicConversionDocument* Document() const { return ui_->Document(); }
  CustomSpreadsheetViewState* State() const { return Document()->GetCustomSpreadsheetViewState(); }
  BasicConversionPage* Page(quint32 n) const {
    return qobject_cast<BasicConversionPage*>(Document()->GetPage(n));
  }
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
