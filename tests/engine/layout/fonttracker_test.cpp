// The per-document font data: the index rules over fonts made here, and the advances it
// measures from the installed files against those python3-fonttools reads from the same files.
#include "engine/layout/fonttracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/base/error.h"
#include "engine/input/font.h"
#include "engine/input/fontenum.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/input/fontenv.h"

namespace Velmora::Tolk::Testing {
namespace {

// With hasOwnSize 0 the size asked for is not used: the step below that asks for 30 expects an
// entry of size 8.
std::shared_ptr<Font> TrackerFont(const char16_t* system, const char16_t* fallback = u"Fallback Face",
                                  std::int32_t hasOwnSize = 1) {
  auto font = std::make_shared<Font>();
  font->systemFontName = system;
  font->fallbackFontName = fallback;
  font->hasOwnSize = hasOwnSize;
  return font;
}

// One tracker is carried through the whole test and indices are handed out in order of first
// request, starting at 2. Adding, removing or moving a step therefore shifts every later number,
// down to the table font at 11.
TEST(FontTrackerTest, IndexRules) {
  FontTracker tracker;
  const auto arial = TrackerFont(u"Arial");
  const auto type3 = TrackerFont(u"Times New Roman", u"", 0);
  const auto bold = TrackerFont(u"Arial");
  bold->isBold = 1;
  bold->systemFontName2 = u"Arial2";
  bold->systemFontName3 = u"Arial3";
  struct Step {
    const char* what;
    std::shared_ptr<Font> font;
    // The size passed in, while entrySize is the size the entry must hold. They differ for the
    // font without its own size and for the request of 0.5.
    double size;
    std::uint32_t colour;
    bool fallback;
    std::int32_t index;
    double entrySize;
  } const steps[] = {
      {"the first font", arial, 10, 0xff0000, false, 2, 10},
      {"the same again", arial, 10, 0xff0000, false, 2, 10},
      {"another colour", arial, 10, 0x00ff00, false, 3, 10},
      {"another size", arial, 11, 0xff0000, false, 4, 11},
      {"bold", bold, 11, 0xff0000, false, 5, 11},
      {"the fallback face", arial, 11, 0xff0000, true, 6, 11},
      {"a font without a size of its own", type3, 30, 0xff0000, false, 7, 8},
      {"a size below 1 takes the last size", arial, 0.5, 0xff0000, false, 8, 8},
      {"which it is", arial, 8, 0xff0000, false, 8, 8},
  };
  // Order matters here: 0.5 resolves to 8 only because the step before it left 8 as the last size.
  // It still gets index 8 rather than 7, since the font is Arial and not Times New Roman.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(tracker.GetFontIndex(s.font, s.size, s.colour, s.fallback), s.index);
    const FontDataPtr entry = tracker.GetFont(static_cast<std::uint32_t>(s.index));
    // An assertion rather than an expectation, because the next lines dereference the entry.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->size, s.entrySize);
    EXPECT_EQ(entry->colour, s.colour);
  }
  EXPECT_EQ(tracker.GetCurrentSize(), 8);
  EXPECT_EQ(tracker.GetFont(6)->name, u"Fallback Face");
  EXPECT_EQ(tracker.GetFont(6)->name2, u"Fallback Face");
  EXPECT_EQ(tracker.GetFont(5)->name2, u"Arial2");
  EXPECT_EQ(tracker.GetFont(5)->name3, u"Arial3");
  EXPECT_EQ(tracker.GetFont(5)->isBold, 1);
  // The steps filled indices 2 to 8, so 9 is the first free one. This has to run before the
  // underlined variant below takes it.
  for (std::uint32_t none : {0u, 1u, 9u, 1000u}) EXPECT_FALSE(tracker.GetFont(none)) << none;
  // Several entries carry this name, and the lookup yields the earliest. The match is
  // case-sensitive, as the next line checks.
  EXPECT_EQ(tracker.FindFontByName(u"Arial"), tracker.GetFont(2));
  EXPECT_FALSE(tracker.FindFontByName(u"arial"));

