// Viewer preferences and page labels: read leniently, written normalised (defaults left
// out, copies and page ranges filtered), and the page label's Type test.
#include "pdf/typed/navigation/dictionaryviewerpreferences.h"

#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionarypagelabel.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

TEST(ViewerPreferencesTest, WrittenNormalised) {
  const Testing::TableCase cases[] = {
      // Every value at its default (or not one the class knows): nothing is written.
      {"<< /HideToolbar false /Direction /L2R /ViewArea /CropBox /PrintScaling /AppDefault /NumCopies 1"
       " /NonFullScreenPageMode /UseNone /Duplex /Twice /PickTrayByPDFSize 1 >>",
       "<< >>"},
      {"<< /NumCopies 5 /DisplayDocTitle true /HideMenubar true /Direction /R2L /PrintScaling /None >>",
       "<< /HideMenubar true /DisplayDocTitle true /Direction /R2L /PrintScaling /None /NumCopies 5 >>"},
      {"<< /ViewArea /MediaBox /ViewClip /ArtBox /PrintArea /BleedBox /PrintClip /TrimBox"
       " /NonFullScreenPageMode /UseOC /Duplex /DuplexFlipLongEdge /PickTrayByPDFSize false >>",
       "<< /NonFullScreenPageMode /UseOC /ViewArea /MediaBox /ViewClip /ArtBox /PrintArea /BleedBox"
       " /PrintClip /TrimBox /Duplex /DuplexFlipLongEdge /PickTrayByPDFSize false >>"},
      // Copies outside 2 to 5 read as 1.
      {"<< /NumCopies 6 >>", "<< >>"},
      {"<< /NumCopies 258 >>", "<< >>"},
      {"<< /NumCopies 2 /FitWindow (yes) >>", "<< /NumCopies 2 >>"},
      // Page ranges: pairs only, and a negative number drops the list.
      {"<< /PrintPageRange [ 1 3 5 ] >>", "<< /PrintPageRange [ 1 3 ] >>"},
      {"<< /PrintPageRange [ 1 -3 5 6 ] >>", "<< >>"},
      {"<< /PrintPageRange [ 7 ] >>", "<< >>"},
      {"<< /PrintPageRange [ 2 4 /X 9 ] >>", "<< /PrintPageRange [ 2 4 ] >>"},
      {"<< /PrintPageRange [ 1 2 3 -4 ] >>", "<< >>"},
      {"<< /PrintPageRange [ 1 4294967297 ] >>", "<< >>"},
      // Keys outside the table are kept.
      {"<< /Enforce [ /PrintScaling ] /CenterWindow true >>",
       "<< /CenterWindow true /Enforce [ /PrintScaling ] >>"},
  };
  Testing::RunTable<Dictionary_ViewerPreferences>(cases);
}

TEST(ViewerPreferencesTest, MembersHoldTheNumbers) {
  Testing::FakeStore store;
  const Dictionary_ViewerPreferences prefs(&store,
                                           Parse("<< /PickTrayByPDFSize false /ViewArea /CropBox /PrintClip "
                                                 "/MediaBox /PrintPageRange [ 1 3 5 ] >>"));
  EXPECT_EQ(prefs.PickTrayByPDFSize, Dictionary_ViewerPreferences::kTrayNotByPDFSize);
  EXPECT_EQ(prefs.ViewArea, Dictionary_ViewerPreferences::kCropBox);
  EXPECT_EQ(prefs.PrintClip, Dictionary_ViewerPreferences::kMediaBox);
  EXPECT_EQ(prefs.PrintPageRange, (List<std::uint32_t>{1, 3}));
  EXPECT_EQ(prefs.NumCopies, 1);
}

TEST(PageLabelTest, StyleStartAndPrefix) {
  const Testing::TableCase cases[] = {
      {"<< /S /r >>", "<< /Type /PageLabel /S /r >>"},
      {"<< /Type /PageLabel /S /D /St 5 /P (A-) >>", "<< /Type /PageLabel /S /D /P (A-) /St 5 >>"},
      // Names compare case-sensitively; unknown styles and starts of 1 or less are left out.
      {"<< /S /d /St 1 >>", "<< /Type /PageLabel >>"},
      {"<< /S /A /St 0 >>", "<< /Type /PageLabel /S /A >>"},
      {"<< /S /a /St -4 >>", "<< /Type /PageLabel /S /a >>"},
      {"<< /St 2 /S /R >>", "<< /Type /PageLabel /S /R /St 2 >>"},
      {"<< /St (7) /P /Prefix >>", "<< /Type /PageLabel /P /Prefix >>"},
      {"<< /Type /Label >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_PageLabel>(cases);
  Testing::FakeStore store;
  store.Put(3, Parse("<< /Type /Label >>"));
  EXPECT_TRUE(GetSwapablePtr<Dictionary_PageLabel>(&store, Parse("<< /Type /Label >>")).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_PageLabel>(&store, Parse("<< /Type 5 >>")).IsNull());
  // A reference is bound unread; the Type error comes when it is loaded.
  SwapablePtr<Dictionary_PageLabel> lazy = GetSwapablePtr<Dictionary_PageLabel>(&store, store.Ref(3));
  ASSERT_TRUE(lazy.IsNotNull());
  EXPECT_EQ(Testing::CodeOf([&] { (void)lazy->S; }), ERR_PDF_SYNTAX);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
