// The engine-options files and the process-wide engine options: where start-up looks, what a
// saved file holds, how failed loads and saves leave things, and copies taken on other threads
// while the GUI thread replaces the options.
#include "Kax/Options/tolkoptions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kax/errorhandler.h"
#include "Kax/errortexts.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

QString TolkTestPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The three options of the golden file, apart from the defaults.
Tolk::Options TolkTestThreeOptions() {
  // Everything not set here keeps its default; the saved-file case relies on that to expect
  // OCRMode 1 after loading these options back.
  Tolk::Options options;
  options.SetLeftMargin(36);
  options.SetStrikeInRTF(false);
  options.SetOCRInputSPI(600);
  return options;
}

// std::to_string writes six decimals, so a margin of 10 goes into the file as 10.000000. Each file
// made here also asks for OCRMode 3, a value the start-up cases expect not to see afterwards.
std::string TolkTestOptionsFile(double leftMargin) {
  return "<?xml version=\"1.0\"?>\n<Tolk Version=\"8.0\"><Options><LeftMargin>" + std::to_string(leftMargin) +
         "</LeftMargin><OCRMode>3</OCRMode></Options></Tolk>\n";
}

}  // namespace

// A per-user data folder and a data root of the case's own.
class KaxTolkOptionsTest : public ::testing::Test {
 protected:
  // The options are process-wide, so without this reset the values one case sets would still be in
  // force for the next case run in the same process.
  void TearDown() override { TolkOptions::Set(Tolk::Options()); }
  std::filesystem::path UserFolder() const { return scratch_ / "home" / "Velmora Inc" / "Qelt" / "7.0"; }
  std::filesystem::path DataRoot() const { return scratch_ / "data"; }

  // Must stay declared before the two settings below: members are initialised in declaration
  // order, and both build their paths from this folder. Destruction runs the other way round, so
  // the settings go before the folder does.
  Velmora::Testing::ScratchFolder scratch_;
  Velmora::Testing::KaxEnvSetting home_{"XDG_DATA_HOME", (scratch_ / "home").string()};
  Velmora::Testing::KaxEnvSetting data_{"QUARLIN_DATA_DIR", (scratch_ / "data").string()};
};

TEST_F(KaxTolkOptionsTest, StartUpTakesTheFirstFileThatExistsAndNoOther) {
  // Each row is one start-up, with margins 10, 20 and 30 telling which of the three files was
  // read. A row that fails expects margin 0, the default.
  const struct {
    const char* current;  // the user's .tolks: nullptr none, else its text
    const char* older;    // the user's Tolk.Options.xml
    bool standard;        // the standard set in the data root
    bool loaded;
    double leftMargin;
    std::int32_t lastError;
  } cases[] = {
      {"10", "20", true, true, 10, 0},
      {nullptr, "20", true, true, 20, 0},
      {nullptr, nullptr, true, true, 30, 0},
      {"<not options", "20", true, false, 0, ERR_WRONG_FORMAT},  // no fall-back past a broken file
      {nullptr, nullptr, false, false, 0, ERR_MISSING_RESOURCE},
  };
  for (const auto& c : cases) {
    // Clears what the row before left. Otherwise the second row would still find the first row's
    // file and read 10 instead of 20.
    std::filesystem::remove_all(scratch_ / "home");
    std::filesystem::remove_all(DataRoot());
    std::filesystem::create_directories(UserFolder());
    std::filesystem::create_directories(DataRoot());
    const auto write = [](const std::filesystem::path& path, const char* text) {
      if (!text) return;
      // Text beginning with '<' is written as it stands, which gives the broken file; anything
      // else is taken as a number and wrapped in a well-formed options file with that left margin.
      Velmora::Testing::WriteFile(path,
                                  text[0] == '<' ? std::string(text) : TolkTestOptionsFile(std::stod(text)));
    };
    write(UserFolder() / TolkOptions::kCurrentFileName, c.current);
    write(UserFolder() / TolkOptions::kOlderFileName, c.older);
    write(DataRoot() / TolkOptions::kCurrentFileName, c.standard ? "30" : nullptr);
    // Starts from a left margin of 36, which no row expects, so values left untouched by the load
    // cannot pass for a result.
    TolkOptions::Set(TolkTestThreeOptions());
    ErrorHandler handler;
    EXPECT_EQ(TolkOptions::LoadAtStartUp(handler), c.loaded) << c.leftMargin;
    EXPECT_EQ(TolkOptions::Instance().GetLeftMargin(), c.leftMargin);
    // Holds for the rows that load too, although their files say 3: start-up does not take this
    // option over from the file.
    EXPECT_EQ(TolkOptions::Instance().GetOCRMode(), 1);
    EXPECT_EQ(handler.GetLastError().GetCode(), c.lastError) << c.leftMargin;
    if (!c.loaded) {
      // A failed start-up load drops the earlier options for a full set of defaults, unlike
      // LoadFromFile, which leaves its target alone on failure.
      EXPECT_EQ(TolkOptions::Instance(), Tolk::Options());
    }
  }
}

