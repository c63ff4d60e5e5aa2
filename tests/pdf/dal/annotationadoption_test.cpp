// Annotation dictionaries written directly into a page's Annots, as some producers write them:
// the page adopts them (numbers of their own) when its annotations are first asked for, without
// a change to the document, and they are then listed, changed, removed, undone and saved as the
// indirect ones are. Saved files are read back by qpdf and pikepdf.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/dal/annotation.h"
#include "pdf/dal/highlight.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/page.h"
#include "pdf/dal/square.h"
#include "pdf/dal/stickynote.h"
#include "pdf/typed/document.h"
#include "pdf/util.h"
#include "tests/pdf/dal/annotationkit.h"

namespace Velmora::Mosk::DAL {
namespace {

using Testing::AnnotationHandleTest;
using Testing::AnnotUtf8;
using Testing::MiniPdf;
namespace fs = std::filesystem;

// "Привет, мир" as a PDF text string (UTF-16BE with its byte order mark).
constexpr const char* kAdoptionCyrillic = "<FEFF041F04400438043204350442002C0020043C04380440>";

// A page of words under a note, a highlight whose Rect is written from its upper right corner,
// an ink without appearance (the three direct in Annots) and a square of its own object; a
// second page with a direct circle in an Annots array of its own; document information.
std::string AdoptionPdf() {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>");
  pdf.Add(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R /Annots [\n"
      "<< /Type /Annot /Subtype /Text /Rect [20 250 44 274] /Contents " +
      std::string(kAdoptionCyrillic) +
      " /T (Reviewer) /Name /Comment /C [1 0.8 0] /F 4 >>\n"
      "<< /Type /Annot /Subtype /Highlight /Rect [150 230 36 208] /QuadPoints [36 230 150 230 36 208 150 208] "
      "/C [1 1 0] /F 4 /Contents (marked) >>\n"
      "<< /Type /Annot /Subtype /Ink /Rect [40 40 160 140] /InkList [[50 50 100 130 150 60]] /C [0 0 1] "
      "/BS << /W 3 >> /F 4 >>\n"
      "6 0 R ] >>");
  const std::string words = "BT /F1 14 Tf 40 214 Td (Highlighted words) Tj ET";
  pdf.Add("<< /Length " + std::to_string(words.size()) + " >>\nstream\n" + words + "\nendstream");
  pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.Add("<< /Type /Annot /Subtype /Square /Rect [180 30 260 90] /C [1 0 0] /BS << /W 2 >> /P 3 0 R /Contents " +
          std::string(kAdoptionCyrillic) + " >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots 8 0 R >>");
  pdf.Add("[ << /Type /Annot /Subtype /Circle /Rect [20 20 80 80] /C [0 1 0] >> ]");
  pdf.Add("<< /Producer (a hand) >>");
  std::string bytes = pdf.Bytes(1);
  const std::string root = "/Root 1 0 R";
  bytes.replace(bytes.rfind(root), root.size(), root + " /Info 9 0 R");
  return bytes;
}

// Every annotation of page 1 (and the count of page 2's), one line each: subtype, whether it is
// an object of its own, Rect (the library writes it from its lower left corner), Contents,
// QuadPoints, InkList.
constexpr const char* kAdoptionDump = R"PY(
def nums(v):
    return ' '.join('%g' % float(x) for x in v)
for a in annots:
    ink = ';'.join(nums(s) for s in a.get('/InkList', []))
    print(str(a.Subtype), a.is_indirect, nums(a.Rect), str(a.get('/Contents', '')),
          nums(a.get('/QuadPoints', [])), ink, sep='|')
print('page 2:', len(pdf.pages[1].obj.Annots))
)PY";

const std::vector<std::string> kAdoptionOriginal = {
    "/Text|True|20 250 44 274|Привет, мир||",
    "/Highlight|True|36 208 150 230|marked|36 230 150 230 36 208 150 208|",
    "/Ink|True|40 40 160 140|||50 50 100 130 150 60",
    "/Square|True|180 30 260 90|Привет, мир||",
};

std::string AdoptionLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out + "page 2: 1\n";
}

class AnnotationAdoptionTest : public AnnotationHandleTest {};

// Listing the page adopts the three direct dictionaries: handles of their kinds, in Annots
// order, under new numbers, with their entries as written. Nothing counts as changed: no undo
// step, no change stamp, and a save leaves the file as it was.
TEST_F(AnnotationAdoptionTest, DirectDictionariesGetHandlesWithoutAChange) {
  const std::string bytes = AdoptionPdf();
  const fs::path path = WriteScratch("direct.pdf", bytes);
  const auto document = Open(path, true);
  Sarn::Document& store = document->GetCore()->GetDocument();
  const std::uint64_t stamp = store.GetChangeStamp();
  const PageHandle page = FirstPage(*document);

  const Page::AnnotationHandles listed = page->EnumerateAnnotations();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_NE(std::dynamic_pointer_cast<StickyNote>(listed[0]), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Highlight>(listed[1]), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Ink>(listed[2]), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Square>(listed[3]), nullptr);
  std::set<std::int64_t> numbers;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_TRUE(listed[i]->GetDictionary().IsIndirect()) << i;
    EXPECT_EQ(page->GetAnnotationIndex(listed[i]), i);
    numbers.insert(listed[i]->GetDictionary().GetObjNum());
  }
  EXPECT_EQ(numbers.size(), 4u);
  EXPECT_EQ(listed[3]->GetDictionary().GetObjNum(), 6);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(listed[i]->GetDictionary().GetObjNum(), 8) << i;
  EXPECT_EQ(page->GetAnnotationNumbers(nullptr, nullptr),
            (std::vector<std::int64_t>{listed[0]->GetDictionary().GetObjNum(),
                                       listed[1]->GetDictionary().GetObjNum(),
                                       listed[2]->GetDictionary().GetObjNum(), 6}));
  EXPECT_EQ(AnnotUtf8(listed[0]->GetContents()), "Привет, мир");
  EXPECT_EQ(listed[1]->GetCoordinates(), (Annotation::Rectangle{36, 208, 150, 230}));
  // Asked again, the same objects.
  const Page::AnnotationHandles again = page->EnumerateAnnotations();
  for (std::size_t i = 0; i < again.size(); ++i)
    EXPECT_EQ(again[i]->GetDictionary().GetObjNum(), listed[i]->GetDictionary().GetObjNum());
  // The second page's Annots is an object of its own: its circle is adopted the same way.
  const PageHandle second = document->GetPages().at(1);
  const Page::AnnotationHandles circles = second->EnumerateAnnotations();
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_TRUE(circles[0]->GetDictionary().IsIndirect());

