/*
 * Runs the page-tree walks, the resource and annotation look-ups and the form-field enumeration
 * over small PDFs built in the test, written to a scratch file and opened as real documents.
 * Object numbers tie each test together: MiniPdf gives them out in order, the bodies refer to one
 * another by them, and the fixture turns a number back into a typed handle whose GetRep is
 * compared with a walk's answer. The fixture's accessors all read the one open document, so a file
 * must be opened before they are used. Failures are compared as error codes, where 0 means that
 * the call succeeded.
 */
#include "pdf/dal/pagetree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::MiniPdf;

class PageTreeTest : public Testing::DalTest {
 protected:
  // Left to the fixture's destructor, the document would outlive DalTest::TearDown, because gtest
  // destroys the fixture only after TearDown has run.
  void TearDown() override {
    document_.reset();  // before the library shuts down
    DalTest::TearDown();
  }
  // Opens `pdf` with `root` as catalog.
  void OpenMini(const MiniPdf& pdf, int root, const std::string& version = "1.7") {
    // The name is the same on each call, and the file is written before the assignment releases
    // the previous document. Tests that open several files therefore reset document_ first.
    document_ = Open(WriteScratch("mini.pdf", pdf.Bytes(root, version)));
  }
  Core& CoreOf() { return *document_->GetCore(); }
  template <class T>
  Sarn::SwapablePtr<T> Object(int number) {
    // Generation 0 matches the "n 0 R" references in the bodies. The caller picks T, so it must
    // fit the object that was added under this number.
    return Sarn::SwapablePtr<T>(CoreOf().GetDocument().GetObjectPtr(number, 0));
  }
  PageTreeNodePtr Root() { return CoreOf().GetCatalog()->Pages; }

  std::unique_ptr<Document> document_;
};

// The page has no boxes, rotation or resources of its own, so any question about them has to climb
// through Parent. Parent alone does not put the page into the tree; a node's Kids must list it
// too.
std::string PageBody(int parent) { return "<< /Type /Page /Parent " + MiniPdf::Ref(parent) + " >>"; }

