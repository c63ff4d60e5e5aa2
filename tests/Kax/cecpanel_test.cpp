// The custom spreadsheet panel in the application's own window: its form and pictures, the
// state it shows for the current page and its range, its signals and actions, and the mode's
// dialogs opened from it and answered as a user would, checked with the structure dump.
#include "Kax/CustomExcelConversion/cecpanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/ceccolumnttypedialog.h"
#include "Kax/CustomExcelConversion/cechorizontallinesdialog.h"
#include "Kax/CustomExcelConversion/cectablelistwidgetitem.h"
#include "Kax/CustomExcelConversion/copycecstructuredialog.h"
#include "Kax/CustomExcelConversion/headerfooterdialog.h"
#include "Kax/CustomExcelConversion/maincecpanelwidget.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/dockwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/cecwindowtest.h"
#include "tests/Kax/guikit.h"

namespace Velmora::Kax::Testing {

namespace cecpanel_test {

// Counts the triggers of the registered actions `ids` while it lives.
class PanelActionSpy {
 public:
  // Each id gets its own connection, and the lambda captures the spy's address, so the spy has to
  // stay at one place for as long as it is connected.
  explicit PanelActionSpy(std::initializer_list<int> ids) {
    for (int id : ids) {
      connections_ << QObject::connect(ActionManager::Instance()->GetAction(id), &QAction::triggered,
                                       [this, id] { triggered_ << id; });
    }
  }
  // The connections have no receiver object that could end them, so without this loop an action
  // triggered later would still append to the list of a destroyed spy.
  ~PanelActionSpy() {
    for (const auto& connection : connections_) QObject::disconnect(connection);
  }
  // Ids in the order of their triggers, one entry per trigger. Tests compare the whole list, so a
  // repeated or swapped trigger shows up as well as a lacking one.
  QList<int> triggered_;

