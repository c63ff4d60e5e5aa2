#pragma once
// The application's error value: a chain of at most five entries, entry 0 in front, each
// telling which library (or the application itself) reported it. Codes are always codes of
// the application's own table (errortexts.h); library records are mapped into it when they are
// converted. Thrown by value, logged, shown by the error dialog and carried by signals.
#include <QMetaType>
#include <cstdint>
#include <string>

namespace Velmora::Mosk {
class Error;
}
namespace Velmora::Fenn {
class Error;
}
namespace Velmora::Tolk {
class Error;
}

namespace Velmora::Kax {

enum class ErrorSource : std::int32_t {
  Application = 0,
  TextLibrary = 1,
  Engine = 2,
  PdfLibrary = 3,
};

class Error {
 public:
  static constexpr std::uint8_t kMaxEntries = 5;

  struct Entry {
    std::int32_t code = 0;
    ErrorSource source = ErrorSource::Application;
    const char* function = "";  // a string literal of the program, never freed
    std::int32_t line = 0;
    std::int64_t secondary = 0;
    std::string description;
  };

  // The empty error: success.
  Error() = default;
  // One entry of the application. Without a function text the entry's function is "" and its
  // line 0, whatever line was passed.
  Error(std::int32_t code, const char* function, std::int32_t line, std::int64_t secondary = 0,
        std::string description = {});
  Error(ErrorSource source, std::int32_t code, const char* function, std::int32_t line,
        std::int64_t secondary = 0, std::string description = {});
  // A library record with its codes mapped into the application's table. The record's oldest
  // entry comes first and its newest last; the result is complete whatever the record was.
  explicit Error(const Tolk::Error& record);
  explicit Error(const Mosk::Error& record);
  explicit Error(const Fenn::Error& record);

  // Copies carry the entries in use and the complete flag; the rest stay empty.
  Error(const Error& other);
  Error& operator=(const Error& other);

  void Clear();
  // Puts `other`'s entries in front of this error's; entries pushed past the fifth place are
  // dropped, and then the complete flag is cleared.
  void Prepend(const Error& other);

  std::uint8_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  bool IsComplete() const { return complete_; }

  // Fields of the entry at `index`; an index at or past the count reads as an empty entry.
  std::int32_t GetCode(std::uint8_t index = 0) const { return Get(index).code; }
  ErrorSource GetSource(std::uint8_t index = 0) const { return Get(index).source; }
  const char* GetFunction(std::uint8_t index = 0) const { return Get(index).function; }
  std::int32_t GetLine(std::uint8_t index = 0) const { return Get(index).line; }
  std::int64_t GetSecondaryCode(std::uint8_t index = 0) const { return Get(index).secondary; }
  std::string GetDescription(std::uint8_t index = 0) const { return Get(index).description; }

 private:
  const Entry& Get(std::uint8_t index) const;

  std::uint8_t count_ = 0;
  Entry entries_[kMaxEntries];
  bool complete_ = true;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::Error)
