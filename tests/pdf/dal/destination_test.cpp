/*
 * Checks destinations built by hand from a page number, a name or a byte string, and then those
 * read from a file through its outline. The hand-built cases need no open document, while the file
 * cases walk the outline items and compare what the getters answer with what the destination
 * writes back. Page numbers count from 1 on the getter side and from 0 in the typed object, so the
 * tests look at both ends. Refusals are compared by error code.
 */
#include "pdf/dal/destination.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pdf/dal/action.h"
#include "pdf/dal/outline.h"
#include "tests/pdf/dal/navigationkit.h"
#include "tests/pdf/errorof.h"

using QuarlinTest::CodeOf;

namespace Velmora::Mosk::DAL {
namespace {

using Testing::Fixture;
using Testing::OpenCore;
using Testing::S;

TEST(DalDestinationTest, FromPageNumber) {
  for (const bool fitB : {false, true}) {
    const Destination destination(4, fitB);
    // The view number passes unchanged into the typed object's Fit: 5 with fitB, 1 without.
    EXPECT_EQ(destination.GetView(), fitB ? 5 : 1);
    EXPECT_EQ(destination.GetPageNo(), 4);
    EXPECT_FALSE(destination.GetPage());
    const auto typed = destination.MakeSarnObjectD();
    EXPECT_TRUE(typed->Page.IsNull());
    EXPECT_EQ(typed->PageNumber, 3);  // the integer form counts from 0
    EXPECT_FALSE(typed->PageIsNull);
    EXPECT_EQ(typed->Fit, fitB ? 5 : 1);
  }
  // Page numbers start at 1, so 0 is refused on construction.
  EXPECT_EQ(CodeOf([] { Destination(0, false); }), ERR_WRONG_PARAM);
  // Stored into a document without one, a page-number destination has nothing to refer to.
  EXPECT_EQ(CodeOf([] { (void)Destination(4, false).MakeLocalSarnObjectD(nullptr); }), ERR_WRONG_PARAM);
}

TEST(DalDestinationTest, NamedForms) {
  const Destination byString(Sarn::SwapablePtr<Sarn::ByteString>(new Sarn::ByteString("chapter")));
  // On a byte-string destination GetName answers an empty name, but MakeSarnObjectN throws; on a
  // page destination GetName itself throws.
  EXPECT_TRUE(byString.GetName().empty());
  EXPECT_EQ(CodeOf([&] { (void)byString.MakeSarnObjectN(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(byString.MakeSarnObjectS()->Value, S("chapter"));
  const Destination byName(Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name("Intro")));
  EXPECT_EQ(byName.GetName(), S("Intro"));
  EXPECT_EQ(byName.MakeSarnObjectN()->Value, S("Intro"));
  EXPECT_EQ(CodeOf([&] { (void)byName.MakeSarnObjectS(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  for (const Destination* named : {&byString, &byName}) {
    EXPECT_EQ(CodeOf([&] { (void)named->GetPage(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
    EXPECT_EQ(CodeOf([&] { (void)named->GetPageNo(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
    EXPECT_EQ(CodeOf([&] { (void)named->MakeSarnObjectD(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  }
  EXPECT_EQ(CodeOf([] { (void)Destination(4, false).GetName(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  // The typed empty pointer picks the constructor overload, so the null check of each named form
  // is reached separately.
  EXPECT_EQ(CodeOf([] { Destination(Sarn::SwapablePtr<Sarn::Name>()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { Destination(Sarn::SwapablePtr<Sarn::ByteString>()); }), ERR_WRONG_PARAM);
}

class DalDestinationFileTest : public Testing::NavigationTest {};

// An integer page counts from 0 and is written back as read; a null page is page 1; a page
// reference gives the page and page number 0; XYZ keeps its numbers.
TEST_F(DalDestinationFileTest, PagesReadFromAFile) {
  const CorePtr core = OpenCore(Fixture("outline-cases.pdf"));
  OutlineList kids;
  GetOutline(core)->GetKids(kids);
  // The items below are taken by position up to kids[4], so a shorter list must stop the test
  // here.
  ASSERT_GE(kids.size(), 5u);

  const DestinationPtr byReference = kids[0]->GetDestination();
  EXPECT_EQ(byReference->GetPageNo(), 0);
  ASSERT_TRUE(byReference->GetPage());
  EXPECT_EQ(byReference->GetPage()->GetPageNo(), 3);
  EXPECT_EQ(byReference->GetView(), 0);
  EXPECT_EQ(byReference->GetLeft(), 72);
  EXPECT_EQ(byReference->GetTop(), 700);
  EXPECT_EQ(byReference->GetZoom(), 0);
  // GetRep compares identity: the written reference must be the very page dictionary, not an equal
  // copy.
  EXPECT_EQ(byReference->MakeSarnObjectD()->Page.GetRep(), byReference->GetPage()->GetDictionary().GetRep());

  const DestinationPtr byInteger = kids[1]->GetDestination();
  EXPECT_EQ(byInteger->GetPageNo(), 4);
  EXPECT_FALSE(byInteger->GetPage());
  // Even with the document at hand, the integer form is not turned into a page reference: 3 is
  // read as page 4 and written as 3 again.
  const auto written = byInteger->MakeLocalSarnObjectD(core);
  EXPECT_TRUE(written->Page.IsNull());
  EXPECT_EQ(written->PageNumber, 3);
  EXPECT_EQ(written->Fit, 1);

  const DestinationPtr byNull = kids[2]->GetDestination();
  EXPECT_EQ(byNull->GetPageNo(), 1);
  EXPECT_TRUE(byNull->MakeSarnObjectD()->PageIsNull);
  // A coordinate left out is NaN, which equals nothing, itself included, hence isnan.
  EXPECT_TRUE(std::isnan(byNull->GetLeft()));
  EXPECT_EQ(byNull->GetTop(), 500);

  // The remote go-to of the action items: [0 /Fit] is the other document's first page.
  OutlineList actions;
  kids[4]->GetKids(actions);
  ActionPtr remote;
  for (const OutlinePtr& item : actions) {
    if (item->GetTitle() == u"gotor") remote = item->GetAction();
  }
  // Without an item of that title the pointer stays empty, so this must come before the
  // dereference.
  ASSERT_TRUE(remote);
  // The static_cast below checks nothing at run time, so the type has to be settled first.
  ASSERT_EQ(remote->GetActionType(), Action::kRemoteGoTo);
  const auto* goToR = static_cast<const RemoteGoToAction*>(remote.get());
  EXPECT_EQ(goToR->GetDestination()->GetPageNo(), 1);
  EXPECT_EQ(goToR->GetFileName(), S("other.pdf"));
  EXPECT_EQ(goToR->GetNewWindow(), 2);

  EXPECT_EQ(CodeOf([&] { Destination(core, Sarn::SwapablePtr<Sarn::Destination>()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] {
              Destination(nullptr, Sarn::SwapablePtr<Sarn::Destination>(new Sarn::Destination()));
            }),
            ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
