#pragma once
// The layout shared by the error records of the PDF library, the text library and the
// conversion engine: up to five entries, newest first, plus a flag that is cleared when
// older entries had to be dropped. Each library derives its own record from this and
// supplies its code table and its tag for the one-line text.
#include <cstdint>
#include <string>

namespace Velmora::Platform {

class ErrorChain {
 public:
  static constexpr std::uint8_t kMaxEntries = 5;

  struct Entry {
    std::int32_t code = 0;
    const char* function = "";  // a string literal that lives as long as the process
    std::int32_t line = 0;
    std::int64_t secondary = 0;
    std::string description;
  };

  ErrorChain() = default;
  // One entry. A null function name is kept as "" and then the line as 0.
  ErrorChain(std::int32_t code, const char* function, std::int32_t line, std::int64_t secondary = 0,
             std::string description = {});

  void Clear();
  // Puts `other`'s entries in front of this record's, dropping the oldest past five.
  void Prepend(const ErrorChain& other);
  // Inserts an entry with `inconsistencyCode` and no function in front.
  void PushEntry(std::int32_t inconsistencyCode);

  std::uint8_t GetCount() const { return count_; }
  bool IsComplete() const { return complete_; }
  bool IsEmpty() const { return count_ == 0; }

  std::int32_t GetCode(std::uint8_t index = 0) const { return index < count_ ? entries_[index].code : 0; }
  const char* GetFunction(std::uint8_t index = 0) const {
    return index < count_ ? entries_[index].function : "";
  }
  std::int32_t GetLine(std::uint8_t index = 0) const { return index < count_ ? entries_[index].line : 0; }
  std::int64_t GetSecondaryCode(std::uint8_t index = 0) const {
    return index < count_ ? entries_[index].secondary : 0;
  }
  const std::string& GetDescription(std::uint8_t index = 0) const;

  // True for code 0 on the empty record, else when the newest entry has `code`.
  bool HasCode(std::int32_t code) const { return count_ == 0 ? code == 0 : entries_[0].code == code; }

 protected:
  using NameOf = const char* (*)(std::int32_t);
  // "[<tag> Error: " then every entry (" Code: ", " Function: ", " Line: ", " SEC: ",
  // " Description: "), numbered "#n:" when there are several, joined by "; ", then "]".
  std::string OneLineText(const char* tag, NameOf nameOf) const;
  // "<tag> error\n" then "Code:\t…\n" lines per entry.
  std::string MultiLineText(const char* tag, NameOf nameOf) const;

 private:
  std::uint8_t count_ = 0;
  Entry entries_[kMaxEntries];
  bool complete_ = true;
};

}  // namespace Velmora::Platform
