// The font list and the matching of document font names: the slot, word and key rules over
// records made here, whatever is installed; the list fontconfig gives against fc-list; the
// mapping of the standard and common document names; several threads mapping at once.
#include "engine/input/fontenum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/input/font.h"
#include "platform/installedfonts.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/input/fontenv.h"

namespace Velmora::Tolk::Testing {
namespace {

// The private font configuration goes in before anything in the process starts fontconfig.
const bool fontEnumEnvironment = InstallTestFonts();

// The slots are filled once, after the last Add, so the order of `names` is the order in which
// records compete for a slot. SlotRules depends on this.
FontList FontEnumListOf(std::initializer_list<const char16_t*> names) {
  FontList list;
  for (const char16_t* name : names) list.Add(FontList::MakeRecord(name));
  list.AddCommonFonts();
  return list;
}

std::u16string FontEnumSlot(const FontList& list, std::int32_t slot) {
  return list.commonFaces[static_cast<std::size_t>(slot)]
             ? list.commonFaces[static_cast<std::size_t>(slot)]->fullName
             : u"(empty)";
}

std::string FontEnumU8(const std::u16string& text) { return U16ToU8(text); }

TEST(FontListTest, SlotRules) {
  {
    const FontList list =
        FontEnumListOf({u"Arial MT", u"Arial Black", u"Times New Roman PS", u"Arial Narrow Bold Regular",
                        u"Courier New Bold MS", u"Wingdings 2"});
    EXPECT_EQ(FontEnumSlot(list, 4), u"Arial MT");  // MT is always allowed
    EXPECT_EQ(FontEnumSlot(list, 0), u"Times New Roman PS");
    EXPECT_EQ(FontEnumSlot(list, 9), u"Arial Narrow Bold Regular");
    EXPECT_EQ(FontEnumSlot(list, 14), u"Courier New Bold MS");
    EXPECT_EQ(FontEnumSlot(list, 19), u"Wingdings 2");
    for (const auto& held : list.commonFaces) {
      if (held) {
        EXPECT_NE(held->fullName, u"Arial Black");
      }
    }
  }
  // The last matching record wins, unless one matches exactly.
  EXPECT_EQ(FontEnumSlot(FontEnumListOf({u"Arial MS", u"Arial MT"}), 4), u"Arial MT");
  // The exact name is added first here, so the last-match rule alone would leave "Arial MT" in
  // slot 4. A later loose match must not displace it.
  EXPECT_EQ(FontEnumSlot(FontEnumListOf({u"Arial", u"Arial MT"}), 4), u"Arial");
  // Regular is an extra word of the plain slots only.
  EXPECT_EQ(FontEnumSlot(FontEnumListOf({u"Arial Italic Regular"}), 6), u"(empty)");
}

// ScoreFontRecord leaves its result in the record: whether the key word was found, how many of the
// record's words the wanted name holds and how many it lacks. "Garamond Bold Italic" against
// "Garamond-Bold" finds two words and lacks Italic, hence 2 and 1. In these cases a leading MS,
// MT, MV or UI counts neither way, so "MS UI Gothic" scores 1 and 0.
TEST(FontListTest, KeyWordRules) {
  struct Case {
    const char16_t* record;
    const char16_t* wanted;
    bool key;
    std::int32_t matched, missed;
  };
  const Case cases[] = {
      {u"Garamond Bold Italic", u"Garamond-Bold", true, 2, 1},
      {u"MS Mincho", u"ABCDEF+Mincho", true, 1, 0},
      {u"MT Extra", u"MTExtra", true, 1, 0},
      {u"MV Boli", u"MVBoli", true, 1, 0},
      {u"MS UI Gothic", u"UIGothic", true, 1, 0},
      {u"ms ui Gothic", u"Gothic", true, 1, 0},
      {u"Italic Serif", u"FooItalic", false, 0, 0},
      {u"Italic Serif", u"Foo Italic Serif", true, 2, 0},
      {u"RomanC Book", u"RomanCondensed-Book", false, 0, 0},
      {u"RomanC Book", u"RomanC-Book", true, 2, 0},
      {u"Berlin Sans", u"Berling-Roman", false, 0, 0},
      {u"Berlin Sans", u"BerlinSans", true, 2, 0},
      {u"New Century", u"NewsGothic", false, 0, 0},
      {u"New York News", u"NewYorkNews", true, 3, 0},
      {u"Garamond", u"garamond", false, 0, 0},  // case is kept
      {u"Garamond", u"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The scores live in the record, so each case gets a fresh one and cannot inherit those of the
    // case before.
    FontRecordPtr record = FontList::MakeRecord(c.record);
    FontList::ScoreFontRecord(*record, c.wanted);
    SCOPED_TRACE(FontEnumU8(c.record) + " / " + FontEnumU8(c.wanted));
    EXPECT_EQ(record->keyMatched, c.key);
    EXPECT_EQ(record->matchedWords, c.matched);
    EXPECT_EQ(record->missedWords, c.missed);
  }
}

TEST(FontListTest, BestRecordRules) {
  FontList list = FontEnumListOf({u"Arial", u"Arial Bold", u"Times New Roman", u"Goudy Bold Foo Bar",
                                  u"Goudy Stout Bold", u"Old English Text", u"Old Style Roman", u"URW Gothic",
                                  u"Palatino", u"Palatino Bold", u"Palatino Bold Italic"});
  std::u16string full, face, third = u"untouched";
  // Both `full` and `face` are reset before the call, so a stale answer cannot pass. `third` is
  // not, so a check of it needs it cleared first.
  const auto map = [&](const char16_t* name, bool keep = false) {
    full = face = u"(none)";
    return list.MapFontName(name, keep, full, face, third) ? full : u"(false)";
  };
  // Palatino matches one word; Palatino Bold matches two and misses none; Palatino Bold Italic
  // matches two and misses one.
  EXPECT_EQ(map(u"Palatino-Bold"), u"Palatino Bold");  // fewest missed among the most matched
  EXPECT_EQ(map(u"Palatino-Roman"), u"Palatino");
  // A Stout face is not taken over an equal plain Goudy unless the name asks for Stout.
  EXPECT_EQ(map(u"Goudy-Bold"), u"Goudy Bold Foo Bar");
  // The Stout face now matches three words and misses none, against two and two for Goudy Bold Foo
  // Bar. For "Goudy-Bold" both match two and the Stout face misses fewer, one against two, so
  // counting alone would have picked it.
  EXPECT_EQ(map(u"GoudyStout-Bold"), u"Goudy Stout Bold");
  // Only the key matched, more than one word missed, and the word "Old": rejected.
  EXPECT_EQ(map(u"OldTimer"), u"(false)");
  // Old, Style and Roman are all in the name, so more than the key matches and the rejection above
  // does not apply.
  EXPECT_EQ(map(u"OldStyle-Roman"), u"Old Style Roman");
  // A Gothic face takes no name.
  EXPECT_EQ(map(u"URWGothic-Book"), u"(false)");
  // Names kept: the name comes back, the face it maps to is the third name.
  third.clear();
  EXPECT_EQ(map(u"Palatino-Bold", true), u"Palatino Bold");
  EXPECT_EQ(map(u"Zyxwv-Regular", true), u"Zyxwv-Regular");
  EXPECT_EQ(face, u"Zyxwv-Regular");
  EXPECT_EQ(third, u"");
  EXPECT_EQ(map(u"ABCDEF+Symbol", true), u"ABCDEF+Symbol");
  // The kept name still has its subset prefix, while `third` names the face that stands in for it,
  // here the one in slot 4.
  EXPECT_EQ(third, u"Arial");
  // "Extra" is blanked unless the name has MT.
  EXPECT_EQ(map(u"ZyxExtra-Bold", true), u"Zyx     -Bold");
  EXPECT_EQ(map(u"ZyxExtraMT-Bold", true), u"ZyxExtraMT-Bold");
  // Slot answers with their replacements.
  EXPECT_EQ(map(u"Times-Bold"), u"Arial Bold");
  EXPECT_EQ(map(u"Sabon-Roman"), u"Times New Roman");
  EXPECT_EQ(map(u"ZapfDingbats"), u"Arial");
  EXPECT_EQ(map(u"Frutiger-BoldItalic"), u"Arial");  // slot 7, then 11 and 3 empty
}

// One Font is carried through the whole test, so a flag or name set on it stays in force for later
// calls until it is changed. Moving a block changes what the blocks after it ask for.
TEST(FontListTest, BestMatchFromStyle) {
  FontList list = FontEnumListOf(
      {u"Times New Roman", u"Times New Roman Italic", u"Times New Roman Bold Italic", u"Arial",
       u"Courier New", u"Kuenstler Script", u"Vladimir Script", u"Freestyle Script", u"Vladimir Script Two"});
  Font font;
  std::u16string full, face, third;
  const auto best = [&](bool fallback = false) {
    list.GetBestMatch(&font, fallback, full, face, third);
    return full;
  };
  font.isScript = 1;
  EXPECT_EQ(best(), u"Freestyle Script");
  // This record is added after the slots were filled, and in lower case, yet it must be found and
  // preferred to Freestyle Script.
  list.Add(FontList::MakeRecord(u"brush script mt"));
  EXPECT_EQ(best(), u"brush script mt");
  list = FontEnumListOf(
      {u"Times New Roman Italic", u"Times New Roman Bold Italic", u"Kuenstler Script", u"Vladimir Script"});
  // Kuenstler Script stands earlier in the list, so the preference among script faces does not
  // follow the order of the records.
  EXPECT_EQ(best(), u"Vladimir Script");
  list = FontEnumListOf(
      {u"Times New Roman Italic", u"Times New Roman Bold Italic", u"Kuenstler Script", u"Other Script"});
  EXPECT_EQ(best(), u"Kuenstler Script");
  list =
      FontEnumListOf({u"Times New Roman Italic", u"Times New Roman Bold Italic", u"Arial", u"Courier New"});
  EXPECT_EQ(best(), u"Times New Roman Italic");
  font.name = u"Foo-Bold";
  // No flag for bold is set; it is read from the font's name and moves the answer from the italic
  // face to the bold italic one.
  EXPECT_EQ(best(), u"Times New Roman Bold Italic");
  font.isScript = 0;
  font.isFixedPitch = 1;
  EXPECT_EQ(best(), u"Courier New");  // slot 14 empty: its replacements begin with 13
  font.isFixedPitch = 0;
  font.isSerif = 1;
  font.isItalic = 1;
  EXPECT_EQ(best(), u"Times New Roman Bold Italic");
  font.isSerif = 0;
  EXPECT_EQ(best(), u"Times New Roman Bold Italic");  // slot 7, then 11 and 3
  // The slots do not follow a later Add by themselves, so they are filled again to bring the new
  // record into its slot, 12.
  list.Add(FontList::MakeRecord(u"Arial Unicode MS"));
  list.AddCommonFonts();
  EXPECT_EQ(best(true), u"Arial Unicode MS");
  EXPECT_THROW(list.GetBestMatch(nullptr, false, full, face, third), Error);
}

TEST(FontListTest, CommonFontDataErrors) {
  const FontList empty;
  std::u16string full, face, third;
  // Slot 21 lies past the last one, 20, and is a wrong parameter. Slots 3 and 18 exist, but a list
  // without faces has nothing to give for either.
  for (const auto& [slot, code] : {std::pair{21, ERR_WRONG_PARAM}, std::pair{3, ERR_NOT_INITIALIZED},
                                   std::pair{18, ERR_NOT_INITIALIZED}}) {
    try {
      empty.GetCommonFontData(slot, full, face, third);
      ADD_FAILURE() << slot;
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), code);
      EXPECT_EQ(e.GetFunction(), std::string("Velmora::Tolk::`anonymous-namespace'::GetCommonFontData"));
      EXPECT_EQ(e.GetSecondaryCode(), slot);
    }
  }
  // Slots 17 to 20 take the lowest filled slot.
  const FontList list = FontEnumListOf({u"Courier New", u"Arial Narrow"});
  // Arial Narrow sits in slot 8 and Courier New in slot 13, so slot 20 gives Arial Narrow although
  // it was added second.
  list.GetCommonFontData(20, full, face, third);
  EXPECT_EQ(full, u"Arial Narrow");
}

// The process's list, over the fonts installed here and the test's own.
class FontEnumSystemTest : public ::testing::Test {
 protected:
  static bool HaveSubstitutes() {
    std::string file;
    std::int32_t index = 0;
    return FontEnum_FindFontFile(u"Arial", file, index) &&
           FontEnum_FindFontFile(u"Times New Roman Bold", file, index);
  }
};

TEST_F(FontEnumSystemTest, ListsEveryTrueTypeFullNameOnce) {
  if (!::Velmora::Testing::HaveTool("fc-list")) GTEST_SKIP() << "fc-list is not installed";
  FontEnum_Init();
  // The second Init must reuse the first enumeration. The count belongs to the process, so the
  // value 1 also requires that no test run earlier caused another.
  const std::int32_t enumerations = FontEnum_EnumerationCount();
  FontEnum_Init();
  EXPECT_EQ(FontEnum_EnumerationCount(), enumerations);
  EXPECT_EQ(enumerations, 1);
  FontEnum_UnInit();
  FontEnum_UnInit();

  // fc-list under the same configuration: the English full name of every TrueType face.
  const std::string out = ::Velmora::Testing::RunCommand(
      "fc-list -f '%{fullname}\\t%{fullnamelang}\\t%{fontformat}\\n' 2>/dev/null");
  std::set<std::string> expected;
  std::istringstream lines(out);
  std::string line;
  const auto split = [](const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
  };
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() < 3 || fields[2] != "TrueType") continue;
    const std::vector<std::string> names = split(fields[0], ',');
    const std::vector<std::string> langs = split(fields[1], ',');
    std::string name = names.empty() ? "" : names[0];
    // Names and languages are parallel lists. "Foo Fett,Foo Bold" with "de,en" gives "Foo Bold";
    // with no English entry the first name stays.
    for (std::size_t i = 0; i < names.size() && i < langs.size(); ++i) {
      if (langs[i] == "en") {
        name = names[i];
        break;
      }
    }
    if (!name.empty()) expected.insert(name);
  }
  for (const Platform::FontFile& alias : Platform::ListFontAliases()) expected.insert(alias.name);
  for (const char* removed :
       {"Symbol", "Wingdings", "Wingdings 2", "Wingdings 3", "ZapfDingbats", "Webdings", "Arial Unicode MS"})
    expected.erase(removed);

  const FontList list = FontEnum_GetList();
  // The multiset keeps repeated names, which the set made from it for the comparison would hide;
  // the size check then shows them.
  std::multiset<std::string> listed;
  for (const FontRecordPtr& record : list.fontList) listed.insert(FontEnumU8(record->fullName));
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
  EXPECT_EQ(listed.size(), expected.size()) << "a full name is listed twice";
  if (HaveTestFonts()) {
    EXPECT_TRUE(listed.count("Qelvo Probe Beta"));
    std::string file;
    // It starts at -1 so that the expected 1 must come from the call. Faces are counted from 0, so
    // 1 is the second face of its file.
    std::int32_t index = -1;
    ASSERT_TRUE(FontEnum_FindFontFile(u"Qelvo Probe Beta", file, index));
    EXPECT_EQ(index, 1);
  }
}

