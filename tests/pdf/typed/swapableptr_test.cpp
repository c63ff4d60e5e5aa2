// Handles, pins and the object-table reference: sharing, loading, stamps, casts, backup.
#include "pdf/typed/swapableptr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pdf/typed/autolockptr.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/objrepptr.h"
#include "pdf/typed/stream.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testtypes.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Memory::AutoLockPtr;
using Memory::ObjRepPtr;
using Testing::Dictionary_TestNode;
using Testing::Dictionary_TestPage;
using Testing::FakeStore;

// Builds a new /Page dictionary on every call, so two stores or two objects do not share one
// value.
COS::ObjectPtr PageValue(int rotate = 0) {
  COS::ObjectPtr page = COS::Object::NewDictionary();
  page->GetDictionary().Set("Type", COS::Object::NewName("Page"));
  page->GetDictionary().Set("Rotate", COS::Object::NewInteger(rotate));
  return page;
}

using QuarlinTest::CodeOf;

TEST(SwapablePtrTest, CopiesShareOneRepresentationAndTheLastDeletesTheDirectObject) {
  // Counts are compared with this starting value, so pages alive elsewhere in the process do not
  // disturb the test.
  const int before = Dictionary_TestPage::live;
  {
    SwapablePtr<Dictionary_TestPage> a(new Dictionary_TestPage);
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_FALSE(a.IsIndirect());
    {
      // The inner scope ends b's life early: its destructor has to take the count from 2 back to 1
      // without deleting the page that a still holds.
      SwapablePtr<Dictionary_TestPage> b(a);
      EXPECT_EQ(a.GetRep(), b.GetRep());
      EXPECT_EQ(a.GetRefCount(), 2);
    }
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(Dictionary_TestPage::live, before + 1);

    SwapablePtr<Dictionary_TestPage> c(a);
    c = a;  // the representation already held: nothing changes
    EXPECT_EQ(a.GetRefCount(), 2);
    // Self-assignment must not release the representation before taking it again, or a sole holder
    // would delete its own object.
    c = c;
    EXPECT_EQ(a.GetRefCount(), 2);
    c = nullptr;
    EXPECT_TRUE(c.IsNull());
    EXPECT_TRUE(c == nullptr);
    EXPECT_EQ(a.GetRefCount(), 1);
  }
  EXPECT_EQ(Dictionary_TestPage::live, before);
}

TEST(SwapablePtrTest, IndirectHandleIsStampedAndLoadsOnceOnFirstAccess) {
  FakeStore store;
  store.Put(12, PageValue(90));
  // Creating the handle takes the next value of the store's use counter as its stamp, hence
  // counter + 1 below. No load happens yet.
  const std::uint64_t counter = store.GetUseCounter();
  SwapablePtr<Dictionary_TestPage> page(&store, 12, 0);
  EXPECT_TRUE(page.IsIndirect());
  EXPECT_EQ(page.GetObjNum(), 12);
  EXPECT_EQ(page.GetGenNum(), 0);
  EXPECT_EQ(page.GetRep()->useStamp, counter + 1);
  EXPECT_FALSE(page.IsNull());
  EXPECT_FALSE(page.IsLoaded());

  EXPECT_EQ(page->Rotate, 90);
  EXPECT_EQ(store.loads, 1);
  // The second access finds the object loaded, so loads stays at 1, but it still moves the stamp
  // on by one. The stamp therefore tells how recently the object was used.
  const std::uint64_t stamp = page.GetRep()->useStamp;
  EXPECT_EQ(page->Rotate, 90);
  EXPECT_EQ(store.loads, 1);
  EXPECT_EQ(page.GetRep()->useStamp, stamp + 1);
  page.GetRep()->Unload();
}

