// Page::RemoveAnnotation: what it takes with an annotation (pop-up, replies, state replies,
// group members), what it leaves, what the saved file still carries, undo, and hostile reply
// structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/dal/stamp.h"
#include "pdf/io/file.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/streamfile.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;
using Testing::MiniPdf;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

class AnnotationRemovalTest : public AnnotationHandleTest {
 protected:
  // The object numbers of Annots, in order (0 for a direct entry).
  static std::vector<std::int64_t> AnnotsNumbers(Page& page) {
    std::vector<std::int64_t> numbers;
    const auto annots = page.GetDictionary()->Annots;
    for (const auto& [widget, annotation] : *annots) {
      const Sarn::Memory::SwapablePtrBase& held =
          annotation.IsNotNull() ? static_cast<const Sarn::Memory::SwapablePtrBase&>(annotation) : widget;
      numbers.push_back(held.IsNotNull() && held.IsIndirect() ? held.GetObjNum() : 0);
    }
    return numbers;
  }
};

// Page 1 of the fixture given a widget with a look of its own and a second reply (to the first reply), and the same
// page without the Text and the six entries that go with it, made by pikepdf; both keep
// page 2. The program prints the six object numbers.
constexpr const char* kRemovalFixtures = R"(import pikepdf, sys
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0].obj
annots = page.Annots
second = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=[150, 600, 170, 620],
    P=page, IRT=annots[5], Contents=String('second reply'), C=[0, 1, 0]))
look = pikepdf.Stream(pdf, b'1 0 0 rg 0 0 100 20 re f')
look.Type = Name.XObject
look.Subtype = Name.Form
look.BBox = [0, 0, 100, 20]
widget = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String('w'),
    Rect=[400, 700, 500, 720], P=page, F=4, MK=Dictionary(BG=[1, 0, 0]), V=String('field'),
    AP=Dictionary(N=look)))
annots.append(second)
annots.append(widget)
pdf.Root.AcroForm = Dictionary(Fields=Array([widget]))
pdf.save(sys.argv[2])
# Saving renumbers: the numbers are read from the saved file.
saved = pikepdf.open(sys.argv[2])
page = saved.pages[0].obj
gone = [page.Annots[i].objgen for i in (0, 1, 5, 6, 7, 9)]
page.Annots = pikepdf.Array([a for a in page.Annots if a.objgen not in gone])
saved.save(sys.argv[3])
print(' '.join(str(n) for n, g in gone))
)";

