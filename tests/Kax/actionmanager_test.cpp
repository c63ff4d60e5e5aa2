// The action registry: the ids it makes and their properties, the tool mappers, the mode rule
// table over every context, and the connections that follow the current view of the main
// controller. Every case leaves a fresh registry behind it.
#include "Kax/Widgets/actionmanager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <map>
#include <vector>

#include "Kax/Conversion/conversionselectioncontroller.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/Dialogs/searchtextdialog.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actiongroup.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/maincontroller.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"

namespace Velmora::Kax::Testing {

namespace {

// One context of the rule table: the mode and sub-mode pair that Enter hands to the mode manager,
// with a short name that only labels failures through SCOPED_TRACE.
struct KaxRegistryContext {
  const char* name;
  DocumentInteractionMode mode;
  DocumentInteractionSubMode subMode;
};

// The position in this array is the context number used everywhere below: the column in each row's
// cells and the argument of Enter. Literal numbers rely on it too, such as 4 for Convert, 6 for
// Forms and 0 for NoDoc, so an entry put in the middle shifts every cell string and those
// literals.
const KaxRegistryContext kKaxRegistryContexts[] = {
    {"NoDoc", DocumentModeNoDocument, DocumentSubModeNoDocument},
    {"Busy", DocumentModeBusy, DocumentSubModeBusy},
    {"ReadOnly", DocumentModeReadOnly, DocumentSubModeReadOnly},
    {"Snapshot", DocumentModeConversion, DocumentSubModeSnapshot},
    {"Convert", DocumentModeConversion, DocumentSubModeConversion},
    {"Sheet", DocumentModeConversion, DocumentSubModeCustomSpreadsheet},
    {"Forms", DocumentModePdfEditing, DocumentSubModeFormFields},
    {"Annots", DocumentModePdfEditing, DocumentSubModeAnnotations},
    {"Content", DocumentModePdfEditing, DocumentSubModePageContent},
    {"Pages", DocumentModePdfEditing, DocumentSubModePageManipulation},
    {"Props", DocumentModePdfEditing, DocumentSubModeDocumentProperties},
    {"Security", DocumentModePdfEditing, DocumentSubModeDocumentSecurity},
};
// Has to equal the number of entries above and the length of each cells string, since the loops
// use it as the bound for both.
constexpr int kKaxRegistryContextCount = 12;

// Both ends are included and `more` goes to the end unsorted: (134, 173, {176, 177}) gives 40 ids
// and then the two extra ones, 42 in all.
QList<int> KaxRegistryIds(int first, int last, QList<int> more = {}) {
  QList<int> ids;
  for (int id = first; id <= last; ++id) ids.append(id);
  return ids + more;
}

// One row of the resulting state per context, in the order of kKaxRegistryContexts: for
// "enabled" 1 on and 0 off, for "checked" y and n, for "text" E "To Edit" and C "To
// Conversion"; a dash where no rule exists and the property stays as it was.
struct KaxRegistryRow {
  // The ids that share this row's cells. An id may stand in several rows as long as the property
  // differs, as 67 does with three.
  QList<int> ids;
  const char* property;
  // Twelve characters, read by context number. For id 66, "1-1000111111" means on without a
  // document, untouched while busy, on in ReadOnly, off in the three conversion contexts and on in
  // the six editing ones.
  const char* cells;
};

// The table is built on the first call and kept for the whole run, so the returned reference stays
// valid for the callers that loop over it.
const std::vector<KaxRegistryRow>& KaxRegistryRows() {
  static const std::vector<KaxRegistryRow> rows = {
      {{2, 3, 12, 13}, "enabled", "000111111111"},
      {{4}, "enabled", "0-1111111111"},
      {{5, 6, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 68, 20, 24, 25, 26, 27, 180, 189},
       "enabled",
       "001111111111"},
      {{15, 16, 17, 18, 19}, "enabled", "000110000000"},
      {{49, 50, 51, 52, 53}, "enabled", "000-00---1--"},
      {{71, 73, 72, 76, 14, 83, 80, 65}, "enabled", "000110000000"},
      {{66}, "enabled", "1-1000111111"},
      {{67}, "enabled", "000111111111"},
      {{67}, "checked", "n-nnnnyyyyyy"},
      {{67}, "text", "---EEECCCCCC"},
      {{39, 40}, "enabled", "000111000000"},
      {{69}, "enabled", "000000111111"},
      {KaxRegistryIds(107, 132), "enabled", "000000100000"},
      {KaxRegistryIds(134, 173, {176, 177}), "enabled", "000000010000"},
      {KaxRegistryIds(182, 188), "enabled", "0-1111111111"},
      {{179, 181, 190, 191, 192}, "enabled", "000000111111"},
      {KaxRegistryIds(193, 232, {238, 239, 240, 241}), "enabled", "000000001000"},
      {KaxRegistryIds(242, 262), "enabled", "000000000100"},
      {{263, 264}, "enabled", "000000000001"},
      {KaxRegistryIds(265, 270), "enabled", "000000000010"},
      {{84, 85, 86, 87, 88, 89, 90, 91, 96, 97}, "checked", "n-----------"},
      {{98}, "checked", "y-yyy-yyyyyy"},
  };
  return rows;
}

// The registered actions that no mode touches.
QList<int> KaxRegistryUngrouped() {
  // Has to be the exact complement of the ids named in the rows, among the registered ones; the
  // rule table test fails for an id that is in both lists or in neither.
  return QList<int>{0, 1, 7, 8, 9, 10, 11, 21, 22, 23, 41, 45, 48} + KaxRegistryIds(54, 64) +
         QList<int>{92, 93, 94, 95, 99, 100, 101, 102, 105, 106, 133, 174, 175, 178};
}

// The gaps in the numbering, and 271 as the first number past the last registered id. The registry
// still answers GetAction for these with an action, but HasAction and IsRegisteredId say no.
const QList<int> kKaxRegistryUnregistered = {42, 43, 44,  46,  47,  70,  74,  75,  77,  78, 79,
                                             81, 82, 103, 104, 233, 234, 235, 236, 237, 271};

// The expected cell of (id, property) in context c; '-' when no row names it.
using KaxRegistryCells = std::map<std::pair<int, QString>, QString>;

// Flattens the rows into one entry per id and property, so the tests can look up a cell directly.
// If two rows named the same pair, the later one would silently replace the earlier.
KaxRegistryCells KaxRegistryCellMap() {
  KaxRegistryCells cells;
  for (const KaxRegistryRow& row : KaxRegistryRows())
    for (int id : row.ids) cells[{id, QString::fromLatin1(row.property)}] = QString::fromLatin1(row.cells);
  return cells;
}

// A pair without an entry reads as a dash in every context, which makes "no row" and "a row that
// leaves the property alone" the same expectation.
QChar KaxRegistryCell(const KaxRegistryCells& cells, int id, const char* property, int context) {
  const auto it = cells.find({id, QString::fromLatin1(property)});
  return it == cells.end() ? QChar('-') : it->second.at(context);
}

// Answers the registry's translation context with the text in brackets.
class KaxRegistryTranslator : public QTranslator {
 public:
  // A null string for any other context makes Qt fall back to the source text, so the brackets
  // appear solely on texts that were looked up in the registry's own context.
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (QLatin1String(context) != QLatin1String("Velmora::Kax::ActionManager")) return QString();
    return QStringLiteral("[%1]").arg(QString::fromLatin1(source));
  }
  // QTranslator counts as empty until a translation file is loaded, and installTranslator refuses
  // an empty translator. Without this override the translations above would not be asked for.
  bool isEmpty() const override { return false; }
};

}  // namespace