// A Kids element that is a node or a page, the node's Count trusted or not, a malformed
// element, and a page outside the tree: each walk's answers and error codes.
TEST_F(PageTreeTest, WalksAndTheirErrors) {
  // One tree with the answer expected from each walk. They need separate columns because they rely
  // on Count and react to a bad element differently, so one tree can satisfy one walk and fail
  // another.
  struct Case {
    const char* name;
    // Builds the tree under root 2 (catalog 1); answers the numbers of the pages in it.
    std::vector<int> (*build)(MiniPdf&);
    int findLast;            // FindPage(root, Count): 0 for success with the last page, else the code
    int findBeyond;          // FindPage(root, pages + 1), or 0 when not checked
    int collect;             // CollectPageObjs: 0 or the code
    int relativePosOfLast;   // GetPageRelativePos of the last page: 0 or the code
  };
  const Case cases[] = {
      {"nested",
       [](MiniPdf& pdf) {
         // The inner node's number is reserved first, because its pages name it as Parent before
         // its own Kids can be written. The numbers come out as inner 3 and pages 4, 5 and 6; page
         // 3 of the tree is then the second kid of the inner node, after one page directly under
         // the root.
         const int inner = pdf.Reserve();
         const int p1 = pdf.Add(PageBody(2));
         const int p2 = pdf.Add(PageBody(inner));
         const int p3 = pdf.Add(PageBody(inner));
         pdf.Set(inner, "<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [" + MiniPdf::Ref(p2) + " " +
                            MiniPdf::Ref(p3) + "] >>");
         pdf.Set(2, "<< /Type /Pages /Count 3 /Kids [" + MiniPdf::Ref(p1) + " " + MiniPdf::Ref(inner) + "] >>");
         return std::vector<int>{p1, p2, p3};
       },
       0, ERR_WRONG_PARAM, 0, 0},
      {"root count larger than the pages",
       [](MiniPdf& pdf) {
         // Count says 5 but there are two pages. Page 5 and page 3 both pass the range check
         // against Count, then the Kids run out, which gives "not found" instead of "wrong
         // parameter". Collecting goes by the Kids and still returns both pages.
         const int p1 = pdf.Add(PageBody(2));
         const int p2 = pdf.Add(PageBody(2));
         pdf.Set(2, "<< /Type /Pages /Count 5 /Kids [" + MiniPdf::Ref(p1) + " " + MiniPdf::Ref(p2) + "] >>");
         return std::vector<int>{p1, p2};
       },
       ERR_OBJECT_NOT_FOUND, ERR_OBJECT_NOT_FOUND, 0, 0},
      {"subtree with count 0",
       [](MiniPdf& pdf) {
         // The inner node holds a page but claims none. Searching for page 2 by number reports
         // damage and the position search a wrong parameter, while collecting still finds both
         // pages. The page beyond is left at 0 here because 3 equals Count + 1, which is checked
         // for each tree anyway.
         const int inner = pdf.Reserve();
         const int p1 = pdf.Add(PageBody(2));
         const int p2 = pdf.Add(PageBody(inner));
         pdf.Set(inner, "<< /Type /Pages /Parent 2 0 R /Count 0 /Kids [" + MiniPdf::Ref(p2) + "] >>");
         pdf.Set(2, "<< /Type /Pages /Count 2 /Kids [" + MiniPdf::Ref(p1) + " " + MiniPdf::Ref(inner) + "] >>");
         return std::vector<int>{p1, p2};
       },
       ERR_PDF_OBJECT_DAMAGED, 0, 0, ERR_WRONG_PARAM},
      {"malformed kid",
       [](MiniPdf& pdf) {
         // The integer 42 stands between the two page references, so a walk to the last page has
         // to pass it. Collecting reports it as a structure error, the other two walks as an
         // inconsistency.
         const int p1 = pdf.Add(PageBody(2));
         const int p2 = pdf.Add(PageBody(2));
         pdf.Set(2, "<< /Type /Pages /Count 2 /Kids [" + MiniPdf::Ref(p1) + " 42 " + MiniPdf::Ref(p2) + "] >>");
         return std::vector<int>{p1, p2};
       },
       ERR_INCONSISTENCY, 0, ERR_PDF_STRUCTURE, ERR_INCONSISTENCY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // Holds number 2 for the root, which each builder fills in with Set(2, ...) once it knows the
    // numbers of the kids.
    pdf.Reserve();
    const std::vector<int> pages = c.build(pdf);
    // Names the root as its Parent but is in no Kids array, so the position search must not find
    // it.
    const int orphan = pdf.Add(PageBody(2));
    OpenMini(pdf, 1);
    const PageTreeNodePtr root = Root();
    // This is the Count stored in the file, not the number of pages: in the second tree it is 5
    // for two pages.
    const std::uint32_t count = root->Count;

    // Valid numbers run from 1 to the root's Count. Both neighbours of that range and an empty
    // root handle are refused whatever the tree looks like.
    EXPECT_EQ(CodeOf([&] { FindPage(root, 0); }), ERR_WRONG_PARAM);
    EXPECT_EQ(CodeOf([&] { FindPage(root, count + 1); }), ERR_WRONG_PARAM);
    EXPECT_EQ(CodeOf([&] { FindPage(PageTreeNodePtr(), 1); }), ERR_WRONG_PARAM);
    if (c.findLast == 0) {
      EXPECT_EQ(FindPage(root, count).GetRep(), Object<Sarn::Dictionary_Page>(pages.back()).GetRep());
    } else {
      EXPECT_EQ(CodeOf([&] { FindPage(root, count); }), c.findLast);
    }
    if (c.findBeyond != 0) {
      // Differs from the Count + 1 check above only where Count is wrong: in the second tree this
      // asks for page 3, the other for page 6.
      EXPECT_EQ(CodeOf([&] { FindPage(root, static_cast<std::uint32_t>(pages.size() + 1)); }), c.findBeyond);
    }

    std::vector<PagePtr> collected;
    EXPECT_EQ(CodeOf([&] { CollectPageObjs(root, collected); }), c.collect);
    if (c.collect == 0) {
      ASSERT_EQ(collected.size(), pages.size());
      for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(collected[i].GetRep(), Object<Sarn::Dictionary_Page>(pages[i]).GetRep());
        if (c.findLast == 0) EXPECT_EQ(FindPage(root, static_cast<std::uint32_t>(i + 1)).GetRep(), collected[i].GetRep());
      }
    }

    // The counter is both input and output: the walk adds the pages it passes, the one sought
    // included. It must be 0 before each search, or the position would be added to the previous
    // result.
    std::int32_t counter = 0;
    const PagePtr last = Object<Sarn::Dictionary_Page>(pages.back());
    if (c.relativePosOfLast == 0) {
      EXPECT_TRUE(GetPageRelativePos(counter, root, last));
      EXPECT_EQ(counter, static_cast<std::int32_t>(pages.size()));
      counter = 0;
      EXPECT_TRUE(GetPageRelativePos(counter, root, Object<Sarn::Dictionary_Page>(pages.front())));
      EXPECT_EQ(counter, 1);
      counter = 0;
      EXPECT_FALSE(GetPageRelativePos(counter, root, Object<Sarn::Dictionary_Page>(orphan)));
      // A failed search has passed every page, so the counter ends at the full number, 3 in the
      // nested tree. Only the return value tells this from finding the last page.
      EXPECT_EQ(counter, static_cast<std::int32_t>(pages.size()));
    } else {
      EXPECT_EQ(CodeOf([&] { GetPageRelativePos(counter, root, last); }), c.relativePosOfLast);
    }
    EXPECT_EQ(CodeOf([&] { GetPageRelativePos(counter, root, PagePtr()); }), ERR_WRONG_PARAM);
    document_.reset();
  }
}

