/*
 * Reads and edits document outlines and checks titles, nesting, open state, target pages and error
 * codes. The input is fixture files, one PDF assembled object by object, and a chosen set of
 * corpus files. Describe flattens a tree to text, which is compared with literal lines or with
 * what pikepdf reads from the same file; edited documents are saved and read back through qpdf.
 * The corpus part asks less: the walks have to end, and most errors thrown on the way are
 * accepted.
 */
#include "pdf/dal/outline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/dal/action.h"
#include "pdf/dal/attachment.h"
#include "pdf/dal/nametree.h"
#include "pdf/util.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/dal/navigationkit.h"
#include "tests/pdf/errorof.h"

using QuarlinTest::CodeOf;

namespace Velmora::Mosk::DAL {
namespace {

using Testing::Fixture;
using Testing::OpenCore;
using Velmora::Testing::ShellQuote;

std::string Utf8(const WString& text) {
  const String out = Util::U16ToU8(std::u16string_view(text.data(), text.size()));
  return std::string(out.data(), out.size());
}

// One line per item in tree order: depth, title, open state (+ open, - closed, 0 neither)
// and the destination's page counted from 1 (0 when it has none).
std::string Describe(const OutlinePtr& root) {
  std::string out;
  std::function<void(const OutlinePtr&, int)> walk = [&](const OutlinePtr& item, int depth) {
    // Each item gets a fresh list, because GetKids leaves its argument as it was for an item with
    // neither First nor Count; a reused list would then show the kids of another item.
    OutlineList kids;
    item->GetKids(kids);
    for (const OutlinePtr& kid : kids) {
      const auto& count = kid->GetItem()->Count;
      // A missing Count and a Count of 0 both give "0". Otherwise only the sign matters, so -10
      // gives "-".
      const char* open = count.IsNull() || count->Value == 0 ? "0" : count->Value > 0 ? "+" : "-";
      std::int32_t page = 0;
      // A named destination is not resolved and counts as page 0, just as the script below answers
      // 0 for a Dest that is not an array.
      if (const DestinationPtr destination = kid->GetDestination(); destination && !destination->IsNamed()) {
        // The number of the page object is preferred; the destination's own number is used only
        // when there is no page handle.
        const PageHandle handle = destination->GetPage();
        page = handle ? handle->GetPageNo() : destination->GetPageNo();
      }
      // The line is written before the walk goes down, so an item precedes its kids. The script
      // writes in the same order, and the two texts can be compared directly.
      out += std::to_string(depth) + "|" + Utf8(kid->GetTitle()) + "|" + open + "|" + std::to_string(page) + "\n";
      walk(kid, depth + 1);
    }
  };
  walk(root, 0);
  return out;
}

// The same lines as pikepdf reads them.
const char* const kPikepdfOutline = R"(
pages = {p.obj.objgen: i + 1 for i, p in enumerate(pdf.pages)}
def page_of(dest):
    if dest is None or not isinstance(dest, pikepdf.Array):
        return 0
    first = dest[0]
    if isinstance(first, pikepdf.Dictionary):
        return pages.get(first.objgen, 0)
    if first is None:
        return 1
    return int(first) + 1
def walk(item, depth):
    kid = item.get('/First')
    while kid is not None:
        count = int(kid.get('/Count', 0))
        sign = '0' if count == 0 else ('+' if count > 0 else '-')
        sys.stdout.write('%d|%s|%s|%d\n' % (depth, str(kid.Title), sign, page_of(kid.get('/Dest'))))
        walk(kid, depth + 1)
        kid = kid.get('/Next')
walk(pdf.Root.Outlines, 0)
)";

class DalOutlineTest : public Testing::NavigationTest {};

TEST_F(DalOutlineTest, WriterBookmarksMatchPikepdf) {
  // Pikepdf returns an empty string when it cannot run, which would look like a mismatch, so the
  // test is skipped instead.
  if (!Testing::HavePikepdf()) GTEST_SKIP() << "pikepdf is not installed";
  const auto path = Fixture("writer-bookmarks.pdf");
  const CorePtr core = OpenCore(path);
  const OutlinePtr root = GetOutline(core);
  ASSERT_TRUE(root);
  const std::string ours = Describe(root);
  // Titles, order, open states and pages must all agree. An integer page in a Dest counts from 0
  // and the script adds 1, so 3 there is page 4 on both sides.
  EXPECT_EQ(ours, Testing::Pikepdf(path, kPikepdfOutline));
  // Nested, with closed items and destinations on three pages.
  EXPECT_NE(ours.find("|-|"), std::string::npos);
  EXPECT_NE(ours.find("|+|"), std::string::npos);
  // Depth is 0 for the root's own kids, so 2 puts this title on the third level.
  EXPECT_NE(ours.find("2|Earlier Work"), std::string::npos);
  EXPECT_NE(ours.find("|3\n"), std::string::npos);
}

// The root has no Count and an item has children without Count: both list their children.
TEST_F(DalOutlineTest, ChildrenAreListedWithoutCount) {
  const CorePtr core = OpenCore(Fixture("outline-cases.pdf"));
  const OutlinePtr root = GetOutline(core);
  ASSERT_TRUE(root);
  const std::string expected =
      "0|By reference|0|3\n0|By integer|0|4\n0|By null|0|1\n0|Children without Count|0|0\n"
      "1|Child one|0|5\n1|Child two|0|6\n0|Actions|-|0\n1|next3|0|0\n";
  // Only the start of the text is compared; the items after next3 are not part of this check.
  EXPECT_EQ(Describe(root).substr(0, expected.size()), expected);
  // Without a Count the root is not expanded, although its kids are listed.
  EXPECT_FALSE(root->IsExpanded());
}

TEST_F(DalOutlineTest, NextCycleStopsAtTheRepeat) {
  const CorePtr core = OpenCore(Fixture("outline-cycle.pdf"));
  OutlineList kids;
  GetOutline(core)->GetKids(kids);
  // The walk along Next ends quietly at the first item it has already met: three kids are listed,
  // none twice, and no error is thrown.
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(Utf8(kids[2]->GetTitle()), "C");
}

// Items that name only a structure element (SE) lead to its page: the element's own Pg, else the
// Pg of its first kid, depth first, that has one (an element, a marked-content reference or an
// object reference, in an array or alone); an element whose kids lead back to it, or which names
// no page anywhere, answers 0, and so does an item without SE.
TEST_F(DalOutlineTest, StructureElementItemsLeadToTheElementsPage) {
  // The bodies below name objects by literal numbers, so the order of the calls matters: catalog
  // 1, page tree 2, outline root 3, pages 4 to 6. An object added in between would shift the
  // numbers and break the references.
  Testing::MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>");
  // Takes number 3 now; the body follows at the end, when the numbers of the first and last item
  // are known.
  const int outlines = pdf.Reserve();
  // Objects 4, 5 and 6 are pages 1, 2 and 3, so an expected page is the object number in Pg less
  // 3.
  for (int n = 0; n < 3; ++n) pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  struct Case {
    const char* title;
    std::string element;  // the SE value, a direct dictionary or a reference
    std::int32_t page;
  };
  const int own = pdf.Add("<< /Type /StructElem /S /P /Pg 5 0 R /K 0 >>");
  const int deep = pdf.Add("<< /Type /StructElem /S /Span /K << /Type /MCR /Pg 6 0 R /MCID 2 >> >>");
  // There is no Pg here, so the search goes through K in order: the integer and the object
  // reference name no page, then `deep` has none of its own, but its marked-content reference has
  // Pg 6 0 R, page 3.
  const int middle = pdf.Add("<< /Type /StructElem /S /Div /K [1 << /Type /OBJR /Obj 1 0 R >> " +
                             Testing::MiniPdf::Ref(deep) + "] >>");
  // The two elements name each other, so one number has to be reserved before either body can be
  // written.
  const int loopA = pdf.Reserve();
  const int loopB = pdf.Add("<< /Type /StructElem /S /Div /K [" + Testing::MiniPdf::Ref(loopA) + "] >>");
  pdf.Set(loopA, "<< /Type /StructElem /S /Sect /K " + Testing::MiniPdf::Ref(loopB) + " >>");
  const std::vector<Case> cases = {
      {"own page", Testing::MiniPdf::Ref(own), 2},
      {"a kid's kid's reference", Testing::MiniPdf::Ref(middle), 3},
      {"direct, with an object reference on page 1",
       "<< /S /Figure /K << /Type /OBJR /Pg 4 0 R /Obj 1 0 R >> >>", 1},
      {"loop", Testing::MiniPdf::Ref(loopA), 0},
      {"no page anywhere", "<< /S /P /K [1 2 3] >>", 0},
      {"no element", "", 0},
  };
  std::vector<int> items;
  // All items are numbered first, because each body refers to the next item through Next.
  for (std::size_t i = 0; i < cases.size(); ++i) items.push_back(pdf.Reserve());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string body =
        std::string("<< /Title (") + cases[i].title + ") /Parent " + Testing::MiniPdf::Ref(outlines);
    // An empty `element` leaves the SE entry out altogether.
    if (!cases[i].element.empty()) body += " /SE " + cases[i].element;
    if (i + 1 < cases.size()) body += " /Next " + Testing::MiniPdf::Ref(items[i + 1]);
    pdf.Set(items[i], body + " >>");
  }
  pdf.Set(outlines, "<< /Type /Outlines /First " + Testing::MiniPdf::Ref(items.front()) + " /Last " +
                        Testing::MiniPdf::Ref(items.back()) + " /Count " + std::to_string(cases.size()) +
                        " >>");
  const std::filesystem::path path = scratch_ / "structure.pdf";
  Velmora::Testing::WriteFile(path, pdf.Bytes(1));
  const CorePtr core = OpenCore(path);
  OutlineList kids;
  GetOutline(core)->GetKids(kids);
  ASSERT_EQ(kids.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].title);
    EXPECT_EQ(Utf8(kids[i]->GetTitle()), cases[i].title);
    // The items have no Dest, so the page can be learned only from the structure element.
    EXPECT_EQ(kids[i]->GetDestination(), nullptr);
    EXPECT_EQ(kids[i]->GetStructureElementPageNo(), cases[i].page);
  }
}

