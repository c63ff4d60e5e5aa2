/*
 * Maps error codes to names and turns the exception in flight into the library's own Error. Both
 * converters rethrow it inside their own try block to sort it by type, so they may be called only
 * from an active handler: with no exception in flight, a bare throw calls std::terminate. One
 * returns the result, the other throws it.
 */
#include "pdf/error.h"

#include <exception>
#include <new>

namespace Velmora::Mosk {

namespace {
// Indexed by the ErrorCode value, so the order must follow the enum; entry 28 is
// ERR_PDF_WRONG_PASSWORD.
constexpr const char* kErrorNames[] = {
    "ERR_SUCCESS",
    "ERR_UNKNOWN",
    "ERR_NOT_IMPLEMENTED",
    "ERR_NOT_ENOUGH_MEMORY",
    "ERR_OUT_OF_RANGE",
    "ERR_INCONSISTENCY",
    "ERR_OBJECT_NOT_FOUND",
    "ERR_OBJECT_ALREADY_EXISTS",
    "ERR_WRONG_PARAM",
    "ERR_SMALL_BUFFER",
    "ERR_OBJ_NOT_SUPPORTED_OPERATION",
    "ERR_CANNOT_MAP_CHARACTER",
    "ERR_NOT_INITIALIZED",
    "ERR_NOT_ENOUGH_RESOURCES",
    "ERR_OBJECT_BUSY",
    "ERR_WRONG_FORMAT",
    "ERR_ABORTED",
    "ERR_MISSING_RESOURCE",
    "ERR_RESOURCE_DAMAGED",
    "ERR_PDF_STRUCTURE",
    "ERR_PDF_SYNTAX",
    "ERR_PDF_OBJECT_DAMAGED",
    "ERR_PDF_RESOURCE_DAMAGED",
    "ERR_PDF_STREAM_CORRUPTED",
    "ERR_PDF_UNSUPPORTED_FEATURE",
    "ERR_PDF_XREF_TABLE_FULL",
    "ERR_PDF_INCOMPATIBLE_VERSION",
    "ERR_PDF_UNSUPPORTED_VERSION",
    "ERR_PDF_WRONG_PASSWORD",
    "ERR_PDF_NO_SEC_HANDLER",
    "ERR_PDF_INCOMPATIBLE_SEC_HANDLER",
    "ERR_PS_STRUCTURE",
    "ERR_PS_SYNTAX",
    "ERR_PS_STACK_UNDERFLOW",
    "ERR_PS_STACK_OVERFLOW",
    "ERR_PS_TYPE_CHECK",
    "ERR_PS_RANGE_CHECK",
    "ERR_PS_UNDEFINED_RESULT",
    "ERR_IMG_UNRECOGNIZED_FORMAT",
    "ERR_FILE_OPEN",
    "ERR_FILE_SAVE",
    "ERR_FILE_CREATE",
    "ERR_FILE_PATH_NOT_SPECIFIED",
    "ERR_FILE_IO",
    "ERR_FILE_READ_ONLY",
    "ERR_FILE_NOT_OPEN",
    "ERR_DIR_CREATE",
    "ERR_DIR_DELETE",
    "ERR_DIR_GET_DEFAULT",
    "ERR_MM_GENERAL_FAILURE",
    "ERR_MM_INCONSISTENCY",
    "ERR_MM_OUT_OF_RESOURCES",
};
constexpr int kNameCount = static_cast<int>(sizeof kErrorNames / sizeof kErrorNames[0]);
// Stops the build when enum and table differ in length (51 + 1 = 52); the order is not checked.
static_assert(kNameCount == ERR_MM_OUT_OF_RESOURCES + 1);
}  // namespace

const char* GetErrorName(std::int32_t code) {
  // The code is signed, so both ends are tested: -1 and 52 give an empty string.
  return code >= 0 && code < kNameCount ? kErrorNames[code] : "";
}

const char* GetLibraryVersion() { return "Velmora Inc PDF Library 1.0.70"; }

Error CurrentExceptionAsError(const char* function, int line) {
  try {
    throw;
  } catch (const Error& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Error(ERR_NOT_ENOUGH_MEMORY, function, line);
  } catch (...) {
    return Error(ERR_UNKNOWN, function, line);
  }
}

void RethrowAsError(const char* function, int line) {
  try {
    throw;
  } catch (const Error&) {
    // Passes on the same object, so a type derived from Error is not sliced.
    throw;
  } catch (const std::bad_alloc&) {
    throw Error(ERR_NOT_ENOUGH_MEMORY, function, line);
  } catch (...) {
    throw Error(ERR_UNKNOWN, function, line);
  }
}

}  // namespace Velmora::Mosk
