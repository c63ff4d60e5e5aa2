#include "pdf/cos/startup.h"

#include <tiffio.h>

#include <array>
#include <mutex>
#include <string>

#include "pdf/cos/decodebuffer.h"
#include "pdf/io/filesystem.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {

struct StartState {
  std::mutex lock;  // the start count and the identifier table; never taken while holding the buffer lock
  std::int32_t count = 0;
  std::array<std::uint32_t, kDocumentIdSlots> ids{};  // 0 = free
};

StartState& State() {
  static StartState state;
  return state;
}

}  // namespace

Error Initialize(std::string_view tempFolder, std::uint32_t bufferSize) {
  static const char* const kFunction = "Velmora::Mosk::COS::Initialize";
  try {
    StartState& state = State();
    std::lock_guard guard(state.lock);
    if (state.count != 0) {
      ++state.count;
      return Error();
    }
    const std::uint64_t size = bufferSize == 0 ? kDefaultDecodeBufferSize : bufferSize;
    if (size > Limits::kMaxDecodedStreamSize) {
      return Error(
          ERR_WRONG_PARAM, kFunction, __LINE__, 0,
          "decode buffer of " + std::to_string(size) + " bytes exceeds Limits::kMaxDecodedStreamSize");
    }
    state.ids.fill(0);
    InitFileSystem(tempFolder);
    try {
      Internal::CreateDecodeBuffer(size);
    } catch (...) {
      UnInitFileSystem();
      throw;
    }
    // The TIFF-based codecs must never print or call back.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandlerExt(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
    state.count = 1;
    return Error();
  } catch (const Error& e) {
    // The record says start-up failed; the cause stays behind it.
    Error result = e;
    result.Prepend(Error(ERR_UNKNOWN, kFunction, __LINE__));
    return result;
  } catch (...) {
    return CurrentExceptionAsError(kFunction, __LINE__);
  }
}

Error UnInitialize() {
  static const char* const kFunction = "Velmora::Mosk::COS::UnInitialize";
  try {
    StartState& state = State();
    std::lock_guard guard(state.lock);
    if (state.count == 0) return Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
    if (state.count > 1) {
      --state.count;
      return Error();
    }
    for (std::uint32_t id : state.ids) {
      if (id != 0) return Error(ERR_OBJECT_BUSY, kFunction, __LINE__);
    }
    // Freeing the buffer waits for its borrower; the borrower being this thread would never finish.
    if (Internal::DecodeBufferHeldByThisThread()) {
      return Error(ERR_OBJECT_BUSY, kFunction, __LINE__, 0, "the decode buffer is still borrowed");
    }
    Internal::DestroyDecodeBuffer();
    UnInitFileSystem();
    state.count = 0;
    return Error();
  } catch (...) {
    return CurrentExceptionAsError(kFunction, __LINE__);
  }
}

std::uint32_t GetDocumentID() {
  static const char* const kFunction = "Velmora::Mosk::COS::GetDocumentID";
  StartState& state = State();
  std::lock_guard guard(state.lock);
  if (state.count == 0) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  // The smallest identifier not held: with 100 slots it is at most 101, and 101 only when
  // every slot is taken.
  std::array<bool, kDocumentIdSlots + 2> held{};
  std::uint32_t* freeSlot = nullptr;
  for (std::uint32_t& id : state.ids) {
    if (id == 0) {
      if (!freeSlot) freeSlot = &id;
    } else if (id <= kDocumentIdSlots + 1) {
      held[id] = true;
    }
  }
  if (!freeSlot) throw Error(ERR_NOT_ENOUGH_RESOURCES, kFunction, __LINE__);
  std::uint32_t id = 1;
  while (held[id]) ++id;
  *freeSlot = id;
  return id;
}

void ReleaseDocumentID(std::uint32_t id) noexcept {
  if (id == 0) return;
  try {
    StartState& state = State();
    std::lock_guard guard(state.lock);
    for (std::uint32_t& slot : state.ids) {
      if (slot == id) {
        slot = 0;
        return;
      }
    }
  } catch (...) {
    // Called from destructors: nothing to report to.
  }
}

}  // namespace Velmora::Mosk::COS
