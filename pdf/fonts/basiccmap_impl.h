/*
 * Walks a would-be parent's usecmap chain before it is linked, refusing cycles and excess depth.
 */
#pragma once
// Template parts of basiccmap.h.
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::DAL::Helpers {

template <class CMap>
void CheckUseCMap(const CMap* child, const CMap* parent, const char* function) {
  // Starts at 1 for the child itself, so at most kMaxCMapChainDepth - 1 parents pass.
  int depth = 1;
  for (const CMap* p = parent; p != nullptr; p = p->GetUseCMap().get()) {
    if (p == child) throw Error(ERR_PDF_RESOURCE_DAMAGED, function, __LINE__, 0, "usecmap cycle");
    if (++depth > Limits::kMaxCMapChainDepth) {
      throw Error(ERR_PDF_RESOURCE_DAMAGED, function, __LINE__, Limits::kMaxCMapChainDepth,
                  "CMap chain deeper than Limits::kMaxCMapChainDepth");
    }
  }
}

}  // namespace Velmora::Mosk::DAL::Helpers