TEST_F(KaxTolkOptionsTest, ASavedFileHoldsWhatDiffersAndLoadsBackEqual) {
  const std::filesystem::path saved = scratch_ / "three.tolks";
  ErrorHandler handler;
  ASSERT_TRUE(TolkOptions::SaveToFile(TolkTestThreeOptions(), TolkTestPath(saved), handler));
  EXPECT_EQ(Velmora::Testing::ReadFile(saved),
            Velmora::Testing::ReadFile(std::filesystem::path(Velmora::Testing::Paths::TestData()) / "kax" /
                                       "threeoptions.tolks"));
  Tolk::Options loaded;
  // The saved file does not mention OCRMode because it is at its default there. Loading must
  // therefore begin from the defaults and not merge into the target, or this 3 would survive.
  loaded.SetOCRMode(3);
  ASSERT_TRUE(TolkOptions::LoadFromFile(loaded, TolkTestPath(saved), handler));
  EXPECT_EQ(loaded, TolkTestThreeOptions());
  EXPECT_EQ(loaded.GetOCRMode(), 1);

  // The shipped standard set is what the defaults save to.
  const std::filesystem::path defaults = scratch_ / "defaults.tolks";
  ASSERT_TRUE(TolkOptions::SaveToFile(Tolk::Options(), TolkTestPath(defaults), handler));
  // Ties the shipped file to the engine's defaults: a change to either one alone fails here.
  EXPECT_EQ(Velmora::Testing::ReadFile(defaults),
            Velmora::Testing::ReadFile(std::filesystem::path(Velmora::Testing::Paths::Source()) / "data" /
                                       TolkOptions::kCurrentFileName));

  // Set as default writes the process-wide options where start-up reads them first.
  TolkOptions::Set(TolkTestThreeOptions());
  ASSERT_TRUE(TolkOptions::SaveAsDefault(handler));
  // Puts the defaults back in between, so that the equality below can only come from the file just
  // written.
  TolkOptions::Set(Tolk::Options());
  ASSERT_TRUE(TolkOptions::LoadAtStartUp(handler));
  EXPECT_EQ(TolkOptions::Instance(), TolkTestThreeOptions());
}

