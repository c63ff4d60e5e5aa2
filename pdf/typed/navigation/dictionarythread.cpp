#include "pdf/typed/navigation/dictionarythread.h"

#include <set>
#include <utility>

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Thread,
                  Fixed("Type", "Thread", kStrict),
                  Key<&Self::F>("F"),
                  Key<&Self::I>("I"))

std::vector<SwapablePtr<Dictionary_Bead>> Dictionary_Thread::GetBeads() const {
  std::vector<SwapablePtr<Dictionary_Bead>> beads;
  // Indirect beads by object number and generation; a direct bead cannot be met twice.
  std::set<std::pair<std::int64_t, std::uint16_t>> visited;
  for (SwapablePtr<Dictionary_Bead> bead = F; bead.IsNotNull(); bead = bead->N) {
    if (bead.IsIndirect() && !visited.emplace(bead.GetObjNum(), bead.GetGenNum()).second) break;
    beads.push_back(bead);
  }
  return beads;
}

}  // namespace Velmora::Mosk::Sarn
