#include "engine/base/startup.h"

namespace Velmora::Tolk {

void Initialize(Error& error, const std::vector<std::u16string>&, const std::u16string&,
                MissingResourceHandler*) {
  error = Error("Velmora::Tolk::Initialize", ERR_NOT_IMPLEMENTED, __LINE__);
}
void UnInitialize(Error& error) {
  error = Error("Velmora::Tolk::UnInitialize", ERR_NOT_IMPLEMENTED, __LINE__);
}
std::string GetVersionString() { return "Velmora Inc. PDF Converter 8.0.72"; }
MissingResourceHandler* GetMissingResourceHandler() { return nullptr; }
void SetFontEnumHooks(StartupHook, StartupHook) {}
void SetOcrReleaseHook(StartupHook) {}
void SetOcrEngineStarted() {}

}  // namespace Velmora::Tolk