 private:
  QList<QMetaObject::Connection> connections_;
};

// The columns of a table entry as "index:type" text, edges marked with "e".
QString PanelColumns(const CEC::TableDialogItem& table) {
  // The columns that PanelRangeItem builds would read "1:0e 2:0 3:1 4:0e".
  QStringList parts;
  for (const CEC::ColumnDialogItem& column : table.columns)
    parts
        << QStringLiteral("%1:%2%3").arg(column.lineIndex).arg(column.columnType).arg(column.edge ? "e" : "");
  return parts.join(' ');
}

// Builds a dialog entry for pages `first` to `last` without any document. Table ids count from 0
// while the names count from 1, and every table is placed on the first page of the range.
CEC::PageRangeDialogItem PanelRangeItem(quint32 first, quint32 last, int tables) {
  CEC::PageRangeDialogItem item{first, last, {}};
  for (int t = 0; t < tables; ++t) {
    CEC::TableDialogItem table;
    table.name = QStringLiteral("Table  %1").arg(t + 1);
    table.tableId = quint64(t);
    table.pageNumber = first;
    // The fields are line index, type and edge flag. The two outer columns are edges, for which
    // the type dialog offers no Skip, and column 3 starts as type 1, which that dialog lists as
    // Text.
    table.columns = {{1, 0, true}, {2, 0, false}, {3, 1, false}, {4, 0, true}};
    item.tables << table;
  }
  return item;
}

QStringList PanelListTexts(QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

}  // namespace cecpanel_test

using namespace cecpanel_test;

class KaxCECPanelTest : public KaxCECWindowTest {
 protected:
  CECPanel* Panel() const { return ui_->Window()->GetCustomExcelPanel(); }
  MainCECPanelWidget* Form() const { return Panel()->GetForm(); }
  // The events are processed so that the panel can take in the new page before a test reads it.
  // The assertion leaves only this helper, so the calling test carries on after a failure.
  void GoTo(quint32 n) {
    ui_->View()->GoToPage(n, true);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui_->View()->GetCurrentPageNo(), n);
  }
  // Clicks `button` of the panel and answers the dialog it opens with `answer`.
  template <class Dialog>
  void Answer(QAbstractButton* button, std::function<void(Dialog*)> answer) {
    // The answering object has to exist before the click, because the click opens a modal dialog
    // and the test gets control back only once that is closed. Holding `answer` by reference is
    // enough, since both live until this function returns.
    AnswerModal modal(IsA<Dialog>, [&](QWidget* widget) { answer(static_cast<Dialog*>(widget)); });
    button->click();
    // Without this check a button that opened no dialog would pass unnoticed, as the expectations
    // inside `answer` would simply never run.
    EXPECT_TRUE(modal.Answered());
  }
};

// The form stands in the panel with every named control and picture; the panel shows only in
// the custom spreadsheet sub-mode, and Cancel leaves it.
TEST_F(KaxCECPanelTest, FormInTheWindow) {
  Start("tables8.pdf", 4, 6);
  // A fatal assertion inside Start ends Start alone, so the test has to ask for the failure itself
  // before it touches pages that may not be there.
  if (HasFailure()) return;
  EXPECT_EQ(Mode(), CECMode(2, 4));
  EXPECT_TRUE(Panel()->isVisible());
  EXPECT_TRUE(Form()->isEnabled());
  // Equal minimum and maximum widths mean that the panel cannot be resized sideways.
  EXPECT_EQ(Panel()->minimumWidth(), 260);
  EXPECT_EQ(Panel()->maximumWidth(), 260);
  for (const char* name : {"m_customExcelScrollArea",    "scrollAreaWidgetContents",
                           "m_pageRangeGroupBox",        "m_tablesGroupBox",
                           "m_columnGroupBox",           "m_RowGroupBox",
                           "m_headerGroupBox",           "widget",
                           "m_pageRangeStaticLabel",     "m_pageRangeLabel",
                           "m_pageRangeButtonWidget",    "m_tableButtonTopWidget",
                           "m_tableButtonBottomWidget",  "m_ColumnEditButtonWidget",
                           "m_columnSplitComboBox",      "m_columnTypesPushButton",
                           "m_showRowsCheckBox",         "m_manualRowEditCheckBox",
                           "m_RowSettingsPushButton",    "m_rowEditButtonWidget",
                           "m_headerFooterButtonWidget", "m_headerFooterOptionsPushButton",
                           "m_showPreviewCheckBox",      "m_limitPreviewToCurrentPage",
                           "m_convertPushButton",        "m_cancelPushButton"})
    EXPECT_NE(Form()->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
  for (const char* name :
       {"m_extendPageRangeButton", "m_excludeFromRangeButton", "m_addNewTableButton", "m_deleteTableButton",
        "m_replotTableButton", "m_addColumnLineButton", "m_deleteColumnLineButton", "m_addRowLineButton",
        "m_deleteRowLineButton", "m_headerButton", "m_footerButton"}) {
    // The typed search also proves the class: a control with the right name that is no
    // PixmapButton gives null here. The assertion has to be fatal, because the pointer is used
    // right after it.
    auto* button = Form()->findChild<PixmapButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->GetNormalPixmap().isNull()) << name;
    EXPECT_FALSE(button->GetDisabledPixmap().isNull()) << name;
    EXPECT_FALSE(button->GetFocusPixmap().isNull()) << name;
  }
  // The pointers are compared, so the button must hold the registered action itself. Tests that
  // look at action 86 therefore see the state this button works with.
  EXPECT_EQ(Form()->m_addRowLineButton->GetAction(), ActionManager::Instance()->GetAction(86));
  QStringList modes;
  for (int i = 0; i < Form()->m_columnSplitComboBox->count(); ++i)
    modes << Form()->m_columnSplitComboBox->itemText(i);
  // The order counts as much as the wording, because the index of an entry is used as the
  // CEC::SplitMode value: index 3, "Split if 2 spaces between words", is sent as SplitMode(3).
  EXPECT_EQ(modes, QStringList({"Never Split", "Always Split", "Split Only Between Words",
                                "Split if 2 spaces between words", "Split if 3 spaces between words"}));

  Form()->m_cancelPushButton->click();
  // The mode may change some time after the click, so it is polled with events running for up to
  // 30 seconds. The panel is looked at only after that.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Mode() == CECMode(2, 2); }, 30000));
  EXPECT_FALSE(Panel()->isVisible());
  EXPECT_FALSE(Form()->isEnabled());
  EXPECT_EQ(Panel()->GetLastSplitMode(), 0);
}

// The range label, Extend and Exclude, Replot, the split box, Manual Row Editing and Convert
// over the ranges of the eight pages.
TEST_F(KaxCECPanelTest, PanelStateFollowsThePage) {
  Start("tables8.pdf", 4, 6);
  if (HasFailure()) return;
  GoTo(5);
  const CEC::PageRange range = Page(5)->GetRange();
  // Page 5 lies inside the range 4-6 of an eight-page document, so there are pages to add on both
  // sides and more than one page to exclude from. That is why both buttons are enabled below.
  ASSERT_EQ(range, (CEC::PageRange{4, 6})) << CecDump(Document()).toStdString();
  EXPECT_EQ(Form()->m_pageRangeLabel->text(), " 4 - 6 ");
  QColor colour = Page(5)->GetRangeBackgroundColor();
  // The whole style text is compared. The opacity is fixed at 191 whatever the page's colour
  // carries; the call with alpha 40 at the end of this test shows the same.
  EXPECT_EQ(Form()->m_pageRangeLabel->styleSheet(),
            QStringLiteral(
                "QLabel {border-radius: 5px;}QLabel {background: rgba(%1, %2, %3, 191)}QLabel {color: white}")
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue()));
  EXPECT_TRUE(Form()->m_extendPageRangeButton->isEnabled());
  EXPECT_TRUE(Form()->m_excludeFromRangeButton->isEnabled());
  EXPECT_TRUE(Form()->m_replotTableButton->isEnabled());
  EXPECT_TRUE(Form()->m_convertPushButton->isEnabled());