// Runs the process-wide registry against a mode manager of its own, with no main controller and no
// view. What the tests see therefore comes from the registry and the mode rules alone.
class KaxRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Actions left by an earlier case go first, so that the ones made during the test are made
    // with this fixture's mode manager in place.
    Registry()->DeleteAllActions();
    Registry()->SetModeManager(&modes_);
  }
  void TearDown() override {
    Registry()->DeleteAllActions();
    // The registry outlives the fixture, while modes_ is destroyed right after this; the pointer
    // has to be taken back before that.
    Registry()->SetModeManager(nullptr);
  }

  static ActionManager* Registry() { return ActionManager::Instance(); }
  // Fetching any one id fills the whole registry when it is empty. That is why the tests call A(0)
  // and drop the result: afterwards HasAction is true for all registered ids.
  static Action* A(int id) { return Registry()->GetAction(id); }
  void Enter(int context) {
    modes_.SetMode(kKaxRegistryContexts[context].mode, kKaxRegistryContexts[context].subMode);
  }

  ModeManager modes_;
};

// The expected set of checkable ids grows as the test goes on: first the single ones, then the
// members of the action groups, then the toggles of the menu bar. After DeleteAllActions the
// registry has to be back at its first state.
TEST_F(KaxRegistryTest, MakesTheRegisteredIdsWithTheirProperties) {
  (void)A(0);
  // These nine are checkable without belonging to a group. The loop over the groups adds the rest.
  QSet<int> checkable = {29, 30, 31, 32, 65, 67, 197, 198, 199};
  // Both the order of the groups and the order of the ids inside each are compared, and they are
  // not numeric: 138 follows 134, and 175 comes before 174.
  const std::vector<QList<int>> groups = {
      {84, 85, 86, 87, 88, 89, 90, 91, 96, 97, 98},
      QList<int>{134, 138, 135, 136, 137, 166, 139, 140, 167, 168, 141,
                 142, 169, 143, 170, 171, 172, 173, 176, 177, 175, 174} +
          KaxRegistryIds(144, 165, {178}),
      {209, 210, 211},
      {212, 213, 214},
      KaxRegistryIds(217, 222),
  };
  // Direct children come in the order they were added to the registry, which is what lets made[g]
  // be compared with groups[g].
  const QList<ActionGroup*> made = Registry()->findChildren<ActionGroup*>(Qt::FindDirectChildrenOnly);
  // Stops the test on a mismatch, because the loop indexes `made` with the positions of `groups`.
  ASSERT_EQ(made.size(), int(groups.size()));
  for (std::size_t g = 0; g < groups.size(); ++g) {
    QList<QAction*> expected;
    for (int id : groups[g]) {
      expected.append(A(id));
      checkable.insert(id);
    }
    EXPECT_EQ(made[int(g)]->GetActions(), expected) << "group " << g;
  }

  for (int id = 0; id <= 271; ++id) {
    const bool registered = !kKaxRegistryUnregistered.contains(id);
    EXPECT_EQ(ActionManager::IsRegisteredId(id), registered) << id;
    // Asked before A(id) is called, so the answer for an unregistered id cannot be a result of
    // fetching it here.
    EXPECT_EQ(Registry()->HasAction(id), registered) << id;
    Action* action = A(id);
    ASSERT_NE(action, nullptr) << id;
    EXPECT_EQ(action->isCheckable(), checkable.contains(id)) << id;
    // Id 11 is the single action without a mode manager; even the actions returned for
    // unregistered ids are expected to have one.
    EXPECT_EQ(action->GetModeManager(), id == 11 ? nullptr : &modes_) << id;
    EXPECT_EQ(action->shortcut(), id == 69 ? QKeySequence(QStringLiteral("Ctrl+Alt+W")) : QKeySequence())
        << id;
  }
  // Of the four ids 29 to 32, 30 is the one that starts out checked.
  EXPECT_TRUE(A(30)->isChecked());
  for (int id : {29, 31, 32}) EXPECT_FALSE(A(id)->isChecked()) << id;

  // Entry i is the text of id 144 + i: "For Comment" at 5 belongs to 149 and "Void" at 11 to 155.
  // The texts are compared letter by letter, and "Confidential" stands for two ids, 146 and 162.
  const char* stamps[] = {"Approved",
                          "Completed",
                          "Confidential",
                          "Draft",
                          "Final",
                          "For Comment",
                          "For Public Release",
                          "Information Only",
                          "Not Approved",
                          "Not For Public Release",
                          "Preliminary Results",
                          "Void",
                          "Rejected",
                          "Accepted",
                          "Inital Here",
                          "Sign Here",
                          "Witness",
                          "Aproved",
                          "Confidential",
                          "Received",
                          "Reviewed",
                          "Revised"};
  for (int i = 0; i < 22; ++i) EXPECT_EQ(A(144 + i)->text(), QString::fromLatin1(stamps[i])) << 144 + i;
  EXPECT_EQ(A(178)->text(), QStringLiteral("Stamp"));

  // The menu bar makes its toggles checkable itself.
  {
    // Building the bar changes the shared actions in the registry, not copies of them, so the
    // expected set is widened only now. The block ends the bar's life before the actions are
    // deleted below.
    MenuBar bar(nullptr);
    for (int id : {21, 22, 23, 37, 38, 45, 48, 63}) checkable.insert(id);
    for (int id = 0; id <= 270; ++id)
      if (ActionManager::IsRegisteredId(id)) {
        EXPECT_EQ(A(id)->isCheckable(), checkable.contains(id)) << id;
      }
  }

  // After DeleteAllActions every id is made anew, with the same properties.
  Action* before = A(30);
  // Both changes move an action away from its first state, so the checks after the deletion can
  // tell a newly made action from one that was kept.
  A(30)->setChecked(false);
  A(22)->setCheckable(true);
  Registry()->DeleteAllActions();
  // Deleting does not refill the registry; it stays empty until the next fetch.
  EXPECT_FALSE(Registry()->HasAction(30));
  (void)A(0);
  EXPECT_TRUE(Registry()->HasAction(30));
  EXPECT_FALSE(Registry()->HasAction(46));
  EXPECT_NE(A(30), before);
  EXPECT_TRUE(A(30)->isChecked());
  // Id 22 was made checkable twice, by the menu bar and by hand, and neither may survive the
  // deletion.
  EXPECT_FALSE(A(22)->isCheckable());
  EXPECT_EQ(A(161)->text(), QStringLiteral("Aproved"));
}

