// Cross-reference table operations and the table's undo steps.
#include <algorithm>

#include "pdf/cos/document.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS {

namespace {

// An entry just handed out needs both bits: without the first, the position setters reject the
// number, and without the second, CRTSave leaves it out of the section it writes.
constexpr std::uint8_t kInUseChanged = XRefEntry::kInUse | XRefEntry::kChanged;

// Container and position keep the type's defaults. With flags 0 the result is a free entry, which
// serves as the undo state of a number the table did not hold before.
XRefEntry MakeEntry(std::uint8_t flags, std::uint64_t number, std::uint16_t generation) {
  XRefEntry entry;
  entry.flags = flags;
  entry.objectNumber = number;
  entry.generation = generation;
  return entry;
}

}  // namespace

// Returns an index into the table, or -1. During loading, entries stand in order of arrival and
// are found through loadIndex_; afterwards the binary search relies on ascending numbers. An
// insertion can shift the index, so don't keep it across one.
std::int64_t Document::FindEntry(std::uint64_t objectNumber) const {
  if (loading_) {
    const auto it = loadIndex_.find(objectNumber);
    return it == loadIndex_.end() ? -1 : static_cast<std::int64_t>(it->second);
  }
  const auto it = std::lower_bound(table_.begin(), table_.end(), objectNumber,
                                   [](const XRefEntry& e, std::uint64_t n) { return e.objectNumber < n; });
  if (it == table_.end() || it->objectNumber != objectNumber) return -1;
  return it - table_.begin();
}

// Gives null for an unknown number and for another generation alike. A free entry is returned too,
// so callers check IsInUse() themselves. The pointer does not survive an insertion into the table.
XRefEntry* Document::FindObjEntry(std::uint64_t objectNumber, std::uint16_t generation) {
  const std::int64_t index = FindEntry(objectNumber);
  if (index < 0) return nullptr;
  XRefEntry& entry = table_[static_cast<std::size_t>(index)];
  return entry.generation == generation ? &entry : nullptr;
}

bool Document::IsContainer(std::uint64_t objectNumber) const {
  return std::binary_search(containers_.begin(), containers_.end(), objectNumber);
}

// Keeps the list sorted and free of duplicates, which the binary search in IsContainer needs.
void Document::AddContainer(std::uint64_t objectNumber) {
  const auto it = std::lower_bound(containers_.begin(), containers_.end(), objectNumber);
  if (it == containers_.end() || *it != objectNumber) containers_.insert(it, objectNumber);
}

// Needed when positions change wholesale, as in Undo and Redo. The next NextObjectOffset call
// outside loading builds the list again from the table.
void Document::ForgetObjectOffsets() {
  objectOffsets_.clear();
  objectOffsetsBuilt_ = false;
}

// Before the list is built there is nothing to maintain, since building it reads the positions
// from the table.
void Document::AddObjectOffset(std::uint64_t position) {
  if (!objectOffsetsBuilt_ || position == 0) return;
  // Objects are written at the end of the stream, so this is nearly always an append.
  objectOffsets_.insert(std::upper_bound(objectOffsets_.begin(), objectOffsets_.end(), position), position);
}

// Bounds how far the object at `position` can reach: up to the next known object start, or else
// the end of the stream. With offsets 15, 80 and 200 in a stream of 300 bytes, 15 gives 80 and 200
// gives 300.
std::int64_t Document::NextObjectOffset(std::uint64_t position) const {
  // While the table is being loaded, every entry added would have to be sorted in: the few
  // reads of that phase (a stream's length, the encryption dictionary) go unbounded.
  if (loading_) return stream_->GetSize();
  if (!objectOffsetsBuilt_) {
    objectOffsets_.clear();
    for (const XRefEntry& entry : table_) {
      // Position 0 is a number handed out but not yet written.
      if (entry.IsInUse() && entry.container == 0 && entry.position != 0)
        objectOffsets_.push_back(entry.position);
    }
    std::sort(objectOffsets_.begin(), objectOffsets_.end());
    objectOffsetsBuilt_ = true;
  }
  const auto size = stream_->GetSize();
  const auto next = std::upper_bound(objectOffsets_.begin(), objectOffsets_.end(), position);
  // An entry can name an offset past the end of the stream, so the answer is capped at the
  // stream's size.
  if (next == objectOffsets_.end() || *next >= static_cast<std::uint64_t>(size)) return size;
  return static_cast<std::int64_t>(*next);
}

