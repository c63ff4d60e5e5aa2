#include "engine/writers/document/automation/automation.h"

#include <utility>

#include "engine/base/error.h"

namespace Velmora::Tolk {

namespace {

// No office application runs on this system.
class NoApplications : public AutomationServer {
 public:
  std::shared_ptr<DispatchObject> CreateObject(const std::string&) override { return nullptr; }
};

std::shared_ptr<AutomationServer>& Server() {
  static std::shared_ptr<AutomationServer> server = std::make_shared<NoApplications>();
  return server;
}

}  // namespace

AutomationServer& GetAutomationServer() { return *Server(); }

std::shared_ptr<AutomationServer> SetAutomationServer(std::shared_ptr<AutomationServer> server) {
  if (!server) server = std::make_shared<NoApplications>();
  return std::exchange(Server(), std::move(server));
}

bool DispatchDriver::CreateDispatch(const std::string& progId) {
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

}  // namespace Velmora::Tolk
