#pragma once
// One node of a name tree: Kids (child nodes), Names (pairs of a byte-string key and a
// value) and Limits (the first and last key below the node). The node is read and written
// back as it is: keys are not checked for order or repetition, and Kids and Names may both
// be present. A child is bound lazily and never loaded here, so reading a node never walks
// the tree; whoever walks it keeps a visited set and a depth limit.
//
// A pair whose value the value class cannot type (refused by its loader, or failing to
// build) keeps the value as read in the pair and writes it back in its place, so neither
// the node nor whatever holds it fails to read or to save because of it; the pair stays
// with its value when pairs are added or removed around it. A pair whose key is not a string
// (a name, a number, a reference to nothing), and the lone last element of a Names array of
// odd length, is kept the same way: key and value as read, in their place, naming nothing.
//
// Dictionary_NameTreeNode<T> holds values of one class (T a typed pointer);
// Dictionary_NameTreeNode2<T1,T2> values of either of two classes, each value offered to
// both loaders with the check flag set (a referenced value is read once to decide).
#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/error.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/containersupport.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/typename.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

// The keys a name tree node models, for keeping the others.
const KeyTable& NameTreeNodeKeys();

namespace NameTree {

// The array under `key` (a reference resolved strictly); null when the key is absent. A
// reference to nothing is ERR_OBJECT_NOT_FOUND, another kind ERR_PDF_SYNTAX, both naming
// `constructorName()`.
COS::ObjectPtr ArrayEntry(ObjectStore* document, const COS::Dictionary& entries, const char* key,
                          NameGetter constructorName);
// The bytes of a pair's key: a string, or a reference to one.
Mosk::String ReadKey(ObjectStore* document, const COS::ObjectPtr& key, NameGetter constructorName);
// Like ReadKey, but false (and `out` untouched) for a key that is not a string or names no
// object, so that the caller can carry that pair.
bool TryReadKey(ObjectStore* document, const COS::ObjectPtr& key, Mosk::String& out);
// The pair starting at `index` of a Names array, cloned as read into `key` and `value`
// (`value` stays null when `index` is the array's last element).
void CarryMalformedPair(const COS::Array& elements, std::uint32_t index, COS::ObjectPtr& key,
                        COS::ObjectPtr& value);
// Appends a pair kept by CarryMalformedPair to `out`, as it was read.
void WriteMalformedPair(const COS::ObjectPtr& key, const COS::ObjectPtr& value, COS::Array& out);
// Limits: exactly two strings (each possibly by reference), else ERR_PDF_SYNTAX.
void ReadLimits(ObjectStore* document, const COS::ObjectPtr& value, List<Mosk::String>& out,
                NameGetter constructorName);
// Nothing for no limits, the array of two strings, else ERR_INCONSISTENCY.
COS::ObjectPtr WriteLimits(const List<Mosk::String>& limits, NameGetter saveName);

}  // namespace NameTree

// A pair of a name tree: the key's bytes and the value. `carried` is the value as read when
// the value class could not type it; it is written while `second` is empty.
// `carriedKey` is set for a pair read with a key that is not a string: the key as read,
// written back with `carried` (the value as read, none for the lone last element of an odd
// Names array) in the pair's place. Such a pair names nothing: walks pass it over.
template <class T>
struct NameTreePair {
  Mosk::String first;
  T second;
  COS::ObjectPtr carried;
  COS::ObjectPtr carriedKey = nullptr;

  bool IsMalformed() const { return carriedKey != nullptr; }
};

template <class T1, class T2>
struct NameTreePair2 {
  Mosk::String first;
  T1 second;   // set when the value is of the first class
  T2 second2;  // else set when it is of the second
  COS::ObjectPtr carried;
  COS::ObjectPtr carriedKey = nullptr;

  bool IsMalformed() const { return carriedKey != nullptr; }
};

template <class T>
class Dictionary_NameTreeNode : public DictionaryBase {
 public:
  using Node = Dictionary_NameTreeNode<T>;
  using Pair = NameTreePair<T>;
  template <class E>
  using Vector = std::vector<E, ::Velmora::Mosk::Memory::Allocator<E>>;

