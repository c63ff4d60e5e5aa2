// The parts of the main window as its users meet them: the menus with their shortcuts and the
// recent files, the OCR choice and the view modes, the footer's page field and zoom box, the
// main tool bar, the docks, the stored window state and the hint bubbles' places.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kax/CustomExcelConversion/cecpanel.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/PreviewPanel/previewpanelwidget.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/label.h"
#include "Kax/Widgets/maintoolbar.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Widgets/statusbar.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/recentfiles.h"
#include "Kax/undostack.h"
#include "pdf/dal/page.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/savekit.h"
#include "tests/Kax/windowkit.h"

namespace Velmora::Kax::Testing {

namespace {

namespace fs = std::filesystem;

// Drives a live main window the way a user would and checks what its menus, tool bars, footer,
// docks and dropped files do. The tests reach actions by number through the shared ActionManager,
// trigger them or send keys to the window, then read the result from the widgets, the current
// tab's view or the saved file. The fixture starts a window for each test and waits until it is
// active, since the shortcuts depend on that. Before the window closes it undoes what is left on
// the PDF documents' undo stacks. Changed options are put back, as they are shared beyond one
// window.
Action* KaxPartsAction(int id) { return ActionManager::Instance()->GetAction(id); }

// The registry id of an action; -1 for none.
int KaxPartsIdOf(QAction* action) {
  // IsRegisteredId() is asked first so that only registered ids are looked up. The scan ends at
  // 270, so an action registered above that would come back as -1.
  for (int id = 0; id <= 270; ++id)
    if (ActionManager::IsRegisteredId(id) && KaxPartsAction(id) == action) return id;
  // Separators and submenu titles that are not registered end here too. As -1 equals no id in the
  // tables and lies outside 7 to 10, callers can compare the result without a check of its own.
  return -1;
}

// One menu entry as the table below writes it: "sep", ">Title" for a submenu, or the id.
struct KaxPartsEntry {
  // Anything that is neither "sep" nor led by ">" goes through std::stoi, so it must be a decimal
  // number; an empty string would throw.
  std::string what;
  // Empty means the text is not compared at all, unlike the next two fields, whose defaults are
  // expectations too.
  const char* text = "";
  // Empty means the action must have no shortcut.
  const char* shortcut = "";
  // Compared both ways: false demands that the entry shows no icon. Separators are exempt.
  bool icon = false;
};

// Walks the menu and the table side by side, so a missing, extra or swapped entry fails. The menu
// must not be null. The ASSERT checks end only this helper, and the calling test goes on with its
// next menu.
void KaxPartsExpectMenu(QMenu* menu, const std::vector<KaxPartsEntry>& expected) {
  SCOPED_TRACE(menu->title().toStdString());
  const QList<QAction*> actions = menu->actions();
  // Has to stop here on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(actions.size(), qsizetype(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QAction* action = actions[qsizetype(i)];
    const KaxPartsEntry& entry = expected[i];
    // Names the failing row in the output: for Save in the File menu, index 2 with id 2, it reads
    // "entry 2 2".
    SCOPED_TRACE("entry " + std::to_string(i) + " " + entry.what);
    if (entry.what == "sep") {
      EXPECT_TRUE(action->isSeparator());
      continue;
    }
    // For ">&Zoom" the part after the first character, "&Zoom", is the title looked for. Text and
    // shortcut of such a row are not compared; the submenu's own entries need a table of their
    // own.
    if (entry.what[0] == '>') {
      // Stops the helper here, since the next line reads the title through this pointer.
      ASSERT_NE(action->menu(), nullptr);
      EXPECT_EQ(action->menu()->title(), QString::fromStdString(entry.what.substr(1)));
      EXPECT_EQ(!action->icon().isNull(), entry.icon);
      continue;
    }
    // "76" is read as 76 and must be the id under which this very action is registered, so a
    // look-alike action with the same text would still fail.
    EXPECT_EQ(KaxPartsIdOf(action), std::stoi(entry.what));
    if (*entry.text) EXPECT_EQ(action->text(), QString::fromUtf8(entry.text));
    // Both sides are compared as key sequences, not as text. An empty string gives an empty
    // sequence, which only an action without a shortcut equals.
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(entry.shortcut)));
    EXPECT_EQ(!action->icon().isNull(), entry.icon);
  }
}

// Looks only at the menu's direct entries and wants the exact title, ampersand included. Gives
// null when no submenu matches.
QMenu* KaxPartsSubmenu(QMenu* menu, const QString& title) {
  for (QAction* action : menu->actions())
    if (action->menu() && action->menu()->title() == title) return action->menu();
  return nullptr;
}

// Answers every question box with `button`, keeping its text.
class KaxPartsQuestions {
 public:
  // A question box holds up the code that opened it while running its own event loop. The timer
  // still fires in that loop, which is how the box gets answered from here. The object therefore
  // has to exist before the call that asks.
  explicit KaxPartsQuestions(const QString& button) {
    QObject::connect(&timer_, &QTimer::timeout, [this, button] {
      // Null both when no modal widget is up and when it is something other than a message box;
      // either way this tick does nothing.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->property("kaxPartsAnswered").toBool()) return;
      // Set before the click, because a box may still be the active one at the next tick 20 ms
      // later. Without the mark its text would be counted twice. A new box carries no mark and is
      // answered in turn.
      box->setProperty("kaxPartsAnswered", true);
      // Read before the click, which may close the box.
      texts.append(MessageText(box));
      ClickButton(box, button);
    });
    timer_.start(20);
  }
  // One text for each answered box, in the order they came up, so the size is also the number of
  // questions asked.
  QStringList texts;

