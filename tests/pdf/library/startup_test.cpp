/*
 * Exercises starting and stopping the library, and the search for resource files in its data
 * folders. Starts are counted: the outermost one takes the folder list, the profile choices and
 * the handler, and the last stop drops the folders. A lookup checks the path, searches the folders
 * in order, and may then ask the handler about a missing CMap. The state is shared by the whole
 * process, so the fixture has to unwind it after each test. GetResourceSearchCount makes the
 * searches visible.
 */
#include "pdf/library/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/typed/startup.h"
#include "pdf/util.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using Velmora::Testing::ScratchFolder;
namespace fs = std::filesystem;

// Records every question; answers `answer` and puts nothing in place.
class RecordingHandler final : public MissingResourceHandler {
 public:
  explicit RecordingHandler(bool answer) : answer_(answer) {}
  // Answering true claims that the file is now in place, which makes the lookup search again. As
  // nothing was put there, the second search fails too.
  bool GetMissingResource(const String& relativePath) override {
    asked.push_back(ToStdString(relativePath));
    return answer_;
  }
  std::vector<std::string> asked;

 private:
  bool answer_;
};

// The exception of a failed lookup passes through, so callers wrap this in CodeOf or ErrorOf.
// `ask` decides whether the handler may be consulted.
std::string Lookup(std::string_view path, bool ask = true) { return ToStdString(GetResourceFullPath(path, ask)); }

// Two data folders, each with its CMaps, ICCs and Fonts.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const ScratchFolder* f : {&first_, &second_}) {
      for (const char* sub : {"CMaps", "ICCs", "Fonts"}) fs::create_directories(f->Path() / sub);
    }
  }
  // Each successful stop undoes one start and returns an empty Error, so the loop ends on the
  // first refused stop.
  void TearDown() override {
    // Leave the library stopped for the next test, whatever this one did.
    while (UnInitialize().IsEmpty()) {
    }
    // The handler outlives a stop: put the built-in one back before this test's goes away.
    if (Initialize({"/"}, "", &MissingResourceHandlerStub::Instance(), 1, 3, 6, true).IsEmpty()) UnInitialize();
  }
  // The first folder is given with a trailing slash and the second without, so both spellings are
  // in use wherever this helper starts the library.
  Error Start(MissingResourceHandler* handler = nullptr) {
    return Initialize({first_.Slash(), second_.Path().string()}, "", handler, 1, 3, 6, true);
  }

  ScratchFolder first_;
  ScratchFolder second_;
};