// A stream's decoded data is moved into the typed object only out of a value read for the
// load alone; a value the store still holds (as a cache would) is copied and keeps its bytes.
TEST(SwapablePtrTest, StreamDataIsMovedOnlyOutOfAValueNothingElseHolds) {
  // While kept is set, this store hands out that one value and holds on to it, as a cache would.
  // With kept empty it falls back to the base class.
  struct KeepingStore : FakeStore {
    COS::ObjectPtr kept;
    COS::ObjectPtr LoadCOSObject(std::int64_t objNum, std::uint16_t genNum, bool fromSwapStore) override {
      if (!kept) return FakeStore::LoadCOSObject(objNum, genNum, fromSwapStore);
      // The base method is not reached on this path, so the load has to be counted here to keep
      // the total at the end right.
      ++loads;
      return kept;
    }
  };
  const std::string bytes(5000, 'q');
  KeepingStore store;
  store.Put(7, COS::Object::NewStream(Mosk::String(bytes)));
  store.kept = COS::Object::NewStream(Mosk::String(bytes));
  SwapablePtr<Stream> shared(&store, 7, 0);
  EXPECT_EQ(std::string(shared->Data.data(), shared->Data.size()), bytes);
  // Had the bytes been moved out, the kept stream would now be short or empty.
  EXPECT_EQ(store.kept->GetStreamData().size(), bytes.size());
  shared.GetRep()->Unload();

  store.kept = nullptr;
  // The handle may come before the object is put into the store, since nothing is looked up until
  // the first access.
  SwapablePtr<Stream> fresh(&store, 8, 0);
  store.Put(8, COS::Object::NewStream(Mosk::String(bytes)));
  EXPECT_EQ(std::string(fresh->Data.data(), fresh->Data.size()), bytes);
  fresh.GetRep()->Unload();
  // Loaded again, the object reads the file's bytes once more.
  EXPECT_EQ(std::string(fresh->Data.data(), fresh->Data.size()), bytes);
  // One load for the kept value and two for object 8, before and after its unload.
  EXPECT_EQ(store.loads, 3);
  fresh.GetRep()->Unload();
}

TEST(SwapablePtrTest, ErrorsOfTheHandleOperations) {
  FakeStore store;
  SwapablePtr<Dictionary_TestPage> empty;
  SwapablePtr<Dictionary_TestPage> direct(new Dictionary_TestPage);
  struct Case {
    const char* what;
    std::function<void()> run;
    std::int32_t code;
  };
  // Object number 0 and generation 65535 are refused when the handle is made. A number that merely
  // has no object, such as 77, is accepted, and the error comes with the first access.
  const std::vector<Case> cases = {
      {"null store", [&] { SwapablePtr<Dictionary_TestPage>(nullptr, 1, 0); }, ERR_WRONG_PARAM},
      {"object 0", [&] { SwapablePtr<Dictionary_TestPage>(&store, 0, 0); }, ERR_WRONG_PARAM},
      {"generation 65535", [&] { SwapablePtr<Dictionary_TestPage>(&store, 3, 65535); }, ERR_WRONG_PARAM},
      {"GetObjNum on empty", [&] { (void)empty.GetObjNum(); }, ERR_MM_GENERAL_FAILURE},
      {"GetGenNum on empty", [&] { (void)empty.GetGenNum(); }, ERR_MM_GENERAL_FAILURE},
      {"IsIndirect on empty", [&] { (void)empty.IsIndirect(); }, ERR_MM_GENERAL_FAILURE},
      {"access on empty", [&] { (void)empty->Rotate; }, ERR_MM_GENERAL_FAILURE},
      {"LoadObject on direct", [&] { direct.LoadObject(&CreateObject<Dictionary_TestPage>); },
       ERR_MM_INCONSISTENCY},
      {"LoadObject on empty", [&] { empty.LoadObject(&CreateObject<Dictionary_TestPage>); },
       ERR_MM_INCONSISTENCY},
      {"OnSetNew on direct", [&] { direct.OnSetNew(); }, ERR_MM_INCONSISTENCY},
      {"missing object", [&] { (void)SwapablePtr<Dictionary_TestPage>(&store, 77, 0)->Rotate; },
       ERR_PDF_STRUCTURE},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.run), c.code) << c.what;

  try {
    (void)empty->Rotate;
  } catch (const Error& e) {
    // The function name is compared letter for letter, including the word "class" and the space in
    // "operator ->". That this access throws is established by the "access on empty" row.
    EXPECT_STREQ(e.GetFunction(),
                 "Velmora::Mosk::Sarn::Memory::SwapablePtr<class "
                 "Velmora::Mosk::Sarn::Testing::Dictionary_TestPage>::operator ->");
  }
}