 private:
  // As a member it stops with the object, so answering ends with the scope that holds it.
  QTimer timer_;
};

}  // namespace

// Adds to the shared fixture an active window, short ways to its parts and an undo of all PDF
// changes before closing. The accessors go through the window, so they are valid only while it
// exists.
class KaxPartsTest : public KaxWindowTest {
 protected:
  void SetUp() override {
    KaxWindowTest::SetUp();
    // The base fixture waits only until the window is exposed. Key presses reach the menu
    // shortcuts only in an active window, so that is waited for as well.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }
  // Empties the undo stack of each open PDF and skips other documents. This must come before the
  // base TearDown, which closes the window and deletes the controller.
  void TearDown() override {
    // Nothing is left to ask about when the window closes.
    for (int i = 0; i < Tabs()->count(); ++i)
      if (MainDocView* view = Tabs()->GetDocView(i))
        if (auto* pdf = qobject_cast<PdfDocument*>(view->GetReadOnlyDocument()))
          while (pdf->GetUndoStack()->CanUndo()) pdf->GetUndoStack()->Undo();
    KaxWindowTest::TearDown();
  }

  Action* A(int id) const { return KaxPartsAction(id); }
  FooterToolBar* Footer() const { return window_->GetFooterToolBar(); }
  ZoomComboBox* Zoom() const { return Footer()->GetZoomComboBox(); }
  MenuBar* Menus() const { return window_->GetMenuBar(); }
  // The title must match with its ampersand, as in "&File". Null when the menu bar has no such
  // menu.
  QMenu* TopMenu(const QString& title) const {
    for (QAction* action : Menus()->actions())
      if (action->menu() && action->menu()->title() == title) return action->menu();
    return nullptr;
  }
  // Gives the test its own file in the scratch folder, so that saving leaves the fixture as it is
  // and the name can be chosen freely. An earlier copy of the same name is overwritten.
  fs::path Copy(const char* fixture, const std::string& name) const {
    const fs::path file = scratch_ / name;
    fs::copy_file(KaxOpenFixture(fixture), file, fs::copy_options::overwrite_existing);
    return file;
  }
  // Null when the document is not a PDF. The view itself must not be null.
  static PdfDocument* Pdf(MainDocView* view) {
    return qobject_cast<PdfDocument*>(view->GetReadOnlyDocument());
  }
};

TEST_F(KaxPartsTest, MenusHoldTheirEntriesAndNoTwoActionsShareAShortcut) {
  // The File table below has 13 rows and none for a recent file. A remembered file would add an
  // entry and make the count fail, so the list has to start empty.
  ASSERT_TRUE(RecentFiles::Instance().GetList().isEmpty());
  QStringList titles;
  for (QAction* action : Menus()->actions()) titles << action->text();
  EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Document", "&Annotations", "&View", "&Help"}));

  QMenu* file = TopMenu(QStringLiteral("&File"));
  ASSERT_NE(file, nullptr);
  // With no recent files two separators stand next to each other before Exit. Ctrl+Z belongs to
  // the Writer conversion here.
  KaxPartsExpectMenu(file, {{"1", "&Open...", "Ctrl+O", true},
                            {"4", "&Close", "Ctrl+W"},
                            {"2", "&Save"},
                            {"3", "Save &As..."},
                            {"sep"},
                            {">Convert to &Word...", "", "", true},
                            {"76", "Convert to OpenO&ffice Writer...", "Ctrl+Z", true},
                            {"sep"},
                            {"5", "&Print...", "Ctrl+P"},
                            {"6", "Page Set&up..."},
                            {"sep"},
                            {"sep"},
                            {"11", "E&xit", "Ctrl+Q"}});
  KaxPartsExpectMenu(KaxPartsSubmenu(file, QStringLiteral("Convert to &Word...")),
                     {{"71", "Convert to Word - Standard", "Ctrl+D", true},
                      {"73", "Convert to Word - Frames", "", true},
                      {"72", "Convert to Word - Text", "", true}});
  QMenu* edit = TopMenu(QStringLiteral("&Edit"));
  ASSERT_NE(edit, nullptr);
  // Undo and Redo are expected without shortcuts, which leaves Ctrl+Z to the File menu's
  // conversion entry.
  KaxPartsExpectMenu(edit, {{"12", "&Undo"},
                            {"13", "&Redo"},
                            {"67", "To Edit"},
                            {"191", "Edit &Form Fields"},
                            {"190", "Edit &Annotations"},
                            {"sep"},
                            {"80", "&Copy", "Ctrl+C"},
                            {"14", "Take &Snapshot"},
                            {"sep"},
                            {"15", "Select Page &Range...", "Ctrl+R"},
                            {"16", "Select &All Pages", "Ctrl+A", true},
                            {"17", "Se&lect All On Page", "Ctrl+B"},
                            {"sep"},
                            {"18", "&Deselect All", "Ctrl+Shift+A"},
                            {"19", "Deselect Las&t", "Alt+Del"},
                            {"sep"},
                            {"68", "Sea&rch Text...", "Ctrl+F"},
                            {"20", "Search &Next", "F3"},
                            {"sep"},
                            {">&OCR Options"}});
  KaxPartsExpectMenu(KaxPartsSubmenu(edit, QStringLiteral("&OCR Options")),
                     {{"21", "De&fault"},
                      {"22", "&Perform Image-Based Conversion (OCR)"},
                      {"23", "&No Image-Based Conversion (OCR)"}});
  KaxPartsExpectMenu(TopMenu(QStringLiteral("&Document")), {{"24", "&First Page", "Ctrl+Shift+PgUp", true},
                                                            {"25", "&Previous Page", "Ctrl+Left", true},
                                                            {"26", "&Next Page", "Ctrl+Right", true},
                                                            {"27", "&Last Page", "Ctrl+Shift+PgDown", true},
                                                            {"28", "&Go To Page...", "Ctrl+N", true}});
  KaxPartsExpectMenu(TopMenu(QStringLiteral("&Annotations")), {{"134", "&Note"},
                                                               {"135", "&Text Box"},
                                                               {"136", "&Line"},
                                                               {"137", "&Rectangle"},
                                                               {"138", "&Ellipse"},
                                                               {"139", "&Pencil"},
                                                               {"176", "&Select"}});
  QMenu* view = TopMenu(QStringLiteral("&View"));
  ASSERT_NE(view, nullptr);
  KaxPartsExpectMenu(view, {{">&View Mode"},
                            {">&Zoom"},
                            {"sep"},
                            {">&Rotate View"},
                            {"sep"},
                            {"41", "&Options..."},
                            {"sep"},
                            {"45", "&Main Toolbar"},
                            {"48", "&Footerbar", "F8"}});
  KaxPartsExpectMenu(KaxPartsSubmenu(view, QStringLiteral("&View Mode")),
                     {{"29", "&Single Page View"},
                      {"30", "Single Page &Continuous View"},
                      {"31", "&Two Page View"},
                      {"32", "T&wo Page Continuous View"}});
  KaxPartsExpectMenu(KaxPartsSubmenu(view, QStringLiteral("&Zoom")),
                     {{"33", "Zoom &In", "Ctrl++", true},
                      {"34", "Zoom &Out", "Ctrl+-", true},
                      {"sep"},
                      {"35", "Zoom &To...", "Ctrl+M"},
                      {"36", "&Actual Size (100%)", "Ctrl+S", true},
                      {"37", "Fit &Page", "", true},
                      {"38", "Fit &Width", "", true}});
  KaxPartsExpectMenu(KaxPartsSubmenu(view, QStringLiteral("&Rotate View")),
                     {{"39", "Clock&wise"}, {"40", "&Counterclockwise"}});
  KaxPartsExpectMenu(TopMenu(QStringLiteral("&Help")), {{"57", "&Help Topics...", "F1"},
                                                        {"59", "&Tell a Friend...", "", true},
                                                        {"sep"},
                                                        {"60", "T&witter...", "", true},
                                                        {"61", "&Facebook...", "", true},
                                                        {"sep"},
                                                        {"62", "&Quick Start Tips...", "F2"},
                                                        {"63", "&Show Tip Balloons", "F4"},
                                                        {"sep"},
                                                        {"64", "About Quarlin Vavivavizozo...", "F10"}});
  // The tables say nothing of check marks. These are the choices and switches among the entries:
  // the OCR modes, the view modes, the two fits, the two bars and the tip balloons.
  for (int id : {21, 22, 23, 29, 30, 31, 32, 37, 38, 45, 48, 63}) EXPECT_TRUE(A(id)->isCheckable()) << id;
  // The social-network entries have nothing to open.
  EXPECT_FALSE(A(60)->isEnabled());
  EXPECT_FALSE(A(61)->isEnabled());

  // An ambiguous shortcut would fire neither action.
  QMap<QKeySequence, int> owners;
  // Goes through the whole registry rather than the menus, so a clash with an action that appears
  // in no menu is found as well.
  for (int id = 0; id <= 270; ++id) {
    // Actions without a shortcut are left out, as they would all share the empty sequence and look
    // like duplicates.
    if (!ActionManager::IsRegisteredId(id) || A(id)->shortcut().isEmpty()) continue;
    EXPECT_FALSE(owners.contains(A(id)->shortcut())) << A(id)->shortcut().toString().toStdString() << " on "
                                                     << id << " and " << owners.value(A(id)->shortcut());
    owners.insert(A(id)->shortcut(), id);
  }
  // Keeps the loop above from passing on an almost empty registry. The menu tables hold 28
  // different shortcuts, so at least two more must come from actions outside them.
  EXPECT_GE(owners.size(), 30);
}

TEST_F(KaxPartsTest, OpenDialogAndRecentFilesNewestFirst) {
  const fs::path first = Copy("pages.pdf", "first.pdf");
  const fs::path second = Copy("layout-none.pdf", "second.pdf");
  // Set up before Ctrl+O is pressed, because it has to be waiting when the dialog opens. The
  // directory is set first so that the bare name typed next is found in the scratch folder.
  AnswerModal answer(IsA<QFileDialog>, [&](QWidget* dialog) {
    qobject_cast<QFileDialog*>(dialog)->setDirectory(KaxOpenQPath(scratch_.Path()));
    if (TypeFileName(dialog, QStringLiteral("first.pdf"))) ClickButton(dialog, QStringLiteral("Open"));
  });
  QTest::keyClick(window_, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(answer.Answered());
  // The dialog being answered does not mean the document is loaded, so the tab's view is waited
  // for, up to a minute.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->GetCurrentDocView() != nullptr; }, 60000));
  EXPECT_EQ(Tabs()->GetCurrentDocView()->GetReadOnlyDocument()->GetFilePathName(), KaxOpenQPath(first));
  ASSERT_NE(OpenAndWait(second), nullptr);

  QMenu* file = Menus()->GetFileMenu();
  QStringList listed;
  // Ids 7 to 10 are the entries for recent files. Separators and submenus give -1 and drop out,
  // and the menu's own order is kept, so the comparison below also checks newest first.
  for (QAction* action : file->actions())
    if (const int id = KaxPartsIdOf(action); id >= 7 && id <= 10) listed << action->text();
  EXPECT_EQ(listed, QStringList({KaxOpenQPath(second), KaxOpenQPath(first)}));
  // The recent entries must go in above Exit, not after it.
  EXPECT_TRUE(file->actions().last() == A(11));

  QSignalSpy chosen(Menus()->GetSignalMapper(), &MenuBarSignalMapper::mapped);
  // second.pdf was opened last and sits at id 7, so id 8 stands for first.pdf.
  A(8)->trigger();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toString(), KaxOpenQPath(first));
  // first.pdf already has a tab, so choosing it again must not add a third.
  EXPECT_EQ(Tabs()->count(), 2);
}

// A path with "&" is shown as it is, not with the next letter as a keyboard mnemonic, and the
// entry opens that path.
TEST_F(KaxPartsTest, RecentEntriesShowAmpersandsAsThemselves) {
  const fs::path file = Copy("pages.pdf", "R&D & more.pdf");
  ASSERT_NE(OpenAndWait(file), nullptr);
  const QString path = KaxOpenQPath(file);
  // A menu reads "&&" as one plain ampersand, so "R&D & more.pdf" has to be stored as "R&&D &&
  // more.pdf". The replacement works on a copy because replace() changes the string it is called
  // on.
  EXPECT_EQ(A(7)->text(), QString(path).replace(QStringLiteral("&"), QStringLiteral("&&")));
  // The text a menu shows, mnemonic marks taken out.
  EXPECT_EQ(A(7)->iconText(), path);
  QSignalSpy chosen(Menus()->GetSignalMapper(), &MenuBarSignalMapper::mapped);
  // The signal has to carry the real path with single ampersands; the doubled text would name no
  // file.
  A(7)->trigger();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toString(), path);
}

