#pragma once
// One bead of an article thread: its thread (in the first bead), the next and previous
// beads, its page and its rectangle on the page, kept in the order read.
#include <array>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Thread;

class Dictionary_Bead : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Bead, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Thread> T;
  SwapablePtr<Dictionary_Bead> N;
  SwapablePtr<Dictionary_Bead> V;
  SwapablePtr<Dictionary_Page> P;
  // Four numbers in the order read, not normalised. An array of four whose k-th element
  // is not a number keeps the numbers before it; any other value leaves all four at 0.
  std::array<double, 4> R{};
};

}  // namespace Velmora::Mosk::Sarn

#include "pdf/typed/navigation/dictionarythread.h"
