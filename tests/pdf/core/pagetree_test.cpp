#include "pdf/core/pagetree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/dal/outline.h"
#include "pdf/dal/page.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarydocumentinformation.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/render/renderfixture.h"
#include "tests/pdf/typed/typedoracles.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::MiniPdf;

class PageTreeTest : public Testing::DalTest {
 protected:
  void TearDown() override {
    document_.reset();  // before the library shuts down
    DalTest::TearDown();
  }
  // Opens `pdf` with `root` as catalog.
  void OpenMini(const MiniPdf& pdf, int root, const std::string& version = "1.7") {
    document_ = Open(WriteScratch("mini.pdf", pdf.Bytes(root, version)));
  }
  Core& CoreOf() { return *document_->GetCore(); }
  template <class T>
  Sarn::SwapablePtr<T> Object(int number) {
    return Sarn::SwapablePtr<T>(CoreOf().GetDocument().GetObjectPtr(number, 0));
  }
  PageTreeNodePtr Root() { return CoreOf().GetCatalog()->Pages; }

  std::unique_ptr<Document> document_;
};

std::string PageBody(int parent) { return "<< /Type /Page /Parent " + MiniPdf::Ref(parent) + " >>"; }

// A Kids element that is a node or a page, the node's Count trusted or not, a malformed
// element (passed over by every walk), and a page outside the tree: each walk's answers and
// error codes.
TEST_F(PageTreeTest, WalksAndTheirErrors) {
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
         const int p1 = pdf.Add(PageBody(2));
         const int p2 = pdf.Add(PageBody(2));
         pdf.Set(2, "<< /Type /Pages /Count 5 /Kids [" + MiniPdf::Ref(p1) + " " + MiniPdf::Ref(p2) + "] >>");
         return std::vector<int>{p1, p2};
       },
       ERR_OBJECT_NOT_FOUND, ERR_OBJECT_NOT_FOUND, 0, 0},
      {"subtree with count 0",
       [](MiniPdf& pdf) {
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
         const int p1 = pdf.Add(PageBody(2));
         const int p2 = pdf.Add(PageBody(2));
         pdf.Set(2, "<< /Type /Pages /Count 2 /Kids [" + MiniPdf::Ref(p1) + " 42 " + MiniPdf::Ref(p2) + "] >>");
         return std::vector<int>{p1, p2};
       },
       0, ERR_WRONG_PARAM, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Reserve();
    const std::vector<int> pages = c.build(pdf);
    const int orphan = pdf.Add(PageBody(2));
    OpenMini(pdf, 1);
    const PageTreeNodePtr root = Root();
    const std::uint32_t count = root->Count;

    EXPECT_EQ(CodeOf([&] { FindPage(root, 0); }), ERR_WRONG_PARAM);
    EXPECT_EQ(CodeOf([&] { FindPage(root, count + 1); }), ERR_WRONG_PARAM);
    EXPECT_EQ(CodeOf([&] { FindPage(PageTreeNodePtr(), 1); }), ERR_WRONG_PARAM);
    if (c.findLast == 0) {
      EXPECT_EQ(FindPage(root, count).GetRep(), Object<Sarn::Dictionary_Page>(pages.back()).GetRep());
    } else {
      EXPECT_EQ(CodeOf([&] { FindPage(root, count); }), c.findLast);
    }
    if (c.findBeyond != 0) {
      EXPECT_EQ(CodeOf([&] { FindPage(root, static_cast<std::uint32_t>(pages.size() + 1)); }), c.findBeyond);
    }

    std::vector<PagePtr> collected;
    EXPECT_EQ(CodeOf([&] { CollectPageObjs(root, collected); }), c.collect);
    if (c.collect == 0) {
      ASSERT_EQ(collected.size(), pages.size());
      for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(collected[i].GetRep(), Object<Sarn::Dictionary_Page>(pages[i]).GetRep());
        if (c.findLast == 0) {
          EXPECT_EQ(FindPage(root, static_cast<std::uint32_t>(i + 1)).GetRep(), collected[i].GetRep());
        }
      }
    }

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
      EXPECT_EQ(counter, static_cast<std::int32_t>(pages.size()));
    } else {
      EXPECT_EQ(CodeOf([&] { GetPageRelativePos(counter, root, last); }), c.relativePosOfLast);
    }
    EXPECT_EQ(CodeOf([&] { GetPageRelativePos(counter, root, PagePtr()); }), ERR_WRONG_PARAM);
    document_.reset();
  }
}

