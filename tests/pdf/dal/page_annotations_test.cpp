#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/dal/annotation.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/page.h"
#include "pdf/dal/popup.h"
#include "pdf/dal/stickynote.h"
#include "pdf/typed/document.h"
#include "pdf/typed/dictionarypage.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;
using Testing::AnnotUtf8;
using Testing::ClockAndZone;

std::vector<std::size_t> PageAnnotIndexes(Page& page, const Page::AnnotationHandles& list) {
  std::vector<std::size_t> out;
  for (const auto& annotation : list) out.push_back(page.GetAnnotationIndex(annotation));
  return out;
}

// A note with two replies (one a reply to a reply), a group member, state replies and a
// reply without State, a widget, and entries that cannot become handles.
std::string PageRepliesPdf() {
  return AnnotationsPdf(
      {
          "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /P {P} /M (D:20200101000000Z) >>",         // 0
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT {A0} /Contents (reply) >>",             // 1
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT {A1} /Contents (reply to reply) >>",    // 2
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT {A0} /RT /Group /State (Accepted) >>",  // 3
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT {A0} /State (accepted) >>",             // 4
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT {A0} /State (Rejected) /StateModel (Review) "
          ">>",
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT {A0} /State (Completed) /StateModel "
          "(Review) >>",
          "<< /Type /Annot /Subtype /Popup /Rect [0 0 0 0] /Parent {A0} >>",  // 7
          "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",              // 8
          "<< /Type /Annot /Subtype /PrinterMark /Rect [0 0 10 10] >>",       // 9
          "<< /Type /Annot /Subtype /Circle /Rect [0 0 10 10] >>",            // 10
          "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /IRT {X0} >>",  // 11: IRT names the widget
      },
      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /Rect [0 0 10 10] >>"},
      "[ {X0} {A0} {A1} {A2} {A3} {A4} {A5} {A6} {A7} {A8} {A9} << /Type /Annot /Subtype /Square /Rect [0 0 "
      "1 1] >> "
      "{A10} {A11} ]");
}