// Removing the Text of the fixture's first page: six entries go, the widget and the other
// four keep their order, the saved file holds none of the six and draws as pikepdf's copy
// without them; undo gives Annots back entry for entry.
TEST_F(AnnotationRemovalTest, TextGoesWithPopupRepliesStateAndGroup) {
  if (!HaveOracles() || !Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf, pikepdf or pdftoppm missing";
  const fs::path input = scratch_ / "removal-input.pdf";
  const fs::path expected = scratch_ / "removal-expected.pdf";
  const fs::path full = scratch_ / "removal-full.pdf";
  const std::string gone = RunPython(kRemovalFixtures, {TypedData("pdfmark-annotations.pdf"), input, expected});
  ASSERT_EQ(std::count(gone.begin(), gone.end(), ' '), 5) << gone;
  {
    const auto document = Open(input, true);
    const PageHandle page = FirstPage(*document);
    const std::vector<std::int64_t> before = AnnotsNumbers(*page);
    ASSERT_EQ(before.size(), 11u);
    document->TakeSnapshot();
    EXPECT_EQ(page->RemoveAnnotation(At(*page, 0)), 6u);
    const std::vector<std::int64_t> after = AnnotsNumbers(*page);
    EXPECT_EQ(after, (std::vector<std::int64_t>{before[2], before[3], before[4], before[8], before[10]}));
    document->Undo(true);
    EXPECT_EQ(AnnotsNumbers(*page), before);
    document->Redo();
    EXPECT_EQ(AnnotsNumbers(*page), after);
    // An annotation of the other page is not this page's: nothing changes.
    const PageHandle second = document->GetPages().at(1);
    const std::uint64_t stamp = document->GetCore()->GetDocument().GetChangeStamp();
    EXPECT_EQ(CodeOf([&] { page->RemoveAnnotation(At(*second, 0)); }), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(document->GetCore()->GetDocument().GetChangeStamp(), stamp);
    SaveInFull(*document, full);
  }
  EXPECT_TRUE(QpdfCheckClean(full));
  const std::string program =
      "import json, subprocess, sys\n"
      "out = subprocess.run(['qpdf', '--json=2', '--json-key=qpdf', sys.argv[1]], capture_output=True).stdout\n"
      "objects = json.loads(out)['qpdf'][1]\n"
      "print([n for n in '" +
      gone.substr(0, gone.find('\n')) +
      "'.split() if 'obj:%s 0 R' % n in objects])\n"
      "def render(path):\n"
      "  return subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', path], capture_output=True).stdout\n"
      "print(render(sys.argv[1]) == render(sys.argv[2]))\n";
  EXPECT_EQ(RunPython(program, {full, expected}), "[]\nTrue\n");
}

// What the removed annotations own goes with them unless an annotation left on the page uses
// it: the attachment's file is nowhere in the saved bytes, while a stamp's N that another
// stamp shares stays for the other. Removing the last annotation leaves an empty Annots.
TEST_F(AnnotationRemovalTest, OwnedObjectsGoUnlessShared) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path input = scratch_ / "owned-input.pdf";
  const fs::path full = scratch_ / "owned-full.pdf";
  // A second stamp on page 2 sharing the first stamp's N; the numbers of that N and of the
  // attachment's embedded file, and the file's stored bytes.
  const std::string prepared = RunPython(
      "import pikepdf, sys\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "annots = pdf.pages[1].obj.Annots\n"
      "stamp = annots[6]\n"
      "twin = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Stamp,\n"
      "    Rect=[450, 250, 510, 450], AP=pikepdf.Dictionary(N=stamp.AP.N)))\n"
      "annots.append(twin)\n"
      "pdf.save(sys.argv[2])\n"
      "saved = pikepdf.open(sys.argv[2])\n"
      "annots = saved.pages[1].obj.Annots\n"
      "ef = annots[9].FS.EF.F\n"
      "open(sys.argv[3], 'wb').write(ef.read_raw_bytes())\n"
      "print(annots[6].AP.N.objgen[0], ef.objgen[0])\n",
      {TypedData("pdfmark-annotations.pdf"), input, scratch_ / "embedded.bin"});
  const std::string embedded = ReadFile(scratch_ / "embedded.bin");
  ASSERT_FALSE(embedded.empty()) << prepared;
  {
    const auto document = Open(input, true);
    const PageHandle page = document->GetPages().at(1);
    EXPECT_EQ(page->RemoveAnnotation(At(*page, 9)), 1u);  // the file attachment
    EXPECT_EQ(page->RemoveAnnotation(At(*page, 6)), 1u);  // the first stamp
    SaveInFull(*document, full);
  }
  EXPECT_TRUE(QpdfCheckClean(full));
  EXPECT_EQ(ReadFile(full).find(embedded), std::string::npos);
  const std::string numbers = prepared.substr(0, prepared.find('\n'));
  const std::string program =
      "import pikepdf, sys\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "n, ef = (int(x) for x in '" +
      numbers +
      "'.split())\n"
      "twin = pdf.pages[1].obj.Annots[-1]\n"
      "print(twin.AP.N.objgen[0] == n, len(twin.AP.N.read_raw_bytes()) > 0)\n"
      "print(any(o.objgen[0] == ef for o in pdf.objects if o is not None and o.is_indirect))\n";
  EXPECT_EQ(RunPython(program, {full}), "True True\nFalse\n");

  // The last annotation of a page.
  const auto single = OpenBytes("single.pdf", AnnotationsPdf({"<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >>"}));
  const PageHandle page = FirstPage(*single);
  EXPECT_EQ(page->RemoveAnnotation(At(*page, 0)), 1u);
  EXPECT_TRUE(page->GetDictionary()->Annots->empty());
  const fs::path empty = scratch_ / "single-full.pdf";
  SaveInFull(*single, empty);
  EXPECT_TRUE(QpdfCheckClean(empty));
  if (HaveOracles()) EXPECT_EQ(Pike(empty, "print(len(page.get('/Annots', [])))"), "0\n");
}

// A stamp whose N a stamp of another page shares: the other keeps it; an N of its own goes.
TEST_F(AnnotationRemovalTest, AppearanceSharedWithAnotherPageStays) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R] >>");
  pdf.Add("<< /Type /Annot /Subtype /Stamp /Rect [0 0 20 20] /P 3 0 R /AP << /N 8 0 R >> >>");
  pdf.Add("<< /Type /Annot /Subtype /Stamp /Rect [0 0 20 20] /P 3 0 R /AP << /N 9 0 R >> >>");
  pdf.Add("<< /Type /Annot /Subtype /Stamp /Rect [0 0 20 20] /P 4 0 R /AP << /N 8 0 R >> >>");
  pdf.Add(Testing::FormXObject("0 0 1 rg 0 0 20 20 re f"));
  pdf.Add(Testing::FormXObject("1 0 0 rg 0 0 20 20 re f"));
  const auto document = OpenBytes("shared.pdf", pdf.Bytes(1));
  const auto pages = document->GetPages();
  EXPECT_EQ(pages[0]->RemoveAnnotation(At(*pages[0], 1)), 1u);
  EXPECT_EQ(pages[0]->RemoveAnnotation(At(*pages[0], 0)), 1u);
  const FormPtr shared = At(*pages[1], 0)->GetNormalAppearanceForm();
  ASSERT_TRUE(shared.IsNotNull());
  EXPECT_EQ(shared->Data, "0 0 1 rg 0 0 20 20 re f");
  // Object 9, the removed stamp's own N, is deleted: the store no longer reads it.
  const Sarn::SwapablePtr<Sarn::Stream_XObject_Form> own(&document->GetCore()->GetDocument(), 9, 0);
  EXPECT_NE(CodeOf([&] { (void)own->Data; }), 0);
}

