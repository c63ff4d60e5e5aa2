#include "pdf/typed/dictionarypagetreenode.h"

#include "pdf/error.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/standin.h"

namespace Velmora::Mosk::Sarn {

namespace {

void BindUntypedLeaves(ObjectStore* document, const COS::ObjectPtr& value, Dictionary_PageTreeNode::KidsArray& kids) {
  // A kid that is neither a node nor a page by its /Type, but a dictionary without Kids (a
  // leaf whose /Type is missing or another one), is a page here: viewers show it as one.
  // Kids that are no dictionaries stay empty.
  const COS::ObjectPtr untyped = ResolveReference(document, false, value->GetDictionary().Get("Kids"));
  if (!untyped || !untyped->IsArray()) return;
  const COS::Array& elements = untyped->GetArray();
  for (std::size_t i = 0; i < kids.size() && i < elements.GetCount(); ++i) {
    auto& [node, page] = kids[i];
    if (node.IsNotNull() || page.IsNotNull()) continue;
    bool failed = false;
    page = SwapablePtr<Dictionary_Page>(LoadTypedPointer(document, elements.Get(static_cast<std::uint32_t>(i)), true,
                                                         &IsPageTreeLeaf, &CreateObject<Dictionary_Page>, &failed));
  }
}

}  // namespace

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
  BindUntypedLeaves(document, value, Kids);
}

COS::ObjectPtr Dictionary_PageTreeNode::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_PageTreeNode::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::Accepts(document, value) &&
         StandInTests::IsCategory(document, value, kPageTreeFamily, kPageTreeNodeType);
}

}  // namespace Velmora::Mosk::Sarn
