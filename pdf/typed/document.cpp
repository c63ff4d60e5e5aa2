#include "pdf/typed/document.h"

#include <functional>
#include <utility>

#include "pdf/cos/document.h"
#include "pdf/memory.h"
#include "pdf/typed/startup.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kDocumentLoad = "Velmora::Mosk::Sarn::Document::LoadCOSObject";
constexpr const char* kGetObjectPtr = "Velmora::Mosk::Sarn::Document::GetObjectPtr";
constexpr const char* kGetCOSObject = "Velmora::Mosk::Sarn::Document::GetCOSObject";
constexpr const char* kFetchHeader = "Velmora::Mosk::Sarn::Document::FetchHeader";
constexpr const char* kDocumentAdd = "Velmora::Mosk::Sarn::Document::AddNewObject";
constexpr const char* kDocumentAdopt = "Velmora::Mosk::Sarn::Document::AdoptDirectObject";
constexpr const char* kDocumentDelete = "Velmora::Mosk::Sarn::Document::DeleteObject";
constexpr const char* kDocumentGetFormat = "Velmora::Mosk::Sarn::Document::GetFormat";
constexpr const char* kGetTableEntry = "Velmora::Mosk::Sarn::Document::GetTableEntry";

// The options every store opens its file structure with.
COS::DocumentOptions StoreOptions() {
  COS::DocumentOptions options;
  options.cacheObjectStreams = true;
  options.reuseFreeNumbers = true;
  options.objectStreamLimit = 200;
  options.smallObjectStreamLimit = 100;
  return options;
}

// Unties from the document the entry of an object that could not be added, so that nothing
// stands for the number that is given back.
void DocumentDetachFailedEntry(Memory::ObjRepPtr& entry) {
  Memory::ObjRep* rep = entry.GetRep();
  if (rep == nullptr) return;
  rep->document = nullptr;
  rep->objNum = 0;
  rep->genNum = 0;
  rep->modified = false;
}

}  // namespace

Document::Document(IO::InputStreamPtr stream, std::shared_ptr<COS::SecurityHandler> securityHandler,
                   SnapshotSynchronizer* synchronizer, std::uint32_t undoDepth)
    : stream_(std::move(stream)),
      securityHandler_(std::move(securityHandler)),
      savingSecurityHandler_(securityHandler_),
      undoDepth_(undoDepth),
      synchronizer_(synchronizer) {
  fileStructure_ = std::allocate_shared<COS::Document>(
      Mosk::Memory::Allocator<COS::Document>(), StoreOptions(), stream_, false, securityHandler_, undoDepth_);

  COS::Document::ObjectIdList objects;
  fileStructure_->GetIndirectObjectList(objects);
  table_.reserve(objects.size());
  index_.reserve(objects.size());
  for (const auto& [number, generation] : objects)
    Append(Memory::ObjRepPtr(this, static_cast<std::int64_t>(number), generation));

  // A file without a usable Root or Info leaves the pointer empty rather than failing
  // here; the document model reports a missing catalog when it asks for one.
  if (fileStructure_->GetRootNumber() != 0) {
    catalog_ = Memory::SwapablePtrBase(GetObjectPtr(COS::Object::NewReference(
        static_cast<std::int64_t>(fileStructure_->GetRootNumber()), fileStructure_->GetRootGeneration())));
  }
  if (fileStructure_->GetInfoNumber() != 0) {
    info_ = Memory::SwapablePtrBase(GetObjectPtr(COS::Object::NewReference(
        static_cast<std::int64_t>(fileStructure_->GetInfoNumber()), fileStructure_->GetInfoGeneration())));
  }

  RegisterDocument(this);
  registered_ = true;
}

Document::~Document() {
  if (registered_) {
    try {
      UnregisterDocument(this);
    } catch (...) {
      // The layer was stopped under us; nothing is left to unregister from.
    }
  }
  for (Memory::ObjRepPtr& entry : table_) {
    if (Memory::ObjRep* rep = entry.GetRep()) rep->Unload();
  }
  catalog_.ReleaseRef();
  info_.ReleaseRef();
  // Handles elsewhere may outlive the store; with no store behind them they fail cleanly
  // on use instead of reaching freed memory.
  for (Memory::ObjRepPtr& entry : table_) {
    if (Memory::ObjRep* rep = entry.GetRep()) rep->document = nullptr;
  }
}

Memory::ObjRep* Document::Find(std::int64_t objNum, std::uint16_t genNum) const {
  const auto found = index_.find(Key{objNum, genNum});
  return found == index_.end() ? nullptr : found->second;
}

