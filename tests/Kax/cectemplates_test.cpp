// The custom spreadsheet editor's commands over the whole structure in the application's own
// window: templates saved and loaded, column and row lines recalculated, row lines shown and
// made custom, pages excluded from their range and a page's structure copied, and the table
// preview, with the structure dump.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/cecwindowtest.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/savekit.h"
#include "tests/Kax/uidriver.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace cectemplates_test {

namespace fs = std::filesystem;
using TemplateMode = std::pair<int, int>;

std::string TemplateBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

QStringList TemplateFolder(const fs::path& folder) {
  QStringList names;
  for (const auto& entry : fs::directory_iterator(folder))
    names << QString::fromStdString(entry.path().filename());
  names.sort();
  return names;
}

// The tables of a page: its sections that are not skipped.
quint64 TemplateTables(BasicConversionPage* page) {
  quint64 tables = 0;
  for (quint64 s = 0; s < page->GetNumberOfSections(); ++s) tables += page->IsSectionSkipped(s) ? 0 : 1;
  return tables;
}

void TemplateTrigger(int id) {
  QAction* action = ActionManager::Instance()->GetAction(id);
  ASSERT_NE(action, nullptr) << id;
  ASSERT_TRUE(action->isEnabled()) << id;
  action->trigger();
}

// Fails the test on any modal box shown while it lives, with its text, and closes the box.
class TemplateNoBoxes {
 public:
  TemplateNoBoxes() {
    QObject::connect(&timer_, &QTimer::timeout, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      ADD_FAILURE() << "unexpected box: " << MessageText(modal).toStdString();
      modal->close();
    });
    timer_.start(50);
  }

 private:
  QTimer timer_;
};

}  // namespace cectemplates_test

using namespace cectemplates_test;

class KaxCECTemplatesTest : public KaxCECWindowTest {
 protected:
  quint32 Pages() const { return quint32(Document()->GetPageCount()); }
  // Runs `command`, which should show the error box, and returns the box's text.
  template <class Command>
  QString ErrorShownBy(Command command) {
    QString text;
    AnswerModal answer(Any(), [&](QWidget* box) {
      text = MessageText(box);
      box->close();
    });
    command();
    EXPECT_TRUE(answer.Wait(30000));
    EXPECT_TRUE(WaitIdle());
    return text;
  }
  // Holds the document lock until the worker waits for it, runs `cancel`, and releases it.
  template <class Start, class Cancel>
  void CancelWhileWaiting(Start start, Cancel cancel) {
    auto* pdf = qobject_cast<PdfDocument*>(Document());
    ASSERT_NE(pdf, nullptr);
    CustomExcelDocWorker* worker = Document()->GetCustomExcelDocWorker();
    std::atomic<bool> waiting{false};
    const auto watch = QObject::connect(
        pdf, &PdfDocument::AboutToGetLocked, pdf,
        [&] { waiting = waiting || QThread::currentThread() == worker; }, Qt::DirectConnection);
    {
      LockableGuard hold(Document());
      start();
      EXPECT_TRUE(QTest::qWaitFor([&] { return waiting.load(); }, 20000));
      cancel();
    }
    QObject::disconnect(watch);
  }
};

