/*
 * Implements the sample typed classes, mostly by listing their keys in tables from which loading,
 * saving and acceptance checks work. The page class spells out by hand the table and the methods
 * using it, because its constructor also counts instances. The tree class uses no table: it reads
 * and writes its pairs itself and shares slot numbers with the store of carried values.
 */
#include "tests/pdf/typed/testtypes.h"

namespace Velmora::Mosk::Sarn::Testing {

const KeyTable& Dictionary_TestPage::GetKeyTable() {
  using Self = Dictionary_TestPage;
  static const MemberInfo members[] = {Fixed("Type", "Page", kRequired), Key<&Self::Rotate>("Rotate"),
                                       Key<&Self::MediaBox>("MediaBox")};
  static const KeyTable table(GetTypeName(), members, std::size(members));
  return table;
}

Dictionary_TestPage::Dictionary_TestPage(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  ReadTable(document, value, GetKeyTable());
  // Counted last because a constructor that throws gets no matching destructor call; counting
  // before ReadTable would leave the total one too high after a failed load.
  ++live;
}

COS::ObjectPtr Dictionary_TestPage::SaveSerialize() const { return WriteTable(GetKeyTable()); }

bool Dictionary_TestPage::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable());
}

SARN_DEFINE_TYPED(Dictionary_TestNode, Fixed("Type", "Pages", kRequired),
                  Key<&Self::Kids>("Kids", kWriteAlways),
                  Key<&Self::Count>("Count", kStrict | kRequired | kWriteAlways))

SARN_DEFINE_TYPED(Dictionary_TestWide, Fixed("Type", "Wide"), Key<&Self::Flag>("Flag", 0, 1),
                  Key<&Self::Count>("Count", kStrict | kRequired | kWriteAlways), Key<&Self::Small>("Small"),
                  Key<&Self::Big>("Big"), Key<&Self::Scale>("Scale", 0, 1.0), Key<&Self::Id>("ID"),
                  NameKey<&Self::BaseFont>("BaseFont"), Key<&Self::Title>("Title"),
                  EnumKey<&Self::Mode>("PageMode", kTestModes), Key<&Self::Widths>("Widths"),
                  NameKey<&Self::Names>("Names"), Key<&Self::Box>("Box"), Key<&Self::Page>("P", kCheck),
                  Key<&Self::DestName>("Dest", kCheck), Key<&Self::DestArray>("Dest", kCheck))

SARN_DEFINE_TYPED(Dictionary_TestNest, Key<&Self::Child>("Child"), Key<&Self::Depth>("Depth"))

Dictionary_TestTree::Dictionary_TestTree(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  COS::ObjectPtr names = value->GetDictionary().Get("Names");
  if (!names || !names->IsArray()) return;
  const COS::Array& elements = names->GetArray();
  // Elements are taken in pairs, so a last key without a value is left out: with three elements,
  // only i = 0 runs.
  for (std::uint32_t i = 0; i + 1 < elements.GetCount(); i += 2) {
    // Names.size() is read before the pair is added, so it is the index the new pair will get.
    // Saving passes that same index to WriteSlot, so the order of Names must not change between
    // loading and saving.
    Names.emplace_back(elements.Get(i)->GetText(),
                       LoadOrCarry<SwapablePtr<Dictionary_TestPage>>(document, elements.Get(i + 1), true, Carried,
                                                                      Names.size()));
  }
}

COS::ObjectPtr Dictionary_TestTree::SaveSerialize() const {
  COS::ObjectPtr names = COS::Object::NewArray();
  for (std::size_t i = 0; i < Names.size(); ++i) {
    names->GetArray().PushBack(MakeString(Names[i].first));
    names->GetArray().PushBack(Carried.WriteSlot(i, Names[i].second));
  }
  COS::ObjectPtr out = COS::Object::NewDictionary();
  out->GetDictionary().Set("Names", names);
  return out;
}

bool Dictionary_TestTree::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return DictionaryBase::Accepts(document, value);
}

SARN_DEFINE_TYPED(Stream_Test, Key<&Self::Width>("Width"))

}  // namespace Velmora::Mosk::Sarn::Testing
