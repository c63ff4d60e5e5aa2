/*
 * Checks how an encoding CMap turns character codes into CIDs and back, for the two identity maps
 * and for CMap text parsed from memory. The helpers build a fresh map per call, so the tests share
 * no state. Lookups mostly go through Map, which folds CID, code length and error into one
 * comparable pair, while refusals are checked by error code.
 */
#include "pdf/fonts/encodingcmap.h"

#include <gtest/gtest.h>

#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/cmaptestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

using QuarlinTest::Bytes;
using QuarlinTest::CMapText;
using QuarlinTest::CodeOf;
using QuarlinTest::View;

std::shared_ptr<EncodingCMap> Loaded(const std::string& text) { return QuarlinTest::LoadedCMap<EncodingCMap>(text); }

std::shared_ptr<EncodingCMap> Standard(std::string_view name) {
  auto cmap = NewCMap<EncodingCMap>();
  cmap->LoadStandard(name);
  return cmap;
}

// CID and code length of the code at the start of `bytes`; -error code as CID on failure.
std::pair<std::int64_t, std::int32_t> Map(const EncodingCMap& cmap, const String& bytes) {
  std::int32_t len = 0;
  std::uint32_t cid = 0;
  try {
    cmap.CharCode2CID(View(bytes), len, cid);
  } catch (const Error& e) {
    // CIDs are unsigned, so a negative first value can only be an error. The length written before
    // the throw is kept, and RangesCharsAndNotdefs relies on it.
    return {-e.GetCode(), len};
  }
  return {cid, len};
}

TEST(EncodingCMapTest, IdentityHAndV) {
  for (const char* name : {"Identity-H", "Identity-V"}) {
    auto cmap = Standard(name);
    // Three bytes are passed, but only the first code is measured.
    EXPECT_EQ(cmap->GetCharCodeSize(View(Bytes({0x30, 0x42, 0x41}))), 2);
    EXPECT_EQ(Map(*cmap, Bytes({0x30, 0x42})), std::make_pair(std::int64_t{0x3042}, 2));
    String code;
    cmap->CID2CharCode(0x3042, code);
    EXPECT_EQ(code, Bytes({0x30, 0x42}));
    EXPECT_EQ(CodeOf([&] { cmap->CID2CharCode(0, code); }), ERR_WRONG_PARAM);
    // One byte is only half of a two-byte code.
    EXPECT_EQ(CodeOf([&] { cmap->GetCharCodeSize(View(Bytes({0x30}))); }), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(cmap->GetRegistry(), "Adobe");
    EXPECT_EQ(cmap->GetOrdering(), "Identity");
    EXPECT_EQ(cmap->IsHorizontal(), std::string(name) == "Identity-H");
  }
}

TEST(EncodingCMapTest, RangesCharsAndNotdefs) {
  auto cmap = Loaded(CMapText(
      "1 begincodespacerange <00> <80> endcodespacerange\n"
      "1 beginnotdefrange <00> <1F> 1 endnotdefrange\n"
      "1 begincidrange <8140> <817E> 633 endcidrange\n"
      "2 begincidchar <22> 5 <22> 6 endcidchar"));
  // The notdef range counts upwards like a CID range: 1 + 5 = 6.
  EXPECT_EQ(Map(*cmap, Bytes({0x05})), std::make_pair(std::int64_t{6}, 1));
  // The code space covers single bytes only, yet the two-byte CID range still gives this code
  // length 2.
  EXPECT_EQ(Map(*cmap, Bytes({0x81, 0x41})), std::make_pair(std::int64_t{634}, 2));
  // The code is listed twice and the first entry wins.
  EXPECT_EQ(Map(*cmap, Bytes({0x22})), std::make_pair(std::int64_t{5}, 1));
  // Inside the code space but unmapped: the length is still reported.
  EXPECT_EQ(Map(*cmap, Bytes({0x41})), std::make_pair(std::int64_t{-ERR_CANNOT_MAP_CHARACTER}, 1));
  String code;
  // 660 - 633 = 27 = 0x1B, and 0x40 + 0x1B = 0x5B.
  cmap->CID2CharCode(660, code);
  EXPECT_EQ(code, Bytes({0x81, 0x5B}));
  // The notdef range would give <04> for CID 5, so the single character comes first.
  cmap->CID2CharCode(5, code);
  EXPECT_EQ(code, Bytes({0x22}));
  cmap->CID2CharCode(7, code);  // in the notdef range's CIDs
  EXPECT_EQ(code, Bytes({0x06}));
  EXPECT_EQ(CodeOf([&] { cmap->CID2CharCode(1000, code); }), ERR_CANNOT_MAP_CHARACTER);
}

TEST(EncodingCMapTest, GrammarCases) {
  // A CID of 0 fails the whole load.
  const Error zero = QuarlinTest::ErrorOf([] { Loaded(CMapText("1 begincidchar <20> 0 endcidchar")); });
  EXPECT_EQ(zero.GetCode(), ERR_PDF_RESOURCE_DAMAGED);
  EXPECT_STREQ(zero.GetFunction(), "Velmora::Mosk::DAL::Helpers::EncodingCMap::Load");
  // The outer code reports the damaged resource; level 1 holds the cause.
  EXPECT_EQ(zero.GetCode(1), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { Loaded(CMapText("1 begincidchar <20> /x endcidchar")); }), ERR_PDF_RESOURCE_DAMAGED);
  // Here "endcmap" is missing; the texts in CIDSystemInfoInBothForms also lack "begincmap" but
  // load.
  EXPECT_EQ(CodeOf([] { Loaded("1 begincidchar <20> 5 endcidchar"); }), ERR_PDF_RESOURCE_DAMAGED);

  EXPECT_FALSE(Loaded(CMapText("/WMode 1 def"))->IsHorizontal());
  // A WMode that is not a number leaves the map horizontal.
  EXPECT_TRUE(Loaded(CMapText("/WMode /One def"))->IsHorizontal());

  // Ends of different lengths end their section; later sections are still read.
  auto cut = Loaded(CMapText(
      "2 begincidrange <00> <0F> 1 <0010> <20> 20 <30> <3F> 40 endcidrange\n"
      "1 begincidrange <40> <4F> 60 endcidrange"));
  EXPECT_EQ(Map(*cut, Bytes({0x05})).first, 6);
  // <30> to <3F> follows the bad range in the same section, so it is dropped.
  EXPECT_EQ(Map(*cut, Bytes({0x35})).first, -ERR_CANNOT_MAP_CHARACTER);
  EXPECT_EQ(Map(*cut, Bytes({0x41})).first, 61);
}

TEST(EncodingCMapTest, CIDSystemInfoInBothForms) {
  auto dict = Loaded(CMapText(""));
  EXPECT_EQ(dict->GetRegistry(), "Adobe");
  EXPECT_EQ(dict->GetOrdering(), "UCS");
  auto proc = Loaded("/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def\n"
                     "/Supplement 6 def end def 1 begincidrange <00> <FF> 1 endcidrange endcmap");
  EXPECT_EQ(proc->GetOrdering(), "Japan1");
  EXPECT_EQ(proc->GetSupplement(), 6);
  // 1 + 2 = 3 shows that parsing resumes correctly after the nested "end def".
  EXPECT_EQ(Map(*proc, Bytes({0x02})).first, 3);
  auto full = Loaded("/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> def\n"
                     "1 begincidchar <01> 9 endcidchar endcmap");
  EXPECT_EQ(full->GetOrdering(), "Korea1");
  EXPECT_EQ(full->GetSupplement(), 2);
  EXPECT_EQ(Map(*full, Bytes({0x01})).first, 9);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
