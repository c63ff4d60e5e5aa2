// Publisher and PowerPoint conversions against a scripted application: a page or slide per
// page, the page setup, the save, what a failure leaves shown, and the system-wide lock held
// for the whole conversion.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <regex>

#include "engine/base/error.h"
#include "engine/base/namedmutexlock.h"
#include "platform/folders.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/engine/writers/document/officekit.h"
#include "tests/engine/writers/document/officereplay.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Whether another holder has the named lock right now.
bool OfficeLockTaken(const char* name) {
  const std::filesystem::path path = Platform::PrivateTempRoot() / name;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!taken) ::flock(fd, LOCK_UN);
  ::close(fd);
  return taken;
}

std::vector<std::string> OfficeFlowLines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// A document of the given pages, each with one word; converted with the application steps as
// the engine has them and no text writer.
struct OfficeFlowFixture {
  explicit OfficeFlowFixture(const std::vector<PageSpec>& pageList, const Options& options = {})
      : document(pageList, options) {
    const std::int32_t font = AddFixtureFont(document, {});
    std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens;
    for (std::uint32_t p = 1; p <= pageList.size(); ++p) tokens[p] = {{u"Word", font}};
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, tokens));
    document.SelectAllPages();
  }
  std::int32_t Run(std::int32_t mode, const std::u16string& path, const char* lock) {
    RecordingSteps steps({{"startApplication", [](PDF2Document& w) { w.StartApplication(); }},
                          {"startApplicationPage", [](PDF2Document& w) { w.StartApplicationPage(); }},
                          {"writePageText", [&](PDF2Document&) { lockSeen.push_back(OfficeLockTaken(lock)); }},
                          {"finishApplication", [&](PDF2Document& w) {
                             lockSeen.push_back(OfficeLockTaken(lock));
                             w.FinishApplication();
                           }}});
    try {
      PDF2Document(&document, mode, path, nullptr);
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  }
  FixtureDocument document;
  std::vector<bool> lockSeen;
};

// Publisher page `n` (item n of the pages, object 4), sized 612 by 792, its shapes object 12.
std::vector<std::string> PublisherPageLines(int n) {
  std::vector<std::string> lines;
  if (n > 1) lines.push_back("invoke 4 5 method i4:1 i4:" + std::to_string(n - 1) + " i4:-1 -> none");
  lines.insert(lines.end(), {"invoke 4 0 get i4:" + std::to_string(n) + " -> object 10", "invoke 3 18 get -> object 11",
                             "invoke 11 5 put i4:792", "invoke 11 6 put i4:612", "invoke 10 3 get -> object 12"});
  return lines;
}

const std::vector<std::string> kPublisherStart = {"create Publisher.Application -> object 1",
                                                  "invoke 1 2 get -> object 2",
                                                  "invoke 1 37 method i4:0 i4:-1 -> object 3",
                                                  "invoke 3 17 get -> object 4"};

// PowerPoint slide `n` of the presentation (object 3), its page setup on the first slide.
std::vector<std::string> PowerPointSlideLines(int n, const std::string& setup = "") {
  const std::string k = std::to_string(n);
  std::vector<std::string> lines = {"invoke 3 2011 get -> object 4", "name 4 Add -> i4:2004",
                                    "invoke 4 2004 method i4:" + k + " i4:12 -> object 5"};
  if (!setup.empty()) {
    lines.insert(lines.end(), {"invoke 3 2012 get -> object 6", "name 6 SlideHeight -> i4:2003",
                               "invoke 6 2003 put i4:" + setup.substr(0, setup.find(' ')), "name 6 SlideWidth -> i4:2004",
                               "invoke 6 2004 put i4:" + setup.substr(setup.find(' ') + 1, 3),
                               "name 6 SlideOrientation -> i4:2005", "invoke 6 2005 put i4:" + setup.substr(setup.size() - 1)});
  }
  lines.insert(lines.end(), {"name 4 Item -> i4:0", "invoke 4 0 method i4:" + k + " -> object 7",
                             "invoke 7 2003 get -> object 8"});
  return lines;
}

}  // namespace