// A template saved from one tab loads into a second tab of the same PDF with the same
// structure; saving again replaces it, a save cancelled while its file is written leaves the
// previous template as it was and nothing else, and an unwritable folder shows the error.
TEST_F(KaxCECTemplatesTest, SavedTemplatesLoadReplaceAndSurviveCancelledSaves) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  ui_->View()->GoToPage(1, true);
  controller_->SetSplitMode(CEC::SplitMode3);
  const fs::path folder = ui_->Scratch("templates");
  fs::create_directories(folder);
  const fs::path file = folder / "structure.tolkt";
  const QString path = QString::fromStdString(file.string());
  controller_->SaveCustomExcelTemplate(path);
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " + Velmora::Testing::ShellQuote(file)));
  EXPECT_EQ(TemplateFolder(folder), QStringList{"structure.tolkt"});
  const QString saved = CecDump(Document());

  // The same PDF in a second tab, entered and given the template.
  const fs::path copy = ui_->Scratch("second.pdf");
  fs::copy_file(KaxOpenFixture("twotables.pdf"), copy);
  ASSERT_TRUE(ui_->Open(copy));
  Enter();
  if (HasFailure()) return;
  const QString entered = CecDump(Document());
  EXPECT_NE(entered, saved);
  controller_->LoadCustomExcelTemplate(path);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(CecDump(Document()), saved);
  for (quint32 n = 1; n <= Pages(); ++n)
    EXPECT_EQ(quint64(Controller(n)->GetCECTableItems().size()), TemplateTables(Page(n))) << n;

  // Saved again over it: replaced.
  controller_->SetSplitMode(CEC::SplitMode0);
  const std::string before = TemplateBytes(file);
  controller_->SaveCustomExcelTemplate(path);
  ASSERT_TRUE(WaitIdle());
  const std::string replaced = TemplateBytes(file);
  EXPECT_NE(replaced, before);
  EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " + Velmora::Testing::ShellQuote(file)));
  EXPECT_EQ(TemplateFolder(folder), QStringList{"structure.tolkt"});

  // Cancelled once the new file is written, before it replaces the template.
  controller_->SetSplitMode(CEC::SplitMode3);
  CECPageConverter::TestHooks hooks;
  hooks.duringTemplate = [](ProgressMonitor* monitor) { monitor->Cancel(); };
  CECPageConverter::SetTestHooks(hooks);
  controller_->SaveCustomExcelTemplate(path);
  ASSERT_TRUE(WaitIdle());
  CECPageConverter::SetTestHooks({});
  EXPECT_EQ(TemplateBytes(file), replaced);
  EXPECT_EQ(TemplateFolder(folder), QStringList{"structure.tolkt"});
  EXPECT_EQ(DocCalls("OnSaveTemplateCancelled"), 1);

  // An unwritable folder: the error, and the template as it was.
  {
    KaxUnwritable lock(folder);
    ASSERT_TRUE(lock.Ok());
    const QString text = ErrorShownBy([&] { controller_->SaveCustomExcelTemplate(path); });
    EXPECT_FALSE(text.isEmpty());
  }
  EXPECT_EQ(TemplateBytes(file), replaced);
  EXPECT_EQ(TemplateFolder(folder), QStringList{"structure.tolkt"});
  EXPECT_EQ(Mode(), TemplateMode(2, 4));
}

// A load cancelled on the worker leaves the mode with no tables; a template of another root
// shows the error and leaves the structure.
TEST_F(KaxCECTemplatesTest, CancelledAndMalformedLoads) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  const fs::path bad = ui_->Scratch("bad.tolkt");
  { std::ofstream(bad) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tolk version=\"1\"/>\n"; }
  const QString entered = CecDump(Document());
  const QString text =
      ErrorShownBy([&] { controller_->LoadCustomExcelTemplate(QString::fromStdString(bad.string())); });
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(CecDump(Document()), entered);
  EXPECT_TRUE(Document()->IsInCustomSpreadsheetMode());
  EXPECT_EQ(DocCalls("OnTemplateLoaded"), 0);

  CECPageConverter::TestHooks hooks;
  hooks.duringTemplate = [](ProgressMonitor* monitor) { monitor->Cancel(); };
  CECPageConverter::SetTestHooks(hooks);
  controller_->LoadCustomExcelTemplate(QString::fromStdString(bad.string()));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Mode() == TemplateMode(2, 2) && !Document()->GetCustomExcelDocWorker()->HasPendingOperations();
      },
      60000));
  EXPECT_EQ(DocCalls("OnTemplateLoadCancelled"), 1);
  EXPECT_FALSE(Document()->IsInCustomSpreadsheetMode());
  for (quint32 n = 1; n <= Pages(); ++n) EXPECT_TRUE(Controller(n)->GetCECTableItems().isEmpty()) << n;
}

