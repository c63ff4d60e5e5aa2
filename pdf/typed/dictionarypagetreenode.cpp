#include "pdf/typed/dictionarypagetreenode.h"

#include "pdf/error.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/standin.h"

namespace Velmora::Mosk::Sarn {

SARN_KEY_TABLE(Dictionary_PageTreeNode,
               Fixed("Type", "Pages"),
               Key<&Self::Parent>("Parent"),
               Key<&Self::Kids>("Kids", kStrict | kRequired | kWriteAlways),
               Key<&Self::Count>("Count", kStrict | kRequired | kWriteAlways),
               Key<&Self::Resources>("Resources"),
               Key<&Self::MediaBox>("MediaBox"),
               Key<&Self::CropBox>("CropBox"),
               Key<&Self::Rotate>("Rotate"))

Dictionary_PageTreeNode::Dictionary_PageTreeNode(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  if (GetDictionaryType(document, kPageTreeFamily, value) != kPageTreeNodeType)
    throw Error(ERR_INCONSISTENCY, GetKeyTable().ConstructorName(), __LINE__);
  ReadTable(document, value, GetKeyTable());
}

COS::ObjectPtr Dictionary_PageTreeNode::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_PageTreeNode::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::Accepts(document, value) &&
         StandInTests::IsCategory(document, value, kPageTreeFamily, kPageTreeNodeType);
}

}  // namespace Velmora::Mosk::Sarn