// Kids leading back to an ancestor, a Parent loop, and a chain of 100,000 nested nodes: the
// walks that visit every node cut the loop and keep the pages before it; the descent by
// number and the deep chain end with a structure error naming the loop or the limit, all
// without deep recursion.
TEST_F(PageTreeTest, LoopsAndDeepTreesAreStructureErrors) {
  {
    SCOPED_TRACE("Kids loop");
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Count 2 /Kids [3 0 R] >>");
    pdf.Add("<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [4 0 R 2 0 R] >>");
    pdf.Add(PageBody(3));
    pdf.Add(PageBody(3));  // not in the tree
    OpenMini(pdf, 1);
    std::vector<PagePtr> pages;
    EXPECT_EQ(CodeOf([&] { CollectPageObjs(Root(), pages); }), 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].GetRep(), Object<Sarn::Dictionary_Page>(4).GetRep());
    EXPECT_EQ(CodeOf([&] { FindPage(Root(), 2); }), ERR_PDF_STRUCTURE);
    std::int32_t counter = 0;
    EXPECT_FALSE(GetPageRelativePos(counter, Root(), Object<Sarn::Dictionary_Page>(5)));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(document_->GetPages().size(), 1u);
    const DAL::Page page(document_->GetCore(), Object<Sarn::Dictionary_Page>(4));
    EXPECT_EQ(page.GetPageNo(), 1);
    document_.reset();
  }
  {
    SCOPED_TRACE("Parent loop");
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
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
    EXPECT_NE(error.ToString().find("Limits::kMaxTreeDepth"), std::string::npos) << error.ToString();
    EXPECT_EQ(CodeOf([&] { FindPage(Root(), 1); }), ERR_PDF_STRUCTURE);
    std::int32_t counter = 0;
    EXPECT_EQ(CodeOf([&] { GetPageRelativePos(counter, Root(), Object<Sarn::Dictionary_Page>(page)); }),
              ERR_PDF_STRUCTURE);
    const DAL::Page handle(document_->GetCore(), Object<Sarn::Dictionary_Page>(page));
    EXPECT_EQ(CodeOf([&] { handle.GetMediaBox(); }), ERR_PDF_STRUCTURE);
    EXPECT_EQ(CodeOf([&] { handle.GetPageNo(); }), ERR_PDF_STRUCTURE);
    document_.reset();
  }
}