  // A skipped page outside the range: a one-page range, so Exclude is disabled and does
  // nothing; no Replot, split box or Manual Row Editing.
  GoTo(8);
  ASSERT_EQ(Page(8)->GetRange(), (CEC::PageRange{8, 8}));
  ASSERT_TRUE(Page(8)->IsSkipped());
  EXPECT_EQ(Form()->m_pageRangeLabel->text(), " 8 - 8 ");
  EXPECT_FALSE(Form()->m_excludeFromRangeButton->isEnabled());
  QSignalSpy ranges(controller_, &CECDocController::PageRangesChanged);
  // Calling the method directly goes past the disabled button, so this tests the panel's own check
  // for a one-page range. Neither the controller's signal nor the request to the document may
  // appear.
  Panel()->ExcludeCurrentPageFromRange();
  EXPECT_EQ(ranges.count(), 0);
  EXPECT_EQ(DocCalls("ExcludeFromRangeRequested"), 0);
  EXPECT_FALSE(Form()->m_replotTableButton->isEnabled());
  EXPECT_FALSE(Form()->m_columnSplitComboBox->isEnabled());
  EXPECT_FALSE(Form()->m_manualRowEditCheckBox->isEnabled());
  EXPECT_FALSE(Form()->m_manualRowEditCheckBox->isChecked());
  // Convert depends on the ranges of the whole document and not on the current page: page 8 is
  // skipped, yet the button stays enabled.
  EXPECT_TRUE(Form()->m_convertPushButton->isEnabled());
  // The exact style is compared only if the page reports a transparent colour. The direct call
  // with a transparent colour below reaches that case whatever the page answers.
  if (Page(8)->GetRangeBackgroundColor() == QColor(Qt::transparent))
    EXPECT_EQ(Form()->m_pageRangeLabel->styleSheet(),
              "QLabel {border-radius: 5px;}QLabel {background: transparent;}QLabel {color: black}");
  // The same label text and colour rule on the form alone.
  Form()->SetPageRangeInfo({3, 3}, QColor(Qt::transparent));
  EXPECT_EQ(Form()->m_pageRangeLabel->text(), " 3 - 3 ");
  EXPECT_TRUE(Form()->m_pageRangeLabel->styleSheet().endsWith("QLabel {color: black}"));
  // Alpha 40 goes in and 191 comes out, so only red, green and blue are taken from the colour.
  Form()->SetPageRangeInfo({4, 6}, QColor(10, 20, 30, 40));
  EXPECT_TRUE(Form()->m_pageRangeLabel->styleSheet().contains("rgba(10, 20, 30, 191)"));
}

// A range over the whole document disables Extend.
TEST_F(KaxCECPanelTest, WholeDocumentRangeCannotBeExtended) {
  Start("tables8.pdf", 1, 8);
  if (HasFailure()) return;
  GoTo(3);
  ASSERT_EQ(Page(3)->GetRange(), (CEC::PageRange{1, 8}));
  EXPECT_EQ(Form()->m_pageRangeLabel->text(), " 1 - 8 ");
  // Pages 1-8 are all there are, so the range cannot grow on either side, while Exclude still has
  // more than one page to work on.
  EXPECT_FALSE(Form()->m_extendPageRangeButton->isEnabled());
  EXPECT_TRUE(Form()->m_excludeFromRangeButton->isEnabled());
}