  Dictionary_NameTreeNode() = default;
  Dictionary_NameTreeNode(ObjectStore* document, const COS::ObjectPtr& value) {
    if (!value) throw Error(ERR_WRONG_PARAM, ConstructorName(), __LINE__);
    // A value of another kind is read through its entries: a stream's dictionary, else none.
    if (!value->IsDictionary() && !value->IsStream()) return;
    const COS::Dictionary& entries = value->GetDictionary();
    if (COS::ObjectPtr kids = NameTree::ArrayEntry(document, entries, "Kids", &ConstructorName)) {
      kidsRead_ = true;
      const COS::Array& elements = kids->GetArray();
      Kids.reserve(elements.GetCount());
      for (const COS::ObjectPtr& element : elements)
        Kids.push_back(LoadOrCarry<SwapablePtr<Node>>(document, element, false, kidsCarried_, Kids.size()));
    }
    if (COS::ObjectPtr names = NameTree::ArrayEntry(document, entries, "Names", &ConstructorName)) {
      namesRead_ = true;
      const COS::Array& elements = names->GetArray();
      const std::uint32_t count = elements.GetCount();
      Names.reserve(count / 2 + 1);
      for (std::uint32_t i = 0; i < count; i += 2) {
        Pair& pair = Names.emplace_back();
        if (i + 1 == count || !NameTree::TryReadKey(document, elements.Get(i), pair.first)) {
          NameTree::CarryMalformedPair(elements, i, pair.carriedKey, pair.carried);
          continue;
        }
        const COS::ObjectPtr& element = elements.Get(i + 1);
        bool failed = false;
        pair.second = LoadElement<T>(document, element, false, failed);
        if (pair.second.IsNull() && element) pair.carried = element->Clone();
      }
    }
    if (COS::ObjectPtr limits = entries.Get("Limits"))
      NameTree::ReadLimits(document, limits, Limits, &ConstructorName);
    unmodelled_.Collect(entries, NameTreeNodeKeys(), value->IsStream());
  }

  // Kids, Names, Limits, then the keys the node does not model; Kids and Names when they
  // hold something or were read. A pair with neither a value
  // nor a carried one, or Limits holding other than 0 or 2 keys: ERR_INCONSISTENCY.
  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewDictionary();
    COS::Dictionary& entries = out->GetDictionary();
    if (!Kids.empty() || kidsRead_) {
      COS::ObjectPtr array = COS::Object::NewArray();
      array->GetArray().Reserve(static_cast<std::uint32_t>(Kids.size()));
      for (std::size_t i = 0; i < Kids.size(); ++i)
        array->GetArray().PushBack(kidsCarried_.WriteSlot(i, Kids[i]));
      entries.Set("Kids", std::move(array));
    }
    if (!Names.empty() || namesRead_) {
      COS::ObjectPtr array = COS::Object::NewArray();
      array->GetArray().Reserve(static_cast<std::uint32_t>(2 * Names.size()));
      for (const Pair& pair : Names) {
        if (pair.IsMalformed()) {
          NameTree::WriteMalformedPair(pair.carriedKey, pair.carried, array->GetArray());
          continue;
        }
        COS::ObjectPtr written;
        if (pair.second.IsNotNull()) {
          written = MakeObject(pair.second);
        } else if (pair.carried) {
          written = pair.carried->Clone();
        } else {
          throw Error(ERR_INCONSISTENCY, SaveName(), __LINE__);
        }
        array->GetArray().PushBack(MakeString(pair.first));
        array->GetArray().PushBack(std::move(written));
      }
      entries.Set("Names", std::move(array));
    }
    if (COS::ObjectPtr limits = NameTree::WriteLimits(Limits, &SaveName))
      entries.Set("Limits", std::move(limits));
    unmodelled_.AppendTo(entries);
    return out;
  }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return DictionaryBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name =
        MakeTemplateName("Velmora::Mosk::Sarn::Dictionary_NameTreeNode", {ClassNameOf<T>()});
    return name;
  }

  // Kept values of Kids elements that could not be typed, by position.
  const CarriedElements& GetCarriedKids() const noexcept { return kidsCarried_; }

  Vector<SwapablePtr<Node>> Kids;
  Vector<Pair> Names;
  List<Mosk::String> Limits;

 private:
  static const char* ConstructorName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Dictionary_NameTreeNode");
    return name;
  }
  static const char* SaveName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::SaveSerialize");
    return name;
  }

  CarriedElements kidsCarried_;
  // An empty Kids or Names array that was read is written back.
  bool kidsRead_ = false;
  bool namesRead_ = false;
};

template <class T1, class T2>
class Dictionary_NameTreeNode2 : public DictionaryBase {
 public:
  using Node = Dictionary_NameTreeNode2<T1, T2>;
  using Pair = NameTreePair2<T1, T2>;
  template <class E>
  using Vector = std::vector<E, ::Velmora::Mosk::Memory::Allocator<E>>;

