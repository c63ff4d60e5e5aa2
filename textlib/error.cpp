/*
 * Translates error codes to their names and the exception being handled to an Error record.
 */
#include "textlib/error.h"

#include <exception>
#include <new>

namespace Velmora::Fenn {

const char* GetErrorName(std::int32_t code) {
  static constexpr const char* kNames[] = {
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
      "ERR_TEXT_UNSUPPORTED_ENCODING",
      "ERR_FILE_OPEN",
      "ERR_FILE_CREATE",
      "ERR_FILE_PATH_NOT_SPECIFIED",
      "ERR_FILE_IO",
      "ERR_FILE_NOT_OPEN",
  };
  // The table is indexed by code, 23 names for codes 0 to 22. This checks the count, not the
  // order, so a new code's name must stand at its own index.
  static_assert(sizeof kNames / sizeof kNames[0] == ERR_FILE_NOT_OPEN + 1);
  return code >= 0 && code <= ERR_FILE_NOT_OPEN ? kNames[code] : "";
}

Error CurrentExceptionAsError(const char* function, int line) {
  try {
    // Rethrows the current exception to sort it by type. Without one being handled, this ends the
    // program through std::terminate.
    throw;
  } catch (const Error& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Error(ERR_NOT_ENOUGH_MEMORY, function, line);
  } catch (...) {
    return Error(ERR_UNKNOWN, function, line);
  }
}

}  // namespace Velmora::Fenn