TEST_F(KaxTolkOptionsTest, FailedLoadsAndSavesLeaveEverythingAsItWas) {
  // A file that cannot be replaced, even by root: refused before anything is written.
  const std::filesystem::path locked = scratch_ / "locked.tolks";
  Velmora::Testing::WriteFile(locked, "old bytes");
  ::chmod(locked.c_str(), 0444);
  ErrorHandler handler;
  EXPECT_FALSE(TolkOptions::SaveToFile(TolkTestThreeOptions(), TolkTestPath(locked), handler));
  EXPECT_EQ(handler.GetLastError().GetCode(), ERR_FILE_ACCESS_DENIED);
  EXPECT_EQ(Velmora::Testing::ReadFile(locked), "old bytes");
  // A folder in the way fails the save and stays.
  std::filesystem::create_directories(scratch_ / "folder.tolks");
  EXPECT_FALSE(
      TolkOptions::SaveToFile(TolkTestThreeOptions(), TolkTestPath(scratch_ / "folder.tolks"), handler));
  EXPECT_NE(handler.GetLastError().GetCode(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(scratch_ / "folder.tolks"));

  const struct {
    const char* name;
    std::string text;  // empty: no file at all
    // 0 stands for any error code other than 0, not for success; every row here must fail to load.
    std::int32_t code;
  } loads[] = {
      {"missing", "", ERR_FILE_OPEN},
      {"margin500",
       "<Tolk Version=\"8.0\"><Options><RightMargin>5</RightMargin><LeftMargin>500</LeftMargin>"
       "</Options></Tolk>",
       0},  // the engine's own error, converted
      {"nooptions", "<Tolk Version=\"8.0\"><Spreadsheet/></Tolk>", ERR_WRONG_FORMAT},
      {"foreign", "<Other/>", 0},
      {"notxml", "<Tolk Version=\"8.0\"><Options>", ERR_WRONG_FORMAT},
      {"empty", " ", 0},
  };
  for (const auto& c : loads) {
    const std::filesystem::path path = scratch_ / (std::string(c.name) + ".tolks");
    if (!c.text.empty()) Velmora::Testing::WriteFile(path, c.text);
    // With OCRMode 2 on top, the target equals neither the defaults nor the three options, so a
    // reset to either shows. In the margin500 row the valid RightMargin of 5 comes before the bad
    // value, so a load that applied options one by one would be caught as well.
    Tolk::Options target = TolkTestThreeOptions();
    target.SetOCRMode(2);
    const Tolk::Options before = target;
    EXPECT_FALSE(TolkOptions::LoadFromFile(target, TolkTestPath(path), handler)) << c.name;
    EXPECT_EQ(target, before) << c.name;
    if (c.code != 0) {
      EXPECT_EQ(handler.GetLastError().GetCode(), c.code) << c.name;
    } else {
      EXPECT_NE(handler.GetLastError().GetCode(), 0) << c.name;
    }
  }
  // A success afterwards clears the last error.
  const std::filesystem::path good = scratch_ / "good.tolks";
  ASSERT_TRUE(TolkOptions::SaveToFile(Tolk::Options(), TolkTestPath(good), handler));
  Tolk::Options target;
  EXPECT_TRUE(TolkOptions::LoadFromFile(target, TolkTestPath(good), handler));
  EXPECT_EQ(handler.GetLastError().GetCode(), 0);
}

TEST_F(KaxTolkOptionsTest, TheListFormNamesEveryOptionAndSetsOne) {
  ErrorHandler handler;
  // The stale entry shows that Save replaces what the lists held and does not append to it.
  QStringList names{"stale"};
  QStringList values;
  QList<bool> editable;
  QList<bool> isDefault;
  ASSERT_TRUE(TolkOptions::Save(Tolk::Options(), names, values, editable, isDefault, handler));
  ASSERT_GT(names.size(), 100);
  EXPECT_FALSE(names.contains("stale"));
  EXPECT_EQ(values.size(), names.size());
  EXPECT_EQ(editable.size(), names.size());
  const qsizetype margin = names.indexOf("LeftMargin");
  // indexOf gives -1 for a missing name, which must not reach the at() calls below.
  ASSERT_GE(margin, 0);
  EXPECT_EQ(values.at(margin), "0");
  EXPECT_TRUE(isDefault.at(margin));

  Tolk::Options options;
  EXPECT_TRUE(TolkOptions::Load("LeftMargin", "36", options, handler));
  EXPECT_EQ(options.GetLeftMargin(), 36);
  // The first pair spells out its type because the element type of the list cannot be deduced from
  // the bare braces after it.
  for (const auto& [name, value] : {std::pair<QString, QString>{"NoSuchOption", "1"},
                                    {"LeftMargin", "500"},
                                    {"LeftMargin", ""},
                                    {"", "1"}}) {
    // The left margin is 36 by now, so a refused 500 or empty value must leave 36 and not fall
    // back to 0.
    const Tolk::Options before = options;
    EXPECT_FALSE(TolkOptions::Load(name, value, options, handler)) << name.toStdString();
    EXPECT_NE(handler.GetLastError().GetCode(), 0);
    EXPECT_EQ(options, before);
  }
}

TEST_F(KaxTolkOptionsTest, CopiesOnOtherThreadsAreAlwaysWhole) {
  // The two sets change different options, so a mixture matches neither: a left margin of 36
  // together with a right margin of 12 would count as torn.
  const Tolk::Options first = TolkTestThreeOptions();
  Tolk::Options second;
  second.SetRightMargin(12);
  second.SetOCRMode(3);
  second.SetExcelFonts(false);
  // Has to come before the readers start, as a copy of the defaults would match neither set and be
  // counted as torn.
  TolkOptions::Set(first);
  std::atomic<int> torn{0};
  // Starts at the number of readers instead of being raised by each of them, so the replacing loop
  // cannot end before they have begun. It must match the thread count: set higher, the loop would
  // never end.
  std::atomic<int> running{4};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) {
        const Tolk::Options copy = TolkOptions::GetCopy();
        // Either set is right, since nothing fixes which one is in force at the moment of the
        // copy.
        if (!(copy == first) && !(copy == second)) ++torn;
      }
      --running;
    });
  }
  // Keeps swapping the sets, second first, until the last reader has finished, so that the copies
  // are taken while replacements go on.
  for (int i = 0; running > 0; ++i) TolkOptions::Set(i % 2 ? first : second);
  // A count of zero only says the readers' loops are over; destroying a std::thread that has not
  // been joined would end the program.
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace Velmora::Kax::Testing
