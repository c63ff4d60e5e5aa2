/*
 * Drives markup annotations, pop-ups and carets through their getters and setters on small PDFs
 * built in memory, and checks both the handles and the dictionaries behind them. Most tests open
 * the ten-annotation page of MarkupAnnotationsPdf and pick entries by MarkupEntry, so the enum and
 * the order of that list must change together. The modification date M serves as a probe: it keeps
 * the file's string while a call changes nothing. Tests that save also read the written file with
 * outside tools, which show what reached the file and not only what the handles report.
 */
#include "pdf/dal/markupannotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/dal/caret.h"
#include "pdf/dal/popup.h"
#include "pdf/dal/stickynote.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;
using Testing::AnnotUtf8;

// Entries of MarkupAnnotationsPdf.
enum MarkupEntry : std::size_t {
  // The values are positions in the first list of MarkupAnnotationsPdf. The {A0}-style references
  // there and annots[0] and annots[2] in the Python snippets use the same numbers, so new entries
  // belong at the end.
  kMarkupNote = 0,
  kMarkupNotePopup = 1,
  kMarkupHighlight = 2,
  kMarkupLink = 3,
  kMarkupAttachment = 4,
  // Has no Parent at all, unlike the next three, whose Parent leads to a pop-up.
  kMarkupOrphanPopup = 5,
  kMarkupSelfPopup = 6,
  kMarkupPairA = 7,
  kMarkupPairB = 8,
  kMarkupRichStream = 9,
};

// {P} stands for the page, {A1} for the annotation at index 1 and {X0} for the first object of the
// second list. Only the note and the highlight carry an M, and the note's pop-up has its own
// Contents, "own", so a test can tell which of the two dictionaries was read. The stream's Length
// of 13 is the byte count of <p>stream</p> and must follow its text.
std::string MarkupAnnotationsPdf() {
  return AnnotationsPdf(
      {
          "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /P {P} /Contents (The note) /T (Ann) /C [1 1 "
          "0] "
          "/M (D:20200101000000Z) /Popup {A1} /AP << /N {X0} >> >>",
          "<< /Type /Annot /Subtype /Popup /Rect [40 10 140 60] /Parent {A0} /Contents (own) >>",
          "<< /Type /Annot /Subtype /Highlight /Rect [0 100 100 120] /P {P} /QuadPoints [0 120 100 120 0 100 "
          "100 100] "
          "/M (D:20200101000000Z) >>",
          "<< /Type /Annot /Subtype /Link /Rect [0 200 50 220] >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 250 20 270] /P {P} >>",
          "<< /Type /Annot /Subtype /Popup /Rect [0 0 0 0] /Contents (orphan) /C [0 0 1] >>",
          "<< /Type /Annot /Subtype /Popup /Rect [0 0 0 0] /Parent {A6} /Contents (self) >>",
          "<< /Type /Annot /Subtype /Popup /Rect [0 0 0 0] /Parent {A8} /Contents (pair A) >>",
          "<< /Type /Annot /Subtype /Popup /Rect [0 0 0 0] /Parent {A7} /Contents (pair B) >>",
          "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /RC {X1} >>",
      },
      {
          Testing::FormXObject("1 1 0 rg 0 0 20 20 re f"),
          "<< /Length 13 >>\nstream\n<p>stream</p>\nendstream",
      });
}

// Gives the text form of M and drops the parsed fields. The tests expect the file's own string as
// long as M is untouched, and an empty one once a setter has written a new date.
std::string MarkupRawM(const AnnotationPtr& annotation) {
  DateFields fields;
  WString text;
  annotation->GetModificationDate(fields, text);
  return AnnotUtf8(text);
}

