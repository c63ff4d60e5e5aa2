/*
 * Supplies the one key table that number tree nodes of every value type share.
 */
#include "pdf/typed/dictionarynumbertreenode.h"

namespace Velmora::Mosk::Sarn {

const KeyTable& NumberTreeNodeKeys() {
  static const MemberInfo members[] = {Fixed("Kids", ""), Fixed("Nums", ""), Fixed("Limits", "")};
  // Built on the first call, then reused by later ones.
  static const KeyTable table("Velmora::Mosk::Sarn::Dictionary_NumberTreeNode", members, std::size(members));
  return table;
}

}  // namespace Velmora::Mosk::Sarn
