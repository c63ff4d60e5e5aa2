#include "pdf/dal/nameddestinations.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "pdf/cos/object.h"
#include "pdf/dal/nametree.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/navigation/dictionaryname.h"

namespace Velmora::Mosk::DAL {
namespace {

constexpr const char* kLookUp = "Velmora::Mosk::DAL::LookUpNamedDestination";

using DestsNode = Sarn::Dictionary_Name::DestinationTree;
using DestsNodePtr = Sarn::SwapablePtr<DestsNode>;
using DestsPair = DestsNode::Pair;
using ExplicitPtr = Sarn::SwapablePtr<Sarn::Destination>;

// What one place says of a name: nothing, an explicit destination, another name to look up,
// or a value that is no destination.
struct Found {
  enum class Kind { kNone, kDestination, kName, kDamaged } kind = Kind::kNone;
  ExplicitPtr destination;
  String next;
};

struct Answer {
  ExplicitPtr destination;
  Error error;
};

struct Cache {
  std::uint64_t stamp = 0;
  std::unordered_map<std::string, Answer> answers;
};

std::string Key(const String& name) { return std::string(name.data(), name.size()); }

// The name for an error's text: printable ASCII as it is, other bytes as #xx.
std::string Shown(const String& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && byte != '#') {
      shown += c;
    } else {
      shown += '#';
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

// The value behind one reference, or the value itself; null when it names nothing.
COS::ObjectPtr Resolved(Sarn::Document& document, const COS::ObjectPtr& value) {
  if (!value || !value->IsReference()) return value;
  COS::ObjectPtr target;
  if (!document.GetCOSObject(value, target).IsEmpty()) return nullptr;
  return target;
}

// A value as read from the file: an array, a dictionary with D, or a name or string.
Found FromValue(Sarn::Document& document, const COS::ObjectPtr& read, bool allowDictionary = true) {
  Found found;
  const COS::ObjectPtr value = Resolved(document, read);
  found.kind = Found::Kind::kDamaged;
  if (!value) return found;
  if (value->IsName() || value->IsString()) {
    found.kind = Found::Kind::kName;
    found.next = value->GetText();
  } else if (value->IsArray()) {
    try {
      found.destination = Sarn::GetSwapablePtr<Sarn::Destination>(&document, value, true);
    } catch (const Error&) {
      return found;
    }
    if (found.destination.IsNotNull()) found.kind = Found::Kind::kDestination;
  } else if (allowDictionary && value->IsDictionary()) {
    return FromValue(document, value->GetDictionary().Get("D"), false);
  }
  return found;
}

Found FromPair(Sarn::Document& document, const DestsPair& pair) {
  Found found;
  if (pair.second.IsNotNull()) {
    found.kind = Found::Kind::kDestination;
    found.destination = pair.second;
    return found;
  }
  if (pair.second2.IsNotNull() && pair.second2->D.IsNotNull()) {
    found.kind = Found::Kind::kDestination;
    found.destination = pair.second2->D;
    return found;
  }
  if (pair.carried) return FromValue(document, pair.carried);
  found.kind = Found::Kind::kDamaged;
  return found;
}

// Binary search over the pairs of a leaf in key order; a miss (or a pair that is not a
// string key in the way) falls back to every pair in turn.
Found SearchLeaf(Sarn::Document& document, const String& key, const DestsNode& leaf) {
  std::size_t low = 0;
  std::size_t high = leaf.Names.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const DestsPair& pair = leaf.Names[middle];
    if (pair.IsMalformed()) break;
    const int order = CompareTreeKeys(key, pair.first);
    if (order == 0) return FromPair(document, pair);
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  for (const DestsPair& pair : leaf.Names)
    if (!pair.IsMalformed() && CompareTreeKeys(pair.first, key) == 0) return FromPair(document, pair);
  return {};
}

Found SearchTree(Sarn::Document& document, const String& key, const DestsNodePtr& node, TreeWalkGuard& guard,
                 int depth);

// The kid's lower and upper limit, when it holds two in order.
bool KidRange(const DestsNodePtr& kid, String& low, String& high) {
  if (kid.IsNull()) return false;
  const Sarn::List<String>& limits = kid->Limits;
  if (limits.size() != 2 || CompareTreeKeys(limits[0], limits[1]) > 0) return false;
  low = limits[0];
  high = limits[1];
  return true;
}

Found SearchKids(Sarn::Document& document, const String& key, const DestsNode& node, TreeWalkGuard& guard,
                 int depth) {
  std::size_t low = 0;
  std::size_t high = node.Kids.size();
  String first;
  String last;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const DestsNodePtr kid = node.Kids[middle];
    if (!KidRange(kid, first, last)) break;
    if (CompareTreeKeys(key, first) < 0) {
      high = middle;
    } else if (CompareTreeKeys(key, last) > 0) {
      low = middle + 1;
    } else {
      Found found = SearchTree(document, key, kid, guard, depth + 1);
      if (found.kind != Found::Kind::kNone) return found;
      break;
    }
  }
  // Limits come from the file: when they do not lead to the key, every kid is searched (the
  // guard skips those already searched).
  for (std::size_t i = 0; i < node.Kids.size(); ++i) {
    const DestsNodePtr kid = node.Kids[i];
    if (kid.IsNull()) continue;
    Found found = SearchTree(document, key, kid, guard, depth + 1);
    if (found.kind != Found::Kind::kNone) return found;
  }
  return {};
}

Found SearchTree(Sarn::Document& document, const String& key, const DestsNodePtr& node, TreeWalkGuard& guard,
                 int depth) {
  if (!guard.Enter(node.GetRep(), depth, kLookUp, __LINE__)) return {};
  TreePathScope scope(guard, node.GetRep());
  Sarn::Memory::AutoLockPtr pin(node);
  const DestsNode& n = *node;
  // A node with kids is an intermediate node: its Names, if any, are not part of the tree.
  if (!n.Kids.empty()) return SearchKids(document, key, n, guard, depth);
  return SearchLeaf(document, key, n);
}

// The catalog's Dests dictionary as read: the typed maps, and for a value neither map takes
// (another name), the dictionary as it stands in the file.
Found SearchDictionary(Sarn::Document& document, const Sarn::SwapablePtr<Sarn::Dictionary_Catalog>& catalog,
                       const String& key) {
  const auto dests = catalog->Dests;
  if (dests.IsNull()) return {};
  const std::string_view name(key.data(), key.size());
  Found found;
  {
    Sarn::Memory::AutoLockPtr pin(dests);
    const auto& map = *dests;
    if (const auto it = map.First.find(key); it != map.First.end() && it->second.IsNotNull()) {
      found.kind = Found::Kind::kDestination;
      found.destination = it->second;
      return found;
    }
    if (const auto it = map.Second.find(key); it != map.Second.end() && it->second.IsNotNull()) {
      if (it->second->D.IsNull()) {
        found.kind = Found::Kind::kDamaged;
        return found;
      }
      found.kind = Found::Kind::kDestination;
      found.destination = it->second->D;
      return found;
    }
    if (COS::ObjectPtr carried = map.GetCarried().Get(name)) return FromValue(document, carried);
  }
  // The typed maps drop a value that is neither an array nor a dictionary; read the entry
  // itself so that a name standing for another name is followed.
  const Sarn::Memory::SwapablePtrBase& pointer = document.GetCatalogPtr();
  if (pointer.IsNull() || !pointer.IsIndirect()) return {};
  const COS::ObjectPtr raw =
      Resolved(document, COS::Object::NewReference(pointer.GetObjNum(), pointer.GetGenNum()));
  if (!raw || !raw->IsDictionary()) return {};
  const COS::ObjectPtr map = Resolved(document, raw->GetDictionary().Get("Dests"));
  if (!map || !map->IsDictionary()) return {};
  const COS::ObjectPtr value = map->GetDictionary().Get(name);
  if (!value) return {};
  return FromValue(document, value);
}

Found SearchDocument(Core& core, const String& key) {
  Sarn::Document& document = core.GetDocument();
  const auto catalog = core.GetCatalog();
  if (catalog.IsNull()) return {};
  const auto names = catalog->Names;
  if (names.IsNotNull()) {
    const DestsNodePtr root = names->Dests;
    if (root.IsNotNull()) {
      TreeWalkGuard guard;
      Found found = SearchTree(document, key, root, guard, 0);
      if (found.kind != Found::Kind::kNone) return found;
    }
  }
  return SearchDictionary(document, catalog, key);
}

Answer Resolve(Core& core, const String& name) {
  Answer answer;
  try {
    std::unordered_set<std::string> passed;
    String key = name;
    for (int step = 0; step <= Limits::kMaxDestinationChain; ++step) {
      if (!passed.insert(Key(key)).second) break;
      Found found = SearchDocument(core, key);
      switch (found.kind) {
        case Found::Kind::kDestination:
          answer.destination = std::move(found.destination);
          return answer;
        case Found::Kind::kName:
          key = std::move(found.next);
          continue;
        case Found::Kind::kDamaged:
          answer.error = Error(ERR_PDF_OBJECT_DAMAGED, kLookUp, __LINE__, 0,
                               "named destination (" + Shown(name) + ") whose value is no destination");
          return answer;
        case Found::Kind::kNone:
          break;
      }
      answer.error = Error(ERR_OBJECT_NOT_FOUND, kLookUp, __LINE__, 0,
                           "named destination (" + Shown(name) + ") not found");
      return answer;
    }
    answer.error = Error(ERR_OBJECT_NOT_FOUND, kLookUp, __LINE__, 0,
                         "named destination (" + Shown(name) +
                             ") not found: its chain of names loops or passes Limits::kMaxDestinationChain");
  } catch (const Error& e) {
    answer.error = e;
  }
  return answer;
}

}  // namespace

Sarn::SwapablePtr<Sarn::Destination> LookUpNamedDestination(Core& core, const String& name) {
  std::shared_ptr<void>& slot = core.GetNamedDestinationCache();
  const std::uint64_t stamp = core.GetDocument().GetChangeStamp();
  auto cache = std::static_pointer_cast<Cache>(slot);
  if (!cache || cache->stamp != stamp) {
    cache = std::make_shared<Cache>();
    cache->stamp = stamp;
    slot = cache;
  }
  const std::string key = Key(name);
  auto it = cache->answers.find(key);
  if (it == cache->answers.end()) it = cache->answers.emplace(key, Resolve(core, name)).first;
  if (!it->second.error.IsEmpty()) throw it->second.error;
  return it->second.destination;
}

}  // namespace Velmora::Mosk::DAL
