/*
 * Holds the current mode pair and carries a change of it to the registered items. SetMode gets its
 * rules from the two Create functions, stores the pair between the two checks and then calls the
 * items from a copy of the list. Items join and leave through RegisterItem and UnregisterItem, and
 * a departure is also reported to the rounds still running. The manager keeps plain pointers and
 * never deletes an item.
 */
#include "Kax/ModeManager/modemanager.h"

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/ModeManager/moderules.h"

namespace Velmora::Kax {

ModeManager::ModeManager(QObject* parent) : QObject(parent) {}

ModeManager::~ModeManager() {
  // An item that outlives the manager finds a null pointer in its own destructor and so does not
  // call UnregisterItem on a dead object.
  for (ModeObjectItem* item : items_) item->modeManager_ = nullptr;
}

bool ModeManager::RegisterItem(ModeObjectItem* item) {
  // Null is refused here, so the loops over items_ can call through each pointer unchecked.
  if (!item || items_.contains(item)) return false;
  items_.append(item);
  return true;
}

bool ModeManager::UnregisterItem(ModeObjectItem* item) {
  const qsizetype at = items_.indexOf(item);
  if (at < 0) return false;
  items_.remove(at);
  // Rounds nest when an item sets the mode while it is told, and each round walks its own copy of
  // the list, so each one's set needs the item.
  for (QSet<ModeObjectItem*>* gone : roundsGone_) gone->insert(item);
  return true;
}

void ModeManager::SetMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  const std::shared_ptr<ModeRule> modeRule = CreateModeRule(mode);
  if (mode == mode_ && subMode == subMode_) return;
  if (!modeRule->IsAllowed()) return;
  mode_ = mode;
  subMode_ = subMode;
  // The sub-mode rules judge the mode just stored.
  const std::shared_ptr<ModeRule> subModeRule = CreateSubModeRule(subMode);
  // The pair stays stored after this return: SetMode(2, 32) leaves (2, 32) held although the
  // form-fields rule wants mode 4, and no item is told. Repeating the call then ends at the
  // equality test above.
  if (!subModeRule || !subModeRule->IsAllowed()) return;

  // Items made while the round runs are not told in it; items destroyed meanwhile are passed
  // over, as they can no longer be called.
  const QVector<ModeObjectItem*> round = items_;
  QSet<ModeObjectItem*> gone;
  roundsGone_.push_back(&gone);
  // Takes the pointer to the local set off the list on every way out, an exception included.
  // Rounds end in reverse order of their start, so the last entry is this round's own.
  struct RoundEnd {
    std::vector<QSet<ModeObjectItem*>*>& rounds;
    ~RoundEnd() { rounds.pop_back(); }
  } roundEnd{roundsGone_};
  const DocumentInteractionMode toldMode = mode_;
  const DocumentInteractionSubMode toldSubMode = subMode_;
  for (ModeObjectItem* item : round) {
    // Compares addresses only, so an item already destroyed is not touched.
    if (gone.contains(item)) continue;
    item->OnModeChanged(toldMode, toldSubMode);
  }
}

std::shared_ptr<ModeRule> ModeManager::CreateModeRule(DocumentInteractionMode mode) {
  switch (mode) {
    case DocumentModeNoDocument:
      return std::make_shared<NoDocumentModeRule>(this);
    case DocumentModeConversion:
      return std::make_shared<ConversionModeRule>(this);
    case DocumentModePdfEditing:
      return std::make_shared<PDFEditModeRule>(this);
    // Read-only, busy and unlisted values share this rule, so the result is never null and SetMode
    // can use it unchecked.
    default:
      return std::make_shared<ReadOnlyModeRule>(this);
  }
}

std::shared_ptr<ModeRule> ModeManager::CreateSubModeRule(DocumentInteractionSubMode subMode) {
  switch (subMode) {
    case DocumentSubModeSnapshot:
      return std::make_shared<SnapshotSubModeRule>(this);
    case DocumentSubModeConversion:
      return std::make_shared<ConversionSubModeRule>(this);
    case DocumentSubModeCustomSpreadsheet:
      return std::make_shared<CustomSpreadsheetConversionSubModeRule>(this);
    case DocumentSubModeFormFields:
      return std::make_shared<EditAcroFormsSubModeRule>(this);
    case DocumentSubModeAnnotations:
      return std::make_shared<EditAnnotationsSubModeRule>(this);
    case DocumentSubModePageContent:
      return std::make_shared<EditPageContentAndLayoutSubModeRule>(this);
    case DocumentSubModePageManipulation:
      return std::make_shared<PageManipulationSubModeRule>(this);
    case DocumentSubModeDocumentProperties:
      return std::make_shared<DocumentPropertiesSubModeRule>(this);
    case DocumentSubModeDocumentSecurity:
      return std::make_shared<DocumentSecuritySubModeRule>(this);
    case DocumentSubModeNoDocument:
      return std::make_shared<NoDocumentModeRule>(this);
    case DocumentSubModeReadOnly:
      return std::make_shared<ReadOnlySubModeRule>(this);
    case DocumentSubModeBusy:
      return std::make_shared<BusySubModeRule>(this);
    // Content editing (8), PDF editing (16) and printing (16384) end here.
    default:
      return nullptr;
  }
}

}  // namespace Velmora::Kax
