// The custom spreadsheet editor's long operations over a document whose engine calls are
// recorded: the worker's queue and its reports, the operation bodies, the page relays, and the
// view's controller routing the results, colouring the page ranges and passing tools and split
// modes to the pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecoperationdata.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/lockableguard.h"
#include "tests/Kax/documentkit.h"

namespace {

namespace Kax = Velmora::Kax;
namespace CEC = Velmora::Kax::CEC;
using Kax::CECOperationData;
using Kax::CustomExcelDocWorker;

// Every failure the stubs raise carries code 7, so a test can tell this error from one raised
// elsewhere by its code alone.
Kax::Error CecWorkFailure() { return Kax::Error(7, "CecWorkTest", 1); }

class CecWorkDocument;

// A Letter page whose custom spreadsheet calls are recorded and answered from its fields.
class CecWorkPage : public Kax::Testing::KaxTestPage {
 public:
  CecWorkPage(Kax::Testing::KaxTestDocument* document, quint32 number)
      : KaxTestPage(document, number, QRectF(0, 0, 612, 792)) {}

  // Degrees, passed on as they are; a value that is not a quarter turn, such as 45, may be set to
  // see how the operation body treats it.
  int rotation = 0;
  // When false the tokens' bounding rectangle comes back empty, which makes the add-table body
  // give up before it calls AddTable.
  bool hasContent = true;
  bool skipped = false;
  CEC::PageRange range;
  bool customLines = false;
  bool wholePageSelected = false;
  // Makes SetSplitMode report an error and keep the previous mode, as a refused change would.
  bool refuseSplitMode = false;
  CEC::SplitMode splitMode = CEC::SplitMode0;
  // The corners as AddTable got them, in its own order of left, top, right, bottom. This vector
  // and `shifts` are filled by the worker without a lock, so read them after the operation's
  // report has arrived.
  std::vector<std::array<qint32, 4>> tablesAdded;
  std::vector<int> shifts;
  // Atomic because the worker's thread counts while the test's thread may look.
  std::atomic<int> recounts{0};

  // Hands the rectangle back unchanged when there is content, so the corners a test sees depend on
  // its own rectangle and the page's turn and not on any text layout.
  QRectF GetConversionTokensBoundingRect(const QRectF& rect) override {
    return hasContent ? rect : QRectF(0, 0, 0, 0);
  }
  // Clears a given error first, as the other stubs with an error argument do: a success must not
  // leave an earlier failure in an error object that is used again. The pointer may be null.
  int GetTolkRotation(Kax::Error* err) override {
    if (err) err->Clear();
    return rotation;
  }
  // The answer is 1 for each table, so a record whose `newTable` is 1 shows that the body stored
  // what the page returned.
  quint64 AddTable(qint32 left, qint32 top, qint32 right, qint32 bottom, bool, Kax::ProgressMonitor*,
                   Kax::Error* err) override {
    if (err) err->Clear();
    tablesAdded.push_back({left, top, right, bottom});
    return 1;
  }
  bool IsCustomHorizontalLinesEnabled(Kax::Error* err) override {
    if (err) err->Clear();
    return customLines;
  }
  // The shift arrives here as an int, so any fraction in the dialog's value has been dropped by
  // the operation body before this call.
  void RecalculateCustomHorizontalLines(quint64, bool, int, quint64, int shift, Kax::ProgressMonitor*,
                                        Kax::Error* err) override {
    if (err) err->Clear();
    shifts.push_back(shift);
  }
  quint64 GetNumberOfHorizontalLines(Kax::ProgressMonitor*, Kax::Error* err) override {
    if (err) err->Clear();
    return quint64(++recounts);
  }
  bool IsSkipped(Kax::Error* err) override {
    if (err) err->Clear();
    return skipped;
  }
  CEC::PageRange GetRange(Kax::Error* err) override {
    if (err) err->Clear();
    return range;
  }
  bool IsWholePageSelected() override { return wholePageSelected; }
  // On a refusal the method returns before the assignment, so `splitMode` still shows the last
  // mode that was accepted.
  void SetSplitMode(CEC::SplitMode mode, Kax::Error* err) override {
    if (err) err->Clear();
    if (refuseSplitMode) {
      if (err) *err = CecWorkFailure();
      return;
    }
    splitMode = mode;
  }
  CEC::SplitMode GetSplitMode(Kax::Error* err) override {
    if (err) err->Clear();
    return splitMode;
  }
};

// A document of `count` recorded pages.
class CecWorkDocument : public Kax::Testing::KaxTestDocument {
 public:
  explicit CecWorkDocument(int count) {
    // Pages are numbered from 1, so page n sits at index n - 1; both lookups below depend on this
    // order.
    for (int n = 1; n <= count; ++n) pages_.push_back(new CecWorkPage(this, quint32(n)));
  }
  // The worker calls the overrides and fields of this class from its own thread, so it has to be
  // stopped here, before the fields are destroyed and the virtual calls fall back to the base
  // class.
  ~CecWorkDocument() override { StopCustomSpreadsheetWork(); }

  int GetPageCount() override { return int(pages_.size()); }
  // Page numbers outside 1 to the page count, 0 included, give null.
  Kax::IPage* GetPage(quint32 n) override { return n >= 1 && n <= pages_.size() ? pages_[n - 1] : nullptr; }
  // Has no range check, unlike GetPage: n must be between 1 and the page count.
  CecWorkPage* Page(quint32 n) { return pages_[n - 1]; }
  CustomExcelDocWorker* Worker() { return GetCustomExcelDocWorker(); }

