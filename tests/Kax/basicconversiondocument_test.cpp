// The document lock and mode, the engine-call pattern of the document bases, and the selection
// and page state kept on the application side.
#include "Kax/Wrappers/basicconversiondocument.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <new>
#include <thread>

#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "pdf/error.h"
#include "tests/Kax/documentkit.h"
#include "tests/engine/document/documentkit.h"
#include "textlib/error.h"

namespace {

namespace Kax = Velmora::Kax;
using Kax::Testing::KaxLogWatch;
using Kax::Testing::KaxTestDocument;
using Kax::Testing::KaxTestPage;

// Whether another thread can take the document's mutex now.
bool DocTestOtherThreadLocks(KaxTestDocument& document) {
  // A second thread has to ask, because the mutex lets its owner lock it again: a try_lock on the
  // calling thread would succeed even while a guard is held. The probe unlocks in the thread that
  // locked, and the join comes before the plain bool is read.
  bool locked = false;
  std::thread other([&] {
    locked = document.Mutex().try_lock();
    if (locked) document.Mutex().unlock();
  });
  other.join();
  return locked;
}

// The spies count from their construction on, so build this before the first guard whose signals
// matter.
struct DocTestLockSpies {
  explicit DocTestLockSpies(KaxTestDocument& document)
      : about(&document, &KaxTestDocument::AboutToGetLocked),
        locked(&document, &KaxTestDocument::Locked),
        unlocked(&document, &KaxTestDocument::Unlocked) {}
  QSignalSpy about, locked, unlocked;
};

TEST(KaxDocumentLockTest, LockAndMode) {
  KaxTestDocument document;
  DocTestLockSpies spies(document);
  {
    Kax::LockableGuard outer(&document);
    // The inner guard locks what this thread already holds and must not block. Each guard sends
    // its own three signals, so two guards make a count of 2 for each, not 1 for the outermost
    // pair.
    Kax::LockableGuard inner(&document);
    EXPECT_FALSE(DocTestOtherThreadLocks(document));
  }
  // Both guards are gone here. Had one of them kept its lock, the other thread's try_lock would
  // still fail.
  EXPECT_TRUE(DocTestOtherThreadLocks(document));
  EXPECT_EQ(spies.about.count(), 2);
  EXPECT_EQ(spies.locked.count(), 2);
  EXPECT_EQ(spies.unlocked.count(), 2);
  { Kax::LockableGuard none(nullptr); }

  EXPECT_EQ(document.GetDocumentInteractionMode(), Kax::DocumentModeReadOnly);
  EXPECT_EQ(document.GetDocumentInteractionSubMode(), Kax::DocumentSubModeReadOnly);
  EXPECT_EQ(document.GetCurrentPageNo(), 1u);
  QSignalSpy modes(&document, &Kax::BasicDocument::DocumentInteractionModeChanged);
  document.SetDocumentInteractionMode(Kax::DocumentModeConversion, Kax::DocumentSubModeConversion);
  // Setting the same pair again changes nothing and must not signal, so the count stays at 1. The
  // next call changes the sub mode alone and does signal, which makes it 2.
  document.SetDocumentInteractionMode(Kax::DocumentModeConversion, Kax::DocumentSubModeConversion);
  EXPECT_EQ(modes.count(), 1);
  document.SetDocumentInteractionMode(Kax::DocumentModeConversion, Kax::DocumentSubModeSnapshot);
  ASSERT_EQ(modes.count(), 2);
  // The first index is the emission and the second the argument, so this reads the sub mode of the
  // second change. The assertion on the count guards that index.
  EXPECT_EQ(modes[1][1].value<Kax::DocumentInteractionSubMode>(), Kax::DocumentSubModeSnapshot);

  // Editing depends on the mode and the sub mode together: 16 is an editing sub mode under PDF
  // editing but not under conversion. Within PDF editing 32 and 256 do not edit, while 16, 64,
  // 128, 512 and 1024 do.
  const struct {
    Kax::DocumentInteractionMode mode;
    int subMode;
    bool editing;
  } cases[] = {{Kax::DocumentModeConversion, 16, false},   {Kax::DocumentModeConversion, 64, false},
               {Kax::DocumentModeConversion, 1024, false}, {Kax::DocumentModePdfEditing, 16, true},
               {Kax::DocumentModePdfEditing, 32, false},   {Kax::DocumentModePdfEditing, 64, true},
               {Kax::DocumentModePdfEditing, 128, true},   {Kax::DocumentModePdfEditing, 256, false},
               {Kax::DocumentModePdfEditing, 512, true},   {Kax::DocumentModePdfEditing, 1024, true}};
  for (const auto& c : cases) {
    document.SetDocumentInteractionMode(c.mode, static_cast<Kax::DocumentInteractionSubMode>(c.subMode));
    EXPECT_EQ(document.IsInEditSubMode(), c.editing) << c.mode << " " << c.subMode;
  }
}

// What each kind of failure leaves in the caller's error.
struct DocTestThrower {
  const char* name;
  // Run inside the document's guarded call, so the exception passes through the document's own
  // handlers and lock on its way out.
  std::function<void()> raise;
  bool library;  // a record of one of the three libraries
};

std::vector<DocTestThrower> DocTestThrowers() {
  return {
      {"Tolk",
       [] {
         // Three entries, to show that the whole chain is carried over. Entry 0 of the caller's
         // error is later C, the one the record was created with, although B and A are prepended
         // to it.
         Velmora::Tolk::Error record("C", 36, 30, 0, "c");
         record.Prepend(Velmora::Tolk::Error("B", 39, 20, -2));
         record.Prepend(Velmora::Tolk::Error("A", 22, 10));
         throw record;
       },
       true},
      {"Mosk", [] { throw Velmora::Mosk::Error(18, "M", 7); }, true},
      {"Fenn", [] { throw Velmora::Fenn::Error(17, "N", 8); }, true},
      {"bad_alloc", [] { throw std::bad_alloc(); }, false},
      {"int", [] { throw 5; }, false},
  };
}

class KaxEngineCallTest : public ::testing::Test {
 protected:
  void SetUp() override { Kax::Testing::KaxUseScratchDataHome(); }
};

TEST_F(KaxEngineCallTest, FailuresBecomeErrorsAndOneLogLine) {
  KaxTestDocument document;
  // With no engine document a conversion ends in ERR_NOT_INITIALIZED before it calls the function,
  // so the throwers need one to be reached at all. A single default page is enough.
  document.SetConversionDocument(
      new Velmora::Tolk::Testing::FixtureDocument(std::vector<Velmora::Tolk::Testing::PageSpec>(1)));
  for (bool conversion : {false, true}) {
    for (const DocTestThrower& thrower : DocTestThrowers()) {
      SCOPED_TRACE(std::string(thrower.name) + (conversion ? " conversion" : " query"));
      // A new watch for each round. The call with a null error at the end of the round before also
      // logs, and its line must not enter this round's count.
      KaxLogWatch log;
      if (!log.Found()) GTEST_SKIP() << "the log of this process is written elsewhere";
      // The error starts with an old entry. The counts of 1 and 3 below therefore also show that
      // the failure replaces what was there and is not added to it.
      Kax::Error err(Kax::ERR_FILE_IO, "stale", 1);
      // Starts as true, so that only a false returned by the query can satisfy the check below.
      bool answer = true;
      if (conversion) {
        document.ConvertThrough(thrower.raise, &err);
      } else {
        answer = document.QueryThrough(thrower.raise, &err);
      }
      // The exception left the engine call while the document was locked. Another thread can take
      // the mutex now only if unwinding released it.
      EXPECT_TRUE(DocTestOtherThreadLocks(document));
      if (!conversion) {
        EXPECT_FALSE(answer);
      }

      // The failure is logged at the place of the engine call in the test document, not at the
      // throw in this file, so the expected line and function come from KaxTestDocument.
      const int line = conversion ? KaxTestDocument::conversionLine : KaxTestDocument::queryLine;
      const char* function = conversion ? KaxTestDocument::kConversionName : KaxTestDocument::kQueryName;
      const std::string text = log.NewText();
      std::size_t lines = 0;
      // Counts line ends, starting each search one past the last hit. A single entry ended by one
      // newline gives 1, and a message spread over two lines would give 2.
      for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ++lines;
      EXPECT_EQ(lines, 1u) << text;
      const std::string where = Kax::MakeLogLocation("documentkit.cpp", line, function).toStdString();
      EXPECT_NE(text.find(where), std::string::npos) << text;

      // The names are plain character pointers, and comparing them directly would compare
      // addresses. Making one side a std::string compares the text.
      if (thrower.name == std::string("Tolk")) {
        // A wrong count ends the test here, because the indexes below would then not exist. Each
        // entry has its own code translated, and the source names the library that raised it.
        ASSERT_EQ(err.GetCount(), 3);
        EXPECT_STREQ(err.GetFunction(0), "C");
        EXPECT_EQ(err.GetCode(0), Kax::ERR_FILE_CREATE);
        EXPECT_EQ(err.GetCode(1), Kax::ERR_FILE_IO);
        EXPECT_EQ(err.GetCode(2), Kax::ERR_ODA_TEIGHA);
        EXPECT_EQ(err.GetSource(2), Kax::ErrorSource::Engine);
      } else if (thrower.name == std::string("Mosk")) {
        ASSERT_EQ(err.GetCount(), 1);
        EXPECT_EQ(err.GetSource(), Kax::ErrorSource::PdfLibrary);
        EXPECT_EQ(err.GetCode(), Kax::ERR_RESOURCE_DAMAGED);
      } else if (thrower.name == std::string("Fenn")) {
        ASSERT_EQ(err.GetCount(), 1);
        EXPECT_EQ(err.GetSource(), Kax::ErrorSource::TextLibrary);
        EXPECT_EQ(err.GetCode(), Kax::ERR_TEXT_UNSUPPORTED_ENCODING);
      } else {
        // A foreign exception fails a conversion as it fails a query.
        ASSERT_EQ(err.GetCount(), 1);
        // Neither bad_alloc nor an int carries a library code, so the error gets the unknown code,
        // the application as its source and the place of the call. The int is no std::exception,
        // so a handler for that type alone would let it through.
        EXPECT_EQ(err.GetCode(), Kax::ERR_UNKNOWN);
        EXPECT_EQ(err.GetSource(), Kax::ErrorSource::Application);
        EXPECT_STREQ(err.GetFunction(), function);
        EXPECT_EQ(err.GetLine(), line);
        EXPECT_NE(text.find(conversion ? "Unknown error type" : "Some unknown exception is caught"),
                  std::string::npos);
      }
      // No error object wanted: the same failure is only logged.
      if (conversion) {
        document.ConvertThrough(thrower.raise, nullptr);
      } else {
        EXPECT_FALSE(document.QueryThrough(thrower.raise, nullptr));
      }
    }
  }
}

// Without an engine document the queries answer nothing, silently; a conversion converts
// nothing and says so, in its record and one log line, and is never a success.
TEST_F(KaxEngineCallTest, WithoutEngineDocumentQueriesAnswerNothingAndConversionsFail) {
  KaxTestDocument document;
  DocTestLockSpies spies(document);
  KaxLogWatch log;
  if (!log.Found()) GTEST_SKIP() << "the log of this process is written elsewhere";
  Kax::Error err(Kax::ERR_FILE_IO, "stale", 1);
  // Shared by both calls below and checked once after the second: neither the query nor the
  // conversion may run its function without an engine document.
  bool called = false;
  EXPECT_FALSE(document.QueryThrough([&] { called = true; }, &err));
  document.ApplyConversionSelection(&err);
  Velmora::Tolk::Options options;
  document.SetConversionOptions(options);  // nothing to set, and no crash
  // The stale entry is gone although nothing failed, so a caller can't take an old error for the
  // result of these calls.
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_EQ(log.NewText(), "");

  document.ConvertThrough([&] { called = true; }, &err);
  EXPECT_FALSE(called);
  ASSERT_EQ(err.GetCount(), 1);
  EXPECT_EQ(err.GetCode(), Kax::ERR_NOT_INITIALIZED);
  EXPECT_STREQ(err.GetFunction(), KaxTestDocument::kConversionName);
  EXPECT_NE(log.NewText().find("nothing converted"), std::string::npos);
  // The counts can't be negative, so a sum of 0 means that each is 0. With no engine document to
  // guard, these calls don't lock at all.
  EXPECT_EQ(spies.about.count() + spies.locked.count() + spies.unlocked.count(), 0);
  // The token query logs its start and finish only.
  EXPECT_TRUE(document.GetConversionTokens(1, &err).isEmpty());
  const std::string text = log.NewText();
  EXPECT_NE(text.find("Start"), std::string::npos);
  EXPECT_NE(text.find("Finish"), std::string::npos);
  // The query stops before it reaches a page, so the page message must not appear between start
  // and finish.
  EXPECT_EQ(text.find("Getting page"), std::string::npos);
  EXPECT_EQ(spies.locked.count(), 0);
}

TEST(KaxPageSelectionTest, AreasAndWholePage) {
  KaxTestDocument document;
  KaxTestPage* first = document.AddPage(QRectF(0, -792, 612, 792));
  KaxTestPage* last = document.AddPage(QRectF(0, -792, 612, 792));
  // One spy on the page and one on the document, because the document repeats the signal of its
  // pages.
  QSignalSpy changed(first, &Kax::BasicConversionPage::ConversionSelectionChanged);
  QSignalSpy documentChanged(&document, &Kax::BasicConversionDocument::ConversionSelectionChanged);

  EXPECT_FALSE(document.HasConversionSelection());
  // An area of no height is refused, the next one is taken, and the same one again is refused.
  // Three calls make one change, so each spy counts 1.
  EXPECT_FALSE(first->AddConversionArea(QRectF(10, 10, 5, 0)));
  EXPECT_TRUE(first->AddConversionArea(QRectF(10, 10, 5, 5)));
  EXPECT_FALSE(first->AddConversionArea(QRectF(10, 10, 5, 5)));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(documentChanged.count(), 1);
  // Selecting the whole page drops its areas. While the mark is set, neither a second mark nor a
  // new area is accepted, so only this call signals and the page's count goes from 1 to 2.
  EXPECT_TRUE(first->SelectWholePage());
  EXPECT_TRUE(first->GetConversionAreas()->isEmpty());
  EXPECT_FALSE(first->SelectWholePage());
  EXPECT_FALSE(first->AddConversionArea(QRectF(20, 20, 5, 5)));
  EXPECT_EQ(changed.count(), 2);

  // With the whole page selected only that mark goes; otherwise the newest area.
  first->RemoveLastConversionArea();
  EXPECT_FALSE(first->IsWholePageSelected());
  // The area dropped by the whole page mark does not come back with the mark's removal: after
  // these two are added and the last removed, the list holds just the first of them.
  ASSERT_TRUE(first->AddConversionArea(QRectF(1, 1, 2, 2)));
  ASSERT_TRUE(first->AddConversionArea(QRectF(3, 3, 2, 2)));
  first->RemoveLastConversionArea();
  EXPECT_EQ(*first->GetConversionAreas(), (QList<QRectF>{QRectF(1, 1, 2, 2)}));
  first->ClearConversionSelection();
  // Emptied so that only the next two calls are counted. Clearing or removing with nothing
  // selected must stay silent.
  changed.clear();
  first->ClearConversionSelection();
  first->RemoveLastConversionArea();
  EXPECT_EQ(changed.count(), 0);

  // One area on the last page only is a selection.
  EXPECT_FALSE(document.HasConversionSelection());
  ASSERT_TRUE(last->AddConversionArea(QRectF(1, 1, 2, 2)));
  EXPECT_TRUE(document.HasConversionSelection());
}

TEST(KaxPageSelectionTest, DocumentStepsAndHistory) {
  KaxTestDocument document;
  for (int i = 0; i < 3; ++i) document.AddPage(QRectF(0, -792, 612, 792));
  // Page numbers start at 1. The cast holds because every page of this document was made by
  // AddPage, which returns a KaxTestPage.
  auto page = [&](quint32 n) { return static_cast<KaxTestPage*>(document.GetPage(n)); };
  QSignalSpy can(&document, &Kax::BasicConversionDocument::CanDeselectLastChanged);

  // One call is one step in the history, however many areas and pages it covers.
  document.SelectAreas({{2, QRectF(0, 0, 10, 10)}, {2, QRectF(20, 0, 10, 10)}, {3, QRectF(0, 0, 5, 5)}});
  EXPECT_TRUE(document.CanDeselectLast());
  document.SelectPage(1);
  document.SelectAll();
  EXPECT_EQ(can.count(), 2);
  // The step lists only what it changed itself. Page 1 was already selected whole when SelectAll
  // ran, so that step gives back pages 2 and 3, and page 1 belongs to the step before.
  EXPECT_EQ(document.DeselectLast(), (QVector<quint32>{2, 3}));
  EXPECT_FALSE(page(2)->IsWholePageSelected());
  EXPECT_EQ(document.DeselectLast(), (QVector<quint32>{1}));
  // One number for each area, not for each page: the first step put two areas on page 2 and one on
  // page 3, hence 2, 2, 3. With that the history is empty.
  EXPECT_EQ(document.DeselectLast(), (QVector<quint32>{2, 2, 3}));
  EXPECT_FALSE(document.CanDeselectLast());
  EXPECT_FALSE(can.last()[0].toBool());
  EXPECT_FALSE(document.HasConversionSelection());

  // An end past the last page is accepted: 2 to 50 selects pages 2 and 3 of the three.
  document.SelectPageRange(2, 50);
  EXPECT_TRUE(page(3)->IsWholePageSelected());
  EXPECT_FALSE(page(1)->IsWholePageSelected());
  // Setting the forcing drops both the selection and the history, so nothing selected before can
  // be undone afterwards.
  document.SetSelectionForcing(3);
  EXPECT_EQ(document.GetSelectionForcing(), 3);
  EXPECT_FALSE(document.HasConversionSelection());
  EXPECT_FALSE(document.CanDeselectLast());
}

TEST(KaxPageStateTest, TokensColourAndOcr) {
  KaxTestDocument document;
  KaxTestPage* page = document.AddPage(QRectF(0, -792, 612, 792));
  const QList<QRectF> tokens{QRectF(10, 10, 20, 10), QRectF(40, 10, 20, 10), QRectF(10, 100, 20, 10)};
  // Stands in for the engine as the source of the rectangles. The page keeps the list of its last
  // update, and the reads below work on that.
  document.tokensOverride = [&](quint32) { return tokens; };
  page->UpdateConversionTokenRects();
  EXPECT_EQ(page->GetConversionTokenRects(), tokens);
  // The query covers y from 0 to 30. The first two tokens lie at 10 to 20 and the third at 100 to
  // 110, so it is left out. Their union runs from x 10 to 60, which gives (10, 10, 50, 10).
  EXPECT_EQ(page->GetConversionTokenRectsIn(QRectF(0, 0, 100, 30)), (QList<QRectF>{tokens[0], tokens[1]}));
  EXPECT_EQ(page->GetConversionTokensBoundingRect(QRectF(0, 0, 100, 30)), QRectF(10, 10, 50, 10));
  const QRectF none = page->GetConversionTokensBoundingRect(QRectF(300, 300, 10, 10));
  EXPECT_EQ(none.x(), 0);
  EXPECT_EQ(none.y(), 0);
  EXPECT_EQ(none.width(), 0);
  EXPECT_EQ(none.height(), 0);

  QSignalSpy colour(page, &Kax::BasicConversionPage::CECRangeBackgroundColorChanged);
  EXPECT_EQ(page->GetRangeBackgroundColor(), QColor(Qt::transparent));
  page->SetRangeBackgroundColor(Qt::red);
  page->SetRangeBackgroundColor(Qt::red);
  // Setting the same colour again still signals, unlike the document mode, which signals on a
  // change only.
  EXPECT_EQ(colour.count(), 2);

  // The OCR choices, which the document passes on to every page; with the default one the engine
  // page's kind decides. The menu bar makes the three choices checkable; without one the test
  // does.
  KaxTestPage* second = document.AddPage(QRectF(0, -792, 612, 792));
  Kax::ActionManager* actions = Kax::ActionManager::Instance();
  for (int id : {21, 22, 23}) {
    actions->GetAction(id)->setCheckable(true);
    actions->GetAction(id)->setChecked(false);
  }
  EXPECT_FALSE(page->IsOCRPage());
  // Action 22 makes every page an OCR page and 23 makes none. Both override what the engine page
  // would say, and neither needs an engine page.
  actions->GetAction(22)->setChecked(true);
  EXPECT_TRUE(page->IsOCRPage());
  EXPECT_TRUE(second->IsOCRPage());
  actions->GetAction(22)->setChecked(false);
  actions->GetAction(23)->setChecked(true);
  EXPECT_FALSE(page->IsOCRPage());
  EXPECT_FALSE(second->IsOCRPage());
  actions->GetAction(23)->setChecked(false);
  actions->GetAction(21)->setChecked(true);
  EXPECT_FALSE(page->IsOCRPage());  // no engine page: the flag stays

  Velmora::Tolk::Testing::PageSpec scanned;
  // This page type is what makes the engine page count as scanned, so IsOCRPage turns true below
  // with neither 22 nor 23 checked.
  scanned.pageType = 2;
  auto* engine = new Velmora::Tolk::Testing::FixtureDocument({scanned});
  document.SetConversionDocument(engine);
  page->SetTolkPage(engine->GetPage(1));
  DocTestLockSpies spies(document);
  // Now that the page has an engine page, the change makes it look up the kind again, under the
  // document lock. The number of locks is left open, as two pages follow the change.
  actions->GetAction(21)->setChecked(false);
  EXPECT_TRUE(page->IsOCRPage());
  EXPECT_GE(spies.locked.count(), 1);
  actions->GetAction(21)->setChecked(true);
  // The actions belong to the process, not to this test, so they are put back for the tests that
  // follow.
  for (int id : {21, 22, 23}) {
    actions->GetAction(id)->setChecked(false);
    actions->GetAction(id)->setCheckable(false);
  }
}

TEST(KaxPageStateTest, TokenRectanglesReplacedOnAnotherThread) {
  KaxTestDocument document;
  KaxTestPage* page = document.AddPage(QRectF(0, -792, 612, 792));
  // List n holds n + 1 rectangles, each (n, i, 1, 1): a copy read is one of them exactly when
  // every rectangle carries the count of the list.
  std::atomic<int> next{0};
  document.tokensOverride = [&](quint32) {
    const int n = next++;
    QList<QRectF> list;
    // The length goes round from 1 to 7: call 9 gives three rectangles, (9, 0), (9, 1) and (9, 2).
    // Neighbouring lists differ in both length and x, so a mixture of two shows.
    for (int i = 0; i <= n % 7; ++i) list.append(QRectF(n, i, 1, 1));
    return list;
  };
  constexpr int kRounds = 10000;
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) page->UpdateConversionTokenRects();
  });
  int bad = 0;
  for (int i = 0; i < kRounds; ++i) {
    const QList<QRectF> copy = page->GetConversionTokenRects();
    if (copy.isEmpty()) continue;
    // The first rectangle tells which list this should be. With x = 9 the copy must hold 9 % 7 + 1
    // = 3 rectangles that all carry 9. Only this thread touches the counter of bad reads.
    const int n = static_cast<int>(copy[0].x());
    if (copy.size() != n % 7 + 1) ++bad;
    for (int j = 0; j < copy.size(); ++j) {
      if (copy[j] != QRectF(n, j, 1, 1)) ++bad;
    }
  }
  writer.join();
  EXPECT_EQ(bad, 0);
  // After the join the last update stands: call 9999, whose list holds 9999 % 7 + 1 = 4
  // rectangles.
  EXPECT_EQ(page->GetConversionTokenRects().size(), (kRounds - 1) % 7 + 1);
}

}  // namespace
