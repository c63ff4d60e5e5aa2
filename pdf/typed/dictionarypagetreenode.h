#pragma once
// An intermediate node of the page tree (a /Pages dictionary): its parent, its kids (each
// a node or a page), the page count and the attributes pages inherit. Parent and kids are
// bound lazily and never walked here: code that walks the tree keeps a visited set and a
// depth limit, and never trusts /Count to size anything.
#include <cstdint>

#include "pdf/typed/array2.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_PageTreeNode : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_PageTreeNode, DictionaryBase)
 public:
  using KidsArray = Array2<SwapablePtr<Dictionary_PageTreeNode>, SwapablePtr<Dictionary_Page>>;

  Dictionary_PageTreeNode() = default;

  SwapablePtr<Dictionary_PageTreeNode> Parent;
  KidsArray Kids;
  // As read; it sizes nothing.
  std::uint32_t Count = 0;
  SwapablePtr<Dictionary_Resource> Resources;
  SwapablePtr<Rectangle> MediaBox;
  SwapablePtr<Rectangle> CropBox;
  SwapablePtr<Integer> Rotate;
};

}  // namespace Velmora::Mosk::Sarn