TEST(SwapablePtrTest, ReleasingARepresentationWhoseCountIsZeroIsAnInconsistency) {
  SwapablePtr<Dictionary_TestPage> a(new Dictionary_TestPage);
  // Forces a count that contradicts the living handle, to reach the check in ReleaseRef. The error
  // must leave the handle filled.
  a.GetRep()->refCount = 0;
  EXPECT_EQ(CodeOf([&] { a.ReleaseRef(); }), ERR_INCONSISTENCY);
  EXPECT_FALSE(a.IsNull());
  // Restores the true count, so that the handle's destructor can release the page in the normal
  // way.
  a.GetRep()->refCount = 1;
}

TEST(SwapablePtrTest, AccessToAnObjectOfAnotherClassThrowsBadCastAndEmptiesOnlyThatHandle) {
  FakeStore store;
  store.Put(5, PageValue());
  SwapablePtr<Dictionary_TestPage> page(&store, 5, 0);
  ASSERT_EQ(page->Rotate, 0);
  // Cast shares the representation without checking the class, and the count rises to 2. The check
  // happens at the access through node.
  SwapablePtr<Dictionary_TestNode> node = page.Cast<Dictionary_TestNode>();
  EXPECT_EQ(page.GetRefCount(), 2);
  try {
    (void)node->Count;
    ADD_FAILURE() << "no bad cast";
  } catch (const std::bad_cast& e) {
    EXPECT_STREQ(e.what(), "bad cast");
  }
  EXPECT_TRUE(node.IsNull());
  // Once emptied, the handle behaves like one that never held anything: a general failure, not a
  // second bad cast.
  EXPECT_EQ(CodeOf([&] { (void)node->Count; }), ERR_MM_GENERAL_FAILURE);
  EXPECT_EQ(page->Rotate, 0);
  page.GetRep()->Unload();
}

TEST(SwapablePtrTest, MakeWritableBacksUpLoadsAndMarksOnce) {
  FakeStore store;
  store.Put(7, PageValue(180));
  SwapablePtr<Dictionary_TestPage> direct(new Dictionary_TestPage);
  // A direct object belongs to no store, so there is nothing to back up and the call simply
  // returns.
  direct.MakeWritable();
  EXPECT_TRUE(store.backups.empty());

  SwapablePtr<Dictionary_TestPage> page = store.Get<Dictionary_TestPage>(7);
  page.MakeWritable();
  ASSERT_EQ(store.backups.size(), 1u);
  EXPECT_EQ(store.backups[0].first, 7);
  EXPECT_EQ(store.backups[0].second, BackupAction::Modified);
  EXPECT_TRUE(page.IsLoaded());
  EXPECT_TRUE(page.GetRep()->modified);
  // A repeated call is reported to the store again, giving two backup entries, but the object is
  // already loaded and is not read a second time.
  page.MakeWritable();
  EXPECT_EQ(store.backups.size(), 2u);
  EXPECT_EQ(store.loads, 1);

  // A modified object swapped out comes back from the swap area with its changes.
  page->Rotate = 270;
  store.SwapOut(7);
  EXPECT_FALSE(page.IsLoaded());
  EXPECT_EQ(page->Rotate, 270);
  page.GetRep()->Unload();
}

