#pragma once
// The application's error-code table, the maps from the three libraries' code tables into it,
// and the two text forms of errors: one line for the log, several lines for the details of
// the error dialog.
#include <QString>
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

class Error;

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
  ERR_RESOURCE_DAMAGED = 22,
  ERR_ODA_TEIGHA = 23,
  ERR_OUT_DOC_CANNOT_FIT_DATA = 24,
  ERR_NOTHING_TO_CONVERT = 25,
  ERR_FEATURE_NOT_AVAILABLE = 26,
  // 27 to 31 are not assigned.
  ERR_FILE_OPEN = 32,
  ERR_FILE_SAVE = 33,
  ERR_FILE_CREATE = 34,
  ERR_FILE_PATH_NOT_SPECIFIED = 35,
  ERR_FILE_IO = 36,
  ERR_FILE_READ_ONLY = 37,
  ERR_FILE_NOT_OPEN = 38,
  ERR_DIR_CREATE = 39,
  ERR_DIR_DELETE = 40,
  ERR_DIR_GET_DEFAULT = 41,
  ERR_FILE_ACCESS_DENIED = 42,
  ERR_PDF_STRUCTURE = 43,
  ERR_PDF_SYNTAX = 44,
  ERR_PDF_OBJECT_DAMAGED = 45,
  ERR_PDF_RESOURCE_DAMAGED = 46,
  ERR_PDF_STREAM_CORRUPTED = 47,
  ERR_PDF_UNSUPPORTED_FEATURE = 48,
  ERR_PDF_XREF_TABLE_FULL = 49,
  ERR_PDF_INCOMPATIBLE_VERSION = 50,
  ERR_PDF_UNSUPPORTED_VERSION = 51,
  ERR_PDF_WRONG_PASSWORD = 52,
  ERR_PDF_NO_SEC_HANDLER = 53,
  ERR_PDF_INCOMPATIBLE_SEC_HANDLER = 54,
  ERR_PS_STRUCTURE = 55,
  ERR_PS_SYNTAX = 56,
  ERR_PS_STACK_UNDERFLOW = 57,
  ERR_PS_STACK_OVERFLOW = 58,
  ERR_PS_TYPE_CHECK = 59,
  ERR_PS_RANGE_CHECK = 60,
  ERR_PS_UNDEFINED_RESULT = 61,
  ERR_XPS_STRUCTURE = 62,
  ERR_XPS_SYNTAX = 63,
  ERR_XPS_OBJECT_DAMAGED = 64,
  ERR_TEXT_UNSUPPORTED_ENCODING = 65,
  ERR_IMG_UNRECOGNIZED_FORMAT = 66,
  ERR_OCR_GENERAL = 67,
  // 68 is not assigned.
  ERR_OCR_ENGINE_LOAD = 69,
  ERR_OCR_ENGINE_MODULES = 70,
  ERR_OCR_IMAGE_LOAD = 71,
  ERR_OCR_IMAGE_PREPROCESSING = 72,
  ERR_OCR_PAGE_RECOGNITION = 73,
  ERR_OCR_PAGE_SYNTHESIS = 74,
  ERR_MS_OFFICE_MISSING = 75,
  ERR_MS_OFFICE_OLD = 76,
  ERR_MM_GENERAL_FAILURE = 77,
  ERR_MM_INCONSISTENCY = 78,
  ERR_MM_OUT_OF_RESOURCES = 79,
};

// The code's name ("ERR_FILE_IO" for 36), or its decimal digits when the table has no row.
QString GetErrorName(std::int32_t code);

// Each library's own name for one of its codes; empty for a code the library does not name.
QString GetTolkErrorName(std::int32_t code);
QString GetMoskErrorName(std::int32_t code);
QString GetFennErrorName(std::int32_t code);

// A library code mapped to the application code of the same name; ERR_UNKNOWN for a code the
// library's table does not hold.
std::int32_t MapTolkErrorCode(std::int32_t code);
std::int32_t MapMoskErrorCode(std::int32_t code);
// The PDF library's code that maps to this application code; ERR_UNKNOWN for none.
std::int32_t UnmapMoskErrorCode(std::int32_t code);
std::int32_t MapFennErrorCode(std::int32_t code);

// One line: "[Kax error:  Code: … Function: … Line: …]", the header naming the source of
// entry 0. Several lines: "Kax error\n", then "Code:\t…\n" and the other fields per entry.
QString ErrorToText(const Error& error, bool oneLine);

// Library records as they are: "[Tolk Error: …]" (capital E) or "Tolk error\n…", with the
// library's own code names, in the record's own order.
QString TolkErrorToText(const Tolk::Error& error, bool oneLine);
QString MoskErrorToText(const Mosk::Error& error, bool oneLine);
QString FennErrorToText(const Fenn::Error& error, bool oneLine);

// 8-bit text of the libraries and of error descriptions as a QString: UTF-8 when the bytes are
// valid UTF-8, else each byte one character (Latin-1).
QString EightBitToText(const char* text);
QString EightBitToText(const std::string& text);

}  // namespace Velmora::Kax