TEST_F(StartupTest, NestingCountsAndOnlyTheLastStopForgetsTheFolders) {
  EXPECT_EQ(UnInitialize().GetCode(), ERR_NOT_INITIALIZED);
  ASSERT_TRUE(Start().IsEmpty());
  // A nested start looks at nothing, not even its invalid choices or empty list.
  EXPECT_TRUE(Initialize({}, "", nullptr, 0, 0, 0, false).IsEmpty());
  EXPECT_EQ(GetDataDirPathsNum(), 2u);
  EXPECT_EQ(ToStdString(GetDataDirPath(0)), first_.Slash());
  EXPECT_EQ(GetDefaultGrayProfile(), 1);
  // This stop only undoes the nested start, so both folders are still known. The next one is the
  // last and drops them.
  EXPECT_TRUE(UnInitialize().IsEmpty());
  EXPECT_EQ(GetDataDirPathsNum(), 2u);
  EXPECT_TRUE(UnInitialize().IsEmpty());
  // The getters throw their Error, whereas Initialize and UnInitialize return theirs, hence CodeOf
  // here and GetCode there.
  EXPECT_EQ(CodeOf([] { GetDataDirPathsNum(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([] { GetDataDirPath(0); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([] { GetResourceFullPath("CMaps/H", false); }), ERR_INCONSISTENCY);
  const Error third = UnInitialize();
  EXPECT_EQ(third.GetCode(), ERR_NOT_INITIALIZED);
  EXPECT_STREQ(third.GetFunction(), "Velmora::Mosk::DAL::UnInitialize");
}

TEST_F(StartupTest, RefusedStartsChangeNothing) {
  RecordingHandler handler(true);
  struct Case {
    std::vector<std::string> dirs;
    std::int32_t gray, rgb, cmyk;
    std::int32_t code;
  };
  // Each row spoils one argument and keeps the others valid: an empty folder list, then a wrong
  // gray, RGB and CMYK choice in turn.
  const std::vector<Case> cases = {
      {{}, 1, 3, 6, ERR_UNKNOWN},
      {{first_.Slash()}, 0, 3, 6, ERR_WRONG_PARAM},
      {{first_.Slash()}, 1, 6, 6, ERR_WRONG_PARAM},
      {{first_.Slash()}, 1, 3, 5, ERR_WRONG_PARAM},
  };
  for (const Case& c : cases) {
    const Error e = Initialize(c.dirs, "", &handler, c.gray, c.rgb, c.cmyk, true);
    EXPECT_EQ(e.GetCode(), c.code);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::Initialize");
    // The typed layer was not started, and no folder list or handler was taken.
    EXPECT_EQ(Sarn::UnInitialize().GetCode(), ERR_NOT_INITIALIZED);
    EXPECT_EQ(CodeOf([] { GetDataDirPathsNum(); }), ERR_INCONSISTENCY);
    EXPECT_EQ(UnInitialize().GetCode(), ERR_NOT_INITIALIZED);
  }
  ASSERT_TRUE(Start().IsEmpty());
  // This start passes no handler and looks up a name that a handler would be asked about. Had a
  // refused start kept the recording handler, the question would show up in `asked`.
  EXPECT_EQ(CodeOf([] { Lookup("CMaps/90ms-RKSJ-H"); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_TRUE(handler.asked.empty());
}

TEST_F(StartupTest, ChoicesAreStoredAndOutliveTheStop) {
  // Gray 2 and RGB 5 differ from the 1 and 3 that Start passes, so the later checks can tell which
  // start stored them.
  ASSERT_TRUE(Initialize({first_.Slash()}, "", nullptr, 2, 5, 6, true).IsEmpty());
  EXPECT_EQ(GetDefaultGrayProfile(), 2);
  EXPECT_EQ(GetDefaultRGBProfile(), 5);
  EXPECT_EQ(GetDefaultCMYKProfile(), 6);
  ASSERT_TRUE(UnInitialize().IsEmpty());
  // Unlike the folder list, the choices can still be read after the last stop. Only the next
  // outermost start replaces them.
  EXPECT_EQ(GetDefaultGrayProfile(), 2);
  EXPECT_EQ(GetDefaultRGBProfile(), 5);
  ASSERT_TRUE(Start().IsEmpty());
  EXPECT_EQ(GetDefaultGrayProfile(), 1);
  EXPECT_EQ(GetDefaultRGBProfile(), 3);
}

TEST_F(StartupTest, FolderEntriesEndInOneSlashAndEmptyOnesAreLeftOut) {
  ASSERT_TRUE(Initialize({"", "/a/b", "/c/", ""}, "", nullptr, 1, 3, 6, true).IsEmpty());
  ASSERT_EQ(GetDataDirPathsNum(), 2u);
  EXPECT_EQ(ToStdString(GetDataDirPath(0)), "/a/b/");
  EXPECT_EQ(ToStdString(GetDataDirPath(1)), "/c/");
  // Indices run over the entries that were kept, so 2 is the first one out of range although four
  // were passed.
  EXPECT_EQ(CodeOf([] { GetDataDirPath(2); }), ERR_WRONG_PARAM);
  ASSERT_TRUE(UnInitialize().IsEmpty());

  // A list of nothing but empty entries is accepted, while a list with no entries is refused. The
  // library then runs with zero folders and every lookup ends as not found.
  ASSERT_TRUE(Initialize({"", ""}, "", nullptr, 1, 3, 6, true).IsEmpty());
  EXPECT_EQ(GetDataDirPathsNum(), 0u);
  EXPECT_EQ(CodeOf([] { Lookup("ICCs/ISOcoated_v2_bas.ICC"); }), ERR_OBJECT_NOT_FOUND);
}

TEST_F(StartupTest, FirstFolderThatHoldsTheFileWins) {
  Velmora::Testing::WriteFile(second_ / "CMaps/OnlySecond", "x");
  Velmora::Testing::WriteFile(first_ / "Fonts/Both.ttf", "x");
  Velmora::Testing::WriteFile(second_ / "Fonts/Both.ttf", "x");
  ASSERT_TRUE(Start().IsEmpty());
  // The second folder was passed without its slash, yet the result has exactly one between folder
  // and path.
  EXPECT_EQ(Lookup("CMaps/OnlySecond"), second_.Slash() + "CMaps/OnlySecond");
  EXPECT_EQ(Lookup("Fonts/Both.ttf"), first_.Slash() + "Fonts/Both.ttf");
}

TEST_F(StartupTest, HandlerIsAskedOnceAndOnlyForPredefinedCMaps) {
  RecordingHandler handler(true);
  ASSERT_TRUE(Start(&handler).IsEmpty());
  // The counter keeps running across lookups, so only differences are compared.
  std::uint64_t before = GetResourceSearchCount();
  EXPECT_EQ(CodeOf([] { Lookup("CMaps/90ms-RKSJ-H"); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(handler.asked, std::vector<std::string>{"CMaps/90ms-RKSJ-H"});
  // One search came before the question and one after the handler's yes.
  EXPECT_EQ(GetResourceSearchCount() - before, 2u);

  // Not allowed to ask, not a predefined name, not a CMap: one search, no question.
  for (const char* path : {"CMaps/90ms-RKSJ-V", "CMaps/NotACMapName", "ICCs/ISOcoated_v2_bas.ICC", "Fonts/ZAPFDING.TTF"}) {
    before = GetResourceSearchCount();
    // This name would qualify for a question, so only the flag holds it back. The other three are
    // looked up with asking allowed and are held back by what they name.
    const bool ask = std::string(path) != "CMaps/90ms-RKSJ-V";
    EXPECT_EQ(CodeOf([&] { Lookup(path, ask); }), ERR_OBJECT_NOT_FOUND) << path;
    EXPECT_EQ(GetResourceSearchCount() - before, 1u) << path;
  }
  EXPECT_EQ(handler.asked.size(), 1u);
}

TEST_F(StartupTest, BuiltInHandlerAnswersNoAfterOneSearch) {
  ASSERT_TRUE(Start().IsEmpty());
  const std::uint64_t before = GetResourceSearchCount();
  EXPECT_EQ(CodeOf([] { Lookup("CMaps/90ms-RKSJ-H"); }), ERR_OBJECT_NOT_FOUND);
  // The answer no saves the second search that a yes causes.
  EXPECT_EQ(GetResourceSearchCount() - before, 1u);
}

TEST_F(StartupTest, PathsOutsideTheThreeFoldersReachNeitherHandlerNorFileSystem) {
  // A data folder inside a scratch folder, with files where the crafted paths would lead if
  // they were joined as given.
  const fs::path data = first_ / "data";
  fs::create_directories(data / "CMaps/a");
  fs::create_directories(data / "Other");
  // From `data`, "CMaps/../../x" leads to this file. It and the three below make sure that a path
  // joined unchecked would be found and fail the test.
  Velmora::Testing::WriteFile(first_ / "x", "x");
  Velmora::Testing::WriteFile(data / "CMaps/a/b", "x");
  Velmora::Testing::WriteFile(data / "CMaps/.hidden", "x");
  Velmora::Testing::WriteFile(data / "Other/x", "x");
  RecordingHandler handler(true);
  ASSERT_TRUE(Initialize({data.string()}, "", &handler, 1, 3, 6, true).IsEmpty());
  // The length 9 keeps the zero byte and the "y" after it; without it the string would end at
  // "CMaps/x".
  const std::vector<std::string> paths = {
      "CMaps/../../x", "CMaps/a/b", "/etc/passwd", std::string("CMaps/x\0y", 9), "Other/x", "CMaps/", "CMaps",
      "CMaps/.hidden", "CMaps/..", "cmaps/H", "CMaps\\H", "CMaps//H", "./CMaps/H", std::string(200, 'A'),
      "CMaps/" + std::string(128, 'A')};
  const std::uint64_t before = GetResourceSearchCount();
  for (const std::string& p : paths) {
    const Error e = QuarlinTest::ErrorOf([&] { Lookup(p); });
    EXPECT_EQ(e.GetCode(), ERR_OBJECT_NOT_FOUND) << p;
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::GetResourceFullPath");
    EXPECT_FALSE(IsValidResourcePath(p)) << p;
  }
  // An unchanged count shows that the paths were refused before any search, not merely missing
  // from the folder.
  EXPECT_EQ(GetResourceSearchCount(), before);
  EXPECT_TRUE(handler.asked.empty());
  // A name of 127 characters after the folder is the longest accepted here; the list above holds
  // the same path with 128, which is refused.
  EXPECT_TRUE(IsValidResourcePath("CMaps/" + std::string(127, 'A')));
  EXPECT_TRUE(IsValidResourcePath("ICCs/ISOcoated_v2_bas.ICC"));
}

TEST(ProfileChoiceTest, FormatsPairWithTheirChoices) {
  struct Case {
    std::int32_t format, choice;
    bool valid;
  };
  // Format 20 takes choices 1 and 2, 30 takes 3 and 5, and 40 takes 6. The false rows give a
  // format a choice that belongs to another, or use format 10, which is refused with choice 1.
  for (const Case& c : {Case{20, 1, true}, Case{20, 2, true}, Case{20, 3, false}, Case{30, 3, true}, Case{30, 5, true},
                        Case{30, 6, false}, Case{40, 6, true}, Case{40, 1, false}, Case{10, 1, false}}) {
    EXPECT_EQ(IsValidProfileChoice(c.format, c.choice), c.valid) << c.format << " " << c.choice;
  }
}

TEST(IsEqualNoCaseTest, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(Util::IsEqualNoCase("ZaDb", "ZADB"));
  EXPECT_FALSE(Util::IsEqualNoCase("ZaDb", "ZaD"));
  // These two bytes differ only in bit 0x20, as do "[" and "{" below. Folding by that bit alone,
  // without checking for a letter, would wrongly call them equal.
  EXPECT_FALSE(Util::IsEqualNoCase("\xE9", "\xC9"));
  EXPECT_FALSE(Util::IsEqualNoCase("[", "{"));
}

// No start and no data folder are needed for these calls. The final "h" shows that names are
// matched by case.
TEST(PredefinedCMapNamesTest, ListIsCompiledIn) {
  EXPECT_TRUE(IsPredefinedCMapName("90ms-RKSJ-H"));
  EXPECT_TRUE(IsPredefinedCMapName("Adobe-Japan1-UCS2"));
  EXPECT_FALSE(IsPredefinedCMapName("90ms-RKSJ-h"));
  EXPECT_GT(GetPredefinedCMapNames().size(), 200u);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