TEST(AutoLockPtrTest, PinsCountOnIndirectObjectsOnly) {
  FakeStore store;
  SwapablePtr<Dictionary_TestPage> direct(new Dictionary_TestPage);
  {
    // Pinning a direct object leaves the pin empty and touches neither count.
    AutoLockPtr pin(direct);
    EXPECT_TRUE(pin.GetRep() == nullptr);
    EXPECT_EQ(direct.GetRefCount(), 1);
    EXPECT_EQ(direct.GetRep()->lockCount, 0);
  }
  SwapablePtr<Dictionary_TestPage> page(&store, 3, 0);
  {
    // A pin adds one lock and one reference: two pins and one handle give a lock count of 2 and a
    // reference count of 3. Object 3 is not in the store, so pinning does not load it.
    AutoLockPtr outer(page);
    AutoLockPtr inner(page);
    EXPECT_EQ(page.GetRep()->lockCount, 2);
    EXPECT_EQ(page.GetRefCount(), 3);
  }
  EXPECT_EQ(page.GetRep()->lockCount, 0);
  EXPECT_EQ(page.GetRefCount(), 1);
  { AutoLockPtr none{SwapablePtr<Dictionary_TestPage>()}; }

  // The lock count is at its top value. One more pin must fail and not wrap round to 0, and the
  // failed constructor must give back its reference, so the count is still 1.
  page.GetRep()->lockCount = 65535;
  EXPECT_EQ(CodeOf([&] { AutoLockPtr pin(page); }), ERR_NOT_ENOUGH_RESOURCES);
  EXPECT_EQ(page.GetRefCount(), 1);

  // An unbalanced unlock is counted, never thrown from the destructor.
  page.GetRep()->lockCount = 0;
  // The counter is shared by the whole process, so the test looks at the difference.
  const std::uint64_t before = Memory::GetUnbalancedUnlockCount();
  {
    AutoLockPtr pin(page);
    // Clears the count under a living pin, so that its destructor finds nothing to unlock. The
    // reference is still released, as the last check shows.
    page.GetRep()->lockCount = 0;
  }
  EXPECT_EQ(Memory::GetUnbalancedUnlockCount(), before + 1);
  EXPECT_EQ(page.GetRefCount(), 1);
}

TEST(ObjRepPtrTest, BindingMakesEveryHandleIndirect) {
  FakeStore store;
  SwapablePtr<Dictionary_TestPage> page(new Dictionary_TestPage);
  // The copy is made before the page gets a number. It turns indirect along with the original
  // because the number lives in the shared representation.
  SwapablePtr<Dictionary_TestPage> copy(page);
  const std::int64_t number = store.AddNewObject(page);
  EXPECT_TRUE(copy.IsIndirect());
  EXPECT_EQ(copy.GetObjNum(), number);
  EXPECT_TRUE(copy.GetRep()->modified);
  EXPECT_EQ(store.backups.back().second, BackupAction::Added);

  SwapablePtr<Dictionary_TestPage> empty;
  // An empty handle, a missing store and object number 0 are refused, and the refused calls leave
  // no extra reference behind.
  EXPECT_EQ(CodeOf([&] { ObjRepPtr(empty, &store, 5, 0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { ObjRepPtr(page, nullptr, 5, 0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { ObjRepPtr(page, &store, 0, 0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(page.GetRefCount(), 3);  // two handles and the table entry
}

TEST(ObjRepPtrTest, CompareOrdersLoadedUnlockedByStampThenLockedThenUnloaded) {
  FakeStore store;
  // Builds a table entry directly in the wanted state: a set object makes it count as loaded, and
  // the stamp and locks are given by hand.
  auto make = [&](std::int64_t n, std::uint64_t stamp, bool loaded, std::uint16_t locks) {
    ObjRepPtr entry(&store, n, 0);
    entry.GetRep()->useStamp = stamp;
    if (loaded) entry.GetRep()->object = new Dictionary_TestPage;
    entry.GetRep()->lockCount = locks;
    return entry;
  };
  std::vector<ObjRepPtr> table;
  table.push_back(make(1, 1, false, 0));
  table.push_back(make(2, 2, true, 1));
  table.push_back(make(3, 9, true, 0));
  table.push_back(make(4, 5, true, 0));
  // Expected order: 4 (stamp 5) before 3 (stamp 9), then the locked 2, then the unloaded 1.
  // Entries 1 and 2 have the lowest stamps and still come last, so the state weighs more than the
  // stamp.
  std::stable_sort(table.begin(), table.end(), &ObjRepPtr::Compare);
  std::vector<std::int64_t> order;
  for (const ObjRepPtr& e : table) order.push_back(e.GetRep()->objNum);
  EXPECT_EQ(order, (std::vector<std::int64_t>{4, 3, 2, 1}));

  // Comparing an entry with itself is an error here and does not return false as an ordinary
  // ordering would. An empty entry gives a different code.
  EXPECT_EQ(CodeOf([&] { (void)ObjRepPtr::Compare(table[0], table[0]); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { (void)ObjRepPtr::Compare(table[0], ObjRepPtr()); }), ERR_MM_INCONSISTENCY);
  for (ObjRepPtr& e : table) e.GetRep()->Unload();
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