  // What the bodies reached.
  std::atomic<int> activatedKind{-1};
  // Set on the worker's thread and read from the test's, hence atomic.
  std::atomic<bool> inMode{false};
  // When set, the activation fails with the cancel flag also set.
  bool activationFails = false;
  // The page whose preview fails. As pages are numbered from 1, the default 0 matches none and
  // lets every preview succeed.
  quint32 previewFailsAt = 0;
  // The first page of each preview call in call order, with the failing call included.
  std::vector<quint32> previewed;
  // A template load polls the monitor for this long.
  int loadMilliseconds = 0;
  // A load is running while `loadsBegun` is greater than `loadsDone`; the tests wait for that
  // state before they cancel or close something under a busy worker.
  std::atomic<int> loadsBegun{0};
  std::atomic<int> loadsDone{0};

  // Holds the lock as the engine's selection would, so that a test holding it keeps the
  // activation waiting here.
  std::atomic<int> selectionsApplying{0};
  // The counter goes up before the lock is taken. A test that holds the lock can therefore see
  // that the activation has got this far and is now blocked, and cancel it at a known point.
  void ApplySpreadsheetSelection(Kax::Error* err) override {
    if (err) err->Clear();
    ++selectionsApplying;
    Kax::LockableGuard hold(this);
  }
  // The kind is stored before the failure is decided, so `activatedKind` differs from -1 as soon
  // as the engine was asked at all, while `inMode` changes on success alone.
  void ActivateCustomSpreadsheetMode(int kind, Kax::ProgressMonitor* monitor, Kax::Error* err) override {
    if (err) err->Clear();
    activatedKind = kind;
    if (activationFails) {
      // Both the cancel flag and the error are set, which leaves the worker to decide which of
      // them it reports.
      monitor->Cancel();
      *err = CecWorkFailure();
      return;
    }
    inMode = true;
  }
  bool IsInCustomSpreadsheetMode(Kax::Error* err) override {
    if (err) err->Clear();
    return inMode;
  }
  void DeactivateCustomSpreadsheetMode(Kax::Error* err) override {
    if (err) err->Clear();
    inMode = false;
  }
  // Answers one row with one cell, the range's first page number as text: a call for page 5 gives
  // "5". That shows which call filled which entry of the record's result.
  void ConvertToTablePreview(QVector<QVector<QString>>& table, CEC::PageRange range, Kax::ProgressMonitor*,
                             Kax::Error* err) override {
    if (err) err->Clear();
    previewed.push_back(range.first);
    if (range.first == previewFailsAt) {
      *err = CecWorkFailure();
      return;
    }
    table = {{QString::number(range.first)}};
  }
  // Stands in for a slow engine call that can be cancelled: it sleeps a millisecond at a time and
  // looks at the monitor in between. With `loadMilliseconds` at 0 it returns at once. A cancel
  // sets no error here, so the worker has to notice it from the monitor's flag.
  void LoadCustomExcelTemplate(const QString&, Kax::ProgressMonitor* monitor, Kax::Error* err) override {
    if (err) err->Clear();
    ++loadsBegun;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(loadMilliseconds);
    while (std::chrono::steady_clock::now() < end && !monitor->IsCancelRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++loadsDone;
  }

 private:
  std::vector<CecWorkPage*> pages_;
};

// The worker's reports in the order they came: the record and which signal (0 finished,
// 1 cancelled, 2 error). The receiver deletes each record.
struct CecWorkReports {
  struct Report {
    CECOperationData* data;
    int kind;
  };
  // `context` is the receiver, so the lambdas run in the thread that made this object. `reports`
  // is then touched by that thread alone and needs no lock, and the connections end with
  // `context`.
  explicit CecWorkReports(CustomExcelDocWorker* worker) {
    QObject::connect(worker, &CustomExcelDocWorker::OperationFinished, &context,
                     [this](CECOperationData* d) { reports.push_back({d, 0}); });
    QObject::connect(worker, &CustomExcelDocWorker::OperationCancelled, &context,
                     [this](CECOperationData* d) { reports.push_back({d, 1}); });
    QObject::connect(worker, &CustomExcelDocWorker::OperationError, &context,
                     [this](CECOperationData* d) { reports.push_back({d, 2}); });
  }
  // Records stay alive until here, so a test may read their fields through `reports` at any time
  // but must not delete them.
  ~CecWorkReports() {
    for (const Report& r : reports) delete r.data;
  }
  // `count` is the total since the start, not the number of new reports. The wait runs the event
  // loop, without which reports from the worker's thread would not be delivered, and gives up with
  // false after 20 seconds.
  bool WaitFor(size_t count) {
    return QTest::qWaitFor([&] { return reports.size() >= count; }, 20000);
  }

  QObject context;
  std::vector<Report> reports;
};

// Starts three plain records whose codes lead to no engine call, then an activation that fails and
// is cancelled at once. The plain ones must come back as finished, in the order they were started.
TEST(KaxCECWorkerTest, RecordsWithoutABodyFinishAndACancelWinsOverTheErrorItCaused) {
  CecWorkDocument document(2);
  CecWorkReports reports(document.Worker());
  for (int code : {4, 8, 99}) document.Worker()->StartOperation(new CECOperationData(CECOperationData::Operation(code)));
  ASSERT_TRUE(reports.WaitFor(3));
  const int codes[] = {4, 8, 99};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reports.reports[i].kind, 0);
    EXPECT_EQ(reports.reports[i].data->operation, codes[i]);
  }
  // -1 and 0 are the starting values: none of the three records reached the activation or the
  // template load.
  EXPECT_EQ(document.activatedKind, -1);
  EXPECT_EQ(document.loadsBegun, 0);

