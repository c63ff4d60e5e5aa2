/*
 * Keeps a short record of errors in a fixed array, newest at index 0, and turns it into text. New
 * entries go in at the front by shifting the others back; what no longer fits falls off the end
 * and clears the completeness flag. Slots below the count are the valid ones, and the readers and
 * both text forms go by that count.
 */
#include "platform/errorchain.h"

#include <algorithm>
#include <string>

namespace Velmora::Platform {

namespace {
// GetDescription returns a reference, so an index past the end needs a string that outlives the
// call.
const std::string kEmpty;
}

ErrorChain::ErrorChain(std::int32_t code, const char* function, std::int32_t line, std::int64_t secondary,
                       std::string description)
    : count_(1) {
  Entry& e = entries_[0];
  e.code = code;
  e.function = function ? function : "";
  e.line = function ? line : 0;
  e.secondary = secondary;
  e.description = std::move(description);
}

// Resets the slots as well as the count, so no old description stays behind in an unused slot.
void ErrorChain::Clear() {
  for (Entry& e : entries_) e = Entry{};
  count_ = 0;
  complete_ = true;
}

const std::string& ErrorChain::GetDescription(std::uint8_t index) const {
  return index < count_ ? entries_[index].description : kEmpty;
}

void ErrorChain::Prepend(const ErrorChain& other) {
  const int n = other.count_;
  if (n == 0) return;
  // Prepending a record to itself would overwrite entries still to be copied, so a copy serves as
  // the source.
  if (&other == this) {
    ErrorChain copy(other);
    Prepend(copy);
    return;
  }
  const int t = count_;
  const int last = std::min(t + n - 1, kMaxEntries - 1);
  // Runs from the back so that no entry is overwritten before it has moved. With 3 entries here
  // and 4 in `other`, only entry 0 moves, to slot 4; the other two are dropped.
  for (int i = last; i >= n; --i) entries_[i] = entries_[i - n];
  for (int i = 0; i < n; ++i) entries_[i] = other.entries_[i];
  if (t + n > kMaxEntries) {
    count_ = kMaxEntries;
    complete_ = false;
  } else {
    count_ = static_cast<std::uint8_t>(t + n);
  }
}

void ErrorChain::PushEntry(std::int32_t inconsistencyCode) {
  // A full record moves only its first four entries, which drops the oldest.
  const int keep = std::min<int>(count_, kMaxEntries - 1);
  for (int i = keep; i >= 1; --i) entries_[i] = entries_[i - 1];
  entries_[0] = Entry{};
  entries_[0].code = inconsistencyCode;
  if (count_ + 1 > kMaxEntries) {
    count_ = kMaxEntries;
    complete_ = false;
  } else {
    ++count_;
  }
}

// `nameOf` must return a non-null string for each code in the record, since its result is appended
// directly.
std::string ErrorChain::OneLineText(const char* tag, NameOf nameOf) const {
  std::string out = "[";
  out += tag;
  out += " Error: ";
  for (int i = 0; i < count_; ++i) {
    const Entry& e = entries_[i];
    if (i != 0) out += "; ";
    if (count_ > 1) {
      out += '#';
      out += std::to_string(i + 1);
      out += ':';
    }
    out += " Code: ";
    out += nameOf(e.code);
    out += " Function: ";
    out += e.function;
    out += " Line: ";
    // Lines are printed as unsigned, so -1 would appear as 4294967295.
    out += std::to_string(static_cast<std::uint32_t>(e.line));
    if (e.secondary != 0) {
      out += " SEC: ";
      out += std::to_string(e.secondary);
    }
    if (!e.description.empty()) {
      out += " Description: \"";
      out += e.description;
      out += '"';
    }
  }
  out += "]";
  return out;
}

std::string ErrorChain::MultiLineText(const char* tag, NameOf nameOf) const {
  std::string out = tag;
  out += " error\n";
  for (int i = 0; i < count_; ++i) {
    const Entry& e = entries_[i];
    if (count_ > 1) {
      out += '#';
      out += std::to_string(i + 1);
      out += '\n';
    }
    out += "Code:\t";
    out += nameOf(e.code);
    out += "\nFunction:\t";
    out += e.function;
    out += "\nLine:\t";
    out += std::to_string(static_cast<std::uint32_t>(e.line));
    out += '\n';
    if (e.secondary != 0) {
      out += "SEC:\t";
      out += std::to_string(e.secondary);
      out += '\n';
    }
    if (!e.description.empty()) {
      out += "Description:\t";
      out += e.description;
      out += '\n';
    }
  }
  return out;
}

}  // namespace Velmora::Platform