TEST_F(KaxPartsTest, OcrChoiceAndViewModesReachTheCurrentView) {
  MainDocView* pages = OpenAndWait(KaxOpenFixture("pages.pdf"));
  ASSERT_NE(pages, nullptr);
  QList<int> forcings;
  // The signal has several overloads, so the one carrying a SelectionForcing is picked by type.
  QObject::connect(Menus()->GetSignalMapper(), qOverload<SelectionForcing>(&MenuBarSignalMapper::Mapped),
                   window_, [&](SelectionForcing forcing) { forcings << forcing; });
  // The engine options are shared, and both the OCR entry and the code further down change them.
  // This copy is what the end of the test puts back.
  const Tolk::Options before = TolkOptions::GetCopy();
  // Something has to be selected first, or the check that the OCR choice clears the selection
  // would prove nothing.
  pages->GetDocument()->SelectAll();
  ASSERT_TRUE(pages->GetDocument()->HasConversionSelection());
  // One trigger has three effects to check: the signal carries 3, the selection is gone, and the
  // stored OCR mode is 3.
  A(23)->trigger();
  EXPECT_EQ(forcings, QList<int>({3}));
  EXPECT_FALSE(pages->GetDocument()->HasConversionSelection());
  EXPECT_EQ(TolkOptions::GetCopy().GetOCRMode(), 3);

  MainDocView* one = OpenAndWait(KaxOpenFixture("layout-none.pdf"));
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(Tabs()->GetCurrentDocView(), one);
  // Remembered to show that the next view mode entry changes only the current tab and leaves this
  // one alone.
  const int pagesMode = pages->GetViewMode();
  A(32)->trigger();
  EXPECT_EQ(one->GetViewMode(), 4);
  EXPECT_EQ(pages->GetViewMode(), pagesMode);
  // Makes the first document current again, so the next entry must reach it and leave the other at
  // 4.
  Tabs()->setCurrentIndex(Tabs()->indexOf(pages));
  A(31)->trigger();
  EXPECT_EQ(pages->GetViewMode(), 3);
  EXPECT_EQ(one->GetViewMode(), 4);

  // The engine option read when the menus are built.
  Tolk::Options perform = before;
  perform.SetOCRMode(2);
  TolkOptions::Set(perform);
  // Checks a different entry first, so that finding 22 checked afterwards can only come from
  // building the menu bar.
  A(21)->setChecked(true);
  {
    // Building a menu bar is what reads the option: mode 2 has to check entry 22. The actions come
    // from the shared registry, so the result is visible without going through this bar.
    MenuBar bar(nullptr);
    EXPECT_TRUE(A(22)->isChecked());
  }
  TolkOptions::Set(before);
}

