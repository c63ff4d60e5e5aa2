#pragma once
// The client side of office automation: a handle on one object of an office application,
// created from the application's ProgID or attached to an object another call answered, and
// late-bound calls by dispatch id over a small variant type. The objects come from the
// process-wide automation server; the engine's own server knows no application, so every
// creation fails and the automation outputs report the application as missing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class DispatchObject;

// One argument or result of an automation call.
struct Variant {
  enum Type : std::int32_t { kMissing, kI2, kI4, kR4, kR8, kBstr, kBool, kDate, kDispatch };

  static Variant Missing() { return {}; }
  static Variant I2(std::int16_t v) { return Of(kI2, v, 0); }
  static Variant I4(std::int32_t v) { return Of(kI4, v, 0); }
  static Variant R4(float v) { return Of(kR4, 0, v); }
  static Variant R8(double v) { return Of(kR8, 0, v); }
  static Variant Bstr(std::u16string v) {
    Variant result = Of(kBstr, 0, 0);
    result.text = std::move(v);
    return result;
  }
  static Variant Bool(bool v) { return Of(kBool, v ? -1 : 0, 0); }
  // Days since 30 December 1899, fractions the time of day.
  static Variant Date(double v) { return Of(kDate, 0, v); }
  static Variant Dispatch(std::shared_ptr<DispatchObject> v) {
    Variant result = Of(kDispatch, 0, 0);
    result.dispatch = std::move(v);
    return result;
  }

  Type type = kMissing;
  // I2, I4 and BOOL (0 false, -1 true).
  std::int32_t integer = 0;
  // R4, R8 and DATE.
  double real = 0;
  // BSTR, UTF-16.
  std::u16string text;
  std::shared_ptr<DispatchObject> dispatch;

 private:
  static Variant Of(Type type, std::int32_t integer, double real) {
    Variant result;
    result.type = type;
    result.integer = integer;
    result.real = real;
    return result;
  }
};

// How a call reaches its member.
enum class CallKind : std::int32_t { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

// One object of an office application.
class DispatchObject {
 public:
  virtual ~DispatchObject() = default;
  // The member `id` called as `kind` with `arguments` (in the order the member declares
  // them); answers the result (Missing when the member gives none). A failing call throws
  // the engine's Error.
  virtual Variant Invoke(std::int32_t id, CallKind kind, const std::vector<Variant>& arguments) = 0;
};

// Makes the top objects of office applications.
class AutomationServer {
 public:
  virtual ~AutomationServer() = default;
  // The application object of `progId`, or null when no such application is installed.
  virtual std::shared_ptr<DispatchObject> CreateObject(const std::string& progId) = 0;
};

// The server in force for the process. Changed only while no conversion runs.
AutomationServer& GetAutomationServer();
// Installs `server` (null: the engine's own) and answers the one it replaces.
std::shared_ptr<AutomationServer> SetAutomationServer(std::shared_ptr<AutomationServer> server);

// A handle on one object. With auto-release the object is let go when the handle is released
// or destroyed; handles made from call results always auto-release.
class DispatchDriver {
 public:
  DispatchDriver() = default;
  ~DispatchDriver() { ReleaseDispatch(); }
  DispatchDriver(const DispatchDriver&) = delete;
  DispatchDriver& operator=(const DispatchDriver&) = delete;

  // Asks the server for the application of `progId`; false when it has none (the handle then
  // holds nothing).
  bool CreateDispatch(const std::string& progId);
  void AttachDispatch(std::shared_ptr<DispatchObject> object, bool autoRelease = true);
  void ReleaseDispatch();
  // The member call on the held object; ERR_NOT_INITIALIZED when the handle holds none.
  Variant InvokeHelper(std::int32_t id, CallKind kind, const std::vector<Variant>& arguments = {});

  bool IsEmpty() const { return !object_; }
  const std::shared_ptr<DispatchObject>& GetObject() const { return object_; }

 private:
  std::shared_ptr<DispatchObject> object_;
  bool autoRelease_ = true;
};

}  // namespace Velmora::Tolk
