// Actions under their mode rules, and the mode-aware widgets driven with real mouse events:
// image buttons and their pictures, buttons bound to actions, the action group, the dock and
// the percentage label.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "Kax/Conversion/progressbar.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Widgets/actiongroup.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/basicshowhidepanelwidget.h"
#include "Kax/Widgets/dockwidget.h"
#include "Kax/Widgets/label.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Widgets/progressbarlabel.h"
#include "Kax/Widgets/pushbutton.h"
#include "Kax/Widgets/statusbar.h"
#include "Kax/filesystem.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"

namespace Velmora::Kax::Testing {

namespace {

// The rule table that sets `property` to `value` in the mode manager's first mode.
ModeRuleTable WidgetsRule(const char* property, const char* value) {
  ModeRuleTable table;
  // The rule matches only this pair of mode and sub-mode. Tests that never call SetMode depend on
  // a new ModeManager standing in read-only mode; if it started elsewhere, their rules would have
  // no effect.
  ModeObjectItem::AddRule(table, DocumentModeReadOnly, DocumentSubModeReadOnly, property, value);
  return table;
}

// Asking for "off" or "on" comes in two forms because the two setters answer a rule differently:
// under a "false" rule SetEnabled(true) still emits Enabled(false), while SetDisabled(false) emits
// nothing.
enum class WidgetsActionOp { EnableTrue, EnableFalse, DisableTrue, DisableFalse, Trigger };

TEST(KaxActionTest, RequestsUnderTheModeRule) {
  const struct {
    const char* name;
    const char* rule;  // the value of "enabled" in the current mode; null for no rule
    // When false, the action gets a null manager. Those rows still set a "false" rule, to show
    // that without a manager it has no say: SetEnabled(true) leaves the action enabled and emits
    // true.
    bool manager;
    WidgetsActionOp op;
    bool enabled;
    // The values are the outcome, not the request: SetEnabled(true) under a "false" rule is
    // expected to report false. An empty list means the signal must not fire at all.
    std::vector<bool> emitted;  // Enabled(bool) in order
    int triggered;
  } cases[] = {
      {"false vetoes SetEnabled", "false", true, WidgetsActionOp::EnableTrue, false, {false}, 0},
      {"false ignores SetDisabled", "false", true, WidgetsActionOp::DisableFalse, false, {}, 0},
      {"false vetoes TriggerAction", "false", true, WidgetsActionOp::Trigger, false, {}, 0},
      {"true does not force on", "true", true, WidgetsActionOp::EnableFalse, false, {false}, 0},
      {"true lets SetDisabled act", "true", true, WidgetsActionOp::DisableTrue, false, {false}, 0},
      {"true lets TriggerAction act", "true", true, WidgetsActionOp::Trigger, true, {}, 1},
      {"SetEnabled emits without a change", nullptr, true, WidgetsActionOp::EnableTrue, true, {true}, 0},
      {"no manager: SetEnabled", "false", false, WidgetsActionOp::EnableTrue, true, {true}, 0},
      {"no manager: SetDisabled", "false", false, WidgetsActionOp::DisableTrue, false, {false}, 0},
      {"no manager: SetDisabled(false)", "false", false, WidgetsActionOp::DisableFalse, true, {true}, 0},
      {"no manager: TriggerAction", "false", false, WidgetsActionOp::Trigger, true, {}, 1},
  };
  // Manager and action are built anew for each row, so neither the enabled state nor the checked
  // state carries over from the row before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModeManager manager;
    Action action(c.manager ? &manager : nullptr);
    action.setCheckable(true);
    if (c.rule) action.SetRules(WidgetsRule("enabled", c.rule));
    // Both spies start after SetRules, so a signal caused by applying the rule itself is not
    // counted; only the request made in the switch is.
    QSignalSpy enabled(&action, &Action::Enabled);
    QSignalSpy triggered(&action, &QAction::triggered);
    switch (c.op) {
      case WidgetsActionOp::EnableTrue:
        action.SetEnabled(true);
        break;
      case WidgetsActionOp::EnableFalse:
        action.SetEnabled(false);
        break;
      case WidgetsActionOp::DisableTrue:
        action.SetDisabled(true);
        break;
      case WidgetsActionOp::DisableFalse:
        action.SetDisabled(false);
        break;
      case WidgetsActionOp::Trigger:
        action.TriggerAction();
        break;
    }
    EXPECT_EQ(action.isEnabled(), c.enabled);
    std::vector<bool> emitted;
    // The signal's argument is compared rather than just the number of signals, since a vetoed
    // enable and a granted one both emit once.
    for (const auto& arguments : enabled) emitted.push_back(arguments.at(0).toBool());
    EXPECT_EQ(emitted, c.emitted);
    EXPECT_EQ(triggered.count(), c.triggered);
    // A trigger toggles the checkable action; a vetoed one leaves it unchecked.
    EXPECT_EQ(action.isChecked(), c.triggered == 1);
  }
}

// The order matters to listeners: whoever hears that the action was checked must still find it
// enabled, even though the same mode change disables it.
TEST(KaxActionTest, ModeChangesApplyCheckedBeforeEnabledAndKeepStateWithoutARule) {
  ModeManager manager;
  Action action(&manager);
  action.setCheckable(true);
  action.setText(QStringLiteral("Before"));
  ModeRuleTable table;
  ModeObjectItem::AddRule(table, DocumentModeConversion, DocumentSubModeConversion, "checked", "true");
  ModeObjectItem::AddRule(table, DocumentModeConversion, DocumentSubModeConversion, "enabled", "false");
  // The manager is still in its first mode here and the table speaks only of conversion mode, so
  // the action keeps its state until SetMode is called below.
  action.SetRules(table);
  // Stays empty if the action is never toggled, which keeps "not toggled" apart from "toggled
  // while already disabled".
  std::optional<bool> enabledWhenChecked;
  // Toggled fires in the middle of the mode change, so the slot sees the state between the two
  // rules. Were "enabled" applied first, it would record false.
  QObject::connect(&action, &QAction::toggled, [&](bool) { enabledWhenChecked = action.isEnabled(); });
  QSignalSpy told(&action, &Action::InteractionModeChanged);

  manager.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_TRUE(action.isChecked());
  EXPECT_FALSE(action.isEnabled());
  // Stops the test before the optional is dereferenced on the next line, should the toggle never
  // have come.
  ASSERT_TRUE(enabledWhenChecked.has_value());
  EXPECT_TRUE(*enabledWhenChecked);
  EXPECT_EQ(told.count(), 1);

  // A pair without a rule changes nothing and is still told.
  manager.SetMode(DocumentModeConversion, DocumentSubModeSnapshot);
  // Checked and disabled are what the previous pair left behind. They are not reset to defaults
  // when the new pair has nothing to say about them.
  EXPECT_TRUE(action.isChecked());
  EXPECT_FALSE(action.isEnabled());
  EXPECT_EQ(action.text(), QStringLiteral("Before"));
  EXPECT_EQ(told.count(), 2);

  // An action without a manager is never told.
  Action loose(nullptr);
  QSignalSpy looseTold(&loose, &Action::InteractionModeChanged);
  // The manager is in the snapshot sub-mode at this point, so this is a real change of mode and
  // the silence of the loose action means something.
  manager.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_EQ(looseTold.count(), 0);
}

// A folder of one-colour pictures for the image buttons.
class KaxPixmapButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  // Returns the full path, which the tests hand to a button as its normal picture; the variants
  // are written beside it under suffixed names. The save is checked with EXPECT because a gtest
  // ASSERT cannot be used in a function that returns a value.
  QString Write(const QString& name, const QColor& colour, QSize size = QSize(20, 20)) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QDir(folder_.path()).filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }
  // The colour in the middle of what the button draws.
  static QColor Shown(QWidget* button) {
    // grab() renders the widget at once, without waiting for a paint event, so a state can be read
    // straight after the event that caused it. The pictures are of one colour, so one pixel away
    // from the edges is enough.
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

  QTemporaryDir folder_;
};