TEST_F(KaxPartsTest, FooterFollowsTheCurrentTab) {
  MainDocView* pages = OpenAndWait(KaxOpenFixture("pages.pdf"));
  ASSERT_NE(pages, nullptr);
  PageNoLineEdit* field = Footer()->GetPageNoLineEdit();
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(Zoom()->isEnabled());
  EXPECT_EQ(Footer()->GetPageCountLabel()->text(), QStringLiteral("5"));
  // Selects the old number so that the typed 3 replaces it instead of being added to it.
  field->selectAll();
  QTest::keyClicks(field, "3");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(pages->GetCurrentPageNo(), 3u);
  Zoom()->lineEdit()->setText(QStringLiteral("80"));
  QTest::keyClick(Zoom()->lineEdit(), Qt::Key_Return);
  // The box takes percent and the view holds a factor, so 80 becomes 0.8. The tolerance allows for
  // floating-point rounding, and the wait for a zoom that is not applied at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(pages->GetZoom() - 0.8) < 1e-9; }, 5000));

  // The new tab becomes current, so count, page and zoom must now be those of this document and
  // not what was typed for the other.
  MainDocView* one = OpenAndWait(KaxOpenFixture("layout-none.pdf"));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(Footer()->GetPageCountLabel()->text(), QStringLiteral("1"));
  EXPECT_EQ(field->text(), QStringLiteral("1"));
  EXPECT_NE(Zoom()->currentText(), QStringLiteral("80%"));
  // Going back has to bring up page 3 and 80% again, which shows that the footer takes them from
  // the view of the current tab.
  Tabs()->setCurrentIndex(Tabs()->indexOf(pages));
  EXPECT_EQ(Footer()->GetPageCountLabel()->text(), QStringLiteral("5"));
  EXPECT_EQ(field->text(), QStringLiteral("3"));
  EXPECT_EQ(Zoom()->currentText(), QStringLiteral("80%"));
  EXPECT_EQ(Zoom()->GetZoomKind(), ZoomComboBox::CustomZoom);

  // The zoom the view reports sets the zoom actions.
  const struct {
    double zoom;
    bool in, out;
  } reports[] = {{0.05, true, false}, {4.0, false, true}, {1.7, true, true}};
  // The zoom runs from 5% to 400%. At 0.05 only zooming in is left, at 4.0 only zooming out, and
  // at 1.7 both.
  for (const auto& report : reports) {
    // The signal is emitted by hand, so the actions can be checked at the limits without zooming
    // the page.
    emit pages->FittingZoomChanged(report.zoom);
    EXPECT_EQ(A(33)->isEnabled(), report.in) << report.zoom;
    EXPECT_EQ(A(34)->isEnabled(), report.out) << report.zoom;
  }

  while (Tabs()->count() > 0) Tabs()->CloseCurrentTab();
  EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(Zoom()->isEnabled());
  EXPECT_TRUE(field->text().isEmpty());
  // The preview panel goes away with the last document.
  EXPECT_EQ(window_->GetPreviewPanel(), nullptr);
}