// The walk over the ranges ends on every answer: pages skipped throughout, a page answering
// {0, 0}, a range that does not hold its page, and a range starting behind its page.
TEST(KaxCECPanelWalk, ConvertibleRangeWalkEnds) {
  using State = std::pair<bool, CEC::PageRange>;
  struct Case {
    const char* what;
    quint32 pages;
    // Answers for page n with a pair: whether the page is skipped, and the range it claims to
    // belong to. The claim may be nonsense, which is the point of several cases.
    std::function<State(quint32)> page;
    bool convertible;
    // The exact number of pages the walk may ask about. It shows that whole ranges are stepped
    // over and that the walk stops at the first convertible one.
    int visits;
  };
  const Case cases[] = {
      {"no pages", 0,
       [](quint32 n) {
         return State{false, {n, n}};
       },
       false, 0},
      {"all skipped, ranges of 3", 8,
       [](quint32 n) {
         // Pages 1, 4 and 7 answer 1-3, 4-6 and 7-8, the last one cut off by the minimum. Going on
         // behind the end of each range takes three visits for eight pages.
         return State{true, {(n - 1) / 3 * 3 + 1, std::min(8u, (n + 2) / 3 * 3)}};
       },
       false, 3},
      {"empty range answered", 5,
       [](quint32) {
         // Going on at the page behind this range would lead back to page 1 each time. The walk
         // has to advance by at least one page, which makes five visits for five pages.
         return State{true, {0, 0}};
       },
       false, 5},
      {"range before its page", 4,
       [](quint32) {
         // Page 1 is answered properly, but from page 2 on the range ends before the page asked
         // about, and following it would return to page 2 for ever. One step per page gives four
         // visits.
         return State{true, {1, 1}};
       },
       false, 4},
      {"third range kept", 9,
       [](quint32 n) {
         // Pages 1 to 6 are skipped, so the ranges 1-3 and 4-6 are passed over, and page 7 with
         // 7-9 ends the walk with true on the third visit.
         return State{n < 7, {(n - 1) / 3 * 3 + 1, (n + 2) / 3 * 3}};
       },
       true, 3},
  };
  for (const Case& c : cases) {
    int visits = 0;
    const bool convertible = HasConvertibleCECRange(c.pages, [&](quint32 n) {
      ++visits;
      EXPECT_LE(visits, 100) << c.what;
      // A walk that runs in circles is handed a page that is not skipped after 100 visits, so it
      // ends and the test fails instead of hanging.
      return visits > 100 ? State{false, {n, n}} : c.page(n);
    });
    EXPECT_EQ(convertible, c.convertible) << c.what;
    EXPECT_EQ(visits, c.visits) << c.what;
  }
}

// The split box emits only a change and stores it for the range; the row tools follow Show
// Rows and Manual Row Editing together; 105 and 106 from elsewhere flip Show Preview without a
// second trigger.
TEST_F(KaxCECPanelTest, SignalsAndActions) {
  Start("tables8.pdf", 4, 6);
  if (HasFailure()) return;
  GoTo(4);
  QSignalSpy split(Panel(), &CECPanel::SplitModeChanged);
  const int current = Form()->m_columnSplitComboBox->currentIndex();
  // `activated` is the signal a combo box sends when the user picks an entry, even the one already
  // chosen; setting the index from code would not send it. The panel therefore has to filter out
  // the unchanged choice itself.
  emit Form()->m_columnSplitComboBox->activated(current);
  EXPECT_EQ(split.count(), 0);
  // Picks an entry that surely differs from the current one: 3, or 1 if 3 is already set.
  const int other = current == 3 ? 1 : 3;
  emit Form()->m_columnSplitComboBox->activated(other);
  ASSERT_EQ(split.count(), 1);
  EXPECT_EQ(split.at(0).at(0).value<CEC::SplitMode>(), CEC::SplitMode(other));
  ASSERT_TRUE(WaitIdle());
  for (quint32 n = 4; n <= 6; ++n) EXPECT_EQ(int(Page(n)->GetSplitMode()), other) << n;
  EXPECT_TRUE(CecDump(Document()).contains(QStringLiteral("page 5 range 4-6 split %1").arg(other)));

  const auto rowTools = [] {
    // Counting the enabled actions lets one number show that they move together; 1 or 2 would mean
    // that only part of the row tools followed.
    int enabled = 0;
    for (int id : {86, 88, 91}) enabled += ActionManager::Instance()->GetAction(id)->isEnabled() ? 1 : 0;
    return enabled;
  };
  Form()->m_showRowsCheckBox->setChecked(true);
  ASSERT_TRUE(WaitIdle());
  // Showing the rows is not enough for the tools. They need Manual Row Editing too, which is
  // switched on next.
  EXPECT_EQ(rowTools(), 0);
  Form()->m_manualRowEditCheckBox->setChecked(true);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(rowTools(), 3);
  // The box was checked on page 4, and page 5 has to follow because the setting belongs to the
  // range.
  EXPECT_TRUE(Page(5)->IsCustomHorizontalLinesEnabled());
  // Only Show Rows is cleared here and Manual Row Editing is left alone, so the tools must go off
  // although one of their two conditions still holds.
  Form()->m_showRowsCheckBox->setChecked(false);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(rowTools(), 0);

  PanelActionSpy previewSpy({105, 106});
  ActionManager::Instance()->GetAction(106)->trigger();
  EXPECT_TRUE(Form()->m_showPreviewCheckBox->isChecked());
  ActionManager::Instance()->GetAction(105)->trigger();
  EXPECT_FALSE(Form()->m_showPreviewCheckBox->isChecked());
  // Exactly two entries: if changing the box triggered its action once more, the list would be
  // longer.
  EXPECT_EQ(previewSpy.triggered_, QList<int>({106, 105}));

  // Turning to a page whose custom row lines differ switches the box and so the engine.
  PanelActionSpy rowSpy({101, 102});
  // Page 8 lies outside 4-6 and has no custom row lines, so arriving there triggers 102, and
  // returning to page 4, which has them, triggers 101.
  GoTo(8);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(rowSpy.triggered_, QList<int>({102}));
  GoTo(4);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(rowSpy.triggered_, QList<int>({102, 101}));
  EXPECT_TRUE(Form()->m_manualRowEditCheckBox->isChecked());
}