// Maps as a conversion font does: the name first, else the style.
std::u16string FontEnumMapAsFont(const std::u16string& name, bool keep = false, std::uint8_t fixedPitch = 0,
                                 std::uint8_t italic = 0) {
  std::u16string full, face, third;
  if (FontEnum_MapFontName(name, keep, full, face, third)) return full;
  // The name alone gave no answer, so the style decides. The name is still passed on, because
  // GetBestMatch reads Bold from it.
  Font font;
  font.name = name;
  font.isFixedPitch = fixedPitch;
  font.isItalic = italic;
  FontEnum_GetBestMatch(&font, false, full, face, third);
  return full;
}

TEST_F(FontEnumSystemTest, MapsDocumentNames) {
  if (!HaveSubstitutes()) GTEST_SKIP() << "fonts-liberation2 is not installed";
  const FontList list = FontEnum_GetList();
  // Where an answer may be a replacement, the expected name is asked of the list itself, so the
  // case holds whether or not, say, a narrow Arial is installed for slot 8.
  const auto slot = [&](std::int32_t n) {
    std::u16string full, face, third;
    list.GetCommonFontData(n, full, face, third);
    return full;
  };
  ASSERT_FALSE(list.commonFaces[12]) << "Arial Unicode MS is installed: the slot answers differ";
  struct Case {
    const char16_t* name;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"Times-Bold", u"Times New Roman Bold"},
      {u"Helvetica-BoldOblique", slot(7)},
      {u"Helvetica-Condensed", slot(8)},
      {u"Helvetica-Black", slot(5)},
      {u"ABCDEF+Symbol", slot(4)},
      {u"EGEGBF+MyriadMM_700_600_", slot(5)},
      {u"Frutiger-Bold", slot(5)},
      {u"Sabon-BoldItalic", slot(3)},
      {u"DejaVuSans-Bold", u"DejaVu Sans Bold"},
      {u"Courier", u"Courier New"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FontEnumU8(FontEnumMapAsFont(c.name)), FontEnumU8(c.expected)) << FontEnumU8(c.name);
  // Slot 7 is also checked by name; otherwise the Helvetica-BoldOblique case would agree with
  // whatever the slot happened to give.
  EXPECT_EQ(slot(7), u"Arial Bold Italic");
  EXPECT_EQ(FontEnumMapAsFont(u"URWGothic-Book").find(u"Gothic"), std::u16string::npos);
  EXPECT_EQ(FontEnumMapAsFont(u"XQZJ-Bold", false, 1, 1), u"Courier New Bold Italic");
  EXPECT_EQ(FontEnumMapAsFont(u"Zyxwv-Regular", true), u"Zyxwv-Regular");
}

