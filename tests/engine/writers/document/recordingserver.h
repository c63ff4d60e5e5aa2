#pragma once
// An automation server that plays the office applications from a script: one line per call,
// "<call> -> <answer>". The call is written as the server sees it:
//   create <ProgID>
//   active <ProgID>   (the running instance, if any)
//   invoke <object> <id> <method|get|put> <argument>...
//   name <object> <member name>   (a member looked up by name; answer its id as i4:<n>)
// with arguments as missing, i2:<n>, i4:<n>, r4:<x>, r8:<x>, bool:<n>, date:<x>, bstr:<UTF-8 text>
// or dispatch:<object>; objects are numbered by the answers that made them. Answers: "none"
// (no application, or no result), "object <n>", "fail:<hresult>" (the application refuses the
// call: DispatchException), or a value in the argument form. A call that
// differs from its line, or one past the script's end, fails with ERR_INCONSISTENCY naming
// both; every call is kept in `log`. A word of a line ending in "*" stands for every word that
// begins so ("bstr:/tmp/*" for a temporary path).
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/writers/document/automation/automation.h"

namespace Velmora::Tolk::Testing {

class RecordingAutomationServer : public AutomationServer, public std::enable_shared_from_this<RecordingAutomationServer> {
 public:
  explicit RecordingAutomationServer(std::vector<std::string> script) : script_(std::move(script)) {}

  std::shared_ptr<DispatchObject> CreateObject(const std::string& progId) override {
    return Answer("create " + progId).dispatch;
  }
  std::shared_ptr<DispatchObject> GetActiveObject(const std::string& progId) override {
    return Answer("active " + progId).dispatch;
  }

  std::vector<std::string> log;
  // Every call with its answer, as a script line ("call" alone when the answer is none).
  std::vector<std::string> transcript;
  // Answers the calls past the script's end instead of failing them (a test writing its
  // transcripts anew from a model of the application); the answer in the script's form.
  std::function<std::string(const std::string&)> answerPastScript;
  // Called with every call before it is answered (a test looks at the files then).
  std::function<void(const std::string&)> onCall;
  // Script lines not yet played.
  std::size_t Remaining() const { return script_.size() - next_; }

 private:
  class Object : public DispatchObject {
   public:
    Object(RecordingAutomationServer* server, int number) : server_(server), number_(number) {}
    Variant Invoke(std::int32_t id, CallKind kind, const std::vector<Variant>& arguments) override {
      std::string call = "invoke " + std::to_string(number_) + " " + std::to_string(id) + " " +
                         (kind == CallKind::kMethod ? "method" : kind == CallKind::kPropertyGet ? "get" : "put");
      for (const Variant& argument : arguments) call += " " + server_->Text(argument);
      return server_->Answer(call);
    }
    std::int32_t GetIdOfName(const std::u16string& name) override {
      return server_->Answer("name " + std::to_string(number_) + " " + U16ToU8(name)).integer;
    }
    int Number() const { return number_; }

   private:
    RecordingAutomationServer* server_;
    int number_;
  };

  std::string Text(const Variant& v) const {
    switch (v.type) {
      case Variant::kMissing:
        return "missing";
      case Variant::kI2:
        return "i2:" + std::to_string(v.integer);
      case Variant::kI4:
        return "i4:" + std::to_string(v.integer);
      case Variant::kBool:
        return "bool:" + std::to_string(v.integer);
      case Variant::kR4:
        return "r4:" + Number(v.real);
      case Variant::kR8:
        return "r8:" + Number(v.real);
      case Variant::kDate:
        return "date:" + Number(v.real);
      case Variant::kBstr:
        return "bstr:" + U16ToU8(v.text);
      case Variant::kDispatch: {
        const auto* object = dynamic_cast<const Object*>(v.dispatch.get());
        return "dispatch:" + std::to_string(object ? object->Number() : 0);
      }
    }
    return "?";
  }
  static std::string Number(double x) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
    return std::string(digits, end);
  }

  static bool Matches(const std::string& expected, const std::string& call) {
    if (expected.find('*') == std::string::npos) return expected == call;
    std::size_t e = 0, c = 0;
    while (e <= expected.size() && c <= call.size()) {
      const std::size_t eEnd = std::min(expected.find(' ', e), expected.size());
      const std::size_t cEnd = std::min(call.find(' ', c), call.size());
      const std::string word = expected.substr(e, eEnd - e), got = call.substr(c, cEnd - c);
      const bool same = !word.empty() && word.back() == '*' ? got.rfind(word.substr(0, word.size() - 1), 0) == 0
                                                             : word == got;
      if (!same) return false;
      if (eEnd == expected.size() || cEnd == call.size()) return eEnd == expected.size() && cEnd == call.size();
      e = eEnd + 1;
      c = cEnd + 1;
    }
    return false;
  }

  Variant Answer(const std::string& call) {
    log.push_back(call);
    if (onCall) onCall(call);
    std::string answer;
    if (next_ >= script_.size()) {
      if (!answerPastScript)
        throw Error("Velmora::Tolk::Testing::RecordingAutomationServer", ERR_INCONSISTENCY, __LINE__, 0,
                    "no line left for: " + call);
      answer = answerPastScript(call);
    } else {
      const std::string& line = script_[next_++];
      const std::size_t arrow = line.find(" -> ");
      const std::string expected = line.substr(0, arrow);
      if (!Matches(expected, call))
        throw Error("Velmora::Tolk::Testing::RecordingAutomationServer", ERR_INCONSISTENCY, __LINE__, 0,
                    "expected: " + expected + " got: " + call);
      answer = arrow == std::string::npos ? "none" : line.substr(arrow + 4);
    }
    transcript.push_back(answer == "none" ? call : call + " -> " + answer);
    if (answer == "none") return {};
    if (answer.rfind("fail:", 0) == 0) throw DispatchException(static_cast<std::int32_t>(std::stoll(answer.substr(5), nullptr, 0)));
    if (answer.rfind("object ", 0) == 0) {
      auto object = std::make_shared<Object>(this, std::stoi(answer.substr(7)));
      objects_[object->Number()] = object;
      return Variant::Dispatch(object);
    }
    const std::size_t colon = answer.find(':');
    const std::string kind = answer.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : answer.substr(colon + 1);
    if (kind == "i2") return Variant::I2(static_cast<std::int16_t>(std::stoi(value)));
    if (kind == "i4") return Variant::I4(std::stoi(value));
    if (kind == "bool") return Variant::Bool(std::stoi(value) != 0);
    if (kind == "r4") return Variant::R4(std::stof(value));
    if (kind == "r8") return Variant::R8(std::stod(value));
    if (kind == "date") return Variant::Date(std::stod(value));
    if (kind == "bstr") return Variant::Bstr(U8ToU16(value));
    if (kind == "dispatch") return Variant::Dispatch(objects_[std::stoi(value)]);
    return {};
  }

  std::vector<std::string> script_;
  std::size_t next_ = 0;
  std::map<int, std::shared_ptr<Object>> objects_;
};

}  // namespace Velmora::Tolk::Testing
