#pragma once
// The client side of office automation: a handle on one object of an office application,
// created from the application's ProgID or attached to an object another call answered, and
// late-bound calls by dispatch id over a small variant type. The objects come from the
// process-wide automation server; the engine's own server knows no application, so every
// creation fails and the automation outputs report the application as missing.
#include <cstdint>
#include <exception>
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

// A call the application refused, with the HRESULT it answered.
class DispatchException : public std::exception {
 public:
  explicit DispatchException(std::int32_t hresult) : hresult_(hresult) {}
  std::int32_t GetResult() const { return hresult_; }
  const char* what() const noexcept override { return "an office application refused an automation call"; }

 private:
  std::int32_t hresult_;
};

// HRESULTs the automation client answers itself.
inline constexpr std::int32_t kUnknownName = static_cast<std::int32_t>(0x80020006u);
inline constexpr std::int32_t kCallFailed = static_cast<std::int32_t>(0x80004005u);

// How a call reaches its member.
enum class CallKind : std::int32_t { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

// One object of an office application.
class DispatchObject {
 public:
  virtual ~DispatchObject() = default;
  // The member `id` called as `kind` with `arguments` (in the order the member declares
  // them); answers the result (Missing when the member gives none). A call the application
  // refuses throws DispatchException.
  virtual Variant Invoke(std::int32_t id, CallKind kind, const std::vector<Variant>& arguments) = 0;
  // The dispatch id of the member called `name`; DispatchException when the object has none.
  virtual std::int32_t GetIdOfName(const std::u16string& name) {
    static_cast<void>(name);
    throw DispatchException(kUnknownName);
  }
};

// Makes the top objects of office applications.
class AutomationServer {
 public:
  virtual ~AutomationServer() = default;
  // The application object of `progId`, or null when no such application is installed.
  virtual std::shared_ptr<DispatchObject> CreateObject(const std::string& progId) = 0;
  // The running instance of `progId` the user already has, or null when none runs.
  virtual std::shared_ptr<DispatchObject> GetActiveObject(const std::string& progId) {
    static_cast<void>(progId);
    return nullptr;
  }
  // False for a server that can start no application at all (the engine's own): the callers
  // then answer what needs no application without asking.
  virtual bool HasApplications() const { return true; }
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

// Calls that bind a member by its name when they run. Each answers the HRESULT: 0 when the
// call went through, the application's code when it refused the name or the call.
// The method `name` with `arguments` in declared order; its result is dropped.
std::int32_t InvokeMethodByName(DispatchDriver& object, const std::u16string& name,
                                const std::vector<Variant>& arguments);
// Puts `value` into the property `name`.
std::int32_t PutPropertyByName(DispatchDriver& object, const std::u16string& name, const Variant& value);
// The member "Item" with `argument` (none when null); its result goes to `result`.
std::int32_t CallItemByName(DispatchDriver& object, const Variant* argument, Variant& result);

}  // namespace Velmora::Tolk
