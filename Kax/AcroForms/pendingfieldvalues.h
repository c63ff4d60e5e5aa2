#pragma once
// The field values a form command changes while they wait in the library's pending records (the
// documents are open without writing field values, so values live outside the change journal).
// Before and after the command's first execution the records are compared; those added, changed
// or removed are kept, and undo or redo puts back the one side.
#include <optional>
#include <vector>

#include "pdf/core/core.h"

namespace Velmora::Kax {

class PdfDocument;

class PendingFieldValues {
 public:
  // Copies the records as they are before the first execution.
  void TakeBefore(PdfDocument* document);
  // Keeps, of the records now, those that differ from the copy taken before.
  void TakeAfter(PdfDocument* document);
  // Puts the changed records back as they were before, or as they were after.
  void PutBefore(PdfDocument* document) const { Put(document, true); }
  void PutAfter(PdfDocument* document) const { Put(document, false); }
  // After a failed first execution: every record as the copy taken before has it.
  void RestoreBefore(PdfDocument* document);
  // How many fields the first execution changed the records of.
  std::size_t GetChangeCount() const { return changes_.size(); }

 private:
  struct Change {
    Mosk::DAL::FieldPtr field;
    std::optional<Mosk::DAL::Core::PendingFieldValue> before, after;
  };
  void Put(PdfDocument* document, bool before) const;

  std::vector<Mosk::DAL::Core::PendingFieldValue> before_;
  std::vector<Change> changes_;
};

}  // namespace Velmora::Kax