// The caller picks the index so that numbers stay ascending; nothing is checked here. References
// into the table may dangle afterwards.
void Document::InsertEntry(std::size_t index, const XRefEntry& entry) {
  table_.insert(table_.begin() + static_cast<std::ptrdiff_t>(index), entry);
}

void Document::CRTAddEntry(const XRefEntry& entry, bool overwrite) {
  // A replaced entry's old position stays among the offsets, as for a moved object.
  if (entry.IsInUse() && entry.container == 0) AddObjectOffset(entry.position);
  const std::int64_t found = FindEntry(entry.objectNumber);
  if (found >= 0) {
    if (overwrite) {
      XRefEntry& existing = table_[static_cast<std::size_t>(found)];
      existing.generation = entry.generation;
      existing.position = entry.position;
    }
    return;
  }
  if (loading_) {
    // The size before push_back is the index the new entry gets, so the two statements must keep
    // this order.
    loadIndex_.emplace(entry.objectNumber, static_cast<std::uint32_t>(table_.size()));
    table_.push_back(entry);
    return;
  }
  const auto it = std::lower_bound(table_.begin(), table_.end(), entry.objectNumber,
                                   [](const XRefEntry& e, std::uint64_t n) { return e.objectNumber < n; });
  table_.insert(it, entry);
}

// Walks the list from the front, so it needs no particular order of entries.
XRefEntry& Document::CRTGetEntry(XRefEntryList& list, std::uint64_t objectNumber) {
  for (XRefEntry& entry : list) {
    if (entry.objectNumber == objectNumber) return entry;
  }
  throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::COS::Document::CRTGetEntry", __LINE__);
}

// A free entry or another generation counts as not found. The writing methods call this before
// they output anything, so a bad number throws while the stream is still untouched.
const XRefEntry& Document::CRTGetObjEntry(std::uint64_t objectNumber, std::uint16_t generation) const {
  const std::int64_t index = FindEntry(objectNumber);
  if (index >= 0) {
    const XRefEntry& entry = table_[static_cast<std::size_t>(index)];
    if (entry.IsInUse() && entry.generation == generation) return entry;
  }
  throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::COS::Document::CRTGetObjEntry", __LINE__);
}

void Document::CRTSetObjPos(std::uint64_t objectNumber, std::uint16_t generation, std::uint64_t position) {
  XRefEntry* entry = FindObjEntry(objectNumber, generation);
  if (!entry || !entry->IsInUse()) {
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::COS::Document::CRTSetObjPos", __LINE__);
  }
  // Container 0 marks the position as a byte offset, so an object that used to sit in an object
  // stream now stands on its own.
  entry->container = 0;
  entry->position = position;
  entry->flags |= XRefEntry::kChanged;
  AddObjectOffset(position);
}

void Document::CRTSetObjContainer(std::uint64_t objectNumber, std::uint16_t generation,
                                  std::uint64_t container, std::uint32_t index) {
  XRefEntry* entry = FindObjEntry(objectNumber, generation);
  if (!entry || !entry->IsInUse()) {
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::COS::Document::CRTSetObjContainer", __LINE__);
  }
  entry->container = container;
  // Here the position is the member's index, not a byte offset, and so it is not added to the
  // object offsets. The fifth member of object stream 12 gets container 12 and position 4.
  entry->position = index;
  entry->flags |= XRefEntry::kChanged;
}