// Kids leading back to an ancestor, a Parent loop, and a chain of 100,000 nested nodes: every
// walk ends with a structure error naming the limit or the loop, without deep recursion.
TEST_F(PageTreeTest, LoopsAndDeepTreesAreStructureErrors) {
  {
    SCOPED_TRACE("Kids loop");
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // The root leads to node 3, whose kids are page 4 and then the root again. Count 2 lets a
    // search for page 2 begin, and it can only continue through the loop.
    pdf.Add("<< /Type /Pages /Count 2 /Kids [3 0 R] >>");
    pdf.Add("<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [4 0 R 2 0 R] >>");
    pdf.Add(PageBody(3));
    pdf.Add(PageBody(3));  // not in the tree
    OpenMini(pdf, 1);
    std::vector<PagePtr> pages;
    EXPECT_EQ(CodeOf([&] { CollectPageObjs(Root(), pages); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { FindPage(Root(), 2); }), ERR_PDF_STRUCTURE);
    std::int32_t counter = 0;
    // Page 5 is in no Kids array, so the search cannot stop early and must run into the loop.
    EXPECT_EQ(CodeOf([&] { GetPageRelativePos(counter, Root(), Object<Sarn::Dictionary_Page>(5)); }),
              ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { document_->GetPages(); }), ERR_PDF_STRUCTURE);
    const DAL::Page page(document_->GetCore(), Object<Sarn::Dictionary_Page>(4));
    EXPECT_EQ(page.GetPageNo(), 1);  // found before the loop is reached
    document_.reset();
  }
  {
    SCOPED_TRACE("Parent loop");
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // Going down, the tree is sound: root 2 lists page 4, and node 3 is not reached, so GetPages
    // succeeds with one page. Going up from the page leads to 2, 3 and 2 again. No node holds a
    // box or a rotation, so looking for an inherited value cannot end before the loop.
    pdf.Add("<< /Type /Pages /Parent 3 0 R /Count 1 /Kids [4 0 R] >>");
    pdf.Add("<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [2 0 R] >>");
    pdf.Add(PageBody(2));
    OpenMini(pdf, 1);
    const auto pages = document_->GetPages();
    ASSERT_EQ(pages.size(), 1u);
    const Error error = ErrorOf([&] { pages[0]->GetMediaBox(); });
    EXPECT_EQ(error.GetCode(), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { pages[0]->GetRotation(); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { pages[0]->GetCropBox(); }), ERR_PDF_STRUCTURE);
    document_.reset();
  }
  {
    SCOPED_TRACE("100,000 nested nodes");
    constexpr int kDepth = 100000;
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // Nodes 2 .. kDepth + 1, each the only kid of the one before; the page last.
    for (int i = 0; i < kDepth; ++i) {
      // With i = 0 this is the root, object 2, pointing to 3. The last node is object 100001 and
      // points to 100002, the number the page gets when it is added after the loop.
      const int self = 2 + i;
      std::string body = "<< /Type /Pages /Count 1 /Kids [" + MiniPdf::Ref(self + 1) + "]";
      if (i > 0) body += " /Parent " + MiniPdf::Ref(self - 1);
      pdf.Add(body + " >>");
    }
    const int page = pdf.Add(PageBody(kDepth + 1));
    OpenMini(pdf, 1);
    std::vector<PagePtr> pages;
    const Error error = ErrorOf([&] { CollectPageObjs(Root(), pages); });
    EXPECT_EQ(error.GetCode(), ERR_PDF_STRUCTURE);
    // The loops above give the same code, so the text is checked as well to make sure that the
    // depth limit ended this walk.
    EXPECT_NE(error.ToString().find("Limits::kMaxTreeDepth"), std::string::npos) << error.ToString();
    EXPECT_EQ(CodeOf([&] { FindPage(Root(), 1); }), ERR_PDF_STRUCTURE);
    std::int32_t counter = 0;
    EXPECT_EQ(CodeOf([&] { GetPageRelativePos(counter, Root(), Object<Sarn::Dictionary_Page>(page)); }),
              ERR_PDF_STRUCTURE);
    // The handle is built from the object number because the walks give up before they reach the
    // page. Its box is sought upwards through Parent, so the climb is limited as well.
    const DAL::Page handle(document_->GetCore(), Object<Sarn::Dictionary_Page>(page));
    EXPECT_EQ(CodeOf([&] { handle.GetMediaBox(); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { handle.GetPageNo(); }), ERR_PDF_STRUCTURE);
    document_.reset();
  }
}

// The resource look-ups, annotation names and colour-space families.
TEST_F(PageTreeTest, ResourceLookUpsAnnotationNamesAndSpecialSpaces) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add(
      "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /G1 << /Type /ExtGState /CA 0.5 >> /G2 "
      "<< /Type /ExtGState /CA 1 >> >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
      " /Annots [4 0 R 5 0 R 6 0 R] >>");
  pdf.Add("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /NM (Note 1) >>");
  pdf.Add("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>");
  pdf.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /Rect [0 0 10 10] /NM (Widget) >>");
  OpenMini(pdf, 1);
  const PagePtr page = FindPage(Root(), 1);
  const ResourcePtr resources = page->Resources;

  EXPECT_TRUE(MapGSNameToGS("G1", resources).IsNotNull());
  EXPECT_EQ(CodeOf([&] { MapGSNameToGS("G9", resources); }), ERR_PDF_STREAM_CORRUPTED);
  EXPECT_EQ(CodeOf([&] { MapGSNameToGS("G1", ResourcePtr()); }), ERR_WRONG_PARAM);
  EXPECT_TRUE(MapFontNameToFont("F1", resources).IsNotNull());
  // G1 exists, but among the graphics states. A font look-up sees only the Font entries and
  // reports the name as missing.
  EXPECT_EQ(CodeOf([&] { MapFontNameToFont("G1", resources); }), ERR_PDF_STREAM_CORRUPTED);
  // The file layer drops an entry it cannot read at all; a name held with an empty handle
  // is there but unusable.
  resources->ExtGState.insert_or_assign(Mosk::String("G0"), Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter>());
  // A name that is present with an empty handle gives a syntax error, while a name that is absent,
  // like G9, gives a corrupted stream.
  EXPECT_EQ(CodeOf([&] { MapGSNameToGS("G0", resources); }), ERR_PDF_SYNTAX);

  const AnnotationArrayPtr annots = page->Annots;
  EXPECT_FALSE(IsAnnotationNameUnique(u"Note 1", annots));
  EXPECT_TRUE(IsAnnotationNameUnique(u"Note 2", annots));
  EXPECT_TRUE(IsAnnotationNameUnique(u"Widget", annots));  // widgets are not looked at
  EXPECT_TRUE(IsAnnotationNameUnique(u"", annots));        // no annotation has an empty NM
  // With no annotation array there is nothing to clash with, so the name is free; the resource
  // look-ups instead refuse an empty handle.
  EXPECT_TRUE(IsAnnotationNameUnique(u"Note 1", AnnotationArrayPtr()));

  using Space = Sarn::ColorSpace;
  // Indexed, Pattern, Separation and DeviceN are the special families of the PDF standard.
  // ICCBased and Lab are checked on the other side because they too carry parameters, yet are not
  // special.
  for (const auto& [family, special] : std::vector<std::pair<std::uint32_t, bool>>{
           {Space::kIndexed, true}, {Space::kPattern, true}, {Space::kSeparation, true}, {Space::kDeviceN, true},
           {Space::kICCBased, false}, {Space::kLab, false}, {Space::kDeviceRGB, false}}) {
    EXPECT_EQ(IsSpecialColorSpace(Sarn::SwapablePtr<Space>(new Space(family))), special) << family;
  }
  EXPECT_EQ(CodeOf([&] { IsSpecialColorSpace(Sarn::SwapablePtr<Space>()); }), ERR_WRONG_PARAM);
}

