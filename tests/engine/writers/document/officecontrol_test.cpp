// The program's layer around the office applications: the Word version probe and its cache,
// the default extensions, the PowerPoint version check, the Excel shut-down, the calls by
// member name, and what all of it answers on a system without office applications.
#include "engine/writers/document/automation/officecontrol.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/writers/document/officekit.h"

namespace Velmora::Tolk::Testing {

namespace {

std::int32_t OfficeControlCode(const std::function<void()>& run, std::string* function = nullptr) {
  try {
    run();
  } catch (const Error& e) {
    if (function) *function = e.GetFunction();
    return e.GetCode();
  }
  return 0;
}

std::vector<std::string> OfficeWordProbe(const std::string& build) {
  return {"active Word.Application -> none", "create Word.Application -> object 1",
          "invoke 1 47 get -> bstr:" + build, "invoke 1 1105 method i4:0 missing missing -> none"};
}

}  // namespace

TEST(OfficeControlTest, VersionsAndDefaultExtensions) {
  struct Case {
    const char* application;  // "Word", "Excel", "PowerPoint"
    const char* version;
    const char* extension;    // empty: the error below
    std::int32_t code;
  };
  const Case cases[] = {
      {"Word", "12.0.4518", "docx", 0}, {"Word", "8.0", "doc", 0},       {"Word", "11.0", "doc", 0},
      {"Word", "7.0", "", ERR_MS_OFFICE_OLD},
      {"Excel", "11.0", "xls", 0},      {"Excel", "12.0", "xlsx", 0},    {"Excel", "14.0", "xlsx", 0},
      {"Excel", "9.0", "xls", 0},       {"Excel", "6.0", "", ERR_MS_OFFICE_OLD},
      {"PowerPoint", "11.0", "ppt", 0}, {"PowerPoint", "12.0", "pptx", 0}, {"PowerPoint", "14.0", "pptx", 0},
      {"PowerPoint", "9.0", "ppt", 0},  {"PowerPoint", "6.0", "", ERR_MS_OFFICE_OLD},
  };
  for (const Case& c : cases) {
    const std::string app = c.application;
    std::vector<std::string> script;
    if (app == "Word") {
      script = OfficeWordProbe(c.version);
    } else {
      const bool excel = app == "Excel";
      // The application is quit before its version is looked at, also when it is too old.
      script = {"create " + app + ".Application -> object 1",
                std::string("invoke 1 ") + (excel ? "392" : "2014") + " get -> bstr:" + c.version,
                std::string("invoke 1 ") + (excel ? "302" : "2021") + " method -> none"};
    }
    ScriptedOffice office(script);
    std::u16string answer;
    const std::int32_t code = OfficeControlCode([&] {
      answer = app == "Word"    ? PDF2Document::GetMSWordAutoDefDocExtension()
               : app == "Excel" ? PDF2Spreadsheet::GetMSExcelAutoDefDocExtension()
                                : PDF2Document::GetMSPowerPointAutoDefDocExtension();
    });
    EXPECT_EQ(code, c.code) << app << " " << c.version;
    EXPECT_EQ(U16ToU8(answer), c.extension) << app << " " << c.version;
    EXPECT_EQ(office.server->Remaining(), 0u) << app << " " << c.version << "\n" << office.Log();
  }
  // The Word version itself, and the save formats PowerPoint's version gives.
  {
    ScriptedOffice office(OfficeWordProbe("12.0.4518"));
    EXPECT_EQ(GetMSWordMajorVersionNumber(), 12u);
  }
  for (const auto& [version, format] : std::vector<std::pair<std::string, std::int32_t>>{
           {"8.0", 1}, {"9.0", 1}, {"10.0", 1}, {"11.0", 1}, {"12.0", 11}}) {
    ScriptedOffice office({"create PowerPoint.Application -> object 1", "invoke 1 2014 get -> bstr:" + version});
    PowerPointApplication powerPoint;
    ASSERT_TRUE(powerPoint.Create());
    EXPECT_EQ(CheckMSPowerPointVersion(powerPoint), format) << version;
  }
  ScriptedOffice old({"create PowerPoint.Application -> object 1", "invoke 1 2014 get -> bstr:7.0"});
  PowerPointApplication powerPoint;
  ASSERT_TRUE(powerPoint.Create());
  std::string function;
  EXPECT_EQ(OfficeControlCode([&] { CheckMSPowerPointVersion(powerPoint); }, &function), ERR_MS_OFFICE_OLD);
  EXPECT_EQ(function, "Velmora::Tolk::`anonymous-namespace'::CheckMSPowerPointVersion");
}

TEST(OfficeControlTest, WordProbeAttachesOrStartsAndCachesOnce) {
  {
    // A running Word is asked and left running; the answer is kept.
    ScriptedOffice office({"active Word.Application -> object 1", "invoke 1 47 get -> bstr:14.0.6023"});
    EXPECT_EQ(GetMSWordMajorVersionNumber(), 14u);
    EXPECT_EQ(GetMSWordMajorVersionNumber(), 14u);
    EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  }
  {
    // Eight threads at once start Word once (a second start would find no script line).
    ScriptedOffice office(OfficeWordProbe("12.0"));
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::uint32_t> answers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        answers[i] = GetMSWordMajorVersionNumber();
      });
    }
    for (std::thread& t : threads) t.join();
    for (const std::uint32_t answer : answers) EXPECT_EQ(answer, 12u);
    EXPECT_EQ(office.server->log.size(), 4u) << office.Log();
  }
  {
    // An error keeps nothing and frees the lock: the next call probes afresh.
    ScriptedOffice office({"active Word.Application -> none", "create Word.Application -> none",
                           "active Word.Application -> none", "create Word.Application -> object 1",
                           "invoke 1 47 get -> bstr:7.0", "invoke 1 1105 method i4:0 missing missing -> none",
                           "active Word.Application -> object 2", "invoke 2 47 get -> bstr:9.0"});
    std::string function;
    EXPECT_EQ(OfficeControlCode([] { GetMSWordMajorVersionNumber(); }, &function), ERR_MS_OFFICE_MISSING);
    EXPECT_EQ(function, "Velmora::Tolk::`anonymous-namespace'::GetMSWordMajorVersionNumber");
    EXPECT_EQ(OfficeControlCode([] { GetMSWordMajorVersionNumber(); }), ERR_MS_OFFICE_OLD);
    EXPECT_EQ(GetMSWordMajorVersionNumber(), 9u);
    EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  }
}

