#pragma once
// A small in-memory typed-object store for the typed layer's tests: a "file" of untyped
// objects by number, an object table, a swap area and a log of backups. It answers the
// store interface the way the real store does, without a PDF file underneath.
#include <map>
#include <utility>
#include <vector>

#include "pdf/error.h"
#include "pdf/typed/objectstore.h"
#include "pdf/typed/objrepptr.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn::Testing {

class FakeStore : public ObjectStore {
 public:
  ~FakeStore() override {
    for (Memory::ObjRepPtr& entry : table_) entry.GetRep()->Unload();
  }

  // Puts `value` into the "file" as object `objNum`, generation 0.
  void Put(std::int64_t objNum, COS::ObjectPtr value) { file_[objNum] = std::move(value); }
  COS::ObjectPtr Ref(std::int64_t objNum) const { return COS::Object::NewReference(objNum, 0); }

  COS::ObjectPtr LoadCOSObject(std::int64_t objNum, std::uint16_t genNum, bool fromSwapStore) override {
    if (objNum < 1 || genNum == 65535) throw Error(ERR_WRONG_PARAM, "FakeStore::LoadCOSObject", __LINE__);
    ++loads;
    if (fromSwapStore) {
      auto it = swap_.find(objNum);
      if (it == swap_.end()) throw Error(ERR_OBJECT_NOT_FOUND, "FakeStore::LoadCOSObject", __LINE__);
      COS::ObjectPtr value = it->second;
      swap_.erase(it);
      return value;
    }
    auto it = file_.find(objNum);
    if (it == file_.end()) throw Error(ERR_PDF_STRUCTURE, "FakeStore::LoadCOSObject", __LINE__);
    return it->second->Clone();
  }

  Memory::ObjRepPtr GetObjectPtr(const COS::ObjectPtr& reference) override {
    if (!reference || !reference->IsReference()) return {};
    if (Memory::ObjRepPtr* entry = Find(reference->GetObjectNumber(), reference->GetGeneration()))
      return *entry;
    table_.emplace_back(this, reference->GetObjectNumber(), reference->GetGeneration());
    return table_.back();
  }

  Error GetCOSObject(const COS::ObjectPtr& reference, COS::ObjectPtr& value) override {
    if (!reference || !reference->IsReference())
      return Error(ERR_WRONG_PARAM, "FakeStore::GetCOSObject", __LINE__);
    const std::int64_t objNum = reference->GetObjectNumber();
    if (Memory::ObjRepPtr* entry = Find(objNum, reference->GetGeneration());
        entry && entry->GetRep()->modified) {
      const Memory::ObjRep* rep = entry->GetRep();
      value = rep->object ? rep->object->SaveSerialize() : swap_.at(objNum)->Clone();
      return {};
    }
    auto it = file_.find(objNum);
    if (it == file_.end()) return Error(ERR_OBJECT_NOT_FOUND, "FakeStore::GetCOSObject", __LINE__);
    value = it->second->Clone();
    return {};
  }

  void BackupObject(Memory::ObjRep& rep, BackupAction action) override {
    backups.emplace_back(rep.objNum, action);
  }

  // Makes a direct object indirect under the next free number.
  std::int64_t AddNewObject(const Memory::SwapablePtrBase& pointer) {
    const std::int64_t objNum = nextNumber_++;
    table_.emplace_back(pointer, this, objNum, 0);
    BackupObject(*table_.back().GetRep(), BackupAction::Added);
    return objNum;
  }

  // Swaps an object out as the real store does: a modified one is kept in the swap area.
  void SwapOut(std::int64_t objNum) {
    Memory::ObjRep* rep = Find(objNum, 0)->GetRep();
    if (rep->modified) swap_[objNum] = rep->object->SaveSerialize();
    rep->Unload();
  }

  // A handle on the table entry of object `objNum`.
  template <class T>
  SwapablePtr<T> Get(std::int64_t objNum) {
    return SwapablePtr<T>(GetObjectPtr(Ref(objNum)));
  }

  std::size_t GetTableSize() const { return table_.size(); }

  int loads = 0;
  std::vector<std::pair<std::int64_t, BackupAction>> backups;

 private:
  Memory::ObjRepPtr* Find(std::int64_t objNum, std::uint16_t genNum) {
    for (Memory::ObjRepPtr& entry : table_) {
      if (entry.GetRep()->objNum == objNum && entry.GetRep()->genNum == genNum) return &entry;
    }
    return nullptr;
  }

  std::map<std::int64_t, COS::ObjectPtr> file_;
  std::map<std::int64_t, COS::ObjectPtr> swap_;
  std::vector<Memory::ObjRepPtr> table_;
  std::int64_t nextNumber_ = 1000;
};

}  // namespace Velmora::Mosk::Sarn::Testing