// A change of view restores Show Rows and Show Preview from the new document and triggers
// nothing.
TEST_F(KaxCECPanelTest, ViewChangeRestoresTheBoxes) {
  Start("tables8.pdf", 4, 6);
  if (HasFailure()) return;
  MainDocView* first = ui_->View();
  // The flags are written straight into the state of the first document, past the boxes, so that
  // only a later change of view can bring them into the form.
  State()->horizontalLinesShown = true;
  State()->previewShown = true;
  ASSERT_TRUE(ui_->Open(KaxOpenFixture("twotables.pdf")));
  MainDocView* second = ui_->View();
  ASSERT_NE(first, second);
  EXPECT_FALSE(Form()->m_showRowsCheckBox->isChecked());
  EXPECT_FALSE(Form()->m_showPreviewCheckBox->isChecked());
  // The spy starts after the second document is open, so it covers the two swaps alone.
  PanelActionSpy spy({86, 88, 91, 99, 100, 101, 102, 105, 106});
  ui_->Window()->SwapDocument(second, first);
  EXPECT_TRUE(Form()->m_showRowsCheckBox->isChecked());
  EXPECT_TRUE(Form()->m_showPreviewCheckBox->isChecked());
  ui_->Window()->SwapDocument(first, second);
  EXPECT_FALSE(Form()->m_showRowsCheckBox->isChecked());
  // The boxes have to be set silently: a trigger here would run an action on a document that is
  // merely being shown again.
  EXPECT_TRUE(spy.triggered_.isEmpty()) << spy.triggered_.size();
}

// The header/footer dialog starts from the range's bands whatever the page's keep flags, and
// its answer switches the bands of the range and stores the keep flags.
TEST_F(KaxCECPanelTest, HeaderFooterDialog) {
  Start("tables8.pdf", 4, 6);
  if (HasFailure()) return;
  GoTo(5);
  Controller(5)->ShowHeader(false);
  ASSERT_TRUE(WaitIdle());
  ASSERT_FALSE(Page(5)->GetUseHeader()) << CecDump(Document()).toStdString();
  // The keep flag is set while the header itself is off. The dialog must show the header box
  // unchecked all the same, so the flag cannot be what it reads for that box.
  Page(5)->SetShowFirstHeader(true);
  Answer<HeaderFooterDialog>(Form()->m_headerFooterOptionsPushButton, [](HeaderFooterDialog* dialog) {
    auto* enable = dialog->findChild<QCheckBox*>("m_enableHeaderCheckBox");
    auto* keepFirst = dialog->findChild<QCheckBox*>("m_keepFirstHeaderCheckBox");
    auto* keepLast = dialog->findChild<QCheckBox*>("m_keepLastHeaderCheckBox");
    EXPECT_EQ(dialog->windowTitle(), "Header/Footer options");
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(keepFirst->isEnabled());
    enable->setChecked(true);
    EXPECT_TRUE(keepFirst->isEnabled());
    // Reverses the flag set on page 5 before the dialog, so the check after the dialog can only
    // pass if the answer was stored.
    keepFirst->setChecked(false);
    dialog->findChild<QCheckBox*>("m_enableFooterCheckBox")->setChecked(true);
    // Going by the checks at the end, this box belongs to the flag for the last footer, whatever
    // its object name says.
    keepLast->setChecked(true);
    ClickButton(dialog, "OK");
  });
  ASSERT_TRUE(WaitIdle());
  // The bands must be on for all three pages of the range, while the keep flags are checked on the
  // current page only.
  for (quint32 n = 4; n <= 6; ++n) {
    EXPECT_TRUE(Page(n)->GetUseHeader()) << n;
    EXPECT_TRUE(Page(n)->GetUseFooter()) << n;
  }
  EXPECT_FALSE(Page(5)->GetShowFirstHeader());
  EXPECT_TRUE(Page(5)->GetShowLastFooter());
}