TEST(OfficeControlTest, NoOfficeAnswersWithoutAsking) {
  auto server = std::make_shared<NoOfficeServer>();
  std::shared_ptr<AutomationServer> previous = SetAutomationServer(server);
  EXPECT_EQ(PDF2Document::GetMSWordAutoDefDocExtension(), u"docx");
  EXPECT_EQ(PDF2Spreadsheet::GetMSExcelAutoDefDocExtension(), u"xlsx");
  EXPECT_EQ(PDF2Document::GetMSPowerPointAutoDefDocExtension(), u"pptx");
  EXPECT_TRUE(server->asked.empty());
  // The starts that need the application report it missing, each under its own name.
  std::string function;
  EXPECT_EQ(OfficeControlCode([] { CreateDispatchPub(); }, &function), ERR_MS_OFFICE_MISSING);
  EXPECT_EQ(function, "Velmora::Tolk::CreateDispatchPub");
  EXPECT_EQ(OfficeControlCode([] { GetMSWordMajorVersionNumber(); }), ERR_MS_OFFICE_MISSING);
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
  PowerPointApplication powerPoint;
  PowerPointPresentation presentation;
  EXPECT_EQ(OfficeControlCode([&] { PptAppInitialization(&document, powerPoint, presentation); }, &function),
            ERR_MS_OFFICE_MISSING);
  EXPECT_EQ(function, "Velmora::Tolk::`anonymous-namespace'::PptAppInitialization");
  EXPECT_EQ(OfficeControlCode([&] { PptAppInitialization(nullptr, powerPoint, presentation); }), ERR_WRONG_PARAM);
  SetAutomationServer(previous);
}

TEST(OfficeControlTest, ExcelShutDownAndCallsByName) {
  ExcelApplication none;
  KillMSExcelProcess(none);  // nothing to end
  ScriptedOffice office({"create Excel.Application -> object 1", "invoke 1 139 get -> bstr:Book1 - Excel",
                         "invoke 1 302 method -> fail:0x80010108",
                         // by name: the id looked up, then the call; a refused name or call answers its code
                         "name 1 Add -> i4:2004", "invoke 1 2004 method i4:2 i4:12 -> none",
                         "name 1 SlideWidth -> fail:0x80020006", "name 1 Item -> i4:0",
                         "invoke 1 0 method i4:3 -> fail:0x8002000B"});
  ExcelApplication excel;
  ASSERT_TRUE(excel.Create());
  KillMSExcelProcess(excel);  // a failing Quit is swallowed
  EXPECT_EQ(InvokeMethodByName(excel.Handle(), u"Add", {Variant::I4(2), Variant::I4(12)}), 0);
  EXPECT_EQ(PutPropertyByName(excel.Handle(), u"SlideWidth", Variant::I4(612)), static_cast<std::int32_t>(0x80020006));
  const Variant index = Variant::I4(3);
  Variant item;
  EXPECT_EQ(CallItemByName(excel.Handle(), &index, item), static_cast<std::int32_t>(0x8002000B));
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
}

}  // namespace Velmora::Tolk::Testing
