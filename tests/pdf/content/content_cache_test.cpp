// The core's cache of editable contents: one content per page or form found by object
// identity, look-ups that create nothing, and trimming under memory pressure.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/content/content.h"
#include "pdf/core/core.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "tests/pdf/content/contentcoretestutil.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using namespace Testing;
using QuarlinTest::ErrorOf;

// Three one-stream pages (3, 4, 5) and a form XObject (9) on page 3.
std::string CacheFixture() {
  COS::Testing::PdfBuilder b;
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 100 100] >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /XObject << /Fm 9 0 R >> >> >>");
  b.Add(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
  b.Add(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>");
  b.Add(6, StreamObject("q /Fm Do Q"));
  b.Add(7, StreamObject("0 0 m 10 10 l S"));
  b.Add(8, StreamObject("1 0 0 RG 0 0 5 5 re S"));
  b.Add(9, StreamObject("0 0 m 1 1 l S", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]"));
  return b.Build();
}

class ContentCacheTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    core_ = OpenBytes(CacheFixture());
  }
  void TearDown() override {
    core_.reset();
    CoreTest::TearDown();
  }
  PagePtr Page(int number) { return Handle<Sarn::Dictionary_Page>(*core_, number); }
  FormPtr Form(int number) { return Handle<Sarn::Stream_XObject_Form>(*core_, number); }

  CorePtr core_;
};

TEST_F(ContentCacheTest, ContentsAreFoundByIdentityAndLookUpsCreateNothing) {
  // Two handles to one page object, one of them found through the page tree.
  const PagePtr fromTree = PagesOf(*core_).at(0);
  const PagePtr direct = Page(3);
  EXPECT_FALSE(core_->ContentExists(direct));
  EXPECT_TRUE(core_->GetContentCache().empty()) << "asking creates nothing";
  const std::shared_ptr<Content> content = core_->GetContent(direct);
  EXPECT_EQ(core_->GetContent(fromTree), content);
  EXPECT_TRUE(core_->ContentExists(fromTree));
  EXPECT_EQ(core_->GetContentCache().size(), 1u);

  // A form handle never matches a page content, even over the page's own object, nor a
  // page handle a form content.
  EXPECT_FALSE(core_->ContentExists(direct.Cast<Sarn::Stream_XObject_Form>()));
  const std::shared_ptr<Content> form = core_->GetContent(Form(9));
  EXPECT_NE(form, content);
  EXPECT_EQ(core_->GetContent(Form(9)), form);
  EXPECT_FALSE(core_->ContentExists(Form(9).Cast<Sarn::Dictionary_Page>()));
  EXPECT_TRUE(core_->ContentExists(Form(9)));
  EXPECT_EQ(core_->GetContentCache().size(), 2u);
  EXPECT_EQ(form->GetUndoSteps(), 0);

  // Contents are made with the core's depth and report to it.
  form->TakeSnapshot();
  EXPECT_EQ(form->GetUndoSteps(), 1);

  // Empty handles.
  for (const auto& error : {ErrorOf([&] { core_->GetContent(PagePtr()); }),
                            ErrorOf([&] { core_->GetContent(FormPtr()); })}) {
    EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
    EXPECT_STREQ(error.GetFunction(), "Velmora::Mosk::DAL::Core::GetContent");
  }
  for (const auto& error : {ErrorOf([&] { core_->ContentExists(PagePtr()); }),
                            ErrorOf([&] { core_->ContentExists(FormPtr()); })}) {
    EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
    EXPECT_STREQ(error.GetFunction(), "Velmora::Mosk::DAL::Core::ContentExists");
  }
  EXPECT_EQ(core_->GetContentCache().size(), 2u);
}

TEST_F(ContentCacheTest, TrimmingDropsOnlyUnheldContentsWithoutStepsAboveTheThreshold) {
  std::shared_ptr<Content> held = core_->GetContent(Page(3));
  core_->GetContent(Page(4))->TakeSnapshot();  // one undo step, held by the cache alone
  {
    std::shared_ptr<Content> unheld = core_->GetContent(Page(5));
    unheld->InsertOperator(unheld->GetOperators().operators.end(), MakeOperator("f"));
  }
  ASSERT_EQ(core_->GetContentCache().size(), 3u);

  core_->SetAllocatedSizeForTesting(Core::kContentTrimThreshold);
  core_->TrimContentCache();
  EXPECT_EQ(core_->GetContentCache().size(), 3u) << "at 200 MiB nothing goes";

  core_->SetAllocatedSizeForTesting(Core::kContentTrimThreshold + 1);
  core_->TrimContentCache();
  EXPECT_TRUE(core_->ContentExists(Page(3)));
  EXPECT_TRUE(core_->ContentExists(Page(4)));
  EXPECT_FALSE(core_->ContentExists(Page(5)));
  EXPECT_EQ(core_->GetContentCache().size(), 2u);
  // The dropped content saved its change on the way out.
  const auto stream = Page(5)->Contents_Stream;
  EXPECT_NE(stream.GetObjNum(), 8);
  EXPECT_EQ(std::string(stream->Data.data(), stream->Data.size()), PrintedText("1 0 0 RG 0 0 5 5 re S f"));

  // Once their steps are gone and nobody holds them, the others go too.
  held.reset();
  core_->GetContent(Page(4))->Undo(false);
  core_->TrimContentCache();
  EXPECT_TRUE(core_->GetContentCache().empty());
  core_->SetAllocatedSizeForTesting(std::nullopt);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