  // The activation body sets the error and the cancel flag, as the engine does when a cancel
  // stops it: the record is cancelled, its error kept in it and not shown.
  document.activationFails = true;
  document.Worker()->StartOperation(new Kax::CECActivateCustomSpreadsheetData(nullptr));
  ASSERT_TRUE(reports.WaitFor(4));
  EXPECT_EQ(reports.reports[3].kind, 1);
  // Code 7 is the stub's own failure, so the error travelled inside the record although the report
  // was a cancel.
  EXPECT_EQ(reports.reports[3].data->error.GetCode(), 7);
}

// The preview body goes through its range page by page. With pages 3 to 5 and a failure at 4, page
// 3's rows stay in the result, page 4 is asked and fails, and page 5 is not asked.
TEST(KaxCECWorkerTest, PreviewKeepsThePagesBeforeAFailure) {
  CecWorkDocument document(6);
  CecWorkReports reports(document.Worker());
  document.previewFailsAt = 4;
  document.Worker()->StartOperation(new Kax::CECConvertToTablePreviewData({3, 5}));
  ASSERT_TRUE(reports.WaitFor(1));
  auto* failed = static_cast<Kax::CECConvertToTablePreviewData*>(reports.reports[0].data);
  EXPECT_EQ(reports.reports[0].kind, 2);
  EXPECT_EQ(failed->result.keys(), QList<quint32>({3}));
  EXPECT_EQ(document.previewed, std::vector<quint32>({3, 4}));

  document.previewFailsAt = 0;
  // `reports` still holds the failed record at index 0, so these two arrive at 1 and 2.
  document.Worker()->StartOperation(new Kax::CECConvertToTablePreviewData({3, 5}));
  // A range whose first page lies after its last is not an error: the record finishes with an
  // empty result.
  document.Worker()->StartOperation(new Kax::CECConvertToTablePreviewData({5, 3}));
  ASSERT_TRUE(reports.WaitFor(3));
  auto* whole = static_cast<Kax::CECConvertToTablePreviewData*>(reports.reports[1].data);
  EXPECT_EQ(whole->result.keys(), QList<quint32>({3, 4, 5}));
  EXPECT_EQ(whole->result[5], QVector<QVector<QString>>({{"5"}}));
  EXPECT_EQ(reports.reports[2].kind, 0);
  EXPECT_TRUE(static_cast<Kax::CECConvertToTablePreviewData*>(reports.reports[2].data)->result.isEmpty());
}

// The kind handed to the engine depends on how many pages are selected whole: none or one gives 2,
// and two give 0. The one selected page is page 2, so the result does not hang on the first page.
TEST(KaxCECWorkerTest, ActivationKindFollowsThePagesWithASelection) {
  const struct {
    std::vector<quint32> selected;
    int kind;
  } cases[] = {{{}, 2}, {{2}, 2}, {{1, 3}, 0}};
  for (const auto& c : cases) {
    // A new document for each case brings `activatedKind` back to -1, so a kind left by the
    // previous case cannot pass for this one's.
    CecWorkDocument document(3);
    for (quint32 n : c.selected) document.Page(n)->wholePageSelected = true;
    CecWorkReports reports(document.Worker());
    document.Worker()->StartOperation(new Kax::CECActivateCustomSpreadsheetData(new Kax::CustomExcel2007ConversionOptions));
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_EQ(document.activatedKind, c.kind) << c.selected.size() << " pages selected";
    EXPECT_EQ(reports.reports[0].kind, 0);
  }
}

// The rectangle starts at (10.7, 20.2) and is 100 by 50, so its right edge is 110.7 and its bottom
// 70.2; without fractions the corners are 10, 20, 110, 70. A turn of 90 passes them as bottom,
// left, top, right, one of 180 as right, bottom, left, top, and one of 270 as top, right, bottom,
// left. A turn of 45 gives four zeros, and the table is still added.
TEST(KaxCECWorkerTest, TablesFollowThePageTurnAndRowShiftsTruncate) {
  const struct {
    int rotation;
    std::array<qint32, 4> corners;
  } cases[] = {{0, {10, 20, 110, 70}}, {90, {70, 10, 20, 110}}, {180, {110, 70, 10, 20}},
               {270, {20, 110, 70, 10}}, {45, {0, 0, 0, 0}}};
  CecWorkDocument document(2);
  CecWorkReports reports(document.Worker());
  size_t expected = 0;
  for (const auto& c : cases) {
    document.Page(1)->rotation = c.rotation;
    document.Worker()->StartOperation(new Kax::CECAddNewTableData(1, QRectF(10.7, 20.2, 100, 50)));
    ASSERT_TRUE(reports.WaitFor(++expected));
    // The page keeps the tables of the earlier cases, so the count has to grow by exactly one each
    // time.
    ASSERT_EQ(document.Page(1)->tablesAdded.size(), expected);
    EXPECT_EQ(document.Page(1)->tablesAdded.back(), c.corners) << c.rotation;
    EXPECT_EQ(static_cast<Kax::CECAddNewTableData*>(reports.reports.back().data)->newTable, 1u);
  }

  // No content under the rectangle: no table.
  document.Page(2)->hasContent = false;
  document.Worker()->StartOperation(new Kax::CECAddNewTableData(2, QRectF(0, 0, 50, 50)));
  ASSERT_TRUE(reports.WaitFor(++expected));
  // The largest quint64 in `newTable` means that no table was made; 0 would not do as a marker if
  // it could be a table's number.
  EXPECT_EQ(static_cast<Kax::CECAddNewTableData*>(reports.reports.back().data)->newTable, quint64(-1));
  EXPECT_TRUE(document.Page(2)->tablesAdded.empty());

  // The row lines shown when the operation starts: custom row lines are recalculated for the
  // table, otherwise the page's row lines are recounted. A change made after the start does not
  // reach the running operation.
  document.Page(1)->customLines = true;
  document.GetCustomSpreadsheetViewState()->horizontalLinesShown = true;
  document.Worker()->StartOperation(new Kax::CECAddNewTableData(1, QRectF(10, 10, 50, 50)));
  document.GetCustomSpreadsheetViewState()->horizontalLinesShown = false;
  ASSERT_TRUE(reports.WaitFor(++expected));
  // Exactly one entry: of all the tables added to page 1, just this last one had its row lines
  // recalculated, with a shift of 0.
  EXPECT_EQ(document.Page(1)->shifts, std::vector<int>({0}));

  // Two tables with shifts of opposite sign show truncation toward zero: 2.9 becomes 2 and -2.9
  // becomes -2. Rounding down would give -3 for the second, and rounding to the nearest would give
  // 3 and -3.
  CEC::TableDialogItem up, down;
  up.tableId = 1;
  up.shift = 2.9;
  down.tableId = 3;
  down.shift = -2.9;
  CEC::PageRangeDialogItem range;
  range.firstPage = 2;
  range.lastPage = 2;
  range.tables = {up, down};
  document.Worker()->StartOperation(new Kax::CECRecalculateHorizontalLinesData({range}));
  ASSERT_TRUE(reports.WaitFor(++expected));
  // The calls follow the order of the tables in the range.
  EXPECT_EQ(document.Page(2)->shifts, std::vector<int>({2, -2}));
}

