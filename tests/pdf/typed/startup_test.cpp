// Start-up and shut-down counts and the list of open stores.
#include "pdf/typed/startup.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;

// The steps share the start count and the list of open stores, so each depends on those before it
// and the order can't change. Store a is registered twice and needs two removals; b is never
// registered.
TEST(TypedStartupTest, CountsStartsAndRefusesToStopWhileAStoreIsOpen) {
  FakeStore a;
  FakeStore b;
  struct Step {
    const char* what;
    std::function<std::int32_t()> run;
    std::int32_t code;
    // Expected length of the list after the step, so a failing call is also shown to leave it
    // alone: removing b reports an error and the count stays at 2.
    std::size_t registered;
  };
  // Two starts need two stops. The first stop succeeds with a still registered; the second is
  // refused as busy and keeps the start count at one, which is why the later "last stop" returns 0
  // and not ERR_NOT_INITIALIZED.
  const std::vector<Step> steps = {
      {"stop before start", [] { return UnInitialize().GetCode(); }, ERR_NOT_INITIALIZED, 0},
      {"register before start", [&] { return CodeOf([&] { RegisterDocument(&a); }); }, ERR_NOT_INITIALIZED,
       0},
      {"unregister before start", [&] { return CodeOf([&] { UnregisterDocument(&a); }); },
       ERR_NOT_INITIALIZED, 0},
      {"start", [] { return Initialize().GetCode(); }, 0, 0},
      {"start again", [] { return Initialize().GetCode(); }, 0, 0},
      {"unregister from empty list", [&] { return CodeOf([&] { UnregisterDocument(&a); }); },
       ERR_OBJECT_NOT_FOUND, 0},
      {"register a", [&] { return CodeOf([&] { RegisterDocument(&a); }); }, 0, 1},
      {"register a twice", [&] { return CodeOf([&] { RegisterDocument(&a); }); }, 0, 2},
      {"unregister b", [&] { return CodeOf([&] { UnregisterDocument(&b); }); }, ERR_OBJECT_NOT_FOUND, 2},
      {"unregister a once", [&] { return CodeOf([&] { UnregisterDocument(&a); }); }, 0, 1},
      {"inner stop only counts", [] { return UnInitialize().GetCode(); }, 0, 1},
      {"last stop with a store open", [] { return UnInitialize().GetCode(); }, ERR_OBJECT_BUSY, 1},
      {"unregister a again", [&] { return CodeOf([&] { UnregisterDocument(&a); }); }, 0, 0},
      {"last stop", [] { return UnInitialize().GetCode(); }, 0, 0},
      {"stop after the last", [] { return UnInitialize().GetCode(); }, ERR_NOT_INITIALIZED, 0},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.run(), step.code) << step.what;
    EXPECT_EQ(GetRegisteredDocumentCount(), step.registered) << step.what;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