  EXPECT_EQ(store.GetChangeStamp(), stamp);
  EXPECT_EQ(store.GetUndoSteps(), 0u);
  document->Save();
  EXPECT_EQ(Velmora::Testing::ReadFile(path), bytes);
}

// After an edit, a save writes the adopted objects with the page: the file checks clean, pikepdf
// reads every annotation, the edited one changed and the others as written, and pdftoppm draws
// the page. Undoing the edit before saving keeps the page's annotations too.
TEST_F(AnnotationAdoptionTest, EditsAreSavedWithTheAdoptedAnnotations) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  struct Case {
    const char* name;
    std::function<void(Page&, const Page::AnnotationHandles&)> edit;
    std::vector<std::string> expected;
    bool undo = false;
  };
  std::vector<std::string> moved = kAdoptionOriginal;
  moved[1] = "/Highlight|True|160 240 46 218|marked|36 230 150 230 36 208 150 208|";
  std::vector<std::string> noInk = kAdoptionOriginal;
  noInk.erase(noInk.begin() + 2);
  std::vector<std::string> added = kAdoptionOriginal;
  added.push_back("/Square|True|10 10 30 30|||");
  std::vector<std::string> retitled = kAdoptionOriginal;
  retitled[0] = "/Text|True|20 250 44 274|Пока||";
  const std::vector<Case> cases = {
      {"the highlight's rectangle",
       [](Page&, const Page::AnnotationHandles& list) { list[1]->SetCoordinates({160, 240, 46, 218}, true); },
       moved},
      {"the ink removed", [](Page& page, const Page::AnnotationHandles& list) { page.RemoveAnnotation(list[2]); },
       noInk},
      {"a square added",
       [](Page& page, const Page::AnnotationHandles&) {
         page.CreateAnnotation(page.AddAnnotation(4, WString()))->SetCoordinates({10, 10, 30, 30});
       },
       added},
      {"the note's text", [](Page&, const Page::AnnotationHandles& list) { list[0]->SetContents(u"Пока"); },
       retitled},
      {"the ink removed and the removal undone",
       [](Page& page, const Page::AnnotationHandles& list) { page.RemoveAnnotation(list[2]); }, kAdoptionOriginal,
       true},
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& test = cases[n];
    SCOPED_TRACE(test.name);
    const fs::path path = WriteScratch("edited-" + std::to_string(n) + ".pdf", AdoptionPdf());
    {
      const auto document = Open(path, true);
      const PageHandle page = FirstPage(*document);
      const Page::AnnotationHandles listed = page->EnumerateAnnotations();
      ASSERT_EQ(listed.size(), 4u);
      document->TakeSnapshot();
      test.edit(*page, listed);
      if (test.undo) {
        document->Undo(false);
        EXPECT_EQ(page->EnumerateAnnotations().size(), 4u);
        // A change after the undo, on the other page, is saved with the first page's objects.
        document->TakeSnapshot();
        document->GetPages().at(1)->EnumerateAnnotations().at(0)->SetContents(u"x");
      }
      EXPECT_TRUE(document->Save());
    }
    EXPECT_TRUE(QpdfCheckClean(path));
    std::string expected = AdoptionLines(test.expected);
    EXPECT_EQ(Pike(path, kAdoptionDump), expected);
    EXPECT_TRUE(Velmora::Testing::ExitsWith("pdftoppm -r 24 -png -f 1 -l 1 " + Velmora::Testing::ShellQuote(path) +
                                            " " + Velmora::Testing::ShellQuote(scratch_ / "peer") +
                                            " 2>/dev/null"));
    // Read again by the library: the saved annotations are its own objects now.
    const auto reopened = Open(path);
    EXPECT_EQ(FirstPage(*reopened)->EnumerateAnnotations().size(), test.expected.size());
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
