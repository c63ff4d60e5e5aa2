#pragma once
// The one holder of the application's interaction mode and sub-mode. A change goes through
// SetMode, which asks the rule of the new mode and of the new sub-mode and then tells every
// registered mode-aware item, in the order in which they registered.
#include <QObject>
#include <QSet>
#include <QVector>
#include <memory>
#include <vector>

#include "Kax/ModeManager/documentinteraction.h"

namespace Velmora::Kax {

class ModeObjectItem;
class ModeRule;

class ModeManager : public QObject {
  Q_OBJECT

 public:
  explicit ModeManager(QObject* parent = nullptr);
  ~ModeManager() override;

  DocumentInteractionMode GetMode() const { return mode_; }
  DocumentInteractionSubMode GetSubMode() const { return subMode_; }

  // False when the item is registered already.
  bool RegisterItem(ModeObjectItem* item);
  // False when the item is not registered.
  bool UnregisterItem(ModeObjectItem* item);
  const QVector<ModeObjectItem*>& GetItems() const { return items_; }

  // Stores the pair when the mode rule allows it, and tells the items only when the sub-mode
  // has a rule that allows it under the stored mode. A refused or rule-less sub-mode (the
  // printing sub-mode 16384) therefore changes the values silently.
  void SetMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);

  std::shared_ptr<ModeRule> CreateModeRule(DocumentInteractionMode mode);
  // Null for a sub-mode without a rule.
  std::shared_ptr<ModeRule> CreateSubModeRule(DocumentInteractionSubMode subMode);

 private:
  QVector<ModeObjectItem*> items_;
  DocumentInteractionMode mode_ = DocumentModeReadOnly;
  DocumentInteractionSubMode subMode_ = DocumentSubModeReadOnly;
  // One entry per notification round in progress (an item may set the mode again while it is
  // told): the items unregistered since that round began, which it must no longer call.
  std::vector<QSet<ModeObjectItem*>*> roundsGone_;
};

}  // namespace Velmora::Kax
