// The editable content: parsing a page's or form's streams, recording changes into undo
// steps, undo and redo, and writing the list back. Small hand-made documents show the
// edge cases; the pages of real files take a seeded random sequence of edits, and qpdf
// checks what a saved document holds.
#include "pdf/content/content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pdf/content/operator_graphics.h"
#include "pdf/snapshotsynchronizer.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "tests/pdf/content/contentcoretestutil.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using namespace Testing;
using QuarlinTest::CodeOf;
using Sarn::Content::kOperatorNull;
using Sarn::Content::Operator;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Page 5: the S at index 4 runs under the translation (10, 20).
constexpr const char* kPage5 = "q 1 0 0 1 10 20 cm 0 0 m 5 5 l S Q";

// Pages 3 (Contents [q null Q]), 4 (no Contents, own resources naming form 8), 5 (one
// stream), 12 (a token split across two streams) and 13 (outside the tree, under two
// nodes whose Parent links loop). The root holds the resources the pages inherit.
std::string EditFixture() {
  COS::Testing::PdfBuilder b;
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Page 3 has no resources of its own and has to find this node's, while page 4 brings its own
  // and must not reach here. Page 13 is in neither Kids nor Count.
  b.Add(2,
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 12 0 R] /Count 4 /MediaBox [0 0 200 200] "
        "/Resources << /ProcSet [/PDF] >> >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R /Contents [6 0 R null 7 0 R] >>");
  b.Add(4, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Fm1 8 0 R >> >> >>");
  b.Add(5, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>");
  b.Add(6, StreamObject("q"));
  b.Add(7, StreamObject("Q"));
  b.Add(8, StreamObject("0 0 m 1 1 l S",
                        "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /ProcSet [/Text] >>"));
  // Pages 5 and 13 both use this stream, so a save of page 5 that wrote into it would change page
  // 13 as well.
  b.Add(9, StreamObject(kPage5));
  b.Add(10, StreamObject("0 0 m 1"));
  b.Add(11, StreamObject("0 10 l S"));
  b.Add(12, "<< /Type /Page /Parent 2 0 R /Contents [10 0 R 11 0 R] >>");
  // None of 13, 14 and 15 has Resources, so a look-up climbs 13, 14, 15, 14 and so on, and ends
  // only if the loop is noticed.
  b.Add(13, "<< /Type /Page /Parent 14 0 R /Contents 9 0 R >>");
  b.Add(14, "<< /Type /Pages /Parent 15 0 R /Kids [13 0 R] /Count 1 >>");
  b.Add(15, "<< /Type /Pages /Parent 14 0 R /Kids [14 0 R] /Count 1 >>");
  return b.Build();
}

// Copies by length, so a zero byte in the stream data does not cut the text short.
std::string Text(const String& data) { return std::string(data.data(), data.size()); }

// Takes the place of the core as the one told to drop redo steps. It only counts the calls, so a
// content whose redo steps are gone after a change has dropped them itself.
class Counting : public SnapshotSynchronizer {
 public:
  void ClearSnapshots() override { ++clears; }
  int clears = 0;
};

// The members are public because the cases are lambdas that get the fixture as a parameter. No
// document is open after the start-up: each case has to call Open first.
class ContentTest : public CoreTest {
 public:
  void Open() { core_ = OpenBytes(EditFixture()); }
  Sarn::Document& Doc() { return core_->GetDocument(); }
  PagePtr Page(int number) { return Handle<Sarn::Dictionary_Page>(*core_, number); }
  FormPtr Form(int number) { return Handle<Sarn::Stream_XObject_Form>(*core_, number); }
  // Builds the content directly instead of asking the core, so that a case can choose its limit
  // and synchronizer. Two calls for one page give two separate contents. Each holds a plain
  // pointer to the document and, if changed, saves itself when it goes away, so it has to go
  // before core_ does.
  std::shared_ptr<Content> Make(int page, std::int32_t limit = 10, SnapshotSynchronizer* sync = nullptr) {
    return std::make_shared<Content>(&Doc(), sync, limit, Page(page));
  }

  CorePtr core_;
};

// ---- The edge cases, one fresh document each ----

TEST_F(ContentTest, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(ContentTest&)> run;
  };
  const Case cases[] = {
      {"array parts are joined with a space before each, nulls skipped",
       [](ContentTest& t) {
         // Without a gap the two parts would read as the single token qQ, so getting two operators
         // back shows the joining space.
         auto parts = t.Make(3);
         EXPECT_EQ(Printed(*parts), PrintedText("q Q"));
         // "1" and "0" would read as "10" without the space: the l then has three operands.
         auto split = t.Make(12);
         EXPECT_EQ(split->GetOperators().GetMalformedCount(), 1u);
         // The malformed l stays in the list and is printed with all three operands, so a save
         // would not lose what could not be understood.
         EXPECT_EQ(Printed(*split), PrintedText("0 0 m 1 0 10 l S"));
       }},
      {"a page without Contents starts empty and gets its first stream on saving",
       [](ContentTest& t) {
         auto content = t.Make(4);
         EXPECT_TRUE(content->GetOperators().operators.empty());
         // Starting from a missing stream is not a change: a page that is merely looked at must
         // not gain an empty stream.
         EXPECT_FALSE(content->IsModified());
         content->InsertOperator(content->GetOperators().operators.end(), MakeOperator("0 0 m"));
         content->Save();
         const auto stream = t.Page(4)->Contents_Stream;
         ASSERT_TRUE(stream.IsNotNull());
         // PDF allows a stream only as an indirect object, so the new one has to be registered in
         // the document and referred to by number.
         EXPECT_TRUE(stream.IsIndirect());
         EXPECT_EQ(Text(stream->Data), PrintedText("0 0 m"));
       }},
      {"with undo off, snapshots count nothing but changes are still saved",
       [](ContentTest& t) {
         auto content = t.Make(5, 0);
         EXPECT_EQ(content->TakeSnapshot(), 0);
         content->InsertOperator(At(*content, 0), MakeOperator("q"));
         // The flag is set by the change itself, not by a recorded step; otherwise a content
         // without undo would lose its edits on saving.
         EXPECT_TRUE(content->IsModified());
         EXPECT_EQ(content->Undo(true), 0);
         // At limit 0 a redo quietly answers 0. With undo on, a redo without a step is the error
         // ERR_OBJECT_NOT_FOUND.
         EXPECT_EQ(content->Redo(), 0);
         EXPECT_EQ(content->GetUndoSteps() + content->GetRedoSteps(), 0);
         content->Save();
         EXPECT_EQ(Text(t.Page(5)->Contents_Stream->Data), PrintedText(std::string("q ") + kPage5));
       }},
      {"at a limit of 2 the oldest step goes with its records",
       [](ContentTest& t) {
         auto content = t.Make(5, 2);
         // Each operator goes in at the front, so the list ends as 3 w, 2 w, 1 w and then the
         // page. The third snapshot pushes out the step that recorded 1 w. The two steps left take
         // back 3 w and 2 w, and 1 w can no longer be undone.
         for (const char* op : {"1 w", "2 w", "3 w"}) {
           EXPECT_LE(content->TakeSnapshot(), 2);
           content->InsertOperator(At(*content, 0), MakeOperator(op));
         }
         EXPECT_EQ(content->GetUndoSteps(), 2);
         EXPECT_EQ(content->Undo(false), 1);
         EXPECT_EQ(content->Undo(false), 0);
         EXPECT_EQ(Printed(*content), PrintedText(std::string("1 w ") + kPage5));
       }},
      {"undoing an insertion leaves a placeholder; redo puts the same operator back",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->TakeSnapshot();
         Operator* op = MakeOperator("0.5 g");
         content->InsertOperator(At(*content, 1), op);
         // The position is kept across undo and redo, which must therefore exchange the operator
         // inside its list entry and not erase or add entries.
         const Content::Position position = At(*content, 1);
         ASSERT_EQ(*position, op);
         EXPECT_EQ(content->Undo(true), 0);
         EXPECT_EQ((*position)->GetId(), kOperatorNull);
         EXPECT_EQ(Printed(*content), PrintedText(kPage5));
         EXPECT_EQ(content->GetRedoSteps(), 1);
         EXPECT_EQ(content->Redo(), 0);
         // Compared by address: the redo step has to keep the very operator that was inserted, not
         // a copy of it.
         EXPECT_EQ(*position, op);
         EXPECT_EQ(content->GetUndoSteps(), 1);
       }},
      {"two changes of one operator in a step: undo goes back to before the first",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         content->ReplaceOperator(At(*content, 4), MakeOperator("B"));
         // A direct change after its backup.
         content->BackupOperator(At(*content, 1), Content::kChanged);
         // Writing into the operator goes past the content, which cannot see it. The backup has to
         // come before the write, or the step would save the value already changed.
         static_cast<Sarn::Content::Operator_cm*>(*At(*content, 1))->matrix.e = 99;
         // The second backup in one step must not replace the first saved copy. The x translation
         // goes 10, 99, 98, and undo has to give back 10, not 99.
         content->BackupOperator(At(*content, 1), Content::kChanged);
         static_cast<Sarn::Content::Operator_cm*>(*At(*content, 1))->matrix.e = 98;
         EXPECT_EQ(Printed(*content), PrintedText("q 1 0 0 1 98 20 cm 0 0 m 5 5 l B Q"));
         content->Undo(false);
         EXPECT_EQ(Printed(*content), PrintedText(kPage5));
       }},
      {"backups that cannot be recorded",
       [](ContentTest& t) {
         auto content = t.Make(5);
         // Used again for the refused replacement further down, so it has to remain the list's end
         // while operators are inserted before it.
         const auto end = content->GetOperators().operators.end();
         EXPECT_EQ(CodeOf([&] { content->BackupOperator(end, Content::kChanged); }), ERR_WRONG_PARAM);
         EXPECT_TRUE(content->IsModified()) << "set before the checks";
         // The position is a valid one here, so it is the kind of change, 3, that is refused.
         EXPECT_EQ(CodeOf([&] { content->BackupOperator(At(*content, 0), 3); }), ERR_WRONG_PARAM);
         content->TakeSnapshot();
         content->InsertOperator(At(*content, 0), MakeOperator("1 w"));
         // The insertion has already recorded this operator as new in the open step, and one
         // operator cannot become new twice.
         EXPECT_EQ(CodeOf([&] { content->BackupOperator(At(*content, 0), Content::kNew); }), ERR_INCONSISTENCY);
         // With 1 w in front the list is 1 w, q, cm, m, l, S, Q, so index 3 is the m. The backup
         // only records a removal and leaves the m in the list; a later change of an operator
         // recorded as removed contradicts that record.
         content->BackupOperator(At(*content, 3), Content::kRemoved);
         EXPECT_EQ(CodeOf([&] { content->BackupOperator(At(*content, 3), Content::kChanged); }), ERR_INCONSISTENCY);
         // Index 5 is the S. Its removal leaves a placeholder there, so the next backup fails for
         // its position, with ERR_WRONG_PARAM, and not for a contradiction in the records.
         content->RemoveOperator(At(*content, 5));
         EXPECT_EQ(CodeOf([&] { content->BackupOperator(At(*content, 5), Content::kChanged); }), ERR_WRONG_PARAM);
         // Placeholders are not operators to insert; the list stays as it was.
         const std::size_t size = content->GetOperators().operators.size();
         EXPECT_EQ(CodeOf([&] { content->InsertOperator(At(*content, 0), new Sarn::Content::Operator_Null()); }),
                   ERR_WRONG_PARAM);
         EXPECT_EQ(CodeOf([&] { content->ReplaceOperator(end, MakeOperator("f")); }), ERR_WRONG_PARAM);
         EXPECT_EQ(content->GetOperators().operators.size(), size);
       }},
      {"a snapshot drops the redo steps: redo then finds nothing",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         content->Undo(true);
         EXPECT_EQ(content->GetRedoSteps(), 1);
         // The undo left one redo step that leads to the f. A new step opened at this point starts
         // another line of changes, from which that redo step could not be applied.
         content->TakeSnapshot();
         EXPECT_EQ(content->GetRedoSteps(), 0);
         EXPECT_EQ(CodeOf([&] { content->Redo(); }), ERR_OBJECT_NOT_FOUND);
       }},
      {"an insertion removed in the same step leaves no trace",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->TakeSnapshot();
         content->InsertOperator(At(*content, 0), MakeOperator("1 w"));
         // The 1 w existed neither before the step nor after it, so neither undo nor redo may
         // bring it back. The entry it used stays in the list as a placeholder through both.
         content->RemoveOperator(At(*content, 0));
         EXPECT_EQ((*At(*content, 0))->GetId(), kOperatorNull);
         content->Undo(true);
         EXPECT_EQ((*At(*content, 0))->GetId(), kOperatorNull);
         EXPECT_EQ(Printed(*content), PrintedText(kPage5));
         content->Redo();
         EXPECT_EQ(Printed(*content), PrintedText(kPage5));
       }},
      {"a removal undone and redone",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->TakeSnapshot();
         content->RemoveOperator(At(*content, 4));
         EXPECT_EQ(Printed(*content), PrintedText("q 1 0 0 1 10 20 cm 0 0 m 5 5 l Q"));
         content->Undo(true);
         EXPECT_EQ(Printed(*content), PrintedText(kPage5));
         content->Redo();
         // The removed S gives its entry to a placeholder instead of leaving the list, so index 4
         // is still the same place and the next undo can fill it again.
         EXPECT_EQ((*At(*content, 4))->GetId(), kOperatorNull);
         content->Undo(false);
         EXPECT_EQ(Printed(*content), PrintedText(kPage5));
       }},
      {"a change after an undo drops the redo steps of the whole document",
       [](ContentTest& t) {
         // Declared before the content, which keeps a plain pointer to it, so that it is destroyed
         // after the content.
         Counting sync;
         auto content = t.Make(5, 10, &sync);
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("B"));
         // One step is still open after this undo, so the next change can be recorded, and
         // recording it is what makes the redo steps invalid.
         EXPECT_EQ(content->Undo(true), 1);
         // Earlier snapshots and changes may have called the synchronizer too, so the check
         // compares with the count at this point instead of with zero.
         const int before = sync.clears;
         content->ReplaceOperator(At(*content, 4), MakeOperator("b"));
         EXPECT_GT(sync.clears, before);
         EXPECT_EQ(content->GetRedoSteps(), 0);
       }},
      {"with every step undone a change is not recorded and the redo steps stay",
       [](ContentTest& t) {
         Counting sync;
         auto content = t.Make(5, 10, &sync);
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         // The only step is undone here, where the case before had one left. Without an open step
         // the next change has nowhere to be recorded, and the synchronizer is not called.
         EXPECT_EQ(content->Undo(true), 0);
         const int before = sync.clears;
         content->ReplaceOperator(At(*content, 4), MakeOperator("B"));
         EXPECT_EQ(sync.clears, before);
         EXPECT_EQ(content->GetRedoSteps(), 1);
         content->TakeSnapshot();
         EXPECT_EQ(content->GetRedoSteps(), 0);
       }},
      {"undoing past a content's first step keeps its redo steps lined up with the document's",
       [](ContentTest& t) {
         // Made after the document's first snapshot: it holds a step for the second only.
         auto content = t.Make(5);
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         EXPECT_EQ(content->Undo(true), 0);
         // There is no step left to undo, yet a kept undo still adds an empty redo step. Without
         // it this content would re-apply its f one redo too early, while the document is still at
         // its first snapshot.
         EXPECT_EQ(content->Undo(true), 0);
         EXPECT_EQ(content->GetRedoSteps(), 2);
         // Re-applying the first snapshot changes nothing here; the second brings the f back.
         EXPECT_EQ(content->Redo(), 1);
         EXPECT_EQ(Printed(*content), PrintedText(kPage5));
         EXPECT_EQ(content->Redo(), 0);
         EXPECT_EQ(Printed(*content), PrintedText("q 1 0 0 1 10 20 cm 0 0 m 5 5 l f Q"));
         // Only one snapshot was taken, but the empty step moved over to the undo side as well, so
         // the count matches the document's two steps.
         EXPECT_EQ(content->GetUndoSteps(), 2);
       }},
      {"the modified flag moves with the steps",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         EXPECT_TRUE(content->IsModified());
         content->Undo(true);
         // The step holds the flag as it was when the step was opened, so undoing back to the
         // stored text leaves nothing to save.
         EXPECT_FALSE(content->IsModified());
         content->Redo();
         EXPECT_TRUE(content->IsModified());
       }},
      {"inserted and replacing operators get the transformation of their place",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         EXPECT_DOUBLE_EQ((*At(*content, 4))->GetCTMCache()->GetMatrix().e, 10);
         EXPECT_DOUBLE_EQ((*At(*content, 4))->GetCTMCache()->GetMatrix().f, 20);
         // The B takes index 4 and moves the f to 5. It stands after the cm and before the Q, so
         // it gets the translation (10, 20) too.
         content->InsertOperator(At(*content, 4), MakeOperator("B"));
         EXPECT_DOUBLE_EQ((*At(*content, 4))->GetCTMCache()->GetMatrix().f, 20);
         content->InsertOperator(content->GetOperators().operators.end(), MakeOperator("S"));
         // The end of the list lies behind the Q, which restores the state from before the cm, so
         // the translation is back to 0.
         EXPECT_DOUBLE_EQ(content->GetOperators().operators.back()->GetCTMCache()->GetMatrix().f, 0);
       }},
      {"empty handles",
       [](ContentTest& t) {
         // The type of the empty handle picks the page or the form constructor, so both of their
         // checks are exercised.
         EXPECT_EQ(CodeOf([&] { Content(&t.Doc(), nullptr, 10, PagePtr()); }), ERR_WRONG_PARAM);
         EXPECT_EQ(CodeOf([&] { Content(&t.Doc(), nullptr, 10, FormPtr()); }), ERR_WRONG_PARAM);
       }},
      {"resources: the form's, the page's, the nearest ancestor's; a Parent loop is refused",
       [](ContentTest& t) {
         // Comparing the reps shows that it is the same object, not just an equal dictionary, so a
         // change of these resources reaches the ancestor's own.
         EXPECT_EQ(t.Make(3)->GetResources().GetRep(), Handle<Sarn::Dictionary_PageTreeNode>(*t.core_, 2)->Resources.GetRep());
         EXPECT_EQ(t.Make(4)->GetResources().GetRep(), t.Page(4)->Resources.GetRep());
         Content form(&t.Doc(), nullptr, 10, t.Form(8));
         EXPECT_EQ(form.GetResources().GetRep(), t.Form(8)->Resources.GetRep());
         EXPECT_TRUE(form.GetResources().IsNotNull());
         EXPECT_EQ(CodeOf([&] { t.Make(13)->GetResources(); }), ERR_PDF_STRUCTURE);
       }},
      {"a form content is written into the form's own stream",
       [](ContentTest& t) {
         const FormPtr form = t.Form(8);
         Content content(&t.Doc(), nullptr, 10, form);
         content.InsertOperator(content.GetOperators().operators.end(), MakeOperator("f"));
         // A form is itself a stream, so its content goes back into the same object and the
         // document gains none, unlike a page's first save.
         const std::size_t objects = t.Doc().GetObjectCount();
         content.Save();
         EXPECT_FALSE(content.IsModified());
         EXPECT_EQ(Text(form->Data), PrintedText("0 0 m 1 1 l S f"));
         EXPECT_EQ(t.Doc().GetObjectCount(), objects);
       }},
      {"saving clears the flag and the steps; later saves reuse the stream while the page has it",
       [](ContentTest& t) {
         auto content = t.Make(5);
         content->TakeSnapshot();
         content->ReplaceOperator(At(*content, 4), MakeOperator("f"));
         content->Save();
         EXPECT_FALSE(content->IsModified());
         EXPECT_EQ(content->GetUndoSteps(), 0);
         const auto stream = t.Page(5)->Contents_Stream;
         // The first save of the page makes a stream of its own and leaves stream 9 as it was.
         EXPECT_NE(stream.GetObjNum(), 9);
         // Counted after the first save has added its stream, so any object that the later saves
         // add would show.
         const std::size_t objects = t.Doc().GetObjectCount();
         content->Save();  // nothing changed: nothing written
         content->ReplaceOperator(At(*content, 4), MakeOperator("B"));
         content->Save();
         EXPECT_EQ(t.Page(5)->Contents_Stream.GetRep(), stream.GetRep());
         EXPECT_EQ(Text(stream->Data), PrintedText("q 1 0 0 1 10 20 cm 0 0 m 5 5 l B Q"));
         EXPECT_EQ(t.Doc().GetObjectCount(), objects);
         // Once the page refers to another stream, that one is left alone.
         PagePtr page = t.Page(5);
         page.MakeWritable();
         // Points the page back to its first stream, behind the content's back. The content must
         // look at the page's current reference when saving, not just remember the stream it made.
         page->Contents_Stream = Handle<Sarn::Stream>(*t.core_, 9);
         // The save before cleared the flag, so without a further change the next save would write
         // nothing and show nothing.
         content->ReplaceOperator(At(*content, 4), MakeOperator("b"));
         content->Save();
         EXPECT_NE(t.Page(5)->Contents_Stream.GetRep(), stream.GetRep());
         EXPECT_NE(t.Page(5)->Contents_Stream.GetObjNum(), 9);
         EXPECT_EQ(t.Doc().GetObjectCount(), objects + 1);
         // Compared with the source text itself, not its printed form, since stream 9 must not
         // have been rewritten at all.
         EXPECT_EQ(Text(Handle<Sarn::Stream>(*t.core_, 9)->Data), kPage5);
       }},
      {"a changed content going away saves itself",
       [](ContentTest& t) {
         {
           auto content = t.Make(3);
           content->InsertOperator(At(*content, 1), MakeOperator("0 g"));
         }
         // The changed content had its last holder in the block above and wrote itself on leaving
         // it. One stream now stands where the page had an array.
         EXPECT_TRUE(t.Page(3)->Contents_Array.IsNull());
         EXPECT_EQ(Text(t.Page(3)->Contents_Stream->Data), PrintedText("q 0 g Q"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    c.run(*this);
    core_.reset();
  }
}

// ---- Real pages ----

// The printed list and every CTM cache: the whole state an undo has to put back.
std::string State(Content& content) {
  // The matrices are needed because a shifted cache does not show in the printed text. An undone
  // insertion leaves a placeholder in the list, so states match only if a placeholder adds neither
  // text nor a matrix. Numbers are written with six decimals, and smaller differences pass unseen.
  std::string state = Printed(content);
  for (const Operator* op : content.GetOperators().operators) {
    if (const Sarn::Transformation* cache = op->GetCTMCache()) {
      const auto m = cache->GetMatrix();
      state += " [" + std::to_string(m.a) + " " + std::to_string(m.b) + " " + std::to_string(m.c) + " " +
               std::to_string(m.d) + " " + std::to_string(m.e) + " " + std::to_string(m.f) + "]";
    }
  }
  return state;
}

// Committed files of several producers.
std::vector<fs::path> RealFiles() {
  std::vector<fs::path> files;
  const fs::path data(QUARLIN_TEST_DATA_DIR);
  for (const char* name : {"writer.pdf", "drawing.pdf", "postscript.pdf", "image.pdf"}) {
    files.push_back(data / "typedcontent" / name);
  }
  files.push_back(data / "parser" / "libreoffice.pdf");
  files.push_back(data / "parser" / "ghostscript.pdf");
  return files;
}

// Random edits through every kind of change, snapshots, undo (kept and not) and redo; a
// model of the states at each step checks every undo and redo, and undoing every step
// brings back the untouched list.
void EditRandomly(Content& content, std::mt19937& random, int rounds) {
  const std::string untouched = State(content);
  std::vector<std::string> undoStates;  // the state when each open step was opened
  std::vector<std::string> redoStates;  // the state each redo step brings back
  auto snapshot = [&] {
    // The state has to be taken before any change of the new step, since it is what undoing that
    // step must give back. The redo model is emptied because a snapshot drops the content's redo
    // steps.
    undoStates.push_back(State(content));
    redoStates.clear();
    content.TakeSnapshot();
  };
  // Collects the operators that may be changed. Placeholders are left out because a backup of one
  // is refused. The positions are gathered anew for each change, as undo and removal turn
  // operators into placeholders and back.
  auto realPositions = [&] {
    std::vector<Content::Position> positions;
    auto& list = content.GetOperators().operators;
    for (auto it = list.begin(); it != list.end(); ++it) {
      const std::int32_t id = (*it)->GetId();
      if (id != kOperatorNull && id != Sarn::Content::kOperatorUndocumented) positions.push_back(it);
    }
    return positions;
  };
  snapshot();
  for (int round = 0; round < rounds; ++round) {
    // Of 100 picks, 8 take a snapshot, 10 undo, 7 redo and the other 75 change an operator.
    const unsigned pick = random() % 100;
    if (pick < 8) {
      snapshot();
    } else if (pick < 18) {
      // Dropping a step while redo steps wait would leave them over another state.
      const bool keep = !redoStates.empty() || random() % 2 == 0;
      const std::string before = State(content);
      const std::int32_t left = content.Undo(keep);
      if (undoStates.empty()) {
        // Nothing to undo: a kept, empty redo step stands for the document's.
        EXPECT_EQ(left, 0);
        // Undoing nothing changes nothing, so the state this empty step brings back is the present
        // one.
        if (keep) redoStates.push_back(before);
        continue;
      }
      EXPECT_EQ(State(content), undoStates.back()) << "round " << round;
      undoStates.pop_back();
      EXPECT_EQ(left, static_cast<std::int32_t>(undoStates.size()));
      if (keep) redoStates.push_back(before);
    } else if (pick < 25) {
      // The redo is not called here, because with undo on and no redo step it would be an error.
      if (redoStates.empty()) {
        EXPECT_EQ(content.GetRedoSteps(), 0);
        continue;
      }
      const std::string before = State(content);
      content.Redo();
      EXPECT_EQ(State(content), redoStates.back()) << "round " << round;
      redoStates.pop_back();
      // A redone step can be undone again, and doing so leads back to the state from before the
      // redo.
      undoStates.push_back(before);
    } else {
      // A change without an open step would not be recorded and would leave the redo steps in
      // place, so the model would no longer match and the untouched list could not be reached.
      if (content.GetUndoSteps() == 0) snapshot();
      const std::vector<Content::Position> positions = realPositions();
      if (positions.empty()) {
        content.InsertOperator(content.GetOperators().operators.end(), MakeOperator("0 0 m"));
        redoStates.clear();
        continue;
      }
      const Content::Position target = positions[random() % positions.size()];
      // May be the same operator as the target. The source is cloned before use, so that replacing
      // an operator by itself still puts a separate object into the list.
      const Content::Position source = positions[random() % positions.size()];
      switch (random() % 4) {
        case 0: {
          auto at = content.GetOperators().operators.begin();
          // The added 1 lets the position fall on the end of the list as well.
          std::advance(at, random() % (content.GetOperators().operators.size() + 1));
          content.InsertOperator(at, (*source)->Clone());
          break;
        }
        case 1:
          content.ReplaceOperator(target, (*source)->Clone());
          break;
        case 2:
          content.RemoveOperator(target);
          break;
        default:
          // A direct change after a backup, as the tokens move things.
          content.BackupOperator(target, Content::kChanged);
          // A cm shows its change in the printed text, other operators only through their cache in
          // State. An operator with neither is recorded but left as it is, which undo has to cope
          // with too.
          if ((*target)->GetId() == Sarn::Content::kOperator_cm) {
            static_cast<Sarn::Content::Operator_cm*>(*target)->matrix.e += 7;
          } else if (Sarn::Transformation* cache = (*target)->GetCTMCache()) {
            cache->translateX += 3;
          }
          break;
      }
      redoStates.clear();
    }
  }
  while (content.GetUndoSteps() > 0) content.Undo(random() % 2 == 0);
  EXPECT_EQ(State(content), untouched);
  EXPECT_FALSE(content.IsModified());
}

// Edits the first three pages of `path` at random and undoes them; the seed of each page
// is made from `pagesEdited`, the pages edited before it. Answers the pages edited.
int EditPagesOf(const fs::path& path, int pagesEdited) {
  SCOPED_TRACE(path.string());
  // Deep enough for every snapshot of the sequence.
  CorePtr core = OpenFile(path, true, 1000);
  const std::vector<PagePtr> pages = PagesOf(*core);
  int edited = 0;
  for (std::size_t index = 0; index < pages.size() && index < 3; ++index) {
    SCOPED_TRACE("page " + std::to_string(index + 1));
    std::shared_ptr<Content> content = core->GetContent(pages[index]);
    const std::string untouched = Printed(*content);
    // State walks the whole list several times in a round, so very long lists are left out. A
    // skipped page is not counted and so does not shift the seeds after it.
    if (content->GetOperators().operators.size() > 20000) continue;
    // A fixed seed makes a failure repeatable: the first page gets 37, and a page with four edited
    // before it gets 4037.
    std::mt19937 random(static_cast<unsigned>(1000 * (pagesEdited + edited) + 37));
    EditRandomly(*content, random, 250);
    ++edited;
    // Saving then has nothing to write: the page keeps its own streams.
    const auto contentsBefore = pages[index]->Contents_Stream.GetRep();
    content->Save();
    EXPECT_EQ(pages[index]->Contents_Stream.GetRep(), contentsBefore);
    EXPECT_EQ(Printed(*content), untouched);
  }
  return edited;
}

TEST_F(ContentTest, RandomEditsOfRealPagesUndoneToTheStartPrintAsUntouched) {
  int pagesEdited = 0;
  for (const fs::path& path : RealFiles()) pagesEdited += EditPagesOf(path, pagesEdited);
  // Without a lower bound the test would pass even if the files gave no pages or all of them were
  // skipped.
  EXPECT_GE(pagesEdited, 8);
}

// ContentTest's start-up and shut-down around the edits of one corpus file, made only for the
// few files edited rather than for every file of their folders.
class CorpusEdits : public ContentTest {
 public:
  // The object is created by hand and not by the test runner, so start-up and shut-down have to be
  // called here. If the start-up fails fatally no page is edited, but the shut-down still runs.
  int Run(const fs::path& path, int pagesEdited) {
    SetUp();
    const int edited = HasFatalFailure() ? 0 : EditPagesOf(path, pagesEdited);
    TearDown();
    return edited;
  }

 private:
  // GoogleTest declares the body as pure virtual, so it has to be defined before an object of the
  // class can be made. Run does the work instead.
  void TestBody() override {}
};

// The same over a few files of the shared corpus, each of one page: their seeds follow those
// of the ten pages of the committed files.
QUARLIN_CORPUS_CHECK(ContentTest, RandomEditsOfRealPagesUndoneToTheStartPrintAsUntouched, "samples", "qpdf",
                     "pdfium", "text") {
  static constexpr const char* kFiles[] = {"samples/002-trivial-libre-office-writer.pdf",
                                           "samples/libreoffice-form.pdf", "qpdf/split-content-stream.pdf",
                                           "pdfium/hello_world_split_streams.pdf",
                                           "text/openoffice-test-document.pdf"};
  const std::string name = file.Folder() + "/" + file.Name();
  const auto* found = std::find(std::begin(kFiles), std::end(kFiles), name);
  // The check is offered every file of the named folders and passes over those not listed.
  if (found == std::end(kFiles)) return;
  // The place in the list sets the seed: the first file counts as page 10 and gets 10037, the
  // fifth as page 14 and gets 14037. Reordering the list would change the edits each file takes.
  Velmora::Testing::CorpusTally("pages",
                                CorpusEdits().Run(file.Path(), 10 + static_cast<int>(found - std::begin(kFiles))));
}

TEST_F(ContentTest, TwoSavesAfterOneChangeAddOneContentStream) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const char* name : {"typedcontent/writer.pdf", "parser/ghostscript.pdf"}) {
    SCOPED_TRACE(name);
    // The document is saved in place below, so the test works on a copy and leaves the committed
    // file as it is.
    const fs::path path = Copy(fs::path(QUARLIN_TEST_DATA_DIR) / name);
    const int objects = QpdfObjectCount(path);
    ASSERT_GT(objects, 0);
    CorePtr core = OpenFile(path, false);
    const PagePtr page = PagesOf(*core).at(0);
    std::shared_ptr<Content> content = core->GetContent(page);
    core->GetDocument().TakeSnapshot();
    content->TakeSnapshot();
    auto& list = content->GetOperators().operators;
    // The q and Q enclose the page's own operators, so the rectangle added after them starts from
    // the restored graphics state.
    content->InsertOperator(list.begin(), MakeOperator("q"));
    content->InsertOperator(list.end(), MakeOperator("Q"));
    content->InsertOperator(list.end(), MakeOperator("0 0 1 rg"));
    content->InsertOperator(list.end(), MakeOperator("10 10 50 50 re"));
    content->InsertOperator(list.end(), MakeOperator("f"));
    // The second round finds the content unmodified, so it must not add another stream to the
    // file.
    for (int save = 0; save < 2; ++save) {
      // The content has to be saved first: it puts its text into the document's objects, and the
      // document then writes those to the file.
      content->Save();
      core->GetDocument().Save();
    }
    EXPECT_EQ(QpdfObjectCount(path), objects + 1);
    // A further change goes into the same stream.
    content->ReplaceOperator(std::prev(list.end()), MakeOperator("S"));
    content->Save();
    core->GetDocument().Save();
    EXPECT_EQ(QpdfObjectCount(path), objects + 1);

    // Starts at a failing value, so that a command that sets no status is not taken for a success.
    int status = -1;
    const std::string check = RunCommand("qpdf --check " + ShellQuote(path), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    const std::string number = std::to_string(page->Contents_Stream.GetObjNum());
    // The filtered data is the stream after decoding, so it can be compared with the printed text
    // whether or not the file holds it compressed.
    const std::string data =
        RunCommand("qpdf --show-object=" + number + " --filtered-stream-data " + ShellQuote(path));
    EXPECT_EQ(data, Printed(*content));
    // Guards against both sides being equal but lacking the edit.
    EXPECT_NE(data.find("10 10 50 50 re"), std::string::npos);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
