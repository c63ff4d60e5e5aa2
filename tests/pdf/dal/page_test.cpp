#include "pdf/dal/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/core/pagetree.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::MiniPdf;

// A tree whose root holds MediaBox (integers), CropBox and Rotate 90, over pages that keep
// or override them.
std::string InheritingTree(const std::string& version) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 6 /MediaBox [0 0 595 842] /CropBox [10 20 500 800] /Rotate 90"
          " /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200.5 300] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /Rotate -90 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /Rotate 450 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /Rotate 45 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /Rotate 0 /UserUnit 2 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [612 792 0 0] /CropBox [1 2 3 4] >>");
  return pdf.Bytes(1, version);
}

bool operator==(const Rect& a, const Rect& b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }

class PageHandleTest : public Testing::DalTest {};

TEST_F(PageHandleTest, BoxesRotationAndUserUnitThroughTheTree) {
  const auto document = Open(WriteScratch("tree.pdf", InheritingTree("1.6")));
  const auto pages = document->GetPages();
  ASSERT_EQ(pages.size(), 6u);
  struct Expected {
    Rect media;
    Rect crop;
    int rotation;  // -1: error 20 with secondary code 45
    double userUnit;
  };
  const Rect a4{0, 0, 595, 842};
  const Rect crop{10, 20, 500, 800};
  const Expected expected[] = {
      {{0, 0, 200.5, 300}, crop, 90, 1},  // own MediaBox, the parent's CropBox
      {a4, crop, 270, 1},                 // -90
      {a4, crop, 90, 1},                  // 450
      {a4, crop, -1, 1},                  // 45
      {a4, crop, 0, 2},                   // own 0 beats the parent's 90; UserUnit from 1.6
      {{0, 0, 612, 792}, {1, 2, 3, 4}, 90, 1},
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const Page& page = *pages[i];
    EXPECT_EQ(page.GetPageNo(), static_cast<std::int32_t>(i + 1));
    EXPECT_TRUE(page.GetMediaBox() == expected[i].media);
    EXPECT_TRUE(page.GetCropBox() == expected[i].crop);
    if (expected[i].rotation < 0) {
      const Error error = ErrorOf([&] { page.GetRotation(); });
      EXPECT_EQ(error.GetCode(), ERR_PDF_SYNTAX);
      EXPECT_EQ(error.GetSecondaryCode(), 45);
    } else {
      EXPECT_EQ(page.GetRotation(), expected[i].rotation);
    }
    EXPECT_EQ(page.GetUserUnit(), expected[i].userUnit);
    EXPECT_EQ(FindPage(document->GetCore()->GetCatalog()->Pages, static_cast<std::uint32_t>(i + 1)).GetRep(),
              page.GetDictionary().GetRep());
  }

  // Under 1.5 the user unit is ignored.
  const auto older = Open(WriteScratch("tree15.pdf", InheritingTree("1.5")));
  EXPECT_EQ(older->GetPages()[4]->GetUserUnit(), 1.0);
}

// A page not yet built (just opened, or put back by an undo step) answers its rotation from
// its dictionary and its ancestors' as the built page does, errors included; an undone or
// redone Rotate, the page's own or a node's, is seen at once.
TEST_F(PageHandleTest, RotationOfPagesNotBuiltAndAfterUndo) {
  const int expected[] = {90, 270, 90, -1, 0, 90};
  const auto fresh = Open(WriteScratch("tree.pdf", InheritingTree("1.7")));
  const auto pages = fresh->GetPages();
  ASSERT_EQ(pages.size(), 6u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_FALSE(pages[i]->GetDictionary().IsLoaded());
    if (expected[i] < 0) {
      const Error error = ErrorOf([&] { pages[i]->GetRotation(); });
      EXPECT_EQ(error.GetCode(), ERR_PDF_SYNTAX);
      EXPECT_EQ(error.GetSecondaryCode(), 45);
    } else {
      EXPECT_EQ(pages[i]->GetRotation(), expected[i]);
    }
  }

  const auto document = Open(WriteScratch("tree-undo.pdf", InheritingTree("1.7")), true);
  const auto edited = document->GetPages();
  document->TakeSnapshot();
  edited[0]->SetRotation(180);
  document->TakeSnapshot();
  auto root = document->GetCore()->GetCatalog()->Pages;
  root.MakeWritable();
  root->Rotate = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(-90));
  EXPECT_EQ(edited[5]->GetRotation(), 270);
  document->Undo(true);
  EXPECT_EQ(edited[5]->GetRotation(), 90);
  EXPECT_EQ(edited[0]->GetRotation(), 180);
  document->Undo(true);
  EXPECT_FALSE(edited[0]->GetDictionary().IsLoaded());
  EXPECT_EQ(edited[0]->GetRotation(), 90);
  document->Redo();
  EXPECT_EQ(edited[0]->GetRotation(), 180);
  document->Redo();
  EXPECT_EQ(edited[5]->GetRotation(), 270);
  EXPECT_EQ(edited[0]->GetRotation(), 180);
}