// The joined content of `page`, drawn over a 20 x 20 point box at 72 dpi in RGB.
Velmora::Testing::Raster DrawPage(const CorePtr& core, const PagePtr& page) {
  Mosk::String content;
  if (page->Contents_Stream.IsNotNull()) content = page->Contents_Stream->Data;
  if (page->Contents_Array.IsNotNull())
    for (const auto& part : *page->Contents_Array)
      if (part.IsNotNull()) content += part->Data + "\n";
  Sarn::Content::Operators operators(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
  operators.Load(std::make_shared<IO::StringBuffer>(&content));
  return Velmora::Testing::RenderOperators(core, operators, page->Resources, 20, 20,
                                           Velmora::Testing::RasterKind::Rgb);
}

// Damaged page trees and files that lose none of their pages: each kind of damage keeps the
// pages a viewer shows, in order, and every page found draws its red square (bottom left).
TEST_F(PageTreeTest, DamagedTreesKeepTheirPages) {
  // Objects: 1 catalog, 2 root, 3 the content every page shares, then the case's own.
  const std::string red = "1 0 0 rg 0 0 10 10 re f";
  const std::string content = "<< /Length " + std::to_string(red.size()) + " >>\nstream\n" + red + "\nendstream";
  const std::string page = "/Parent 2 0 R /MediaBox [0 0 20 20] /Contents 3 0 R";
  struct Case {
    const char* name;
    // Sets the root (object 2) and adds the rest; answers the pages expected, in order.
    std::vector<int> (*build)(MiniPdf&, const std::string& page);
    // Damages the written file: the bytes in, the bytes to open out.
    std::string (*damage)(std::string);
  };
  const auto keep = [](std::string bytes) { return bytes; };
  const auto simpleTree = [](MiniPdf& pdf, const std::string& body) {
    const int p = pdf.Add("<< /Type /Page " + body + " >>");
    pdf.Set(2, "<< /Type /Pages /Count 1 /Kids [" + MiniPdf::Ref(p) + "] >>");
    return std::vector<int>{p};
  };
  const Case cases[] = {
      {"leaf with another /Type",
       [](MiniPdf& pdf, const std::string& body) {
         const int p1 = pdf.Add("<< /Type /Page " + body + " >>");
         const int p2 = pdf.Add("<< /Type /Template " + body + " >>");
         pdf.Set(2, "<< /Type /Pages /Count 2 /Kids [" + MiniPdf::Ref(p1) + " " + MiniPdf::Ref(p2) + "] >>");
         return std::vector<int>{p1, p2};
       },
       keep},
      {"leaf without /Type",
       [](MiniPdf& pdf, const std::string& body) {
         const int p = pdf.Add("<< " + body + " >>");
         pdf.Set(2, "<< /Type /Pages /Count 1 /Kids [" + MiniPdf::Ref(p) + "] >>");
         return std::vector<int>{p};
       },
       keep},
      {"nodes without /Type, the root among them",
       [](MiniPdf& pdf, const std::string& body) {
         const int inner = pdf.Reserve();
         const int p = pdf.Add("<< /Type /Page " + body + " >>");
         pdf.Set(inner, "<< /Parent 2 0 R /Count 1 /Kids [" + MiniPdf::Ref(p) + "] >>");
         pdf.Set(2, "<< /Count 1 /Kids [" + MiniPdf::Ref(inner) + "] >>");
         return std::vector<int>{p};
       },
       keep},
      {"kids that are no dictionaries",
       [](MiniPdf& pdf, const std::string& body) {
         const int p1 = pdf.Add("<< /Type /Page " + body + " >>");
         const int p2 = pdf.Add("<< /Type /Page " + body + " >>");
         pdf.Set(2, "<< /Type /Pages /Count 2 /Kids [42 " + MiniPdf::Ref(p1) + " null (x) 99 0 R [ ] " +
                        MiniPdf::Ref(p2) + "] >>");
         return std::vector<int>{p1, p2};
       },
       keep},
      {"kids loop back to the root",
       [](MiniPdf& pdf, const std::string& body) {
         const int inner = pdf.Reserve();
         const int p = pdf.Add("<< /Type /Page " + body + " >>");
         pdf.Set(inner, "<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [" + MiniPdf::Ref(p) + " 2 0 R] >>");
         pdf.Set(2, "<< /Type /Pages /Count 1 /Kids [2 0 R " + MiniPdf::Ref(inner) + "] >>");
         return std::vector<int>{p};
       },
       keep},
      {"a node listed twice",
       [](MiniPdf& pdf, const std::string& body) {
         const int inner = pdf.Reserve();
         const int p = pdf.Add("<< /Type /Page " + body + " >>");
         pdf.Set(inner, "<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [" + MiniPdf::Ref(p) + "] >>");
         pdf.Set(2, "<< /Type /Pages /Count 2 /Kids [" + MiniPdf::Ref(inner) + " " + MiniPdf::Ref(inner) + "] >>");
         return std::vector<int>{p};
       },
       keep},
      {"a page listed twice",
       [](MiniPdf& pdf, const std::string& body) {
         const int p1 = pdf.Add("<< /Type /Page " + body + " >>");
         const int p2 = pdf.Add("<< /Type /Page " + body + " >>");
         pdf.Set(2, "<< /Type /Pages /Count 3 /Kids [" + MiniPdf::Ref(p1) + " " + MiniPdf::Ref(p1) + " " +
                        MiniPdf::Ref(p2) + "] >>");
         return std::vector<int>{p1, p1, p2};
       },
       keep},
      {"content stream with a wrong /Length", simpleTree,
       [](std::string bytes) {
         const std::string length = "<< /Length 23 >>";
         const std::size_t at = bytes.find(length);
         return at == std::string::npos ? std::string() : bytes.replace(at, length.size(), "<< /Length 9999 >>");
       }},
      {"trailer never closed", simpleTree,
       [](std::string bytes) {
         const std::size_t at = bytes.rfind(" >>\nstartxref");
         return at == std::string::npos ? std::string() : bytes.erase(at, 3);
       }},
      {"no cross-reference table and no trailer", simpleTree,
       [](std::string bytes) {
         const std::size_t at = bytes.rfind("xref\n0 ");
         return at == std::string::npos ? std::string() : bytes.substr(0, at);
       }},
  };
  ASSERT_EQ(red.size(), 23u);  // the length the wrong-length case replaces
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Reserve();
    pdf.Add(content);
    const std::vector<int> expected = c.build(pdf, page);
    const std::string bytes = c.damage(pdf.Bytes(1));
    ASSERT_FALSE(bytes.empty());
    const Error opened = ErrorOf([&] { document_ = Open(WriteScratch("damaged.pdf", bytes)); });
    ASSERT_EQ(opened.GetCode(), 0) << opened.ToString();
    std::vector<PageHandle> pages;
    const Error listed = ErrorOf([&] { pages = document_->GetPages(); });
    ASSERT_EQ(listed.GetCode(), 0) << listed.ToString();
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      EXPECT_EQ(pages[i]->GetDictionary().GetRep(), Object<Sarn::Dictionary_Page>(expected[i]).GetRep());
      Velmora::Testing::Raster raster;
      const Error drawn = ErrorOf([&] { raster = DrawPage(document_->GetCore(), pages[i]->GetDictionary()); });
      ASSERT_EQ(drawn.GetCode(), 0) << drawn.ToString();
      ASSERT_FALSE(raster.Empty());
      const std::uint8_t* inside = raster.Pixel(5, 15);
      const std::uint8_t* outside = raster.Pixel(15, 5);
      EXPECT_EQ(inside[0], 255);
      EXPECT_EQ(inside[1], 0);
      EXPECT_EQ(outside[1], 255);
    }
    document_.reset();
  }
}

