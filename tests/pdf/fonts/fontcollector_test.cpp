// The system font collection and the font mapping: name splitting, scoring and exact
// matches over entries made here, the scan's skipping rules over given name and file pairs,
// the process-wide instance, and the mapping of the standard names with the installed
// Debian substitutes.
#include "pdf/fonts/fontcollector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "pdf/library/startup.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "tests/common/scratchfolder.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/fonttestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

namespace fs = std::filesystem;
using Collector = Fonts::FontCollector;
using Entry = Collector::FontEntry;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using QuarlinTest::FontKit;
using QuarlinTest::kFixtureFonts;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Checks how font names lead to font files: a name is split into words, scored against the words
// of collected entries, and mapped to an entry, a fallback place or the Dingbats font of the data
// folders. The suite starts the library once over two data folders shared by its tests, so one
// that restarts it or leaves fonts there has to put things back. Hand-made entries feed the
// splitting, scoring and mapping tests, pairs and folders the scan tests. The last two tests use
// the process-wide instance.
constexpr std::uint32_t kFixed = Collector::kFlagFixedPitch;
constexpr std::uint32_t kSerif = Collector::kFlagSerif;
constexpr std::uint32_t kItalic = Collector::kFlagItalic;
constexpr std::uint32_t kForceBold = Collector::kFlagForceBold;

// The path follows from the name: "Arial Bold" gets "/fonts/Arial Bold.ttf", a file that need not
// exist. The words stay empty, so a test that wants matches or scores runs SplitFontName on the
// entry first.
Entry Named(const std::string& name) {
  Entry e;
  e.name = String(name.data(), name.size());
  e.path = String("/fonts/") + e.name + ".ttf";
  return e;
}

std::vector<std::string> Words(const Entry& e) {
  std::vector<std::string> out;
  for (const String& w : e.words) out.emplace_back(w.data(), w.size());
  return out;
}

std::string Std(const String& s) { return std::string(s.data(), s.size()); }

