// Undo and redo steps of the store. A step lists the objects first touched while it was
// the newest one, each with what happened to it, and keeps in swap files of its own the
// states those objects had then (only for objects with unsaved changes: for the others the
// file holds that state). The file structure keeps a parallel step for the object numbers
// handed out and given back, driven by the same calls.
#include <algorithm>

#include "pdf/cos/document.h"
#include "pdf/snapshotsynchronizer.h"
#include "pdf/typed/document.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kTakeSnapshot = "Velmora::Mosk::Sarn::Document::TakeSnapshot";
constexpr const char* kBackupObject = "Velmora::Mosk::Sarn::Document::BackupObject";
constexpr const char* kGetUndoSteps = "Velmora::Mosk::Sarn::Document::GetUndoSteps";
constexpr const char* kGetRedoSteps = "Velmora::Mosk::Sarn::Document::GetRedoSteps";
constexpr const char* kUndo = "Velmora::Mosk::Sarn::Document::Undo";
constexpr const char* kDocumentUndoRedo = "Velmora::Mosk::Sarn::Document::Redo";

}  // namespace

void Document::SaveState(const Memory::ObjRep& rep, UndoStep& step) {
  const auto number = static_cast<std::uint64_t>(rep.objNum);
  if (rep.object != nullptr) {
    step.states.WriteIndirectObject(number, rep.genNum, rep.object->SaveSerialize());
  } else if (rep.modified && swap_.HasIndirectObject(number, rep.genNum)) {
    step.states.TransferObject(swap_, number, rep.genNum);
  }
}

void Document::DropState(Memory::ObjRep& rep) {
  const auto number = static_cast<std::uint64_t>(rep.objNum);
  if (rep.object != nullptr) {
    rep.Unload();
  } else if (rep.modified && swap_.HasIndirectObject(number, rep.genNum)) {
    swap_.DeleteIndirectObject(number, rep.genNum);
  }
  rep.modified = false;
}

bool Document::RestoreState(Memory::ObjRep& rep, const UndoStep& step) {
  const auto number = static_cast<std::uint64_t>(rep.objNum);
  if (!step.states.HasIndirectObject(number, rep.genNum)) return false;
  swap_.TransferObject(step.states, number, rep.genNum);
  rep.modified = true;
  return true;
}

std::uint32_t Document::TakeSnapshot() {
  if (undoDepth_ == 0) return 0;
  if (fileStructure_->TakeSnapshot() == 0) throw Error(ERR_INCONSISTENCY, kTakeSnapshot, __LINE__);
  redoSteps_.clear();
  if (undoSteps_.size() >= undoDepth_) undoSteps_.erase(undoSteps_.begin());
  auto step = std::make_unique<UndoStep>();
  step->handler = savingSecurityHandler_;
  undoSteps_.push_back(std::move(step));
  return static_cast<std::uint32_t>(undoSteps_.size());
}

void Document::BackupObject(Memory::ObjRep& rep, BackupAction action) {
  if (rep.objNum == 0) throw Error(ERR_WRONG_PARAM, kBackupObject, __LINE__);
  changedAt_[rep.objNum] = ++changeStamp_;
  adopted_.erase(rep.objNum);
  if (undoDepth_ == 0 || undoSteps_.empty()) return;

  if (synchronizer_ != nullptr) {
    synchronizer_->ClearSnapshots();
  } else {
    ClearRedoSteps();
  }

  UndoStep& step = *undoSteps_.back();
  const auto found = std::find_if(step.entries.begin(), step.entries.end(), [&](const UndoEntry& e) {
    return e.number == rep.objNum && e.generation == rep.genNum;
  });
  if (found != step.entries.end()) {
    const BackupAction previous = found->action;
    if (previous == BackupAction::Deleted || action == BackupAction::Added) {
      throw Error(ERR_MM_INCONSISTENCY, kBackupObject, __LINE__, rep.objNum);
    }
    if (action == BackupAction::Deleted) {
      if (previous == BackupAction::Added) {
        // Added and deleted within the step: nothing to undo. A state saved for it is
        // not possible (added objects save none), so only the entry goes.
        step.entries.erase(found);
      } else {
        found->action = BackupAction::Deleted;
      }
    }
    return;
  }

  step.entries.push_back(UndoEntry{rep.objNum, rep.genNum, action});
  if (action != BackupAction::Added && rep.modified) {
    try {
      SaveState(rep, step);
    } catch (...) {
      step.entries.pop_back();
      RethrowAsError(kBackupObject, __LINE__);
    }
  }
}

