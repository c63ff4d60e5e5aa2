#pragma once
// The typed-object store of one open PDF file. It knows every indirect object of the file
// by object number and generation, hands out the one representation through which typed
// handles reach each object, loads an object's untyped value on first use (from the swap
// store when its changed state was swapped out, else from the file), makes new objects
// indirect and deletes objects. When the counted memory grows beyond a threshold after a
// load, it unloads the least recently used unpinned objects, writing the changed ones into
// its swap store first.
//
// Topics live in separate files: document.cpp (construction, the object table, loading,
// adding and deleting), document_swap.cpp (unloading under memory pressure),
// document_save.cpp (saving) and document_undo.cpp (undo and redo steps).
//
// The object table keeps the file's in-use objects in cross-reference order, then every
// object met later in the order met; swapping re-sorts it and the order then stays.
// Look-ups go through a hash index on (number, generation), never a scan of the table.
//
// No lock: one thread at a time, under the document lock of the application.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/cos/pdfformat.h"
#include "pdf/cos/tempstore.h"
#include "pdf/error.h"
#include "pdf/io/inputstream.h"
#include "pdf/typed/objectstore.h"
#include "pdf/typed/objrepptr.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk {
class SnapshotSynchronizer;
}

namespace Velmora::Mosk::COS {
class Document;
class SecurityHandler;
}  // namespace Velmora::Mosk::COS

namespace Velmora::Mosk::Sarn {

class Document : public ObjectStore {
 public:
  // Above this many counted bytes, a load is followed by swapping (200 MiB).
  static constexpr std::uint64_t kDefaultSwapThreshold = 209'715'200;
  // Swapping keeps at least this many objects loaded.
  static constexpr std::uint32_t kMinKeptObjects = 20;

  // Opens the store over the PDF file in `stream`, leniently (damaged cross-reference
  // data is rebuilt). `securityHandler` opens an encrypted file; `synchronizer` (not
  // owned, may be null) is told when redo history is dropped; `undoDepth` bounds the undo
  // steps, 0 turning undo off. Nothing typed is loaded: the catalog and the document
  // information are only bound to their numbers. Errors of opening the file, of creating
  // the swap file and ERR_NOT_INITIALIZED before the typed layer's start-up propagate.
  Document(IO::InputStreamPtr stream, std::shared_ptr<COS::SecurityHandler> securityHandler,
           SnapshotSynchronizer* synchronizer, std::uint32_t undoDepth);
  // Unregisters the store and deletes every loaded typed object; the swap files go with
  // the swap store. Representations that handles elsewhere still hold survive, unloaded and
  // detached from the store: using them is ERR_MM_INCONSISTENCY, never a dangling access.
  ~Document() override;

  // ObjectStore.
  // ERR_WRONG_PARAM for number below 1 or generation 65535, ERR_PDF_STRUCTURE when the file
  // structure holds no such in-use object; read errors pass through, and the object stays
  // as it was. A value taken from the swap store leaves no record there.
  COS::ObjectPtr LoadCOSObject(std::int64_t objNum, std::uint16_t genNum, bool fromSwapStore) override;
  Memory::ObjRepPtr GetObjectPtr(const COS::ObjectPtr& reference) override;
  Error GetCOSObject(const COS::ObjectPtr& reference, COS::ObjectPtr& value) override;
  Error FetchHeader(const COS::ObjectPtr& reference, COS::ObjectPtr& value) override;
  void BackupObject(Memory::ObjRep& rep, BackupAction action) override;

  // The table entry of a known object, as a new counted reference; ERR_MM_INCONSISTENCY
  // when the store does not know it.
  Memory::ObjRepPtr GetObjectPtr(std::int64_t objNum, std::uint16_t genNum);

  // Makes the object behind the direct handle `pointer` an indirect object under a free
  // number; every copy of the handle then refers to it. ERR_WRONG_PARAM for an empty or
  // already indirect handle.
  void AddNewObject(const Memory::SwapablePtrBase& pointer);

  // Gives the direct object behind `pointer`, an element of the indirect object `holder` (a
  // page's annotation dictionary held in its Annots), a number of its own, so that handles
  // can address it and `holder` refers to it. Nothing of what the file says changes: the
  // step is not recorded for undo and does not count as a change (no change stamp), and the
  // next save writes the adopted object and `holder` only when it writes anything else.
  // ERR_WRONG_PARAM for an empty or indirect `pointer`, or a `holder` that is not a loaded
  // object of this store.
  void AdoptDirectObject(const Memory::SwapablePtrBase& pointer, const Memory::SwapablePtrBase& holder);
  // Whether the object `number` is changed only by adoption.
  bool IsAdoptedOnly(std::int64_t number) const { return adopted_.count(number) != 0; }