// The extend dialog offers only growth; accepting 2 and 8 copies the current page's structure
// to pages 2-8.
TEST_F(KaxCECPanelTest, ExtendDialog) {
  {
    CopyCECStructureDialog dialog(4, 6, 5, 1, 10);
    auto* from = dialog.findChild<QSpinBox*>("m_startPageSpinBox");
    auto* to = dialog.findChild<QSpinBox*>("m_endPageSpinBox");
    // For the range 4-6 within pages 1-10 the start may go from 1 to 4 and the end from 6 to 10.
    // Both begin at the present limits, so no choice can shrink the range.
    EXPECT_EQ(std::make_tuple(from->minimum(), from->maximum(), from->value()), std::make_tuple(1, 4, 4));
    EXPECT_EQ(std::make_tuple(to->minimum(), to->maximum(), to->value()), std::make_tuple(6, 10, 6));
    // With a single page there is nothing to extend to, and both boxes are pinned to 1.
    CopyCECStructureDialog one(1, 1, 1, 1, 1);
    EXPECT_EQ(one.GetFromBox()->maximum(), 1);
    EXPECT_EQ(one.GetToBox()->minimum(), 1);
    EXPECT_EQ(one.GetToBox()->maximum(), 1);
  }
  Start("tables8.pdf", 4, 6);
  if (HasFailure()) return;
  GoTo(4);
  // The first line of the dump is dropped, because each page is dumped under its own number and
  // the pages could not be compared otherwise. The text is taken before the dialog, as the copying
  // changes the pages.
  const QString source = CecDumpPage(Page(4), 4).section('\n', 1);
  Answer<CopyCECStructureDialog>(Form()->m_extendPageRangeButton, [](CopyCECStructureDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Extend page range");
    dialog->GetFromBox()->setValue(2);
    dialog->GetToBox()->setValue(8);
    ClickButton(dialog, "OK");
  });
  ASSERT_TRUE(WaitIdle());
  // One request covers pages 2-8 together; there is no request per page.
  EXPECT_EQ(DocCalls("CopyStructureToPagesRequested"), 1);
  for (quint32 n = 2; n <= 8; ++n) EXPECT_EQ(CecDumpPage(Page(n), n).section('\n', 1), source) << n;
}

// The column type dialog lists ranges by their pages, keeps the edge columns from being
// skipped, and applies a type to every page of the range at once.
TEST_F(KaxCECPanelTest, ColumnTypeDialog) {
  {
    CECColumntTypeDialog dialog;
    // The signal is overloaded, so the five-argument form has to be named for the spy.
    QSignalSpy sent(&dialog, qOverload<quint32, quint64, quint64, CEC::ColumnType, bool>(
                                 &CECColumntTypeDialog::ColumnTypeChanged));
    // The later range is added first to show that the box keeps the order of adding and does not
    // sort. A one-page range shows a single number, while its item data still holds both ends.
    dialog.AddPageRange(PanelRangeItem(7, 7, 1));
    dialog.AddPageRange(PanelRangeItem(3, 5, 2));
    auto* ranges = dialog.findChild<QComboBox*>("m_pageRangeComboBox");
    EXPECT_EQ(ranges->itemText(0), "7");
    EXPECT_EQ(ranges->itemText(1), "3-5");
    EXPECT_EQ(ranges->itemData(0).toString(), "7 7");
    dialog.SetCurrentPageRange({3, 5});
    auto* tables = dialog.findChild<QListWidget*>("m_tableListWidget");
    auto* columns = dialog.findChild<QListWidget*>("m_columnListWidget");
    auto* types = dialog.findChild<QListWidget*>("m_typeListWidget");
    EXPECT_EQ(PanelListTexts(tables), QStringList({"Table  1", "Table  2"}));
    EXPECT_EQ(PanelListTexts(columns), QStringList({"Column 1 - Default format", "Column 2 - Default format",
                                                    "Column 3 - Text format", "Column 4 - Default format"}));
    EXPECT_EQ(PanelListTexts(types), QStringList({"Default", "Text"}));
    ASSERT_GE(sent.count(), 1);  // visiting the first column re-sends its type
    columns->setCurrentRow(1);
    // Column 1 is an edge and offered two types. Column 2 is not, so Skip joins the list as its
    // third entry.
    EXPECT_EQ(PanelListTexts(types), QStringList({"Default", "Text", "Skip"}));
    // Selecting a column sends its type again, so the spy is emptied to count only the choice that
    // follows.
    sent.clear();
    types->setCurrentRow(2);
    // The sent values name the range by its first page, 3, and the column by its line index, 2.
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toUInt(), 3u);
    EXPECT_EQ(sent.at(0).at(2).toULongLong(), 2u);
    EXPECT_EQ(columns->item(1)->text(), "Column 2 - Skip column");
    // Index 1 is the range 3-5, which was added second. The dialog has to keep the new type in its
    // own copy, not only send it out.
    EXPECT_EQ(dialog.GetPageRangeItems()[1].tables[0].columns[1].columnType, 2);
  }
  Start("tables8.pdf", 4, 6);
  if (HasFailure()) return;
  GoTo(5);
  const QVector<CEC::PageRangeDialogItem> items = Panel()->BuildPageRangeItems();
  // The list also holds the ranges of other pages, so the wanted one is found by its first page
  // and not by position.
  const auto range = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.firstPage == 4; });
  ASSERT_NE(range, items.end());
  ASSERT_FALSE(range->tables.isEmpty());
  // At least three columns are needed so that the second one lies between two others; it is the
  // column the dialog changes below.
  ASSERT_GE(range->tables[0].columns.size(), 3) << PanelColumns(range->tables[0]).toStdString();
  const quint64 section = range->tables[0].tableId;
  const int middle = range->tables[0].columns[1].lineIndex;
  Answer<CECColumntTypeDialog>(Form()->m_columnTypesPushButton, [&](CECColumntTypeDialog* dialog) {
    EXPECT_EQ(dialog->findChild<QComboBox*>("m_pageRangeComboBox")->currentText(), "4-6");
    dialog->findChild<QListWidget*>("m_columnListWidget")->setCurrentRow(1);
    dialog->findChild<QListWidget*>("m_typeListWidget")->setCurrentRow(1);
    // The type goes out as soon as it is chosen, so Close does not discard it.
    ClickButton(dialog, "Close");
  });
  ASSERT_TRUE(WaitIdle());
  for (quint32 n = 4; n <= 6; ++n)
    EXPECT_EQ(Page(n)->GetVerticalLineColumnType(section, quint64(middle)), CEC::ColumnText) << n;
}

