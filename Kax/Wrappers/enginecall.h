#pragma once
// How the document and page wrappers report a failure of a library call: one log line at the
// operation's own location, and the caller's error (when one was given) filled from the
// library's record. Called inside a catch handler; the document lock is already released.
#include "Kax/error.h"

namespace Velmora::Kax {

// Where an operation stands: its source file, line and qualified name (a string literal).
struct EngineCallSite {
  const char* file;
  int line;
  const char* function;
};

enum class EngineCallForm {
  // Conversions: a foreign exception is logged as "Unknown error type".
  Conversion,
  // Everything else: a foreign exception is logged as "Some unknown exception is caught".
  Query,
  // The action and media wrappers: a foreign exception is logged as "Unknown exception is caught".
  Wrapper,
};

// Handles the exception in flight. A foreign exception reports ERR_UNKNOWN naming the operation
// in either form, so that a conversion that failed never reads as a success.
void ReportEngineFailure(const EngineCallSite& at, Kax::Error* err, EngineCallForm form);

}  // namespace Velmora::Kax
