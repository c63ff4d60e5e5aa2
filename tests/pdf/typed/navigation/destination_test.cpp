// Explicit destinations and destination dictionaries: read from their PDF text and
// written back, or refused with their error.
#include <gtest/gtest.h>

#include <cmath>

#include "pdf/typed/loaders.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/navigation/dictionarydestination.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::Show;
using Testing::TableCase;

constexpr const char* kMalformed = "error 20 Velmora::Mosk::Sarn::Destination::Destination";

TEST(DestinationTest, ArraysReadAndWriteBackNormalisedOrFail) {
  const TableCase cases[] = {
      // Missing operands come back as null, integers as reals, a zoom of 0 as null.
      {"[ 3 0 R /XYZ ]", "[ 3 0 R /XYZ null null null ]"},
      {"[ 3 0 R /XYZ 0 792 0 ]", "[ 3 0 R /XYZ 0 792 null ]"},
      {"[ 3 0 R /XYZ 72.5 -10.25 1.5 ]", "[ 3 0 R /XYZ 72.5 -10.25 1.5 ]"},
      {"[ 3 0 R /XYZ null 700 ]", "[ 3 0 R /XYZ null 700 null ]"},
      {"[ 3 0 R /FitH ]", "[ 3 0 R /FitH null ]"},
      {"[ 3 0 R /FitBH 12 ]", "[ 3 0 R /FitBH 12 ]"},
      {"[ 3 0 R /FitV null ]", "[ 3 0 R /FitV null ]"},
      {"[ 3 0 R /FitBV 5 ]", "[ 3 0 R /FitBV 5 ]"},
      {"[ 3 0 R /FitB ]", "[ 3 0 R /FitB ]"},
      {"[ 3 0 R /FitR 1 2 3 4 ]", "[ 3 0 R /FitR 1 2 3 4 ]"},
      {"[ 3 0 R /FitR null null null null ]", "[ 3 0 R /FitR 0 0 0 0 ]"},
      // A page given as an integer or null is kept as written.
      {"[ 5 /Fit ]", "[ 5 /Fit ]"},
      {"[ 0 /Fit ]", "[ 0 /Fit ]"},
      {"[ -1 /Fit ]", "[ -1 /Fit ]"},
      {"[ null /Fit ]", "[ null /Fit ]"},
      // A direct page dictionary is a page; another dictionary is no page number.
      {"[ << /Type /Page >> /Fit ]", "[ << /Type /Page >> /Fit ]"},
      {"[ << /Type /Pages >> /Fit ]", "error 20 Velmora::Mosk::Sarn::GetInteger"},
      {"[ (x) /Fit ]", "error 20 Velmora::Mosk::Sarn::GetInteger"},
      // Wrong lengths, names and operands.
      {"[ 3 0 R /Fit 0 ]", kMalformed},
      {"[ 3 0 R /FitB 1 ]", kMalformed},
      {"[ 3 0 R /FitR 0 0 612 ]", kMalformed},
      {"[ 3 0 R /FitR 0 0 612 792 1 ]", kMalformed},
      {"[ 3 0 R /XYZ 1 2 3 4 ]", kMalformed},
      {"[ 3 0 R /FitH 1 2 ]", kMalformed},
      {"[ 3 0 R /fit ]", kMalformed},
      {"[ 3 0 R (Fit) ]", kMalformed},
      {"[ 3 0 R /FitH 4 0 R ]", kMalformed},
      {"[ 3 0 R /XYZ 1 (2) ]", kMalformed},
      {"[ 3 0 R ]", kMalformed},
      {"[ ]", kMalformed},
      {"<< /D [ 3 0 R /Fit ] >>", kMalformed},
  };
  RunTable<Destination>(cases);
}