  Dictionary_NameTreeNode2() = default;
  Dictionary_NameTreeNode2(ObjectStore* document, const COS::ObjectPtr& value) {
    if (!value) throw Error(ERR_WRONG_PARAM, ConstructorName(), __LINE__);
    if (!value->IsDictionary() && !value->IsStream()) return;
    const COS::Dictionary& entries = value->GetDictionary();
    if (COS::ObjectPtr kids = NameTree::ArrayEntry(document, entries, "Kids", &ConstructorName)) {
      kidsRead_ = true;
      const COS::Array& elements = kids->GetArray();
      Kids.reserve(elements.GetCount());
      for (const COS::ObjectPtr& element : elements)
        Kids.push_back(LoadOrCarry<SwapablePtr<Node>>(document, element, false, kidsCarried_, Kids.size()));
    }
    if (COS::ObjectPtr names = NameTree::ArrayEntry(document, entries, "Names", &ConstructorName)) {
      namesRead_ = true;
      const COS::Array& elements = names->GetArray();
      const std::uint32_t count = elements.GetCount();
      Names.reserve(count / 2 + 1);
      for (std::uint32_t i = 0; i < count; i += 2) {
        Pair& pair = Names.emplace_back();
        if (i + 1 == count || !NameTree::TryReadKey(document, elements.Get(i), pair.first)) {
          NameTree::CarryMalformedPair(elements, i, pair.carriedKey, pair.carried);
          continue;
        }
        const COS::ObjectPtr& element = elements.Get(i + 1);
        bool failed = false;
        pair.second = LoadElement<T1>(document, element, true, failed);
        // The two classes are built from different kinds, so at most one takes a value.
        if (pair.second.IsNull()) pair.second2 = LoadElement<T2>(document, element, true, failed);
        if (pair.second.IsNull() && pair.second2.IsNull() && element) pair.carried = element->Clone();
      }
    }
    if (COS::ObjectPtr limits = entries.Get("Limits"))
      NameTree::ReadLimits(document, limits, Limits, &ConstructorName);
    unmodelled_.Collect(entries, NameTreeNodeKeys(), value->IsStream());
  }

  // As Dictionary_NameTreeNode; a pair writes its first-class value when set, else its
  // second-class value, else the value carried.
  COS::ObjectPtr SaveSerialize() const override {
    COS::ObjectPtr out = COS::Object::NewDictionary();
    COS::Dictionary& entries = out->GetDictionary();
    if (!Kids.empty() || kidsRead_) {
      COS::ObjectPtr array = COS::Object::NewArray();
      array->GetArray().Reserve(static_cast<std::uint32_t>(Kids.size()));
      for (std::size_t i = 0; i < Kids.size(); ++i)
        array->GetArray().PushBack(kidsCarried_.WriteSlot(i, Kids[i]));
      entries.Set("Kids", std::move(array));
    }
    if (!Names.empty() || namesRead_) {
      COS::ObjectPtr array = COS::Object::NewArray();
      array->GetArray().Reserve(static_cast<std::uint32_t>(2 * Names.size()));
      for (const Pair& pair : Names) {
        if (pair.IsMalformed()) {
          NameTree::WriteMalformedPair(pair.carriedKey, pair.carried, array->GetArray());
          continue;
        }
        COS::ObjectPtr written;
        if (pair.second.IsNotNull()) {
          written = MakeObject(pair.second);
        } else if (pair.second2.IsNotNull()) {
          written = MakeObject(pair.second2);
        } else if (pair.carried) {
          written = pair.carried->Clone();
        } else {
          throw Error(ERR_INCONSISTENCY, SaveName(), __LINE__);
        }
        array->GetArray().PushBack(MakeString(pair.first));
        array->GetArray().PushBack(std::move(written));
      }
      entries.Set("Names", std::move(array));
    }
    if (COS::ObjectPtr limits = NameTree::WriteLimits(Limits, &SaveName))
      entries.Set("Limits", std::move(limits));
    unmodelled_.AppendTo(entries);
    return out;
  }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return DictionaryBase::Accepts(document, value);
  }
  static const char* GetTypeName() {
    static const char* const name = MakeTemplateName("Velmora::Mosk::Sarn::Dictionary_NameTreeNode2",
                                                     {ClassNameOf<T1>(), ClassNameOf<T2>()});
    return name;
  }

  const CarriedElements& GetCarriedKids() const noexcept { return kidsCarried_; }

  Vector<SwapablePtr<Node>> Kids;
  Vector<Pair> Names;
  List<Mosk::String> Limits;

 private:
  static const char* ConstructorName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::Dictionary_NameTreeNode2");
    return name;
  }
  static const char* SaveName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::SaveSerialize");
    return name;
  }

  CarriedElements kidsCarried_;
  // An empty Kids or Names array that was read is written back.
  bool kidsRead_ = false;
  bool namesRead_ = false;
};

}  // namespace Velmora::Mosk::Sarn
