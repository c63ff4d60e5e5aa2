// The core's snapshots with cached contents: the typed document and every cached content
// step back and forth together, a change after an undo drops the redo steps of all of them,
// contents made after some snapshots stay in line, and saving writes every content back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "pdf/content/content.h"
#include "pdf/core/core.h"
#include "tests/pdf/content/contentcoretestutil.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using namespace Testing;

// Two pages with one stream each.
std::string TwoPages() {
  COS::Testing::PdfBuilder b;
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
  b.Add(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
  b.Add(5, StreamObject("0 0 m 10 10 l S"));
  b.Add(6, StreamObject("0 0 5 5 re f"));
  return b.Build();
}

class ContentSnapshotsTest : public CoreTest {
 public:
  // Page 3's content is cached from the start; page 4's when a case first asks for it.
  void Open(std::int32_t depth) {
    core_ = OpenBytes(TwoPages(), depth);
    Get(3);
  }
  PagePtr Page(int number) { return Handle<Sarn::Dictionary_Page>(*core_, number); }
  std::shared_ptr<Content> Get(int page) { return core_->GetContent(Page(page)); }
  // Change number `k`: the content gets "k w" at its end and the page's user unit k + 1, so
  // that the typed document and the content both have something to step back.
  void Change(int page, int k) {
    auto content = Get(page);
    content->InsertOperator(content->GetOperators().operators.end(), MakeOperator(std::to_string(k) + " w"));
    PagePtr dictionary = Page(page);
    dictionary.MakeWritable();
    dictionary->UserUnit = k + 1;
  }
  // What page `page` looks like: its content's text and its user unit.
  std::string State(int page) { return Printed(*Get(page)) + " @" + std::to_string(Page(page)->UserUnit); }
  std::string Expected(int /*page*/, const std::string& text, int k) {
    return PrintedText(text) + " @" + std::to_string(static_cast<double>(k + 1));
  }

  // Closes the document with its changed contents still cached: each saves itself while the
  // core takes its cache apart.
  void Close() { core_.reset(); }

  CorePtr core_;
};

constexpr const char* kPage3 = "0 0 m 10 10 l S";

TEST_F(ContentSnapshotsTest, DocumentAndContentsStepTogether) {
  struct Case {
    const char* name;
    std::int32_t depth;
    std::function<void(ContentSnapshotsTest&)> run;
  };
  const Case cases[] = {
      {"with undo off nothing is recorded and nothing steps", 0,
       [](ContentSnapshotsTest& t) {
         EXPECT_EQ(t.core_->TakeSnapshot(), 0);
         t.Change(3, 1);
         EXPECT_EQ(t.core_->Undo(true), 0);
         EXPECT_EQ(t.core_->Redo(), 0);
         EXPECT_EQ(t.State(3), t.Expected(3, std::string(kPage3) + " 1 w", 1));
       }},
      {"the eleventh snapshot still counts ten, in the document and in the content", 10,
       [](ContentSnapshotsTest& t) {
         for (int i = 1; i <= 11; ++i) {
           EXPECT_EQ(t.core_->TakeSnapshot(), i < 10 ? i : 10);
           t.Change(3, i);
         }
         EXPECT_EQ(t.Get(3)->GetUndoSteps(), 10);
       }},
      {"undo keeping the steps, then redo, in step", 10,
       [](ContentSnapshotsTest& t) {
         const std::string untouched = t.State(3);
         t.core_->TakeSnapshot();
         t.Change(3, 1);
         t.core_->TakeSnapshot();
         t.Change(3, 2);
         EXPECT_EQ(t.core_->Undo(true), 1);
         EXPECT_EQ(t.State(3), t.Expected(3, std::string(kPage3) + " 1 w", 1));
         EXPECT_EQ(t.core_->Undo(true), 0);
         EXPECT_EQ(t.State(3), untouched);
         EXPECT_EQ(t.core_->Redo(), 1);
         EXPECT_EQ(t.State(3), t.Expected(3, std::string(kPage3) + " 1 w", 1));
         EXPECT_EQ(t.core_->Redo(), 0);
         EXPECT_EQ(t.State(3), t.Expected(3, std::string(kPage3) + " 1 w 2 w", 2));
       }},
      {"undo without keeping leaves nothing to redo", 10,
       [](ContentSnapshotsTest& t) {
         t.core_->TakeSnapshot();
         t.Change(3, 1);
         EXPECT_EQ(t.core_->Undo(false), 0);
         EXPECT_EQ(t.Get(3)->GetRedoSteps(), 0);
         EXPECT_EQ(Printed(*t.Get(3)), PrintedText(kPage3));
       }},
      {"a change of a content after an undo drops the document's redo steps too", 10,
       [](ContentSnapshotsTest& t) {
         t.core_->TakeSnapshot();
         t.Change(3, 1);
         t.core_->TakeSnapshot();
         t.Change(3, 2);
         t.core_->Undo(true);
         auto content = t.Get(3);
         content->InsertOperator(content->GetOperators().operators.end(), MakeOperator("0 g"));
         EXPECT_EQ(t.core_->GetDocument().GetRedoSteps(), 0u);
         EXPECT_EQ(content->GetRedoSteps(), 0);
       }},
      {"a change of the document after an undo drops the contents' redo steps", 10,
       [](ContentSnapshotsTest& t) {
         t.core_->TakeSnapshot();
         t.Change(3, 1);
         t.core_->TakeSnapshot();
         t.Change(3, 2);
         t.core_->Undo(true);
         EXPECT_EQ(t.Get(3)->GetRedoSteps(), 1);
         PagePtr page = t.Page(4);
         page.MakeWritable();
         page->UserUnit = 3;
         EXPECT_EQ(t.Get(3)->GetRedoSteps(), 0);
       }},
      {"a content made after the first snapshot re-applies its own step only", 10,
       [](ContentSnapshotsTest& t) {
         t.core_->TakeSnapshot();
         t.Change(3, 1);
         t.Get(4);  // made here: it holds a step for the second snapshot only
         t.core_->TakeSnapshot();
         t.Change(4, 2);
         EXPECT_EQ(t.core_->Undo(true), 1);
         EXPECT_EQ(t.core_->Undo(true), 0);
         EXPECT_EQ(t.core_->Redo(), 1);
         EXPECT_EQ(Printed(*t.Get(4)), PrintedText("0 0 5 5 re f"));
         EXPECT_EQ(t.core_->Redo(), 0);
         EXPECT_EQ(Printed(*t.Get(4)), PrintedText("0 0 5 5 re f 2 w"));
       }},
      {"saving writes every cached content back and drops the steps", 10,
       [](ContentSnapshotsTest& t) {
         t.core_->TakeSnapshot();
         t.Change(3, 1);
         t.Change(4, 2);
         String bytes;
         t.core_->SaveTo(std::make_shared<IO::StringBuffer>(&bytes));
         for (int page : {3, 4}) {
           EXPECT_EQ(t.Get(page)->GetUndoSteps(), 0);
           EXPECT_FALSE(t.Get(page)->IsModified());
         }
         CorePtr reopened = OpenBytes(std::string(bytes.data(), bytes.size()));
         const std::vector<PagePtr> pages = PagesOf(*reopened);
         ASSERT_EQ(pages.size(), 2u);
         EXPECT_EQ(Printed(*reopened->GetContent(pages[0])), PrintedText(std::string(kPage3) + " 1 w"));
         EXPECT_EQ(Printed(*reopened->GetContent(pages[1])), PrintedText("0 0 5 5 re f 2 w"));
         t.Close();  // it reads from `bytes` now
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.depth);
    try {
      c.run(*this);
    } catch (const Error& error) {
      ADD_FAILURE() << error.ToString();
    }
    Close();
  }
}

// A redo when some cached content has no redo step of its own (undone without keeping, a
// change dropped them, or the content was made after the undo): the contents without one
// are left alone (a content's own redo without a step is an error).
TEST_F(ContentSnapshotsTest, RedoSkipsContentsWithoutRedoSteps) {
  const std::function<void(ContentSnapshotsTest&)> cases[] = {
      [](ContentSnapshotsTest& t) {
        t.core_->TakeSnapshot();
        t.Change(3, 1);
        EXPECT_EQ(t.core_->Undo(false), 0);
        EXPECT_EQ(t.core_->Redo(), 0);
      },
      [](ContentSnapshotsTest& t) {
        t.core_->TakeSnapshot();
        t.Change(3, 1);
        t.core_->TakeSnapshot();
        t.Change(3, 2);
        t.core_->Undo(true);
        t.Change(3, 3);
        EXPECT_EQ(t.core_->Redo(), 0);
      },
      [](ContentSnapshotsTest& t) {
        t.core_->TakeSnapshot();
        t.Change(3, 1);
        t.core_->Undo(true);
        t.Get(4);
        EXPECT_EQ(t.core_->Redo(), 0);
        EXPECT_EQ(t.State(3), t.Expected(3, std::string(kPage3) + " 1 w", 1));
      },
  };
  for (const auto& run : cases) {
    Open(10);
    try {
      run(*this);
    } catch (const Error& error) {
      ADD_FAILURE() << error.ToString();
    }
    Close();
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