TEST_F(KaxPartsTest, ZoomBoxReadsTypedTextAndSteps) {
  // A box of its own, outside the window, so that no view or tab answers its signals.
  ZoomComboBox box;
  QVariantList sent;
  QObject::connect(&box, &ZoomComboBox::ZoomRequested, &box, [&](QVariant zoom) { sent << zoom; });
  const auto type = [&](const char* text) {
    // Each call starts from an empty list, so a row sees only the signals it caused itself.
    sent.clear();
    box.lineEdit()->setText(QString::fromLatin1(text));
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
  };
  const struct {
    const char* typed;
    const char* shown;
    // A percentage is sent as a double factor, a named fit as an integer. Values out of range are
    // drawn to the nearest limit: 1000 gives 4.0 and 2 gives 0.05. A comma counts as the decimal
    // point and further digits are cut, not rounded, so "66,666" gives 66.66%. Unknown text falls
    // back to Actual Size, and case does not matter.
    QVariant zoom;
  } typed[] = {
      {"80", "80%", 0.8},         {"80%", "80%", 0.8},          {"1000", "400%", 4.0},
      {"2", "5%", 0.05},          {"66,666", "66.66%", 0.6666}, {"fit page", "Fit Page", 15},
      {"xyz", "Actual Size", 14}, {"FIT PAGE", "Fit Page", 15},
  };
  for (const auto& row : typed) {
    type(row.typed);
    EXPECT_EQ(box.currentText(), QString::fromLatin1(row.shown)) << row.typed;
    // One Return must send exactly one request. A second one is printed to help find its source,
    // and with none the checks on sent[0] below could not run.
    ASSERT_EQ(sent.size(), 1) << row.typed << " "
                              << (sent.size() > 1 ? sent[1].toString().toStdString() : "");
    // The types are compared on their own because QVariant may treat the integer 15 and the double
    // 15.0 as equal, though they mean different things here.
    EXPECT_EQ(sent[0].typeId(), row.zoom.typeId()) << row.typed;
    if (row.zoom.typeId() == QMetaType::Double)
      EXPECT_NEAR(sent[0].toDouble(), row.zoom.toDouble(), 1e-9) << row.typed;
    else
      EXPECT_EQ(sent[0], row.zoom) << row.typed;
  }

  // Steps: (how the box is set, the step, what it then shows; empty for no change).
  const auto actualSize = [&] { box.ActualSize(); };
  // Returns a function that is run only when its row's turn comes. The text is captured by value
  // because the parameter is gone by then.
  const auto preset = [&](const char* text) {
    return [&box, text] { box.setCurrentIndex(box.findText(text)); };
  };
  // Fit Width has no percentage of its own, so the box is told the factor the fit came to.
  // Stepping starts from that factor: from 0.6 the next preset up is 66.67%.
  const auto fitting = [&](double zoom) {
    return [&box, zoom] {
      box.FitWidth();
      box.SetFittingZoom(zoom);
    };
  };
  const auto typed80 = [&] { type("80"); };
  const struct {
    const char* name;
    // Run before each step, so no row depends on where the one before it left the box.
    std::function<void()> set;
    bool in;
    // A step goes to the neighbouring preset, not by a fixed amount: from a typed 80% it is 100%
    // up and 75% down. Beyond the limits it lands on the limit, so 4.5 stepping in gives 400%.
    const char* shown;
  } steps[] = {
      {"actual size in", actualSize, true, "125%"},     {"actual size out", actualSize, false, "75%"},
      {"400% in", preset("400%"), true, "400%"},        {"5% out", preset("5%"), false, "5%"},
      {"typed 80 in", typed80, true, "100%"},           {"typed 80 out", typed80, false, "75%"},
      {"fitting 4.5 in", fitting(4.5), true, "400%"},   {"fitting 0.03 out", fitting(0.03), false, "5%"},
      {"fitting 0.6 in", fitting(0.6), true, "66.67%"},
  };
  for (const auto& step : steps) {
    step.set();
    // Cleared after the box is set, since setting it may itself send a request.
    sent.clear();
    const QString before = box.currentText();
    if (step.in)
      box.ZoomIn();
    else
      box.ZoomOut();
    EXPECT_EQ(box.currentText(), QString::fromLatin1(step.shown)) << step.name;
    // A request is expected exactly when the shown text changed. For "400% in" the text stays the
    // same, so nothing may be sent.
    EXPECT_EQ(sent.isEmpty(), before == box.currentText()) << step.name;
    // After a step the box must stand on a list entry with a value behind it, even when it started
    // from typed text.
    EXPECT_TRUE(box.itemData(box.currentIndex()).isValid()) << step.name;
  }

  // The wheel zooms; Up and Down change nothing.
  box.setCurrentIndex(box.findText(QStringLiteral("100%")));
  // One notch up and two down, starting from 100%: 125%, 100%, then 75%.
  for (int delta : {120, -120, -120}) {
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &wheel);
  }
  EXPECT_EQ(box.currentText(), QStringLiteral("75%"));
  // A combo box normally moves through its list on these keys, which here would change the zoom.
  QTest::keyClick(&box, Qt::Key_Up);
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_EQ(box.currentText(), QStringLiteral("75%"));

  // The zoom dialog's box leaves Return to the dialog.
  box.SetReturnPressedEnabled(false);
  // The text is still set and Return pressed, but no request may go out. Once the key is switched
  // on again the same input sends 1.5.
  type("150");
  EXPECT_TRUE(sent.isEmpty());
  box.SetReturnPressedEnabled(true);
  type("150");
  EXPECT_EQ(sent, QVariantList({QVariant(1.5)}));
}

