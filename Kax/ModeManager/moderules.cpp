/*
 * Compares the manager's stored mode with the one a rule needs; without a manager the answer is
 * false.
 */
#include "Kax/ModeManager/moderules.h"

#include "Kax/ModeManager/modemanager.h"

namespace Velmora::Kax {

bool ModeRule::CurrentModeIs(DocumentInteractionMode mode) const {
  return manager_ && manager_->GetMode() == mode;
}

}  // namespace Velmora::Kax