// Damaged files of the shared corpus whose pages pdftoppm renders: the library finds at
// least as many pages as pdfinfo counts (it does not cut the list at a root /Count that is
// too small), and opens every one of them.
// The fixture's start of the library costs more than the check of a file, so it runs on the
// listed files only, around this.
class DamagedCorpusTree : public Velmora::Testing::FixtureAround<PageTreeTest> {
 private:
  void Check(const Velmora::Testing::CorpusFile& file) override;
};

void DamagedCorpusTree::Check(const Velmora::Testing::CorpusFile& file) {
  const std::string info = Sarn::Testing::PdfInfo(file, "");
  const std::size_t at = info.find("Pages:");
  if (at == std::string::npos) return;
  const int expected = std::atoi(info.c_str() + at + 6);
  Velmora::Testing::CorpusTally("checked");
  std::vector<PageHandle> pages;
  const Error error = ErrorOf([&] {
    document_ = Open(file.Path());
    pages = document_->GetPages();
  });
  ASSERT_EQ(error.GetCode(), 0) << error.ToString();
  EXPECT_GE(static_cast<int>(pages.size()), expected);
  for (const PageHandle& handle : pages) {
    const Error read = ErrorOf([&] { (void)handle->GetDictionary()->Resources; });
    EXPECT_EQ(read.GetCode(), 0) << read.ToString();
  }
  document_.reset();
}

