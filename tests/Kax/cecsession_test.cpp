// The custom spreadsheet mode entered, cancelled and left over twotables.pdf in the application's
// own window, with the conversion engine behind it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <atomic>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecoperationdata.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/renderer.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/uidriver.h"

namespace Velmora::Kax::Testing {

namespace {

using CecSessionMode = std::pair<int, int>;

}  // namespace

class KaxCECSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ASSERT_TRUE(ui_->Open(KaxOpenFixture("twotables.pdf")));
    controller_ = ui_->View()->GetCECDocController();
  }
  void TearDown() override { ui_.reset(); }

  CecSessionMode Mode() const {
    return {ui_->Document()->GetDocumentInteractionMode(), ui_->Document()->GetDocumentInteractionSubMode()};
  }
  int Told(quint32 page, const char* call) const {
    return int(ui_->View()->GetPageItem(page)->GetCECPageController()->GetCallLog().count(QLatin1String(call)));
  }

  std::unique_ptr<UiDriver> ui_;
  CECDocController* controller_ = nullptr;
};

TEST_F(KaxCECSessionTest, EnteringCancellingAndLeavingTheMode) {
  BasicConversionDocument* document = ui_->Document();
  CustomExcelDocWorker* worker = document->GetCustomExcelDocWorker();
  const QString outside = CecDump(document);

  // Cancelled while the activation waits for the document: the engine never enters the mode.
  std::atomic<bool> waiting{false};
  auto* pdf = qobject_cast<PdfDocument*>(document);
  ASSERT_NE(pdf, nullptr);
  // A page still being drawn would wait for the document behind the hold below while holding
  // its hand-over, and the worker's lock announcement would stop there before it is seen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pdf->GetRenderer()->HasJobs(); }, 60000));
  const auto watch = QObject::connect(
      pdf, &PdfDocument::AboutToGetLocked, pdf, [&] { waiting = waiting || QThread::currentThread() == worker; },
      Qt::DirectConnection);
  {
    LockableGuard hold(document);
    controller_->ActivateCustomExcelConversion(new CustomExcel2007ConversionOptions);
    EXPECT_EQ(Mode(), CecSessionMode(16, 8192));
    auto* dialog = qobject_cast<ProgressDialog*>(ui_->View()->GetOverlay()->GetShownDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.load(); }, 10000));
    QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
  }
  QObject::disconnect(watch);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() == CecSessionMode(2, 2); }, 30000));
  EXPECT_FALSE(document->IsInCustomSpreadsheetMode());
  EXPECT_EQ(CecDump(document), outside);

  // Entered: busy behind the progress dialog, then the custom spreadsheet sub-mode.
  controller_->ActivateCustomExcelConversion(new CustomExcel2007ConversionOptions);
  EXPECT_EQ(Mode(), CecSessionMode(16, 8192));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() != CecSessionMode(16, 8192); }, 60000));
  EXPECT_EQ(Mode(), CecSessionMode(2, 4));
  EXPECT_TRUE(document->IsInCustomSpreadsheetMode());
  for (quint32 n = 1; n <= 2; ++n) EXPECT_EQ(Told(n, "OnCustomSpreadsheetModeActivated"), 1) << n;
  const QString entered = CecDump(document);
  EXPECT_NE(entered, outside);
  EXPECT_TRUE(entered.contains("columns")) << entered.toStdString();

  // The split mode goes to the current page's range; the rest of the structure stays.
  auto* first = qobject_cast<BasicConversionPage*>(document->GetPage(1));
  const CEC::PageRange range = first->GetRange();
  ASSERT_EQ(range.first, 1u);
  QString expected = entered;
  for (quint32 n = range.first; n <= range.last; ++n) {
    auto* page = qobject_cast<BasicConversionPage*>(document->GetPage(n));
    const QString line = CecDumpPage(page, n).section('\n', 0, 0);
    expected.replace(line, QString(line).replace(QRegularExpression(" split \\d "), " split 3 "));
  }
  QSignalSpy errors(ui_->View(), &MainDocView::ErrorOccured);
  ui_->View()->GoToPage(1, true);
  controller_->SetSplitMode(CEC::SplitMode3);
  EXPECT_EQ(errors.count(), 0);
  EXPECT_EQ(CecDump(document), expected);

  // A failed operation of the controller reaches the main window's error box.
  AnswerModal answer(Any(), [](QWidget* box) { box->close(); });
  auto* failed = new CECOperationData(CECOperationData::Operation(99));
  failed->requester = CECOperationData::DocControllerRequest;
  failed->starter = controller_;
  failed->error = Error(5, "KaxCECSessionTest", 1);
  worker->StartOperation(failed);
  EXPECT_TRUE(answer.Wait(20000));
  EXPECT_EQ(Mode(), CecSessionMode(2, 4));

  // Left: tool, row lines and preview reset, the preview limit kept, the preview dock hidden.
  CustomSpreadsheetViewState* state = document->GetCustomSpreadsheetViewState();
  state->previewShown = state->horizontalLinesShown = state->limitPreviewToCurrentPage = true;
  controller_->SetTool(CEC::AddColumns);
  QAction* hide = ActionManager::Instance()->GetAction(105);
  ASSERT_NE(hide, nullptr);
  QSignalSpy hidden(hide, &QAction::triggered);
  controller_->DeactivateCustomExcelConversion();
  EXPECT_EQ(state->tool, CEC::NoTool);
  EXPECT_FALSE(state->horizontalLinesShown);
  EXPECT_FALSE(state->previewShown);
  EXPECT_TRUE(state->limitPreviewToCurrentPage);
  EXPECT_EQ(Mode(), CecSessionMode(2, 2));
  EXPECT_FALSE(document->IsInCustomSpreadsheetMode());
  EXPECT_EQ(hidden.count(), 1);
  state->limitPreviewToCurrentPage = false;
}

}  // namespace Velmora::Kax::Testing
