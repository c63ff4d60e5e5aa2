#pragma once
// The process-wide conversion options that every new engine document is built with.
#include "engine/base/options.h"

namespace Velmora::Kax {

class TolkOptions {
 public:
  // Every option at its default until the options are loaded.
  static Tolk::Options& Instance();
};

}  // namespace Velmora::Kax