// The library started over a scratch data folder (for hand-made "Fonts" files) and the data
// folder of the build tree (for the Dingbats font).
class FontCollectorTest : public ::testing::Test {
 protected:
  // The scratch folder is given first and the build tree's second; OwnDataFolders relies on this
  // order when it looks at path 0.
  static void SetUpTestSuite() {
    scratch_ = new Velmora::Testing::ScratchFolder;
    fs::create_directories(scratch_->Path() / "data" / "Fonts");
    const Error e = DAL::Initialize({(scratch_->Path() / "data").string(), QUARLIN_DATA_DIR},
                                    scratch_->Slash(), nullptr, 1, 3, 6, true);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  // The null source puts the default one back, so a list set by a test does not outlive the suite.
  // The library stops before the scratch folder goes, since it was started with paths inside it.
  static void TearDownTestSuite() {
    Collector::SetSystemFontsForTesting(nullptr);
    DAL::UnInitialize();
    delete scratch_;
    scratch_ = nullptr;
  }
  static fs::path DataFonts() { return scratch_->Path() / "data" / "Fonts"; }
  static std::string Copy(const std::string& fixture, const std::string& as) {
    const fs::path to = scratch_->Path() / as;
    fs::create_directories(to.parent_path());
    fs::copy_file(kFixtureFonts + fixture, to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  // Tells whether the running library uses the folders given in SetUpTestSuite. The library
  // reports a folder with a slash at its end, hence the added "/". The scan tests skip on false,
  // because fonts in other data folders would change the entries they list.
  static bool OwnDataFolders() {
    return DAL::GetDataDirPathsNum() == 2 &&
           Std(DAL::GetDataDirPath(0)) == (scratch_->Path() / "data").string() + "/";
  }

  // A collection with the Windows fonts named in `names`, each under its own name.
  static Collector WithFonts(std::initializer_list<const char*> names) {
    std::vector<Entry> entries;
    // The order of the names becomes the order of the entries, which matters where the first entry
    // is the last resort.
    for (const char* name : names) entries.push_back(Named(name));
    return Collector(std::move(entries));
  }

  static inline Velmora::Testing::ScratchFolder* scratch_ = nullptr;
};

// Checks the return value, the words and the name together. With an empty name the words come from
// the source and are joined by single spaces into the name: "ABCDef" gives ABC and Def, because
// the last capital of a run starts the next word. "Wingdings2" splits before its digit, "Arial12"
// does not.
TEST_F(FontCollectorTest, SplitsNamesAtCaseChanges) {
  struct Case {
    const char* name;    // the entry's name before the split
    const char* source;  // the PostScript name
    std::vector<std::string> words;
    const char* result;  // the entry's name after it
  };
  const Case cases[] = {
      {"",
       "TimesNewRomanPS-BoldItalicMT",
       {"Times", "New", "Roman", "PS", "Bold", "Italic", "MT"},
       "Times New Roman PS Bold Italic MT"},
      {"", "ABCDef", {"ABC", "Def"}, "ABC Def"},
      {"", "Wingdings2", {"Wingdings", "2"}, "Wingdings 2"},
      {"", "Arial12", {"Arial12"}, "Arial12"},
      {"", "LiSung", {"LiSung"}, "LiSung"},
      {"", "HeiseiKakuGo-W5", {"Heisei", "Kaku", "Go", "W5"}, "Heisei Kaku Go W5"},
      {"", "MSMincho", {"MS", "Mincho"}, "MS Mincho"},
      {"", "MSUIGothic", {"MS", "UI", "Gothic"}, "MS UI Gothic"},
      {"", "Caf\xC3\xA9Sans,Bold", {"Caf", "Sans", "Bold"}, "Caf Sans Bold"},
      {"", "JCsmPC", {"PCMyungjo"}, "PCMyungjo"},
      {"", "SIL-Kai-Reg-Jian", {"Kai"}, "Kai"},
      // A named entry keeps its name; the source is not looked at.
      {"Arial  Bold Italic", "Other", {"Arial", "Bold", "Italic"}, "Arial  Bold Italic"},
      {"", "", {}, ""},
      {"", "---", {}, ""},
  };
  for (const Case& c : cases) {
    Entry e;
    e.name = c.name;
    EXPECT_EQ(Collector::SplitFontName(e, c.source), !c.words.empty()) << c.source;
    EXPECT_EQ(Words(e), c.words) << c.source;
    EXPECT_EQ(Std(e.name), c.result) << c.source;
  }
}

// IsExactMatch lets leftover words such as MT and PS pass, but Bold or Regular spoils the match
// unless the name or `extra` holds it. ScoreFont counts words instead: "Times New Roman" against
// "Times New Roman Bold" gives 3 matched and 1 unmatched, the entry's Bold.
TEST_F(FontCollectorTest, ExactMatchesAndScores) {
  struct Match {
    const char* entry;
    const char* name;
    const char* extra;
    bool result;
  };
  const Match matches[] = {
      {"Arial Regular", "Arial", "Regular", true},
      {"Arial MT", "Arial", nullptr, true},
      {"Arial Bold", "Arial", nullptr, false},
      {"Arial Regular", "Arial", nullptr, false},
      {"Times New Roman PS MT", "Times New Roman", nullptr, true},
      {"Times New Roman Bold", "Times New Roman", nullptr, false},
      {"Arial Narrow Bold", "Arial Narrow", nullptr, false},
      {"Arial Narrow Bold", "Arial Narrow Bold", nullptr, true},
      {"Arial", "Arial Bold", nullptr, false},
      {"Arial", " ", nullptr, false},
  };
  for (const Match& m : matches) {
    Entry e = Named(m.entry);
    Collector::SplitFontName(e, "");
    // Null has to become an empty optional first, since making a string_view from a null pointer
    // is undefined behaviour.
    const auto extra = m.extra ? std::optional<std::string_view>(m.extra) : std::nullopt;
    EXPECT_EQ(Collector::IsExactMatch(e, m.name, extra), m.result) << m.entry << " / " << m.name;
  }
  const Error empty = ErrorOf([] { Collector::IsExactMatch(Named("Arial"), "", std::nullopt); });
  EXPECT_EQ(empty.GetCode(), ERR_WRONG_PARAM);
  EXPECT_STREQ(empty.GetFunction(), "Velmora::Mosk::DAL::Helpers::Fonts::FontCollector::IsExactMatch");

  // `unmatched` counts words of the entry that are left over. Some words count for neither number:
  // "MS Mincho" scores 1 and 0 for "MSMincho", without its MS. If nothing matches, both are 0 even
  // though the entry has words, as with "Garamond" against "Arial".
  struct ScoreCase {
    const char* request;
    const char* entry;
    int matched, unmatched;
  };
  const ScoreCase scores[] = {
      {"Times New Roman", "Times New Roman", 3, 0},
      {"Times New Roman", "Times New Roman Bold", 3, 1},
      {"Arial,Bold", "Arial Bold", 2, 0},
      {"MSMincho", "MS Mincho", 1, 0},
      {"Foo", "MS", 0, 0},  // prefix words only: no family word
      {"Foo UI", "MS UI", 0, 0},
      {"NewCenturySchlbk-Bold", "New Century Schoolbook", 0, 0},
      {"ScriptItalic", "Italic Script", 0, 0},
      {"Foo Italic", "Italic", 1, 0},
      {"Berling-Roman", "Berlin Sans", 0, 0},
      {"DailyNews", "New York", 0, 0},
      {"DailyNews", "News Gothic", 1, 1},
      {"RomanCondensed", "RomanC", 0, 0},
      {"Garamond", "Arial", 0, 0},
      {"", "Arial", 0, 0},
  };
  for (const ScoreCase& s : scores) {
    Entry e = Named(s.entry);
    Collector::SplitFontName(e, "");
    // No row expects 99, so a row of zeros passes only if ScoreFont writes both counters even when
    // nothing matches.
    e.matched = e.unmatched = 99;
    Collector::ScoreFont(s.request, e);
    EXPECT_EQ(e.matched, s.matched) << s.request << " / " << s.entry;
    EXPECT_EQ(e.unmatched, s.unmatched) << s.request << " / " << s.entry;
    EXPECT_EQ(e.familyMatched, s.matched > 0) << s.request << " / " << s.entry;
  }
}

// `full` has a font for each of the fifteen fallback places, while `noGill` and `bare` lack some,
// which shows what follows an empty place: "Helvetica-UltraCompressed" gives Gill Sans Condensed
// in the first, Arial Narrow in the second and the first entry, Garamond, in the third.
TEST_F(FontCollectorTest, MapsNamesToEntriesAndFallbackPlaces) {
  const Collector full = WithFonts({"Arial",
                                    "Arial Bold",
                                    "Arial Italic",
                                    "Arial Bold Italic",
                                    "Arial Narrow",
                                    "Arial Narrow Bold",
                                    "Gill Sans Condensed",
                                    "Times New Roman",
                                    "Times New Roman Bold",
                                    "Times New Roman Italic",
                                    "Times New Roman Bold Italic",
                                    "Courier New",
                                    "Courier New Bold",
                                    "Courier New Italic",
                                    "Courier New Bold Italic",
                                    "Symbol",
                                    "Wingdings",
                                    "Wingdings 3",
                                    "MS Mincho",
                                    "Old English Text MT",
                                    "Goudy Sans Medium",
                                    "Goudy Stout",
                                    "MS Gothic"});
  const Collector noGill = WithFonts({"Arial", "Arial Narrow", "Times New Roman", "Garamond"});
  const Collector bare = WithFonts({"Garamond", "Futura Book"});
  struct Case {
    const Collector* collector;
    const char* baseFont;
    std::uint32_t flags;
    const char* name;
  };
  // Style can come from the flags or from the name: "Garamond-BoldItalic" with kSerif alone gives
  // Times New Roman Bold Italic. In the style fallback fixed pitch outweighs serif, so kFixed |
  // kSerif gives Courier New. A family rule can override the flags, as with "Frutiger-Roman",
  // which gives Arial in spite of kSerif.
  const Case cases[] = {
      {&full, "Times-Roman", 0, "Times New Roman"},
      {&full, "Times-BoldItalic", 0, "Times New Roman Bold Italic"},
      {&full, "Times-Roman", kItalic, "Times New Roman Italic"},
      {&full, "Times-Roman", kForceBold, "Times New Roman Bold"},
      {&full, "Helvetica-BoldOblique", 0, "Arial Bold Italic"},
      {&full, "Helvetica-Condensed", 0, "Arial Narrow"},
      {&full, "Helvetica-Narrow-Bold", 0, "Arial Narrow Bold"},
      {&full, "Helvetica-UltraCompressed", 0, "Gill Sans Condensed"},
      {&noGill, "Helvetica-UltraCompressed", 0, "Arial Narrow"},
      {&bare, "Helvetica-UltraCompressed", kSerif, "Garamond"},  // no place: rewritten, then the first entry
      {&full, "Courier-Oblique", 0, "Courier New Italic"},
      {&full, "Courier", kFixed, "Courier New"},
      {&full, "ABCDEF+Symbol", 0, "Symbol"},
      {&full, "SymbolMT", kItalic, "Symbol"},
      // Only the standard names, or a symbolic font, go to Symbol: a non-symbolic font that
      // only mentions it maps by its flags.
      {&full, "SegoeUISymbol", 32, "Arial"},
      {&full, "SegoeUISymbol", 4, "Symbol"},
      {&full, "SegoeUISymbol", 0, "Symbol"},
      {&full, "ABCDEF+Symbol,Bold", 32, "Symbol"},
      {&full, "MyDingbatsSerif", 32 | kSerif, "Times New Roman"},
      {&full, "Wingdings3", 0, "Wingdings 3"},
      {&full, "Wingdings-Regular", 0, "Wingdings"},
      {&full, "Arial,Bold", 0, "Arial Bold"},
      {&full, "MSMincho", 0, "MS Mincho"},
      {&full, "MS-Gothic", 0, "Arial"},  // Gothic faces are never chosen: nothing named so
      // No entry scores: the style fallback.
      {&full, "Garamond", kSerif | kItalic, "Times New Roman Italic"},
      {&full, "Garamond", kFixed | kItalic, "Courier New Italic"},
      {&full, "Garamond", kFixed | kSerif, "Courier New"},
      {&full, "Garamond", 0, "Arial"},
      {&full, "Garamond-BoldItalic", kSerif, "Times New Roman Bold Italic"},
      {&full, "NewCenturySchlbk-Bold", kSerif, "Times New Roman Bold"},
      {&full, "Garamond-BoldBlack", 0, "Arial Bold"},  // bold through Black
      {&full, "Arial-BoldBlack", 0, "Arial"},          // "Bold" is gone before scoring
      {&noGill, "Garamond-Italic", kSerif, "Garamond"},
      {&noGill, "Baskerville-Italic", kSerif, "Times New Roman"},  // place 9 empty
      // Family rules.
      {&full, "Futura-CondensedBold", 0, "Arial Bold"},
      {&full, "Futura-Condensed", 0, "Gill Sans Condensed"},
      {&full, "Futura-Book", kSerif, "Arial Bold"},
      {&full, "MyriadMM", 0, "Arial Narrow Bold"},
      {&full, "Frutiger-Light", 0, "Arial Narrow"},
      {&full, "Frutiger-BoldItalic", kSerif, "Arial Bold Italic"},
      {&full, "Frutiger-Italic", kSerif, "Arial Italic"},
      {&full, "Frutiger-Black", kSerif, "Arial Bold"},
      {&full, "Frutiger-Roman", kSerif, "Arial"},
      {&bare, "Futura-Heavy", 0, "Futura Book"},  // scored: Futura is installed
      // A lone "Old" match is too weak; Goudy Stout never replaces another Goudy.
      {&full, "OldTown", 0, "Arial"},
      {&full, "Goudy", 0, "Goudy Sans Medium"},
      {&full, "GoudyStout", 0, "Goudy Stout"},
  };
  for (const Case& c : cases) {
    String name, path;
    c.collector->MapFontName(c.baseFont, c.flags, name, path);
    EXPECT_EQ(Std(name), c.name) << c.baseFont << " flags " << c.flags;
    // Named derives the path from the name, so this shows that both outputs describe the same
    // entry.
    EXPECT_EQ(Std(path), "/fonts/" + std::string(c.name) + ".ttf") << c.baseFont;
  }

  // The Dingbats font of the data folders, whatever the collection holds.
  String name, path;
  // `bare` has no Dingbats entry, so the file has to come from a data folder. The subset prefix is
  // dropped and "-Regular" still counts as the standard name, but "ZapfDingbatsText" with flags 32
  // is mapped like an ordinary font.
  bare.MapFontName("ABCDEF+ZapfDingbats", 0, name, path);
  EXPECT_EQ(Std(name), "ZapfDingbats");
  EXPECT_EQ(fs::path(Std(path)), fs::path(QUARLIN_DATA_DIR) / "Fonts" / "ZAPFDING.TTF");
  bare.MapFontName("ZapfDingbats-Regular", 32, name, path);
  EXPECT_EQ(Std(name), "ZapfDingbats");
  full.MapFontName("ZapfDingbatsText", 32, name, path);
  EXPECT_EQ(Std(name), "Arial");
}

TEST_F(FontCollectorTest, DingbatsWithoutTheDataFolderFont) {
  DAL::UnInitialize();
  const Error started =
      DAL::Initialize({(scratch_->Path() / "data").string()}, scratch_->Slash(), nullptr, 1, 3, 6, true);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  const bool own = DAL::GetDataDirPathsNum() == 1;
  const Collector c = WithFonts({"Arial"});
  // Filled beforehand, so the last check shows that a failing call clears both outputs.
  String name = "x", path = "y";
  const Error e = ErrorOf([&] { c.MapFontName("ZapfDingbats", 0, name, path); });
  // The library gets its two folders back before the first check on `e`. A failed ASSERT or a skip
  // leaves the test at once, and later tests would then run with the wrong folders.
  DAL::UnInitialize();
  ASSERT_TRUE(DAL::Initialize({(scratch_->Path() / "data").string(), QUARLIN_DATA_DIR}, scratch_->Slash(),
                              nullptr, 1, 3, 6, true)
                  .IsEmpty());
  if (!own) GTEST_SKIP() << "the library was started elsewhere with other data folders";
  // The error carries two records: number 0 names the missing file, number 1 says that no font was
  // found. The function recorded is GetFontMapping although MapFontName was called.
  ASSERT_EQ(e.GetCount(), 2) << e.ToString();
  EXPECT_EQ(e.GetCode(0), ERR_MISSING_RESOURCE);
  EXPECT_STREQ(e.GetFunction(0), "Velmora::Mosk::DAL::Helpers::Fonts::FontCollector::GetFontMapping");
  EXPECT_EQ(e.GetDescription(0), "ZAPFDING.TTF");
  EXPECT_EQ(e.GetCode(1), ERR_OBJECT_NOT_FOUND);
  EXPECT_TRUE(name.empty() && path.empty());
}

// Eleven pairs go in and six entries come out, in the order of the pairs. A "(TrueType)" is cut
// from the end of a name but kept in the middle. The missing file, the .fon file, the empty name
// and the two Gothic names are dropped.
TEST_F(FontCollectorTest, ScanSkipsPairsAndFillsPlaces) {
  if (!OwnDataFolders()) GTEST_SKIP() << "the library was started elsewhere with other data folders";
  // Three copies of one font, so different treatment cannot come from the contents. Two usable
  // paths make it possible to see which pair filled a place.
  const std::string a = Copy("threemaps.ttf", "a.ttf");
  const std::string b = Copy("threemaps.ttf", "b.TTF");
  const std::string bitmap = Copy("threemaps.ttf", "c.fon");
  Collector::SystemFonts system;
  system.fonts = {
      {"Arial Bold (TrueType)", a},
      {"Foo (TrueType) X", a},
      {"Missing", "/nonexistent/x.ttf"},
      {"Bitmap", bitmap},
      {"", a},
      {"MS Gothic", a},
      {"Times New Roman", a},
      {"Times New Roman Regular", b},
      {"Arial Narrow Bold", a},
      {"Arial", b},
      {"Yu Gothic UI", b},
  };
  system.folders = {kFixtureFonts};  // not walked: pairs were found
  const Collector c(system);
  std::vector<std::string> names;
  for (const Entry& e : c.GetEntries()) names.push_back(Std(e.name));
  EXPECT_EQ(names, (std::vector<std::string>{"Arial Bold", "Foo (TrueType) X", "Times New Roman",
                                             "Times New Roman Regular", "Arial Narrow Bold", "Arial"}));
  EXPECT_EQ(Words(c.GetEntries()[0]), (std::vector<std::string>{"Arial", "Bold"}));
  EXPECT_EQ(Std(c.GetEntries()[0].path), a);
  // Two pairs match Times New Roman, the first with `a` and the second with `b`; the path tells
  // which one holds place 7.
  ASSERT_NE(c.GetSlot(7), nullptr);
  EXPECT_EQ(Std(c.GetSlot(7)->path), b);  // the later of two matches
  ASSERT_NE(c.GetSlot(5), nullptr);
  // Arial Narrow Bold fills place 5 but does not stand in for the missing Arial Narrow in place 4.
  // The numbers -1 and 15 lie just outside the places 0 to 14 and have to give null.
  EXPECT_EQ(c.GetSlot(4), nullptr);
  ASSERT_NE(c.GetSlot(0), nullptr);
  EXPECT_EQ(Std(c.GetSlot(0)->name), "Arial");
  ASSERT_NE(c.GetSlot(1), nullptr);
  EXPECT_EQ(c.GetSlot(2), nullptr);
  EXPECT_EQ(c.GetSlot(-1), nullptr);
  EXPECT_EQ(c.GetSlot(15), nullptr);
}

TEST_F(FontCollectorTest, ScanWalksFoldersAndDataFolders) {
  if (!OwnDataFolders()) GTEST_SKIP() << "the library was started elsewhere with other data folders";
  // Without pairs the folders are walked and files are named from their programs; files that
  // are no fonts are passed over.
  Collector::SystemFonts system;
  system.folders = {kFixtureFonts, "/nonexistent"};
  Copy("threemaps.ttf", "data/Fonts/sub/Extra.PFB.ttf");
  Copy("maconly.ttf", "data/Fonts/ZAPFDING.TTF");  // only for the Dingbats rule
  const Collector walked(system);
  std::vector<std::string> names;
  for (const Entry& e : walked.GetEntries()) names.push_back(Std(e.name));
  // The order within a walked folder is not fixed, so the names are sorted, except the last, which
  // has to be the data folder's font. "Mac Only Regular" appears once although maconly.ttf was
  // copied there too, so a file named ZAPFDING.TTF gives no entry.
  std::sort(names.begin(), names.end() - 1);
  EXPECT_EQ(names, (std::vector<std::string>{"Mac Only Regular", "No Names Regular", "Symbol Map Regular",
                                             "Three Maps Regular", "Three Maps Regular"}));
  EXPECT_EQ(fs::path(Std(walked.GetEntries().back().path)), DataFonts() / "sub" / "Extra.PFB.ttf");

  // A data folder's font that is none fails the scan; so does finding nothing at all.
  Velmora::Testing::WriteFile(DataFonts() / "broken.pfb", "not a font");
  const Error damaged = ErrorOf([&] { Collector c(system); });
  EXPECT_EQ(damaged.GetCode(), ERR_RESOURCE_DAMAGED) << damaged.ToString();
  EXPECT_STREQ(damaged.GetFunction(), "Velmora::Mosk::DAL::Helpers::Fonts::FontCollector::FontCollector");
  // The broken file would fail later scans, and the checks below need a folder without usable
  // fonts. The build tree's folder is still in use, but its Dingbats font gives no entry, so
  // nothing is found.
  fs::remove_all(DataFonts());
  fs::create_directories(DataFonts());
  EXPECT_EQ(CodeOf([] { Collector c(Collector::SystemFonts{}); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([] {
              Collector c(Collector::SystemFonts{{{"MS Gothic", kFixtureFonts + "threemaps.ttf"}}, {}});
            }),
            ERR_NOT_INITIALIZED);
  // Ready entries follow the same rule, so a mapping can count on a first entry to fall back to.
  EXPECT_EQ(CodeOf([] { Collector c(std::vector<Entry>{}); }), ERR_NOT_INITIALIZED);
}

// The build count belongs to the process and also grows when a build fails, so the test compares
// it with a value read just before instead of expecting fixed totals.
TEST_F(FontCollectorTest, InstanceIsBuiltOnceAndMappingsRunInParallel) {
  // A failed build leaves nothing: every call builds again until one succeeds.
  Collector::SetSystemFontsForTesting([] { return Collector::SystemFonts{}; });
  const std::uint64_t before = Collector::GetBuildCount();
  EXPECT_EQ(CodeOf([] { Collector::GetInstance(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([] { Collector::GetInstance(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(Collector::GetBuildCount(), before + 2);

  // fontconfig's collection, asked for by two threads at once, is built once.
  Collector::SetSystemFontsForTesting(nullptr);
  const std::uint64_t start = Collector::GetBuildCount();
  static const char* const kNames[] = {
      "Times-Roman",    "Helvetica-BoldOblique", "Courier",  "ABCDEF+Symbol",
      "Garamond",       "Futura-Condensed",      "MSMincho", "DejaVuSans-Bold",
      "Frutiger-Light", "LiberationSerif-Italic"};
  // Ten names and seven flag values have no common factor, so `i` runs through 70 different pairs
  // before they repeat: requests 1 and 71 are both "Helvetica-BoldOblique" with flags 33. State
  // disturbed by the other thread would show as a difference between the lists.
  auto mapAll = [](std::vector<std::string>& out) {
    const std::shared_ptr<Collector> c = Collector::GetInstance();
    for (int i = 0; i < 1000; ++i) {
      String name, path;
      c->MapFontName(kNames[i % 10], static_cast<std::uint32_t>(i % 7) * 33, name, path);
      out.push_back(Std(name) + "|" + Std(path));
    }
  };
  std::vector<std::string> first, second, alone;
  // std::ref is needed because std::thread copies its arguments. The threads fill separate
  // vectors, which are read after the joins, so the lists need no lock.
  std::thread t1(mapAll, std::ref(first)), t2(mapAll, std::ref(second));
  t1.join();
  t2.join();
  EXPECT_EQ(Collector::GetBuildCount(), start + 1);
  mapAll(alone);
  EXPECT_EQ(first, alone);
  EXPECT_EQ(second, alone);
  EXPECT_EQ(Collector::GetBuildCount(), start + 1);
}

// fc-match's family for a request, or "" without fontconfig's tools.
std::string FcFamily(const std::string& request) {
  return RunCommand("fc-match -f '%{family[0]}' " + ShellQuote(request) + " 2>/dev/null");
}
// The family that the file itself states. A file can hold several faces, and fc-scan prints a line
// for each, so the first is taken. Its line break is removed because FcFamily's text has none.
std::string FileFamily(const std::string& path) {
  return RunCommand("fc-scan -f '%{family[0]}\\n' " + ShellQuote(path) +
                    " 2>/dev/null | head -1 | tr -d '\\n'");
}

TEST_F(FontCollectorTest, StandardNamesMapToDebianSubstitutes) {
  // fc-match answers with some font even for a name that is not installed, so the families have to
  // be compared to know whether the substitutes are there.
  if (FcFamily("Times New Roman") != "Liberation Serif" || FcFamily("Arial Narrow") != "Nimbus Sans Narrow" ||
      FcFamily("Symbol") != "Standard Symbols PS")
    GTEST_SKIP() << "fonts-liberation2 and fonts-urw-base35 are not what fontconfig matches";
  Collector::SetSystemFontsForTesting(nullptr);
  const std::shared_ptr<Collector> collector = Collector::GetInstance();
  struct Case {
    const char* baseFont;
    const char* flags;    // descriptor Flags, or null for no descriptor
    const char* file;     // the installed file's name, or null to skip
    const char* request;  // fc-match's request for the Windows name it stands in for
  };
  const Case cases[] = {
      {"Times-Roman", nullptr, "LiberationSerif-Regular.ttf", "Times New Roman"},
      {"Times-Bold", nullptr, "LiberationSerif-Bold.ttf", "Times New Roman:bold"},
      {"Times-Italic", nullptr, "LiberationSerif-Italic.ttf", "Times New Roman:italic"},
      {"Times-BoldItalic", nullptr, "LiberationSerif-BoldItalic.ttf", "Times New Roman:bold:italic"},
      {"Helvetica", nullptr, "LiberationSans-Regular.ttf", "Arial"},
      {"Helvetica-Bold", nullptr, "LiberationSans-Bold.ttf", "Arial:bold"},
      {"Helvetica-Oblique", nullptr, "LiberationSans-Italic.ttf", "Arial:italic"},
      {"Helvetica-BoldOblique", nullptr, "LiberationSans-BoldItalic.ttf", "Arial:bold:italic"},
      {"Courier", nullptr, "LiberationMono-Regular.ttf", "Courier New"},
      {"Courier-Bold", nullptr, "LiberationMono-Bold.ttf", "Courier New:bold"},
      {"Courier-Oblique", nullptr, "LiberationMono-Italic.ttf", "Courier New:italic"},
      {"Courier-BoldOblique", nullptr, "LiberationMono-BoldItalic.ttf", "Courier New:bold:italic"},
      {"Symbol", nullptr, nullptr, "Symbol"},
      {"ABCDEF+Symbol", "4", nullptr, "Symbol"},
      {"Helvetica-Condensed", nullptr, nullptr, "Arial Narrow"},
      {"NoSuchFontQx", "66", "LiberationSerif-Italic.ttf", "Times New Roman:italic"},
      {"NoSuchFontQx", "65", "LiberationMono-Italic.ttf", "Courier New:italic"},
  };
  for (const Case& c : cases) {
    FontKit kit;
    std::string text = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.baseFont;
    // Flags "66" give "/FontDescriptor << /Type /FontDescriptor /Flags 66 >>" after the name.
    // NoSuchFontQx is no installed family, so the descriptor decides the style: 66 leads to the
    // serif italic, 65 to the fixed-pitch italic.
    if (c.flags) text += std::string(" /FontDescriptor << /Type /FontDescriptor /Flags ") + c.flags + " >>";
    String name, path;
    collector->GetFontMapping(kit.Font(text + " >>"), name, path);
    if (c.file) {
      EXPECT_EQ(fs::path(Std(path)).filename(), c.file) << c.baseFont;
    }
    EXPECT_EQ(FileFamily(Std(path)), FcFamily(c.request)) << c.baseFont << ": " << Std(path);
  }
  String name, path;
  FontKit kit;
  collector->GetFontMapping(kit.Font("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Condensed >>"),
                            name, path);
  EXPECT_EQ(Std(name), "Arial Narrow");
  collector->GetFontMapping(kit.Font("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", 2), name,
                            path);
  EXPECT_EQ(fs::path(Std(path)), fs::path(QUARLIN_DATA_DIR) / "Fonts" / "ZAPFDING.TTF");
  EXPECT_EQ(CodeOf([&] { collector->GetFontMapping(FontDictionaryPtr(), name, path); }), ERR_WRONG_PARAM);
  // Gill Sans Condensed has no Debian substitute: its place stays empty.
  EXPECT_EQ(collector->GetSlot(6), nullptr);
  // The other fourteen places have to be filled.
  for (int slot : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14})
    EXPECT_NE(collector->GetSlot(slot), nullptr) << slot;
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