// With `claim`, takes exactly the number and generation passed in; otherwise picks a number and
// returns it through the two references. The entry is in use at once but has no place in the
// output until the object is written, and CRTSave gives up numbers still unwritten by then.
void Document::CRTGetFreeEntry(std::uint64_t& objectNumber, std::uint16_t& generation, bool reuseAllowed,
                               bool claim) {
  static const char* const kFunction = "Velmora::Mosk::COS::Document::CRTGetFreeEntry";
  const auto byNumber = [](const XRefEntry& e, std::uint64_t n) { return e.objectNumber < n; };

  if (claim) {
    if (objectNumber == 0 || objectNumber > kMaxObjectNumber || generation == XRefEntry::kMaxGeneration) {
      throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
    }
    const auto it = std::lower_bound(table_.begin(), table_.end(), objectNumber, byNumber);
    if (it != table_.end() && it->objectNumber == objectNumber) {
      // A free entry holds the lowest generation its number may take next: at 3, a claim with 3 or
      // 5 succeeds, while 2 would bring old references back to life and throws.
      if (it->IsInUse() || generation < it->generation) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
      RecordEntryChange(*it);
      *it = MakeEntry(kInUseChanged, objectNumber, generation);
      return;
    }
    const std::size_t index = static_cast<std::size_t>(it - table_.begin());
    // The number has no earlier state, so a free entry is recorded for it. Undo then marks the
    // number free rather than removing the entry from the table.
    RecordEntryChange(MakeEntry(0, objectNumber, generation));
    InsertEntry(index, MakeEntry(kInUseChanged, objectNumber, generation));
    return;
  }

  // If no number can be found, the caller is left with this unusable pair.
  objectNumber = 0;
  generation = XRefEntry::kMaxGeneration;
  if (table_.empty() || table_.front().objectNumber != 0) {
    // Every table holds object 0 first; without it the numbering below has no anchor.
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  }
  const auto [number, index] = LowestMissingNumber();
  if (number <= kMaxObjectNumber) {
    RecordEntryChange(MakeEntry(0, number, 0));
    InsertEntry(index, MakeEntry(kInUseChanged, number, 0));
    objectNumber = number;
    generation = 0;
    return;
  }
  // Freed numbers come into play only once no new number is left within the limit, and only if
  // both the caller and the options agree.
  if (reuseAllowed && options_.reuseFreeNumbers) {
    for (XRefEntry& entry : table_) {
      if (entry.IsInUse() || entry.generation == XRefEntry::kMaxGeneration) continue;
      if (IsContainer(entry.objectNumber)) continue;
      RecordEntryChange(entry);
      entry.flags = kInUseChanged;
      entry.container = 0;
      entry.position = 0;
      objectNumber = entry.objectNumber;
      // The generation is used as it stands, because CRTFreeEntry already raised it when the
      // number was freed.
      generation = entry.generation;
      return;
    }
  }
  throw Error(ERR_PDF_XREF_TABLE_FULL, kFunction, __LINE__);
}

std::pair<std::uint64_t, std::size_t> Document::LowestMissingNumber() const {
  // Numbers are unique and ascending from 0, so number - index never decreases: the numbers
  // from `index` on are missing up to the entry at `index`, and the next missing one after a
  // run of present numbers is where number - index first grows past the run's. A structural
  // object the table does not list (a cross-reference stream whose /Index leaves itself out)
  // is skipped like a present number; there are only as many such steps as structural
  // objects.
  const auto firstGapFrom = [&](std::size_t from, std::uint64_t offset) {
    return static_cast<std::size_t>(
        std::partition_point(table_.begin() + static_cast<std::ptrdiff_t>(from), table_.end(),
                             [&](const XRefEntry& e) {
                               // The entry's index is worked out from its address, so the lambda
                               // must take a reference into the table, not a copy.
                               return e.objectNumber - static_cast<std::uint64_t>(&e - table_.data()) == offset;
                             }) -
        table_.begin());
  };
  // For numbers 0, 1, 2, 5, 6 the differences are 0, 0, 0, 2, 2, so index and number are both 3.
  // If 3 and 4 are containers, the loop reaches 5, which is present; the search for difference 2
  // then ends at index 5, and the result is number 7.
  std::size_t index = firstGapFrom(0, 0);
  std::uint64_t number = index;
  while (IsContainer(number)) {
    ++number;
    if (index < table_.size() && table_[index].objectNumber == number) {
      index = firstGapFrom(index, number - index);
      number = table_[index - 1].objectNumber + 1;
    }
  }
  return {number, index};
}