TEST_F(KaxRegistryTest, TranslatesTheEditToggleAndTheStampsButForComment) {
  KaxRegistryTranslator translator;
  ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  // The actions are thrown away after the translator is installed, so that those fetched below get
  // their texts while it is active.
  Registry()->DeleteAllActions();
  // Context 4 has an E in the text row of id 67 and context 6 a C, so the two calls bring out both
  // texts of the toggle.
  Enter(4);
  EXPECT_EQ(A(67)->text(), QStringLiteral("[To Edit]"));
  Enter(6);
  EXPECT_EQ(A(67)->text(), QStringLiteral("[To Conversion]"));
  EXPECT_EQ(A(144)->text(), QStringLiteral("[Approved]"));
  // The one stamp text that comes back without brackets although the translator is active.
  EXPECT_EQ(A(149)->text(), QStringLiteral("For Comment"));
  EXPECT_EQ(A(178)->text(), QStringLiteral("[Stamp]"));
  QCoreApplication::removeTranslator(&translator);
}

// Every grouped action in every context, through the mode manager. A dash is checked both
// ways: the property is set, the context entered from another one, and the property found as
// it was set.
TEST_F(KaxRegistryTest, RuleTableGivesTheResultingStateOfEveryContext) {
  (void)A(0);
  const KaxRegistryCells cells = KaxRegistryCellMap();
  // Ids up to 270 that are registered; the gaps have no expected state and are left out.
  QList<int> all;
  for (int id = 0; id <= 270; ++id)
    if (ActionManager::IsRegisteredId(id)) all.append(id);
  // Every registered id is either in a row or in no group.
  const QList<int> ungrouped = KaxRegistryUngrouped();
  // The inequality of the two flags works as an exclusive or: exactly one of "has a cell that is
  // not a dash" and "listed as ungrouped" must hold.
  for (int id : all) {
    bool inRow = false;
    for (const char* property : {"enabled", "checked", "text"})
      for (int c = 0; c < kKaxRegistryContextCount; ++c)
        inRow |= KaxRegistryCell(cells, id, property, c) != QChar('-');
    EXPECT_NE(inRow, ungrouped.contains(id)) << id;
  }
  const QList<ActionGroup*> groups = Registry()->findChildren<ActionGroup*>(Qt::FindDirectChildrenOnly);
  // Null for an action outside every group; the code below treats such an action as free to be
  // checked on its own.
  const auto groupOf = [&](QAction* action) -> ActionGroup* {
    for (ActionGroup* group : groups)
      if (group->GetActions().contains(action)) return group;
    return nullptr;
  };

  for (int c = 0; c < kKaxRegistryContextCount; ++c) {
    SCOPED_TRACE(kKaxRegistryContexts[c].name);
    // The context entered first must differ from c, so that entering c is a real change. Convert
    // serves for all but itself, which is entered from NoDoc.
    const int other = c == 4 ? 0 : 4;
    // A single pass could not tell "left alone" from "set to that same value". With true and then
    // false, a rule that touches a dash property fails in one of the passes.
    for (bool value : {true, false}) {
      // Comes before the preparation, since entering a context applies its own rules and would
      // overwrite the values set below.
      Enter(other);
      // Groups that already have their checked action for this pass, either through the context
      // itself or through an action checked in the loop below.
      QSet<ActionGroup*> groupsSet;
      // A group with an action the context checks would uncheck the one set here.
      for (int id : all)
        if (KaxRegistryCell(cells, id, "checked", c) == QChar('y')) groupsSet.insert(groupOf(A(id)));
      for (int id : all) {
        Action* action = A(id);
        // Qt's own setEnabled puts the value in place directly. The registry's SetEnabled asks the
        // mode rules first and could refuse it, as the end of this test shows.
        if (KaxRegistryCell(cells, id, "enabled", c) == QChar('-')) action->setEnabled(value);
        if (action->isCheckable() && KaxRegistryCell(cells, id, "checked", c) == QChar('-')) {
          ActionGroup* group = groupOf(action);
          // Unchecking, or checking outside a group, affects no other action. In a group just the
          // first untouched member is checked, because checking a second would uncheck the first.
          if (!value || !group)
            action->setChecked(value);
          else if (!groupsSet.contains(group)) {
            groupsSet.insert(group);
            action->setChecked(true);
          }
        }
      }
      const QString text = value ? QStringLiteral("one") : QStringLiteral("two");
      // "one" and "two" differ from both real texts, so a text that was left alone cannot be
      // mistaken for one that a rule set.
      A(67)->setText(text);
      std::map<int, bool> checkedBefore;
      // Read back after all the preparation, since in the groups most members stay unchecked even
      // in the pass for true. A dash is compared with this real state instead of `value`.
      for (int id : all) checkedBefore[id] = A(id)->isChecked();

      Enter(c);
      for (int id : all) {
        Action* action = A(id);
        QChar enabled = KaxRegistryCell(cells, id, "enabled", c);
        // Entering conversion updates the conversion actions after their rule: without a
        // view there is no selection.
        if (c == 4 && QList<int>{71, 72, 73, 76}.contains(id)) enabled = QChar('0');
        EXPECT_EQ(action->isEnabled(), enabled == QChar('-') ? value : enabled == QChar('1')) << id;
        const QChar checked = KaxRegistryCell(cells, id, "checked", c);
        if (action->isCheckable()) {
          EXPECT_EQ(action->isChecked(), checked == QChar('-') ? checkedBefore[id] : checked == QChar('y'))
              << id;
        }
      }
      const QChar textCell = KaxRegistryCell(cells, 67, "text", c);
      EXPECT_EQ(A(67)->text(), textCell == QChar('-')   ? text
                               : textCell == QChar('E') ? QStringLiteral("To Edit")
                                                        : QStringLiteral("To Conversion"));
    }

    // The actions in no group obey every request.
    for (int id : ungrouped) {
      Action* action = A(id);
      // Requests go through SetEnabled, the path that the mode rules can refuse, and must succeed
      // in both directions in each of the twelve contexts.
      action->SetEnabled(false);
      EXPECT_FALSE(action->isEnabled()) << id;
      action->SetEnabled(true);
      EXPECT_TRUE(action->isEnabled()) << id;
      QSignalSpy triggered(action, &QAction::triggered);
      action->TriggerAction();
      EXPECT_EQ(triggered.count(), 1) << id;
      // Triggering toggles a checkable action; this takes the toggle back so that the next context
      // starts from the same state.
      if (action->isCheckable()) action->setChecked(false);
    }
  }

  // Turning the page is refused in conversion, turning the view is not.
  Enter(4);
  // Id 69 has a 0 in column 4 and id 39 a 1. The same request is therefore dropped for the first
  // and carried out for the second.
  A(69)->SetEnabled(true);
  EXPECT_FALSE(A(69)->isEnabled());
  A(39)->SetEnabled(true);
  EXPECT_TRUE(A(39)->isEnabled());
}