void Document::Append(Memory::ObjRepPtr entry) {
  Memory::ObjRep* rep = entry.GetRep();
  // Room first, so that a failure leaves the table and the index in step.
  if (table_.size() == table_.capacity()) table_.reserve(table_.size() < 16 ? 16 : 2 * table_.size());
  index_.emplace(Key{rep->objNum, rep->genNum}, rep);
  table_.push_back(std::move(entry));
}

COS::ObjectPtr Document::ReadFromFile(std::int64_t objNum, std::uint16_t genNum) {
  COS::ObjectPtr value = fileStructure_->ReadIndirectObjectOrDefault(objNum, genNum);
  // Typed streams always hold decoded data.
  if (value && value->IsStream()) fileStructure_->DecodeIndirectObject(*value);
  return value;
}

COS::ObjectPtr Document::LoadCOSObject(std::int64_t objNum, std::uint16_t genNum, bool fromSwapStore) {
  if (objNum < 1 || genNum == 65535) throw Error(ERR_WRONG_PARAM, kDocumentLoad, __LINE__);
  if (!fileStructure_ || !fileStructure_->HasIndirectObject(static_cast<std::uint64_t>(objNum), genNum)) {
    throw Error(ERR_PDF_STRUCTURE, kDocumentLoad, __LINE__, objNum);
  }
  COS::ObjectPtr value;
  try {
    value = fromSwapStore ? swap_.ReadIndirectObject(static_cast<std::uint64_t>(objNum), genNum, true)
                          : ReadFromFile(objNum, genNum);
  } catch (...) {
    RethrowAsError(kDocumentLoad, __LINE__);
  }

  // The total is read without the allocator's lock: a moment-old value only shifts when
  // swapping starts.
  if (Mosk::Memory::GetAllocatedSize() > swapThreshold_) {
    try {
      SwapOptimal();
    } catch (...) {
      // The caller will not build the object, and its swap record is already gone: put the
      // state back so that nothing is lost, then report the swapping failure.
      if (fromSwapStore) {
        try {
          swap_.WriteIndirectObject(static_cast<std::uint64_t>(objNum), genNum, value);
        } catch (...) {
        }
      }
      throw;
    }
  }
  return value;
}

Memory::ObjRepPtr Document::GetObjectPtr(std::int64_t objNum, std::uint16_t genNum) {
  Memory::ObjRep* rep = Find(objNum, genNum);
  if (rep == nullptr) throw Error(ERR_MM_INCONSISTENCY, kGetObjectPtr, __LINE__, objNum);
  Memory::ObjRepPtr entry;
  entry.RefPtr::operator=(rep);
  return entry;
}

Memory::ObjRepPtr Document::GetObjectPtr(const COS::ObjectPtr& reference) {
  if (!reference || !reference->IsReference()) return {};
  const std::int64_t objNum = reference->GetObjectNumber();
  const std::uint16_t genNum = reference->GetGeneration();
  if (Find(objNum, genNum) == nullptr) {
    // Whether the file holds the object is found out when it is loaded.
    Append(Memory::ObjRepPtr(this, objNum, genNum));
  }
  return GetObjectPtr(objNum, genNum);
}

Error Document::GetCOSObject(const COS::ObjectPtr& reference, COS::ObjectPtr& value) {
  return FetchUntyped(reference, value, false, kGetCOSObject);
}

Error Document::FetchHeader(const COS::ObjectPtr& reference, COS::ObjectPtr& value) {
  return FetchUntyped(reference, value, true, kFetchHeader);
}

// A changed object is read from its typed form or the swap file; an unchanged one from the file,
// where a stream's data is left undecoded when only its dictionary is asked for.
Error Document::FetchUntyped(const COS::ObjectPtr& reference, COS::ObjectPtr& value, bool headerOnly,
                             const char* function) {
  value.reset();
  if (!reference || !reference->IsReference()) return Error(ERR_WRONG_PARAM, function, __LINE__);
  const std::int64_t objNum = reference->GetObjectNumber();
  const std::uint16_t genNum = reference->GetGeneration();
  try {
    const Memory::ObjRep* rep = Find(objNum, genNum);
    if (rep != nullptr && rep->modified) {
      value = rep->object ? rep->object->SaveSerialize()
                          : swap_.ReadIndirectObject(static_cast<std::uint64_t>(objNum), genNum, false);
    } else {
      if (objNum < 1 || genNum == 65535) return Error(ERR_WRONG_PARAM, function, __LINE__);
      value = headerOnly ? fileStructure_->ReadIndirectObjectOrDefault(objNum, genNum) : ReadFromFile(objNum, genNum);
    }
    return {};
  } catch (...) {
    value.reset();
    return CurrentExceptionAsError(function, __LINE__);
  }
}

