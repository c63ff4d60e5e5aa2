/*
 * Keeps the error chain in a fixed array whose first count_ places are in use. Library records are
 * converted entry by entry through Prepend, which also joins whole chains and enforces the limit
 * of five.
 */
#include "Kax/error.h"

#include <algorithm>

#include "Kax/errortexts.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace Velmora::Kax {

namespace {

// Get returns a reference, so an index out of range needs an object that outlives the call.
const Error::Entry kEmptyEntry;

// The entries of a library record, newest first, each put in front in turn, so the record's
// oldest entry ends up in front.
template <typename Record>
void ErrorFromRecord(Error& error, const Record& record, ErrorSource source,
                     std::int32_t (*map)(std::int32_t)) {
  // Index 0 is the newest entry: a record holding A, then the older B, prepends A first and B
  // second, giving B, A.
  for (std::uint8_t i = 0; i < record.GetCount(); ++i) {
    error.Prepend(Error(source, map(record.GetCode(i)), record.GetFunction(i), record.GetLine(i),
                        record.GetSecondaryCode(i), record.GetDescription(i)));
  }
}

}  // namespace

Error::Error(std::int32_t code, const char* function, std::int32_t line, std::int64_t secondary,
             std::string description)
    : Error(ErrorSource::Application, code, function, line, secondary, std::move(description)) {}

Error::Error(ErrorSource source, std::int32_t code, const char* function, std::int32_t line,
             std::int64_t secondary, std::string description)
    : count_(1) {
  Entry& e = entries_[0];
  e.code = code;
  e.source = source;
  e.function = function ? function : "";
  e.line = function ? line : 0;
  e.secondary = secondary;
  e.description = std::move(description);
}

Error::Error(const Tolk::Error& record) {
  ErrorFromRecord(*this, record, ErrorSource::Engine, &MapTolkErrorCode);
}

Error::Error(const Mosk::Error& record) {
  ErrorFromRecord(*this, record, ErrorSource::PdfLibrary, &MapMoskErrorCode);
}

Error::Error(const Fenn::Error& record) {
  ErrorFromRecord(*this, record, ErrorSource::TextLibrary, &MapFennErrorCode);
}

Error::Error(const Error& other) : count_(other.count_), complete_(other.complete_) {
  for (int i = 0; i < count_; ++i) entries_[i] = other.entries_[i];
}

Error& Error::operator=(const Error& other) {
  if (this == &other) return *this;
  // Places past the other's count are reset, or entries of a longer old chain would linger there.
  for (int i = 0; i < kMaxEntries; ++i) entries_[i] = i < other.count_ ? other.entries_[i] : Entry{};
  count_ = other.count_;
  complete_ = other.complete_;
  return *this;
}

void Error::Clear() {
  for (Entry& e : entries_) e = Entry{};
  count_ = 0;
  complete_ = true;
}

void Error::Prepend(const Error& other) {
  const int n = other.count_;
  if (n == 0) return;
  // Shifting would overwrite the very entries still to be copied, so a chain prepended to itself
  // works from a copy.
  if (&other == this) {
    Error copy(other);
    Prepend(copy);
    return;
  }
  const int count = count_;
  const int last = std::min(n + count - 1, kMaxEntries - 1);
  // Runs from the back so that no entry is overwritten before it has moved. With 4 entries and 3
  // new ones, places 1 and 0 move to 4 and 3, the old 2 and 3 are lost, and the count becomes 5
  // with the complete flag cleared.
  for (int i = last; i >= n; --i) entries_[i] = std::move(entries_[i - n]);
  for (int i = 0; i < n && i < kMaxEntries; ++i) entries_[i] = other.entries_[i];
  if (count + n > kMaxEntries) {
    count_ = kMaxEntries;
    complete_ = false;
  } else {
    count_ = static_cast<std::uint8_t>(count + n);
  }
}

const Error::Entry& Error::Get(std::uint8_t index) const {
  return index < count_ ? entries_[index] : kEmptyEntry;
}

}  // namespace Velmora::Kax
