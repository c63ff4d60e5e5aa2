#include "Kax/Options/tolkoptions.h"

namespace Velmora::Kax {

Tolk::Options& TolkOptions::Instance() {
  static Tolk::Options options;
  return options;
}

}  // namespace Velmora::Kax
