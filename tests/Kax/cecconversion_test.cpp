// The custom spreadsheet editor's conversion to a spreadsheet file in the application's own
// window: a Calc export converted end to end and read back with openpyxl and LibreOffice, and
// the paths of the output setting, an inaccessible file, a cancelled dialog and opening the
// result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGraphicsView>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/cecwindowtest.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/savekit.h"
#include "tests/Kax/uidriver.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace cecconversion_test {

namespace fs = std::filesystem;
using ConversionMode = std::pair<int, int>;

// Every cell of each workbook as "file!A1=kind:value" lines, kind "n" for a number and "s" for
// a text, read with openpyxl in one run.
std::string ConversionCells(const std::vector<fs::path>& files) {
  std::string command =
      "/usr/bin/python3 -c 'import sys, openpyxl\n"
      "for i, f in enumerate(sys.argv[1:]):\n"
      "    for row in openpyxl.load_workbook(f).active.iter_rows():\n"
      "        for c in row:\n"
      "            if c.value is None: continue\n"
      "            k = \"s\" if isinstance(c.value, str) else \"n\"\n"
      "            print(\"%d!%s=%s:%s\" % (i, c.coordinate, k, c.value))\n'";
  for (const fs::path& file : files) command += " " + Velmora::Testing::ShellQuote(file);
  return Velmora::Testing::RunCommand(command);
}

}  // namespace cecconversion_test

using namespace cecconversion_test;

class KaxCECConversionTest : public KaxCECWindowTest {
 protected:
  void SetUp() override {
    OptionsFrontend& options = OptionsFrontend::Instance();
    format_ = options.GetConversionMSExcelFormat();
    openAfter_ = options.GetConversionOpenFileAfterConversion();
    options.SetConversionOpenFileAfterConversion(false);
    options.SetConversionMSExcelFormat(1);
  }
  void TearDown() override {
    OptionsFrontend::Instance().SetConversionMSExcelFormat(format_);
    OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(openAfter_);
    KaxCECWindowTest::TearDown();
  }
  void Start(const char* fixture) {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ASSERT_TRUE(ui_->Open(KaxOpenFixture(fixture)));
    controller_ = ui_->View()->GetCECDocController();
    controller_->ActivateCustomExcelConversion(new CustomExcel2007ConversionOptions);
    ASSERT_TRUE(WaitIdle());
  }
  // Action 95 with the save dialog answered with `file` (the name given through the kit's
  // TypeFileName); whether the dialog was answered.
  bool Convert(const fs::path& file) {
    const QString name = QString::fromStdString(file.string());
    AnswerModal answer(IsA<QFileDialog>, [name](QWidget* dialog) {
      TypeFileName(dialog, name);
      ClickButton(dialog, QStringLiteral("Save"));
    });
    ActionManager::Instance()->GetAction(95)->trigger();
    return answer.Answered();
  }
  // The middle of column `column` of the item, brought into the view, in the viewport.
  QPoint ColumnMiddle(CECTableGraphicsItem* table, quint64 column) const {
    const QList<CECTableGraphicsItem::ColumnLine>& lines = table->GetColumnLines();
    const QPointF inItem((lines[qsizetype(column)].x + lines[qsizetype(column) + 1].x) / 2.0,
                         (table->GetRowEdges().first() + table->GetRowEdges().last()) / 2);
    QGraphicsView* view = ui_->View()->GetGraphicsView();
    view->centerOn(table->mapToScene(inItem));
    return view->mapFromScene(table->mapToScene(inItem));
  }

  int format_ = 1;
  bool openAfter_ = false;
};