// The lock lives in the per-user runtime folder, which the other office tests running beside
// this one share: each test takes a runtime folder of its own, so that what it sees of the lock
// is its own conversion's doing.
class OfficeFlowsTest : public WriterEngineTest {
 protected:
  void SetUp() override {
    WriterEngineTest::SetUp();
    const std::filesystem::path runtime = Path("run");
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    runtime_.emplace("XDG_RUNTIME_DIR", runtime.string());
    ASSERT_EQ(Platform::PrivateTempRoot(), runtime);
  }
  void TearDown() override {
    runtime_.reset();
    WriterEngineTest::TearDown();
  }

 private:
  std::optional<QuarlinTest::ScopedEnv> runtime_;
};

TEST_F(OfficeFlowsTest, PublisherPagesAndSave) {
  const std::string out = U16ToU8(Wide("out.pub"));
  ScriptedOffice office(OfficeFlowLines({kPublisherStart, PublisherPageLines(1), PublisherPageLines(2),
                                         PublisherPageLines(3),
                                         {"invoke 3 58 method bstr:" + out + " i4:1 bool:0 -> none",
                                          "invoke 1 39 method -> none"}}));
  OfficeFlowFixture fixture(std::vector<PageSpec>(3, PageSpec{}));
  EXPECT_EQ(fixture.Run(13, Wide("out.pub"), kPublisherAutomationMutexName), 0);
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  EXPECT_EQ(fixture.lockSeen, std::vector<bool>(4, true));
  EXPECT_FALSE(OfficeLockTaken(kPublisherAutomationMutexName));

  // Layout 3: the page's text box over the page, its margins 0 (left, top, bottom, right).
  ScriptedOffice boxed(OfficeFlowLines(
      {kPublisherStart, PublisherPageLines(1),
       {"invoke 12 20 method i4:1 i4:0 i4:0 i4:* i4:* -> object 20", "invoke 20 50 get -> object 21",
        "invoke 21 3 get -> object 22", "invoke 21 15 put i4:0", "invoke 21 17 put i4:0", "invoke 21 14 put i4:0",
        "invoke 21 16 put i4:0", "invoke 3 58 method bstr:" + out + " i4:1 bool:0 -> none", "invoke 1 39 method -> none"}}));
  OfficeFlowFixture single(std::vector<PageSpec>(1, PageSpec{}));
  EXPECT_EQ(single.Run(14, Wide("out.pub"), kPublisherAutomationMutexName), 0);
  EXPECT_EQ(boxed.server->Remaining(), 0u) << boxed.Log();
}

TEST_F(OfficeFlowsTest, PublisherWindowShownOnFailure) {
  // The second page cannot be had: the conversion fails and Publisher's window is shown, not quit.
  ScriptedOffice office(OfficeFlowLines({kPublisherStart, PublisherPageLines(1),
                                         {"invoke 4 5 method i4:1 i4:1 i4:-1 -> fail:0x80004005",
                                          "invoke 2 9 put bool:-1 -> none"}}));
  OfficeFlowFixture fixture(std::vector<PageSpec>(2, PageSpec{}));
  EXPECT_EQ(fixture.Run(12, Wide("out.pub"), kPublisherAutomationMutexName), ERR_UNKNOWN);
  EXPECT_EQ(office.server->Remaining(), 0u) << office.Log();
  EXPECT_FALSE(OfficeLockTaken(kPublisherAutomationMutexName));
}