// A file attachment annotation whose file the document's attachment list also holds: the
// list keeps its file reference and bytes (directly, or through a list entry that is
// a direct dictionary naming the same stream); with a list that cannot be read, nothing
// the annotation owns is deleted.
TEST_F(AnnotationRemovalTest, FilesTheAttachmentListHoldsStay) {
  const std::string bytes = "attached bytes";
  const std::string stream = "<< /Type /EmbeddedFile /Length " + std::to_string(bytes.size()) + " >>\nstream\n" +
                             bytes + "\nendstream";
  struct Case {
    const char* name;
    std::string names;  // the catalog's Names entry
    bool referenceStays;     // object 6, the annotation's file reference
    bool bytesSaved;    // the list still reaches the bytes in the saved file
  };
  const std::vector<Case> cases = {
      {"same file reference", "<< /EmbeddedFiles << /Names [(a.txt) 6 0 R] >> >>", true, true},
      {"direct entry, same stream",
       "<< /EmbeddedFiles << /Names [(a.txt) << /Type /Filespec /F (a.txt) /EF << /F 7 0 R >> >>] >> >>",
       false, true},
      {"unreadable list", "<< /EmbeddedFiles 8 0 R >>", true, false},
  };
  for (const Case& test : cases) {
    MiniPdf pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R /Names " + test.names + " >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R] >>");
    pdf.Add("<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P 3 0 R /FS 6 0 R >>");
    pdf.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /P 3 0 R >>");
    pdf.Add("<< /Type /Filespec /F (a.txt) /EF << /F 7 0 R >> >>");
    pdf.Add(stream);
    pdf.Add("<< /Kids [8 0 R] >>");  // a tree node that is its own kid
    const auto document = OpenBytes("attached.pdf", pdf.Bytes(1));
    const PageHandle page = FirstPage(*document);
    EXPECT_EQ(page->RemoveAnnotation(At(*page, 0)), 1u) << test.name;
    EXPECT_EQ(AnnotsNumbers(*page), (std::vector<std::int64_t>{5})) << test.name;
    const Sarn::SwapablePtr<Sarn::Dictionary_Filespec> fileRef(&document->GetCore()->GetDocument(), 6, 0);
    EXPECT_EQ(CodeOf([&] { (void)fileRef->EF; }) == 0, test.referenceStays) << test.name;
    const Sarn::SwapablePtr<Sarn::Stream_File> file(&document->GetCore()->GetDocument(), 7, 0);
    EXPECT_EQ(CodeOf([&] { (void)file->Data; }), 0) << test.name;
    if (!test.bytesSaved || !HaveOracles()) continue;
    const fs::path full = scratch_ / (std::string("attached-") + std::to_string(&test - cases.data()) + ".pdf");
    SaveInFull(*document, full);
    EXPECT_TRUE(QpdfCheckClean(full)) << test.name;
    EXPECT_EQ(Pike(full, "print(pdf.Root.Names.EmbeddedFiles.Names[1].EF.F.read_bytes().decode())"), bytes + "\n")
        << test.name;
  }
}