TEST_F(DalOutlineTest, OpenStateAndErrors) {
  const CorePtr core = OpenCore(Fixture("outline-cases.pdf"));
  OutlineList kids;
  GetOutline(core)->GetKids(kids);
  ASSERT_EQ(kids.size(), 5u);
  const OutlinePtr actions = kids[4];
  EXPECT_FALSE(actions->IsExpanded());
  // Opening turns the sign of Count from -10 to 10 and keeps its size.
  actions->Expand();
  EXPECT_TRUE(actions->IsExpanded());
  EXPECT_EQ(actions->GetItem()->Count->Value, 10);
  // A second Expand must leave the positive Count alone; flipping the sign blindly would close the
  // item again.
  actions->Expand();
  EXPECT_EQ(actions->GetItem()->Count->Value, 10);
  actions->Collapse();
  EXPECT_EQ(actions->GetItem()->Count->Value, -10);
  kids[0]->Collapse();  // no Count: nothing
  EXPECT_TRUE(kids[0]->GetItem()->Count.IsNull());

  // Count without First; no Title.
  OutlineItemPtr bare(new Sarn::Dictionary_Outline());
  bare->Count = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(2));
  Outline broken(bare, core);
  OutlineList untouched;
  // A Count of 2 promises kids, so a missing First is damage here. An item with neither entry is
  // merely childless.
  EXPECT_EQ(CodeOf([&] { broken.GetKids(untouched); }), ERR_PDF_OBJECT_DAMAGED);
  EXPECT_EQ(CodeOf([&] { (void)broken.GetTitle(); }), ERR_PDF_OBJECT_DAMAGED);
  EXPECT_EQ(CodeOf([&] { broken.SetTitle(u"x"); }), ERR_MM_GENERAL_FAILURE);
  EXPECT_EQ(CodeOf([&] { Outline(OutlineItemPtr(), core); }), ERR_WRONG_PARAM);
  // Pages count from 1 and this document has six, so 0 and 7 are the nearest values outside the
  // range.
  EXPECT_EQ(CodeOf([&] { (void)kids[0]->AddKid(u"x", 0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { (void)kids[0]->AddKid(u"x", 7); }), ERR_WRONG_PARAM);
  // The page is refused without leaving a kid linked: First is still null after both failed calls.
  EXPECT_TRUE(kids[0]->GetItem()->First.IsNull());
}

// New items and new destinations refer to their pages by reference: qpdf finds the file
// clean, and every new Dest begins with the page's indirect reference.
TEST_F(DalOutlineTest, AddKidAndSetDestinationStorePageReferences) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const CorePtr core = OpenCore(Fixture("outline-cases.pdf"));
  const OutlinePtr root = GetOutline(core);
  OutlineList kids;
  root->GetKids(kids);
  // AddKid puts the new item in front of the existing kids, so the item added second ends up
  // first.
  const OutlinePtr first = root->AddKid(u"New first", 2);
  const OutlinePtr second = root->AddKid(u"Newer", 6);
  const OutlinePtr nested = kids[3]->AddKid(u"Nested", 5);
  kids[1]->SetDestination(std::make_shared<Destination>(4, false));
  kids[4]->SetTitle(u"Aktionen \u00e4");

  OutlineList after;
  root->GetKids(after);
  // Five kids from the file and two new ones; the nested item belongs to kids[3] and is not
  // counted here.
  ASSERT_EQ(after.size(), 7u);
  EXPECT_EQ(Utf8(after[0]->GetTitle()), "Newer");
  EXPECT_EQ(Utf8(after[1]->GetTitle()), "New first");
  EXPECT_EQ(root->GetItem()->Count->Value, 2);   // the root had no Count
  // A missing Count starts from 0 and grows only by what is added, so it is 1 here although the
  // item already had two kids.
  EXPECT_EQ(kids[3]->GetItem()->Count->Value, 1);
  // Comparing the reps checks that Prev names the very same object, not an equal copy.
  EXPECT_EQ(after[1]->GetItem()->Prev.GetRep(), after[0]->GetItem().GetRep());

  const auto saved = scratch_ / "outline-saved.pdf";
  Testing::SaveCopy(core, saved);
  EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null"));
  // In qpdf's JSON a reference is a string such as "12 0 R", and only a Dest that begins with a
  // page's reference is turned into a page number counted from 1. Any other first element is
  // printed as it stands. The prefix u: marks a text string.
  const std::string script = R"(
import json, subprocess
data = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True, check=True).stdout)
objects = data['qpdf'][1]
pages = [p['object'] for p in data['pages']]
for key, entry in objects.items():
    value = entry.get('value')
    if isinstance(value, dict) and 'title' not in value and '/Title' in value and '/Dest' in value:
        dest = value['/Dest']
        page = pages.index(dest[0]) + 1 if isinstance(dest[0], str) and dest[0] in pages else dest[0]
        sys.stdout.write('%s=%s %s\n' % (value['/Title'], page, dest[1]))
)";
  const std::string found = Testing::Pikepdf(saved, script);
  EXPECT_NE(found.find("u:New first=2 /Fit"), std::string::npos) << found;
  EXPECT_NE(found.find("u:Newer=6 /Fit"), std::string::npos) << found;
  EXPECT_NE(found.find("u:Nested=5 /Fit"), std::string::npos) << found;
  // The page was replaced by SetDestination. Stored as the integer 3 it would be printed as 3, so
  // the 4 shows that a reference was written.
  EXPECT_NE(found.find("u:By integer=4 /Fit"), std::string::npos) << found;
  (void)first;
  (void)second;
  (void)nested;
}

