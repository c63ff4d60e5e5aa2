#pragma once
// Typed handles: SwapablePtrBase adds identity queries, loading and change backup to the
// counted reference; SwapablePtr<T> adds access to the typed object T, loading it from its
// store on first use. Everything that does not depend on T lives in the base and in
// swapableptr.cpp, so that the hundreds of instances stay small.
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "pdf/error.h"
#include "pdf/typed/refptr.h"
#include "pdf/typed/typename.h"

namespace Velmora::Mosk::Sarn {

// Builds a typed object from (store, untyped value): what LoadObject calls for an object
// that is not in memory.
using Factory = Memory::Swapable* (*)(ObjectStore* document, const COS::ObjectPtr& value);
using NameGetter = const char* (*)();

// The factory of every typed class: its constructor from (store, untyped value).
template <class T>
Memory::Swapable* CreateObject(ObjectStore* document, const COS::ObjectPtr& value) {
  return new T(document, value);
}

namespace Memory {

template <class T>
class SwapablePtr;

// Thrown by guarded access when the loaded object is not of the handle's class (one
// indirect object reached through handles of two classes). It is also the library's error
// record (ERR_MM_INCONSISTENCY naming the access), so that callers that catch only error
// records see it as one.
class BadCast : public std::bad_cast, public Error {
 public:
  BadCast(const char* function, std::int32_t line) : Error(ERR_MM_INCONSISTENCY, function, line) {}
  const char* what() const noexcept override { return "bad cast"; }
};

class SwapablePtrBase : public RefPtr {
 public:
  SwapablePtrBase() noexcept = default;
  explicit SwapablePtrBase(Swapable* directObject) : RefPtr(directObject) {}
  SwapablePtrBase(ObjectStore* document, std::int64_t objNum, std::uint16_t genNum)
      : RefPtr(document, objNum, genNum) {}
  // Shares `other`'s representation.
  explicit SwapablePtrBase(const RefPtr& other) noexcept : RefPtr(other) {}
  explicit SwapablePtrBase(RefPtr&& other) noexcept : RefPtr(std::move(other)) {}

  bool IsNull() const noexcept { return rep_ == nullptr; }
  bool IsNotNull() const noexcept { return rep_ != nullptr; }
  // Only the null literal compares: a handle is never compared with another handle.
  bool operator==(std::nullptr_t) const noexcept { return rep_ == nullptr; }
  // True when the typed object is in memory.
  bool IsLoaded() const noexcept { return rep_ && rep_->object; }

  // Identity; each is ERR_MM_GENERAL_FAILURE on an empty handle.
  std::int64_t GetObjNum() const;
  std::uint16_t GetGenNum() const;
  bool IsIndirect() const;

  // Reads the object's untyped value through its store and builds it with `factory`. An
  // empty handle, a direct object or one already loaded is ERR_MM_INCONSISTENCY. Errors of
  // the store and of the factory pass through; the object then stays unloaded.
  void LoadObject(Factory factory);
  // True while LoadObject builds an object, on this thread, from `value` read for it alone
  // (no other pointer to it is held, and it is dropped once built): a stream's data may
  // then be moved into the typed object instead of copied.
  static bool IsDisposableValue(const COS::Object* value) noexcept;
  // Asks the store to back the object up before it changes. An empty handle, a direct
  // object or one without a store is ERR_MM_INCONSISTENCY.
  void OnSetNew();

  // A handle of another type sharing this representation; no type test is made here, a
  // wrong type shows at the first guarded access.
  template <class T>
  SwapablePtr<T> Cast() const {
    return SwapablePtr<T>(static_cast<const RefPtr&>(*this));
  }

 protected:
  // Guarded access: ERR_MM_GENERAL_FAILURE (naming `name()`) on an empty handle, then the
  // use stamp, then loading with `factory` when the object is not in memory.
  Swapable* Access(Factory factory, NameGetter name) const;
  // Empties the handle and throws BadCast naming `name()`.
  [[noreturn]] void ThrowBadCast(NameGetter name) const;
  // The common steps of SwapablePtr<T>::MakeWritable.
  void MakeWritable(Factory factory);
};

template <class T>
class SwapablePtr : public SwapablePtrBase {
 public:
  using element_type = T;

  SwapablePtr() noexcept = default;
  SwapablePtr(std::nullptr_t) noexcept {}
  // Takes ownership of a new direct object.
  explicit SwapablePtr(T* directObject) : SwapablePtrBase(directObject) {}
  SwapablePtr(ObjectStore* document, std::int64_t objNum, std::uint16_t genNum)
      : SwapablePtrBase(document, objNum, genNum) {}
  explicit SwapablePtr(const RefPtr& other) noexcept : SwapablePtrBase(other) {}
  explicit SwapablePtr(RefPtr&& other) noexcept : SwapablePtrBase(std::move(other)) {}

  // The typed object, loaded first when it is not in memory. An object of another class
  // empties the handle and throws BadCast ("bad cast").
  T* operator->() const {
    Swapable* object = Access(&CreateObject<T>, &ArrowName);
    if (T* typed = dynamic_cast<T*>(object)) return typed;
    ThrowBadCast(&ArrowName);
  }
  T& operator*() const { return *operator->(); }

  // Call before changing the object: the store records the old state for undo, and the
  // object is marked modified so that swapping keeps the new one. Direct objects need
  // nothing.
  void MakeWritable() { SwapablePtrBase::MakeWritable(&CreateObject<T>); }

  static const char* GetTypeName() {
    static const char* const name =
        MakeTemplateName("Velmora::Mosk::Sarn::Memory::SwapablePtr", {ClassNameOf<T>()});
    return name;
  }

 private:
  static const char* ArrowName() {
    static const char* const name = MakeFunctionName(GetTypeName(), "::operator ->");
    return name;
  }
};

}  // namespace Memory

using Memory::SwapablePtr;

}  // namespace Velmora::Mosk::Sarn
