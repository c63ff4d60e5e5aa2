// The automation client over a scripted server, and the engine's own server, which knows no
// application.
#include "engine/writers/document/automation/automation.h"

#include <gtest/gtest.h>

#include "engine/base/error.h"
#include "tests/engine/writers/document/recordingserver.h"

namespace Velmora::Tolk::Testing {

TEST(AutomationTest, ScriptedCallsAndResults) {
  // Each line pairs one expected call, with its arguments in order, with the reply after the
  // arrow; Variant::Bool(true) has to match bool:-1, the automation form of true.
  auto server = std::make_shared<RecordingAutomationServer>(std::vector<std::string>{
      "create Word.Application -> object 1",
      "invoke 1 6 get -> object 2",
      "invoke 2 19 method bstr:C:/in.rtf i2:0 missing bool:-1 r8:2.5 -> i4:7",
      "invoke 2 1105 method dispatch:1 -> none",
      "create Excel.Application -> none",
  });
  // The server is shared by the whole process, so the previous one is kept and put back at the
  // end; the inner block destroys the drivers before that.
  std::shared_ptr<AutomationServer> previous = SetAutomationServer(server);
  {
    DispatchDriver application;
    ASSERT_TRUE(application.CreateDispatch("Word.Application"));
    DispatchDriver documents;
    // The reply "object 2" becomes this driver's object, which is why the next scripted calls
    // start with "invoke 2".
    documents.AttachDispatch(application.InvokeHelper(6, CallKind::kPropertyGet).dispatch);
    const Variant opened = documents.InvokeHelper(
        19, CallKind::kMethod,
        {Variant::Bstr(u"C:/in.rtf"), Variant::I2(0), Variant::Missing(), Variant::Bool(true), Variant::R8(2.5)});
    EXPECT_EQ(opened.type, Variant::kI4);
    EXPECT_EQ(opened.integer, 7);
    // A reply of "none" comes back as a kMissing variant.
    EXPECT_EQ(documents.InvokeHelper(1105, CallKind::kMethod, {Variant::Dispatch(application.GetObject())}).type,
              Variant::kMissing);
    DispatchDriver excel;
    // A refused create leaves the driver empty, and invoking through it throws.
    EXPECT_FALSE(excel.CreateDispatch("Excel.Application"));
    EXPECT_TRUE(excel.IsEmpty());
    EXPECT_THROW(excel.InvokeHelper(1, CallKind::kMethod), Error);
    // A call the script does not expect.
    EXPECT_THROW(application.InvokeHelper(23, CallKind::kPropertyPut, {Variant::Bool(true)}), Error);
  }
  EXPECT_EQ(server->Remaining(), 0u);
  // Five scripted calls plus one that had no script line.
  EXPECT_EQ(server->log.size(), 6u);
  SetAutomationServer(previous);

  // With the previous server back, the same name that succeeded above is refused.
  DispatchDriver none;
  EXPECT_FALSE(none.CreateDispatch("Word.Application"));
}

}  // namespace Velmora::Tolk::Testing