QUARLIN_CORPUS_CHECK(PageTreeTest, CorpusDamagedTreesKeepThePagesPopplerShows, "pdfium") {
  static const std::set<std::string> kFiles = {"bad_page_type.pdf", "bug_1229106.pdf",  "bug_1506.pdf",
                                               "bug_680376.pdf",    "viewer_ref.pdf",   "bug_481363.pdf",
                                               "trailer_unterminated.pdf", "bug_455199.pdf"};
  if (kFiles.count(file.Name()) == 0) return;
  if (!Velmora::Testing::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  SCOPED_TRACE(file.Name());
  DamagedCorpusTree().Run(file);
}

QUARLIN_CORPUS_TOTALS(PageTreeCorpusDamagedTrees) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  if (!Velmora::Testing::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  EXPECT_GT(totals.Get("PageTreeTest.CorpusDamagedTreesKeepThePagesPopplerShows", "checked"), 0);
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
  EXPECT_EQ(CodeOf([&] { MapFontNameToFont("G1", resources); }), ERR_PDF_STREAM_CORRUPTED);
  // The file layer drops an entry it cannot read at all; a name held with an empty handle
  // is there but unusable.
  resources->ExtGState.insert_or_assign(Mosk::String("G0"), Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter>());
  EXPECT_EQ(CodeOf([&] { MapGSNameToGS("G0", resources); }), ERR_PDF_SYNTAX);

  const AnnotationArrayPtr annots = page->Annots;
  EXPECT_FALSE(IsAnnotationNameUnique(u"Note 1", annots));
  EXPECT_TRUE(IsAnnotationNameUnique(u"Note 2", annots));
  EXPECT_TRUE(IsAnnotationNameUnique(u"Widget", annots));  // widgets are not looked at
  EXPECT_TRUE(IsAnnotationNameUnique(u"", annots));        // no annotation has an empty NM
  EXPECT_TRUE(IsAnnotationNameUnique(u"Note 1", AnnotationArrayPtr()));

  using Space = Sarn::ColorSpace;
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
  EXPECT_FALSE(IsAnnotationNameUnique(u"", FindPage(Root(), 1)->Annots));
}

// The interactive form's hierarchy: merged fields, fields with widget kids, fields whose kids
// are merged fields, a mixed family, and the hierarchies the walk refuses.
TEST_F(PageTreeTest, TerminalFieldWalk) {
  const std::string widget = " /Subtype /Widget /Rect [0 0 10 10]";
  struct Case {
    const char* name;
    std::vector<std::string> fields;  // objects 4 ..; object 4 .. listed in Fields per `top`
    std::vector<int> top;
    std::vector<std::pair<int, bool>> expected;  // (object number, merged)
    std::vector<int> kinds;  // GetFieldWidgetKind of objects 4, 5, ... (as many as given)
    std::vector<std::string> skipped;  // full names of the fields left out, in walk order
  };
  const Case cases[] = {
      {"merged field", {"<< /FT /Tx /T (a)" + widget + " >>"}, {4}, {{4, true}}, {1}, {}},
      {"field with widget kids",
       {"<< /FT /Btn /T (b) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R" + widget + " >>",
        "<< /Parent 4 0 R" + widget + " >>"},
       {4},
       {{4, false}},
       {0, 2, 2},
       {}},
      {"kids are merged fields",
       {"<< /T (c) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R /T (c1)" + widget + " >>",
        "<< /Parent 4 0 R /T (c2)" + widget + " >>"},
       {4},
       {{5, true}, {6, true}},
       {0, 1, 1},
       {}},
      // Some writers give each button of a radio group the group's FT and DA: without a T
      // of their own they are the group's widgets all the same.
      {"widget kids repeating their field's entries",
       {"<< /FT /Btn /Ff 49152 /T (r) /Kids [5 0 R 6 0 R] >>",
        "<< /Parent 4 0 R /FT /Btn /DA (/ZaDb 0 Tf 0 g)" + widget + " >>",
        "<< /Parent 4 0 R /FT /Btn /DA (/ZaDb 0 Tf 0 g)" + widget + " >>"},
       {4},
       {{4, false}},
       {0, 2, 2},
       {}},
      {"merged kid beside a pure widget",
       {"<< /FT /Tx /T (d) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R /T (d1)" + widget + " >>",
        "<< /Parent 4 0 R" + widget + " >>"},
       {4},
       {{4, false}},
       {0, 2, 2},
       {}},
      // A field with neither kids nor a widget lists nothing and the walk goes on past it,
      // as past a Kids or Fields element that is no field.
      {"pure widget beside a field without widget",
       {"<< /T (e) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R" + widget + " >>",
        "<< /Parent 4 0 R /T (e2) >>"},
       {4},
       {{4, false}},
       {0, 2, 0},
       {}},
      // What cannot be placed is left out and named; the walk goes on.
      {"pure widget in Fields", {"<< /T (f)" + widget + " >>"}, {4}, {}, {2}, {"f"}},
      {"widget listed in Fields beside its field",
       {"<< /FT /Tx /T (w) /Kids [5 0 R] >>", "<< /Parent 4 0 R" + widget + " >>"},
       {4, 5},
       {{4, false}},
       {0, 2},
       {}},
      {"field without kids or widget, then a merged field",
       {"<< /FT /Tx /T (g) >>", "<< /FT /Tx /T (g2)" + widget + " >>"},
       {4, 5},
       {{5, true}},
       {0, 1},
       {}},
      {"kids that are no fields, or fields of nothing",
       {"<< /T (k) /Kids [5 0 R 7 6 0 R] >>", "<< /Parent 4 0 R /T (k1) >>",
        "<< /Parent 4 0 R /T (k2)" + widget + " >>"},
       {4},
       {{6, true}},
       {0, 0, 1},
       {}},
      {"Kids loop",
       {"<< /T (h) /Kids [5 0 R] >>", "<< /Parent 4 0 R /T (h1) /Kids [4 0 R] >>"},
       {4},
       {},
       {0, 0},
       {"h"}},
      // A button of a group put one level down under a node without T and without a widget,
      // the node repeating the group's FT and the button without a Parent: the node's widgets
      // are the group's, wherever the node stands among them.
      {"nameless holder among a group's widgets",
       {"<< /FT /Btn /Ff 49152 /T (r1) /Kids [5 0 R 6 0 R 7 0 R] >>",
        "<< /Parent 4 0 R /FT /Btn" + widget + " >>", "<< /Parent 4 0 R /FT /Btn /Kids [8 0 R] >>",
        "<< /Parent 4 0 R /FT /Btn" + widget + " >>", "<<" + widget + " >>"},
       {4},
       {{4, false}},
       {0, 2, 0, 2, 2},
       {}},
      {"nameless holder before the widgets",
       {"<< /FT /Btn /Ff 49152 /T (r2) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R /Kids [7 0 R] >>",
        "<< /Parent 4 0 R" + widget + " >>", "<< /Parent 5 0 R" + widget + " >>"},
       {4},
       {{4, false}},
       {0, 0, 2, 2},
       {}},
      // Widgets beside a field of its own, directly or under a nameless node: the field of the
      // widgets is left out, the field beside them is listed.
      {"widgets beside a named field",
       {"<< /FT /Tx /T (m) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R" + widget + " >>",
        "<< /Parent 4 0 R /T (m1) /Kids [7 0 R] >>", "<< /Parent 6 0 R" + widget + " >>"},
       {4},
       {{6, false}},
       {0, 2, 0, 2},
       {"m"}},
      {"widgets beside a named field under a nameless node",
       {"<< /FT /Btn /T (n) /Kids [5 0 R 6 0 R] >>", "<< /Parent 4 0 R" + widget + " >>",
        "<< /Parent 4 0 R /Kids [7 0 R] >>", "<< /Parent 6 0 R /T (n1)" + widget + " >>"},
       {4},
       {{7, true}},
       {0, 2, 0, 1},
       {"n"}},
      // Some writers give a field that has kids widget entries of its own: its kids make it a
      // node, whether they are its widgets or fields of their own.
      {"group with widget entries over its widget",
       {"<< /FT /Btn /Ff 32768 /T (s) /V /on /Subtype /Widget /Kids [5 0 R] >>",
        "<< /Parent 4 0 R /FT /Btn" + widget + " >>"},
       {4},
       {{4, false}},
       {0, 2},
       {}},
      {"node with widget entries over merged fields without Parent",
       {"<< /T (t)" + widget + " /Kids [5 0 R 6 0 R] >>", "<< /FT /Tx /T (t1)" + widget + " >>",
        "<< /FT /Tx /T (t2)" + widget + " >>"},
       {4},
       {{5, true}, {6, true}},
       {0, 1, 1},
       {}},
      {"two top-level fields",
       {"<< /FT /Tx /T (i)" + widget + " >>", "<< /FT /Ch /T (j)" + widget + " >>"},
       {4, 5},
       {{4, true}, {5, true}},
       {1, 1},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniPdf pdf;
    std::string fields;
    for (const int top : c.top) fields += MiniPdf::Ref(top) + " ";
    pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] >> >>");
    pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    pdf.Add(PageBody(2));
    for (const std::string& field : c.fields) pdf.Add(field);
    OpenMini(pdf, 1);
    for (std::size_t i = 0; i < c.kinds.size(); ++i)
      EXPECT_EQ(GetFieldWidgetKind(Object<Sarn::Dictionary_InteractiveForm_Field>(static_cast<int>(4 + i))),
                c.kinds[i])
          << "object " << 4 + i;
    TerminalFieldList list{{FieldPtr(), true}};
    const Error listing = ErrorOf([&] { CoreOf().EnumTerminalFormFields(list); });
    EXPECT_TRUE(listing.IsEmpty()) << listing.ToString();
    ASSERT_EQ(list.size(), c.expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].first.GetRep(),
                Object<Sarn::Dictionary_InteractiveForm_Field>(c.expected[i].first).GetRep());
      EXPECT_EQ(list[i].second, c.expected[i].second);
    }
    std::vector<std::string> skipped;
    for (const WString& name : CoreOf().GetSkippedFormFieldNames())
      skipped.emplace_back(name.begin(), name.end());
    EXPECT_EQ(skipped, c.skipped);
    document_.reset();
  }
  EXPECT_EQ(CodeOf([] { FormFieldEntriesMissing(FieldPtr()); }), ERR_WRONG_PARAM);
}

