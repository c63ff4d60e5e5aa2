#pragma once
// The conversion engine's error record: thrown by value by every engine function that
// fails; start-up and shut-down hand it back through an out-parameter, empty on success.
#include <cstdint>
#include <string>

#include "platform/errorchain.h"

namespace Velmora::Tolk {

enum ErrorCode : std::int32_t {
  ERR_SUCCESS = 0,
  ERR_UNKNOWN = 1,
  ERR_SKIPPED = 2,
  ERR_NOT_IMPLEMENTED = 3,
  ERR_NOT_ENOUGH_MEMORY = 4,
  ERR_OUT_OF_RANGE = 5,
  ERR_INCONSISTENCY = 6,
  ERR_OBJECT_NOT_FOUND = 7,
  ERR_OBJECT_ALREADY_EXISTS = 8,
  ERR_WRONG_PARAM = 9,
  ERR_SMALL_BUFFER = 10,
  ERR_OBJ_NOT_SUPPORTED_OPERATION = 11,
  ERR_CANNOT_MAP_CHARACTER = 12,
  ERR_ALREADY_INITIALIZED = 13,
  ERR_NOT_INITIALIZED = 14,
  ERR_NOT_ENOUGH_RESOURCES = 15,
  ERR_OBJECT_BUSY = 16,
  ERR_WRONG_FORMAT = 17,
  ERR_MISSING_RESOURCE = 18,
  ERR_CORRUPTED_RESOURCE = 19,
  ERR_NO_SELECTION = 20,
  ERR_ABORTED = 21,
  ERR_ODA_TEIGHA = 22,
  ERR_OUT_DOC_CANNOT_FIT_DATA = 23,
  ERR_NOTHING_TO_CONVERT = 24,
  ERR_FEATURE_NOT_AVAILABLE = 25,
  ERR_PDF_STRUCTURE = 26,
  ERR_PDF_SYNTAX = 27,
  ERR_PDF_OBJECT_DAMAGED = 28,
  ERR_PDF_UNSUPPORTED_FEATURE = 29,
  ERR_PDF_INCOMPATIBLE_VERSION = 30,
  ERR_PDF_UNSUPPORTED_VERSION = 31,
  ERR_XPS_STRUCTURE = 32,
  ERR_XPS_SYNTAX = 33,
  ERR_XPS_OBJECT_DAMAGED = 34,
  ERR_IMG_UNRECOGNIZED_FORMAT = 35,
  ERR_FILE_CREATE = 36,
  ERR_FILE_OPEN = 37,
  ERR_FILE_SAVE = 38,
  ERR_FILE_IO = 39,
  ERR_FILE_READ_ONLY = 40,
  ERR_OCR_GENERAL = 41,
  // 42 is not assigned.
  ERR_OCR_ENGINE_LOAD = 43,
  ERR_OCR_ENGINE_MODULES = 44,
  ERR_OCR_IMAGE_LOAD = 45,
  ERR_OCR_IMAGE_PREPROCESSING = 46,
  ERR_OCR_PAGE_RECOGNITION = 47,
  ERR_OCR_PAGE_SYNTHESIS = 48,
  ERR_MS_OFFICE_MISSING = 49,
  ERR_MS_OFFICE_OLD = 50,
};

// The code's name ("ERR_ABORTED" for 21); "" for codes outside the table (42 included).
const char* GetErrorName(std::int32_t code);

class Error : public Platform::ErrorChain {
 public:
  Error() = default;
  // One frame. A null function name is kept as "" and then the line as 0.
  Error(const char* function, std::int32_t code, std::int32_t line, std::int64_t secondary = 0,
        std::string description = {})
      : ErrorChain(code, function, line, secondary, std::move(description)) {}

  // "[Tolk Error:  Code: ERR_… Function: … Line: …]", the log's one-line form.
  std::string ToString() const { return OneLineText("Tolk", &GetErrorName); }
  std::string ToMultiLineString() const { return MultiLineText("Tolk", &GetErrorName); }
};

// For use inside `catch (...)` at an out-record boundary: an Error as it is, an allocation
// failure as ERR_NOT_ENOUGH_MEMORY, anything else as ERR_UNKNOWN, naming `function`/`line`.
Error CurrentExceptionAsError(const char* function, int line);

}  // namespace Velmora::Tolk