  // One underlined and one struck-out variant, each added once.
  EXPECT_EQ(tracker.GetUnderlinedFontIndex(5), 9);
  EXPECT_EQ(tracker.GetUnderlinedFontIndex(5), 9);
  // An entry that is already underlined is its own underlined variant.
  EXPECT_EQ(tracker.GetUnderlinedFontIndex(9), 9);
  // The struck-out variant of 5 is separate from the underlined one at 9, so it gets the next
  // index, 10.
  EXPECT_EQ(tracker.GetStrikeOutFontIndex(5), 10);
  EXPECT_EQ(tracker.GetStrikeOutFontIndex(5), 10);
  // Seven entries from the steps plus two variants; with numbering from 2, the last index is the
  // count plus one.
  EXPECT_EQ(tracker.GetFontCount(), 9u);
  const FontDataPtr underlined = tracker.GetFont(9);
  // A variant takes over the rest of its source entry, here the bold flag and third name of entry
  // 5, and changes just the one decoration.
  EXPECT_TRUE(underlined->isUnderlined && !underlined->isStrikeOut && underlined->isBold);
  EXPECT_EQ(underlined->name3, u"Arial3");
  // An index without an entry comes back unchanged, whether below the first entry or past the
  // last.
  EXPECT_EQ(tracker.GetUnderlinedFontIndex(1), 1);
  EXPECT_EQ(tracker.GetStrikeOutFontIndex(99), 99);

  EXPECT_EQ(tracker.GetWordTableFontIndex(0x123456), 11);
  EXPECT_EQ(tracker.GetWordTableFontIndex(0x123456), 11);
  EXPECT_EQ(tracker.GetFont(11)->name2, u"MSWordTableFont");
  EXPECT_EQ(tracker.GetFont(11)->size, 8.0);

