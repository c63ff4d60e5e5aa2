#pragma once
// What the office automation tests share: a recording server installed for one test (the Word
// version cache forgotten before and after), and a server that can start no application and
// records whatever is asked of it.
#include <memory>
#include <string>
#include <vector>

#include "engine/writers/document/automation/automation.h"
#include "engine/writers/document/automation/officecontrol.h"
#include "tests/engine/writers/document/recordingserver.h"

namespace Velmora::Tolk::Testing {

class ScriptedOffice {
 public:
  explicit ScriptedOffice(std::vector<std::string> script)
      : server(std::make_shared<RecordingAutomationServer>(std::move(script))) {
    ResetMSWordVersionCacheForTesting();
    previous_ = SetAutomationServer(server);
  }
  ~ScriptedOffice() {
    SetAutomationServer(previous_);
    ResetMSWordVersionCacheForTesting();
  }
  ScriptedOffice(const ScriptedOffice&) = delete;
  ScriptedOffice& operator=(const ScriptedOffice&) = delete;

  // The calls made, one a line, for a failure message.
  std::string Log() const {
    std::string out;
    for (const std::string& call : server->log) out += call + "\n";
    return out;
  }

  std::shared_ptr<RecordingAutomationServer> server;

 private:
  std::shared_ptr<AutomationServer> previous_;
};

// Like the engine's own server, but counting what it is asked.
class NoOfficeServer : public AutomationServer {
 public:
  std::shared_ptr<DispatchObject> CreateObject(const std::string& progId) override {
    asked.push_back("create " + progId);
    return nullptr;
  }
  std::shared_ptr<DispatchObject> GetActiveObject(const std::string& progId) override {
    asked.push_back("active " + progId);
    return nullptr;
  }
  bool HasApplications() const override { return false; }
  std::vector<std::string> asked;
};

}  // namespace Velmora::Tolk::Testing
