#pragma once
// The PDF library's error record: thrown by value by every operation that fails, returned
// by the few that report their outcome (start-up, shut-down), empty meaning success.
#include <cstdint>
#include <string>

#include "platform/errorchain.h"

namespace Velmora::Mosk {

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
  ERR_MISSING_RESOURCE = 17,
  ERR_RESOURCE_DAMAGED = 18,
  ERR_PDF_STRUCTURE = 19,
  ERR_PDF_SYNTAX = 20,
  ERR_PDF_OBJECT_DAMAGED = 21,
  ERR_PDF_RESOURCE_DAMAGED = 22,
  ERR_PDF_STREAM_CORRUPTED = 23,
  ERR_PDF_UNSUPPORTED_FEATURE = 24,
  ERR_PDF_XREF_TABLE_FULL = 25,
  ERR_PDF_INCOMPATIBLE_VERSION = 26,
  ERR_PDF_UNSUPPORTED_VERSION = 27,
  ERR_PDF_WRONG_PASSWORD = 28,
  ERR_PDF_NO_SEC_HANDLER = 29,
  ERR_PDF_INCOMPATIBLE_SEC_HANDLER = 30,
  ERR_PS_STRUCTURE = 31,
  ERR_PS_SYNTAX = 32,
  ERR_PS_STACK_UNDERFLOW = 33,
  ERR_PS_STACK_OVERFLOW = 34,
  ERR_PS_TYPE_CHECK = 35,
  ERR_PS_RANGE_CHECK = 36,
  ERR_PS_UNDEFINED_RESULT = 37,
  ERR_IMG_UNRECOGNIZED_FORMAT = 38,
  ERR_FILE_OPEN = 39,
  ERR_FILE_SAVE = 40,
  ERR_FILE_CREATE = 41,
  ERR_FILE_PATH_NOT_SPECIFIED = 42,
  ERR_FILE_IO = 43,
  ERR_FILE_READ_ONLY = 44,
  ERR_FILE_NOT_OPEN = 45,
  ERR_DIR_CREATE = 46,
  ERR_DIR_DELETE = 47,
  ERR_DIR_GET_DEFAULT = 48,
  ERR_MM_GENERAL_FAILURE = 49,
  ERR_MM_INCONSISTENCY = 50,
  ERR_MM_OUT_OF_RESOURCES = 51,
};

// The code's name ("ERR_PDF_WRONG_PASSWORD" for 28); "" for codes outside the table.
const char* GetErrorName(std::int32_t code);

// The library's identification text, also written as /Producer.
const char* GetLibraryVersion();

class Error : public Platform::ErrorChain {
 public:
  using ErrorChain::ErrorChain;
  Error() = default;

  // Inserts an ERR_INCONSISTENCY entry without a function in front of the others.
  void Push() { PushEntry(ERR_INCONSISTENCY); }

  // "[Mosk Error:  Code: ERR_… Function: … Line: …]", the log's one-line form.
  std::string ToString() const { return OneLineText("Mosk", &GetErrorName); }
  std::string ToMultiLineString() const { return MultiLineText("Mosk", &GetErrorName); }
};

// For use inside `catch (...)`: rethrows an Error unchanged, turns std::bad_alloc into
// ERR_NOT_ENOUGH_MEMORY and anything else into ERR_UNKNOWN, naming `function` and `line`.
[[noreturn]] void RethrowAsError(const char* function, int line);

// The same mapping, returned instead of thrown (for operations that return their outcome).
Error CurrentExceptionAsError(const char* function, int line);

}  // namespace Velmora::Mosk
