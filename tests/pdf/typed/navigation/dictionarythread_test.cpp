// URI dictionaries, threads and beads: Type written first, bead rectangles as read, the
// ring of beads loaded lazily and walked once, and the loaders' Type tests.
#include "pdf/typed/navigation/dictionarythread.h"

#include <gtest/gtest.h>

#include "pdf/typed/navigation/dictionarybead.h"
#include "pdf/typed/navigation/dictionaryuri.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;
using Testing::Show;

TEST(ThreadTest, ThreadsAndBeadsWriteTheirTypeFirst) {
  const Testing::TableCase threads[] = {
      {"<< /I << /Title (T) >> /F 4 0 R >>", "<< /Type /Thread /F 4 0 R /I << /Title (T) >> >>"},
      {"<< /Type /Thread /F 5 >>", "<< /Type /Thread /F 5 >>"},
      {"<< /Type /Bead >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_Thread>(threads);
  // R is written even when the input has none, as four zeros. Three numbers give no rectangle at
  // all, while in a list of four the reading stops at the first element that is not a number: [ 10
  // 20 /X 40 ] yields 10 20 0 0, so the 40 is lost too. Corners are not reordered, hence 300 stays
  // before 100.5.
  const Testing::TableCase beads[] = {
      {"<< >>", "<< /Type /Bead /R [ 0 0 0 0 ] >>"},
      {"<< /R [ 0 0 612 792 ] /P 3 0 R /V 5 0 R /N 4 0 R /T 2 0 R >>",
       "<< /Type /Bead /T 2 0 R /N 4 0 R /V 5 0 R /P 3 0 R /R [ 0 0 612 792 ] >>"},
      {"<< /R [ 300 400 100.5 200 ] >>", "<< /Type /Bead /R [ 300 400 100.5 200 ] >>"},
      {"<< /R [ 10 20 30 ] >>", "<< /Type /Bead /R [ 0 0 0 0 ] >>"},
      {"<< /R [ 10 20 /X 40 ] >>", "<< /Type /Bead /R [ 10 20 0 0 ] >>"},
      {"<< /Type /Thread >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
  };
  Testing::RunTable<Dictionary_Bead>(beads);
}

TEST(ThreadTest, UriBase) {
  const Testing::TableCase cases[] = {
      {"<< /Base (http://example.org/) >>", "<< /Base (http://example.org/) >>"},
      {"<< /Base /Name /Extra 1 >>", "<< /Base /Name /Extra 1 >>"},
  };
  Testing::RunTable<Dictionary_URI>(cases);
  Testing::FakeStore store;
  // The member stays null for a name, so the /Base /Name written back above comes from the carried
  // source value, not from Base.
  EXPECT_TRUE(Dictionary_URI(&store, Parse("<< /Base /Name >>")).Base.IsNull());
}

TEST(ThreadTest, LoadersTestTypeOfDirectValuesAndCheckedReferences) {
  Testing::FakeStore store;
  store.Put(7, Parse("<< /Type /Bead >>"));
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Thread>(&store, Parse("<< /Type /Bead >>")).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Thread>(&store, store.Ref(7), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Bead>(&store, store.Ref(7), true).IsNotNull());
  // Without the checking argument the reference is bound unread, so the handle is not null
  // although object 7 is a bead; the mismatch throws only when a member is first reached through
  // it.
  SwapablePtr<Dictionary_Thread> lazy = GetSwapablePtr<Dictionary_Thread>(&store, store.Ref(7));
  ASSERT_TRUE(lazy.IsNotNull());
  EXPECT_EQ(Testing::CodeOf([&] { (void)lazy->F; }), ERR_PDF_SYNTAX);
}

// A thread of three beads in a ring: 2 -> 3 -> 4 -> 2.
void PutRing(Testing::FakeStore& store) {
  store.Put(1, Parse("<< /Type /Thread /F 2 0 R >>"));
  store.Put(2, Parse("<< /Type /Bead /T 1 0 R /N 3 0 R /V 4 0 R /R [ 0 0 10 10 ] >>"));
  store.Put(3, Parse("<< /Type /Bead /N 4 0 R /V 2 0 R /R [ 0 10 10 20 ] >>"));
  store.Put(4, Parse("<< /Type /Bead /N 2 0 R /V 3 0 R /R [ 0 20 10 30 ] >>"));
}

TEST(ThreadTest, ARingOfBeadsLoadsBeadByBeadAndIsWalkedOnce) {
  Testing::FakeStore store;
  PutRing(store);
  SwapablePtr<Dictionary_Thread> thread = GetSwapablePtr<Dictionary_Thread>(&store, store.Ref(1));
  EXPECT_EQ(Show(thread->SaveSerialize()), "<< /Type /Thread /F 2 0 R >>");
  // Only the thread itself has been loaded: F is written from its object number, without reading
  // bead 2.
  EXPECT_EQ(store.loads, 1);
  const auto beads = thread->GetBeads();
  ASSERT_EQ(beads.size(), 3u);
  EXPECT_EQ(beads[0].GetObjNum(), 2);
  EXPECT_EQ(beads[1].GetObjNum(), 3);
  EXPECT_EQ(beads[2].GetObjNum(), 4);
  EXPECT_EQ(beads[2]->R[1], 20);
  // One thread plus three beads: coming back from bead 4 to bead 2 costs no second load.
  EXPECT_EQ(store.loads, 4);
  // Written back with references only.
  EXPECT_EQ(Show(beads[0]->SaveSerialize()), "<< /Type /Bead /T 1 0 R /N 3 0 R /V 4 0 R /R [ 0 0 10 10 ] >>");

  // A ring that leads back to a bead other than the first still ends, as does a chain
  // that stops.
  for (const char* last : {"<< /Type /Bead /N 3 0 R >>", "<< /Type /Bead >>"}) {
    Testing::FakeStore broken;
    PutRing(broken);
    // Object 4 is replaced before anything is loaded. With 4 -> 3 the walk goes 2, 3, 4 and meets
    // 3 again; a walk that compared only with the first bead would circle 3, 4 forever.
    broken.Put(4, Parse(last));
    EXPECT_EQ(GetSwapablePtr<Dictionary_Thread>(&broken, broken.Ref(1))->GetBeads().size(), 3u) << last;
  }
  // A thread without F gives an empty list rather than an error.
  EXPECT_TRUE(Dictionary_Thread(&store, Parse("<< >>")).GetBeads().empty());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