// Action 92 recalculates the column lines of the current page's tables only; on a page without
// tables it runs an empty operation that reloads every page.
TEST_F(KaxCECTemplatesTest, ColumnLinesOfTheCurrentPage) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  const QString page1 = CecDumpPage(Page(1), 1);
  // A column line of each page moved by hand.
  for (quint32 n : {1u, 2u}) {
    CECTableGraphicsItem* item = Controller(n)->GetCECTableItems().value(0);
    ASSERT_NE(item, nullptr) << n;
    const quint64 s = item->GetSectionNumber();
    Page(n)->SetVerticalLinePos(s, 2, Page(n)->GetVerticalLinePos(s, 2) + 9);
  }
  const QString moved2 = CecDumpPage(Page(2), 2);
  ui_->View()->GoToPage(1, true);
  TemplateTrigger(92);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(CecDumpPage(Page(1), 1), page1);
  EXPECT_EQ(CecDumpPage(Page(2), 2), moved2);
  for (quint32 n = 1; n <= Pages(); ++n) EXPECT_EQ(PageCalls(n, "OnVerticalLinesRecalculated"), 1) << n;

  // Page 1 without tables: nothing is recalculated, every page reloads.
  for (CECTableGraphicsItem* item : Controller(1)->GetCECTableItems())
    Controller(1)->DeleteTable(item->GetSectionNumber());
  ASSERT_TRUE(Controller(1)->GetCECTableItems().isEmpty());
  const QString without = CecDump(Document());
  TemplateTrigger(92);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(CecDump(Document()), without);
  for (quint32 n = 1; n <= Pages(); ++n) EXPECT_EQ(PageCalls(n, "OnVerticalLinesRecalculated"), 2) << n;
}

// Actions 99 to 102: showing reloads every page's items after recounting, custom row lines
// come on for the current page's range, a cancelled switch leaves every item without row
// lines and custom lines off; the row settings are recalculated on the worker and reach every
// page of their range.
TEST_F(KaxCECTemplatesTest, RowLinesThroughTheActions) {
  Start("tables8.pdf", 1, 3);
  if (HasFailure()) return;
  TemplateNoBoxes boxes;
  TemplateTrigger(99);
  EXPECT_TRUE(State()->horizontalLinesShown);
  ASSERT_TRUE(WaitIdle());
  for (quint32 n = 1; n <= Pages(); ++n) EXPECT_EQ(PageCalls(n, "ReloadHorizontalLinesForAllTables"), 1) << n;

  ui_->View()->GoToPage(2, true);
  TemplateTrigger(101);
  ASSERT_TRUE(WaitIdle());
  for (quint32 n = 1; n <= Pages(); ++n) EXPECT_EQ(Page(n)->IsCustomHorizontalLinesEnabled(), n <= 3) << n;
  // The panel's Manual Row Editing box then follows the page, and its change triggers 101 once
  // more, which finds the lines on and changes nothing.
  for (quint32 n = 1; n <= 3; ++n) EXPECT_EQ(PageCalls(n, "OnCustomHorizontalLinesEnabled"), 2) << n;
  TemplateTrigger(102);
  ASSERT_TRUE(WaitIdle());
  for (quint32 n = 1; n <= Pages(); ++n) EXPECT_FALSE(Page(n)->IsCustomHorizontalLinesEnabled()) << n;

  // Cancelled while the switch waits for the document.
  CancelWhileWaiting([&] { TemplateTrigger(101); }, [&] { Document()->GetCustomExcelDocWorker()->Cancel(); });
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(DocCalls("OnCustomHorizontalLinesEnableCancelled"), 1);
  for (quint32 n = 1; n <= Pages(); ++n) {
    EXPECT_FALSE(Page(n)->IsCustomHorizontalLinesEnabled()) << n;
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems())
      EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2) << n;
  }

  // The row settings of each table go to the engine.
  CEC::PageRangeDialogItem range{1, 3, {}};
  const quint64 table = Controller(1)->GetCECTableItems().value(0)->GetSectionNumber();
  CEC::TableDialogItem settings;
  settings.tableId = table;
  settings.pageNumber = 1;
  settings.rowCalculationMode = 2;
  settings.keyColumn = 1;
  settings.shift = 3.7;
  range.tables << settings;
  controller_->EnableCustomHorizontaLines(QVector<quint32>{1, 2, 3});
  ASSERT_TRUE(WaitIdle());
  controller_->RecalculateHorizontalLines({range});
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(DocCalls("OnCustomHorizontalLinesRecalculated"), 1);
  for (quint32 n = 1; n <= 3; ++n) EXPECT_EQ(PageCalls(n, "OnCustomHorizontalLinesRecalculated"), 1) << n;

  TemplateTrigger(100);
  EXPECT_FALSE(State()->horizontalLinesShown);
  for (quint32 n = 1; n <= Pages(); ++n) {
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems())
      EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2) << n;
  }
}