// Checks and unchecks single tool actions and compares the tool numbers the registry announces, in
// order. Checking gives the action's own number, while unchecking may announce a further one.
TEST_F(KaxRegistryTest, ToolMappersAnnounceTheChosenTool) {
  struct Step {
    int id;
    const char* moves;  // + check, - uncheck, c forget what was announced so far
    // The first argument of each signal still in the spy when the moves are done, oldest first.
    QList<int> announced;
  };
  // Checking 140 announces 7 and unchecking it 42. For 176 the announcement of the check is
  // forgotten first, which leaves the uncheck, and that announces nothing; checking 174 is silent
  // too.
  const Step annotationSteps[] = {
      {134, "+", {1}},  {173, "+", {40}}, {140, "+-", {7, 42}}, {177, "+", {43}},
      {175, "+", {44}}, {176, "+c-", {}}, {174, "+", {}},
  };
  const Step spreadsheetSteps[] = {{84, "+", {0}}, {96, "+", {9}}, {89, "+-", {3, 10}}};
  const auto run = [&](const Step& step, QSignalSpy& spy, const QList<int>& group) {
    // Each step starts with no tool chosen. Unchecking may itself announce something, so the spy
    // is cleared only afterwards.
    for (int id : group) A(id)->setChecked(false);
    spy.clear();
    for (const char* move = step.moves; *move; ++move) {
      if (*move == 'c') spy.clear();
      if (*move == '+' || *move == '-') A(step.id)->setChecked(*move == '+');
    }
    QList<int> got;
    for (const QList<QVariant>& arguments : std::as_const(spy)) got.append(arguments.at(0).toInt());
    EXPECT_EQ(got, step.announced) << step.id << " " << step.moves;
  };

  QSignalSpy annotations(Registry(), &ActionManager::AnnotationToolChanged);
  for (const Step& step : annotationSteps) run(step, annotations, KaxRegistryIds(134, 178));
  QSignalSpy spreadsheet(Registry(), &ActionManager::CustomExcelToolChanged);
  for (const Step& step : spreadsheetSteps) run(step, spreadsheet, KaxRegistryIds(84, 91, {96, 97, 98}));
  // The last annotation step left this spy empty and it stayed connected during the spreadsheet
  // steps, so a count of 0 shows that the two mappers do not reach into each other.
  EXPECT_EQ(annotations.count(), 0);
}