TEST_F(DalOutlineTest, CreateOutlineOnADocumentWithoutOne) {
  const CorePtr core = OpenCore(Fixture("screen-clip.pdf"));
  EXPECT_FALSE(GetOutline(core));
  const OutlinePtr root = CreateOutline(core);
  ASSERT_TRUE(root);
  // Kids point back to the root through Parent, so it has to be an object of its own that can be
  // referred to.
  EXPECT_TRUE(root->GetItem().IsIndirect());
  // The list starts with one element, so a size of 1 afterwards shows that GetKids neither cleared
  // it nor added to it.
  OutlineList list(1);
  root->GetKids(list);
  EXPECT_EQ(list.size(), 1u);  // no First, no Count: untouched
  const OutlinePtr kid = root->AddKid(u"Only", 1);
  EXPECT_EQ(root->GetItem()->Count->Value, 1);
  // With a single kid, First and Last must name the same object.
  EXPECT_EQ(root->GetItem()->First.GetRep(), root->GetItem()->Last.GetRep());
  const DestinationPtr destination = kid->GetDestination();
  ASSERT_TRUE(destination);
  EXPECT_EQ(destination->GetView(), 1);
  ASSERT_TRUE(destination->GetPage());
  EXPECT_EQ(destination->GetPage()->GetPageNo(), 1);
}