Memory::ObjRepPtr Document::AppendAtFreeNumber(const Memory::SwapablePtrBase& pointer, bool recorded,
                                               const char* site) {
  const auto changeEntries = [&](const std::function<void()>& change) {
    if (recorded) {
      change();
    } else {
      fileStructure_->RunUnrecorded(change);
    }
  };
  std::uint64_t number = 0;
  std::uint16_t generation = 0;
  changeEntries([&] { fileStructure_->CRTGetFreeEntry(number, generation, true, false); });
  Memory::ObjRepPtr entry;
  try {
    entry = Memory::ObjRepPtr(pointer, this, static_cast<std::int64_t>(number), generation);
    Append(entry);
  } catch (...) {
    // Give the number back, so that a failure leaves no in-use entry without an object.
    DocumentDetachFailedEntry(entry);
    try {
      changeEntries([&] { fileStructure_->CRTFreeEntry(number, generation); });
    } catch (...) {
    }
    RethrowAsError(site, __LINE__);
  }
  return entry;
}

void Document::AddNewObject(const Memory::SwapablePtrBase& pointer) {
  if (pointer.IsNull() || pointer.IsIndirect()) throw Error(ERR_WRONG_PARAM, kDocumentAdd, __LINE__);
  Memory::ObjRepPtr entry = AppendAtFreeNumber(pointer, true, kDocumentAdd);
  fileStructure_->SetModified(true);
  // A new object counts as just used.
  entry.IncTimeStamp();
  BackupObject(*entry.GetRep(), BackupAction::Added);
}

void Document::AdoptDirectObject(const Memory::SwapablePtrBase& pointer, const Memory::SwapablePtrBase& holder) {
  if (pointer.IsNull() || pointer.IsIndirect() || holder.IsNull() || !holder.IsIndirect() ||
      holder.GetRep()->document != this || holder.GetRep()->object == nullptr)
    throw Error(ERR_WRONG_PARAM, kDocumentAdopt, __LINE__);
  Memory::ObjRepPtr entry = AppendAtFreeNumber(pointer, false, kDocumentAdopt);
  entry.IncTimeStamp();
  adopted_.insert(entry.GetRep()->objNum);
  // The holder now writes a reference in the dictionary's place: it is kept in memory or the
  // swap store from now on, as a changed object is, but its change is the adoption alone.
  Memory::ObjRep& held = *holder.GetRep();
  if (!held.modified) {
    held.modified = true;
    adopted_.insert(held.objNum);
  }
}

void Document::DeleteObject(const Memory::SwapablePtrBase& pointer) {
  if (pointer.IsNull() || !pointer.IsIndirect()) throw Error(ERR_WRONG_PARAM, kDocumentDelete, __LINE__);
  const std::int64_t objNum = pointer.GetObjNum();
  const std::uint16_t genNum = pointer.GetGenNum();
  // Looked up first, so that an unknown object leaves the cross-reference table untouched.
  Memory::ObjRep* rep = Find(objNum, genNum);
  if (rep == nullptr) throw Error(ERR_OBJECT_NOT_FOUND, kDocumentDelete, __LINE__, objNum);
  fileStructure_->DeleteIndirectObject(static_cast<std::uint64_t>(objNum), genNum);
  BackupObject(*rep, BackupAction::Deleted);
  if (rep->object != nullptr) {
    rep->Unload();
  } else if (rep->modified && swap_.HasIndirectObject(static_cast<std::uint64_t>(objNum), genNum)) {
    swap_.DeleteIndirectObject(static_cast<std::uint64_t>(objNum), genNum);
  }
  rep->modified = false;
}

COS::PDFFormat Document::GetFormat() const {
  if (!fileStructure_) throw Error(ERR_FILE_NOT_OPEN, kDocumentGetFormat, __LINE__);
  return fileStructure_->GetFormat();
}

const Memory::ObjRepPtr& Document::GetTableEntry(std::size_t index) const {
  if (index >= table_.size()) throw Error(ERR_OUT_OF_RANGE, kGetTableEntry, __LINE__);
  return table_[index];
}

}  // namespace Velmora::Mosk::Sarn
