#pragma once
// The process-wide conversion options that every new engine document is built with.
#include "engine/base/options.h"

namespace Velmora::Kax {

class ErrorHandler;

class TolkOptions {
 public:
  static constexpr const char* kCurrentFileName = "Tolk.Options.Vorn.tolks";
  static constexpr const char* kOlderFileName = "Tolk.Options.xml";

  // Every option at its default until the options are loaded.
  static Tolk::Options& Instance();

  // Loads the options from "Tolk.Options.Vorn.tolks" in the per-user data folder, else from
  // "Tolk.Options.xml" there, else keeps the defaults. A file that cannot be read or holds no
  // options is reported to `handler` and leaves the defaults; false then.
  static bool LoadAtStartUp(ErrorHandler& handler);
};

}  // namespace Velmora::Kax