TEST_F(KaxPartsTest, MainToolBarFollowsTheModes) {
  MainToolBar* bar = window_->GetMainToolBar();
  ASSERT_NE(bar, nullptr);
  // Listed in the order of the tool bar's Button values, 0 to 6, because the loop turns the index
  // into the button.
  const int ids[] = {1, 16, 65, 71, 76, 59, 68};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(bar->GetButton(MainToolBar::Button(i))->GetAction(), A(ids[i])) << ids[i];
  MainDocView* view = OpenAndWait(KaxOpenFixture("pages.pdf"));
  ASSERT_NE(view, nullptr);
  ModeManager* modes = controller_->GetModeManager();
  const std::pair<int, int> pairs[] = {{2, 2}, {4, 128}, {16, 8192}, {1, 2048}};
  // Opening a file and Tell a Friend must stay available in each of these modes; both captions are
  // checked after every switch.
  for (const auto& [mode, subMode] : pairs) {
    modes->SetMode(DocumentInteractionMode(mode), DocumentInteractionSubMode(subMode));
    EXPECT_TRUE(bar->GetCaption(MainToolBar::OpenButton)->isEnabled()) << mode;
    EXPECT_TRUE(bar->GetCaption(MainToolBar::TellAFriendButton)->isEnabled()) << mode;
  }
  // The busy mode has to reach the action, its button and the captions alike, so that no part of
  // the bar still looks usable.
  modes->SetMode(DocumentModeBusy, DocumentSubModeBusy);
  EXPECT_FALSE(A(65)->isEnabled());
  EXPECT_FALSE(bar->GetButton(MainToolBar::AreaButton)->isEnabled());
  EXPECT_FALSE(bar->GetCaption(MainToolBar::AllButton)->isEnabled());
  EXPECT_FALSE(bar->GetCaption(MainToolBar::AreaButton)->isEnabled());
  // Undo asked on under a rule that holds it off stays off.
  bar->SetUndoActionDisabled(false);
  EXPECT_FALSE(A(12)->isEnabled());
  // In this mode Undo is allowed, so the bar's own switch now decides: true turns the action off
  // and false turns it on.
  modes->SetMode(DocumentModePdfEditing, DocumentSubModePageContent);
  bar->SetUndoActionDisabled(true);
  EXPECT_FALSE(A(12)->isEnabled());
  bar->SetUndoActionDisabled(false);
  EXPECT_TRUE(A(12)->isEnabled());
  modes->SetMode(DocumentModeConversion, DocumentSubModeConversion);

  // A right click reaches no menu of the window either (it would list the tool bars).
  bool popped = false;
  QTimer closer;
  // If a menu did open it could hold up the test in its own event loop. The timer runs there too,
  // notes the menu and closes it.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popped = true;
      popup->close();
    }
  });
  closer.start(50);
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(bar->width() - 5, 5),
                               bar->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(bar, &rightClick);
  // Long enough for two ticks of the 50 ms timer, so a menu that opens only after the event has
  // returned is noticed as well.
  QTest::qWait(120);
  EXPECT_FALSE(popped);
  const QRect word = bar->GetButton(MainToolBar::WordButton)->geometry();
  const QRect writer = bar->GetButton(MainToolBar::OpenOfficeButton)->geometry();
  const int middle = bar->GetConversionButtonsMiddleX();
  EXPECT_GE(middle, word.right());
  EXPECT_LE(middle, writer.left());
  // Half of the gap is added to the end of the Word button. With that button at 100, 40 wide, and
  // the Writer button at 150, the middle is 140 + 10 / 2 = 145. The sum uses x plus width because
  // QRect::right() is one less.
  EXPECT_EQ(middle, word.x() + word.width() + (writer.x() - word.x() - word.width()) / 2);
}

