// The document font cache: one helper per font object, trimming under memory pressure, the
// font kinds, and a retry after a failed construction. The process's collection is made
// here from fixture files, so the helpers do not depend on the installed fonts.
#include "pdf/fonts/fonts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/fonts/fontcollector.h"
#include "pdf/fonts/fonttruetype.h"
#include "pdf/fonts/fonttype1.h"
#include "pdf/fonts/fonttype3.h"
#include "pdf/library/startup.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/fonttestutil.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

namespace fs = std::filesystem;
using Collector = Fonts::FontCollector;
using QuarlinTest::ErrorOf;
using QuarlinTest::FontKit;
using QuarlinTest::kFixtureFonts;

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DAL::Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, true).IsEmpty());
    fs::copy_file(kFixtureFonts + "threemaps.ttf", scratch_ / "sans.ttf");
    fs::copy_file(kFixtureFonts + "threemaps.ttf", broken_);
    const std::string sans = (scratch_ / "sans.ttf").string();
    const std::string broken = broken_.string();
    Collector::SetSystemFontsForTesting([sans, broken] {
      return Collector::SystemFonts{{{"Arial", sans}, {"Times New Roman", sans}, {"Broken Sans", broken}},
                                    {}};
    });
  }
  void TearDown() override {
    Collector::SetSystemFontsForTesting(nullptr);
    EXPECT_TRUE(DAL::UnInitialize().IsEmpty());
  }

  // Whether the cache's helpers are those of `fonts`, in this order.
  static bool Holds(const Fonts& cache, std::initializer_list<const FontDictionaryPtr*> fonts) {
    if (cache.GetHelpers().size() != fonts.size()) return false;
    auto helper = cache.GetHelpers().begin();
    for (const FontDictionaryPtr* font : fonts)
      if ((*helper++)->GetFontDictionary().GetRep() != font->GetRep()) return false;
    return true;
  }

  Velmora::Testing::ScratchFolder scratch_;
  fs::path broken_ = scratch_ / "broken.ttf";
};

TEST_F(FontsTest, OneHelperPerFontObjectAndTrimming) {
  // The collection is built on the first font asked for, not with the cache.
  const std::uint64_t builds = Collector::GetBuildCount();
  Fonts cache;
  EXPECT_EQ(Collector::GetBuildCount(), builds);
  FontKit kit;
  const std::string text = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>";
  const FontDictionaryPtr f1 = kit.Font(text, 1), f2 = kit.Font(text, 2), f3 = kit.Font(text, 3),
                          f4 = kit.Font(text, 4), f5 = kit.Font(text, 5);

  // The same object through another handle gets the same helper; equal content does not.
  BasicFontPtr first = cache.CacheFont(f1);
  EXPECT_EQ(Collector::GetBuildCount(), builds + 1);
  EXPECT_EQ(cache.GetCollector(), Collector::GetInstance());
  EXPECT_EQ(cache.CacheFont(kit.store.Get<Sarn::Dictionary_Font>(1)), first);
  EXPECT_NE(cache.CacheFont(f2), first);
  String name, path;
  first->GetSystemFontInfo(name, path);
  EXPECT_EQ(name, "Arial");
  EXPECT_EQ(fs::path(std::string(path.data(), path.size())), scratch_ / "sans.ttf");
  EXPECT_TRUE(dynamic_cast<FontTrueType*>(first.get()));
  first.reset();

  // Above 200 MiB: two helpers do not trim; with three, a miss drops the least recently used
  // helper that nobody else holds.
  cache.SetAllocatedSizeForTesting(Fonts::kTrimThreshold + 1);
  cache.CacheFont(f3);
  EXPECT_TRUE(Holds(cache, {&f1, &f2, &f3}));
  cache.CacheFont(f1)->GetFontType();  // f1 is now the latest use
  cache.CacheFont(f4);
  EXPECT_TRUE(Holds(cache, {&f1, &f3, &f4}));

  // Helpers held elsewhere stay, whatever the count.
  std::vector<BasicFontPtr> held = cache.GetHelpers();
  cache.CacheFont(f5);
  EXPECT_TRUE(Holds(cache, {&f1, &f3, &f4, &f5}));
  held.clear();
  // At the threshold nothing is trimmed; above it, the oldest use (f3) goes.
  cache.SetAllocatedSizeForTesting(Fonts::kTrimThreshold);
  cache.CacheFont(f2);
  EXPECT_TRUE(Holds(cache, {&f1, &f3, &f4, &f5, &f2}));
  cache.SetAllocatedSizeForTesting(Fonts::kTrimThreshold + 1);
  const BasicFontPtr again = cache.CacheFont(kit.Font(text, 6));
  EXPECT_EQ(cache.GetHelpers().size(), 5u);
  EXPECT_TRUE(cache.GetHelpers()[0]->GetFontDictionary().GetRep() == f1.GetRep());
  EXPECT_TRUE(cache.GetHelpers()[1]->GetFontDictionary().GetRep() == f4.GetRep());
}

