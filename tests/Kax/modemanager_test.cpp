// The interaction mode manager with recording items, and the mode-aware items: rule tables
// built with AddRule and applied to a real action and a real widget.
#include "Kax/ModeManager/modemanager.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/ModeManager/moderules.h"
#include "Kax/Widgets/actionmanager.h"

namespace Velmora::Kax::Testing {

namespace {

DocumentInteractionMode ModeTestMode(int value) { return static_cast<DocumentInteractionMode>(value); }
DocumentInteractionSubMode ModeTestSub(int value) { return static_cast<DocumentInteractionSubMode>(value); }

// Writes "name mode/subMode" for every mode change it is told of.
class ModeTestItem : public ModeObjectItem {
 public:
  ModeTestItem(ModeManager* manager, QString name, QStringList* log)
      : ModeObjectItem(manager), name_(name), log_(log) {}
  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override {
    log_->append(QStringLiteral("%1 %2/%3").arg(name_).arg(int(mode)).arg(int(subMode)));
    if (onTold) onTold();
  }
  std::function<void()> onTold;

 private:
  QString name_;
  QStringList* log_;
};

// A checkable push button that follows its rules as the application's widgets do.
class ModeTestButton : public QPushButton, public ModeObjectItem {
 public:
  ModeTestButton(ModeManager* manager, QWidget* parent) : QPushButton(parent), ModeObjectItem(manager) {
    setCheckable(true);
  }
  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override {
    ApplyModeProperties(this, GetRules(mode, subMode));
    ++told;
  }
  int told = 0;
};

TEST(ModeManager, SetModeTellsTheItemsOnlyWhenTheSubModeRuleAllows) {
  const struct {
    int startMode, startSub;  // set first, then the log is cleared
    int mode, sub;
    bool told;
  } cases[] = {
      {2, 2, 2, 2, false},          // the same pair again
      {2, 2, 4, 2, false},          // conversion sub-mode outside the conversion mode
      {4, 2, 2, 2, true},           // ... and back
      {2, 2, 16, 16384, false},     // printing: no rule
      {16, 16384, 16, 8192, true},  // busy
      {2, 2, 1, 2048, true},       {2, 2, 8, 4096, true},
      {2, 2, 8, 2048, true},  // the no-document sub-mode rule always allows
      {2, 2, 2, 1, true},          {2, 2, 4, 32, true},
      {2, 2, 2, 32, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startMode << "/" << c.startSub << " -> " << c.mode << "/" << c.sub);
    ModeManager manager;
    QStringList log;
    ModeTestItem a(&manager, "a", &log), b(&manager, "b", &log), c3(&manager, "c", &log);
    manager.SetMode(ModeTestMode(c.startMode), ModeTestSub(c.startSub));
    log.clear();
    manager.SetMode(ModeTestMode(c.mode), ModeTestSub(c.sub));
    EXPECT_EQ(manager.GetMode(), c.mode);
    EXPECT_EQ(manager.GetSubMode(), c.sub);
    const QString pair = QStringLiteral("%1/%2").arg(c.mode).arg(c.sub);
    // Told in registration order.
    const QStringList expected = c.told ? QStringList{"a " + pair, "b " + pair, "c " + pair} : QStringList{};
    EXPECT_EQ(log, expected);
  }
}

TEST(ModeManager, StartsReadOnlyAndKeepsOneEntryPerItem) {
  ModeManager manager;
  EXPECT_EQ(manager.GetMode(), DocumentModeReadOnly);
  EXPECT_EQ(manager.GetSubMode(), DocumentSubModeReadOnly);
  QStringList log;
  ModeTestItem a(&manager, "a", &log);
  EXPECT_FALSE(manager.RegisterItem(&a));
  EXPECT_EQ(manager.GetItems().size(), 1);
  ModeTestItem stranger(nullptr, "x", &log);
  EXPECT_FALSE(manager.UnregisterItem(&stranger));
  EXPECT_EQ(manager.GetItems().size(), 1);
  {
    ModeTestItem b(&manager, "b", &log);
    EXPECT_EQ(manager.GetItems().size(), 2);
  }
  // An item is registered for exactly its lifetime.
  EXPECT_EQ(manager.GetItems(), QVector<ModeObjectItem*>{&a});
  EXPECT_EQ(manager.CreateSubModeRule(DocumentSubModePrinting), nullptr);
}

TEST(ModeManager, ItemsMadeOrDestroyedWhileTheItemsAreToldDoNotChangeThatRound) {
  ModeManager manager;
  QStringList log;
  auto first = std::make_unique<ModeTestItem>(&manager, "first", &log);
  auto second = std::make_unique<ModeTestItem>(&manager, "second", &log);
  auto third = std::make_unique<ModeTestItem>(&manager, "third", &log);
  std::unique_ptr<ModeTestItem> late;
  // The first item makes a new one and destroys the third: the new one waits for the next
  // round, and the destroyed one is not called any more.
  first->onTold = [&] {
    if (!late) late = std::make_unique<ModeTestItem>(&manager, "late", &log);
    third.reset();
  };
  manager.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_EQ(log, (QStringList{"first 2/2", "second 2/2"}));
  log.clear();
  manager.SetMode(DocumentModeNoDocument, DocumentSubModeNoDocument);
  EXPECT_EQ(log, (QStringList{"first 1/2048", "second 1/2048", "late 1/2048"}));
}

TEST(ModeObjectItem, AddRuleEntersEveryPairOfTheMasks) {
  ModeRuleTable table;
  ModeObjectItem::AddRule(table, 6, 2, "enabled", "false");
  EXPECT_EQ(table.keys(), (QList<ModeRuleKey>{{2, 2}, {4, 2}}));

  ModeRuleTable high;
  // Mode bits above 16 and sub-mode bits above 16384 are ignored; 16384 itself counts.
  ModeObjectItem::AddRule(high, 1 | 32 | 64, 16384 | 32768, "visible", "true");
  EXPECT_EQ(high.keys(), (QList<ModeRuleKey>{{1, 16384}}));

  // A later rule overrides an earlier one for the pairs it covers, and only those.
  ModeRuleTable layered;
  ModeObjectItem::AddRule(layered, 2, 1 | 2, "enabled", "true");
  ModeObjectItem::AddRule(layered, 2, 2, "enabled", "false");
  ModeObjectItem::AddRule(layered, 2, 2, "text", "To Edit");
  EXPECT_EQ(layered.value({2, 1}), (ModePropertyMap{{"enabled", "true"}}));
  EXPECT_EQ(layered.value({2, 2}), (ModePropertyMap{{"enabled", "false"}, {"text", "To Edit"}}));

  ModeObjectItem item(nullptr);
  item.SetRules(layered);
  EXPECT_EQ(item.GetRules(2, 2), layered.value({2, 2}));
  EXPECT_TRUE(item.GetRules(4, 2).isEmpty());
}

TEST(ModeObjectItem, RulesSetTheBooleanAndTextPropertiesOfAnActionAndAWidget) {
  ModeManager manager;
  QWidget window;
  auto* button = new ModeTestButton(&manager, &window);
  Action action(&manager);
  action.setCheckable(true);
  ModeRuleTable table;
  for (const char* name : {"enabled", "checked", "visible"}) {
    ModeObjectItem::AddRule(table, 2, 2, name, "false");
    ModeObjectItem::AddRule(table, 2, 1, name, "true");
  }
  ModeObjectItem::AddRule(table, 2, 2, "text", "To Edit");
  ModeObjectItem::AddRule(table, 2, 1, "text", "To Conversion");
  button->SetRules(table);
  action.SetRules(table);
  window.show();
  QSignalSpy actionTold(&action, &Action::InteractionModeChanged);

  manager.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(button->isChecked());
  EXPECT_TRUE(button->isHidden());
  EXPECT_EQ(button->text(), "To Edit");
  EXPECT_FALSE(action.isEnabled());
  EXPECT_FALSE(action.isChecked());
  EXPECT_FALSE(action.isVisible());
  EXPECT_EQ(action.text(), "To Edit");
  // The rule keeps the action disabled whatever is asked.
  action.SetEnabled(true);
  EXPECT_FALSE(action.isEnabled());

  manager.SetMode(DocumentModeConversion, DocumentSubModeSnapshot);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(button->isChecked());
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), "To Conversion");
  EXPECT_TRUE(action.isEnabled());
  EXPECT_TRUE(action.isChecked());
  EXPECT_TRUE(action.isVisible());
  EXPECT_EQ(action.text(), "To Conversion");
  ASSERT_EQ(actionTold.count(), 2);
  EXPECT_EQ(actionTold.at(1).at(1).value<DocumentInteractionSubMode>(), DocumentSubModeSnapshot);