TEST_F(KaxPartsTest, PanelsBubblesAndTheFooterKey) {
  const int menuHeight = Menus()->height();
  const int toolHeight = window_->GetMainToolBar()->height();
  // The first hint points two thirds down the main tool bar at the left edge. With a menu bar of
  // 20 and a tool bar of 60 that is y = 20 + 40 = 60.
  EXPECT_EQ(window_->GetBubbleHintPosition(0), QPoint(0, menuHeight + 2 * toolHeight / 3));
  EXPECT_EQ(window_->GetBubbleHintPosition(2),
            QPoint(window_->GetMainToolBar()->GetConversionButtonsMiddleX(), menuHeight + toolHeight / 4));
  EXPECT_EQ(window_->GetBubble(2), nullptr);

  EXPECT_EQ(window_->GetPreviewPanel(), nullptr);
  // Without a document the call must not create a panel.
  window_->ShowPreviewPanel(false);
  EXPECT_EQ(window_->GetPreviewPanel(), nullptr);
  ASSERT_NE(OpenAndWait(KaxOpenFixture("pages.pdf")), nullptr);
  PreviewPanelWidget* panel = window_->GetPreviewPanel();
  ASSERT_NE(panel, nullptr);
  window_->ShowPreviewPanel(true);
  // Asked for a second time on purpose: the panel already there has to be used again, which the
  // pointer and the number of children both show.
  window_->ShowPreviewPanel(true);
  EXPECT_EQ(window_->GetPreviewPanel(), panel);
  EXPECT_EQ(window_->findChildren<PreviewPanelWidget*>().size(), 1);
  EXPECT_NE(window_->GetBubble(2), nullptr);
  // The expected place is worked out from the panel's last size, which is valid only once the
  // panel has been laid out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->GetLastSize().isValid(); }, 5000));
  const QPoint step1 = window_->GetBubbleHintPosition(1);
  // Half the tabs' width is added to the panel's width, less 5: a panel of 200 and tabs of 800
  // give 200 + 400 - 5 = 595.
  EXPECT_EQ(step1.x(), panel->GetLastSize().width() + Tabs()->GetLastSize().width() / 2 - 5);
  QWidget* page = Tabs()->currentWidget();
  EXPECT_EQ(step1.y(), Tabs()->mapToParent(page->mapToParent(QPoint(0, page->height() / 2))).y() + 50);

  // With a document open the first step's bubble stays away.
  window_->GetBubbleHintController()->SetBubblesEnabled(true);
  window_->GetBubbleHintController()->HideBubble();
  window_->ShowFirstStepBubble();
  EXPECT_FALSE(window_->GetBubbleHintController()->IsBubbleShown());

  // The spreadsheet panel follows the conversion sub-modes.
  ModeManager* modes = controller_->GetModeManager();
  modes->SetMode(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  EXPECT_TRUE(window_->GetCustomExcelPanel()->isVisible());
  modes->SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_FALSE(window_->GetCustomExcelPanel()->isVisible());

  // F8 hides and shows the footer.
  EXPECT_TRUE(window_->GetStatusBar()->isVisible());
  // F8 is the shortcut of the Footerbar entry, so this goes from the key through the action to the
  // status bar.
  QTest::keyClick(window_, Qt::Key_F8);
  EXPECT_FALSE(window_->GetStatusBar()->isVisible());
  QTest::keyClick(window_, Qt::Key_F8);
  EXPECT_TRUE(window_->GetStatusBar()->isVisible());

  // With the main tool bar hidden the first hint moves up to the lower edge of the menu bar. The
  // entry is checked again afterwards.
  A(45)->setChecked(false);
  EXPECT_EQ(window_->GetBubbleHintPosition(0), QPoint(0, menuHeight));
  A(45)->setChecked(true);
}

TEST_F(KaxPartsTest, ClosingAsksForTheTabThatStaysAndTheStateComesBack) {
  std::vector<MainDocView*> views;
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
    views.push_back(OpenAndWait(Copy("pages.pdf", name)));
    ASSERT_NE(views.back(), nullptr);
    // A page turn on the undo stack leaves each document with an unsaved change, so that closing
    // has something to ask about.
    ASSERT_TRUE(Pdf(views.back())->PushUndoCommand(new KaxSaveTurnCommand(Pdf(views.back()), 2, 90)));
  }
  {
    KaxPartsQuestions cancel(QStringLiteral("Cancel"));
    // A refused close returns false. Cancelling one question does not end the round: three are
    // asked, one for each open tab, and each names c.pdf, the file opened last.
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(cancel.texts.size(), 3);
    for (const QString& text : cancel.texts)
      EXPECT_TRUE(text.contains(QLatin1String("'c.pdf'"))) << text.toStdString();
  }
  // The window pointer turns null when the window is deleted, so this is checked before the window
  // is used again.
  ASSERT_FALSE(window_.isNull());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(Tabs()->count(), 3);
  // Takes the turns back so that no document counts as changed from here on.
  for (MainDocView* view : views)
    while (Pdf(view)->GetUndoStack()->CanUndo()) Pdf(view)->GetUndoStack()->Undo();

  window_->move(40, 30);
  window_->resize(1010, 700);
  A(45)->setChecked(false);
  // Lets the move, the new size and the hidden tool bar take effect before the geometry is read
  // for comparison.
  QCoreApplication::processEvents();
  const QRect geometry = window_->geometry();
  // Stores the window state, so it has to come after the changes above and before the second
  // window, which reads that state while it is built.
  window_->CleanUp();
  {
    MainWindow again(controller_->GetModeManager());
    EXPECT_EQ(again.geometry(), geometry);
    // isHidden() tells a tool bar that was hidden on purpose from one that is invisible only
    // because its window is not shown.
    EXPECT_TRUE(again.GetToolsToolBar()->isHidden());
    EXPECT_FALSE(A(45)->isChecked());
    // Being hidden must not lose the bar its place at the top.
    EXPECT_EQ(again.toolBarArea(again.GetToolsToolBar()), Qt::TopToolBarArea);
  }
  A(45)->setChecked(true);
}