// Reply structures that point back: each removal ends, takes each annotation once and keeps
// the unrelated square.
TEST_F(AnnotationRemovalTest, HostileReplyStructures) {
  const std::string square = "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /P {P} >>";
  struct Case {
    const char* name;
    std::vector<std::string> annotations;
    std::uint32_t removed;
  };
  const std::vector<Case> cases = {
      {"self IRT", {"<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /IRT {A0} >>", square}, 1},
      {"IRT cycle of two",
       {"<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /IRT {A1} >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /IRT {A0} /RT /Group >>", square},
       2},
      {"pop-up its own parent",
       {"<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] /Parent {A0} >>", square}, 1},
      {"note and pop-up naming each other",
       {"<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Popup {A1} /IRT {A1} >>",
        "<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] /Parent {A0} >>", square},
       2},
  };
  for (const Case& test : cases) {
    const auto document = OpenBytes("hostile.pdf", AnnotationsPdf(test.annotations));
    const PageHandle page = FirstPage(*document);
    EXPECT_EQ(page->RemoveAnnotation(At(*page, 0)), test.removed) << test.name;
    EXPECT_EQ(page->GetDictionary()->Annots->size(), 1u) << test.name;
  }

  // A reply chain 2,000 deep, removed from its root in one call.
  constexpr int kDepth = 2000;
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string annots = "[";
  for (int i = 0; i <= kDepth; ++i) annots += " " + MiniPdf::Ref(4 + i);
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots " + annots + " ] >>");
  for (int i = 0; i < kDepth; ++i)
    pdf.Add("<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /P 3 0 R" +
            (i == 0 ? std::string() : " /IRT " + MiniPdf::Ref(4 + i - 1)) + " >>");
  pdf.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /P 3 0 R >>");
  const auto document = OpenBytes("chain.pdf", pdf.Bytes(1));
  const PageHandle page = FirstPage(*document);
  EXPECT_EQ(page->RemoveAnnotation(At(*page, 0)), static_cast<std::uint32_t>(kDepth));
  EXPECT_EQ(AnnotsNumbers(*page), (std::vector<std::int64_t>{4 + kDepth}));
  const fs::path full = scratch_ / "chain-full.pdf";
  SaveInFull(*document, full);
  if (Velmora::Testing::HaveTool("qpdf")) EXPECT_TRUE(QpdfCheckClean(full));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