// First cancels a worker with nothing to do, then one with a load running and a record waiting. In
// neither case may the cancel flag carry over to the record that runs next.
TEST(KaxCECWorkerTest, ACancelWhileIdleDoesNotReachTheNextOperation) {
  CecWorkDocument document(1);
  CecWorkReports reports(document.Worker());
  document.Worker()->Cancel();
  document.Worker()->StartOperation(new Kax::CECLoadTemplateData("t.tolkt"));
  ASSERT_TRUE(reports.WaitFor(1));
  // Had the idle cancel been kept, this load would have come back as cancelled, kind 1.
  EXPECT_EQ(reports.reports[0].kind, 0);
  EXPECT_EQ(document.loadsDone, 1);

  // A cancel while a record runs reaches that record only.
  document.loadMilliseconds = 10000;
  document.Worker()->StartOperation(new Kax::CECLoadTemplateData("t.tolkt"));
  document.Worker()->StartOperation(new Kax::CECUpdateAllHorizontalLinesData);
  // The count includes the first load, so 2 means that the slow one is running. Without this wait
  // the cancel could come before the load began, and the load would then last its full ten
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return document.loadsBegun == 2; }, 10000));
  document.Worker()->Cancel();
  ASSERT_TRUE(reports.WaitFor(3));
  EXPECT_EQ(reports.reports[1].kind, 1);
  EXPECT_EQ(reports.reports[2].kind, 0);
  // The document has one page, so the waiting update ran to its end with a single recount.
  EXPECT_EQ(document.Page(1)->recounts, 1);
  EXPECT_FALSE(document.Worker()->HasPendingOperations());
}

// Counts the deletions of the stress records, in order.
std::vector<int> cecWorkDeleted;

// Code 99 leads to no work, so this record finishes as soon as its turn comes. The base destructor
// is virtual, so the id is logged whoever deletes the record, also through a pointer to the base.
struct CecWorkQuickRecord : CECOperationData {
  explicit CecWorkQuickRecord(int n) : CECOperationData(Operation(99)), id(n) {}
  ~CecWorkQuickRecord() override { cecWorkDeleted.push_back(id); }
  int id;
};

// Runs the document's template load and so keeps the worker busy for `loadMilliseconds` or until a
// cancel. Its operation is not 99, which is how the receivers below tell the two types apart
// before they cast.
struct CecWorkSlowRecord : Kax::CECLoadTemplateData {
  explicit CecWorkSlowRecord(int n) : CECLoadTemplateData("slow.tolkt"), id(n) {}
  ~CecWorkSlowRecord() override { cecWorkDeleted.push_back(id); }
  int id;
};

// One load is running and another is waiting when the document goes. The running one has to be cut
// short, the waiting one must not begin, and both records have to be freed without being reported.
TEST(KaxCECWorkerTest, ClosingTheDocumentDuringASlowLoadEndsCleanly) {
  cecWorkDeleted.clear();
  auto document = std::make_unique<CecWorkDocument>(1);
  document->loadMilliseconds = 30000;
  CecWorkReports reports(document->Worker());
  document->Worker()->StartOperation(new CecWorkSlowRecord(1));
  document->Worker()->StartOperation(new CecWorkSlowRecord(2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return document->loadsBegun == 1; }, 10000));
  const auto start = std::chrono::steady_clock::now();
  document.reset();
  // Each load would last 30 seconds, so staying under 10 proves that the running one was cancelled
  // and not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Runs the event loop for a moment, so that a report still on its way would arrive and be seen
  // by the next check.
  QTest::qWait(20);
  EXPECT_TRUE(reports.reports.empty());
  // `reports` received nothing and so deletes nothing; both deletions come from the worker's side,
  // the running record first.
  EXPECT_EQ(cecWorkDeleted, std::vector<int>({1, 2}));
}