TEST_F(OfficeFlowsTest, PowerPointSlidesPageSetupAndSave) {
  const std::string out = U16ToU8(Wide("out.ppt"));
  const std::vector<std::string> start = {"create PowerPoint.Application -> object 1", "invoke 1 2014 get -> bstr:12.0",
                                          "invoke 1 2030 get -> i4:1", "invoke 1 2030 put i4:0",
                                          "invoke 1 2001 get -> object 2", "invoke 2 2003 method i4:-1 -> object 3"};
  struct Case {
    const char* name;
    std::vector<PageSpec> pages;
    std::string setup;  // height, width and orientation of the first slide
  };
  const Case cases[] = {{"landscape", {{792, 612}, {612, 792}}, "612 792 1"},
                        {"portrait", {{612, 792}, {792, 612}}, "792 612 2"}};
  for (const Case& c : cases) {
    // Later slides leave the page setup alone; PowerPoint stays open and visible.
    ScriptedOffice office(OfficeFlowLines({start, PowerPointSlideLines(1, c.setup), PowerPointSlideLines(2),
                                           {"invoke 3 2036 method bstr:" + out + " i4:11 i4:0 -> none",
                                            "invoke 1 2030 put i4:1 -> none"}}));
    OfficeFlowFixture fixture(c.pages);
    EXPECT_EQ(fixture.Run(17, Wide("out.ppt"), kPowerPointAutomationMutexName), 0) << c.name;
    EXPECT_EQ(office.server->Remaining(), 0u) << c.name << "\n" << office.Log();
    EXPECT_EQ(fixture.lockSeen, std::vector<bool>(3, true)) << c.name;
  }
}

TEST_F(OfficeFlowsTest, PowerPointSlideThatCannotBeAdded) {
  for (const bool visible : {true, false}) {
    Options options;
    options.SetMakeMSPowerPointVisible(visible);
    std::vector<std::string> script = {"create PowerPoint.Application -> object 1", "invoke 1 2014 get -> bstr:11.0"};
    if (visible) {
      script.push_back("invoke 1 2030 put i4:1 -> none");
    } else {
      // A PowerPoint that will not say whether it shows converts all the same.
      script.push_back("invoke 1 2030 get -> fail:0x80004005");
    }
    script.insert(script.end(), {"invoke 1 2001 get -> object 2", "invoke 2 2003 method i4:-1 -> object 3",
                                 "invoke 3 2011 get -> object 4", "name 4 Add -> i4:2004",
                                 "invoke 4 2004 method i4:1 i4:12 -> fail:0x80004005"});
    if (visible) script.push_back("invoke 1 2030 put i4:1 -> none");
    ScriptedOffice office(script);
    OfficeFlowFixture fixture(std::vector<PageSpec>(1, PageSpec{}), options);
    EXPECT_EQ(fixture.Run(17, Wide("out.ppt"), kPowerPointAutomationMutexName), ERR_UNKNOWN) << visible;
    EXPECT_EQ(office.server->Remaining(), 0u) << visible << "\n" << office.Log();
  }
}

}  // namespace Velmora::Tolk::Testing

namespace Velmora::Tolk::Testing {

namespace {

// An application that takes every call, answers each with a new object, and logs the calls as
// "<object> <id> <kind> <argument count>".
class OfficeFlowsLoggingServer : public AutomationServer {
 public:
  class Object : public DispatchObject {
   public:
    Object(OfficeFlowsLoggingServer* server, int number) : server_(server), number_(number) {}
    Variant Invoke(std::int32_t id, CallKind kind, const std::vector<Variant>& arguments) override {
      std::string call = std::to_string(number_) + " " + std::to_string(id) + " " +
                         (kind == CallKind::kMethod ? "method" : kind == CallKind::kPropertyGet ? "get" : "put");
      for (const Variant& a : arguments) {
        if (a.type == Variant::kBstr) call += " '" + U16ToU8(a.text) + "'";
        if (a.type == Variant::kI4) call += " " + std::to_string(a.integer);
        if (a.type == Variant::kR8) call += " " + std::to_string(a.real);
      }
      server_->log.push_back(call);
      return Variant::Dispatch(std::make_shared<Object>(server_, ++server_->objects));
    }
   private:
    OfficeFlowsLoggingServer* server_;
    int number_;
  };
  std::shared_ptr<DispatchObject> CreateObject(const std::string&) override {
    return std::make_shared<Object>(this, ++objects);
  }
  std::vector<std::string> log;
  int objects = 0;
};

// Whether `lines` holds a call matching each pattern, in the patterns' order.
bool OfficeFlowsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
  std::size_t at = 0;
  for (const std::string& pattern : patterns) {
    const std::regex wanted(pattern);
    while (at < lines.size() && !std::regex_match(lines[at], wanted)) ++at;
    if (at == lines.size()) return false;
    ++at;
  }
  return true;
}

}  // namespace

