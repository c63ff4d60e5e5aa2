// Additional actions: the triggers of every holder in one class, written in a fixed order,
// and values that are not actions carried as read.
#include "pdf/typed/navigation/dictionaryadditionalactions.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

TEST(AdditionalActionsTest, TriggersOfEveryHolderAreWrittenInTableOrder) {
  const Testing::TableCase cases[] = {
      {"<< /Bl 4 0 R >>", "<< /Bl 4 0 R >>"},
      // Catalog, annotation and field triggers read in any order come out in table order.
      {"<< /WC 4 0 R /E 5 0 R /K 6 0 R >>", "<< /E 5 0 R /K 6 0 R /WC 4 0 R >>"},
      {"<< /DP 4 0 R /V 4 0 R /C 4 0 R /O 4 0 R /PI 4 0 R /X 4 0 R >>",
       "<< /X 4 0 R /PI 4 0 R /O 4 0 R /C 4 0 R /V 4 0 R /DP 4 0 R >>"},
      // A direct action without Type is built and written by its own class.
      {"<< /U << /S /JavaScript /JS (x) >> >>", "<< /U << /Type /Action /S /JavaScript /JS (x) >> >>"},
      // Values that are not actions are carried at their place; private keys follow.
      {"<< /Zz 1 /D << /Type /Foo >> /E /Name /Fo 7 >>", "<< /E /Name /D << /Type /Foo >> /Fo 7 /Zz 1 >>"},
      {"<< >>", "<< >>"},
  };
  Testing::RunTable<Dictionary_AdditionalActions>(cases, {{4, "<< /S /Named /N /NextPage >>"}});
}

TEST(AdditionalActionsTest, ActionsAreHeldPerTrigger) {
  Testing::FakeStore store;
  store.Put(4, Testing::Parse("<< /S /Named /N /NextPage >>"));
  Dictionary_AdditionalActions actions(&store, Testing::Parse("<< /C 4 0 R /Fo << /S /Named >> /X 5 >>"));
  EXPECT_TRUE(actions.C.IsIndirect());
  EXPECT_EQ(actions.C.GetObjNum(), 4);
  EXPECT_TRUE(actions.Fo.IsNotNull());
  EXPECT_FALSE(actions.Fo.IsIndirect());
  EXPECT_TRUE(actions.X.IsNull());
  EXPECT_EQ(store.loads, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