// The records of a starter that goes: a waiting one is deleted at once, the running one when it
// ends, and one already reported after its result reached the receivers; none reaches them
// after the starter went.
TEST(KaxCECWorkerTest, RecordsOfAStarterThatGoesAreFreed) {
  cecWorkDeleted.clear();
  CecWorkDocument document(1);
  document.loadMilliseconds = 30000;
  CustomExcelDocWorker* worker = document.Worker();
  QObject receiver;
  std::vector<int> reached;
  // Notes the id and leaves the record alone, so each deletion in the log is the worker's doing.
  const auto take = [&reached](CECOperationData* d) {
    reached.push_back(d->operation == 99 ? static_cast<CecWorkQuickRecord*>(d)->id
                                         : static_cast<CecWorkSlowRecord*>(d)->id);
  };
  // Connected to all three outcomes, so an abandoned record that slipped through would show up in
  // `reached` whatever its end was.
  QObject::connect(worker, &CustomExcelDocWorker::OperationFinished, &receiver, take);
  QObject::connect(worker, &CustomExcelDocWorker::OperationCancelled, &receiver, take);
  QObject::connect(worker, &CustomExcelDocWorker::OperationError, &receiver, take);
  auto* running = new CecWorkSlowRecord(1);
  auto* waiting = new CecWorkQuickRecord(2);
  worker->StartOperation(running);
  worker->StartOperation(waiting);
  ASSERT_TRUE(QTest::qWaitFor([&] { return document.loadsBegun == 1; }, 10000));
  // The waiting record is in no one's use, so it is deleted inside the call; the check that
  // follows runs without any event loop in between.
  worker->Abandon(waiting);
  EXPECT_EQ(cecWorkDeleted, std::vector<int>({2}));
  // The worker is still using this record, so it cannot be freed yet. The cancel ends the load,
  // and the deletion follows from that.
  worker->Abandon(running);
  worker->Cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return cecWorkDeleted.size() == 2; }, 20000));
  EXPECT_FALSE(worker->HasPendingOperations());

  // Reported, its result not yet delivered: the receivers still get it, and it goes after them.
  document.loadMilliseconds = 0;
  auto* reported = new CecWorkQuickRecord(3);
  worker->StartOperation(reported);
  // Blocks until the worker's thread has ended and runs no events of this thread meanwhile. The
  // record is then done, but its report still waits in this thread's event queue, which is the
  // state the next call needs.
  worker->wait();
  worker->Abandon(reported);
  // Still two: deleting the record now would leave the queued report with a dangling pointer.
  EXPECT_EQ(cecWorkDeleted.size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cecWorkDeleted.size() == 3; }, 10000));
  // The waiting record went first, then the running one, then the reported one; of the three, just
  // the last reached the receivers.
  EXPECT_EQ(cecWorkDeleted, std::vector<int>({2, 1, 3}));
  EXPECT_EQ(reached, std::vector<int>({3}));
}

// A main view over a recorded document of `pages` pages.
class KaxCECControllerTest : public ::testing::Test {
 protected:
  // The view is built over the document, so the document comes first here and goes last in
  // TearDown.
  void Open(int pages) {
    document_ = std::make_unique<CecWorkDocument>(pages);
    view_.reset(Kax::MainDocView::CreateMainDocView(document_.get(), nullptr, nullptr));
    view_->FinishSetUp();
    view_->resize(800, 600);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    controller_ = view_->GetCECDocController();
  }
  void TearDown() override {
    // The view and its controllers work on the document, so they have to be gone before it is.
    view_.reset();
    document_.reset();
  }
  // The mode and its sub-mode as plain numbers. The tests expect (16, 8192) while an activation
  // runs, (2, 4) inside the spreadsheet mode and (2, 2) outside it.
  std::pair<int, int> Mode() const {
    return {document_->GetDocumentInteractionMode(), document_->GetDocumentInteractionSubMode()};
  }
  // Counts the entries equal to `call` in the call log of that page's controller, over the whole
  // life of the view.
  int Count(quint32 page, const char* call) const {
    return int(view_->GetPageItem(page)->GetCECPageController()->GetCallLog().count(QLatin1String(call)));
  }

  std::unique_ptr<CecWorkDocument> document_;
  std::unique_ptr<Kax::MainDocView> view_;
  Kax::CECDocController* controller_ = nullptr;
};

