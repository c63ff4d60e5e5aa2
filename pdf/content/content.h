#pragma once
// The editable content of one page or one form XObject: its parsed operator list, a history
// of operator changes for undo and redo, and the writing of the list back into the document.
// The content editor and the content tokens change the list only through InsertOperator,
// ReplaceOperator, RemoveOperator, or a direct change of an operator preceded by
// BackupOperator(position, 1).
//
// Positions never go stale: an operator that disappears (the undo of an insertion, a
// removal) is replaced in place by an Operator_Null, which writes nothing.
//
// The document core caches one content per page or form and drives TakeSnapshot, Undo and
// Redo in step with the typed document. No lock is taken: callers serialise all use.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/memory.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk {
class SnapshotSynchronizer;
}

namespace Velmora::Mosk::Sarn {
class Document;
class Dictionary_Page;
class Dictionary_Resource;
class Stream;
class Stream_XObject_Form;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL {

class Content : public Memory::MemCountable {
 public:
  using OperatorList = Sarn::Content::Operators::OperatorList;
  using Position = OperatorList::iterator;

  // Backup kinds.
  static constexpr std::int32_t kNew = 0;
  static constexpr std::int32_t kChanged = 1;
  static constexpr std::int32_t kRemoved = 2;

  // Parses the page's Contents (one stream, or an array of streams joined with a space
  // before each) or the form's stream. `synchronizer` (the core) may be null; it is told to
  // drop every redo step of the document when a change is recorded. An empty handle is
  // ERR_WRONG_PARAM; parser errors pass through.
  Content(Sarn::Document* document, SnapshotSynchronizer* synchronizer, std::int32_t stepLimit,
          const Sarn::SwapablePtr<Sarn::Dictionary_Page>& page);
  Content(Sarn::Document* document, SnapshotSynchronizer* synchronizer, std::int32_t stepLimit,
          const Sarn::SwapablePtr<Sarn::Stream_XObject_Form>& form);
  // Saves pending changes; an error there is swallowed.
  virtual ~Content();
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;

  // Writes the operator list back when it was changed: a page gets a new content stream the
  // first time and that same stream on later saves (while the page still refers to it); a
  // form's own stream is rewritten. Clears the modified flag. Always drops the undo and
  // redo steps, as the typed document does when it saves, so that the two stay in step.
  void Save();

  // The resources in force: the form's, else the page's or its nearest ancestor's; null
  // when there are none.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> GetResources() const;

  // The content takes `op` and puts it before `position` (computing its CTM cache for
  // that place). A null operator, an Operator_Null or an Operator_Undocumented is
  // ERR_WRONG_PARAM and is deleted; so is `op` whenever the insertion fails.
  void InsertOperator(Position position, Sarn::Content::Operator* op);
  // The content takes `op`, deletes the operator at `position` and puts `op` there; `op`
  // takes over the old operator's CTM cache (the identity when it had none).
  void ReplaceOperator(Position position, Sarn::Content::Operator* op);
  // Removes the operator at `position`: it is recorded as removed and an Operator_Null
  // takes its place.
  void RemoveOperator(Position position);
  // Records the operator at `position` in the newest undo step before it changes. The end
  // position, an Operator_Null or Operator_Undocumented, or a kind other than 0 to 2 is
  // ERR_WRONG_PARAM; a second backup of a removed operator, or a backup as new of one
  // already recorded, in the same step is ERR_INCONSISTENCY. Nothing is recorded without
  // an undo step; a recorded change drops every redo step (through the synchronizer).
  void BackupOperator(Position position, std::int32_t kind);

  // Opens a new undo step (dropping the redo steps, and the oldest step at the limit); the
  // number of undo steps, 0 with undo off.
  std::int32_t TakeSnapshot();
  // Puts back what the newest undo step recorded; with `keepForRedo` the undone changes
  // become a redo step (an empty one when there is no undo step, so that the redo steps
  // stay lined up with the document's). The number of undo steps left (0 with undo off).
  // The core calls it only when the document itself had a step to undo.
  std::int32_t Undo(bool keepForRedo);
  // Applies the newest redo step again; the number of redo steps left, 0 with undo off.
  // ERR_OBJECT_NOT_FOUND when there is none (a content made after the undo has none: the
  // core skips it).
  std::int32_t Redo();
  // Drops the redo steps (the core calls it for every cached content).
  void ClearRedoSteps();
  // Forgets the unsaved changes and every step, so that nothing is written back: for a
  // content whose stream is being deleted from the document.
  void DropChanges();

  std::int32_t GetUndoSteps() const;
  std::int32_t GetRedoSteps() const;
  bool IsModified() const { return modified_; }
  // Counts the changes to the operator list: every BackupOperator (which each insertion,
  // replacement, removal and direct change passes), Undo and Redo. What is derived from the
  // whole list is kept while this count and the document's change stamp stay as they were.
  std::uint64_t GetChangeCount() const { return changeCount_; }
  std::uint64_t GetDocumentChangeStamp() const;
  // Where the content tokens keep what they derive from the whole list; the content only
  // holds it, so that it lives and dies with the list.
  std::shared_ptr<void>& GetTokenCache() const { return tokenCache_; }

  Sarn::Content::Operators& GetOperators() { return operators_; }
  const Sarn::Content::Operators& GetOperators() const { return operators_; }
  const Sarn::SwapablePtr<Sarn::Dictionary_Page>& GetPage() const { return page_; }
  const Sarn::SwapablePtr<Sarn::Stream_XObject_Form>& GetForm() const { return form_; }

 private:
  struct Backup;
  struct Step;

  Sarn::Document* document_ = nullptr;
  bool modified_ = false;
  std::uint64_t changeCount_ = 0;
  mutable std::shared_ptr<void> tokenCache_;
  std::int32_t stepLimit_ = 0;
  std::vector<std::unique_ptr<Step>> undoSteps_;
  std::vector<std::unique_ptr<Step>> redoSteps_;
  Sarn::SwapablePtr<Sarn::Dictionary_Page> page_;
  Sarn::SwapablePtr<Sarn::Stream_XObject_Form> form_;
  Sarn::Content::Operators operators_;
  SnapshotSynchronizer* synchronizer_ = nullptr;
  // The content stream the last save made for the page.
  Sarn::SwapablePtr<Sarn::Stream> savedStream_;
};

using ContentPtr = std::shared_ptr<Content>;

}  // namespace Velmora::Mosk::DAL
