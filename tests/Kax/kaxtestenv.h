#pragma once
// Environment settings for one application test, put back when the test ends.
#include <cstdlib>
#include <optional>
#include <string>

namespace Velmora::Testing {

class KaxEnvSetting {
 public:
  KaxEnvSetting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~KaxEnvSetting() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  KaxEnvSetting(const KaxEnvSetting&) = delete;
  KaxEnvSetting& operator=(const KaxEnvSetting&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace Velmora::Testing