// The row settings dialog stores the key-column rule, the key column and the shift; the panel
// writes them to the pages and updates all row lines once, or recalculates with custom rows.
TEST_F(KaxCECPanelTest, RowSettingsDialog) {
  {
    CECHorizontalLinesDialog dialog;
    dialog.AddPageRange(PanelRangeItem(1, 2, 2));
    dialog.SetCurrentPageRange({1, 2});
    auto* columns = dialog.findChild<QListWidget*>("m_columnListWidget");
    EXPECT_EQ(PanelListTexts(dialog.findChild<QListWidget*>("m_tableListWidget")),
              QStringList({"Table  1", "Table  2"}));
    EXPECT_FALSE(columns->isEnabled());
    // Under the standard rule no key column is in use, so the list is disabled and has no current
    // row. Choosing the key column rule enables it and selects the first column.
    EXPECT_EQ(columns->currentRow(), -1);
    dialog.findChild<QRadioButton*>("m_selectKeyColumnRadioButton")->setChecked(true);
    EXPECT_TRUE(columns->isEnabled());
    EXPECT_EQ(columns->currentRow(), 0);
    columns->setCurrentRow(1);
    EXPECT_EQ(columns->currentItem()->text(), "Column 2");
    // The value has a fraction on purpose: the dialog keeps 2.9, but the page later reports 2, so
    // the fraction is cut off and not rounded up to 3.
    dialog.findChild<QDoubleSpinBox*>("m_shiftDoubleSpinBox")->setValue(2.9);
    // The second table keeps its own rule; coming back shows the first one's.
    dialog.findChild<QListWidget*>("m_tableListWidget")->setCurrentRow(1);
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("m_standardRadioButton")->isChecked());
    dialog.findChild<QListWidget*>("m_tableListWidget")->setCurrentRow(0);
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("m_selectKeyColumnRadioButton")->isChecked());
    const CEC::TableDialogItem table = dialog.GetPageRangeItems()[0].tables[0];
    // Mode 2 is the key column rule, and the key column is stored as the line index 2 although it
    // was row 1 of the list.
    EXPECT_EQ(std::make_tuple(table.rowCalculationMode, table.keyColumn, table.shift),
              std::make_tuple(2, qint64(2), 2.9));
    EXPECT_EQ(dialog.GetPageRangeItems()[0].tables[1].rowCalculationMode, 0);

    // With no rule checked, OK warns and the dialog stays open.
    auto* group = dialog.findChild<QButtonGroup*>("m_ruleButtonGroup");
    // An exclusive group refuses to clear its checked button, so the rule can be emptied only
    // after exclusiveness is switched off.
    group->setExclusive(false);
    group->checkedButton()->setChecked(false);
    QString title;
    AnswerModal warning(IsA<QMessageBox>, [&](QWidget* box) {
      title = box->windowTitle();
      EXPECT_EQ(MessageText(box), "You must select a type of calculation.");
      static_cast<QMessageBox*>(box)->accept();
    });
    dialog.OKButtonClicked();
    EXPECT_EQ(title, "Warrning!");
    // The result turns to Accepted only when the dialog is accepted, so this shows that OK stopped
    // at the warning.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
  }
  Start("tables8.pdf", 4, 6);
  if (HasFailure()) return;
  GoTo(4);
  const QVector<CEC::PageRangeDialogItem> items = Panel()->BuildPageRangeItems();
  for (const CEC::PageRangeDialogItem& item : items) {
    int number = 1;
    for (const CEC::TableDialogItem& table : item.tables) {
      // The numbers start again at 1 in each range and have no gaps, even though skipped sections
      // are left out of the list.
      EXPECT_EQ(table.name, QStringLiteral("Table  %1").arg(number++));
      EXPECT_FALSE(Page(table.pageNumber)->IsSectionSkipped(table.tableId));
    }
  }
  const auto answer = [](CECHorizontalLinesDialog* dialog) {
    dialog->findChild<QRadioButton*>("m_selectKeyColumnRadioButton")->setChecked(true);
    auto* columns = dialog->findChild<QListWidget*>("m_columnListWidget");
    // The column is found by its text, because its row depends on the columns of the real table.
    // If the assertion fails, only this lambda ends.
    const QList<QListWidgetItem*> found = columns->findItems("Column 2", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    columns->setCurrentItem(found[0]);
    dialog->findChild<QDoubleSpinBox*>("m_shiftDoubleSpinBox")->setValue(2.9);
    ClickButton(dialog, "OK");
  };
  Answer<CECHorizontalLinesDialog>(Form()->m_RowSettingsPushButton, answer);
  ASSERT_TRUE(WaitIdle());
  const quint64 section = Controller(4)->GetCECTableItems().value(0)->GetSectionNumber();
  EXPECT_EQ(Page(4)->GetHorizontalLinesCalcMode(section), 2);
  EXPECT_EQ(Page(4)->GetHorizontalLinesCalcKeyColumn(section), 2u);
  EXPECT_EQ(Page(4)->GetHorizontalLinesShift(section), 2);
  // The update is requested once for the whole answer and not once per page or table.
  EXPECT_EQ(DocCalls("UpdateAllHorizontalLines"), 1);
  EXPECT_EQ(DocCalls("RecalculateHorizontalLines"), 0);

  Form()->m_manualRowEditCheckBox->setChecked(true);
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(Page(4)->IsCustomHorizontalLinesEnabled());
  Answer<CECHorizontalLinesDialog>(Form()->m_RowSettingsPushButton, answer);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(DocCalls("RecalculateHorizontalLines"), 1);
  // The count still stands at 1 from the first answer, so with custom rows the same answer led to
  // the recalculation instead of the update.
  EXPECT_EQ(DocCalls("UpdateAllHorizontalLines"), 1);
}

