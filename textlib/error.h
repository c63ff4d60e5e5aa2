#pragma once
// The text library's error record: thrown by value by every operation that fails; start-up
// and shut-down return it instead, empty meaning success. The code table is this library's
// own and is not shared with the PDF library or the engine.
#include <cstdint>
#include <string>

#include "platform/errorchain.h"

namespace Velmora::Fenn {

enum ErrorCode : std::int32_t {
  ERR_SUCCESS = 0,
  ERR_UNKNOWN = 1,
  ERR_NOT_IMPLEMENTED = 2,
  ERR_NOT_ENOUGH_MEMORY = 3,
  ERR_OUT_OF_RANGE = 4,
  ERR_INCONSISTENCY = 5,
  ERR_OBJECT_NOT_FOUND = 6,
  ERR_OBJECT_ALREADY_EXISTS = 7,
  ERR_WRONG_PARAM = 8,
  ERR_SMALL_BUFFER = 9,
  ERR_OBJ_NOT_SUPPORTED_OPERATION = 10,
  ERR_CANNOT_MAP_CHARACTER = 11,
  ERR_NOT_INITIALIZED = 12,
  ERR_NOT_ENOUGH_RESOURCES = 13,
  ERR_OBJECT_BUSY = 14,
  ERR_WRONG_FORMAT = 15,
  ERR_ABORTED = 16,
  ERR_TEXT_UNSUPPORTED_ENCODING = 17,
  ERR_FILE_OPEN = 18,
  ERR_FILE_CREATE = 19,
  ERR_FILE_PATH_NOT_SPECIFIED = 20,
  ERR_FILE_IO = 21,
  ERR_FILE_NOT_OPEN = 22,
};

// The code's name ("ERR_FILE_IO" for 21); "" for codes outside the table.
const char* GetErrorName(std::int32_t code);

class Error : public Platform::ErrorChain {
 public:
  Error() = default;
  // One entry. A null function name is kept as "" and then the line as 0.
  Error(std::int32_t code, const char* function, std::int32_t line, std::int64_t secondary = 0,
        std::string description = {})
      : ErrorChain(code, function, line, secondary, std::move(description)) {}

  // "[Fenn Error:  Code: ERR_… Function: … Line: …]", the log's one-line form.
  std::string ToString() const { return OneLineText("Fenn", &GetErrorName); }
  std::string ToMultiLineString() const { return MultiLineText("Fenn", &GetErrorName); }
};

// For use inside `catch (...)` where a record is returned: an Error as it is, an allocation
// failure as ERR_NOT_ENOUGH_MEMORY, anything else as ERR_UNKNOWN, naming `function`/`line`.
Error CurrentExceptionAsError(const char* function, int line);

}  // namespace Velmora::Fenn