TEST_F(FontsTest, EmbeddedProgramsStartNoCollection) {
  // A font with a program FreeType reads is drawn from it: its helper is made without the
  // process's collection, and its installed font is looked up when first asked for. A
  // program FreeType cannot read gives a helper over the installed font at once.
  const std::uint64_t builds = Collector::GetBuildCount();
  Fonts cache;
  FontKit kit;
  kit.PutStream(10, Velmora::Testing::ReadFile(kFixtureFonts + "threemaps.ttf"));
  kit.PutStream(11, "no font program");
  const auto font = [&](int program, std::int64_t objNum) {
    return kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor << /Type /FontDescriptor "
                    "/Flags 32 /FontFile2 " + std::to_string(program) + " 0 R >> >>",
                    objNum);
  };
  const BasicFontPtr embedded = cache.CacheFont(font(10, 1));
  EXPECT_TRUE(embedded->IsEmbedded());
  EXPECT_TRUE(embedded->GetFace());
  EXPECT_EQ(Collector::GetBuildCount(), builds);
  String name, path;
  embedded->GetSystemFontInfo(name, path);
  EXPECT_EQ(Collector::GetBuildCount(), builds + 1);
  EXPECT_EQ(name, "Arial");
  EXPECT_EQ(fs::path(std::string(path.data(), path.size())), scratch_ / "sans.ttf");

  const BasicFontPtr damaged = cache.CacheFont(font(11, 2));
  EXPECT_FALSE(damaged->IsEmbedded());
  damaged->GetSystemFontInfo(name, path);
  EXPECT_EQ(name, "Arial");
  EXPECT_EQ(cache.GetHelpers().size(), 2u);
}

TEST_F(FontsTest, KindsErrorsAndRetry) {
  Fonts cache;
  FontKit kit;
  struct Case {
    const char* dictionary;
    bool (*isKind)(const BasicFont*);
  };
  const Case cases[] = {
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       [](const BasicFont* f) { return dynamic_cast<const FontType1*>(f) != nullptr; }},
      {"<< /Type /Font /Subtype /MMType1 /BaseFont /Times-Roman >>",
       [](const BasicFont* f) { return dynamic_cast<const FontType1*>(f) != nullptr; }},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>",
       [](const BasicFont* f) { return dynamic_cast<const FontTrueType*>(f) != nullptr; }},
      {"<< /Type /Font /Subtype /Type3 /Name /T3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1 1] "
       "/CharProcs << /box 50 0 R >> /Encoding << /Differences [65 /box] >> /FirstChar 65 /LastChar 65 "
       "/Widths [500] >>",
       [](const BasicFont* f) { return dynamic_cast<const FontType3*>(f) != nullptr; }},
  };
  kit.PutStream(50, "500 0 0 0 500 500 d1 0 0 500 500 re f");
  std::int64_t objNum = 1;
  for (const Case& c : cases) {
    BasicFontPtr helper;
    const Error e = ErrorOf([&] { helper = cache.CacheFont(kit.Font(c.dictionary, objNum++)); });
    ASSERT_TRUE(e.IsEmpty()) << c.dictionary << ": " << e.ToString();
    EXPECT_TRUE(c.isKind(helper.get())) << c.dictionary;
  }
  EXPECT_EQ(cache.GetHelpers().size(), 4u);

  // A kind outside the five: nothing is cached.
  auto* odd = new Sarn::Dictionary_Font();
  odd->FontType = 9;
  odd->BaseFont = "Arial";
  const FontDictionaryPtr unknown(odd);
  const Error e = ErrorOf([&] { cache.CacheFont(unknown); });
  EXPECT_EQ(e.GetCode(), ERR_INCONSISTENCY);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::DAL::Helpers::Fonts::CacheFont");
  EXPECT_EQ(e.GetSecondaryCode(), 9);
  EXPECT_EQ(cache.GetHelpers().size(), 4u);
  EXPECT_EQ(ErrorOf([&] { cache.CacheFont(FontDictionaryPtr()); }).GetCode(), ERR_WRONG_PARAM);

  // The installed file of a non-embedded font cannot be opened: the request fails and the
  // next one tries again.
  const FontDictionaryPtr brokenFont =
      kit.Font("<< /Type /Font /Subtype /TrueType /BaseFont /BrokenSans >>", 20);
  fs::remove(broken_);
  EXPECT_NE(ErrorOf([&] { cache.CacheFont(brokenFont); }).GetCode(), 0);
  EXPECT_EQ(cache.GetHelpers().size(), 4u);
  fs::copy_file(kFixtureFonts + "threemaps.ttf", broken_);
  const BasicFontPtr retried = cache.CacheFont(brokenFont);
  String name, path;
  retried->GetSystemFontInfo(name, path);
  EXPECT_EQ(name, "Broken Sans");
  EXPECT_EQ(cache.GetHelpers().size(), 5u);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
