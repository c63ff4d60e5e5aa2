/*
 * Compares a document's pending value records before and after a change, keeps the fields whose
 * record differs, and can put either side back. TakeBefore comes first, then TakeAfter, or
 * RestoreBefore when the change failed; both use up the copy in before_. Put works from changes_
 * alone.
 */
#include "Kax/AcroForms/pendingfieldvalues.h"

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "pdf/core/handles.h"
#include "pdf/dal/document.h"

namespace Velmora::Kax {

namespace {

using PendingRecord = Mosk::DAL::Core::PendingFieldValue;

// Null without a document, library document or core. The pointer leads to the core's own vector,
// so callers take the document lock before asking for it.
std::vector<PendingRecord>* PendingRecordsOf(PdfDocument* document) {
  if (!document || !document->GetLibraryDocument()) return nullptr;
  const Mosk::DAL::CorePtr& core = document->GetLibraryDocument()->GetCore();
  return core ? &core->GetPendingFieldValues() : nullptr;
}

// The last record of the field: the value a save would write.
const PendingRecord* FindPendingRecord(const std::vector<PendingRecord>& records, const Mosk::DAL::FieldPtr& field) {
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (Mosk::DAL::SameObject(it->Field, field)) return &*it;
  return nullptr;
}

bool SamePendingRecord(const PendingRecord* a, const PendingRecord* b) {
  // Two missing records count as equal; a missing one differs from any present one.
  if (!a || !b) return a == b;
  return a->Value == b->Value && a->Values == b->Values;
}

}  // namespace

void PendingFieldValues::TakeBefore(PdfDocument* document) {
  changes_.clear();
  before_.clear();
  LockableGuard guard(document);
  if (const std::vector<PendingRecord>* records = PendingRecordsOf(document)) before_ = *records;
}

void PendingFieldValues::TakeAfter(PdfDocument* document) {
  changes_.clear();
  LockableGuard guard(document);
  const std::vector<PendingRecord>* records = PendingRecordsOf(document);
  const std::vector<PendingRecord> none;
  const std::vector<PendingRecord>& after = records ? *records : none;
  const auto consider = [this, &after](const Mosk::DAL::FieldPtr& field) {
    for (const Change& change : changes_)
      if (Mosk::DAL::SameObject(change.field, field)) return;
    const PendingRecord* was = FindPendingRecord(before_, field);
    const PendingRecord* now = FindPendingRecord(after, field);
    if (SamePendingRecord(was, now)) return;
    Change change{field, std::nullopt, std::nullopt};
    if (was) change.before = *was;
    if (now) change.after = *now;
    changes_.push_back(std::move(change));
  };
  // Walking both lists also catches removed records: a field found only in before_ gets a change
  // with an empty `after`, so PutAfter erases its record.
  for (const PendingRecord& record : after) consider(record.Field);
  for (const PendingRecord& record : before_) consider(record.Field);
  before_.clear();
}

void PendingFieldValues::RestoreBefore(PdfDocument* document) {
  LockableGuard guard(document);
  if (std::vector<PendingRecord>* records = PendingRecordsOf(document)) *records = before_;
  before_.clear();
}

void PendingFieldValues::Put(PdfDocument* document, bool before) const {
  if (changes_.empty()) return;
  LockableGuard guard(document);
  std::vector<PendingRecord>* records = PendingRecordsOf(document);
  if (!records) return;
  for (const Change& change : changes_) {
    // All records of the field go first, so the one pushed back is its only one; an empty side
    // leaves the field with none.
    std::erase_if(*records, [&change](const PendingRecord& r) { return Mosk::DAL::SameObject(r.Field, change.field); });
    const std::optional<PendingRecord>& record = before ? change.before : change.after;
    if (record) records->push_back(*record);
  }
}

}  // namespace Velmora::Kax
