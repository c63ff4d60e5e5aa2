/*
 * Keeps one process-wide count of start-ups behind a mutex. Exceptions raised while counting are
 * caught and handed back as an error record with the function's name.
 */
#include "textlib/library.h"

#include <cstdint>
#include <mutex>

namespace Velmora::Fenn {

namespace {
// A function-local static is built on the first call, so the lock is usable even during another
// file's static initialisation.
std::mutex& StartLock() {
  static std::mutex lock;
  return lock;
}
std::int32_t g_startCount = 0;
}  // namespace

const char* GetVersionString() { return "Velmora Inc Text Document Library 1.0.16"; }

Error Initialize() {
  try {
    std::lock_guard<std::mutex> hold(StartLock());
    ++g_startCount;
    return Error();
  } catch (...) {
    return CurrentExceptionAsError("Velmora::Fenn::Initialize", __LINE__);
  }
}

Error UnInitialize() {
  try {
    std::lock_guard<std::mutex> hold(StartLock());
    if (g_startCount == 0) return Error(ERR_NOT_INITIALIZED, "Velmora::Fenn::UnInitialize", __LINE__);
    --g_startCount;
    return Error();
  } catch (...) {
    return CurrentExceptionAsError("Velmora::Fenn::UnInitialize", __LINE__);
  }
}

}  // namespace Velmora::Fenn