// Outlines, named destinations and attachments of real files list and end, whatever they
// hold (circular bookmarks among them).
// The fixture's start of the library costs more than the check of a file, so it runs on the
// listed files only, around this.
class CorpusOutlineFile : public Velmora::Testing::FixtureAround<DalOutlineTest> {
 private:
  void Check(const Velmora::Testing::CorpusFile& file) override;
};

QUARLIN_CORPUS_CHECK(DalOutlineTest, CorpusFilesListAndEnd, "pdfium", "samples") {
  static const std::set<std::string> kFiles = {
      "pdfium/bookmarks.pdf",          "pdfium/bookmarks_circular.pdf", "pdfium/named_dests.pdf",
      "pdfium/named_dests_old_style.pdf", "pdfium/use_outlines.pdf",   "pdfium/embedded_attachments.pdf",
      "pdfium/embedded_attachments_invalid_data.pdf", "pdfium/embedded_attachments_invalid_types.pdf",
      "pdfium/annotation_fileattachment.pdf", "samples/mistitled_outlines_example.pdf",
      "samples/pdflatex-outline.pdf",  "samples/with-attachment.pdf"};
  const std::string name = file.Folder() + "/" + file.Name();
  // A file outside the list returns before the fixture is created, so it does not cost a start of
  // the library.
  if (kFiles.count(name) == 0) return;
  SCOPED_TRACE(name);
  CorpusOutlineFile().Run(file);
}

