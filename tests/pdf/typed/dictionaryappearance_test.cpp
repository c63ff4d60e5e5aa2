// Appearance dictionaries and widget appearance characteristics, read from their PDF text
// and written back.
#include "pdf/typed/dictionaryappearance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::MakeStream;

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::Show;
using Testing::TableCase;

// A store with a form (12), an image (13), a stream with neither /Type nor /Subtype (14)
// and a state dictionary (15).
void PutAppearances(FakeStore& store) {
  store.Put(12, MakeStream("<< /Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] >>", "q Q"));
  store.Put(13, MakeStream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 >>", "x"));
  store.Put(14, MakeStream("<< /BBox [ 0 0 1 1 ] >>", ""));
  store.Put(15, Parse("<< /Off 14 0 R /Yes 12 0 R >>"));
}

TEST(AppearanceTest, EachKeyIsAFormOrAStateMap) {
  FakeStore store;
  PutAppearances(store);
  struct Case {
    const char* input;
    bool normalForm, normalStates;
    const char* written;
  };
  const Case cases[] = {
      {"<< /N 12 0 R >>", true, false, "<< /N 12 0 R >>"},
      {"<< /N 14 0 R >>", true, false, "<< /N 14 0 R >>"},
      {"<< /N 15 0 R >>", false, true, "<< /N 15 0 R >>"},
      // An image is no appearance; a value of neither shape is kept as read.
      {"<< /N 13 0 R >>", false, false, "<< /N 13 0 R >>"},
      {"<< /N << /Yes 12 0 R /Off null >> /D /Off /Zz 1 >>", false, true,
       "<< /N << /Yes 12 0 R >> /D /Off /Zz 1 >>"},
      // Every state is kept, also one whose value is no form: the empty dictionary some
      // writers give a check box's on state, or a value of another kind.
      {"<< /N << /Yes << >> /Off 12 0 R >> >>", false, true, "<< /N << /Off 12 0 R /Yes << >> >> >>"},
      {"<< /N << /Yes 7 /Off << /BBox [ 0 0 1 1 ] >> >> /D << /A [ 1 ] >> >>", false, true,
       "<< /N << /Off << /BBox [ 0 0 1 1 ] >> /Yes 7 >> /D << /A [ 1 ] >> >>"},
      {"<< /D << /On 12 0 R >> /R 12 0 R /N 12 0 R >>", true, false,
       "<< /N 12 0 R /R 12 0 R /D << /On 12 0 R >> >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Dictionary_Appearance appearance(&store, Parse(c.input));
    EXPECT_EQ(appearance.N_Form.IsNotNull(), c.normalForm);
    EXPECT_EQ(appearance.N_States.IsNotNull(), c.normalStates);
    EXPECT_EQ(Show(appearance.SaveSerialize()), c.written);
  }
}

TEST(AppearanceTest, NewDictionariesAndHoldersThatSetBothShapes) {
  FakeStore store;
  PutAppearances(store);
  Dictionary_Appearance made;
  EXPECT_EQ(Show(made.SaveSerialize()), "<< >>");
  Dictionary_Appearance read(&store, Parse("<< /N 12 0 R /D 15 0 R >>"));
  ASSERT_TRUE(read.D_States.IsNotNull());
  EXPECT_EQ(read.D_States->size(), 2u);
  EXPECT_FALSE(read.D_States->at("Yes").IsLoaded());
  made.N_Form = read.N_Form;
  made.N_States = read.D_States;
  EXPECT_EQ(Show(made.SaveSerialize()), "<< /N 15 0 R >>");
}

TEST(AppearanceCharacteristicsTest, RotationPositionAndColoursAreNormalised) {
  const TableCase cases[] = {
      // Rotation: quarter turns, reduced into one turn.
      {"<< /R 90 >>", "<< /R 90 >>"},
      {"<< /R 450 >>", "<< /R 90 >>"},
      {"<< /R -90 >>", "<< /R 270 >>"},
      {"<< /R 630 >>", "<< /R 270 >>"},
      {"<< /R 180.7 >>", "<< /R 180 >>"},
      {"<< /R 45 >>", "<< >>"},
      {"<< /R 0 >>", "<< >>"},
      {"<< /R 360 >>", "<< >>"},
      {"<< /R /Ninety >>", "<< >>"},
      // 9223372036854775807 = 360 * 25620477880152158 + 7: not a quarter turn, and answered
      // at once.
      {"<< /R 9223372036854775807 >>", "<< >>"},
      {"<< /R 9223372036854775800 >>", "<< >>"},
      {"<< /R -9223372036854775808 >>", "<< >>"},
      {"<< /R 9223372036854775530 >>", "<< /R 90 >>"},
      // Colours: gray, RGB or CMYK, each component in 0 to 1.
      {"<< /BC [ 1 0 0 ] /BG [ 0.75 ] >>", "<< /BC [ 1 0 0 ] /BG [ 0.75 ] >>"},
      {"<< /BC [ 0 0 0 1 ] >>", "<< /BC [ 0 0 0 1 ] >>"},
      {"<< /BC [ 0.5 0.5 ] >>", "<< >>"},
      {"<< /BC [ 1.5 ] >>", "<< >>"},
      {"<< /BG [ -0.1 0 0 ] >>", "<< >>"},
      {"<< /BG [ ] >>", "<< >>"},
      {"<< /BC [ 0.5 /X 0.2 ] >>", "<< >>"},
      {"<< /BC (red) >>", "<< >>"},
      // Caption position 1 to 6.
      {"<< /TP 3 >>", "<< /TP 3 >>"},
      {"<< /TP 7 >>", "<< >>"},
      {"<< /TP -1 >>", "<< >>"},
      {"<< /TP 0 >>", "<< >>"},
      // Captions and icons; keys in order, unknown keys after them.
      {"<< /Zz 1 /TP 1 /I 20 0 R /CA (OK) /R 270 >>", "<< /R 270 /CA (OK) /I 20 0 R /TP 1 /Zz 1 >>"},
      {"<< /CA /OK /RC (Over) /AC <FEFF00E9> >>", "<< /CA /OK /RC (Over) /AC (\xE9) >>"},
      {"<< /IF << /SW /N >> >>", "<< /IF << /SW /N >> >>"},
      {"5", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  RunTable<Dictionary_AppearanceCharacteristics>(cases);
}

TEST(AppearanceCharacteristicsTest, NewDictionariesAndLazyIcons) {
  Dictionary_AppearanceCharacteristics made;
  EXPECT_EQ(Show(made.SaveSerialize()), "<< >>");
  made.R = 2;
  made.BG = {0.5, 0.5, 0.5};
  EXPECT_EQ(Show(made.SaveSerialize()), "<< /R 180 /BG [ 0.5 0.5 0.5 ] >>");

  FakeStore store;
  Dictionary_AppearanceCharacteristics read(&store, Parse("<< /I 20 0 R /BC [ 0 1 0 ] >>"));
  EXPECT_TRUE(read.I.IsNotNull());
  EXPECT_FALSE(read.I.IsLoaded());
  EXPECT_EQ(store.loads, 0);
  EXPECT_EQ(read.BC.size(), 3u);
  EXPECT_EQ(Dictionary_AppearanceCharacteristics::QuarterTurns(std::numeric_limits<std::int64_t>::max()), 0);
  EXPECT_EQ(Dictionary_AppearanceCharacteristics::QuarterTurns(std::numeric_limits<std::int64_t>::min()), 0);
  EXPECT_EQ(Dictionary_AppearanceCharacteristics::QuarterTurns(-270), 1);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
