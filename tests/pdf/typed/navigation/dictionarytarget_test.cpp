// Targets: P and A as integers or strings (references resolved to tell), nested targets
// built at once when direct and bound lazily when indirect.
#include "pdf/typed/navigation/dictionarytarget.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;

TEST(TargetTest, PageAndAnnotationAsIntegerOrString) {
  const Testing::TableCase cases[] = {
      {"<< /A 0 /P 3 /N (doc2) /R /C >>", "<< /R /C /N (doc2) /P 3 /A 0 >>"},
      {"<< /R /C /P (Chapter1) /A (Attach1) >>", "<< /R /C /P (Chapter1) /A (Attach1) >>"},
      // A referenced integer is bound as the reference.
      {"<< /R /P /A 4 0 R /P 5 0 R >>", "<< /R /P /P 5 0 R /A 4 0 R >>"},
      // Kinds no member takes are carried as read; R is not checked; Type is kept.
      {"<< /R /X /P /Chapter1 /A 6 0 R >>", "<< /R /X /P /Chapter1 /A 6 0 R >>"},
      {"<< /Type /Target /R /P /T << /R /C /N (inner) >> >>",
       "<< /R /P /T << /R /C /N (inner) >> /Type /Target >>"},
      {"<< /T [ 1 2 ] >>", "<< /T [ 1 2 ] >>"},
  };
  Testing::RunTable<Dictionary_Target>(cases, {{4, "2"}, {5, "(Name)"}, {6, "/NotAnAnnotation"}});
}

TEST(TargetTest, MembersAfterReading) {
  Testing::FakeStore store;
  store.Put(4, Parse("2"));
  store.Put(8, Parse("<< /R /P /T 8 0 R >>"));
  const Dictionary_Target target(&store, Parse("<< /P (Chapter1) /A 4 0 R /T << /R /C /T 8 0 R >> >>"));
  EXPECT_TRUE(target.P_Integer.IsNull());
  EXPECT_EQ(target.P_ByteString->Value, "Chapter1");
  EXPECT_TRUE(target.A_String.IsNull());
  EXPECT_EQ(target.A_Integer->Value, 2);
  // The direct nested target is built; the one it names by reference, which names itself,
  // only when followed.
  ASSERT_TRUE(target.T.IsNotNull());
  EXPECT_FALSE(target.T.IsIndirect());
  const SwapablePtr<Dictionary_Target> self = target.T->T;
  EXPECT_TRUE(self.IsIndirect());
  EXPECT_EQ(self->T.GetObjNum(), 8);
  EXPECT_EQ(self->T->R->Value, "P");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