// A radio group whose second button sits under a node without T and without a widget: the
// page lists the group once per button, in Kids order, and a button removed from under the
// node takes the node, left empty, along.
TEST_F(PageTreeTest, WidgetsUnderANamelessHolderAreTheirFieldsWidgets) {
  const std::string widget = " /Subtype /Widget /Rect [0 0 10 10]";
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
  pdf.Add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /Annots [5 0 R 8 0 R 7 0 R] >>");
  pdf.Add("<< /FT /Btn /Ff 49152 /T (r1) /Kids [5 0 R 6 0 R 7 0 R] >>");
  pdf.Add("<< /Parent 4 0 R /FT /Btn" + widget + " >>");
  pdf.Add("<< /Parent 4 0 R /FT /Btn /Kids [8 0 R] >>");
  pdf.Add("<< /Parent 4 0 R /FT /Btn" + widget + " >>");
  pdf.Add("<<" + widget + " >>");
  OpenMini(pdf, 1);
  const auto field = [&](int n) { return Object<Sarn::Dictionary_InteractiveForm_Field>(n); };
  std::vector<FieldPtr> widgets;
  CollectFieldWidgets(field(4), widgets);
  ASSERT_EQ(widgets.size(), 3u);
  EXPECT_EQ(widgets[0].GetRep(), field(5).GetRep());
  EXPECT_EQ(widgets[1].GetRep(), field(8).GetRep());
  EXPECT_EQ(widgets[2].GetRep(), field(7).GetRep());
  EXPECT_EQ(FindWidgetHolder(field(4), field(8)).GetRep(), field(6).GetRep());
  EXPECT_EQ(FindWidgetHolder(field(4), field(7)).GetRep(), field(4).GetRep());
  EXPECT_TRUE(FindWidgetHolder(field(6), field(5)).IsNull());

  const PageHandle page = document_->GetPages().at(0);
  const Page::FieldWidgetList listed = page->GetPageFormFields();
  ASSERT_EQ(listed.size(), 3u);
  for (const auto& [owner, shown] : listed) EXPECT_EQ(owner.GetRep(), field(4).GetRep());
  EXPECT_EQ(page->GetFormFieldName(1), WString(u"r1"));
  page->RemoveFormField(field(4), field(8));
  EXPECT_EQ(field(4)->Kids.size(), 2u);
  CollectFieldWidgets(field(4), widgets);
  EXPECT_EQ(widgets.size(), 2u);
  EXPECT_EQ(page->GetNumberOfFormFields(), 2u);
}