TEST_F(OfficeFlowsTest, PublisherStoryThroughThePageWalk) {
  // Layout 3 end to end through the engine's own steps: the page's text box, the story's
  // opening empty paragraph of 12 points, then the lines as story paragraphs with their text.
  auto server = std::make_shared<OfficeFlowsLoggingServer>();
  std::shared_ptr<AutomationServer> previous = SetAutomationServer(server);
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
  const std::int32_t font = AddFixtureFont(document, {});
  document.SetDrawer(std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{
                     {1, {{u"Hello", font, 72, 90, 0, 100, 1}, {u"world", font, 72, 104, 0, 114, 2}}}}));
  document.SelectAllPages();
  std::int32_t code = 0;
  try {
    PDF2Document(&document, 14, Wide("story.pub"), nullptr);
  } catch (const Error& e) {
    code = e.GetCode();
    ADD_FAILURE() << e.GetFunction() << " " << e.GetDescription();
  }
  SetAutomationServer(previous);
  EXPECT_EQ(code, 0);
  std::string log;
  for (const std::string& line : server->log) log += line + "\n";
  EXPECT_TRUE(OfficeFlowsInOrder(server->log, {
                                                  R"(\d+ 20 method 1 0 0 \d+ \d+)",    // the page's box
                                                  R"(\d+ 15 put 0)", R"(\d+ 17 put 0)", R"(\d+ 14 put 0)",
                                                  R"(\d+ 16 put 0)",                  // its margins
                                                  R"(\d+ 26 method 1 1)",             // the opening paragraph
                                                  R"(\d+ 10 put 12\.0+)",             // 12 points high
                                                  R"(\d+ 0 put '\r')",
                                                  R"(\d+ 26 method 2 1)",             // the first line
                                                  R"(\d+ 0 put 'Hello[\s\S]*)",
                                                  R"(\d+ 0 put 'world[\s\S]*)",
                                                  R"(\d+ 58 method '.*story\.pub' 1)",  // saved
                                                  R"(\d+ 39 method)",                 // and quit
                                              }))
      << log;
}

}  // namespace Velmora::Tolk::Testing

namespace Velmora::Tolk::Testing {

TEST_F(OfficeFlowsTest, PowerPointFontsTakeTheWidthFactor) {
  // A line set at about half the width its text measures: the slide's text gets the width
  // factor 0.77 of such a line, 0.77 x 12 + 0.1 points, through the engine's own page steps.
  ScriptedOffice office({});
  OfficeModel model;
  office.server->answerPastScript = std::ref(model);
  FixtureDocument document(std::vector<PageSpec>(1, PageSpec{}), Options{});
  const std::int32_t font = AddFixtureFont(document, {u"Liberation Serif", 12});
  document.SetDrawer(std::make_shared<TokenDrawer>(
      &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, {{u"Measured", font, 72, 90, 96, 100, 1}}}}));
  document.SelectAllPages();
  try {
    PDF2Document(&document, 17, Wide("narrow.ppt"), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.GetFunction() << " " << e.GetDescription() << "\n" << office.Log();
  }
  std::vector<std::string> sizes;
  for (const std::string& call : office.server->log)
    if (call.find(" 2014 put r4:") != std::string::npos) sizes.push_back(call.substr(call.find("r4:")));
  ASSERT_EQ(sizes.size(), 1u) << office.Log();
  EXPECT_NEAR(std::stod(sizes[0].substr(3)), 0.77 * 12 + 0.1, 1e-4) << office.Log();
}

}  // namespace Velmora::Tolk::Testing
