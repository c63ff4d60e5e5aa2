// Media clips: data and sections with their own keys, D as a filespec dictionary (short
// form included), a form or another clip, permissions and offsets.
#include "pdf/typed/navigation/dictionarymediaclip.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

constexpr const char* kClip = "error 20 Velmora::Mosk::Sarn::Dictionary_MediaClip::Dictionary_MediaClip";
constexpr const char* kOffset =
    "error 20 Velmora::Mosk::Sarn::Dictionary_MediaOffset::Dictionary_MediaOffset";

TEST(MediaClipTest, KindsKeyOrderAndErrors) {
  const Testing::TableCase cases[] = {
      // N is written last; Type is added.
      {"<< /S /MCD /N (Intro) /D << /Type /Filespec /F (a.avi) >> /CT (video/avi) >>",
       "<< /Type /MediaClip /S /MCD /D << /Type /Filespec /F (a.avi) /V false >> /CT (video/avi) /N (Intro) "
       ">>"},
      // D as the short form of a filespec dictionary, as a form, or as an object by reference.
      {"<< /S /MCD /D (movie.avi) >>", "<< /Type /MediaClip /S /MCD /D (movie.avi) >>"},
      {"<< /S /MCD /D 4 0 R >>", "<< /Type /MediaClip /S /MCD /D 4 0 R >>"},
      {"<< /S /MCD /D 6 0 R >>", "<< /Type /MediaClip /S /MCD /D 6 0 R >>"},
      {"<< /S /MCD /P << /TF (TEMPALWAYS) >> /Alt [ (en) (A) (de) ] /PL << /MU [ ] >> /MH << /BU (http://x/) "
       "/B 1 >> >>",
       "<< /Type /MediaClip /S /MCD /P << /Type /MediaPermissions /TF (TEMPALWAYS) >> /Alt [ (en) (A) ]"
       " /PL << /Type /MediaPlayers /MU [ ] >> /MH << /BU (http://x/) /B 1 >> >>"},
      // A section: D another clip (unread), its offsets; the data keys are carried.
      {"<< /Type /MediaClip /S /MCS /D 5 0 R /CT (x) /MH << /B << /S /F /F 120 >> /E << /S /T /T << /S /S /V "
       "2.5 >> >> >> >>",
       "<< /Type /MediaClip /S /MCS /D 5 0 R /MH << /B << /Type /MediaOffset /S /F /F 120 >>"
       " /E << /Type /MediaOffset /S /T /T << /Type /Timespan /S /S /V 2.5 >> >> >> /CT (x) >>"},
      {"<< /S /MCS /D 5 >>", "<< /Type /MediaClip /S /MCS /D 5 >>"},
      {"<< /S /MCS >>", kClip},
      {"<< /S /mcd >>", kClip},
      {"<< /S /MediaClip >>", kClip},
      {"<< /D (a) >>", kClip},
      {"<< /S (MCD) >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      {"<< /Type /Rendition /S /MCD >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_MediaClip>(
      cases, {{4, "<< /Type /Filespec /UF (m.mp4) >>"}, {5, "<< /S /MCD >>"}, {6, "<< /Type /Page >>"}});
}

TEST(MediaClipTest, DataTakesFilespecsAndFormsApart) {
  Testing::FakeStore store;
  store.Put(4, Parse("<< /Type /Filespec /UF (m.mp4) >>"));
  store.Put(6, Parse("<< /Type /Page >>"));
  const Dictionary_MediaClip byName(&store, Parse("<< /S /MCD /D (movie.avi) /CT (video/avi) >>"));
  ASSERT_TRUE(byName.D_Filespec.IsNotNull());
  EXPECT_TRUE(byName.D_Filespec->ShortForm);
  EXPECT_EQ(byName.D_Filespec->F->Value, "movie.avi");
  EXPECT_EQ(byName.CT->Value, "video/avi");
  const Dictionary_MediaClip indirect(&store, Parse("<< /S /MCD /D 4 0 R >>"));
  EXPECT_TRUE(indirect.D_Filespec.IsIndirect());
  EXPECT_TRUE(indirect.D_Form.IsNull());
  // A reference to something that is neither fills no member.
  const Dictionary_MediaClip neither(&store, Parse("<< /S /MCD /D 6 0 R >>"));
  EXPECT_TRUE(neither.D_Filespec.IsNull() && neither.D_Form.IsNull());
  // A section's clip is bound unread, even when it is the section itself.
  store.Put(7, Parse("<< /S /MCS /D 7 0 R >>"));
  const int loads = store.loads;
  const SwapablePtr<Dictionary_MediaClip> section =
      GetSwapablePtr<Dictionary_MediaClip>(&store, store.Ref(7));
  EXPECT_EQ(section->S, Dictionary_MediaClip::kSection);
  EXPECT_EQ(section->D_MediaClip.GetObjNum(), 7);
  EXPECT_EQ(store.loads, loads + 1);
}

TEST(MediaClipTest, PermissionsAndOffsets) {
  const Testing::TableCase permissions[] = {
      {"<< /TF (TEMPALWAYS) >>", "<< /Type /MediaPermissions /TF (TEMPALWAYS) >>"},
      {"<< /TF (TEMPEXTRACT) >>", "<< /Type /MediaPermissions /TF (TEMPEXTRACT) >>"},
      {"<< /TF (tempalways) >>", "<< /Type /MediaPermissions /TF (TEMPNEVER) >>"},
      {"<< /TF /TEMPALWAYS >>", "<< /Type /MediaPermissions /TF (TEMPNEVER) >>"},
      {"<< >>", "<< /Type /MediaPermissions /TF (TEMPNEVER) >>"},
  };
  Testing::RunTable<Dictionary_Media_Permissions>(permissions);
  const Testing::TableCase offsets[] = {
      {"<< /S /F /F 120 /T 3 >>", "<< /Type /MediaOffset /S /F /F 120 /T 3 >>"},
      {"<< /S /M /M (Chapter 2) >>", "<< /Type /MediaOffset /S /M /M (Chapter 2) >>"},
      {"<< /S /T /T << /V 1 >> >>", "<< /Type /MediaOffset /S /T /T << /V 1 >> >>"},
      {"<< /S /F >>", kOffset},
      {"<< /S /T /F 1 >>", kOffset},
      {"<< /S /X >>", kOffset},
      {"<< /F 1 >>", kOffset},
      {"<< /S 1 >>", "error 20 Velmora::Mosk::Sarn::GetName"},
  };
  Testing::RunTable<Dictionary_MediaOffset>(offsets);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
