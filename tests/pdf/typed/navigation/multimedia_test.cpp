// The errors of the media dictionaries, raised at the top or deep inside direct members:
// each names its code and function, and a failed build leaves nothing allocated behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/memory.h"
#include "pdf/typed/navigation/dictionaryrendition.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

template <class T>
std::string Build(const char* input) {
  Testing::FakeStore store;
  store.Put(4, Parse("<< /S /MCD >>"));
  try {
    T object(&store, Parse(input));
    return Testing::Show(object.SaveSerialize());
  } catch (const Error& e) {
    return Testing::DescribeError(e);
  }
}

TEST(MultimediaErrorsTest, EachErrorNamesItsFunctionAndReleasesWhatWasRead) {
  const std::string sarn = "error 20 Velmora::Mosk::Sarn::";
  struct Case {
    std::function<std::string(const char*)> build;
    const char* input;
    std::string expected;
  };
  const auto rendition = &Build<Dictionary_Rendition>;
  const auto clip = &Build<Dictionary_MediaClip>;
  const std::string renditionError = sarn + "Dictionary_Rendition::Dictionary_Rendition";
  const std::string clipError = sarn + "Dictionary_MediaClip::Dictionary_MediaClip";
  const Case cases[] = {
      // S absent, in the wrong case, or a string.
      {rendition, "<< /N (a) /MH << /C << /A true >> >> >>", renditionError},
      {rendition, "<< /S /sr /R [ 4 0 R ] >>", renditionError},
      {rendition, "<< /S (MR) /C 4 0 R >>", sarn + "GetName"},
      {clip, "<< /CT (video/mp4) /Alt [ (en) (x) ] >>", clipError},
      {clip, "<< /S /Mcs /D 4 0 R >>", clipError},
      {clip, "<< /S (MCD) /D (a.avi) >>", sarn + "GetName"},
      {&Build<Dictionary_Media_Duration>, "<< /S /t /T << /S /S /V 1 >> >>",
       sarn + "Dictionary_Media_Duration::Dictionary_Media_Duration"},
      {&Build<Dictionary_MediaOffset>, "<< /S (F) /F 1 >>", sarn + "GetName"},
      // A section without D: alone, and as the direct clip of a rendition after other
      // members were read.
      {clip, "<< /S /MCS /Alt [ (en) (x) ] /MH << /B << /S /F /F 1 >> >> >>", clipError},
      {rendition, "<< /S /MR /N (a) /MH << >> /P << /MH << /V 1 >> >> /C << /S /MCS /N (b) >> >>", clipError},
      // MinBitDepth without V, inside criteria inside a rendition's MH.
      {&Build<Dictionary_MinimumBitDepth>, "<< /M 1 >>",
       sarn + "Dictionary_MinimumBitDepth::Dictionary_MinimumBitDepth"},
      {rendition, "<< /S /MR /MH << /C << /A true /D << /M 2 >> >> >> >>",
       sarn + "Dictionary_MinimumBitDepth::Dictionary_MinimumBitDepth"},
      // A duration of type T without T, inside play parameters.
      {&Build<Dictionary_Media_PlayParameters>, "<< /PL << /MU [ ] >> /MH << /V 1 /D << /S /T >> >> >>",
       sarn + "Dictionary_Media_Duration::Dictionary_Media_Duration"},
      // A time span without S (a direct one in a member is refused by its loader instead);
      // a time offset without its span.
      {&Build<Dictionary_Timespan>, "<< /V 1 >>", "error 21 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {&Build<Dictionary_MediaOffset>, "<< /S /T /F 1 >>",
       sarn + "Dictionary_MediaOffset::Dictionary_MediaOffset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Once before counting: the first error of a class makes its lasting function name.
    EXPECT_EQ(c.build(c.input), c.expected);
    const std::uint64_t before = Mosk::Memory::GetAllocatedSize();
    EXPECT_EQ(c.build(c.input), c.expected);
    EXPECT_EQ(Mosk::Memory::GetAllocatedSize(), before);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