// The registry with the main controller and two tabs: a one-page file (A) and the five pages
// of pages.pdf (B).
class KaxRegistryViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    controller_ = StartActiveMainController(&answer_);
    ASSERT_NE(controller_, nullptr);
    window_ = controller_->GetMainWindow();
    controller_->OnOpenFilesRequested(
        {KaxOpenQPath(KaxOpenFixture("layout-none.pdf")), KaxOpenQPath(KaxOpenFixture("pages.pdf"))});
    // Opening goes on in the event loop, so the tabs and their views appear some time after the
    // request; nothing below may run before both views exist.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Tabs()->count() == 2 && Tabs()->GetDocView(0) && Tabs()->GetDocView(1); }, 60000));
    for (int i = 0; i < 2; ++i) {
      // The tabs are told apart by page count, not position, so the test does not depend on which
      // file finished first.
      MainDocView* view = Tabs()->GetDocView(i);
      (view->GetPageCount() == 1 ? a_ : b_) = view;
    }
    ASSERT_TRUE(a_ && b_);
  }
  void TearDown() override {
    // The option belongs to a process-wide object and one test changes it; the reset keeps later
    // cases independent.
    OptionsFrontend::Instance().SetConversionMSWordFormat(0);
    // The window can be missing when SetUp stopped early, or gone already; the QPointer is null in
    // both cases.
    if (window_) window_->close();
    delete controller_;
    // Objects handed to deleteLater are destroyed now instead of at some later event loop, so they
    // are gone before the actions they may be connected to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ActionManager::Instance()->DeleteAllActions();
  }

  MainTabWidget* Tabs() const { return window_->GetMainTabWidget(); }
  static Action* A(int id) { return ActionManager::Instance()->GetAction(id); }
  // Makes the view's tab current and checks that both the controller and the registry followed. A
  // failed assertion leaves only this helper; the calling test goes on.
  void Show(MainDocView* view) {
    Tabs()->setCurrentIndex(Tabs()->indexOf(view));
    ASSERT_EQ(controller_->GetCurrentView(), view);
    ASSERT_EQ(ActionManager::Instance()->GetCurrentView(), view);
  }
  static QList<bool> Navigation() {
    // In the order 24 to 27 the first two lead back and the last two forward: page 1 of 5 gives
    // off, off, on, on, and a middle page gives four times on.
    QList<bool> states;
    for (int id : {24, 25, 26, 27}) states.append(A(id)->isEnabled());
    return states;
  }
  void SetMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
    controller_->GetModeManager()->SetMode(mode, subMode);
  }

  MainController* controller_ = nullptr;
  QPointer<MainWindow> window_;
  QStringList answer_;
  MainDocView* a_ = nullptr;
  MainDocView* b_ = nullptr;
};