  // A pair without rules leaves everything as it was.
  manager.SetMode(DocumentModeNoDocument, DocumentSubModeNoDocument);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), "To Conversion");
  EXPECT_TRUE(action.isChecked());
  EXPECT_EQ(action.text(), "To Conversion");
}

TEST(ModeObjectItem, SetRulesAppliesTheCurrentModeOnlyWithAManager) {
  ModeRuleTable table;
  ModeObjectItem::AddRule(table, 8, 4096, "enabled", "false");

  ModeManager manager;
  // Without a manager the table is kept and nothing is applied.
  QWidget window;
  auto* loose = new ModeTestButton(nullptr, &window);
  loose->SetRules(table);
  EXPECT_EQ(loose->GetRuleTable(), table);
  EXPECT_EQ(loose->told, 0);
  EXPECT_TRUE(loose->isEnabled());

  // With one, at once for the current mode (read-only from the start), and again when the
  // same table comes back.
  auto* held = new ModeTestButton(&manager, &window);
  held->SetRules(table);
  EXPECT_EQ(held->told, 1);
  EXPECT_FALSE(held->isEnabled());
  held->setEnabled(true);
  held->SetRules(held->GetRuleTable());
  EXPECT_EQ(held->told, 2);
  EXPECT_FALSE(held->isEnabled());
}

}  // namespace

}  // namespace Velmora::Kax::Testing
