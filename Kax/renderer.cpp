#include "Kax/renderer.h"

#include <QElapsedTimer>
#include <algorithm>

#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kRenderOneJob = "Velmora::Kax::Renderer::RenderOneJob";

void RegisterRendererTypes() {
  static const bool registered = [] {
    qRegisterMetaType<Velmora::Kax::RenderJob>("Velmora::Kax::RenderJob");
    qRegisterMetaType<Velmora::Kax::Error>("Velmora::Kax::Error");
    qRegisterMetaType<Velmora::Mosk::Error>("Velmora::Mosk::Error");
    qRegisterMetaType<Velmora::Fenn::Error>("Velmora::Fenn::Error");
    return true;
  }();
  (void)registered;
}

}  // namespace

RenderJob::RenderJob(quint32 pageNumber, double scale, double xResolution, double yResolution, QSize size,
                     qint32 view, std::shared_ptr<IAbortEvent> abortEvent, qint32 kind, QImage image,
                     QList<QRectF> regions)
    : pageNumber(pageNumber),
      scale(scale),
      xResolution(xResolution),
      yResolution(yResolution),
      size(size),
      view(view),
      abortEvent(std::move(abortEvent)),
      regions(std::move(regions)),
      image(std::move(image)),
      kind(kind) {}

bool RenderJob::operator==(const RenderJob& other) const {
  return pageNumber == other.pageNumber && scale == other.scale && xResolution == other.xResolution &&
         yResolution == other.yResolution && size == other.size && view == other.view &&
         regions == other.regions && kind == other.kind;
}

int RenderJob::MetaTypeId() {
  static const int id = [] {
    RegisterRendererTypes();
    return qMetaTypeId<Velmora::Kax::RenderJob>();
  }();
  return id;
}

Renderer::Renderer(IReadOnlyDoc* document) : QThread(document), document_(document) {
  RenderJob::MetaTypeId();
  connect(document, SIGNAL(AboutToGetLocked()), this, SLOT(OnDocumentAboutToGetLocked()), Qt::DirectConnection);
  connect(document, SIGNAL(Locked()), this, SLOT(OnDocumentLocked()), Qt::DirectConnection);
}

Renderer::~Renderer() = default;

QList<RenderJob>& Renderer::QueueOf(qint32 kind) { return kind == 0 ? queue0_ : kind == 2 ? queue2_ : queue1_; }

QMutex& Renderer::QueueMutexOf(qint32 kind) {
  return kind == 0 ? queue0Mutex_ : kind == 2 ? queue2Mutex_ : queue1Mutex_;
}

void Renderer::AddJob(RenderJob job) {
  {
    QMutexLocker hold(&QueueMutexOf(job.kind));
    QList<RenderJob>& queue = QueueOf(job.kind);
    // An equal job whose draw was aborted has nothing more to give: it stands for no request.
    const bool standing = std::any_of(queue.cbegin(), queue.cend(), [&job](const RenderJob& queued) {
      return queued == job && !(queued.abortEvent && queued.abortEvent->IsAborted());
    });
    if (job.kind == 2) {
      queue.append(std::move(job));
    } else if (!standing) {
      for (auto it = queue.begin(); it != queue.end();) {
        if (it->pageNumber == job.pageNumber && it->view == job.view) {
          if (it->abortEvent) it->abortEvent->Abort();
          it = queue.erase(it);
        } else {
          ++it;
        }
      }
      queue.append(std::move(job));
    }
  }
  Resume();
}