TEST_F(KaxRegistryViewTest, NavigationFollowsTheCurrentPage) {
  Show(a_);
  EXPECT_EQ(Navigation(), QList<bool>({false, false, false, false}));
  Show(b_);
  ASSERT_EQ(b_->GetCurrentPageNo(), 1u);
  EXPECT_EQ(Navigation(), QList<bool>({false, false, true, true}));
  b_->GoToPage(5, true);
  // The page number changes after GoToPage has returned, so each move is awaited before the
  // actions are read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return b_->GetCurrentPageNo() == 5; }, 10000));
  EXPECT_EQ(Navigation(), QList<bool>({true, true, false, false}));
  b_->GoToPage(3, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return b_->GetCurrentPageNo() == 3; }, 10000));
  EXPECT_EQ(Navigation(), QList<bool>({true, true, true, true}));
}

// Showing A and then B makes the registry swap views. Each action is then triggered once, and B
// must react while A stays as it was, which shows that A's connections were removed and not just
// joined by B's.
TEST_F(KaxRegistryViewTest, MovedActionsReachTheNewViewOnly) {
  Show(a_);
  Show(b_);
  A(16)->trigger();
  EXPECT_TRUE(b_->GetDocument()->HasConversionSelection());
  EXPECT_FALSE(a_->GetDocument()->HasConversionSelection());

  // Id 26 goes from page 1 to 2 and 25 back to 1. Each move is awaited, as the second starts from
  // the page the first one reached.
  A(26)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return b_->GetCurrentPageNo() == 2; }, 10000));
  A(25)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return b_->GetCurrentPageNo() == 1; }, 10000));
  A(39)->trigger();
  EXPECT_EQ(b_->GetViewRotation(), 90);
  EXPECT_EQ(a_->GetViewRotation(), 0);

  A(68)->trigger();
  // A view without the dialog counts as not shown, so this also works for a view whose search was
  // never opened.
  const auto searchShown = [](MainDocView* view) {
    auto* dialog = view->findChild<SearchTextDialog*>();
    return dialog && dialog->isVisible();
  };
  EXPECT_TRUE(searchShown(b_));
  EXPECT_FALSE(searchShown(a_));

  {
    // The conversion asks where to save: cancelled here, only the call matters.
    AnswerModal cancel([](QWidget* modal) { return qobject_cast<QFileDialog*>(modal) != nullptr; },
                       [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // The trigger blocks in the file dialog until it is closed, so the helper that cancels it has
    // to exist beforehand.
    A(95)->trigger();
  }
  A(84)->setChecked(true);
  // The log holds both calls in order: the conversion was recorded although its dialog was
  // cancelled, and checking 84 added the tool.
  EXPECT_EQ(b_->GetCECDocController()->GetCallLog(), QStringList({"ConvertToExcel", "SetTool"}));
  EXPECT_EQ(b_->GetCECDocController()->GetTool(), CEC::DrawTable);
  EXPECT_TRUE(a_->GetCECDocController()->GetCallLog().isEmpty());
  A(84)->setChecked(false);

  A(65)->setChecked(true);
  EXPECT_TRUE(b_->GetConversionSelectionController()->IsAreaSelection());
  EXPECT_FALSE(a_->GetConversionSelectionController()->IsAreaSelection());
  // The check mark of 65 takes on the state of the view being shown. Following A unchecks it, and
  // that must not travel back and end the area selection in B.
  Show(a_);
  EXPECT_FALSE(A(65)->isChecked());
  EXPECT_TRUE(b_->GetConversionSelectionController()->IsAreaSelection());
  Show(b_);
  EXPECT_TRUE(A(65)->isChecked());

  // Deselect All and Deselect Last follow the current document only.
  emit b_->GetDocument()->CanDeselectLastChanged(false);
  EXPECT_FALSE(A(18)->isEnabled());
  EXPECT_FALSE(A(19)->isEnabled());
  // The value sent by A is the opposite of the current state, so a connection left over from A
  // would switch 19 on and be noticed.
  emit a_->GetDocument()->CanDeselectLastChanged(true);
  EXPECT_FALSE(A(19)->isEnabled());
  emit b_->GetDocument()->CanDeselectLastChanged(true);
  EXPECT_TRUE(A(18)->isEnabled());
  EXPECT_TRUE(A(19)->isEnabled());
}

TEST_F(KaxRegistryViewTest, ConversionActionsFollowTheSelectionOnEnteringConversion) {
  Show(b_);
  ASSERT_EQ(controller_->GetModeManager()->GetMode(), DocumentModeConversion);
  // No selection: the snapshot sub-mode's rule enables the actions and nothing updates them.
  SetMode(DocumentModeConversion, DocumentSubModeSnapshot);
  EXPECT_TRUE(A(71)->isEnabled());
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  for (int id : {71, 72, 73, 76}) EXPECT_FALSE(A(id)->isEnabled()) << id;

  b_->GetDocument()->SelectAll();
  // The format is set before the mode changes because the actions are updated on entering the
  // conversion sub-mode. Going through the snapshot sub-mode makes each round a real entry; with
  // format 2 action 72 stays off, with 1 it is on.
  for (int format : {2, 1}) {
    OptionsFrontend::Instance().SetConversionMSWordFormat(format);
    SetMode(DocumentModeConversion, DocumentSubModeSnapshot);
    SetMode(DocumentModeConversion, DocumentSubModeConversion);
    for (int id : {71, 73, 76}) EXPECT_TRUE(A(id)->isEnabled()) << id << " format " << format;
    EXPECT_EQ(A(72)->isEnabled(), format != 2) << format;
  }
}

TEST_F(KaxRegistryViewTest, NoViewKeepsTheStateAndReachesNothing) {
  Show(b_);
  b_->GoToPage(3, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return b_->GetCurrentPageNo() == 3; }, 10000));
  // Swaps B out with nothing in its place: the old connections go and no new ones are made.
  ActionManager::Instance()->SwapDocument(b_, nullptr);
  EXPECT_EQ(ActionManager::Instance()->GetCurrentView(), nullptr);
  // The state of page 3 stays, as without a view nothing updates the actions.
  EXPECT_EQ(Navigation(), QList<bool>({true, true, true, true}));

  for (int id :
       {16, 17, 18, 19, 24, 25, 26, 27, 39, 40, 68, 20, 95, 92, 94, 99, 100, 101, 102, 93, 106, 105}) {
    // Enabled by hand first, so that a disabled action cannot be the reason why nothing reaches
    // the views.
    A(id)->setEnabled(true);
    A(id)->trigger();
  }
  A(65)->toggle();
  A(84)->setChecked(true);
  A(84)->setChecked(false);
  for (MainDocView* view : {a_, b_}) {
    EXPECT_FALSE(view->GetDocument()->HasConversionSelection());
    EXPECT_EQ(view->GetViewRotation(), 0);
    EXPECT_FALSE(view->GetConversionSelectionController()->IsAreaSelection());
    EXPECT_TRUE(view->GetCECDocController()->GetCallLog().isEmpty());
    EXPECT_EQ(view->findChild<SearchTextDialog*>(), nullptr);
  }
  // Page moves arrive through the event loop, so a stray one gets time to show up before the page
  // numbers are compared.
  QTest::qWait(50);
  EXPECT_EQ(b_->GetCurrentPageNo(), 3u);
  EXPECT_EQ(a_->GetCurrentPageNo(), 1u);
}

}  // namespace Velmora::Kax::Testing