// Title, subject, opacity and rich text, each with the cases where M must stay.
TEST_F(AnnotationHandleTest, MarkupTextAndOpacityRules) {
  const auto document = OpenBytes("markup.pdf", MarkupAnnotationsPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto highlight = AtAs<MarkupAnnotation>(page, kMarkupHighlight);
  ASSERT_TRUE(highlight);
  // Empty title over no title: nothing happens.
  highlight->SetTitle(u"");
  highlight->SetSubject(u"");
  EXPECT_EQ(MarkupRawM(highlight), "D:20200101000000Z");
  // The highlight has no opacity entry, so 1.0 is the default, and setting that same value next
  // counts as no change and leaves M alone.
  EXPECT_EQ(highlight->GetOpacity(), 1.0);
  highlight->SetOpacity(1.0);
  EXPECT_EQ(MarkupRawM(highlight), "D:20200101000000Z");
  // Negative values are refused, while 1.5 is stored and read back as given, with no clamping to
  // 1. That first real change also replaces M, so the checks for the old date have to come before
  // it.
  EXPECT_EQ(CodeOf([&] { highlight->SetOpacity(-0.1); }), ERR_WRONG_PARAM);
  highlight->SetOpacity(1.5);
  EXPECT_EQ(highlight->GetOpacity(), 1.5);
  EXPECT_EQ(MarkupRawM(highlight), "");

  const auto note = AtAs<StickyNote>(page, kMarkupNote);
  EXPECT_EQ(AnnotUtf8(note->GetTitle()), "Ann");
  note->SetTitle(u"");  // an author's name emptied: stored empty
  // GetTitle is empty both for a missing T and for an empty one, so only the dictionary shows that
  // the entry was kept. The highlight above had no T to begin with, which is the other case.
  ASSERT_TRUE(note->GetMarkupStructRef().T.IsNotNull());
  EXPECT_TRUE(note->GetTitle().empty());
  note->SetSubject(u"Subject");
  EXPECT_EQ(AnnotUtf8(note->GetSubject()), "Subject");

  // Rich text: 10240 characters stored, 10241 refused; empty removes RC.
  const WString longest(MarkupAnnotation::kMaxRichTextLength, u'x');
  // Exactly the maximum length is accepted; one character more fails below with
  // ERR_NOT_IMPLEMENTED, not with ERR_WRONG_PARAM.
  note->SetText(longest);
  EXPECT_EQ(note->GetText().size(), longest.size());
  EXPECT_EQ(CodeOf([&] { note->SetText(longest + u"x"); }), ERR_NOT_IMPLEMENTED);
  note->SetText(u"");
  EXPECT_TRUE(note->GetMarkupStructRef().RC_TextString.IsNull());
  EXPECT_TRUE(note->GetText().empty());
  // RC held as a stream is read, and gone after SetText.
  const auto rich = AtAs<MarkupAnnotation>(page, kMarkupRichStream);
  EXPECT_EQ(AnnotUtf8(rich->GetText()), "<p>stream</p>");
  rich->SetText(u"<p>string</p>");
  // RC is held in one of two members, a string or a stream. SetText writes the string, so it has
  // to clear the stream, or one key would have two values.
  EXPECT_TRUE(rich->GetMarkupStructRef().RC_TextStream.IsNull());
  EXPECT_EQ(AnnotUtf8(rich->GetText()), "<p>string</p>");

  // No creation date: every field unset.
  const DateFields created = note->GetCreationDate();
  // An unset year is 0, but an unset second is 255, since 0 is a valid second.
  EXPECT_EQ(created.year, 0);
  EXPECT_EQ(created.second, 255);

  // File attachments are markup like the rest; a Link dictionary under a markup handle is not.
  const auto attachment = AtAs<MarkupAnnotation>(page, kMarkupAttachment);
  attachment->SetTitle(u"Attached");
  attachment->SetRelationType(1);
  EXPECT_EQ(attachment->GetRelationType(), 1);
  // Building the handle over the Link's dictionary succeeds; the subtype is checked when a method
  // is called. A getter, a setter and CreatePopup are tried because each has to refuse by itself.
  const auto linkAsMarkup = std::make_shared<MarkupAnnotation>(At(page, kMarkupLink)->GetDictionary(),
                                                               page.GetDictionary(), page.GetCore());
  EXPECT_EQ(CodeOf([&] { linkAsMarkup->GetTitle(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(CodeOf([&] { linkAsMarkup->SetOpacity(0.5); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(CodeOf([&] { linkAsMarkup->CreatePopup(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

// Pop-ups show their parent's contents and colour; without a parent, or with a pop-up for
// parent (itself, or one naming it back), they work on their own dictionary.
TEST_F(AnnotationHandleTest, PopupsDelegateToTheirParent) {
  const auto document = OpenBytes("popups.pdf", MarkupAnnotationsPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto note = AtAs<StickyNote>(page, kMarkupNote);
  const auto popup = note->GetPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(AnnotUtf8(popup->GetContents()), "The note");
  EXPECT_TRUE(std::dynamic_pointer_cast<StickyNote>(popup->GetParentAnnotation()));
  // The colour set through the pop-up lands on the note. It also drops the note's stored AP, which
  // paints a fixed yellow square and would no longer match.
  popup->SetColor(30, 3, {0, 1, 1});
  EXPECT_EQ(note->GetColor(30, 3), (Annotation::RealList{0, 1, 1}));
  EXPECT_TRUE(note->GetDictionary()->AP.IsNull());
  popup->SetContents(u"Changed");
  EXPECT_EQ(AnnotUtf8(note->GetContents()), "Changed");
  // A plain Annotation over the same dictionary does not delegate, so it reads the pop-up's own
  // entry. Finding "own" there proves that SetContents wrote to the parent only.
  EXPECT_EQ(AnnotUtf8(Annotation(popup->GetDictionary(), page.GetDictionary(), page.GetCore()).GetContents()),
            "own");
  EXPECT_EQ(CodeOf([&] { popup->CreatePopup(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(CodeOf([&] { popup->GetPopup(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(CodeOf([&] { popup->RemovePopup(); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);

  struct Row {
    std::size_t index;
    const char* contents;
  };
  // Index 6 names itself and 7 and 8 name each other, so following Parent without a stop would
  // never end. All rows share one document: pair B still reads "pair B" after pair A was set,
  // which shows that neither writes into the other.
  for (const Row row : {Row{kMarkupOrphanPopup, "orphan"}, Row{kMarkupSelfPopup, "self"},
                        Row{kMarkupPairA, "pair A"}, Row{kMarkupPairB, "pair B"}}) {
    const auto own = AtAs<Popup>(page, row.index);
    EXPECT_EQ(AnnotUtf8(own->GetContents()), row.contents);
    own->SetContents(u"set");
    EXPECT_EQ(AnnotUtf8(own->GetContents()), "set");
    own->SetColor(20, 1, {0.5});
    // The orphan starts with the three components [0 0 1], so a size of 1 means that the array was
    // replaced as a whole.
    EXPECT_EQ(own->GetDictionary()->C.size(), 1u);
    DateFields fields;
    WString text;
    // None of these four has an M in the file, so the year can only come from the setters above.
    EXPECT_TRUE(own->GetModificationDate(fields, text));
    EXPECT_NE(fields.year, 0);
  }
}

// CreatePopup on a highlight, a second one, RemovePopup, undo and a full save.
TEST_F(AnnotationHandleTest, PopupCreationAndRemoval) {
  // The skip comes first, so without the tools the in-memory checks of this test do not run
  // either.
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenBytes("create-popup.pdf", MarkupAnnotationsPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto highlight = AtAs<MarkupAnnotation>(page, kMarkupHighlight);
  const std::size_t before = page.GetDictionary()->Annots->size();
  // Removing a pop-up that is not there is an error, and the failed call leaves M as it was.
  EXPECT_EQ(CodeOf([&] { highlight->RemovePopup(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(MarkupRawM(highlight), "D:20200101000000Z");

  // Taken before the first change, so that the two creations and the removal below form one undo
  // step.
  document->TakeSnapshot();
  const auto popup = highlight->CreatePopup();
  ASSERT_TRUE(popup);
  ASSERT_EQ(page.GetDictionary()->Annots->size(), before + 1);
  // New pop-ups are appended: with ten annotations before, the first one gets index 10, and the
  // existing indexes stay valid.
  EXPECT_EQ(page.GetAnnotationIndex(popup), before);
  EXPECT_EQ(popup->GetDictionary()->PopupPart().Parent.GetRep(), highlight->GetDictionary().GetRep());
  EXPECT_EQ(popup->GetDictionary()->P.GetRep(), page.GetDictionary().GetRep());
  EXPECT_EQ(popup->GetCoordinates(), (Annotation::Rectangle{0, 0, 0, 0}));
  EXPECT_EQ(highlight->GetPopup()->GetDictionary().GetRep(), popup->GetDictionary().GetRep());
  const std::int64_t popupNumber = popup->GetDictionary().GetObjNum();

  // A second pop-up: both stay in Annots, only the second is linked.
  const auto second = highlight->CreatePopup();
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before + 2);
  EXPECT_EQ(highlight->GetPopup()->GetDictionary().GetRep(), second->GetDictionary().GetRep());
  highlight->RemovePopup();
  // Only the linked second pop-up goes, so the count is 10 + 2 - 1 = 11. The first stays in Annots
  // with its Parent still set, though the highlight no longer names it.
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before + 1);
  EXPECT_FALSE(highlight->GetPopup());
  EXPECT_EQ(CodeOf([&] { highlight->RemovePopup(); }), ERR_INCONSISTENCY);
  // Undo brings the whole step back: no pop-up, then redo.
  document->Undo(true);
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before);
  EXPECT_FALSE(AtAs<MarkupAnnotation>(page, kMarkupHighlight)->GetPopup());
  document->Redo();
  EXPECT_EQ(FirstPage(*document)->GetDictionary()->Annots->size(), before + 1);

  const auto out = scratch_ / "create-popup-saved.pdf";
  document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
  EXPECT_TRUE(QpdfCheckClean(out));
  // Looks for pop-ups by their Parent, because the highlight has no Popup entry left to follow.
  // The one found must be the first pop-up under its old object number, and the highlight must
  // still have the 8 numbers of its single quad.
  EXPECT_EQ(Pike(out,
                 "pops = [a for a in annots if a.Subtype == '/Popup' and a.get('/Parent') is not None and "
                 "a.Parent.objgen == annots[2].objgen]\n"
                 "print(len(pops), pops[0].objgen[0] == " +
                     std::to_string(popupNumber) +
                     ", '/Popup' in annots[2], list(pops[0].Rect), "
                     "len(annots[2].QuadPoints))"),
            "1 True False [0, 0, 0, 0] 8\n");
}

// RemovePopup undone, and a full save then holds no pop-up object of the highlight.
TEST_F(AnnotationHandleTest, RemovedPopupLeavesNoObject) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenBytes("remove-popup.pdf", MarkupAnnotationsPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto note = AtAs<StickyNote>(page, kMarkupNote);
  const std::size_t before = page.GetDictionary()->Annots->size();
  document->TakeSnapshot();
  note->RemovePopup();
  EXPECT_EQ(page.GetDictionary()->Annots->size(), before - 1);
  EXPECT_FALSE(note->GetPopup());
  document->Undo(true);
  EXPECT_EQ(FirstPage(*document)->GetDictionary()->Annots->size(), before);
  EXPECT_TRUE(AtAs<StickyNote>(*FirstPage(*document), kMarkupNote)->GetPopup());
  // The removal has to be in force again before the save, or the file would rightly hold the
  // pop-up.
  document->Redo();
  const auto out = scratch_ / "remove-popup-saved.pdf";
  document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
  EXPECT_TRUE(QpdfCheckClean(out));
  // Counts over all objects of the file, not just Annots, since an object that is merely unlinked
  // would still be found here. The Contents "own" singles out the note's pop-up from the other
  // four.
  EXPECT_EQ(
      Pike(out,
           "print(sum(1 for o in pdf.objects if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') == "
           "'/Popup' and o.get('/Contents') == 'own'), '/Popup' in annots[0])"),
      "0 False\n");
}

// An annotation without P makes and removes its pop-up on the handle's page, which gets an
// Annots when it has none.
TEST_F(AnnotationHandleTest, PopupOnTheHandlesPageWithoutP) {
  // Objects are numbered in the order they are added, and the literal references rely on it: 3 and
  // 4 are the pages and 5 is the square, listed on the first page only.
  Testing::MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [5 0 R] >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  pdf.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] >>");
  const auto document = OpenBytes("no-p.pdf", pdf.Bytes(1));
  const auto pages = document->GetPages();
  // The handle is made by the second page for an annotation that the first page lists, so the
  // handle's page and the listing page differ and the checks below can tell which one was used.
  const auto square = std::dynamic_pointer_cast<MarkupAnnotation>(
      pages[1]->CreateAnnotation((*pages[0]->GetDictionary()->Annots)[0].second));
  ASSERT_TRUE(square);
  const auto popup = square->CreatePopup();
  ASSERT_TRUE(pages[1]->GetDictionary()->Annots.IsNotNull());
  EXPECT_EQ(pages[1]->GetAnnotationIndex(popup), 0u);
  EXPECT_EQ(popup->GetDictionary()->P.GetRep(), pages[1]->GetDictionary().GetRep());
  EXPECT_EQ(pages[0]->GetDictionary()->Annots->size(), 1u);
  square->RemovePopup();
  // Removal empties the array that CreatePopup made but does not take Annots away again.
  EXPECT_TRUE(pages[1]->GetDictionary()->Annots->empty());
}

// Relations: SetRelatedTo refuses handles of another document; RT 7 is saved as Group.
TEST_F(AnnotationHandleTest, RelationsAndRelationTypes) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const auto document = OpenBytes("relations.pdf", MarkupAnnotationsPdf());
  const auto other = OpenBytes("relations-other.pdf", MarkupAnnotationsPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto highlight = AtAs<MarkupAnnotation>(page, kMarkupHighlight);
  // Both documents come from the same bytes, so the foreign note has the same object number as the
  // local one; the refusal has to rest on the document it belongs to.
  const AnnotationPtr foreign = At(*FirstPage(*other), kMarkupNote);
  EXPECT_EQ(CodeOf([&] { highlight->SetRelatedTo(foreign); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { highlight->SetRelatedTo(nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(MarkupRawM(highlight), "D:20200101000000Z");
  EXPECT_FALSE(highlight->GetRelatedTo());

  highlight->SetRelatedTo(At(page, kMarkupNote));
  EXPECT_TRUE(std::dynamic_pointer_cast<StickyNote>(highlight->GetRelatedTo()));
  highlight->SetRelationType(7);
  EXPECT_EQ(highlight->GetRelationType(), 7);
  const auto out = scratch_ / "relations-saved.pdf";
  document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
  EXPECT_EQ(Pike(out, "print(annots[2].RT, annots[2].IRT.objgen == annots[0].objgen)"), "/Group True\n");
  const auto reopened = Open(out);
  // The 7 lasts only as long as the document is open: the file holds the name Group, which reads
  // back as 1.
  EXPECT_EQ(AtAs<MarkupAnnotation>(*FirstPage(*reopened), kMarkupHighlight)->GetRelationType(), 1);
}

// The caret's inner insets and symbol.
TEST_F(AnnotationHandleTest, CaretInsetRows) {
  struct Row {
    const char* entries;
    std::int32_t code;
    // Holds the RD numbers in another order, {RD[3], RD[1], RD[0], RD[2]}, so [1 2 3 4] gives {4,
    // 2, 1, 3}.
    std::array<double, 4> indent;
    bool paragraph;
  };
  // The caret's Rect is 20 wide and 10 high, and opposite insets may use it up but not exceed it:
  // 15 + 6 = 21 and 6 + 5 = 11 fail, while 10 + 10 and 5 + 5 pass. Without RD each inset is -1,
  // which keeps "absent" apart from a real inset of 0.
  const Row rows[] = {
      {"", 0, {-1, -1, -1, -1}, false},
      {"/RD [1 2 3 4] /Sy /P", 0, {4, 2, 1, 3}, true},
      {"/RD [15 0 6 0] /Sy /None", ERR_INCONSISTENCY, {}, false},
      {"/RD [0 6 0 5]", ERR_INCONSISTENCY, {}, false},
      {"/RD [10 5 10 5]", 0, {5, 5, 10, 10}, false},
      {"/RD [1 1 1 1]", 0, {1, 1, 1, 1}, false},
      {"/RD [0.5 1.5 2.5 3.5]", 0, {3.5, 1.5, 0.5, 2.5}, false},
  };
  int run = 0;
  for (const Row& row : rows) {
    const auto document =
        OpenBytes("caret" + std::to_string(++run) + ".pdf",
                  AnnotationsPdf({std::string("<< /Type /Annot /Subtype /Caret /Rect [0 0 20 10] ") +
                                  row.entries + " >>"}));
    const auto caret = AtAs<Caret>(*FirstPage(*document), 0);
    std::array<double, 4> indent{};
    EXPECT_EQ(CodeOf([&] { indent = caret->GetInnerIndent(); }), row.code) << row.entries;
    // When GetInnerIndent throws, the assignment never happens and indent holds only its zeros, so
    // it is compared just for rows that succeed.
    if (row.code == 0) {
      EXPECT_EQ(indent, row.indent) << row.entries;
    }
    // Checked for failing rows too, since the symbol does not depend on valid insets.
    EXPECT_EQ(caret->IsParagraphSymbol(), row.paragraph) << row.entries;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
