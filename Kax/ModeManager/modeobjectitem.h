#pragma once
// The mix-in base of every mode-aware action, widget and page item. The item registers with
// the mode manager for its lifetime and keeps a rule table: per pair of one mode and one
// sub-mode, the Qt properties ("enabled", "checked", "visible", "text") and the texts they
// take when the application enters that pair.
#include <QMap>
#include <QString>
#include <utility>

#include "Kax/ModeManager/documentinteraction.h"

class QObject;

namespace Velmora::Kax {

class ModeManager;

// (mode, sub-mode), each one value; ordered by mode, then sub-mode.
using ModeRuleKey = std::pair<qint32, qint32>;
// Property name to value text, applied in name order.
using ModePropertyMap = QMap<QString, QString>;
// Implicitly shared, so one table handed to many items costs a reference each.
using ModeRuleTable = QMap<ModeRuleKey, ModePropertyMap>;

class ModeObjectItem {
 public:
  // Registers with `manager` when it is not null.
  explicit ModeObjectItem(ModeManager* manager);
  virtual ~ModeObjectItem();
  ModeObjectItem(const ModeObjectItem&) = delete;
  ModeObjectItem& operator=(const ModeObjectItem&) = delete;

  // Told of every mode change the manager accepts, and by SetRules.
  virtual void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  // Takes the table and, with a manager, applies it at once for the current mode.
  virtual void SetRules(const ModeRuleTable& rules);

  // The properties stored under exactly (mode, subMode); empty when there are none.
  ModePropertyMap GetRules(qint32 mode, qint32 subMode) const;
  ModeRuleTable GetRuleTable() const { return rules_; }
  // The rule of the manager's current mode and sub-mode sets `property` to exactly "false".
  // Always false without a manager.
  bool CurrentRuleSetsFalse(const QString& property) const;
  ModeManager* GetModeManager() const { return modeManager_; }

  // Sets `name` to `value` under every pair of one mode bit (1 to 16) of `modeMask` and one
  // sub-mode bit (1 to 16384) of `subModeMask`, replacing an earlier value; other bits are
  // ignored.
  static void AddRule(ModeRuleTable& table, quint32 modeMask, quint32 subModeMask, const QString& name,
                      const QString& value);

 protected:
  ModeManager* modeManager_;
  ModeRuleTable rules_;

 private:
  // A manager that goes first leaves its items without one.
  friend class ModeManager;
};

// Sets each property of `properties` on `object`, in name order, from its text: Qt's property
// system turns "true" and "false" into a boolean property's value.
void ApplyModeProperties(QObject* object, const ModePropertyMap& properties);

}  // namespace Velmora::Kax