std::uint32_t Document::Undo(bool keepRedo) {
  if (undoDepth_ == 0 || undoSteps_.empty()) return 0;
  ++changeStamp_;
  fileStructure_->Undo(keepRedo);
  if (keepRedo) {
    // The redo step is in its list before any object changes, so that the counts of the
    // store and of the file structure stay in step even when an object fails below.
    redoSteps_.push_back(std::make_unique<UndoStep>());
  }
  UndoStep* redo = keepRedo ? redoSteps_.back().get() : nullptr;
  UndoStep& undo = *undoSteps_.back();

  for (const UndoEntry& entry : undo.entries) {
    changedAt_[entry.number] = changeStamp_;
    if (redo) redo->entries.push_back(entry);
    Memory::ObjRep* rep = Find(entry.number, entry.generation);
    if (rep == nullptr) throw Error(ERR_MM_INCONSISTENCY, kUndo, __LINE__, entry.number);
    switch (entry.action) {
      case BackupAction::Added:
      case BackupAction::Modified:
        if (redo) SaveState(*rep, *redo);
        DropState(*rep);
        if (entry.action == BackupAction::Modified) RestoreState(*rep, undo);
        break;
      case BackupAction::Deleted:
        rep->modified = false;
        RestoreState(*rep, undo);
        break;
    }
  }
  if (redo) redo->handler = savingSecurityHandler_;
  savingSecurityHandler_ = undo.handler;
  undoSteps_.pop_back();
  return static_cast<std::uint32_t>(undoSteps_.size());
}

std::uint32_t Document::Redo() {
  if (undoDepth_ == 0 || redoSteps_.empty()) return 0;
  ++changeStamp_;
  fileStructure_->Redo();
  undoSteps_.push_back(std::make_unique<UndoStep>());
  UndoStep& undo = *undoSteps_.back();
  UndoStep& redo = *redoSteps_.back();

  for (const UndoEntry& entry : redo.entries) {
    changedAt_[entry.number] = changeStamp_;
    undo.entries.push_back(entry);
    Memory::ObjRep* rep = Find(entry.number, entry.generation);
    if (rep == nullptr) throw Error(ERR_MM_INCONSISTENCY, kDocumentUndoRedo, __LINE__, entry.number);
    switch (entry.action) {
      case BackupAction::Deleted:
      case BackupAction::Modified:
        if (rep->modified) SaveState(*rep, undo);
        DropState(*rep);
        if (entry.action == BackupAction::Modified) RestoreState(*rep, redo);
        break;
      case BackupAction::Added:
        RestoreState(*rep, redo);
        break;
    }
  }
  undo.handler = savingSecurityHandler_;
  savingSecurityHandler_ = redo.handler;
  redoSteps_.pop_back();
  return static_cast<std::uint32_t>(redoSteps_.size());
}

std::vector<std::int64_t> Document::GetObjectsChangedSince(std::uint64_t stamp) const {
  std::vector<std::int64_t> changed;
  for (const auto& [number, at] : changedAt_)
    if (at > stamp) changed.push_back(number);
  return changed;
}

std::uint32_t Document::GetUndoSteps() const {
  if (!fileStructure_ || fileStructure_->GetUndoStepCount() != undoSteps_.size()) {
    throw Error(ERR_INCONSISTENCY, kGetUndoSteps, __LINE__);
  }
  return static_cast<std::uint32_t>(undoSteps_.size());
}

std::uint32_t Document::GetRedoSteps() const {
  if (!fileStructure_ || fileStructure_->GetRedoStepCount() != redoSteps_.size()) {
    throw Error(ERR_INCONSISTENCY, kGetRedoSteps, __LINE__);
  }
  return static_cast<std::uint32_t>(redoSteps_.size());
}

void Document::ClearRedoSteps() {
  redoSteps_.clear();
  if (fileStructure_) fileStructure_->ClearRedoSteps();
}

void Document::ClearUndoSteps() {
  undoSteps_.clear();
  redoSteps_.clear();
  if (fileStructure_) {
    fileStructure_->ClearUndoSteps();
    fileStructure_->ClearRedoSteps();
  }
}

}  // namespace Velmora::Mosk::Sarn