// Fixtures of one bad entry each (tests/fixtures/make_badentries.py): the entry costs itself
// alone, and what surrounds it reads.
TEST_F(PageTreeTest, BadEntryFixturesKeepWhatSurroundsTheEntry) {
  const std::filesystem::path folder = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "badentries";
  // A root that lists itself: the loop is cut where it closes, the page after it stays.
  document_ = Open(folder / "pagetree-selfkid.pdf");
  EXPECT_EQ(document_->GetPages().size(), 1u);
  // Contents naming a missing object between two parts: both parts are read. Contents
  // naming a dictionary: empty content.
  document_ = Open(folder / "contents-missing.pdf");
  std::vector<PageHandle> pages = document_->GetPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(CoreOf().GetContent(pages[0]->GetDictionary())->GetOperators().operators.size(), 8u);
  EXPECT_TRUE(CoreOf().GetContent(pages[1]->GetDictionary())->GetOperators().operators.empty());
  pages.clear();
  // A field with neither kids nor a widget is passed over; the text field after it is listed.
  document_ = Open(folder / "form-nowidget.pdf");
  TerminalFieldList fields;
  CoreOf().EnumTerminalFormFields(fields);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].first.GetRep(), Object<Sarn::Dictionary_InteractiveForm_Field>(7).GetRep());
  // A six-byte language mark is skipped whole; an outline title keeps its byte 0x11.
  document_ = Open(folder / "title-lang.pdf");
  const auto info = CoreOf().GetInformation();
  ASSERT_TRUE(info.IsNotNull());
  EXPECT_EQ(std::u16string(info->Title.Value.begin(), info->Title.Value.end()), u"Super Visual Title");
  OutlineList outline;
  document_->GetOutline()->GetKids(outline);
  ASSERT_EQ(outline.size(), 1u);
  const WString title = outline[0]->GetTitle();
  EXPECT_EQ(std::u16string(title.begin(), title.end()), u"Part\u0011one");
  // Dates that do not read leave the field, the annotation and the information readable.
  document_ = Open(folder / "dates-bad.pdf");
  const auto field = Object<Sarn::Dictionary_InteractiveForm_Field>(6);
  EXPECT_EQ(field->FT, Sarn::Dictionary_InteractiveForm_Field::kText);
  EXPECT_TRUE(CoreOf().GetInformation()->CreationDate.IsNull());
  EXPECT_FALSE(CoreOf().GetInformation()->Title.Value.empty());
}

