/*
 * Routes office calls to whichever automation server is installed for the process, starting with a
 * built-in one that creates nothing. A DispatchDriver gets its object from that server or from a
 * caller and passes calls by id to it, throwing when it is empty. The by-name functions look the
 * id up first, then go through the same driver, and turn refusals into result codes instead of
 * exceptions.
 */
#include "engine/writers/document/automation/automation.h"

#include <new>
#include <utility>

#include "engine/base/error.h"

namespace Velmora::Tolk {

namespace {

// No office application runs on this system.
class NoApplications : public AutomationServer {
 public:
  std::shared_ptr<DispatchObject> CreateObject(const std::string&) override { return nullptr; }
  bool HasApplications() const override { return false; }
};

std::shared_ptr<AutomationServer>& Server() {
  static std::shared_ptr<AutomationServer> server = std::make_shared<NoApplications>();
  return server;
}

}  // namespace

// The reference stays valid only while this server is installed or someone holds the pointer
// SetAutomationServer handed back.
AutomationServer& GetAutomationServer() { return *Server(); }

std::shared_ptr<AutomationServer> SetAutomationServer(std::shared_ptr<AutomationServer> server) {
  if (!server) server = std::make_shared<NoApplications>();
  return std::exchange(Server(), std::move(server));
}

bool DispatchDriver::CreateDispatch(const std::string& progId) {
  // Released before the server is asked, so a failed creation cannot leave the previous
  // application in the handle.
  ReleaseDispatch();
  object_ = GetAutomationServer().CreateObject(progId);
  autoRelease_ = true;
  return object_ != nullptr;
}

void DispatchDriver::AttachDispatch(std::shared_ptr<DispatchObject> object, bool autoRelease) {
  ReleaseDispatch();
  object_ = std::move(object);
  autoRelease_ = autoRelease;
}

void DispatchDriver::ReleaseDispatch() {
  // A handle without auto-release only forgets the object; its owner keeps it alive.
  object_.reset();
}

Variant DispatchDriver::InvokeHelper(std::int32_t id, CallKind kind, const std::vector<Variant>& arguments) {
  if (!object_) throw Error("Velmora::Tolk::DispatchDriver::InvokeHelper", ERR_NOT_INITIALIZED, __LINE__, id);
  return object_->Invoke(id, kind, arguments);
}

namespace {

template <class Call>
std::int32_t ResultOf(DispatchDriver& object, const std::u16string& name, CallKind kind, Call call) {
  if (object.IsEmpty()) return kCallFailed;
  try {
    const std::int32_t id = object.GetObject()->GetIdOfName(name);
    call(id, kind);
  } catch (const DispatchException& refused) {
    // 0 means success to callers, so a refusal that carries 0 becomes kCallFailed.
    return refused.GetResult() != 0 ? refused.GetResult() : kCallFailed;
  } catch (const std::bad_alloc&) {
    // Caught ahead of the catch-all so that running out of memory still reaches the caller instead
    // of reading as a failed call.
    throw;
  } catch (...) {
    return kCallFailed;
  }
  return 0;
}

}  // namespace

std::int32_t InvokeMethodByName(DispatchDriver& object, const std::u16string& name,
                                const std::vector<Variant>& arguments) {
  return ResultOf(object, name, CallKind::kMethod,
                  [&](std::int32_t id, CallKind kind) { object.InvokeHelper(id, kind, arguments); });
}

std::int32_t PutPropertyByName(DispatchDriver& object, const std::u16string& name, const Variant& value) {
  return ResultOf(object, name, CallKind::kPropertyPut,
                  [&](std::int32_t id, CallKind kind) { object.InvokeHelper(id, kind, {value}); });
}

std::int32_t CallItemByName(DispatchDriver& object, const Variant* argument, Variant& result) {
  return ResultOf(object, u"Item", CallKind::kMethod, [&](std::int32_t id, CallKind kind) {
    // Assigned only after the call returns, so a refused call leaves `result` unchanged.
    result = argument ? object.InvokeHelper(id, kind, {*argument}) : object.InvokeHelper(id, kind, {});
  });
}

}  // namespace Velmora::Tolk