// Templates through the panel's two buttons and the window's file dialogs: saved, changed,
// loaded back to the same structure; after a preview the dock shows the model's rows.
TEST_F(KaxCECPanelTest, TemplatesAndPreview) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  GoTo(1);
  // Gives the structure a split mode that the template has to carry; the box is compared with it
  // after loading.
  emit Form()->m_columnSplitComboBox->activated(3);
  ASSERT_TRUE(WaitIdle());
  const QString path = QString::fromStdString(ui_->Scratch("panel.tolkt").string());
  const QString saved = CecDump(Document());
  Answer<QFileDialog>(Panel()->GetSaveTemplateButton(), [&](QFileDialog* dialog) {
    ChooseFileName(dialog, path);
  });
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(std::filesystem::exists(path.toStdString()));

  // The same PDF in a second tab: the panel and the window's template dialogs follow it.
  const std::filesystem::path copy = ui_->Scratch("second.pdf");
  std::filesystem::copy_file(KaxOpenFixture("twotables.pdf"), copy);
  ASSERT_TRUE(ui_->Open(copy));
  Enter();
  if (HasFailure()) return;
  // The fresh copy has to differ from the saved structure, or the equality after loading would
  // prove nothing.
  ASSERT_NE(CecDump(Document()), saved);
  Answer<QFileDialog>(Panel()->GetLoadTemplateButton(), [&](QFileDialog* dialog) {
    ChooseFileName(dialog, path);
  });
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(DocCalls("OnTemplateLoaded"), 1);
  // The dump was taken from the first document and the template is loaded into the second, so the
  // match shows that the file alone carries the structure over.
  EXPECT_EQ(CecDump(Document()), saved);
  EXPECT_EQ(Form()->m_columnSplitComboBox->currentIndex(), 3);

  GoTo(1);
  Form()->m_showPreviewCheckBox->setChecked(true);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(ui_->Window()->IsCustomExcelPreviewDockVisible());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // The table may have no model yet, or one without rows, so both are checked on every poll
        // for up to 20 seconds.
        QAbstractItemModel* model = ui_->Window()->GetPreviewTable()->model();
        return model && model->rowCount() > 0;
      },
      20000));
}

}  // namespace Velmora::Kax::Testing