TEST(DestinationTest, MembersHoldThePageTheFitAndTheOperands) {
  FakeStore store;
  Destination xyz(&store, Parse("[ 3 0 R /XYZ null 792 ]"));
  EXPECT_TRUE(xyz.Page.IsNotNull());
  EXPECT_FALSE(xyz.Page.IsLoaded());
  EXPECT_EQ(xyz.Page.GetObjNum(), 3);
  EXPECT_EQ(xyz.Fit, Destination::kXYZ);
  EXPECT_TRUE(std::isnan(xyz.Left));
  EXPECT_EQ(xyz.Top, 792);
  EXPECT_EQ(xyz.Zoom, 0);
  Destination numbered(&store, Parse("[ 4 /FitR 1 2 3 4 ]"));
  EXPECT_TRUE(numbered.Page.IsNull());
  EXPECT_EQ(numbered.PageNumber, 4);
  EXPECT_FALSE(numbered.PageIsNull);
  EXPECT_EQ(numbered.Fit, Destination::kFitR);
  EXPECT_EQ(numbered.Left, 1);
  EXPECT_EQ(numbered.Bottom, 2);
  EXPECT_EQ(numbered.Right, 3);
  EXPECT_EQ(numbered.Top, 4);
  EXPECT_TRUE(Destination(&store, Parse("[ null /Fit ]")).PageIsNull);

  // New destinations: the defaults, then a page and a fit set by the caller.
  Destination made;
  EXPECT_EQ(Show(made.SaveSerialize()), "[ 0 /XYZ null null null ]");
  made.Page = GetSwapablePtr<Dictionary_Page>(&store, store.Ref(7));
  made.Fit = Destination::kFit;
  EXPECT_EQ(Show(made.SaveSerialize()), "[ 7 0 R /Fit ]");
  made.Fit = 9;
  EXPECT_EQ(Show(made.SaveSerialize()), "[ 7 0 R ]");

  EXPECT_EQ(Testing::FunctionOf([&] { Destination(&store, COS::ObjectPtr()); }),
            "Velmora::Mosk::Sarn::CommonProperties::CommonProperties");
}

TEST(DestinationTest, TheLoaderTakesArraysOnlyAndChecksReferencesWhenAsked) {
  FakeStore store;
  store.Put(5, Parse("<< /D [ 3 0 R /Fit ] >>"));
  store.Put(6, Parse("[ 3 0 R /Fit ]"));
  for (const char* other : {"/Chapter1", "(Chapter1)", "<< /D [ 3 0 R /Fit ] >>", "5", "null"})
    EXPECT_TRUE(GetSwapablePtr<Destination>(&store, Parse(other), true).IsNull()) << other;
  EXPECT_TRUE(GetSwapablePtr<Destination>(&store, store.Ref(5), true).IsNull());
  EXPECT_FALSE(GetSwapablePtr<Destination>(&store, store.Ref(6), true).IsNull());
  // Unchecked, the reference to a dictionary is bound and fails at first use.
  SwapablePtr<Destination> unchecked = GetSwapablePtr<Destination>(&store, store.Ref(5));
  ASSERT_FALSE(unchecked.IsNull());
  EXPECT_EQ(Testing::FunctionOf([&] { (void)unchecked->Fit; }), "Velmora::Mosk::Sarn::Destination::Destination");
  // A direct array that does not parse passes its error to the holder.
  EXPECT_EQ(Testing::FunctionOf([&] { GetSwapablePtr<Destination>(&store, Parse("[ 3 0 R /Fit 1 ]"), true); }),
            "Velmora::Mosk::Sarn::Destination::Destination");
}

TEST(DestinationDictionaryTest, DictionariesReadAndWriteBack) {
  const TableCase cases[] = {
      {"<< /D [ 3 0 R /XYZ 0 0 0 ] >>", "<< /D [ 3 0 R /XYZ 0 0 null ] >>"},
      {"<< /D 6 0 R /Zz 1 >>", "<< /D 6 0 R /Zz 1 >>"},
      // A D of a kind no member takes is kept as read.
      {"<< /D /Chapter1 >>", "<< /D /Chapter1 >>"},
      {"<< >>", "<< >>"},
      {"<< /D [ 3 0 R /XYZ 1 2 3 4 ] >>", kMalformed},
      {"[ 3 0 R /Fit ]", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  RunTable<Dictionary_Destination>(cases, {{6, "[ 3 0 R /Fit ]"}});
  FakeStore store;
  Dictionary_Destination named(&store, Parse("<< /D /Chapter1 >>"));
  EXPECT_TRUE(named.D.IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