// Only the normal path is given to the button; it finds the others by putting a suffix before the
// extension, as in b.png and b_down.png. Each file has its own colour, so a mixed-up variant
// shows.
TEST_F(KaxPixmapButtonTest, LoadsTheVariantsAndFallsBackToTheNormalFile) {
  const QString path = Write(QStringLiteral("b.png"), Qt::red);
  Write(QStringLiteral("b_down.png"), Qt::green);
  Write(QStringLiteral("b_hover.png"), Qt::blue);
  Write(QStringLiteral("b_disabled.png"), Qt::gray);
  Write(QStringLiteral("b_focus.png"), Qt::yellow);
  PixmapButton button(path, nullptr);
  EXPECT_EQ(button.GetNormalPixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(button.GetDownPixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(button.GetHoverPixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(button.GetDisabledPixmap().toImage().pixelColor(0, 0), QColor(Qt::gray));
  EXPECT_EQ(button.GetFocusPixmap().toImage().pixelColor(0, 0), QColor(Qt::yellow));
  // The property is looked up by its name at run time, so renaming it still compiles and fails
  // only when this runs.
  EXPECT_EQ(button.property("m_hoverPixmap").value<QPixmap>().toImage().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(button.sizeHint(), QSize(20, 20));
  EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);

  // No c.png exists, only c_normal.png, so the normal picture has to come from the second name.
  // The down picture has no such substitute and stays null.
  Write(QStringLiteral("c_normal.png"), Qt::cyan);
  PixmapButton fallback(QDir(folder_.path()).filePath(QStringLiteral("c.png")), nullptr);
  EXPECT_EQ(fallback.GetNormalPixmap().toImage().pixelColor(0, 0), QColor(Qt::cyan));
  EXPECT_TRUE(fallback.GetDownPixmap().isNull());

  // Created before the button, so that the text read afterwards includes what the constructor
  // logs.
  KaxLogWatch log;
  PixmapButton missing(QDir(folder_.path()).filePath(QStringLiteral("none.png")), nullptr);
  EXPECT_TRUE(missing.GetNormalPixmap().isNull());
  // The log text is examined only if the watch has a log to read; the null picture above is
  // checked in either case.
  if (log.Found()) {
    const std::string text = log.NewText();
    EXPECT_NE(text.find("Pixmap button has fail to find"), std::string::npos) << text;
    // The message names the last file tried: none.png was asked for, then none_normal.png was
    // looked for and not found either.
    EXPECT_NE(text.find("none_normal.png"), std::string::npos) << text;
  }
}

TEST_F(KaxPixmapButtonTest, DrawsThePictureOfItsStateUnderTheMouse) {
  const QString path = Write(QStringLiteral("b.png"), Qt::red);
  Write(QStringLiteral("b_down.png"), Qt::green);
  Write(QStringLiteral("b_hover.png"), Qt::blue);
  Write(QStringLiteral("b_disabled.png"), Qt::gray);
  QWidget window;
  window.resize(200, 100);
  auto* button = new PixmapButton(path, nullptr, &window);
  // The button covers x 50 to 69 and y 40 to 59 of the window, which leaves the window's point (5,
  // 5) clear of it.
  button->move(50, 40);
  button->resize(20, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint inside(10, 10);
  const QPoint outside(5, 5);  // of the window, away from the button

  // Moves the pointer away first, so the red reading does not depend on where an earlier test left
  // the mouse.
  QTest::mouseMove(&window, outside);
  EXPECT_EQ(Shown(button), QColor(Qt::red));
  QTest::mouseMove(button, inside);
  // Entering and leaving may reach the button only after the event loop has run, so hover changes
  // are polled for up to two seconds. Presses and releases are delivered directly and read at
  // once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(button) == QColor(Qt::blue); }, 2000));
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(Shown(button), QColor(Qt::green));
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, inside);
  // The pointer is still over the button after the release, so the hover picture returns and not
  // the normal one.
  EXPECT_EQ(Shown(button), QColor(Qt::blue));
  QTest::mouseMove(&window, outside);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(button) == QColor(Qt::red); }, 2000));

  // Checked: down while the mouse is away, hover while it is over the button.
  button->setCheckable(true);
  button->setChecked(true);
  EXPECT_EQ(Shown(button), QColor(Qt::green));
  QTest::mouseMove(button, inside);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(button) == QColor(Qt::blue); }, 2000));
  // At this moment the button is checked and hovered as well; the disabled picture wins over both.
  button->setEnabled(false);
  EXPECT_EQ(Shown(button), QColor(Qt::gray));

  // Without a normal picture only the text is drawn.
  auto* textOnly = new PixmapButton(QString(), QStringLiteral("MMMM"), nullptr, &window);
  textOnly->resize(60, 20);
  // The window was shown before this child was made, so the child is still hidden. grab() renders
  // it all the same.
  const QImage image = textOnly->grab().toImage();
  // The bottom right corner is taken as background, which holds as long as the text does not reach
  // it. Glyph shapes depend on the font, so the test only asks that some pixels differ from it.
  const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
  int marked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      EXPECT_NE(colour, QColor(Qt::red));
      if (colour != background) ++marked;
    }
  EXPECT_GT(marked, 0);
}