TEST_F(KaxPartsTest, ADroppedFileUrlOpensOneTab) {
  QSignalSpy requested(window_.data(), &MainWindow::OpenFilesRequest);
  // Both events are sent straight to the window, so the drop arrives even if the drag was turned
  // away. The drop itself must therefore ignore data it cannot use.
  const auto drop = [&](QMimeData* data) {
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_, &enter);
    QDropEvent event(QPointF(200, 200), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_, &event);
  };
  QMimeData text;
  // The text is the path of a real file, but it is plain text and not a URL, so no opening may be
  // requested.
  text.setText(KaxOpenQPath(KaxOpenFixture("pages.pdf")));
  drop(&text);
  EXPECT_EQ(requested.count(), 0);
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(KaxOpenQPath(KaxOpenFixture("pages.pdf")))});
  drop(&file);
  // The request comes out during the drop, while the document loads later; so the count is checked
  // at once and the tab is waited for.
  ASSERT_EQ(requested.count(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->GetCurrentDocView() != nullptr; }, 60000));
  EXPECT_EQ(Tabs()->count(), 1);
}

// Undo, Redo and Save of the menus reach the document: the page and the saved file follow them.
TEST_F(KaxPartsTest, SaveAndUndoEntriesChangeTheFileAndThePage) {
  const fs::path file = Copy("pages.pdf", "turned.pdf");
  MainDocView* view = OpenAndWait(file);
  ASSERT_NE(view, nullptr);
  // Switches to PDF editing. Undo still has to be off there, because nothing has been changed yet.
  A(67)->trigger();
  ASSERT_EQ(controller_->GetModeManager()->GetMode(), DocumentModePdfEditing);
  EXPECT_FALSE(A(12)->isEnabled());
  // The turn enables Undo, while Redo stays off until something has been undone.
  ASSERT_TRUE(Pdf(view)->PushUndoCommand(new KaxSaveTurnCommand(Pdf(view), 2, 90)));
  EXPECT_TRUE(A(12)->isEnabled());
  EXPECT_FALSE(A(13)->isEnabled());
  QMenu* fileMenu = Menus()->GetFileMenu();
  QMenu* edit = TopMenu(QStringLiteral("&Edit"));
  // Makes sure that the actions triggered below are the very ones the menus hold, so the test
  // speaks for the menu entries.
  ASSERT_TRUE(fileMenu->actions().contains(A(2)) && edit->actions().contains(A(12)) &&
              edit->actions().contains(A(13)));
  // The library's page: what a save writes.
  auto* page = static_cast<PdfPage*>(view->GetReadOnlyDocument()->GetPage(2));
  // Read anew at each call, so it follows undo and redo. A full turn counts as 0.
  const auto rotation = [page] { return page->GetLibraryPage()->GetRotation() % 360; };
  A(12)->trigger();
  EXPECT_EQ(rotation(), 0);
  EXPECT_FALSE(A(12)->isEnabled());
  EXPECT_TRUE(A(13)->isEnabled());
  A(13)->trigger();
  EXPECT_EQ(rotation(), 90);
  // Saved after Redo, so the file must hold the turned page. The rotation is read back from the
  // file, not from the open document.
  A(2)->trigger();
  EXPECT_EQ(KaxSaveRotation(file, 2), 90);
  EXPECT_TRUE(KaxSaveChecks(file));
}

}  // namespace Velmora::Kax::Testing
