/*
 * Ties a mode-aware item to its manager and looks up what its rule table holds for a mode pair.
 * AddRule spreads masks into single-pair entries, SetRules stores the table and replays the
 * current pair through OnModeChanged, and ApplyModeProperties writes one looked-up map onto an
 * object. The base OnModeChanged does nothing, so acting on the rules is left to an override.
 */
#include "Kax/ModeManager/modeobjectitem.h"

#include <QObject>
#include <QVariant>

#include "Kax/ModeManager/modemanager.h"

namespace Velmora::Kax {

namespace {

// AddRule's loops stop after these bits; a higher enum value would be ignored until they are
// raised.
constexpr quint32 kHighestModeBit = DocumentModeBusy;
constexpr quint32 kHighestSubModeBit = DocumentSubModePrinting;

}  // namespace

ModeObjectItem::ModeObjectItem(ModeManager* manager) : modeManager_(manager) {
  if (modeManager_) modeManager_->RegisterItem(this);
}

ModeObjectItem::~ModeObjectItem() {
  if (modeManager_) modeManager_->UnregisterItem(this);
}

void ModeObjectItem::OnModeChanged(DocumentInteractionMode, DocumentInteractionSubMode) {}

void ModeObjectItem::SetRules(const ModeRuleTable& rules) {
  rules_ = rules;
  if (modeManager_) OnModeChanged(modeManager_->GetMode(), modeManager_->GetSubMode());
}

ModePropertyMap ModeObjectItem::GetRules(qint32 mode, qint32 subMode) const {
  return rules_.value(ModeRuleKey(mode, subMode));
}

bool ModeObjectItem::CurrentRuleSetsFalse(const QString& property) const {
  // A pair or property without an entry yields a null string, which differs from "false".
  if (!modeManager_) return false;
  return GetRules(modeManager_->GetMode(), modeManager_->GetSubMode()).value(property) ==
         QLatin1String("false");
}

void ModeObjectItem::AddRule(ModeRuleTable& table, quint32 modeMask, quint32 subModeMask, const QString& name,
                             const QString& value) {
  // Masks 6 and 96, for example, fill the four pairs (2, 32), (2, 64), (4, 32) and (4, 64).
  for (quint32 mode = 1; mode <= kHighestModeBit; mode <<= 1) {
    if (!(modeMask & mode)) continue;
    for (quint32 subMode = 1; subMode <= kHighestSubModeBit; subMode <<= 1) {
      if (!(subModeMask & subMode)) continue;
      table[ModeRuleKey(static_cast<qint32>(mode), static_cast<qint32>(subMode))][name] = value;
    }
  }
}

void ApplyModeProperties(QObject* object, const ModePropertyMap& properties) {
  for (auto it = properties.cbegin(); it != properties.cend(); ++it)
    object->setProperty(it.key().toUtf8().constData(), QVariant(it.value()));
}

}  // namespace Velmora::Kax
