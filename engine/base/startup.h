#pragma once
// The engine's reference-counted start-up and shut-down, its identification text, and the
// hooks through which other parts of the engine join the first start-up and the last
// shut-down.
#include <string>
#include <vector>

#include "engine/base/error.h"

namespace Velmora::Tolk {

// Supplies resource files that are found in no resource folder; implemented by the
// application. The engine keeps the pointer it is given and never deletes it.
class MissingResourceHandler {
 public:
  // `relativePath` is relative to the resource folders, with "/" separators. True when the
  // resource could be supplied.
  virtual bool GetMissingResource(const std::u16string& relativePath) = 0;

 protected:
  ~MissingResourceHandler() = default;
};

// Starts the engine. Only the first call does work: it sets up the file system (see
// filesystem.h) and runs the font-enumeration start-up hook; later calls only count.
// `resourceFolders` are searched in order (empty entries skipped); an empty `tempFolder`
// asks for the private default; a null `handler` keeps a stub that answers false.
// `error` is the success record or the failure; nothing is thrown. A failed first start-up
// leaves the engine as it was before, so it can be started again.
void Initialize(Error& error, const std::vector<std::u16string>& resourceFolders,
                const std::u16string& tempFolder, MissingResourceHandler* handler);

// Takes one count off. The last call runs the shut-down hooks, removes every temporary entry
// this process left and clears the file-system state. ERR_NOT_INITIALIZED when not started.
void UnInitialize(Error& error);

// "Velmora Inc. PDF Converter 8.0.72".
std::string GetVersionString();

// Hooks of other engine parts. A hook left null does nothing. `init` runs at the first
// Initialize after the file system is set up and may throw an engine Error; `uninit` runs at
// the last UnInitialize and must not throw.
using StartupHook = void (*)();
void SetFontEnumHooks(StartupHook init, StartupHook uninit);
// Runs at the last UnInitialize when the OCR step has called SetOcrEngineStarted(); must not throw.
void SetOcrReleaseHook(StartupHook release);
// Called by the OCR step once it has started the OCR engine.
void SetOcrEngineStarted();

}  // namespace Velmora::Tolk