void CorpusOutlineFile::Check(const Velmora::Testing::CorpusFile& file) {
  const std::string name = file.Folder() + "/" + file.Name();
  CorePtr core;
  try {
    core = OpenCore(file.Path());
  } catch (const Error&) {
    // A file that cannot be opened is no failure here, but it is not tallied either; the totals
    // test at the end needs at least one that was opened.
    return;
  }
  Velmora::Testing::CorpusTally("opened");
  try {
    if (const OutlinePtr root = GetOutline(core)) {
      // Holds the identity of the underlying items rather than of the Outline objects, so an item
      // reached again by another path is recognised.
      std::set<const void*> seen;
      std::function<void(const OutlinePtr&, int)> walk = [&](const OutlinePtr& item, int depth) {
        // Two stops keep the walk finite: an item already seen ends its branch, and so does a
        // depth above 64.
        if (depth > 64 || !seen.insert(item->GetItem().GetRep()).second) return;
        OutlineList kids;
        item->GetKids(kids);
        for (const OutlinePtr& kid : kids) {
          // An error in one item's title, destination or action is dropped here, so its kids and
          // the items after it are still visited.
          try {
            (void)kid->GetTitle();
            (void)kid->GetDestination();
            (void)kid->GetAction();
          } catch (const Error&) {
          }
          // Stands outside the inner try, so an error while listing kids ends the whole walk and
          // reaches the outer catch.
          walk(kid, depth + 1);
        }
      };
      walk(root, 0);
    }
  } catch (const Error& e) {
    // An error from the walk is accepted for the other files, but the circular one has to be
    // walked to its end without one.
    EXPECT_NE(name, "pdfium/bookmarks_circular.pdf") << e.ToString();
  }
  // A separate try, so that an outline that failed does not keep the attachments from being read.
  try {
    AttachmentList attachments;
    GetAttachments(core, attachments);
    for (const AttachmentPtr& attachment : attachments) {
      try {
        (void)attachment->GetName();
        (void)attachment->GetStream();
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
  }
}

QUARLIN_CORPUS_TOTALS(DalOutlineCorpusFiles) {
  // Without the corpus nothing is opened and the tally would be 0, so the check is skipped rather
  // than failed.
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "the shared corpus is absent";
  EXPECT_GT(totals.Get("DalOutlineTest.CorpusFilesListAndEnd", "opened"), 0);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
