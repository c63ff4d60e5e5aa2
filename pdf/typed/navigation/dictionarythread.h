#pragma once
// An article thread: its first bead and its information dictionary. The beads form a ring
// through their N and V entries; they are bound lazily, so reading a thread reads none of
// them.
#include <vector>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarydocumentinformation.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Bead;

class Dictionary_Thread : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Thread, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Bead> F;
  SwapablePtr<Dictionary_DocumentInformation> I;

  // The beads in reading order: F, then each bead's N until the walk comes back to F. A
  // bead met a second time (a ring that does not return to F) or an empty N also ends the
  // walk, so it visits each bead of the file at most once. Loads each bead it passes; a
  // bead that fails to load passes its error on.
  std::vector<SwapablePtr<Dictionary_Bead>> GetBeads() const;
};

}  // namespace Velmora::Mosk::Sarn

#include "pdf/typed/navigation/dictionarybead.h"