TEST_F(PageHandleTest, IdentityAndErrors) {
  const auto document = Open(WriteScratch("tree.pdf", InheritingTree("1.7")));
  const auto first = document->GetPages();
  const auto second = document->GetPages();
  EXPECT_NE(first[0].get(), second[0].get());  // new handles on every call
  EXPECT_TRUE(*first[0] == *second[0]);
  EXPECT_FALSE(*first[0] != *second[0]);
  EXPECT_TRUE(*first[0] != *second[1]);
  EXPECT_EQ(CodeOf([&] { Page(nullptr, first[0]->GetDictionary()); }), ERR_WRONG_PARAM);
  const Error error = ErrorOf([&] { Page(document->GetCore(), PagePtr()); });
  EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(error.GetFunction(), std::string("Velmora::Mosk::DAL::Page::Page"));

  // A page object outside the tree has no number.
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R >>");
  const auto mini = Open(WriteScratch("mini.pdf", pdf.Bytes(1)));
  const Page outside(mini->GetCore(),
                     Sarn::SwapablePtr<Sarn::Dictionary_Page>(mini->GetCore()->GetDocument().GetObjectPtr(4, 0)));
  EXPECT_EQ(CodeOf([&] { outside.GetPageNo(); }), ERR_OBJECT_NOT_FOUND);
  // No box anywhere: Letter, and the crop box is the media box.
  EXPECT_TRUE(outside.GetMediaBox() == (Rect{0, 0, 612, 792}));
  EXPECT_TRUE(outside.GetCropBox() == (Rect{0, 0, 612, 792}));
  EXPECT_EQ(outside.GetRotation(), 0);
}

// SetRotation writes the page's own Rotate only when the effective value changes, and
// checks the requested angle before the stored one.
TEST_F(PageHandleTest, SetRotation) {
  const auto document = Open(WriteScratch("tree.pdf", InheritingTree("1.7")), true);
  const auto pages = document->GetPages();
  auto ownRotate = [&](std::size_t i) -> std::int64_t {
    const auto rotate = pages[i]->GetDictionary()->Rotate;
    return rotate.IsNull() ? -1 : rotate->Value;
  };
  // Page 1 inherits 90: 450 is that already, 0 writes an own 0.
  pages[0]->SetRotation(450);
  EXPECT_EQ(ownRotate(0), -1);
  pages[0]->SetRotation(0);
  EXPECT_EQ(ownRotate(0), 0);
  EXPECT_EQ(pages[0]->GetRotation(), 0);
  // Page 5 has its own 0: 360 writes nothing, 450 writes 90.
  pages[4]->SetRotation(360);
  EXPECT_EQ(ownRotate(4), 0);
  pages[4]->SetRotation(450);
  EXPECT_EQ(ownRotate(4), 90);
  // The root's Rotate is never touched.
  EXPECT_EQ(document->GetCore()->GetCatalog()->Pages->Rotate->Value, 90);

  Error error = ErrorOf([&] { pages[1]->SetRotation(100); });
  EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(error.GetSecondaryCode(), 100);
  // Page 4 stores 45: a valid angle fails on the stored one, an invalid one first on itself.
  error = ErrorOf([&] { pages[3]->SetRotation(90); });
  EXPECT_EQ(error.GetCode(), ERR_PDF_SYNTAX);
  EXPECT_EQ(error.GetSecondaryCode(), 45);
  EXPECT_EQ(CodeOf([&] { pages[3]->SetRotation(100); }), ERR_WRONG_PARAM);
  EXPECT_EQ(ownRotate(3), 45);
  EXPECT_EQ(std::string(ErrorOf([&] { pages[3]->SetRotation(100); }).GetFunction()),
            "Velmora::Mosk::DAL::Page::SetRotation");
}

// Page numbers come from the core's index and follow a change of the tree.
TEST_F(PageHandleTest, PageNumbersFollowTreeChanges) {
  const auto document = Open(WriteScratch("tree.pdf", InheritingTree("1.7")), true);
  auto pages = document->GetPages();
  EXPECT_EQ(pages[5]->GetPageNo(), 6);
  // Move the last page to the front, as a page-moving operation would.
  const auto core = document->GetCore();
  auto root = core->GetCatalog()->Pages;
  root.MakeWritable();
  auto& kids = root->Kids;
  std::rotate(kids.begin(), kids.end() - 1, kids.end());
  core->PageTreeChanged();
  EXPECT_EQ(pages[5]->GetPageNo(), 1);
  EXPECT_EQ(pages[0]->GetPageNo(), 2);
  // A removed page has no number any more; the root's Count tells the index.
  kids.erase(kids.begin());
  root->Count = 5;
  EXPECT_EQ(CodeOf([&] { pages[5]->GetPageNo(); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(pages[0]->GetPageNo(), 1);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