  // Deletes the indirect object `pointer` refers to: its cross-reference entry is freed,
  // its typed object or swap record dropped. ERR_WRONG_PARAM for an empty or direct
  // handle; ERR_OBJECT_NOT_FOUND (secondary code: the number) for an object the store does
  // not know, changing nothing.
  void DeleteObject(const Memory::SwapablePtrBase& pointer);

  // A copy of the file's format record; ERR_FILE_NOT_OPEN without a file structure.
  COS::PDFFormat GetFormat() const;

  // The catalog and the document information, bound to the trailer's Root and Info (empty
  // when the file names none). Use Cast<T>() for the typed class.
  const Memory::SwapablePtrBase& GetCatalogPtr() const noexcept { return catalog_; }
  const Memory::SwapablePtrBase& GetInfoPtr() const noexcept { return info_; }

  // Unloads some of the loaded, unpinned objects when more than kMinKeptObjects (and more
  // than the pinned ones) are loaded: half of the excess, least recently used first, and
  // among those swap-early kinds first, then unchanged ones, then the rest. Changed
  // objects are written into the swap store. Called after loads; public for tests.
  void SwapOptimal();

  // The counted total above which a load starts swapping. Tests lower it to make
  // swapping happen on small files.
  void SetSwapThreshold(std::uint64_t bytes) noexcept { swapThreshold_ = bytes; }
  std::uint64_t GetSwapThreshold() const noexcept { return swapThreshold_; }

  // ---- Saving (document_save.cpp) ----

  // Appends every changed object and a new cross-reference section to the document's own
  // stream. With a changed security handler for saving the whole file is rewritten
  // instead. Undo and redo steps are dropped once the save is complete (errors before
  // anything is written: ERR_NOT_INITIALIZED without a stream, ERR_FILE_READ_ONLY,
  // ERR_INCONSISTENCY without a file structure). A save that fails keeps them, and the
  // objects it wrote count as changed again; only when writing ended the file structure's
  // redo steps do the redo steps go.
  void Save();
  // Saves into `target` (its content is replaced) and makes it the document's stream.
  // When `target` is the document's own file (the same stream, or a file on the same
  // disk file), the result is written to a new file beside it and renamed over it at the
  // end, so that a failed save leaves the file as it was; the document then reads from
  // the renamed file. ERR_WRONG_PARAM for an empty pointer, ERR_FILE_READ_ONLY. The steps
  // go or stay as with Save.
  void SaveTo(IO::InputStreamPtr target);
  // Writes every changed object through the file structure and completes the save;
  // false when there was nothing to save. Objects changed only by adoption count as nothing
  // to save unless `withAdopted` (a rewrite reads every object from the file structure).
  bool SaveObjects(bool encodeStreams, bool withAdopted = false);
  // Writes every object of the file structure into a new one on `target`, under the
  // security handler for saving, and makes the new one the store's file structure.
  void RewriteTo(IO::InputStreamPtr target);
  // The handler the next save encrypts with; a handler other than the one in force makes
  // the save rewrite the file. Null saves without encryption.
  void SetSavingSecurityHandler(std::shared_ptr<COS::SecurityHandler> handler);

  // ---- Undo and redo (document_undo.cpp) ----

  // Opens a new undo step; the number of undo steps, 0 with undo off.
  std::uint32_t TakeSnapshot();
  // Puts the objects recorded in the newest undo step back as they were when it was
  // opened; with `keepRedo` the undone changes become a redo step. The number of undo
  // steps left.
  std::uint32_t Undo(bool keepRedo);
  // Applies the newest redo step again; the number of redo steps left.
  std::uint32_t Redo();
  // ERR_INCONSISTENCY when the store and the file structure disagree on the count.
  std::uint32_t GetUndoSteps() const;
  std::uint32_t GetRedoSteps() const;
  // Drop every redo step, of the store and of the file structure (what the snapshot
  // synchronizer's owner calls when told to), or every undo and redo step.
  void ClearRedoSteps();
  void ClearUndoSteps();

  // For inspection and for the saving and undo code.
  std::size_t GetObjectCount() const noexcept { return table_.size(); }
  // Entry `index` of the object table in its current order; ERR_OUT_OF_RANGE beyond it.
  const Memory::ObjRepPtr& GetTableEntry(std::size_t index) const;
  const std::shared_ptr<COS::Document>& GetFileStructure() const noexcept { return fileStructure_; }
  const IO::InputStreamPtr& GetStream() const noexcept { return stream_; }
  COS::TempStore& GetSwapStore() noexcept { return swap_; }
  const COS::TempStore& GetSwapStore() const noexcept { return swap_; }
  const std::shared_ptr<COS::SecurityHandler>& GetSecurityHandler() const noexcept {
    return securityHandler_;
  }
  const std::shared_ptr<COS::SecurityHandler>& GetSavingSecurityHandler() const noexcept {
    return savingSecurityHandler_;
  }
  SnapshotSynchronizer* GetSynchronizer() const noexcept { return synchronizer_; }
  std::uint32_t GetUndoDepth() const noexcept { return undoDepth_; }