TEST(KaxActionButtonTest, ButtonsFollowTheirActionAndTriggerIt) {
  QWidget window;
  window.resize(200, 120);
  // Being declared after the window, the actions are destroyed before it, so the buttons outlive
  // the action they are bound to and must cope with its end.
  Action checkable(nullptr);
  checkable.setCheckable(true);
  // Set before any button exists, so the buttons have to read the action's state when they are
  // constructed; no signal will tell them.
  checkable.setChecked(true);
  Action plain(nullptr);
  auto* pixmapButton = new ActionPixmapButton(&checkable, QString(), QStringLiteral("Check"), &window);
  auto* pushButton = new ActionPushButton(&plain, &window);
  auto* checkButton = new ActionPushButton(&checkable, &window);
  pushButton->setText(QStringLiteral("Push"));
  // A text-only image button asks for no height: it is placed by hand.
  pixmapButton->setGeometry(0, 0, 60, 20);
  pushButton->setGeometry(0, 30, 80, 30);
  checkButton->setGeometry(0, 70, 80, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_TRUE(pixmapButton->isCheckable());
  EXPECT_TRUE(pixmapButton->isChecked());
  EXPECT_TRUE(checkButton->isChecked());
  EXPECT_FALSE(pushButton->isCheckable());
  EXPECT_TRUE(pixmapButton->actions().contains(&checkable));

  // Later changes of the action reach the buttons.
  checkable.setChecked(false);
  // Two buttons share this action, and both must follow it, not just the one made first.
  EXPECT_FALSE(pixmapButton->isChecked());
  EXPECT_FALSE(checkButton->isChecked());
  checkable.SetEnabled(false);
  EXPECT_FALSE(pixmapButton->isEnabled());
  EXPECT_FALSE(checkButton->isEnabled());
  checkable.SetEnabled(true);
  EXPECT_TRUE(pixmapButton->isEnabled());
  EXPECT_TRUE(checkButton->isEnabled());

  // Clicking toggles a checkable action and triggers a plain one.
  QTest::mouseClick(pixmapButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // The click travels from the button to the action and from there to the other button, so the
  // second check proves that the state is kept in the action.
  EXPECT_TRUE(checkable.isChecked());
  EXPECT_TRUE(checkButton->isChecked());
  QTest::mouseClick(checkButton, Qt::LeftButton);
  EXPECT_FALSE(checkable.isChecked());
  EXPECT_FALSE(pixmapButton->isChecked());
  QSignalSpy triggered(&plain, &QAction::triggered);
  QTest::mouseClick(pushButton, Qt::LeftButton);
  EXPECT_EQ(triggered.count(), 1);

  // The image button takes over a change of the action's checkable state.
  Action later(nullptr);
  // Built while the action is not yet checkable, so the later change can reach the button only
  // through the action's change signal.
  auto* follower = new ActionPixmapButton(&later, QString(), &window);
  EXPECT_FALSE(follower->isCheckable());
  later.setCheckable(true);
  EXPECT_TRUE(follower->isCheckable());
  later.setChecked(true);
  EXPECT_TRUE(follower->isChecked());
}

TEST(KaxActionButtonTest, RulesKeepButtonsDisabled) {
  ModeManager manager;
  Action action(&manager);
  action.SetRules(WidgetsRule("enabled", "false"));
  ActionPushButton bound(&action);
  EXPECT_FALSE(bound.isEnabled());
  // Asking the button is no way around the rule on its action: the request is refused and the
  // button stays disabled.
  bound.SetEnabled(true);
  EXPECT_FALSE(bound.isEnabled());

  PushButton own(&manager);
  own.SetRules(WidgetsRule("enabled", "false"));
  EXPECT_FALSE(own.isEnabled());
  // Plain setEnabled bypasses the rule and puts the button in a known enabled state. Only from
  // there can the next call show that SetEnabled(false) is ignored too.
  own.setEnabled(true);
  // The rule makes SetEnabled change nothing, either way.
  own.SetEnabled(false);
  EXPECT_TRUE(own.isEnabled());

  PushButton loose(nullptr);
  loose.SetEnabled(false);
  EXPECT_FALSE(loose.isEnabled());

  // The bound button follows its action's rule on a mode change.
  ModeRuleTable table;
  ModeObjectItem::AddRule(table, DocumentModeConversion, DocumentSubModeConversion, "text", "Converting");
  action.SetRules(table);
  // Watches the button's own signal, not the action's: the button must pass the mode change on
  // exactly once.
  QSignalSpy told(&bound, &PushButton::InteractionModeChanged);
  manager.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_EQ(bound.text(), QStringLiteral("Converting"));
  EXPECT_EQ(told.count(), 1);
}

// Exclusive checking must still allow no action to be checked, so a checked action can be switched
// off without another taking its place.
TEST(KaxActionGroupTest, OneCheckedAtATimeAndOnlyCheckableActions) {
  ActionGroup group;
  QAction first;
  QAction second;
  first.setCheckable(true);
  second.setCheckable(true);
  group.AddAction(&first);
  group.AddAction(&second);
  first.setChecked(true);
  second.setChecked(true);
  EXPECT_FALSE(first.isChecked());
  EXPECT_TRUE(second.isChecked());
  // Unchecking leaves none checked.
  second.setChecked(false);
  first.setChecked(true);
  EXPECT_TRUE(first.isChecked());
  EXPECT_FALSE(second.isChecked());

  QAction plain;
  // The log message identifies the refused action by its object name.
  plain.setObjectName(QStringLiteral("plainAction"));
  KaxLogWatch log;
  group.AddAction(&plain);
  EXPECT_EQ(group.GetActions().size(), 2);
  if (log.Found()) {
    const std::string text = log.NewText();
    const std::string line = "Tried to group uncheckable action: plainAction";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and the last occurrence being at the same place means the line was logged exactly
    // once.
    EXPECT_EQ(text.find(line), text.rfind(line));
  }
}

TEST(KaxDockWidgetTest, HiddenUnderItsRuleAndTellsBeforeClosingAndALabelFollowsItsRules) {
  ModeManager manager;
  QWidget window;
  auto* dock = new DockWidget(&manager, &window);
  EXPECT_EQ(dock->objectName(), QStringLiteral("DockWidget"));
  // A child widget counts as visible only when its window is shown, so the window comes first;
  // otherwise the check after SetVisible(true) would fail.
  window.show();
  dock->SetVisible(true);
  EXPECT_TRUE(dock->isVisible());
  // One entry per signal, holding the visibility at that moment. Comparing with a single true
  // checks both that the signal came once and that it came before the dock was hidden.
  std::vector<bool> visibleWhenTold;
  QObject::connect(dock, &DockWidget::DockAboutToClose,
                   [&] { visibleWhenTold.push_back(dock->isVisible()); });
  dock->close();
  EXPECT_EQ(visibleWhenTold, std::vector<bool>({true}));
  EXPECT_FALSE(dock->isVisible());

  dock->SetRules(WidgetsRule("visible", "false"));
  // The dock is hidden already from being closed; what is tested is that the rule refuses to show
  // it again.
  dock->SetVisible(true);
  EXPECT_FALSE(dock->isVisible());

  // A label follows its own rules and tells of the change.
  Label label(QStringLiteral("Ready"), &manager);
  ModeRuleTable table;
  ModeObjectItem::AddRule(table, DocumentModeConversion, DocumentSubModeConversion, "text", "Converting");
  label.SetRules(table);
  QSignalSpy told(&label, &Label::InteractionModeChanged);
  manager.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_EQ(label.text(), QStringLiteral("Converting"));
  EXPECT_EQ(told.count(), 1);
}

// The percentage is the value's distance from the minimum over the width of the range: for -100 to
// 100 at 0 that is 100 of 200, so 50%; for 1 to 5 at 1 it is 0 of 4, so 0%. The row with
// 2147483647 would overflow if multiplied by 100 in 32-bit arithmetic.
TEST(KaxProgressBarLabelTest, ShowsThePercentageOfItsRange) {
  const struct {
    int minimum;
    int maximum;
    int value;
    const char* shown;
  } cases[] = {
      {0, 0, 50, "7%"},  // an empty range keeps what was shown
      {0, 200, 50, "25%"},   {1, 5, 5, "100%"}, {1, 5, 1, "0%"}, {0, 2147483647, 2147483647, "100%"},
      {-100, 100, 0, "50%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ProgressBarLabel label;
    // Seven is a figure no other row yields, so seeing "7%" after the empty range proves the old
    // text was kept and not recomputed.
    label.SetInitialValue(7);
    label.SetRange(c.minimum, c.maximum);
    label.SetValue(c.value);
    EXPECT_EQ(label.text(), QString(c.shown));
  }
  ProgressBar bar;
  bar.SetPrefix(QStringLiteral("Page "));
  bar.setRange(0, 4);
  bar.setValue(1);
  // One of four steps gives 25%, placed after the prefix. The text is composed although the bar
  // itself is set not to draw it.
  EXPECT_EQ(bar.text(), QStringLiteral("Page 25%"));
  EXPECT_FALSE(bar.isTextVisible());
}

TEST(KaxStatusBarTest, InnerWidgetCoversTheBarAndHoldsWhatIsAdded) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new StatusBar(&window);
  layout->addWidget(bar);
  auto* footer = new QWidget;
  // The footer is created without a parent; adding it makes the bar's inner widget its parent,
  // which then also deletes it.
  bar->AddWidget(footer);
  window.resize(300, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(bar->height(), 34);
  EXPECT_FALSE(bar->isSizeGripEnabled());
  EXPECT_EQ(footer->parentWidget(), bar->GetInnerWidget());
  EXPECT_EQ(bar->GetInnerWidget()->size(), bar->size());
}

TEST(KaxShowHidePanelTest, ButtonSideDecidesTheOrder) {
  for (const int side : {1, 2}) {
    SCOPED_TRACE(side);
    BasicShowHidePanelWidget panel(QStringLiteral("Pages"), QString(), side);
    panel.resize(200, 35);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.height(), 35);
    EXPECT_EQ(panel.GetButton()->width(), 30);
    EXPECT_EQ(panel.GetNameLabel()->objectName(), QStringLiteral("ShowHidePanelNameLabel"));
    // Comparing the two conditions covers both directions: side 1 needs the button left of the
    // name, side 2 needs it not to be.
    EXPECT_EQ(panel.GetButton()->x() < panel.GetNameLabel()->x(), side == 1);
  }
}

TEST(KaxOpenRecorderTest, RecordsWhatGoesToTheDesktopAndPutsItBack) {
  int earlier = 0;
  // The lambda refers to a local counter, so it must be uninstalled before the test returns; the
  // last line does that by restoring the previous opener.
  const ExternalOpener previous = SetExternalOpener([&](const QUrl&, const QString&) {
    ++earlier;
    return true;
  });
  {
    // The inner scope ends the recorder's life before the second half, since its destructor is
    // what puts the earlier opener back.
    OpenRecorder recorder;
    const QString file = QDir::temp().filePath(QStringLiteral("recorded.pdf"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(OpenFileExternally(file));
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("https://example.org/help"))));
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:someone@example.org"))));
    QFile::remove(file);
    // Both routes, OpenFileExternally and QDesktopServices, end in the same list, in the order of
    // the calls. The size is asserted because the entries are then read by index.
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_EQ(recorder.urls.at(0), QUrl::fromLocalFile(file));
    EXPECT_EQ(recorder.urls.at(1), QUrl(QStringLiteral("https://example.org/help")));
    EXPECT_EQ(recorder.urls.at(2).scheme(), QStringLiteral("mailto"));
  }
  // The opener set before the recorder is back.
  const QString file = QDir::temp().filePath(QStringLiteral("after.pdf"));
  QFile(file).open(QIODevice::WriteOnly);
  EXPECT_TRUE(OpenFileExternally(file));
  QFile::remove(file);
  // Exactly one call: the file opened after the recorder was gone. A higher count would mean that
  // something opened during the recording had leaked through to the earlier opener.
  EXPECT_EQ(earlier, 1);
  SetExternalOpener(previous);
}

}  // namespace

}  // namespace Velmora::Kax::Testing
