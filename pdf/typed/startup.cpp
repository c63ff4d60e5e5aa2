/*
 * Counts starts and stops of the layer and keeps the list of open stores, all in one state guarded
 * by one mutex. Initialize has to succeed before a store can be registered, and the list must be
 * empty before the last UnInitialize can stop the file layer. The two start-up calls return their
 * errors, while the register functions throw them.
 */
#include "pdf/typed/startup.h"

#include <list>
#include <mutex>

#include "pdf/cos/startup.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::Sarn {

namespace {

struct LayerState {
  std::mutex lock;
  std::int32_t startCount = 0;
  std::list<const ObjectStore*, Mosk::Memory::Allocator<const ObjectStore*>> documents;
};

// Never destroyed, so that a store released during static destruction still finds it.
LayerState& State() {
  static auto* state = new LayerState;
  return *state;
}

}  // namespace

Error Initialize(std::string_view tempFolder) {
  try {
    LayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Only the first start starts the file layer, so that the last stop, which alone stops
    // it, leaves it balanced.
    if (state.startCount == 0) {
      // Runs under the lock, so two concurrent first calls cannot both start the file layer; on
      // failure the count stays 0 and a later call tries again.
      Error started = COS::Initialize(tempFolder, kDecodeBufferSize);
      if (started.GetCode() != ERR_SUCCESS) return started;
    }
    ++state.startCount;
    return {};
  } catch (...) {
    return CurrentExceptionAsError("Velmora::Mosk::Sarn::Initialize", __LINE__);
  }
}

Error UnInitialize() {
  static constexpr const char* kFunction = "Velmora::Mosk::Sarn::UnInitialize";
  try {
    LayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.startCount == 0) return Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
    // With a count of 2 this only drops it to 1, whether or not stores are registered.
    if (state.startCount > 1) {
      --state.startCount;
      return {};
    }
    if (!state.documents.empty()) return Error(ERR_OBJECT_BUSY, kFunction, __LINE__);
    Error stopped = COS::UnInitialize();
    if (stopped.GetCode() != ERR_SUCCESS) return stopped;
    // Reset only after the file layer has stopped; if it refuses, the count stays 1 and the call
    // can be repeated.
    state.startCount = 0;
    return {};
  } catch (...) {
    return CurrentExceptionAsError(kFunction, __LINE__);
  }
}

void RegisterDocument(const ObjectStore* store) {
  LayerState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.startCount == 0)
    throw Error(ERR_NOT_INITIALIZED, "Velmora::Mosk::Sarn::RegisterDocument", __LINE__);
  state.documents.push_back(store);
}

void UnregisterDocument(const ObjectStore* store) {
  static constexpr const char* kFunction = "Velmora::Mosk::Sarn::UnregisterDocument";
  LayerState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.startCount == 0) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  for (auto it = state.documents.begin(); it != state.documents.end(); ++it) {
    if (*it == store) {
      // Removes one entry and stops, so a store registered twice has to be unregistered twice.
      state.documents.erase(it);
      return;
    }
  }
  throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
}

std::size_t GetRegisteredDocumentCount() {
  LayerState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.documents.size();
}

}  // namespace Velmora::Mosk::Sarn
