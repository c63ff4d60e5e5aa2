// Renditions and media criteria: the kind chosen by S, each kind's keys written before
// N, MH and BE, the other kind's keys carried, selector lists keeping positions, and the
// required entries.
#include "pdf/typed/navigation/dictionaryrendition.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

constexpr const char* kRendition = "error 20 Velmora::Mosk::Sarn::Dictionary_Rendition::Dictionary_Rendition";

TEST(RenditionTest, KindsKeyOrderAndErrors) {
  const Testing::TableCase cases[] = {
      // Type is added; the kind's keys come before N.
      {"<< /S /MR /N (Clip) /C 4 0 R /SP << /MH << /W 3 >> >> >>",
       "<< /Type /Rendition /S /MR /C 4 0 R /SP << /Type /MediaScreenParams /MH << /W 3 >> >> /N (Clip) >>"},
      {"<< /Type /Rendition /S /MR /BE << /C << /A true >> >> /P << /MH << /V 50 >> >> >>",
       "<< /Type /Rendition /S /MR /P << /Type /MediaPlayParams /MH << /V 50 >> >>"
       " /BE << /C << /Type /MediaCriteria /A true >> >> >>"},
      // The other kind's keys are carried after the modelled ones.
      {"<< /S /SR /R [ ] /C 4 0 R /P << >> >>", "<< /Type /Rendition /S /SR /R [ ] /C 4 0 R /P << >> >>"},
      {"<< /S /MR /R [ 5 0 R ] /X 1 >>", "<< /Type /Rendition /S /MR /R [ 5 0 R ] /X 1 >>"},
      // A selector keeps a slot per alternative: null for what is not a rendition.
      {"<< /S /SR /R [ 5 0 R 5 << /Type /MediaClip /S /MCD >> << /S /MR >> ] >>",
       "<< /Type /Rendition /S /SR /R [ 5 0 R null null << /Type /Rendition /S /MR >> ] >>"},
      // A direct screen parameters dictionary of another type is not taken, and carried.
      {"<< /S /MR /SP << /Type /MediaClip >> >>", "<< /Type /Rendition /S /MR /SP << /Type /MediaClip >> >>"},
      {"<< /N (x) >>", kRendition},
      {"<< /S /mr >>", kRendition},
      {"<< /S /Rendition >>", kRendition},
      {"<< /S (MR) >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      {"<< /S /SR >>", kRendition},
      {"<< /Type /Foo /S /MR >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_Rendition>(cases,
                                          {{4, "<< /Type /MediaClip /S /MCD >>"}, {5, "<< /S /MR >>"}});
}

TEST(RenditionTest, SelectorAlternativesAreBoundLazily) {
  Testing::FakeStore store;
  store.Put(5, Parse("<< /S /SR /R [ 5 0 R ] >>"));
  const Dictionary_Rendition selector(&store, Parse("<< /S /SR /R [ 5 0 R 7 << /S /MR >> ] >>"));
  EXPECT_EQ(store.loads, 0);
  EXPECT_EQ(selector.S, Dictionary_Rendition::kSelector);
  ASSERT_EQ(selector.R->size(), 3u);
  EXPECT_TRUE((*selector.R)[0].IsIndirect());
  EXPECT_TRUE((*selector.R)[1].IsNull());
  EXPECT_EQ((*selector.R)[2]->S, Dictionary_Rendition::kMedia);
  // The one that lists itself loads once and points back at the same object.
  EXPECT_EQ((*(*selector.R)[0]->R)[0].GetObjNum(), 5);
  // A direct rendition of another type is refused by the loader; one by reference fails
  // when it is first used.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Rendition>(&store, Parse("<< /Type /Foo /S /MR >>")).IsNull());
  store.Put(6, Parse("<< /Type /Foo /S /MR >>"));
  SwapablePtr<Dictionary_Rendition> bad = GetSwapablePtr<Dictionary_Rendition>(&store, store.Ref(6));
  EXPECT_EQ(Testing::FunctionOf([&] { bad->SaveSerialize(); }),
            "Velmora::Mosk::Sarn::CheckDictionaryNameValue");
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Rendition>(&store, store.Ref(6), true).IsNull());
}

TEST(RenditionTest, CriteriaAndMonitorRequirements) {
  const Testing::TableCase criteria[] = {
      {"<< /L [ (en) ] /V [ << /U (x) >> 5 ] /Z << /V [ 640 480 ] >> /D << /V 8 >> /R 1000 /S true /O false"
       " /C true /A false /P [ /1.5 ] >>",
       "<< /Type /MediaCriteria /A false /C true /O false /S true /R 1000 /D << /Type /MinBitDepth /V 8 >>"
       " /Z << /Type /MinScreenSize /V [ 640 480 ] >> /V [ << /U (x) >> null ] /P [ /1.5 ] /L [ (en) ] >>"},
      {"<< /Type /Foo >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_Media_Criteria>(criteria);
  const Testing::TableCase depth[] = {
      {"<< /V 8 >>", "<< /Type /MinBitDepth /V 8 >>"},
      {"<< /V 8 /M 0 >>", "<< /Type /MinBitDepth /V 8 >>"},
      {"<< /V 8 /M 1 >>", "<< /Type /MinBitDepth /V 8 /M 1 >>"},
      {"<< /V 8 /M /Main >>", "<< /Type /MinBitDepth /V 8 >>"},
      {"<< /M 1 >>", "error 20 Velmora::Mosk::Sarn::Dictionary_MinimumBitDepth::Dictionary_MinimumBitDepth"},
      {"<< /V (8) >>", "error 20 Velmora::Mosk::Sarn::GetInteger"},
  };
  Testing::RunTable<Dictionary_MinimumBitDepth>(depth);
  const Testing::TableCase size[] = {
      {"<< /Type /MinScreenSize /V [ 640 480 ] /M -1 >>", "<< /Type /MinScreenSize /V [ 640 480 ] /M -1 >>"},
      {"<< /V 640 >>", "<< /Type /MinScreenSize /V 640 >>"},
      {"<< /M 2 >>",
       "error 20 Velmora::Mosk::Sarn::Dictionary_MinimumScreenSize::Dictionary_MinimumScreenSize"},
  };
  Testing::RunTable<Dictionary_MinimumScreenSize>(size);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