  // Taken before Clear so that the entry's lifetime can be checked after the tracker has dropped
  // it.
  const FontDataPtr held = tracker.GetFont(2);
  tracker.Clear();
  EXPECT_EQ(tracker.GetFontCount(), 0u);
  EXPECT_EQ(tracker.GetCurrentSize(), 12);
  EXPECT_EQ(held->name, u"Arial");  // a holder keeps its entry
  // Index 2 was valid before Clear; now it has no entry and is passed through like any unknown
  // index.
  EXPECT_EQ(tracker.GetUnderlinedFontIndex(2), 2);
  EXPECT_THROW(tracker.GetFontIndex(nullptr, 10, 0, false), Error);
}

// The advance of every printable ASCII character of a font file in ems, as fonttools reads it
// (0 for a character the font lacks).
std::vector<double> TrackerFontToolsAdvances(const std::string& file) {
  // A missing character prints a 0 instead of being left out, so value i always belongs to code 32
  // + i. repr writes enough digits for the double to be read back exactly.
  const std::string script =
      "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\ncmap = f.getBestCmap()\n"
      "upem = f['head'].unitsPerEm\nmtx = f['hmtx'].metrics\n"
      "print(' '.join(repr(mtx[cmap[c]][0] / upem) if c in cmap else '0' for c in range(32, 127)))\n";
  // The script holds newlines and quotes, so it must be quoted for the shell just like the path.
  std::istringstream out(::Velmora::Testing::RunCommand("/usr/bin/python3 -c " +
                                                        ::Velmora::Testing::ShellQuote(script) + " " +
                                                        ::Velmora::Testing::ShellQuote(file)));
  std::vector<double> advances;
  // Reading stops at the first text that is not a number, so a failed script gives a short vector,
  // which the caller's size check catches.
  double value = 0;
  while (out >> value) advances.push_back(value);
  return advances;
}

TEST(FontTrackerTest, WidthsOfTheLiberationFaces) {
  for (const char16_t* face : {u"Liberation Sans", u"Liberation Serif", u"Liberation Mono"}) {
    std::string file;
    std::int32_t index = 0;
    // Skipping leaves the whole test, so the first missing face also ends the checks of those
    // after it.
    if (!FontEnum_FindFontFile(face, file, index)) GTEST_SKIP() << "fonts-liberation2 is not installed";
    const std::vector<double> expected = TrackerFontToolsAdvances(file);
    // Codes 32 to 126 make 95 values. The loop below indexes up to expected[94] and relies on
    // this.
    ASSERT_EQ(expected.size(), 95u) << file;
    FontTracker tracker;
    const FontDataPtr entry = tracker.GetFont(tracker.GetFontIndex(TrackerFont(face), 12, 0, false));
    for (std::uint16_t code = 32; code < 127; ++code) {
      EXPECT_DOUBLE_EQ(tracker.GetCharWidth(entry, code, -1), expected[code - 32])
          << char(code) << " in " << file;
      // From the cache the second time.
      EXPECT_DOUBLE_EQ(tracker.GetCharWidth(entry, code, -1), expected[code - 32]);
    }
    // A fixed advance of 1229 units in an em of 2048, about 0.6, checks the measurement without
    // depending on the script.
    if (std::u16string(face) == u"Liberation Mono") {
      EXPECT_DOUBLE_EQ(tracker.GetCharWidth(entry, u'W', -1), 1229.0 / 2048);
    }
    // The last argument is what comes back when nothing can be measured; 0.77 shows that it is the
    // caller's value and not a fixed -1.
    EXPECT_EQ(tracker.GetCharWidth(entry, 0x4E00, 0.77), 0.77);  // a character the face lacks
  }
}

TEST(FontTrackerTest, WidthsOfCollectionAndSymbolFaces) {
  if (!HaveTestFonts()) GTEST_SKIP() << "the test fonts could not be made (python3-fonttools)";
  FontTracker tracker;
  // Registers the face first, then measures through its entry, with -1 meaning no width was found.
  // Repeated calls for a face reuse its entry, as the font data, size and colour are the same.
  const auto width = [&](const char16_t* face, std::uint16_t code) {
    return tracker.GetCharWidth(tracker.GetFont(tracker.GetFontIndex(TrackerFont(face), 12, 0, false)), code,
                                -1);
  };
  EXPECT_DOUBLE_EQ(width(u"Qelvo Probe Alpha", u'a'), 0.5);
  EXPECT_DOUBLE_EQ(width(u"Qelvo Probe Beta", u'a'), 0.8);  // the second face of the collection
  EXPECT_DOUBLE_EQ(width(u"Qelvo Probe Beta", u'i'), 0.3);
  EXPECT_DOUBLE_EQ(width(u"Qelvo Probe Alpha", u'i'), -1);         // narrower than a hundredth of an em
  EXPECT_DOUBLE_EQ(width(u"Qelvo Symbolmap Regular", u'A'), 0.6);  // through U+F041
  EXPECT_DOUBLE_EQ(width(u"Qelvo Symbolmap Regular", u'B'), -1);
  // A face the list lacks is found by family through fontconfig; a name nothing answers to
  // measures nothing.
  if (::Velmora::Testing::HaveTool("fc-match") &&
      ::Velmora::Testing::RunCommand("fc-match -f '%{family[0]}' 'Nimbus Sans'") == "Nimbus Sans") {
    // fc-match answers with a substitute when a family is absent, hence the comparison of names
    // above. Just a lower bound is asked, since the installed font's exact advance is not fixed
    // here.
    EXPECT_GT(width(u"Nimbus Sans", u'a'), 0.3);
  }
  EXPECT_DOUBLE_EQ(width(u"Qq No Such Face", u'a'), -1);
  EXPECT_DOUBLE_EQ(width(u"MSWordTableFont", u'a'), -1);
  EXPECT_DOUBLE_EQ(tracker.GetCharWidth(nullptr, u'a', -1), -1);
}

TEST(FontTrackerTest, SystemFontDataErrors) {
  FontTracker tracker;
  // Both outputs start out filled so that the checks can see a failed call reset them.
  std::vector<unsigned char> data{1, 2, 3};
  std::int32_t size = 3, index = 0;
  // Gives the code of the error thrown, or 0 when the call succeeds.
  const auto read = [&](const char16_t* name) {
    return CodeOf([&] { tracker.GetSystemFontData(false, data, name, size, index); });
  };
  EXPECT_EQ(read(u""), ERR_WRONG_PARAM);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(size, 0);
  EXPECT_EQ(read(u"Qq No Such Face"), ERR_MISSING_RESOURCE);
  std::string file;
  if (FontEnum_FindFontFile(u"Liberation Sans", file, index)) {
    EXPECT_EQ(read(u"Liberation Sans"), 0);
    EXPECT_EQ(static_cast<std::size_t>(size), data.size());
    EXPECT_EQ(std::string(data.begin(), data.end()), ::Velmora::Testing::ReadFile(file));
  }
  EXPECT_EQ(CodeOf([] { FreeType::Face face(nullptr, 10, std::make_shared<FreeType::Library>()); }),
            ERR_WRONG_PARAM);
  // Unlike the null pointer above, these bytes get past the parameter check and fail when they are
  // opened as a font, hence the different code.
  const unsigned char junk[16] = {};
  EXPECT_EQ(CodeOf([&] { FreeType::Face face(junk, sizeof junk, std::make_shared<FreeType::Library>()); }),
            ERR_UNKNOWN);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