TEST_F(KaxCECControllerTest, ActivationRunsBehindTheOverlayAndTellsEveryPage) {
  Open(3);
  // Cancelled before the engine is asked: the document stays out of the mode.
  document_->SetDocumentInteractionMode(Kax::DocumentModeConversion, Kax::DocumentSubModeConversion);
  {
    // Keeps the activation blocked in ApplySpreadsheetSelection for as long as the block lasts, so
    // the cancel button can be pressed at a known moment.
    Kax::LockableGuard hold(document_.get());
    controller_->ActivateCustomExcelConversion(new Kax::CustomExcel2007ConversionOptions);
    // Checked with no events run in between: the busy mode is set by the call itself and not by a
    // later report.
    EXPECT_EQ(Mode(), std::make_pair(16, 8192));
    auto* dialog = qobject_cast<Kax::ProgressDialog*>(view_->GetOverlay()->GetShownDialog());
    ASSERT_NE(dialog, nullptr);
    // Without this wait the click could come before the worker took the record, and a cancel of an
    // idle worker has no effect on what runs next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return document_->selectionsApplying > 0; }, 10000));
    dialog->GetCancelButton()->click();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() == std::make_pair(2, 2); }, 20000));
  // Still -1: once the lock was free, the activation saw the cancel and stopped without asking the
  // engine.
  EXPECT_EQ(document_->activatedKind, -1);
  EXPECT_FALSE(document_->inMode);
  EXPECT_EQ(controller_->GetCallLog().count("OnCustomExcelActivationCancelled"), 1);

  controller_->ActivateCustomExcelConversion(new Kax::CustomExcel2007ConversionOptions);
  EXPECT_EQ(Mode(), std::make_pair(16, 8192));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() == std::make_pair(2, 4); }, 20000));
  EXPECT_TRUE(document_->inMode);
  for (quint32 n = 1; n <= 3; ++n) EXPECT_EQ(Count(n, "OnCustomSpreadsheetModeActivated"), 1) << n;
  // The dialog may go a little later than the mode changes, so its end is waited for and not
  // checked at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view_->GetOverlay()->GetShownDialog() == nullptr; }, 10000));

  // Leaving: the settings reset but for the preview limit, the pages told, action 105.
  Kax::CustomSpreadsheetViewState* state = document_->GetCustomSpreadsheetViewState();
  // All three are switched on so that the reset shows: the first two must come back off, and the
  // preview limit must stay on.
  state->previewShown = state->horizontalLinesShown = state->limitPreviewToCurrentPage = true;
  controller_->SetTool(CEC::EraseColumnLine);
  QAction* hide = Kax::ActionManager::Instance()->GetAction(105);
  ASSERT_NE(hide, nullptr);
  // Enabled by hand, so that a disabled action cannot hold back the signal which the spy counts.
  hide->setEnabled(true);
  QSignalSpy hidden(hide, &QAction::triggered);
  // Leaving goes through no queue: the settings, the mode and the page calls are all checked right
  // after it returns.
  controller_->DeactivateCustomExcelConversion();
  EXPECT_EQ(state->tool, CEC::NoTool);
  EXPECT_FALSE(state->previewShown);
  EXPECT_FALSE(state->horizontalLinesShown);
  EXPECT_TRUE(state->limitPreviewToCurrentPage);
  EXPECT_FALSE(document_->inMode);
  EXPECT_EQ(Mode(), std::make_pair(2, 2));
  EXPECT_EQ(hidden.count(), 1);
  for (quint32 n = 1; n <= 3; ++n) EXPECT_EQ(Count(n, "DeactivateCustomSpreadSheetMode"), 1) << n;
}

// Hands records straight to the controller's three slots, without the worker, for each code with
// both requesters and all three outcomes: 13 codes make 78 records. A null in the table means that
// no handler may run for that outcome.
TEST_F(KaxCECControllerTest, RoutingHandlesOnlyTheControllersOwnRecords) {
  Open(2);
  // Per code: the handler of a finished and of a cancelled record of this controller.
  const struct {
    int code;
    const char* finished;
    const char* cancelled;
  } codes[] = {
      {0, "OnCustomExcelConversionActivated", "OnCustomExcelActivationCancelled"},
      {1, nullptr, nullptr},
      {2, "OnTablePreviewFinished", nullptr},
      {3, "OnExcelConversionFinished", "OnExcelConversionCancelled"},
      {4, nullptr, nullptr},
      {5, "OnCustomHorizontalLinesEnabled", "OnCustomHorizontalLinesEnableCancelled"},
      {6, "OnTemplateLoaded", "OnTemplateLoadCancelled"},
      {7, "OnVerticalLinesRecalculated", "OnVerticalLinesRecalculationCancelled"},
      {8, nullptr, nullptr},
      {9, "OnCustomHorizontalLinesRecalculated", nullptr},
      {10, "OnSaveTemplateFinished", "OnSaveTemplateCancelled"},
      {11, nullptr, nullptr},
      {12, "OnHorizontalLinesUpdated", nullptr},
  };
  // Builds the record type that belongs to the code, since a handler may cast the record to that
  // type and read its fields. Codes 4 and 8 have no type of their own here and get the plain
  // record.
  const auto make = [](int code) -> CECOperationData* {
    switch (code) {
      case 0: return new Kax::CECActivateCustomSpreadsheetData(nullptr);
      case 1: return new Kax::CECAddNewTableData(1, QRectF());
      case 2: return new Kax::CECConvertToTablePreviewData({1, 1});
      case 3: return new Kax::CECConvertToExcelData(new Kax::CustomExcel2007ConversionOptions);
      case 5: return new Kax::CECEnableCustomHorizontaLineData({1});
      case 6: return new Kax::CECLoadTemplateData("a.tolkt");
      case 7: return new Kax::CECRecalculateVerticalLinesData({});
      case 9: return new Kax::CECRecalculateHorizontalLinesData({});
      case 10: return new Kax::CECSaveCSTemplateData("a.tolkt");
      case 11: return new Kax::CECUpdateNumberOfHorizontalLinesData(1, {});
      case 12: return new Kax::CECUpdateAllHorizontalLinesData;
      default: return new CECOperationData(CECOperationData::Operation(code));
    }
  };
  QSignalSpy errors(view_.get(), &Kax::MainDocView::ErrorOccured);
  for (const auto& c : codes) {
    for (int requester : {0, 1}) {
      for (int outcome : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " requester " << requester << " outcome " << outcome);
        CECOperationData* data = make(c.code);
        data->requester = CECOperationData::OperationRequest(requester);
        // Requester 1 is paired with the controller under test, and requester 0 with another
        // object, here the view.
        data->starter = requester == 1 ? static_cast<QObject*>(controller_) : view_.get();
        if (outcome == 2) data->error = CecWorkFailure();
        // The call log and the spy keep growing, so each round compares just what was added after
        // these two marks.
        const qsizetype before = controller_->GetCallLog().size();
        const int errorsBefore = int(errors.count());
        // Back to busy before each record, so the mode found afterwards was set by this one call.
        document_->SetDocumentInteractionMode(Kax::DocumentModeBusy, Kax::DocumentSubModeBusy);
        if (outcome == 0) controller_->OnOperationFinished(data);
        if (outcome == 1) controller_->OnOperationCancelled(data);
        if (outcome == 2) controller_->OnOperationError(data);
        const QStringList calls = controller_->GetCallLog().mid(before);
        // An error has no handler in the table: the log must stay unchanged, and the view's error
        // signal is checked instead.
        const char* handler = outcome == 0 ? c.finished : outcome == 1 ? c.cancelled : nullptr;
        if (requester == 1 && handler) {
          EXPECT_EQ(calls, QStringList({handler}));
        } else {
          EXPECT_TRUE(calls.isEmpty()) << calls.join(",").toStdString();
        }
        EXPECT_EQ(int(errors.count()) - errorsBefore, requester == 1 && outcome == 2 ? 1 : 0);
        // A cancelled activation or template load of the controller's own leads to (2, 2), as the
        // document is then not in the mode. The other combinations end in (2, 4): code 6 cancelled
        // with requester 0, for example, still returns to the editor.
        const bool leaves = requester == 1 && outcome == 1 && (c.code == 0 || c.code == 6);
        EXPECT_EQ(Mode(), leaves ? std::make_pair(2, 2) : std::make_pair(2, 4));
        // A record of requester 0 stays its starter's to delete; the sanitizers report a record
        // deleted twice or never.
        if (requester == 0) delete data;
      }
    }
  }
}