void Renderer::RemoveJobs(const RenderJob& job) {
  if (job.kind == 2) return;
  QMutexLocker hold(&QueueMutexOf(job.kind));
  QList<RenderJob>& queue = QueueOf(job.kind);
  for (auto it = queue.begin(); it != queue.end();) {
    if (it->pageNumber == job.pageNumber && it->view == job.view) {
      if (it->abortEvent) it->abortEvent->Abort();
      it = queue.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<RenderJob> Renderer::GetNextJob() {
  QMutexLocker hold0(&queue0Mutex_);
  QMutexLocker hold2(&queue2Mutex_);
  QMutexLocker hold1(&queue1Mutex_);
  if (!queue0_.isEmpty()) return queue0_.first();
  if (!queue2_.isEmpty()) return queue2_.first();
  if (!queue1_.isEmpty()) return queue1_.first();
  return std::nullopt;
}

bool Renderer::HasJobs() {
  QMutexLocker hold0(&queue0Mutex_);
  QMutexLocker hold2(&queue2Mutex_);
  QMutexLocker hold1(&queue1Mutex_);
  return !queue0_.isEmpty() || !queue2_.isEmpty() || !queue1_.isEmpty();
}

void Renderer::RemoveFinishedJob(const RenderJob& job) {
  QMutexLocker hold(&QueueMutexOf(job.kind));
  QList<RenderJob>& queue = QueueOf(job.kind);
  // Only the job that ran: when it was withdrawn while running, an equal job the view has
  // asked for since may stand first, and it must still run.
  if (!queue.isEmpty() && queue.first() == job && queue.first().abortEvent == job.abortEvent) queue.removeFirst();
}

void Renderer::Deliver(const RenderJob& job, const QImage& image, IPage* page) {
  // Out of the queue before the page goes out: an equal job the view asks for once it has the
  // page is then queued anew rather than taken for this one, which has nothing more to give.
  RemoveFinishedJob(job);
  delivered_ = true;
  emit PageFinished(job.pageNumber, image, page, job);
}

void Renderer::ReportAborted(const RenderJob& job) {
  // Out of the queue before the view hears of it, as a delivered job: the view asks for the
  // page again at once, and that request must be queued anew rather than taken for this one.
  RemoveFinishedJob(job);
  emit PageAborted(job.pageNumber, job);
}

void Renderer::SetCurrentAbortEvent(std::shared_ptr<IAbortEvent> event) {
  QMutexLocker hold(&abortEventMutex_);
  currentAbortEvent_ = std::move(event);
}

void Renderer::AbortCurrent() {
  std::shared_ptr<IAbortEvent> event;
  {
    QMutexLocker hold(&abortEventMutex_);
    event = currentAbortEvent_;
  }
  if (event) event->Abort();
}

void Renderer::Resume() {
  QMutexLocker hold(&stateMutex_);
  if (waiting_) {
    waiting_ = false;
    wakeUp_.wakeOne();
  } else if (stopped_) {
    stopped_ = false;
    // A loop that has not yet seen the stop simply goes on. One that has ended only releases
    // what it held on its way out, which never waits for anyone, so the thread is waited for
    // and started again.
    if (!loopRunning_) {
      if (isRunning()) wait();
      loopRunning_ = true;
      start(QThread::InheritPriority);
    }
  }
}

void Renderer::Stop() {
  bool wasStopped;
  {
    QMutexLocker hold(&stateMutex_);
    wasStopped = stopped_;
    stopped_ = true;
    if (waiting_) {
      waiting_ = false;
      wakeUp_.wakeOne();
    }
  }
  if (!wasStopped) AbortCurrent();
}

bool Renderer::IsForeignFirstLock(int depthNow) const {
  if (QThread::currentThread() == renderThread_.load()) return false;
  const int depth = document_->GetLockDepth();
  return depth < 0 || depth == depthNow;
}

void Renderer::OnDocumentAboutToGetLocked() {
  // A thread that already holds the lock takes it again at once: waiting for the hand-over
  // there would deadlock with a render thread that waits for the document.
  if (!IsForeignFirstLock(0)) return;
  handOverMutex_.lock();
  AbortCurrent();
}

void Renderer::OnDocumentLocked() {
  if (!IsForeignFirstLock(1)) return;
  handOverMutex_.unlock();
}

void Renderer::run() {
  renderThread_.store(QThread::currentThread());
  for (;;) {
    std::optional<RenderJob> job;
    stateMutex_.lock();
    if (stopped_) {
      loopRunning_ = false;
      stateMutex_.unlock();
      break;
    }
    job = GetNextJob();
    if (!job) {
      waiting_ = true;
      if (holdsDocumentLock_) {
        holdsDocumentLock_ = false;
        handOverMutex_.unlock();
        document_->Unlock();
      }
      // Stop and Resume clear the flag under the state mutex when they wake the loop; a
      // spurious wake-up goes round again.
      while (waiting_ && !stopped_) wakeUp_.wait(&stateMutex_);
      waiting_ = false;
      stateMutex_.unlock();
      continue;
    }
    stateMutex_.unlock();
    if (!holdsDocumentLock_) {
      handOverMutex_.lock();
      document_->Lock();
      holdsDocumentLock_ = true;
    }
    SetCurrentAbortEvent(job->abortEvent);
    if (job->kind == 1) {
      holdsDocumentLock_ = false;
      handOverMutex_.unlock();
    }
    delivered_ = false;
    RenderOneJob(*job);
    if (job->kind == 1) document_->Unlock();
    if (!delivered_) RemoveFinishedJob(*job);
  }
  if (holdsDocumentLock_) {
    holdsDocumentLock_ = false;
    handOverMutex_.unlock();
    document_->Unlock();
  }
  SetCurrentAbortEvent(nullptr);
  if (drawnMain_ + drawnThumbnails_ > 0) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::Renderer::run"))
        << "Renderer stopped, pages drawn: " << drawnMain_ << " for the main view, " << drawnThumbnails_
        << " for thumbnails, in " << drawMs_ << " ms";
    drawnMain_ = 0;
    drawnThumbnails_ = 0;
    drawMs_ = 0;
  }
}

void Renderer::RenderOneJob(const RenderJob& job) {
  QImage image = job.image.isNull() ? QImage(job.size, QImage::Format_RGB888) : job.image;
  // A new image starts white: a job of some areas only draws those, and the rest must not show
  // memory that was never drawn.
  if (job.image.isNull()) image.fill(Qt::white);
  IPage* page = document_->GetPage(job.pageNumber);
  if (!page) {
    // A job for a page the document does not have: nothing to draw, nothing to report.
    LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob)) << "No page " << job.pageNumber;
    return;
  }
  auto* pdfPage = qobject_cast<PdfPage*>(page);
  const quint32 n = page->GetPageNumber();
  if (!page->IsRenderable()) {
    // A page that failed once is not drawn again; an image made here is delivered white.
    if (job.image.isNull()) image.fill(Qt::white);
    Deliver(job, image, page);
    return;
  }
  // The steps of the first page drawn for each view go to the log; the others are counted and
  // written as one line when the loop ends, so that the log grows by document, not by page.
  quint64& drawn = job.view == 0 ? drawnMain_ : drawnThumbnails_;
  const bool logSteps = drawn == 0;
  try {
    if (logSteps)
      LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob))
          << "Renderer started for page " << n << (job.view == 0 ? " from Main view" : " from Thumbnail view");
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<IAbortEvent> event;
    {
      QMutexLocker hold(&abortEventMutex_);
      event = currentAbortEvent_;
    }
    if (pdfPage && job.view != 0) {
      // A thumbnail is small and drawn whole, with the page's fields and annotations as the
      // page view shows them drawn over it here, where the document is locked already: the
      // window's thread would wait for the lock.
      pdfPage->Render(&image, event, {}, false);
      pdfPage->RenderShownFormFields(&image);
      pdfPage->RenderShownAnnotations(&image, event);
    } else {
      page->Render(&image, event, job.regions, false);
    }
    drawMs_ += static_cast<quint64>(timer.elapsed());
    if (logSteps)
      LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob))
          << "Render Finished in : " << static_cast<std::uint64_t>(timer.elapsed());
    if (job.view == 0) {
      if (logSteps) LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob)) << "Token Fetch start for page " << n;
      timer.restart();
      if (auto* conversionPage = qobject_cast<BasicConversionPage*>(page)) conversionPage->UpdateConversionTokenRects();
      if (logSteps) LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob)) << "Token Fetch end for page " << n;
    }
    if (pdfPage && job.view == 0 && pdfPage->FormFieldsNeedRendering(job.scale, job.size.width(), job.size.height())) {
      if (logSteps) LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob)) << "Render form fields started";
      timer.restart();
      try {
        pdfPage->RenderFormFields(job.scale, job.xResolution, job.yResolution, job.size.width(),
                                  job.size.height());
        if (logSteps)
          LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob))
              << "Render form fields end: " << static_cast<std::uint64_t>(timer.elapsed());
      } catch (const Mosk::Error& error) {
        LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob))
            << "Error during form field rendering: " << error << ". Page No: " << n;
        if (error.GetCode() != Mosk::ERR_ABORTED) emit Exception(error);
      } catch (...) {
        LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob))
            << "Some unknown exception is caught during render form fields";
        emit Exception(Kax::Error(1, kRenderOneJob, __LINE__, 0, std::string()));
      }
    }
    if (logSteps)
      LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob))
          << "Emit that rendering of page " << n << " is finished";
    ++drawn;
    Deliver(job, image, page);
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob)) << error;
    if (error.GetCode() != Mosk::ERR_ABORTED)
      emit Exception(error);
    else
      ReportAborted(job);
  } catch (const Fenn::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob)) << error;
    if (error.GetCode() != Fenn::ERR_ABORTED)
      emit Exception(error);
    else
      ReportAborted(job);
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kRenderOneJob)) << "Unknown exception raised";
    emit Exception(Kax::Error(1, kRenderOneJob, __LINE__, 0, std::string()));
  }
}

}  // namespace Velmora::Kax
