/*
 * Brackets an operation between the monitor's Begin in the constructor and End in the destructor,
 * and thins out the positions sent in between. A null monitor_ means that none was given or that
 * no section was opened; the methods then return at once, without even asking about cancellation.
 */
#include "engine/base/progressmonitor.h"

#include "engine/base/error.h"

namespace Velmora::Tolk {

ProgressMonitorWrapper::ProgressMonitorWrapper(ProgressMonitor* monitor, std::int32_t min, std::int32_t max,
                                               std::int32_t start, std::int32_t messageId, std::int32_t step)
    : monitor_(monitor), min_(min), max_(max), step_(step) {
  if (step < 1) {
    throw Error("Velmora::Tolk::ProgressMonitorWrapper::ProgressMonitorWrapper", ERR_WRONG_PARAM, __LINE__,
                step);
  }
  if (!monitor_) return;
  // In 64 bits: a range spanning most of the 32-bit values must not overflow.
  std::int64_t span = std::int64_t{max} - min;
  // Begin is asked last, so a range refused here opens no section that would need an End. With
  // step 10, a span of 19 stays silent and 20 is offered.
  if (span < 2 * std::int64_t{step} || start > max || !monitor_->Begin(min, max, min, messageId)) {
    monitor_ = nullptr;
  }
}

ProgressMonitorWrapper::~ProgressMonitorWrapper() {
  if (monitor_) monitor_->End();
}

void ProgressMonitorWrapper::SetProgress(std::int32_t position) {
  if (!monitor_) return;
  if (monitor_->IsCancelled()) {
    throw Error("Velmora::Tolk::ProgressMonitorWrapper::SetProgress", ERR_ABORTED, __LINE__);
  }
  if (position <= last_) return;
  // For 0 to 100 with step 10, 37 is dropped, 40 is sent, and 105 is sent as 100.
  if (position >= max_) {
    monitor_->SetProgress(max_);
    last_ = max_;
  } else if ((std::int64_t{position} - min_) % step_ == 0) {
    monitor_->SetProgress(position);
    last_ = position;
  }
}

void ProgressMonitorWrapper::SetMessage() {
  if (!monitor_) return;
  if (monitor_->IsCancelled()) {
    throw Error("Velmora::Tolk::ProgressMonitorWrapper::SetMessage", ERR_ABORTED, __LINE__);
  }
  monitor_->SetMessage(PROGRESS_MSG_OCR);
}

}  // namespace Velmora::Tolk