// Mixes 200 records of two types from three starters in one queue. Each starter must get exactly
// its own records, in the order it started them, and each record must be deleted once.
TEST_F(KaxCECControllerTest, ManyRecordsFromThreeStartersEachReachTheirStarterOnce) {
  Open(2);
  document_->loadMilliseconds = 3;
  cecWorkDeleted.clear();
  CustomExcelDocWorker* worker = document_->Worker();
  // Two page controllers' stand-ins: they handle and delete only the records they started.
  QObject pageA, pageB;
  std::vector<int> seenA, seenB;
  const std::pair<QObject*, std::vector<int>*> starters[] = {{&pageA, &seenA}, {&pageB, &seenB}};
  for (const auto& starter : starters) {
    QObject* page = starter.first;
    std::vector<int>* seen = starter.second;
    const auto take = [page, seen](CECOperationData* d) {
      if (d->requester != CECOperationData::PageControllerRequest || d->starter != page) return;
      const int id = d->operation == 99 ? static_cast<CecWorkQuickRecord*>(d)->id
                                        : static_cast<CecWorkSlowRecord*>(d)->id;
      seen->push_back(id);
      delete d;
    };
    QObject::connect(worker, &CustomExcelDocWorker::OperationFinished, page, take);
    QObject::connect(worker, &CustomExcelDocWorker::OperationCancelled, page, take);
    QObject::connect(worker, &CustomExcelDocWorker::OperationError, page, take);
  }
  std::vector<int> startedA, startedB;
  // Set to busy so that the (2, 4) at the end can be put down to the controller handling its
  // records.
  document_->SetDocumentInteractionMode(Kax::DocumentModeBusy, Kax::DocumentSubModeBusy);
  for (int i = 0; i < 200; ++i) {
    // The type follows i % 4 and the starter i % 3, so each starter gets both types: record 0 is
    // slow and the controller's, record 100 is slow and page A's, record 5 is quick and page B's.
    CECOperationData* data = i % 4 == 0 ? static_cast<CECOperationData*>(new CecWorkSlowRecord(i))
                                        : new CecWorkQuickRecord(i);
    if (i % 3 == 0) {
      data->requester = CECOperationData::DocControllerRequest;
      data->starter = controller_;
    } else {
      QObject* page = i % 3 == 1 ? &pageA : &pageB;
      // `requester` is left as the record was built, while `take` accepts PageControllerRequest
      // alone; the test depends on that being the default.
      data->starter = page;
      (i % 3 == 1 ? startedA : startedB).push_back(i);
    }
    worker->StartOperation(data);
    // The remaining 99 records are added after a load was seen running, so the queue also grows
    // while the worker is at work.
    if (i == 100) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return document_->loadsBegun > document_->loadsDone; }, 10000));
    }
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return cecWorkDeleted.size() >= 200; }, 60000));
  // A little more event time, so that a second delivery or deletion of a record would still show
  // in the lists.
  QTest::qWait(20);
  std::vector<int> order(200);
  for (int i = 0; i < 200; ++i) order[i] = i;
  // Equal to 0 to 199 in order, so no record is missing or deleted twice, and records of different
  // starters did not overtake each other.
  EXPECT_EQ(cecWorkDeleted, order);
  EXPECT_EQ(seenA, startedA);
  EXPECT_EQ(seenB, startedB);
  EXPECT_EQ(Mode(), std::make_pair(2, 4));
  EXPECT_FALSE(worker->HasPendingOperations());
}

