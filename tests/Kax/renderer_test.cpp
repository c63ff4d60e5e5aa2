// The render thread's queues and lock hand-over, over a document whose pages draw by polling
// their abort event: a page can be held (it draws until released or aborted) or take a while.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Kax/Wrappers/abortevents.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/documentmutex.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/geometry.h"
#include "Kax/renderer.h"
#include "pdf/error.h"

namespace Velmora::Kax::Testing {

namespace {

// Upper limit for a single wait, so that a lost wake-up or a deadlock shows up as a failed check
// and not as an endless wait.
constexpr auto kRenderWatchdog = std::chrono::seconds(20);

// What the pages and the renderer's signals report, in order, each job known by its image
// width (every test gives each job a width of its own).
class RenderRecord {
 public:
  // Called from the render thread, the test thread and the locker threads; the mutex gives their
  // events one common order.
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  // Returns a copy, so a caller can search it while other threads go on adding events.
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
  }
  int Count(const std::string& event) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
  }
  // Waits until `event` was reported; false when the watchdog ran out.
  bool WaitFor(const std::string& event) {
    std::unique_lock<std::mutex> hold(mutex_);
    // The predicate is tested before the first wait, so an event reported before this call is
    // found at once.
    return changed_.wait_for(hold, kRenderWatchdog, [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
  }
  // Waits until `done` holds for the events so far.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done) {
    std::unique_lock<std::mutex> hold(mutex_);
    // `done` runs with the mutex held. It must use the list it is given and not call back into
    // this record, since the mutex is not recursive.
    return changed_.wait_for(hold, kRenderWatchdog, [&] { return done(events_); });
  }
  // Only the events that start with `prefix`.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    // Locking is left to Events(); taking the mutex here as well would deadlock.
    for (const auto& e : Events())
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

class RenderTestDocument;

class RenderTestPage : public BasicConversionPage {
 public:
  RenderTestPage(BasicConversionDocument* document, quint32 number, RenderRecord* record)
      : BasicConversionPage(document, document), document_(document), number_(number), record_(record) {}

  bool operator==(const IPage& other) const override { return this == &other; }
  bool operator!=(const IPage& other) const override { return this != &other; }
  IReadOnlyDoc* GetDocument() const override { return document_; }
  int GetPageKind() const override { return 0; }
  quint32 GetPageNumber() const override { return number_; }
  void SetPageNumber(quint32 pageNumber) override { number_ = pageNumber; }
  int GetRotation() const override { return 0; }
  void SetRotation(int, Kax::Error*) override {}
  QRectF GetMediaBox() const override { return QRectF(0, -10, 10, 10); }
  QRectF GetCropBox() const override { return GetMediaBox(); }
  double GetUserUnitInInches() const override { return 1.0 / 72; }
  double GetUserUnit() const override { return 1.0; }
  bool IsRenderable() const override { return renderable_; }

  // Draws until released (when held) or aborted, at least `microseconds` long.
  void Render(QImage* image, std::shared_ptr<IAbortEvent> event, const QList<QRectF>&, bool) override {
    // The image has the size of its job, so the width tells which job is being drawn.
    const std::string id = std::to_string(image->width());
    record_->Add("draw " + id);
    if (failCode != 0) {
      // The page becomes unrenderable before the error is thrown, so a later job for it can be
      // answered without a draw. AFailedPageReportsOnceAndIsThenDeliveredWhite rests on this.
      renderable_ = false;
      throw Mosk::Error(failCode, "RenderTestPage::Render", __LINE__);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds.load());
    for (;;) {
      // The abort is tested before the release. A page that is aborted first and released
      // afterwards therefore still ends as aborted, which makes the tests that do both in that
      // order repeatable.
      if (event && event->IsAborted()) {
        record_->Add("aborted " + id);
        throw Mosk::Error(Mosk::ERR_ABORTED, "RenderTestPage::Render", __LINE__);
      }
      // Both conditions must hold: a held page goes on past its time, and a released page still
      // uses up its minimum time.
      if (!held.load() && std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Black marks a real draw; the document's PageFinished handler adds " white" to the event when
    // the first pixel is white.
    image->fill(Qt::black);
  }

  // Atomic because the test thread changes them while the render thread is polling. failCode is a
  // plain integer and has to be set before the page's job is added.
  std::atomic<bool> held{false};
  std::atomic<int> microseconds{0};
  std::int32_t failCode = 0;

 private:
  IReadOnlyDoc* document_;
  quint32 number_;
  RenderRecord* record_;
  bool renderable_ = true;
};

// A document of `pages` test pages with the concrete documents' lock and its own renderer.
class RenderTestDocument : public BasicConversionDocument {
  Q_OBJECT

 public:
  RenderTestDocument(int pages, RenderRecord* record) {
    for (int n = 1; n <= pages; ++n) pages_.push_back(new RenderTestPage(this, n, record));
    renderer_ = new Renderer(this);
    // Direct connections run the handlers on the thread that emits, so events are recorded in the
    // order they happen. Queued ones would need an event loop in the test thread, and these tests
    // just block on the record.
    connect(renderer_, &Renderer::PageFinished, this,
            [record](quint32, QImage image, IPage*, RenderJob job) {
              record->Add("finished " + std::to_string(job.size.width()) +
                          (image.pixel(0, 0) == qRgb(255, 255, 255) ? " white" : ""));
            },
            Qt::DirectConnection);
    connect(renderer_, qOverload<Mosk::Error>(&Renderer::Exception), this,
            [record](Mosk::Error e) { record->Add("exception " + std::to_string(e.GetCode())); },
            Qt::DirectConnection);
    connect(renderer_, qOverload<Fenn::Error>(&Renderer::Exception), this,
            [record](Fenn::Error) { record->Add("exception fenn"); }, Qt::DirectConnection);
    connect(renderer_, qOverload<Kax::Error>(&Renderer::Exception), this,
            [record](Kax::Error) { record->Add("exception kax"); }, Qt::DirectConnection);
  }
  ~RenderTestDocument() override {
    // The render thread uses the pages and the mutex, so it must have ended before the members are
    // destroyed.
    renderer_->Stop();
    renderer_->wait();
  }

  void Lock() override {
    // Emitted before the mutex is taken, so a directly connected slot runs even when this thread
    // is about to block. Locked follows once the mutex is held, and Unlocked comes after it has
    // been released, so a slot of that signal finds it free of this call's hold.
    emit AboutToGetLocked();
    mutex_.lock();
    emit Locked();
  }
  void Unlock() override {
    mutex_.unlock();
    emit Unlocked();
  }
  int GetLockDepth() const override { return mutex_.DepthOfCurrentThread(); }
  QString GetFilePathName() override { return QStringLiteral("render.pdf"); }
  int GetPageCount() override { return static_cast<int>(pages_.size()); }
  // Page numbers start at 1; 0 and numbers past the end give null. Page() below has no such check
  // and needs a valid number.
  IPage* GetPage(quint32 n) override { return n >= 1 && n <= pages_.size() ? pages_[n - 1] : nullptr; }
  Renderer* GetRenderer() override { return renderer_; }
  int GetDefaultViewMode() override { return 1; }
  int GetDocumentType() override { return 0; }
  RenderTestPage* Page(quint32 n) { return pages_[n - 1]; }

 signals:
  void AboutToGetLocked();
  void Locked();
  void Unlocked();

 private:
  DocumentMutex mutex_;
  std::vector<RenderTestPage*> pages_;
  Renderer* renderer_ = nullptr;
};

// A job known by `id` (its image width).
RenderJob RenderTestJob(quint32 page, int id, qint32 kind, qint32 view = 0, double scale = 1.0) {
  // Each call makes an abort event of its own, so two jobs with equal arguments can be aborted
  // separately, while copies of one job share its event.
  return RenderJob(page, scale, 96, 96, QSize(id, 4), view, std::make_shared<PdfAbortEvent>(), kind);
}

// Whether the other thread finished its lock within the watchdog.
bool RenderLockedInTime(std::future<void>& locker) {
  return locker.wait_for(kRenderWatchdog) == std::future_status::ready;
}

}  // namespace

TEST(RendererQueues, ServiceAndReplacementCases) {
  struct Case {
    const char* name;
    // Adds the jobs while page 9's job (id 90, kind 0) is held in the drawing; page 9 is then
    // released.
    std::function<void(RenderTestDocument&, Renderer&)> add;
    std::vector<std::string> finished;  // in order
    std::vector<std::string> aborted;
  };
  const std::vector<Case> cases = {
      {"an equal job changes nothing, also while it is drawn",
       [](RenderTestDocument&, Renderer& r) {
         // Equal to the job being drawn, so it is dropped; the check at the end that "draw 90"
         // occurred once covers it.
         r.AddJob(RenderTestJob(9, 90, 0));
         r.AddJob(RenderTestJob(2, 20, 0));
         r.AddJob(RenderTestJob(2, 20, 0));
       },
       {"finished 90", "finished 20"},
       {}},
      {"another scale for the same page and view replaces the queued job",
       [](RenderTestDocument&, Renderer& r) {
         r.AddJob(RenderTestJob(2, 20, 0, 0, 1.0));
         // Same page, view and kind as the queued job 20 but scale 2.0 instead of 1.0, so 21 takes
         // its place and 20 is not drawn at all.
         r.AddJob(RenderTestJob(2, 21, 0, 0, 2.0));
       },
       {"finished 90", "finished 21"},
       {}},
      {"main-view and thumbnail jobs of one page do not replace each other",
       [](RenderTestDocument&, Renderer& r) {
         // The fourth argument is the view. Jobs 20 and 21 differ in it, as do 30 and 31, so all
         // four stay in the queue.
         r.AddJob(RenderTestJob(2, 20, 0, 0));
         r.AddJob(RenderTestJob(2, 21, 0, 1));
         r.AddJob(RenderTestJob(3, 30, 1, 0));
         r.AddJob(RenderTestJob(3, 31, 1, 1));
       },
       {"finished 90", "finished 20", "finished 21", "finished 30", "finished 31"},
       {}},
      {"kind-2 jobs are never replaced or removed",
       [](RenderTestDocument&, Renderer& r) {
         // Even equal jobs are kept apart here: three are added, the removal has no effect, and
         // three are delivered, two of them with the id 20.
         r.AddJob(RenderTestJob(2, 20, 2));
         r.AddJob(RenderTestJob(2, 20, 2));
         r.AddJob(RenderTestJob(2, 21, 2));
         r.RemoveJobs(RenderTestJob(2, 20, 2));
       },
       {"finished 90", "finished 20", "finished 20", "finished 21"},
       {}},
      {"kind 0 first, then 2, then 1",
       [](RenderTestDocument&, Renderer& r) {
         // Added in mixed order to show that the kind decides first and the order of arrival
         // second: 30 and 31, then 20 and 21, then 10 and 11.
         r.AddJob(RenderTestJob(1, 10, 1));
         r.AddJob(RenderTestJob(2, 20, 2));
         r.AddJob(RenderTestJob(3, 30, 0));
         r.AddJob(RenderTestJob(4, 11, 1));
         r.AddJob(RenderTestJob(5, 21, 2));
         r.AddJob(RenderTestJob(6, 31, 0));
       },
       {"finished 90", "finished 30", "finished 31", "finished 20", "finished 21", "finished 10", "finished 11"},
       {}},
      {"RemoveJobs drops the queued jobs of the page and view",
       [](RenderTestDocument&, Renderer& r) {
         r.AddJob(RenderTestJob(2, 20, 1));
         r.AddJob(RenderTestJob(2, 21, 1, 1));
         // The width 0 differs from that of job 20, which is removed all the same, so the size
         // plays no part in the match. Job 21 stays because its view is 1.
         r.RemoveJobs(RenderTestJob(2, 0, 1));
       },
       {"finished 90", "finished 21"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderRecord record;
    RenderTestDocument document(9, &record);
    Renderer& renderer = *document.GetRenderer();
    // Held before the job is added; otherwise the page could be finished before the case has
    // filled the queue.
    document.Page(9)->held = true;
    renderer.AddJob(RenderTestJob(9, 90, 0));
    // From here the render thread is busy with job 90, so the jobs of the case pile up and are
    // served by the rules of the queue and not by timing.
    ASSERT_TRUE(record.WaitFor("draw 90"));
    c.add(document, renderer);
    document.Page(9)->held = false;
    ASSERT_TRUE(record.WaitFor(c.finished.back()));
    renderer.Stop();
    // After the thread has ended no further event can arrive, so the exact comparisons below see
    // the complete record.
    renderer.wait();
    EXPECT_EQ(record.Only("finished"), c.finished);
    EXPECT_TRUE(record.Only("exception").empty());
    EXPECT_EQ(record.Count("draw 90"), 1);
  }
}

TEST(RendererQueues, NewScaleAbortsTheRunningDrawAndDrawsTheNewJob) {
  RenderRecord record;
  RenderTestDocument document(5, &record);
  Renderer& renderer = *document.GetRenderer();
  document.Page(5)->held = true;
  renderer.AddJob(RenderTestJob(5, 50, 0, 0, 1.0));
  ASSERT_TRUE(record.WaitFor("draw 50"));
  renderer.AddJob(RenderTestJob(5, 50, 0, 0, 1.0));  // equal: the draw goes on
  // The new scale must abort the draw in progress. The page is still held at this point, so job 50
  // cannot have finished first.
  renderer.AddJob(RenderTestJob(5, 51, 0, 0, 2.0));
  // Job 51 draws the same page and would poll forever if the page stayed held. Job 50 cannot
  // profit from the release, because the page looks at its abort event first.
  document.Page(5)->held = false;
  ASSERT_TRUE(record.WaitFor("finished 51"));
  renderer.Stop();
  renderer.wait();
  EXPECT_EQ(record.Only("finished"), std::vector<std::string>{"finished 51"});
  EXPECT_EQ(record.Count("aborted 50"), 1);
  EXPECT_EQ(record.Count("draw 50"), 1);
  EXPECT_TRUE(record.Only("exception").empty());
}

// A view that gets its page and asks for it again at once (the page went out of sight and came
// back) before the render thread has gone on: the new request is drawn, not taken for the job
// just delivered.
TEST(RendererQueues, AnEqualJobAskedForOnDeliveryIsDrawnAgain) {
  RenderRecord record;
  RenderTestDocument document(4, &record);
  Renderer& renderer = *document.GetRenderer();
  std::atomic<bool> askedAgain{false};
  // Connected after the document's own handler and therefore run after it: "finished 40" is
  // recorded before the equal job is added. Both run on the render thread, inside the delivery.
  QObject::connect(
      &renderer, &Renderer::PageFinished, &document,
      [&](quint32, QImage, IPage*, RenderJob) {
        // The exchange lets the first delivery alone ask again; without it each delivery would
        // request another one without end.
        if (!askedAgain.exchange(true)) renderer.AddJob(RenderTestJob(4, 40, 0));
      },
      Qt::DirectConnection);
  renderer.AddJob(RenderTestJob(4, 40, 0));
  EXPECT_TRUE(record.WaitUntil([](const std::vector<std::string>& events) {
    return std::count(events.begin(), events.end(), "finished 40") == 2;
  }));
  renderer.Stop();
  renderer.wait();
  EXPECT_EQ(record.Count("draw 40"), 2);
}

TEST(RendererQueues, KindZeroAddedWhileKindOneDrawsComesNext) {
  RenderRecord record;
  RenderTestDocument document(6, &record);
  Renderer& renderer = *document.GetRenderer();
  document.Page(1)->held = true;
  renderer.AddJob(RenderTestJob(1, 10, 1));
  renderer.AddJob(RenderTestJob(2, 11, 1));
  ASSERT_TRUE(record.WaitFor("draw 10"));
  // Job 60 overtakes job 11, which is still waiting, but does not interrupt job 10: the expected
  // order is 10, 60, 11.
  renderer.AddJob(RenderTestJob(6, 60, 0));
  document.Page(1)->held = false;
  ASSERT_TRUE(record.WaitFor("finished 11"));
  EXPECT_EQ(record.Only("finished"), (std::vector<std::string>{"finished 10", "finished 60", "finished 11"}));
}

TEST(RendererQueues, StopOnANeverStartedRendererStartsNothing) {
  RenderRecord record;
  RenderTestDocument document(1, &record);
  document.GetRenderer()->Stop();
  EXPECT_FALSE(document.GetRenderer()->isRunning());
  // A second Stop must be as harmless as the first, still without a thread to stop.
  document.GetRenderer()->Stop();
  EXPECT_FALSE(document.GetRenderer()->isRunning());
}

TEST(RendererQueues, StoppedRendererStartsAgainOnTheNextJob) {
  RenderRecord record;
  RenderTestDocument document(2, &record);
  Renderer& renderer = *document.GetRenderer();
  renderer.AddJob(RenderTestJob(1, 10, 0));
  ASSERT_TRUE(record.WaitFor("finished 10"));
  renderer.Stop();
  // Waits until the thread has really ended, so the next AddJob has to start it again and cannot
  // be served by a loop that is still winding down.
  renderer.wait();
  renderer.AddJob(RenderTestJob(2, 20, 0));
  EXPECT_TRUE(record.WaitFor("finished 20"));
}

TEST(RendererFailures, AFailedPageReportsOnceAndIsThenDeliveredWhite) {
  RenderRecord record;
  RenderTestDocument document(1, &record);
  Renderer& renderer = *document.GetRenderer();
  document.Page(1)->failCode = Mosk::ERR_PDF_STRUCTURE;
  renderer.AddJob(RenderTestJob(1, 10, 0));
  // The other view keeps this job from replacing job 10. Job 10 throws and is reported once with
  // its error code; job 11 is then delivered white, without a draw and without a second report.
  renderer.AddJob(RenderTestJob(1, 11, 0, 1));
  ASSERT_TRUE(record.WaitFor("finished 11 white"));
  EXPECT_EQ(record.Only("exception"), std::vector<std::string>{"exception 19"});
  EXPECT_EQ(record.Count("draw 11"), 0);
  EXPECT_EQ(record.Count("finished 10"), 0);
}

TEST(RendererHandOver, ALockerGetsTheLockRightAfterTheKindOneDrawIsAborted) {
  RenderRecord record;
  RenderTestDocument document(2, &record);
  Renderer& renderer = *document.GetRenderer();
  // Nothing in this test releases the page, so the locker can get the lock only if its request
  // aborts the draw.
  document.Page(1)->held = true;  // released only by the abort
  renderer.AddJob(RenderTestJob(1, 10, 1));
  ASSERT_TRUE(record.WaitFor("draw 10"));
  std::future<void> locker = std::async(std::launch::async, [&] {
    LockableGuard guard(&document);
    record.Add("locked");
  });
  ASSERT_TRUE(RenderLockedInTime(locker));
  const auto events = record.Events();
  // Exactly "draw 10", "aborted 10" and "locked": the lock is granted after the draw has given up,
  // with no other draw in between.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], "aborted 10");
  EXPECT_EQ(events[2], "locked");
}

// A thumbnail's draw aborted for another thread's lock, asked for again the moment its abort is
// reported (before the render thread has gone on, as a busy window's event loop may): the new
// request is drawn, not taken for the aborted job still in hand; so is an equal request made
// while an aborted job waits in the queue.
TEST(RendererHandOver, AJobAskedForAgainOnItsAbortIsDrawn) {
  RenderRecord record;
  RenderTestDocument document(2, &record);
  Renderer& renderer = *document.GetRenderer();
  document.Page(1)->held = true;  // released only by the abort
  std::atomic<int> reported{0};
  QObject::connect(
      &renderer, &Renderer::PageAborted, &document,
      [&](quint32, RenderJob) {
        // The counter lets the first abort alone ask again, and its final value shows that the
        // second draw was not aborted.
        if (reported++ != 0) return;
        // Released before the new request; otherwise the second draw would poll until the watchdog
        // ran out, since no further locker comes to abort it.
        document.Page(1)->held = false;
        renderer.AddJob(RenderTestJob(1, 10, 1));
      },
      Qt::DirectConnection);
  renderer.AddJob(RenderTestJob(1, 10, 1));
  ASSERT_TRUE(record.WaitFor("draw 10"));
  std::future<void> locker = std::async(std::launch::async, [&] {
    LockableGuard guard(&document);
    record.Add("locked");
  });
  ASSERT_TRUE(RenderLockedInTime(locker));
  EXPECT_TRUE(record.WaitFor("finished 10"));
  EXPECT_EQ(record.Count("draw 10"), 2);
  EXPECT_EQ(reported.load(), 1);

  // Queued behind a held kind-0 draw, a thumbnail job whose event was aborted stands for no
  // equal request.
  document.Page(2)->held = true;
  renderer.AddJob(RenderTestJob(2, 20, 0));
  ASSERT_TRUE(record.WaitFor("draw 20"));
  // The copy kept here shares its abort event with the queued job, so the job can be aborted while
  // it waits behind job 20.
  RenderJob waiting = RenderTestJob(1, 11, 1);
  renderer.AddJob(waiting);
  waiting.abortEvent->Abort();
  // Equal to the aborted job in page, view, kind and scale. If it were dropped as a duplicate,
  // "finished 11" would not arrive.
  renderer.AddJob(RenderTestJob(1, 11, 1));
  document.Page(2)->held = false;
  EXPECT_TRUE(record.WaitFor("finished 11"));
  renderer.Stop();
  renderer.wait();
}

TEST(RendererHandOver, ALockerWaitsWhileKindZeroAndTwoJobsAreLeft) {
  RenderRecord record;
  RenderTestDocument document(3, &record);
  Renderer& renderer = *document.GetRenderer();
  document.Page(1)->held = true;
  renderer.AddJob(RenderTestJob(1, 10, 0));
  ASSERT_TRUE(record.WaitFor("draw 10"));
  renderer.AddJob(RenderTestJob(2, 20, 0));
  renderer.AddJob(RenderTestJob(3, 30, 2));
  // The kind-1 job does not entitle the renderer to keep the lock, so the checks below say nothing
  // about when or whether it is drawn.
  renderer.AddJob(RenderTestJob(3, 31, 1));
  std::atomic<bool> announced{false};
  std::future<void> locker = std::async(std::launch::async, [&] {
    // Tells that the locker thread is running, not that it has already asked for the lock; the
    // flag has to be set before the guard, which may block.
    announced = true;
    LockableGuard guard(&document);
    record.Add("locked");
  });
  while (!announced) std::this_thread::yield();
  document.Page(1)->held = false;
  ASSERT_TRUE(RenderLockedInTime(locker));
  ASSERT_TRUE(record.WaitFor("locked"));
  const auto events = record.Events();
  // An event that is missing gets the index past the end, which is greater than that of "locked",
  // so the comparisons below fail for it too.
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("finished 10"), at("locked"));
  EXPECT_LT(at("finished 20"), at("locked"));
  EXPECT_LT(at("finished 30"), at("locked"));
  EXPECT_EQ(record.Count("aborted 10") + record.Count("aborted 20") + record.Count("aborted 30"), 0);
}

TEST(RendererHandOver, NestedLocksOfAnotherThreadNeverWaitForTheHandOver) {
  RenderRecord record;
  RenderTestDocument document(2, &record);
  Renderer& renderer = *document.GetRenderer();
  std::future<void> locker = std::async(std::launch::async, [&] {
    LockableGuard outer(&document);
    // The render thread now waits for the document while it holds the hand-over.
    renderer.AddJob(RenderTestJob(1, 10, 0));
    // This thread already owns the document. If a nested lock waited for the hand-over, each side
    // would wait for the other: the renderer for the document, this thread for the renderer.
    LockableGuard inner(&document);
    LockableGuard innermost(&document);
    record.Add("nested");
  });
  ASSERT_TRUE(RenderLockedInTime(locker));
  // The job can be drawn once all three guards are gone, which shows that the nested locks were
  // fully undone.
  EXPECT_TRUE(record.WaitFor("finished 10"));
}

// Random sequences of queue operations, stops and nested locks from this thread: each ends
// within the watchdog, every job ends in at most one PageFinished, a job without one was
// aborted, nothing is reported as a failure, and the lock is free at the end.
TEST(RendererStress, RandomSequencesEndCleanly) {
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    // Names the seed of a failed round, so that its choices can be repeated; the timing between
    // the threads may still differ.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    RenderRecord record;
    auto document = std::make_unique<RenderTestDocument>(4, &record);
    // Between 0 and 299 microseconds per page, so that operations fall before, during and after
    // draws.
    for (quint32 n = 1; n <= 4; ++n) document->Page(n)->microseconds = static_cast<int>(random() % 300);
    Renderer& renderer = *document->GetRenderer();
    // Holds a copy of each job added, by its id. The copies share the abort events with the
    // renderer's jobs, which is how the test later learns that a job was aborted.
    std::map<int, RenderJob> jobs;
    int nextId = 1;
    const int steps = 5 + static_cast<int>(random() % 20);
    for (int step = 0; step < steps; ++step) {
      // Out of ten values, 0 to 5 add a job, 6 removes jobs, 7 stops the renderer, and 8 and 9
      // take the lock one to three deep.
      const unsigned what = random() % 10;
      if (what < 6) {
        RenderJob job = RenderTestJob(1 + random() % 4, nextId++, static_cast<qint32>(random() % 3),
                                      static_cast<qint32>(random() % 2), 1.0 + random() % 3);
        jobs.emplace(job.size.width(), job);
        renderer.AddJob(job);
      } else if (what < 7) {
        renderer.RemoveJobs(RenderTestJob(1 + random() % 4, 0, static_cast<qint32>(random() % 3),
                                          static_cast<qint32>(random() % 2)));
      } else if (what < 8) {
        renderer.Stop();
      } else {
        const int depth = 1 + static_cast<int>(random() % 3);
        std::vector<std::unique_ptr<LockableGuard>> guards;
        for (int d = 0; d < depth; ++d) guards.push_back(std::make_unique<LockableGuard>(document.get()));
        // Half of the time a kind-0 job is added while the lock is held, so the renderer may want
        // the document before the guards go at the end of this block.
        if (random() % 2) {
          RenderJob job = RenderTestJob(1 + random() % 4, nextId++, 0);
          jobs.emplace(job.size.width(), job);
          renderer.AddJob(job);
        }
      }
    }
    // A last job restarts a stopped renderer; then every job must be settled.
    RenderJob last = RenderTestJob(1, nextId++, 2);
    jobs.emplace(last.size.width(), last);
    renderer.AddJob(last);
    ASSERT_TRUE(record.WaitFor("finished " + std::to_string(last.size.width())));
    // Jobs of kind 1 may still be queued behind the last one: wait until every job was
    // delivered or aborted.
    std::future<void> drained = std::async(std::launch::async, [&] {
      for (;;) {
        bool open = false;
        const auto events = record.Events();
        for (const auto& [id, job] : jobs) {
          const std::string key = "finished " + std::to_string(id);
          const bool finished = std::find(events.begin(), events.end(), key) != events.end();
          // A job is settled once it was delivered or its event was aborted. Removed and replaced
          // jobs must therefore have their event aborted too, or they would count as open.
          if (!finished && !job.abortEvent->IsAborted()) open = true;
        }
        if (!open) return;
        // Compares with the size of the snapshot taken above, so an event that arrived since then
        // ends the wait at once instead of being missed.
        if (!record.WaitUntil([&](const std::vector<std::string>& now) { return now.size() != events.size(); })) {
          return;  // nothing moves any more: the check below reports the open jobs
        }
      }
    });
    ASSERT_EQ(drained.wait_for(kRenderWatchdog), std::future_status::ready);
    renderer.Stop();
    renderer.wait();
    for (const auto& [id, job] : jobs) {
      const int finished = record.Count("finished " + std::to_string(id));
      EXPECT_LE(finished, 1) << id;
      // A job may vanish without a delivery only if its event tells its owner so; a silent loss
      // fails here.
      if (finished == 0) {
        EXPECT_TRUE(job.abortEvent->IsAborted()) << id;
      }
    }
    EXPECT_TRUE(record.Only("exception").empty());
    EXPECT_EQ(document->GetLockDepth(), 0);
    // Tried from another thread, because this one could take a lock it had forgotten to release
    // once more and would notice nothing.
    std::future<void> free = std::async(std::launch::async, [&] { LockableGuard guard(document.get()); });
    ASSERT_EQ(free.wait_for(kRenderWatchdog), std::future_status::ready);
  }
}

TEST(RendererAbortEvents, CreateAbortEventByPageKindAndAbortTwice) {
  RenderRecord record;
  RenderTestDocument document(1, &record);
  // The test page reports kind 0, for which the PDF event is expected; a null page gives no event
  // at all.
  auto pdf = CreateAbortEvent(document.Page(1));
  ASSERT_NE(dynamic_cast<PdfAbortEvent*>(pdf.get()), nullptr);
  EXPECT_EQ(CreateAbortEvent(nullptr), nullptr);
  pdf->Abort();
  pdf->Abort();
  EXPECT_TRUE(pdf->IsAborted());
  TextAbortEvent text;
  // The wrapped event starts unset, so the check after the two aborts proves that Abort sets it
  // and that repeating it does not clear it.
  EXPECT_FALSE(text.GetEvent()->IsSet());
  text.Abort();
  text.Abort();
  EXPECT_TRUE(text.GetEvent()->IsSet());
}

}  // namespace Velmora::Kax::Testing

#include "renderer_test.moc"
