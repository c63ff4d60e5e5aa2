#pragma once
// The render thread of one document. The views queue page-render jobs in three queues (kind 0:
// the pages a view shows, kind 2: redraws of changed areas, kind 1: the pages a view merely
// keeps ready); the thread takes the document lock, has each page draw itself into the job's
// image and hands the image back through PageFinished. It keeps the document lock across runs
// of kind-0 and kind-2 jobs and gives it up in a defined way when another thread locks the
// document: that thread waits until no kind-0 or kind-2 job is left, while a kind-1 job in
// progress is aborted for it.
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QRectF>
#include <QSize>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <memory>
#include <optional>

#include "Kax/Wrappers/iabortevent.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace Velmora::Kax {

class IPage;
class IReadOnlyDoc;

class RenderJob {
 public:
  RenderJob() = default;
  RenderJob(quint32 pageNumber, double scale, double xResolution, double yResolution, QSize size, qint32 view,
            std::shared_ptr<IAbortEvent> abortEvent, qint32 kind, QImage image = QImage(),
            QList<QRectF> regions = QList<QRectF>());

  // Compares everything but the abort event and the image; the doubles exactly.
  bool operator==(const RenderJob& other) const;
  bool operator!=(const RenderJob& other) const { return !(*this == other); }

  // The signal system's id of the type, registered on the first call.
  static int MetaTypeId();

  quint32 pageNumber = 0;
  double scale = 0;
  double xResolution = 0;
  double yResolution = 0;
  QSize size;
  // 0 the main view, anything else the thumbnail view.
  qint32 view = 0;
  // Shared by every copy: aborting one aborts all.
  std::shared_ptr<IAbortEvent> abortEvent;
  // Page units; empty for the whole page.
  QList<QRectF> regions;
  // Drawn into when not null, else an RGB888 image of `size` is made for the job.
  QImage image;
  qint32 kind = 0;
};

class Renderer : public QThread {
  Q_OBJECT

 public:
  // Connects to the document's lock announcements; the thread is not started.
  explicit Renderer(IReadOnlyDoc* document);
  ~Renderer() override;

  // Queues the job (replacing the queued jobs of its page and view, except for kind 2) and
  // wakes or starts the thread. An equal job queued or being drawn stands for it, unless that
  // one's draw was aborted; a job leaves its queue before its page is delivered or its abort
  // reported, so that a request made after either is drawn.
  void AddJob(RenderJob job);
  // Aborts and removes the queued jobs of the job's page and view in its queue; not for kind 2.
  void RemoveJobs(const RenderJob& job);
  // Asks the loop to end after the job in hand, which is aborted. The owner then waits for the
  // thread.
  void Stop();
  // Whether a job is queued or being drawn.
  bool HasJobs();

 public slots:
  void Resume();
  void OnDocumentAboutToGetLocked();
  void OnDocumentLocked();

 signals:
  void PageFinished(quint32 pageNumber, QImage image, Velmora::Kax::IPage* page, Velmora::Kax::RenderJob job);
  // A job whose drawing was cancelled (the document was taken by another thread, or the job
  // was withdrawn or replaced): nothing was delivered for it.
  void PageAborted(quint32 pageNumber, Velmora::Kax::RenderJob job);
  void Exception(Velmora::Kax::Error error);
  void Exception(Velmora::Mosk::Error error);
  void Exception(Velmora::Fenn::Error error);

 protected:
  void run() override;
  void RenderOneJob(const RenderJob& job);

 private:
  QList<RenderJob>& QueueOf(qint32 kind);
  QMutex& QueueMutexOf(qint32 kind);
  std::optional<RenderJob> GetNextJob();
  void RemoveFinishedJob(const RenderJob& job);
  // Removes the job from its queue, then emits PageFinished.
  void Deliver(const RenderJob& job, const QImage& image, IPage* page);
  // Removes the aborted job from its queue, then emits PageAborted.
  void ReportAborted(const RenderJob& job);
  void SetCurrentAbortEvent(std::shared_ptr<IAbortEvent> event);
  void AbortCurrent();
  // Whether the calling thread is another than the render thread and did not hold the document
  // lock before the lock now being taken (`depthNow` locks of its own counted).
  bool IsForeignFirstLock(int depthNow) const;

  bool stopped_ = true;
  std::shared_ptr<IAbortEvent> currentAbortEvent_;
  mutable QMutex abortEventMutex_;
  std::atomic<QThread*> renderThread_{nullptr};
  IReadOnlyDoc* document_;
  QList<RenderJob> queue0_;
  QList<RenderJob> queue2_;
  QList<RenderJob> queue1_;
  QMutex queue0Mutex_;
  QMutex queue2Mutex_;
  QMutex queue1Mutex_;
  QMutex stateMutex_;
  QMutex handOverMutex_;
  bool waiting_ = false;
  // True from the start of the thread until its loop has seen `stopped_` and ended.
  bool loopRunning_ = false;
  QWaitCondition wakeUp_;
  bool holdsDocumentLock_ = false;
  // Whether the job in hand was delivered (and so already left its queue); render thread only.
  bool delivered_ = false;
  // Pages drawn for the main view and for thumbnails, and the time spent drawing them, since the
  // loop started; render thread only.
  quint64 drawnMain_ = 0;
  quint64 drawnThumbnails_ = 0;
  quint64 drawMs_ = 0;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::RenderJob)
Q_DECLARE_METATYPE(Velmora::Mosk::Error)
Q_DECLARE_METATYPE(Velmora::Fenn::Error)