// Each range takes the next of two colours in turn. The first layout has proper ranges and a
// skipped page, the second has pages whose range is empty or lies elsewhere.
TEST_F(KaxCECControllerTest, RangesAreColouredInTurnAndAStrayRangeEndsTheWalk) {
  Open(8);
  // Entry n - 1 is the range that page n answers.
  const std::pair<quint32, quint32> ranges[] = {{1, 3}, {1, 3}, {1, 3}, {4, 4}, {0, 0}, {6, 8}, {6, 8}, {6, 8}};
  for (quint32 n = 1; n <= 8; ++n) document_->Page(n)->range = {ranges[n - 1].first, ranges[n - 1].second};
  document_->Page(5)->skipped = true;
  QSignalSpy changed(controller_, &Kax::CECDocController::PageRangesChanged);
  controller_->UpdatePageRangeColors();
  const QColor green = Kax::CECDocController::kRangeGreen, red = Kax::CECDocController::kRangeRed;
  // Pages 1 to 3 are green and page 4 red. The skipped page 5 is transparent and takes no turn, so
  // pages 6 to 8 are green again.
  const QColor expected[] = {green, green, green, red, QColor(Qt::transparent), green, green, green};
  for (quint32 n = 1; n <= 8; ++n) EXPECT_EQ(document_->Page(n)->GetRangeBackgroundColor(), expected[n - 1]) << n;
  // One signal for the whole pass, not one for each page or range.
  EXPECT_EQ(changed.count(), 1);

  // Pages answering no range, or a range that does not hold them, stand alone.
  document_->Page(5)->skipped = false;
  document_->Page(2)->range = {0, 0};
  document_->Page(3)->range = {1, 1};
  // Page 3 also answers 1 to 1. Going on from the page after that range's end would lead back to
  // page 2 again and again, so page 3 has to count as a range of its own.
  document_->Page(1)->range = {1, 1};
  controller_->UpdatePageRangeColors();
  EXPECT_EQ(changed.count(), 2);
  // Pages 1 to 5 now stand alone and alternate from green to green, so the range 6 to 8 gets red,
  // where it was green before.
  const QColor alone[] = {green, red, green, red, green, red, red, red};
  for (quint32 n = 1; n <= 8; ++n) EXPECT_EQ(document_->Page(n)->GetRangeBackgroundColor(), alone[n - 1]) << n;
}

TEST_F(KaxCECControllerTest, ToolsReachEveryPageAndSplitModesTheCurrentPage) {
  Open(3);
  controller_->SetTool(CEC::AddRows);
  EXPECT_EQ(controller_->GetTool(), CEC::AddRows);
  EXPECT_EQ(document_->GetCustomSpreadsheetViewState()->tool, CEC::AddRows);
  for (quint32 n = 1; n <= 3; ++n)
    EXPECT_EQ(view_->GetPageItem(n)->GetCECPageController()->GetTool(), CEC::AddRows) << n;

  // With the preview shown, an accepted split mode must also ask for a new preview, which the call
  // log then records.
  document_->GetCustomSpreadsheetViewState()->previewShown = true;
  QSignalSpy errors(view_.get(), &Kax::MainDocView::ErrorOccured);
  const quint32 current = view_->GetCurrentPageNo();
  controller_->SetSplitMode(CEC::SplitMode3);
  EXPECT_EQ(document_->Page(current)->splitMode, CEC::SplitMode3);
  EXPECT_EQ(controller_->GetCallLog().count("UpdateTablePreview"), 1);

  // A refused mode raises the view's error once, leaves the page's mode as it was and asks for no
  // preview, so the count below stays at 1.
  document_->Page(current)->refuseSplitMode = true;
  controller_->SetSplitMode(CEC::SplitMode1);
  EXPECT_EQ(document_->Page(current)->splitMode, CEC::SplitMode3);
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(controller_->GetCallLog().count("UpdateTablePreview"), 1);

  // The column type request without its last argument asks for the preview.
  controller_->SetColumTypeRequest(2, 1, 3, CEC::ColumnText);
  EXPECT_EQ(Count(2, "ColumnTypeChangeRequested"), 1);
  // Waits for the page's preview record to come back, so that the record found out further down is
  // the one started there.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !view_->GetPageItem(2)->GetCECPageController()->HasOperationsOut(); }, 20000));

  // A view that goes with the page's preview record still out, behind a slow record: its page
  // controllers hand the record back to the worker, which frees it (the sanitizers report a
  // record never deleted).
  document_->loadMilliseconds = 30000;
  QObject holder;
  // Frees just the slow record, whose starter is `holder`; the page's record is left to the
  // worker.
  const auto release = [&holder](CECOperationData* d) {
    if (d->starter == &holder) delete d;
  };
  for (auto signal : {&CustomExcelDocWorker::OperationFinished, &CustomExcelDocWorker::OperationCancelled,
                      &CustomExcelDocWorker::OperationError})
    QObject::connect(document_->Worker(), signal, &holder, release);
  auto* slow = new Kax::CECLoadTemplateData("slow.tolkt");
  slow->starter = &holder;
  document_->Worker()->StartOperation(slow);
  // With the load running, the preview record started next has to wait in the queue, so it is
  // surely still out when the view goes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return document_->loadsBegun > document_->loadsDone; }, 10000));
  view_->GetPageItem(2)->GetCECPageController()->UpdateTablePreview();
  EXPECT_TRUE(view_->GetPageItem(2)->GetCECPageController()->HasOperationsOut());
  // TearDown resets the same pointer again, which does nothing once it is null.
  view_.reset();
  document_->Worker()->Cancel();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !document_->Worker()->HasPendingOperations(); }, 20000));
  // The queue can be empty before the last report is delivered. Waiting for the thread and then
  // running the events lets `release` free the slow record before `holder` and its connections go
  // out of scope.
  document_->Worker()->wait();
  QCoreApplication::processEvents();
}

}  // namespace