// The listing leaves out pop-ups, replies, group members and subtypes without class, and
// lists a dictionary held directly in Annots like the others; positions count the widget.
TEST_F(AnnotationHandleTest, PageListsTopLevelAnnotations) {
  const auto document = OpenBytes("replies.pdf", PageRepliesPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  // Annots: 0 widget, 1..10 A0..A9, the direct square at 11, A10 at 12 and A11 at 13.
  EXPECT_EQ(PageAnnotIndexes(page, page.EnumerateAnnotations()), (std::vector<std::size_t>{1, 9, 11, 12, 13}));
  const AnnotationPtr square = At(page, 1);
  EXPECT_EQ(PageAnnotIndexes(page, page.FindReplays(square)), (std::vector<std::size_t>{2, 5, 6, 7}));
  EXPECT_EQ(PageAnnotIndexes(page, page.FindGroup(square)), (std::vector<std::size_t>{4}));
  EXPECT_EQ(PageAnnotIndexes(page, page.FindReplays(At(page, 2))), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(page.FindReplays(nullptr).empty());
  EXPECT_FALSE(At(page, 10));                                 // PrinterMark
  EXPECT_TRUE(At(page, 11)->GetDictionary().IsIndirect());  // the direct square, adopted
  EXPECT_EQ(square->GetReplays().size(), 4u);
  EXPECT_EQ(square->GetGroup().size(), 1u);

  // Review states: the first readable state reply is read, the last rewritten.
  EXPECT_EQ(square->GetAnnotationState(), StickyNote::STATE_REJECTED);
  EXPECT_EQ(CodeOf([&] { At(page, 12)->GetAnnotationState(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { square->SetAnnotationState(9); }), ERR_WRONG_PARAM);
  const std::size_t before = page.GetDictionary()->Annots->size();
  const auto reply = square->SetAnnotationState(StickyNote::STATE_MARKED);
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before);
  EXPECT_EQ(page.GetAnnotationIndex(reply), 7u);
  EXPECT_EQ(AnnotUtf8(reply->GetDictionary()->TextPart().StateModel->Value), "Marked");
  EXPECT_EQ(square->GetAnnotationState(), StickyNote::STATE_REJECTED);
  DateFields fields;
  WString text;
  square->GetModificationDate(fields, text);
  EXPECT_EQ(AnnotUtf8(text), "D:20200101000000Z");

  // No Annots: an empty listing, the searches refuse.
  const auto bare = OpenBytes("bare.pdf", AnnotationsPdf({}, {}, "null"));
  const PageHandle emptyHandle = FirstPage(*bare);
  Page& empty = *emptyHandle;
  EXPECT_TRUE(empty.EnumerateAnnotations().empty());
  EXPECT_EQ(CodeOf([&] { empty.FindReplays(square); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { empty.FindGroup(square); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { empty.GetAnnotationIndex(square); }), ERR_MM_GENERAL_FAILURE);
}

// The numbers of the Annots entries and the handle of one of them are read alike from a page
// not in memory (its untyped dictionary) and from its typed page, with Annots in the page or
// an object of its own; after a change, its undo and its redo the store names the objects
// each step touched.
TEST_F(AnnotationHandleTest, AnnotationNumbersAndTheObjectsAStepChanged) {
  const auto document = OpenBytes("replies.pdf", PageRepliesPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  // Objects: 3 the page, 4..15 A0..A11, 16 the widget; the direct square has no number.
  const std::vector<std::int64_t> expected{16, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 14, 15};
  const auto read = [&page](bool loaded) {
    EXPECT_EQ(page.GetDictionary().IsLoaded(), loaded);
    std::int64_t pageNumber = -1, annotsNumber = -1;
    const std::vector<std::int64_t> numbers = page.GetAnnotationNumbers(&pageNumber, &annotsNumber);
    EXPECT_EQ(pageNumber, 3);
    EXPECT_EQ(annotsNumber, 0);
    // A link and a pop-up; a widget, a subtype without class, numbers not listed.
    const auto link = page.FindAnnotation(12);
    EXPECT_TRUE(page.FindAnnotation(11));
    for (const std::int64_t number : {16, 13, 99, 0}) EXPECT_FALSE(page.FindAnnotation(number)) << number;
    EXPECT_EQ(page.GetDictionary().IsLoaded(), loaded);
    EXPECT_TRUE(link && page.GetAnnotationIndex(link) == 9);
    return numbers;
  };
  EXPECT_EQ(read(false), expected);
  EXPECT_EQ(read(true), expected);

  Sarn::Document& store = document->GetCore()->GetDocument();
  const auto changedSince = [&store](std::uint64_t stamp) {
    std::vector<std::int64_t> changed = store.GetObjectsChangedSince(stamp);
    std::sort(changed.begin(), changed.end());
    return changed;
  };
  document->TakeSnapshot();
  std::uint64_t stamp = store.GetChangeStamp();
  page.RemoveAnnotation(page.FindAnnotation(12));
  EXPECT_EQ(changedSince(stamp), (std::vector<std::int64_t>{3, 12}));
  stamp = store.GetChangeStamp();
  document->Undo(true);
  EXPECT_EQ(changedSince(stamp), (std::vector<std::int64_t>{3, 12}));
  EXPECT_EQ(read(false), expected);
  stamp = store.GetChangeStamp();
  document->Redo();
  EXPECT_EQ(changedSince(stamp), (std::vector<std::int64_t>{3, 12}));
  EXPECT_TRUE(changedSince(store.GetChangeStamp()).empty());
  EXPECT_FALSE(page.FindAnnotation(12));

  // Annots as an object of its own, listing a circle and a link in the other order.
  const auto own = OpenBytes("own.pdf",
                             AnnotationsPdf({"<< /Type /Annot /Subtype /Circle /Rect [0 0 10 10] >>",
                                             "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"},
                                            {"[ {A1} {A0} ]"}, "{X0}"));
  const PageHandle ownHandle = FirstPage(*own);
  for (const bool loaded : {false, true}) {
    if (loaded) (void)ownHandle->GetDictionary()->Annots;
    std::int64_t annotsNumber = -1;
    EXPECT_EQ(ownHandle->GetAnnotationNumbers(nullptr, &annotsNumber), (std::vector<std::int64_t>{5, 4}));
    EXPECT_EQ(annotsNumber, 6);
    const auto circle = ownHandle->FindAnnotation(4);
    ASSERT_TRUE(circle);
    EXPECT_EQ(ownHandle->GetAnnotationIndex(circle), 1u);
  }
}

// The sticky note's own state operations.
TEST_F(AnnotationHandleTest, StickyNoteStateRows) {
  const auto document = OpenBytes(
      "states.pdf",
      AnnotationsPdf({"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>",
                      "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /Name /Comment /State (Accepted) >>",
                      "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /State (accepted) >>"}));
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto plain = AtAs<StickyNote>(page, 0);
  EXPECT_EQ(ToStdString(plain->GetIconName()), "Note");
  EXPECT_EQ(CodeOf([&] { plain->GetState(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { plain->SetState(7); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { plain->SetStateModel(2); }), ERR_WRONG_PARAM);
  plain->SetState(0);
  EXPECT_EQ(plain->GetState(), 0);
  EXPECT_EQ(AnnotUtf8(plain->GetDictionary()->TextPart().State->Value), "None");
  const auto accepted = AtAs<StickyNote>(page, 1);
  EXPECT_EQ(ToStdString(accepted->GetIconName()), "Comment");
  EXPECT_EQ(accepted->GetState(), StickyNote::STATE_ACCEPTED);
  EXPECT_EQ(CodeOf([&] { AtAs<StickyNote>(page, 2)->GetState(); }), ERR_PDF_SYNTAX);
}

// SetAnnotationState on a note without state adds one Text reply (IRT, no RT, Accepted,
// Review), which a second call reuses; AddAnnotation writes the free text's DA and a
// creation date in the zone's offset; names are unique per page.
TEST_F(AnnotationHandleTest, StateRepliesAndNewAnnotationsInTheFile) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const ClockAndZone clock("Asia/Kolkata", 1768525200);
  const auto document = OpenCopy(TypedData("pdfmark-annotations.pdf"), "state.pdf");
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const AnnotationPtr highlight = At(page, 2);
  EXPECT_EQ(CodeOf([&] { highlight->GetAnnotationState(); }), ERR_NOT_INITIALIZED);
  const std::size_t before = page.GetDictionary()->Annots->size();
  const auto reply = highlight->SetAnnotationState(StickyNote::STATE_ACCEPTED);
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before + 1);
  EXPECT_EQ(highlight->GetAnnotationState(), StickyNote::STATE_ACCEPTED);
  EXPECT_EQ(highlight->GetReplays().size(), 1u);
  const auto again = highlight->SetAnnotationState(StickyNote::STATE_MARKED);
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before + 1);
  EXPECT_EQ(page.GetAnnotationIndex(again), page.GetAnnotationIndex(reply));
  highlight->SetAnnotationState(StickyNote::STATE_ACCEPTED);

  const auto freeText = page.AddAnnotation(2, u"free-1");
  EXPECT_EQ(CodeOf([&] { page.AddAnnotation(1, u"free-1"); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { page.AddAnnotation(0, u"note-1"); }), ERR_WRONG_PARAM);  // the fixture's note
  page.AddAnnotation(1, u"");
  page.AddAnnotation(1, u"");
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before + 4);
  const auto note = page.AddStickyNote(u"sticky");
  EXPECT_EQ(note->GetCreationDate().zoneHour, 5);
  EXPECT_EQ(note->GetCreationDate().zoneMinute, 30);

  const auto out = scratch_ / "state-saved.pdf";
  document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
  EXPECT_TRUE(QpdfCheckClean(out));
  const std::string check =
      "r = annots[" + std::to_string(before) +
      "]\nprint(r.Subtype, r.IRT.objgen == annots[2].objgen, '/RT' in r, r.State, r.StateModel)\n"
      "f = annots[" +
      std::to_string(before + 1) +
      "]\nprint(f.Subtype, f.DA, f.NM, decode_pdf_date(str(f.CreationDate)))\n"
      "l = annots[" +
      std::to_string(before + 2) + "]\nprint(l.Subtype, '/CreationDate' in l, '/DA' in l, '/NM' in l)";
  EXPECT_EQ(Pike(out, check),
            "/Text True False Accepted Review\n"
            "/FreeText 1 0 0 rg /Helv 7.92 Tf free-1 2026-01-16 06:30:00+05:30\n"
            "/Link False False False\n");
  (void)freeText;
}

// The same name is accepted on another page.
TEST_F(AnnotationHandleTest, AnnotationNamesAreUniquePerPage) {
  Testing::MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [5 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  pdf.Add("<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /NM (taken) >>");
  const auto document = OpenBytes("two.pdf", pdf.Bytes(1));
  const auto pages = document->GetPages();
  EXPECT_EQ(CodeOf([&] { pages[0]->AddAnnotation(0, u"taken"); }), ERR_WRONG_PARAM);
  const auto added = pages[1]->AddAnnotation(0, u"taken");
  EXPECT_EQ(pages[1]->GetDictionary()->Annots->size(), 1u);
  const auto handle = pages[1]->CreateAnnotation(added);
  EXPECT_EQ(handle->GetPageNumber(), 1);
  EXPECT_EQ(AnnotUtf8(handle->GetName()), "taken");
}

// The listing over the committed fixtures: annotkinds.pdf (every kind, with a group member
// and a pop-up) and LibreOffice's comments, whose widgets count in the indexes.
TEST_F(AnnotationHandleTest, FixturesListTheirTopLevelAnnotations) {
  const auto kinds = Open(TypedData("annotkinds.pdf"));
  const PageHandle pageHandle = FirstPage(*kinds);
  Page& page = *pageHandle;
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i <= 23; ++i)
    if (i != 1 && i != 16) expected.push_back(i);  // the pop-up and the group member
  EXPECT_EQ(PageAnnotIndexes(page, page.EnumerateAnnotations()), expected);
  EXPECT_EQ(PageAnnotIndexes(page, At(page, 0)->GetGroup()), (std::vector<std::size_t>{16}));

  const auto office = Open(TypedData("libreoffice-annotations.pdf"));
  const PageHandle officePageHandle = FirstPage(*office);
  Page& officePage = *officePageHandle;
  EXPECT_EQ(PageAnnotIndexes(officePage, officePage.EnumerateAnnotations()),
            (std::vector<std::size_t>{3, 5, 7, 8}));
  const auto comment = AtAs<StickyNote>(officePage, 3);
  EXPECT_EQ(AnnotUtf8(comment->GetPopup()->GetContents()), "First comment");
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