// Excluding page 3 of the range 1-5 leaves two ranges beside page 3, coloured again; copying
// page 2's structure to pages 1-4 reaches pages 1, 3 and 4, and with custom row lines on page 2
// and row lines shown switches them on for pages 1 to 4.
TEST_F(KaxCECTemplatesTest, ExcludingPagesAndCopyingStructure) {
  Start("tables8.pdf", 1, 5);
  if (HasFailure()) return;
  QSignalSpy ranges(controller_, &CECDocController::PageRangesChanged);
  controller_->ExcludeFromRangeRequested({3, 3});
  EXPECT_EQ(ranges.count(), 1);
  const auto range = [&](quint32 n) {
    const CEC::PageRange r = Page(n)->GetRange();
    return std::pair<quint32, quint32>(r.first, r.last);
  };
  EXPECT_EQ(range(1), std::make_pair(1u, 2u));
  EXPECT_EQ(range(2), std::make_pair(1u, 2u));
  EXPECT_EQ(range(3), std::make_pair(3u, 3u));
  EXPECT_EQ(range(4), std::make_pair(4u, 5u));
  EXPECT_EQ(range(5), std::make_pair(4u, 5u));
  EXPECT_EQ(Page(1)->GetRangeBackgroundColor(), Page(2)->GetRangeBackgroundColor());
  EXPECT_NE(Page(2)->GetRangeBackgroundColor(), Page(3)->GetRangeBackgroundColor());
  EXPECT_NE(Page(3)->GetRangeBackgroundColor(), Page(4)->GetRangeBackgroundColor());
  EXPECT_EQ(Page(4)->GetRangeBackgroundColor(), Page(5)->GetRangeBackgroundColor());

  const QString before = CecDump(Document());
  controller_->CopyStructureToPagesRequested(2, 5, 5);
  EXPECT_EQ(CecDump(Document()), before);
  EXPECT_EQ(Mode(), TemplateMode(2, 4));

  // Row lines shown with custom row lines on page 2's range.
  State()->horizontalLinesShown = true;
  controller_->EnableCustomHorizontaLines(QVector<quint32>{1, 2});
  ASSERT_TRUE(WaitIdle());
  controller_->CopyStructureToPagesRequested(2, 1, 4);
  ASSERT_TRUE(WaitIdle());
  // The sections and column lines; the row lines are the pages' own.
  const auto sections = [&](quint32 n) {
    return CecDumpPage(Page(n), n).section('\n', 1).remove(QRegularExpression(" rows[^\n]*"));
  };
  for (quint32 n : {1u, 3u, 4u}) {
    EXPECT_EQ(sections(n).toStdString(), sections(2).toStdString()) << n;
    EXPECT_EQ(quint64(Controller(n)->GetCECTableItems().size()), TemplateTables(Page(n))) << n;
  }
  for (quint32 n = 1; n <= 4; ++n) EXPECT_TRUE(Page(n)->IsCustomHorizontalLinesEnabled()) << n;
  // The third: the panel's Manual Row Editing box following page 2's custom row lines.
  EXPECT_EQ(DocCalls("EnableCustomHorizontaLines(pages)"), 3);
}

