// Movies, movie activations and sounds: the poster as a flag or an image, the keys that
// are only carried, and the sound's Type.
#include "pdf/typed/navigation/dictionarymovie.h"

#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionarymovieactivation.h"
#include "pdf/typed/navigation/streamsound.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::MakeStream;

using Testing::Parse;
using Testing::Show;

TEST(MovieTest, PosterIsAFlagOrAnImage) {
  const Testing::TableCase cases[] = {
      {"<< /Poster true /Aspect [ 320 240 ] /Rotate 90 /F (m.mov) >>",
       "<< /F (m.mov) /Rotate 90 /Poster true /Aspect [ 320 240 ] >>"},
      {"<< /Poster 4 0 R >>", "<< /Poster 4 0 R >>"},
      {"<< /Poster 5 0 R /Type /Movie >>", "<< /Poster 5 0 R /Type /Movie >>"},
  };
  // Object 4 is not supplied and object 5 is no image, yet both references are written back as
  // read. /Type is carried after the known keys and is not checked.
  Testing::RunTable<Dictionary_Movie>(cases, {{5, "<< /Type /XObject >>"}});
  Testing::FakeStore store;
  store.Put(4, MakeStream("<< /Type /XObject /Subtype /Image >>", ""));
  // This object has the image subtype but is a plain dictionary, not a stream, so it must fill
  // neither poster member below.
  store.Put(5, Parse("<< /Subtype /Image >>"));
  const Dictionary_Movie image(&store, Parse("<< /Poster 4 0 R >>"));
  EXPECT_TRUE(image.Poster_Stream.IsIndirect());
  EXPECT_TRUE(image.Poster_Boolean.IsNull());
  const Dictionary_Movie neither(&store, Parse("<< /Poster 5 0 R >>"));
  EXPECT_TRUE(neither.Poster_Stream.IsNull() && neither.Poster_Boolean.IsNull());
  const Dictionary_Movie flag(&store, Parse("<< /Poster true >>"));
  EXPECT_TRUE(flag.Poster_Stream.IsNull());
  EXPECT_TRUE(flag.Poster_Boolean->Value);
}

TEST(MovieTest, ActivationsAndTheirLoader) {
  const Testing::TableCase cases[] = {
      {"<< /Start 10 /Duration 20 /FWScale [ 1 2 ] /Rate 2 >>",
       "<< /Rate 2 /Start 10 /Duration 20 /FWScale [ 1 2 ] >>"},
      {"<< /Synchronous true /Mode /Palindrome /ShowControls false /Volume 0.5 /Rate -1 >>",
       "<< /Rate -1 /Volume 0.5 /ShowControls false /Mode /Palindrome /Synchronous true >>"},
  };
  // Members are put in key order and their values kept as given, including the negative rate;
  // nothing is added for keys that are absent.
  Testing::RunTable<Dictionary_MovieActivation>(cases);
  Testing::FakeStore store;
  store.Put(4, Parse("7"));
  store.Put(5, Parse("<< /Rate 2 >>"));
  // The activation's loader looks before it binds; the movie's binds unread.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_MovieActivation>(&store, store.Ref(4)).IsNull());
  // Having looked at object 5 and found a dictionary, the loader still binds by reference and does
  // not copy it inline.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_MovieActivation>(&store, store.Ref(5)).IsIndirect());
  // Object 4 is the number 7, yet the movie pointer is not null. The mistake shows at the first
  // access, when DictionaryBase refuses the number, so a null test does not protect users of this
  // loader.
  SwapablePtr<Dictionary_Movie> movie = GetSwapablePtr<Dictionary_Movie>(&store, store.Ref(4));
  ASSERT_TRUE(movie.IsIndirect());
  EXPECT_EQ(Testing::FunctionOf([&] { movie->SaveSerialize(); }),
            "Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase");
}

TEST(MovieTest, SoundsAreWrittenWithTheirTypeAndData) {
  Testing::FakeStore store;
  const Stream_Sound sound(
      &store, MakeStream("<< /CO /Mp3 /E /Signed /B 16 /C 2 /R 44100 /CP 5 /Length 4 >>", "PCM!"));
  // /Length is left out of the written dictionary and /Type /Sound is added, while the four data
  // bytes come back unchanged.
  EXPECT_EQ(Show(sound.SaveSerialize()),
            "stream<< /Type /Sound /R 44100 /C 2 /B 16 /E /Signed /CO /Mp3 /CP 5 >>(PCM!)");
  EXPECT_EQ(sound.Data, "PCM!");
  EXPECT_EQ(sound.C->Value, 2);
  // Constructor and loader treat the same wrong type differently: the constructor throws, and the
  // loader, two lines on, gives null.
  EXPECT_EQ(Testing::FunctionOf([&] { Stream_Sound(&store, MakeStream("<< /Type /XObject >>", "")); }),
            "Velmora::Mosk::Sarn::CheckDictionaryNameValue");
  EXPECT_TRUE(GetSwapablePtr<Stream_Sound>(&store, MakeStream("<< /Type /XObject >>", "")).IsNull());
  // A missing /Type is accepted, so the loader refuses a type that contradicts the sound but not
  // one that is left out.
  EXPECT_FALSE(GetSwapablePtr<Stream_Sound>(&store, MakeStream("<< /R 8000 >>", "")).IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
