#include "engine/base/startup.h"

#include <atomic>
#include <mutex>

#include "engine/base/filesystem.h"

namespace Velmora::Tolk {

namespace {

// The start-up state, guarded by `mutex`; whoever also takes the file-system lock takes this
// one first.
struct StartupState {
  std::mutex mutex;
  std::int32_t count = 0;
  StartupHook fontEnumInit = nullptr;
  StartupHook fontEnumUnInit = nullptr;
  StartupHook ocrRelease = nullptr;
  std::atomic<bool> ocrEngineStarted{false};
};

StartupState& State() {
  static StartupState state;
  return state;
}

}  // namespace

void Initialize(Error& error, const std::vector<std::u16string>& resourceFolders,
                const std::u16string& tempFolder, MissingResourceHandler* handler) {
  StartupState& state = State();
  std::lock_guard lock(state.mutex);
  error.Clear();
  if (state.count > 0) {
    ++state.count;
    return;
  }
  try {
    InitFileSystem(resourceFolders, handler, tempFolder);
    if (state.fontEnumInit) state.fontEnumInit();
    state.count = 1;
  } catch (...) {
    error = CurrentExceptionAsError("Velmora::Tolk::Initialize", __LINE__);
    // Leave nothing behind, so a later start-up can succeed.
    UnInitFileSystem();
  }
}

void UnInitialize(Error& error) {
  StartupState& state = State();
  std::lock_guard lock(state.mutex);
  error.Clear();
  if (state.count == 0) {
    error = Error("Velmora::Tolk::UnInitialize", ERR_NOT_INITIALIZED, __LINE__);
    return;
  }
  if (state.count > 1) {
    --state.count;
    return;
  }
  // The drawing kit has no shut-down to run on this platform.
  try {
    if (state.fontEnumUnInit) state.fontEnumUnInit();
    if (state.ocrEngineStarted.exchange(false) && state.ocrRelease) state.ocrRelease();
  } catch (...) {
    error = CurrentExceptionAsError("Velmora::Tolk::UnInitialize", __LINE__);
  }
  // The file system is cleared even when a hook failed, so the engine can start again.
  UnInitFileSystem();
  state.count = 0;
}

std::string GetVersionString() { return "Velmora Inc. PDF Converter 8.0.72"; }

void SetFontEnumHooks(StartupHook init, StartupHook uninit) {
  StartupState& state = State();
  std::lock_guard lock(state.mutex);
  state.fontEnumInit = init;
  state.fontEnumUnInit = uninit;
}

void SetOcrReleaseHook(StartupHook release) {
  StartupState& state = State();
  std::lock_guard lock(state.mutex);
  state.ocrRelease = release;
}

void SetOcrEngineStarted() { State().ocrEngineStarted = true; }

}  // namespace Velmora::Tolk