// A Calc export: its Text column set to Text from the item's menu, converted behind a progress
// dialog; openpyxl and LibreOffice read the numbers and texts in the sheet's cells, and a
// column removed with tool 5 is absent from the next conversion.
TEST_F(KaxCECConversionTest, CalcExportEndToEnd) {
  if (!Velmora::Testing::ExitsWith("command -v soffice >/dev/null")) GTEST_SKIP() << "no soffice";
  Start("calcsheet.pdf");
  if (HasFailure()) return;
  CECTableGraphicsItem* table = Controller(1)->GetCECTableItems().value(0);
  ASSERT_NE(table, nullptr) << CecDump(Document()).toStdString();
  const quint64 s = table->GetSectionNumber();
  // The table's last kept column holds the codes.
  const quint64 codes = table->GetKeptEnd() - 1;
  QGraphicsView* view = ui_->View()->GetGraphicsView();
  const QPoint at = ColumnMiddle(table, codes);
  QTimer timer;
  bool answered = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || answered) return;
    answered = true;
    UiDriver::ChooseEntry(menu, "Text format for column");
  });
  timer.start(20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
  timer.stop();
  ASSERT_TRUE(answered);
  ASSERT_EQ(Page(1)->GetVerticalLineColumnType(s, codes), CEC::ColumnText)
      << CecDump(Document()).toStdString();

  const fs::path whole = ui_->Scratch("whole.xlsx");
  ASSERT_TRUE(Convert(whole));
  EXPECT_EQ(Mode(), ConversionMode(16, 8192));
  EXPECT_NE(qobject_cast<ProgressDialog*>(ui_->View()->GetOverlay()->GetShownDialog()), nullptr);
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(fs::exists(whole));

  // The names' column removed with tool 5, and converted again.
  controller_->SetTool(CEC::RemoveColumn);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    ColumnMiddle(table, table->GetFirstKeptColumn() + 2));
  const fs::path fewer = ui_->Scratch("fewer.xlsx");
  ASSERT_TRUE(Convert(fewer));
  ASSERT_TRUE(WaitIdle());

  // The values keep their kinds and their columns; the rows start below the place the table
  // had on the page.
  const std::string cells = ConversionCells({whole, fewer});
  const std::size_t one = cells.find("0!A");
  ASSERT_NE(cells.find("=s:one\n"), std::string::npos) << cells;
  const std::string row = cells.substr(cells.find("=s:one\n") - 1, 1);
  EXPECT_NE(cells.find("0!B" + row + "=n:3.5\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("0!C" + row + "=s:Alpha\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("0!D" + row + "=s:007\n"), std::string::npos) << cells;
  EXPECT_NE(one, std::string::npos);
  // The removed column is gone from the second file.
  EXPECT_EQ(cells.find("1!D"), std::string::npos) << cells;
  EXPECT_EQ(cells.find("1!C" + row + "=s:Alpha\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("1!A" + row + "=s:one\n"), std::string::npos) << cells;

  const fs::path csv = ui_->Scratch("csv");
  fs::create_directories(csv);
  Velmora::Testing::RunCommand(
      "HOME=" + Velmora::Testing::ShellQuote(csv) + " soffice --headless --convert-to csv --outdir " +
      Velmora::Testing::ShellQuote(csv) + " " + Velmora::Testing::ShellQuote(whole) + " >/dev/null 2>&1");
  std::ifstream in(csv / "whole.csv");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\none,3.5,Alpha,007\n"), std::string::npos) << text;
}

// Setting 0 goes to the automation, which cannot run here: its error names Excel and nothing is
// written. An existing file that cannot be removed stops before anything starts; a cancelled
// dialog does nothing; with opening after conversion on, the file is handed over once.
TEST_F(KaxCECConversionTest, ConversionPaths) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  const fs::path folder = ui_->Scratch("out");
  fs::create_directories(folder);

  OptionsFrontend::Instance().SetConversionMSExcelFormat(0);
  const fs::path automated = folder / "automated.xls";
  QString error;
  {
    AnswerModal box([](QWidget* w) { return !qobject_cast<QFileDialog*>(w); },
                    [&](QWidget* w) {
                      error = MessageText(w);
                      w->close();
                    });
    ASSERT_TRUE(Convert(automated));
    EXPECT_TRUE(box.Wait(60000));
  }
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(error.contains("Excel")) << error.toStdString();
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(Mode(), ConversionMode(2, 4));
  OptionsFrontend::Instance().SetConversionMSExcelFormat(1);

  // An existing file in a folder that keeps it: replaced, the conversion cannot write its new
  // file beside it and says so in words about that file, which keeps its bytes.
  const fs::path kept = folder / "kept.xlsx";
  { std::ofstream(kept) << "kept"; }
  {
    KaxUnwritable lock(folder);
    ASSERT_TRUE(lock.Ok());
    AnswerModal replace([](QWidget* w) { return MessageText(w).contains("already exists"); },
                        [](QWidget* w) { ClickButton(w, QStringLiteral("Yes")); });
    QString text;
    AnswerModal box(IsA<KaxErrorMessageDialog>, [&](QWidget* w) {
      text = MessageText(w);
      ClickButton(w, QStringLiteral("m_okButton"));
    });
    ASSERT_TRUE(Convert(kept));
    EXPECT_TRUE(box.Wait(60000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(text.startsWith("The conversion could not write \"kept.xlsx\" in the folder")) << text.toStdString();
  }
  EXPECT_EQ(Velmora::Testing::ReadFile(kept), "kept");
  EXPECT_FALSE(Document()->GetCustomExcelDocWorker()->HasPendingOperations());
  EXPECT_EQ(DocCalls("OnExcelConversionFinished"), 0);
  fs::remove(kept);

  // Cancelled.
  {
    AnswerModal answer(IsA<QFileDialog>,
                       [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("Cancel")); });
    ActionManager::Instance()->GetAction(95)->trigger();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_FALSE(Document()->GetCustomExcelDocWorker()->HasPendingOperations());
  EXPECT_TRUE(fs::is_empty(folder));

  // Opened after the conversion.
  OptionsFrontend::Instance().SetConversionOpenFileAfterConversion(true);
  OpenRecorder recorder(ui_->Controller());
  const fs::path opened = folder / "opened.xlsx";
  ASSERT_TRUE(Convert(opened));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(fs::exists(opened));
  EXPECT_EQ(recorder.urls, QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(opened.string()))}));
}

}  // namespace Velmora::Kax::Testing
