/*
 * Turns the exception being handled into one log line at the call site and, when the caller passed
 * an error, into its new value. Each library's error type has its own handler, which keeps that
 * library's details.
 */
#include "Kax/Wrappers/enginecall.h"

#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace Velmora::Kax {

void ReportEngineFailure(const EngineCallSite& at, Kax::Error* err, EngineCallForm form) {
  try {
    // Rethrows the exception in flight so that the typed handlers can sort it; with none in
    // flight, a bare throw calls std::terminate.
    throw;
  } catch (const Tolk::Error& e) {
    LogLine(BeginLogLine(at.file, at.line, at.function)) << e;
    if (err) *err = Kax::Error(e);
  } catch (const Mosk::Error& e) {
    LogLine(BeginLogLine(at.file, at.line, at.function)) << e;
    if (err) *err = Kax::Error(e);
  } catch (const Fenn::Error& e) {
    LogLine(BeginLogLine(at.file, at.line, at.function)) << e;
    if (err) *err = Kax::Error(e);
  } catch (...) {
    const char* text = form == EngineCallForm::Conversion ? "Unknown error type"
                       : form == EngineCallForm::Wrapper  ? "Unknown exception is caught"
                                                          : "Some unknown exception is caught";
    LogLine(BeginLogLine(at.file, at.line, at.function)) << text;
    if (err) *err = Kax::Error(ERR_UNKNOWN, at.function, at.line);
  }
}

}  // namespace Velmora::Kax