// Scoring writes into the records, so two threads scoring the same records at once would spoil
// each other's choice. Answers made beforehand on one thread are the reference.
TEST_F(FontEnumSystemTest, ThreadsMapAsOneThreadDoes) {
  std::vector<std::u16string> names;
  const char16_t* const stems[] = {
      u"Times-Roman", u"Helvetica-Bold", u"ABCDEF+Arial-BoldMT", u"DejaVuSans", u"LiberationMono-Italic",
      u"Frutiger",    u"Sabon-Italic",   u"Unknown-Font",        u"Wingdings2", u"OldTimer"};
  // Ten stems and three endings repeat after 30 names, so both threads ask for the same names many
  // times. Number 11 is "Helvetica-BoldXX" and, being odd, is mapped with names kept.
  for (int i = 0; i < 1000; ++i) names.push_back(stems[i % 10] + std::u16string(i % 3, u'X'));
  std::vector<std::u16string> one;
  for (std::size_t i = 0; i < names.size(); ++i) one.push_back(FontEnumMapAsFont(names[i], i % 2 != 0));
  // Both vectors are sized in advance, so each thread only assigns elements of its own vector and
  // `names` is merely read.
  std::vector<std::u16string> a(names.size()), b(names.size());
  const auto run = [&](std::vector<std::u16string>& into) {
    for (std::size_t i = 0; i < names.size(); ++i) into[i] = FontEnumMapAsFont(names[i], i % 2 != 0);
  };
  std::thread first(run, std::ref(a));
  std::thread second(run, std::ref(b));
  first.join();
  second.join();
  EXPECT_EQ(a, one);
  EXPECT_EQ(b, one);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