// An annotation whose NM is present and empty makes the empty name taken.
TEST_F(PageTreeTest, EmptyAnnotationName) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>");
  pdf.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM () >>");
  OpenMini(pdf, 1);
  // The previous test has an annotation without NM, which leaves the empty name free; here NM is
  // present, so the same question gets the opposite answer.
  EXPECT_FALSE(IsAnnotationNameUnique(u"", FindPage(Root(), 1)->Annots));
}

// The interactive form's hierarchy: merged fields, fields with widget kids, fields whose kids
// are merged fields, a mixed family, and the hierarchies the walk refuses.
TEST_F(PageTreeTest, TerminalFieldWalk) {
  // Appended to a field's body, this makes field and widget one object. The leading space keeps it
  // apart from the entry before it.
  const std::string widget = " /Subtype /Widget /Rect [0 0 10 10]";
  struct Case {
    const char* name;
    std::vector<std::string> fields;  // objects 4 ..; object 4 .. listed in Fields per `top`
    std::vector<int> top;
    // (object number, merged) expected; empty with an error code
    std::vector<std::pair<int, bool>> expected;
    // With an error code the list is not looked at, so such rows leave the expected fields empty.
    int code;
    // In these rows 0 is an object without the Widget subtype, 1 a widget that is a field itself,
    // and 2 a widget that only displays a field. Siblings matter: an object with its own T gives 1
    // beside another such object (c1, c2), but 2 beside a widget without T (d1), and the walk then
    // returns the parent.
    std::vector<int> kinds;  // GetFieldWidgetKind of objects 4, 5, ... (as many as given)
  };
  const Case cases[] = {
      {"merged field", {"<< /FT /Tx /T (a)" + widget + " >>"}, {4}, {{4, true}}, 0, {1}},
      {"field with widget kids",
       {"<< /FT /Btn /T (b) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R" + widget + " >>",
        "<< /Parent 4 0 R" + widget + " >>"},
       {4},
       {{4, false}},
       0,
       {0, 2, 2}},
      {"kids are merged fields",
       {"<< /T (c) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R /T (c1)" + widget + " >>",
        "<< /Parent 4 0 R /T (c2)" + widget + " >>"},
       {4},
       {{5, true}, {6, true}},
       0,
       {0, 1, 1}},
      {"merged kid beside a pure widget",
       {"<< /FT /Tx /T (d) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R /T (d1)" + widget + " >>",
        "<< /Parent 4 0 R" + widget + " >>"},
       {4},
       {{4, false}},
       0,
       {0, 2, 2}},
      {"pure widget beside a field without widget",
       {"<< /T (e) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R" + widget + " >>", "<< /Parent 4 0 R /T (e2) >>"},
       {4},
       {},
       ERR_PDF_STRUCTURE,
       {0, 2, 0}},
      {"pure widget in Fields", {"<< /T (f)" + widget + " >>"}, {4}, {}, ERR_WRONG_PARAM, {2}},
      {"field without kids or widget", {"<< /FT /Tx /T (g) >>"}, {4}, {}, ERR_PDF_STRUCTURE, {0}},
      {"Kids loop",
       {"<< /T (h) /Kids [5 0 R] >>", "<< /Parent 4 0 R /T (h1) /Kids [4 0 R] >>"},
       {4},
       {},
       ERR_PDF_STRUCTURE,
       {0, 0}},
      {"two top-level fields",
       {"<< /FT /Tx /T (i)" + widget + " >>", "<< /FT /Ch /T (j)" + widget + " >>"},
       {4, 5},
       {{4, true}, {5, true}},
       0,
       {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniPdf pdf;
    std::string fields;
    for (const int top : c.top) fields += MiniPdf::Ref(top) + " ";
    pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] >> >>");
    pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    pdf.Add(PageBody(2));
    // The catalog, the page tree root and the page take numbers 1 to 3, so the first field becomes
    // object 4, as the rows assume.
    for (const std::string& field : c.fields) pdf.Add(field);
    OpenMini(pdf, 1);
    for (std::size_t i = 0; i < c.kinds.size(); ++i)
      EXPECT_EQ(GetFieldWidgetKind(Object<Sarn::Dictionary_InteractiveForm_Field>(static_cast<int>(4 + i))),
                c.kinds[i])
          << "object " << 4 + i;
    // The list starts with a dummy entry to show that a successful enumeration replaces what it is
    // given; if it appended, the size would be one too large.
    TerminalFieldList list{{FieldPtr(), true}};
    const std::int32_t code = CodeOf([&] { CoreOf().EnumTerminalFormFields(list); });
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      ASSERT_EQ(list.size(), c.expected.size());
      for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].first.GetRep(),
                  Object<Sarn::Dictionary_InteractiveForm_Field>(c.expected[i].first).GetRep());
        // The flag is true when the field is its own widget and false when its widgets are
        // separate kids, as for object 4 with widgets 5 and 6.
        EXPECT_EQ(list[i].second, c.expected[i].second);
      }
    }
    document_.reset();
  }
  // Needs no open document: an empty field handle is refused as a wrong parameter.
  EXPECT_EQ(CodeOf([] { FormFieldEntriesMissing(FieldPtr()); }), ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