void Document::CRTFreeEntry(std::uint64_t objectNumber, std::uint16_t generation) {
  static const char* const kFunction = "Velmora::Mosk::COS::Document::CRTFreeEntry";
  XRefEntry* entry = FindObjEntry(objectNumber, generation);
  if (!entry) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (!entry->IsInUse()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  RecordEntryChange(*entry);
  // After object 12 generation 0 is freed, its entry has generation 1, so references to the old
  // object no longer match. The position is only a placeholder, as CRTSave links the free list.
  entry->generation = static_cast<std::uint16_t>(entry->generation + 1);
  entry->flags = XRefEntry::kChanged;
  entry->container = 0;
  entry->position = 0;
}

// Changes made inside leave no undo state and do not mark the document modified. If the callback
// throws, both members are put back, but table changes made up to then remain.
void Document::RunUnrecorded(const std::function<void()>& change) {
  const bool modified = modified_;
  unrecorded_ = true;
  try {
    change();
  } catch (...) {
    unrecorded_ = false;
    modified_ = modified;
    throw;
  }
  unrecorded_ = false;
  modified_ = modified;
}

// ---- Undo steps ----

void Document::CopyEntryState(XRefEntry& target, const XRefEntry& source) {
  target.flags = source.flags;
  target.objectNumber = source.objectNumber;
  target.generation = source.generation;
  target.container = source.container;
  // For an object stream member the position is an index, of which 32 bits count, as in CRTSave; a
  // byte offset is kept whole.
  target.position = source.container == 0 ? source.position : (source.position & 0xFFFFFFFFu);
}

// Call this before altering the entry, as it saves the state passed in. The document is marked
// modified even when no undo step is open.
void Document::RecordEntryChange(const XRefEntry& entry) {
  modified_ = true;
  if (unrecorded_ || undoDepth_ == 0 || undoSteps_.empty()) return;
  // Redo steps describe a table without this new change, so they no longer apply.
  redoSteps_.clear();
  XRefEntryList& saved = undoSteps_.back().saved;
  for (const XRefEntry& e : saved) {
    // Only the first state since the snapshot counts: if an entry is freed and then claimed again
    // in one step, Undo must return to the state before the freeing.
    if (e.objectNumber == entry.objectNumber) return;
  }
  saved.push_back(entry);
}

// Copies no table; it opens an empty step that RecordEntryChange fills. With a depth of 3, a
// fourth snapshot drops the oldest step and again returns 3.
std::uint32_t Document::TakeSnapshot() {
  if (undoDepth_ == 0) return 0;
  redoSteps_.clear();
  if (undoSteps_.size() >= undoDepth_) undoSteps_.erase(undoSteps_.begin());
  UndoStep step;
  step.modified = modified_;
  undoSteps_.push_back(std::move(step));
  return static_cast<std::uint32_t>(undoSteps_.size());
}

// Puts the entries saved since the last snapshot back and returns how many steps remain. Only the
// table goes back: bytes already appended stay in the stream.
std::uint32_t Document::Undo(bool keepRedo) {
  static const char* const kFunction = "Velmora::Mosk::COS::Document::CRTGetEntry";
  if (undoDepth_ == 0 || undoSteps_.empty()) return 0;
  ForgetObjectOffsets();
  UndoStep redo;
  for (const XRefEntry& saved : undoSteps_.back().saved) {
    const std::int64_t index = FindEntry(saved.objectNumber);
    if (index < 0) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
    XRefEntry& current = table_[static_cast<std::size_t>(index)];
    // The current state must be taken before it is overwritten, or Redo would have nothing to
    // return to.
    if (keepRedo) redo.saved.push_back(current);
    CopyEntryState(current, saved);
  }
  if (keepRedo) {
    redo.modified = modified_;
    redoSteps_.push_back(std::move(redo));
  }
  // Undoing back to an unmodified state makes Finalize return early again. The redo step has to
  // take the old flag first.
  modified_ = undoSteps_.back().modified;
  undoSteps_.pop_back();
  return static_cast<std::uint32_t>(undoSteps_.size());
}

// The mirror of Undo, except that having no step left throws instead of returning 0. The result
// counts the remaining redo steps.
std::uint32_t Document::Redo() {
  if (undoDepth_ == 0) return 0;
  if (redoSteps_.empty()) throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::COS::Document::Redo", __LINE__);
  ForgetObjectOffsets();
  UndoStep undo;
  for (const XRefEntry& saved : redoSteps_.back().saved) {
    const std::int64_t index = FindEntry(saved.objectNumber);
    if (index < 0) throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::COS::Document::CRTGetEntry", __LINE__);
    XRefEntry& current = table_[static_cast<std::size_t>(index)];
    undo.saved.push_back(current);
    CopyEntryState(current, saved);
  }
  undo.modified = modified_;
  // Pushed directly, since TakeSnapshot would clear the redo steps still being read here.
  undoSteps_.push_back(std::move(undo));
  modified_ = redoSteps_.back().modified;
  redoSteps_.pop_back();
  return static_cast<std::uint32_t>(redoSteps_.size());
}

}  // namespace Velmora::Mosk::COS