  // Counts changes to the document: every object changed, added or deleted (each passes
  // BackupObject first), and every undo and redo. Caches of what the document says compare
  // it with the value they were filled under.
  std::uint64_t GetChangeStamp() const noexcept { return changeStamp_; }
  // The numbers of the objects changed, added, deleted, undone or redone after the change
  // stamp was `stamp`, in no particular order: what a view of the document must read again.
  std::vector<std::int64_t> GetObjectsChangedSince(std::uint64_t stamp) const;

 private:
  // Gives `pointer` the next free object number and enters it in the document; on a failure the
  // number is given back and the error rethrown under `site`. Unless `recorded`, the changes of
  // the cross-reference entries go into no undo step.
  Memory::ObjRepPtr AppendAtFreeNumber(const Memory::SwapablePtrBase& pointer, bool recorded, const char* site);

  struct Key {
    std::int64_t number;
    std::uint16_t generation;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(key.number) * 0x9E3779B97F4A7C15ull ^
                                        key.generation);
    }
  };

  // The representation of (number, generation), or null.
  Memory::ObjRep* Find(std::int64_t objNum, std::uint16_t genNum) const;
  // Appends `entry` to the table and the index.
  void Append(Memory::ObjRepPtr entry);
  // The untyped value the file holds, stream data decoded.
  COS::ObjectPtr ReadFromFile(std::int64_t objNum, std::uint16_t genNum);
  Error FetchUntyped(const COS::ObjectPtr& reference, COS::ObjectPtr& value, bool headerOnly, const char* function);

  // document_swap.cpp
  // Sorts the table so that loaded, unpinned objects come first, least recently used
  // first, then loaded pinned ones, then the rest.
  void SortForSwapping();
  // Unloads the object of table entry `index`, saving a changed one into the swap store.
  void Swap(std::size_t index);

  // document_undo.cpp
  struct UndoEntry {
    std::int64_t number;
    std::uint16_t generation;
    BackupAction action;
  };
  // One undo or redo step: the objects touched, the states saved for them and the
  // security handler for saving when the step was made.
  struct UndoStep {
    std::vector<UndoEntry> entries;
    COS::TempStore states;
    std::shared_ptr<COS::SecurityHandler> handler;
  };
  using UndoStepList = std::vector<std::unique_ptr<UndoStep>>;
  // Saves the current state of `rep` into `step`: the loaded object serialized, or its
  // record copied from the swap store. Nothing for an object whose state is the file's.
  void SaveState(const Memory::ObjRep& rep, UndoStep& step);
  // Drops the current state of `rep`: the loaded object, or its swap record.
  void DropState(Memory::ObjRep& rep);
  // Makes `step`'s record of `rep` its state; false when `step` has none.
  bool RestoreState(Memory::ObjRep& rep, const UndoStep& step);

  // document_save.cpp
  void DropAllSteps();
  // Copies into each step the file's state of every object the step leaves to the file, so
  // that the steps still hold once the save has written over the file structure.
  void KeepStepsOffTheFile();
  // Runs `save` between KeepStepsOffTheFile and DropAllSteps, keeping the steps (and the
  // file structure's in the same count) when it throws.
  void SaveKeepingSteps(const std::function<void()>& save);
  // Save's work after its checks.
  void SaveInPlace();
  // True when `target` is the document's own file.
  bool IsOwnFile(const IO::InputStreamPtr& target) const;
  // Saves into a new file beside the document's own file and renames it over that file.
  void SaveOverOwnFile();

  UndoStepList undoSteps_;
  UndoStepList redoSteps_;

  std::vector<Memory::ObjRepPtr> table_;
  std::unordered_map<Key, Memory::ObjRep*, KeyHash> index_;
  IO::InputStreamPtr stream_;
  // Declared before the file structure: the swap store is made first.
  COS::TempStore swap_;
  std::shared_ptr<COS::Document> fileStructure_;
  std::shared_ptr<COS::SecurityHandler> securityHandler_;
  std::shared_ptr<COS::SecurityHandler> savingSecurityHandler_;
  std::uint32_t undoDepth_ = 0;
  std::uint64_t changeStamp_ = 0;
  // The change stamp of each object's last change.
  std::unordered_map<std::int64_t, std::uint64_t> changedAt_;
  // The objects whose only change since the last save is AdoptDirectObject's: the adopted
  // objects and their holders. A change through BackupObject takes an object out.
  std::unordered_set<std::int64_t> adopted_;
  SnapshotSynchronizer* synchronizer_ = nullptr;
  Memory::SwapablePtrBase catalog_;
  Memory::SwapablePtrBase info_;
  std::uint64_t swapThreshold_ = kDefaultSwapThreshold;
  bool registered_ = false;
};

}  // namespace Velmora::Mosk::Sarn