// The table preview: impossible ranges only rebuild; a preview stacks the pages' rows; a
// preview limited to the current page follows page changes while limited; hiding the dock
// cancels a running preview. A model tester watches every load.
TEST_F(KaxCECTemplatesTest, TablePreview) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  auto boxes = std::make_unique<TemplateNoBoxes>();
  QSignalSpy rebuilt(Document(), &BasicConversionDocument::TablePreviewChanged);
  for (const CEC::PageRange& impossible : {CEC::PageRange{4, 2}, CEC::PageRange{0, 3}}) {
    controller_->UpdateTablePreview(impossible);
    EXPECT_FALSE(Document()->GetCustomExcelDocWorker()->HasPendingOperations());
    EXPECT_EQ(Mode(), TemplateMode(2, 4));
  }
  EXPECT_EQ(rebuilt.count(), 2);
  ExcelPreviewModel* model = Document()->GetExcelPreviewModel();
  ASSERT_NE(model, nullptr);
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  TemplateTrigger(106);
  EXPECT_TRUE(State()->previewShown);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(DocCalls("OnTablePreviewFinished"), 1);
  QVector<QVector<QString>> expected;
  for (quint32 n = 1; n <= Pages(); ++n) expected += Page(n)->GetTablePreview();
  ASSERT_FALSE(expected.isEmpty());
  ASSERT_EQ(model->rowCount(), expected.size());
  for (int r = 0; r < expected.size(); ++r) {
    for (int c = 0; c < expected[r].size(); ++c)
      EXPECT_EQ(model->index(r, c).data().toString(), expected[r][c]) << r << " " << c;
  }

  // Limited: page changes rebuild from the kept rows, once each, and start nothing.
  const QVector<QVector<QString>> page2 = Page(2)->GetTablePreview();
  controller_->OnLimitPreviewToCurrentPage(true);
  controller_->OnLimitPreviewToCurrentPage(true);
  ui_->View()->GoToPage(1, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui_->View()->GetCurrentPageNo() == 1; }, 10000));
  const int atOne = int(rebuilt.count());
  ui_->View()->GoToPage(2, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui_->View()->GetCurrentPageNo() == 2; }, 10000));
  EXPECT_EQ(rebuilt.count(), atOne + 1);
  EXPECT_FALSE(Document()->GetCustomExcelDocWorker()->HasPendingOperations());
  EXPECT_EQ(model->rowCount(), page2.size());
  controller_->OnLimitPreviewToCurrentPage(false);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(model->rowCount(), expected.size());
  const int unlimited = int(rebuilt.count());
  ui_->View()->GoToPage(1, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui_->View()->GetCurrentPageNo() == 1; }, 10000));
  QTest::qWait(50);
  EXPECT_EQ(rebuilt.count(), unlimited);

  // Hiding the dock cancels the preview that runs. The engine may report the cancelled run as
  // an error, which the box shows.
  boxes.reset();
  AnswerModal engineError(Any(), [](QWidget* box) { box->close(); });
  const int finished = DocCalls("OnTablePreviewFinished");
  CancelWhileWaiting([&] { controller_->UpdateTablePreview(); }, [&] { TemplateTrigger(105); });
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(State()->previewShown);
  EXPECT_EQ(DocCalls("OnTablePreviewFinished"), finished);
  EXPECT_EQ(Page(2)->GetTablePreview(), page2);
}

}  // namespace Velmora::Kax::Testing
