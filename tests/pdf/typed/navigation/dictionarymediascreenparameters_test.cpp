// Screen parameters and floating windows: Type added where the class writes one, values
// kept unchecked, no defaults.
#include "pdf/typed/navigation/dictionarymediascreenparameters.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

TEST(ScreenParametersTest, MembersAsReadAndTypeWhereWritten) {
  const Testing::TableCase cases[] = {
      {"<< /MH << /W 5 /B [ 1 0.5 0 ] /O 0.75 /M 1 >> >>",
       "<< /Type /MediaScreenParams /MH << /W 5 /B [ 1 0.5 0 ] /O 0.75 /M 1 >> >>"},
      // Values of a kind no member takes are carried as read.
      {"<< /BE << /W /Floating /F << /Type /Foo >> >> >>",
       "<< /Type /MediaScreenParams /BE << /W /Floating /F << /Type /Foo >> >> >>"},
      {"<< /MH << /F << /D [ 320 240 ] >> >> >>",
       "<< /Type /MediaScreenParams /MH << /F << /Type /FWParams /D [ 320 240 ] >> >> >>"},
      {"<< /Type /MediaClip >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_Media_ScreenParameters>(cases);
  const Testing::TableCase windows[] = {
      {"<< /TT [ (en) (Title) (x) ] /R 2 /UC false /T true /O 1 /P 4 /RT 3 /D [ 320 240 ] /Type /FWParams >>",
       "<< /Type /FWParams /D [ 320 240 ] /RT 3 /P 4 /O 1 /T true /UC false /R 2 /TT [ (en) (Title) ] >>"},
      {"<< /Type /Foo >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_FloatingWindowParameters>(windows);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
