#include "pdf/typed/swapableptr.h"

#include "pdf/error.h"
#include "pdf/typed/objectstore.h"

namespace Velmora::Mosk::Sarn::Memory {

namespace {

[[noreturn]] void ThrowEmpty(const char* function, int line) {
  throw Error(ERR_MM_GENERAL_FAILURE, function, line);
}

}  // namespace

std::int64_t SwapablePtrBase::GetObjNum() const {
  if (rep_ == nullptr) ThrowEmpty("Velmora::Mosk::Sarn::Memory::SwapablePtrBase::GetObjNum", __LINE__);
  return rep_->objNum;
}

std::uint16_t SwapablePtrBase::GetGenNum() const {
  if (rep_ == nullptr) ThrowEmpty("Velmora::Mosk::Sarn::Memory::SwapablePtrBase::GetGenNum", __LINE__);
  return rep_->genNum;
}

bool SwapablePtrBase::IsIndirect() const {
  if (rep_ == nullptr) ThrowEmpty("Velmora::Mosk::Sarn::Memory::SwapablePtrBase::IsIndirect", __LINE__);
  return rep_->objNum != 0;
}

namespace {
// The value LoadObject is building from on this thread, when nothing else holds it.
thread_local const COS::Object* disposableValue = nullptr;
}  // namespace

bool SwapablePtrBase::IsDisposableValue(const COS::Object* value) noexcept {
  return value != nullptr && value == disposableValue;
}

void SwapablePtrBase::LoadObject(Factory factory) {
  if (rep_ == nullptr || rep_->objNum == 0 || rep_->object != nullptr || rep_->document == nullptr) {
    throw Error(ERR_MM_INCONSISTENCY, "Velmora::Mosk::Sarn::Memory::SwapablePtrBase::LoadObject", __LINE__);
  }
  // Keep the representation alive even if loading makes the store drop other handles.
  RefPtr keep(*this);
  COS::ObjectPtr value = rep_->document->LoadCOSObject(rep_->objNum, rep_->genNum, rep_->modified);
  struct Disposable {
    const COS::Object* saved;
    explicit Disposable(const COS::Object* value) : saved(disposableValue) { disposableValue = value; }
    ~Disposable() { disposableValue = saved; }
  } disposable(value.use_count() == 1 ? value.get() : nullptr);
  Swapable* object = factory(rep_->document, value);
  if (rep_->object != nullptr) {
    // Building the object loaded it again through another handle (a reference cycle
    // through direct members cannot do this, but a store may); keep the first one.
    delete object;
    return;
  }
  rep_->object = object;
}

void SwapablePtrBase::OnSetNew() {
  if (rep_ == nullptr || rep_->objNum == 0 || rep_->document == nullptr) {
    throw Error(ERR_MM_INCONSISTENCY, "Velmora::Mosk::Sarn::Memory::SwapablePtrBase::OnSetNew", __LINE__);
  }
  rep_->document->BackupObject(*rep_, BackupAction::Modified);
}

Swapable* SwapablePtrBase::Access(Factory factory, NameGetter name) const {
  if (rep_ == nullptr) throw Error(ERR_MM_GENERAL_FAILURE, name(), __LINE__);
  auto* self = const_cast<SwapablePtrBase*>(this);
  self->IncTimeStamp();
  if (rep_->object == nullptr) self->LoadObject(factory);
  return rep_->object;
}

void SwapablePtrBase::ThrowBadCast(NameGetter name) const {
  const_cast<SwapablePtrBase*>(this)->ReleaseRef();
  throw BadCast(name(), __LINE__);
}

void SwapablePtrBase::MakeWritable(Factory factory) {
  if (rep_ == nullptr || rep_->objNum == 0) return;
  OnSetNew();
  if (rep_->modified) return;
  IncTimeStamp();
  if (rep_->object == nullptr) LoadObject(factory);
  rep_->modified = true;
}

}  // namespace Velmora::Mosk::Sarn::Memory