// Files of the shared corpus that other readers open and that one bad entry once cost a
// page, a tree or the whole form.
TEST_F(PageTreeTest, CorpusFilesWithOneBadEntry) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  const std::filesystem::path pdfium = std::filesystem::path(QUARLIN_CORPUS_DIR) / "pdfium";
  // Contents [6 0 R 7 0 R] where 7 is missing: the text of 6 is the page's.
  document_ = Open(pdfium / "bug_455199.pdf");
  std::vector<PageHandle> pages = document_->GetPages();
  ASSERT_EQ(pages.size(), 1u);
  int shows = 0;
  for (const Sarn::Content::Operator* op :
       CoreOf().GetContent(pages[0]->GetDictionary())->GetOperators().operators)
    shows += op->GetId() == Sarn::Content::kOperator_Tj;
  EXPECT_EQ(shows, 2);
  pages.clear();
  // A root whose Kids hold only itself: the loop is cut, the document opens without pages.
  document_ = Open(pdfium / "bug_544880.pdf");
  EXPECT_TRUE(document_->GetPages().empty());
  // A Dests tree with a name for a key: the tree reads, the pair is carried in its place.
  document_ = Open(pdfium / "annots_action_handling.pdf");
  const auto names = CoreOf().GetCatalog()->Names;
  ASSERT_TRUE(names.IsNotNull() && names->Dests.IsNotNull());
  ASSERT_EQ(names->Dests->Names.size(), 2u);
  EXPECT_FALSE(names->Dests->Names[0].IsMalformed());
  EXPECT_TRUE(names->Dests->Names[1].IsMalformed());
  // A field with neither kids nor a widget, and a Fields element that is a number; the radio
  // buttons, which repeat their group's FT without a T of their own, are the groups' widgets.
  document_ = Open(std::filesystem::path(QUARLIN_CORPUS_DIR) / "qpdf" / "form-errors.pdf");
  TerminalFieldList fields;
  const Error listed = ErrorOf([&] { CoreOf().EnumTerminalFormFields(fields); });
  EXPECT_TRUE(listed.IsEmpty()) << listed.ToString();
  EXPECT_GE(fields.size(), 7u);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
