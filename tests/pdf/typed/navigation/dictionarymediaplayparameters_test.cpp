// Play parameters, players, durations, time spans, software identifiers and
// multi-language texts.
#include "pdf/typed/navigation/dictionarymediaplayparameters.h"

#include <gtest/gtest.h>

#include "pdf/typed/navigation/multilanguagetext.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

// This text is shared by the cases that the duration's own constructor refuses. Errors raised
// earlier, in a common helper such as GetName, are spelled out in the tables.
constexpr const char* kDuration =
    "error 20 Velmora::Mosk::Sarn::Dictionary_Media_Duration::Dictionary_Media_Duration";

TEST(PlayParametersTest, PlayersKeepAPlacePerElement) {
  const Testing::TableCase cases[] = {
      {"<< /MU [ 4 0 R 7 << /Type /MediaPlayerInfo /PID << /U (x) >> >> << /Type /Foo /PID 1 >> ] /A [ ] >>",
       "<< /Type /MediaPlayers /MU [ 4 0 R null << /Type /MediaPlayerInfo /PID << /U (x) >> >> null ] /A [ ] "
       ">>"},
      {"<< /Type /MediaPlayParams >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  // In the first case 7 and the dictionary of type /Foo both turn into null, so four elements go
  // in and four come out and the others keep their index. The reference to object 4 is kept though
  // no such object is supplied.
  Testing::RunTable<Dictionary_Media_Players>(cases);
  const Testing::TableCase info[] = {
      // MH and BE are carried as they are; PID may be of the wrong kind but must be there.
      {"<< /BE [ 1 ] /MH << /X 1 >> /PID << /Type /SoftwareIdentifier /U (vnd.a) /L [ 1 0 ] /OS [ (w) ] >> "
       ">>",
       "<< /Type /MediaPlayerInfo /PID << /Type /SoftwareIdentifier /U (vnd.a) /L [ 1 0 ] /OS [ (w) ] >>"
       " /MH << /X 1 >> /BE [ 1 ] >>"},
      {"<< /PID 3 >>", "<< /Type /MediaPlayerInfo /PID 3 >>"},
      {"<< /MH << >> >>",
       "error 20 Velmora::Mosk::Sarn::Dictionary_Media_PlayerInfo::Dictionary_Media_PlayerInfo"},
  };
  Testing::RunTable<Dictionary_Media_PlayerInfo>(info);
}

TEST(PlayParametersTest, NoDefaultsAreWrittenAndDurationsNeedTheirKind) {
  const Testing::TableCase cases[] = {
      {"<< /MH << /V 50 >> >>", "<< /Type /MediaPlayParams /MH << /V 50 >> >>"},
      {"<< /BE << /RC 2.5 /A true /D << /S /F >> /F -1 /C false /V 250 >> /PL << /Type /MediaPlayParams >> "
       ">>",
       // A PL of another type is not taken: carried as read, at its key's place.
       "<< /Type /MediaPlayParams /PL << /Type /MediaPlayParams >> /BE << /V 250 /C false /F -1"
       " /D << /Type /MediaDuration /S /F >> /A true /RC 2.5 >> >>"},
  };
  // BE is put in key order, V, C, F, D, A, RC, and the duration nested in it gains its /Type. The
  // MH case shows that /V 50 alone brings in no other key.
  Testing::RunTable<Dictionary_Media_PlayParameters>(cases);
  const Testing::TableCase durations[] = {
      {"<< /S /I >>", "<< /Type /MediaDuration /S /I >>"},
      {"<< /T << /S /S /V 3 >> /S /T >>",
       "<< /Type /MediaDuration /S /T /T << /Type /Timespan /S /S /V 3 >> >>"},
      {"<< /S /T /T << /V 3 >> >>", "<< /Type /MediaDuration /S /T /T << /V 3 >> >>"},
      {"<< /S /F /T 4 0 R >>", "<< /Type /MediaDuration /S /F /T 4 0 R >>"},
      {"<< /S /T >>", kDuration},
      {"<< /S /i >>", kDuration},
      {"<< >>", kDuration},
      {"<< /S [ /I ] >>", "error 20 Velmora::Mosk::Sarn::GetName"},
  };
  // /T is required when S is /T and is merely carried when S is /F. Kinds are case-sensitive, so
  // /i fails like a missing S, whereas an array for S already fails while the name is being read.
  Testing::RunTable<Dictionary_Media_Duration>(durations);
}

TEST(PlayParametersTest, TimespansAndSoftwareIdentifiers) {
  const Testing::TableCase spans[] = {
      {"<< /V 2.5 /S /S >>", "<< /Type /Timespan /S /S /V 2.5 >>"},
      {"<< /S /S /V (x) >>", "<< /Type /Timespan /S /S /V (x) >>"},
      {"<< /V 1 >>", "error 21 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /S /Min /V 1 >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /S /S >>", "error 20 Velmora::Mosk::Sarn::Dictionary_Timespan::Dictionary_Timespan"},
  };
  // A missing S gives error 21 and a wrong one error 20. V has to be present, but its kind is not
  // checked: (x) is written back.
  Testing::RunTable<Dictionary_Timespan>(spans);
  Testing::FakeStore store;
  // The constructor throws for this same input, but the loader answers with null, so callers of
  // the loader have to test for that.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Timespan>(&store, Parse("<< /V 1 >>")).IsNull());
  const Testing::TableCase identifiers[] = {
      {"<< /U (vnd.x) /HI false >>", "<< /U (vnd.x) /HI false >>"},
      {"<< /LI true /Type /Foo >>", "<< /Type /Foo /LI true >>"},
  };
  // An identifier accepts /Type /Foo and adds no type when there is none, unlike the time spans
  // above.
  Testing::RunTable<Dictionary_SoftwareIdentifier>(identifiers);
}

TEST(PlayParametersTest, MultiLanguageTextsKeepWholePairs) {
  const Testing::TableCase cases[] = {
      {"[ (en-US) (Intro) (fr) (Intro) ]", "[ (en-US) (Intro) (fr) (Intro) ]"},
      {"[ (en) (A) (de) ]", "[ (en) (A) ]"},
      {"[ ]", "[ ]"},
      {"[ (en) ]", "[ ]"},
      {"[ /en (A) (de) (B) ]", "[ (de) (B) ]"},
  };
  // Elements are taken two at a time. [ (en) (A) (de) ] gives one pair and the odd (de) is
  // dropped; in the last case the name /en spoils its pair, so (A) goes with it and (de) (B)
  // remains.
  Testing::RunTable<MultiLanguageText>(cases);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
