#pragma once
// Progress and cancellation of long engine operations. The application implements
// ProgressMonitor; engine code only ever talks to it through a ProgressMonitorWrapper.
#include <cstdint>

namespace Velmora::Tolk {

// Message ids the engine sends; the application owns the texts.
enum ProgressMessage : std::int32_t {
  PROGRESS_MSG_OPERATION = 0,  // the operation the monitor was created for
  PROGRESS_MSG_OCR = 1,
  PROGRESS_MSG_PREPARING = 2,
  PROGRESS_MSG_BACKGROUND_IMAGE = 3,
  PROGRESS_MSG_PARSING_CONTENT = 4,
  PROGRESS_MSG_OPENING = 5,
  PROGRESS_MSG_SAVING = 6,
  PROGRESS_MSG_TABLE_STRUCTURES = 7,
  PROGRESS_MSG_ANALYSING = 8,
};

class ProgressMonitor {
 public:
  // Opens a (possibly nested) section over min..max; false declines it.
  virtual bool Begin(std::int32_t min, std::int32_t max, std::int32_t position, std::int32_t messageId) = 0;
  virtual void SetProgress(std::int32_t position) = 0;
  virtual void SetMessage(std::int32_t messageId) = 0;
  // Closes the section of the matching Begin.
  virtual void End() = 0;
  virtual bool IsCancelled() = 0;

 protected:
  // The engine never deletes a monitor.
  ~ProgressMonitor() = default;
};

// Reports one operation's progress to a monitor it does not own: stays silent for ranges too
// short to be worth a display (max - min < 2 * step), reports only increasing positions that
// fall on the step (and the end), turns a cancellation into ERR_ABORTED, and closes an accepted
// section when it goes out of scope, also while an error unwinds.
class ProgressMonitorWrapper {
 public:
  // A null monitor reports nothing. `start` only decides whether reporting makes sense (not past
  // max). A step below 1 is ERR_WRONG_PARAM.
  ProgressMonitorWrapper(ProgressMonitor* monitor, std::int32_t min, std::int32_t max, std::int32_t start,
                         std::int32_t messageId, std::int32_t step);
  ~ProgressMonitorWrapper();
  ProgressMonitorWrapper(const ProgressMonitorWrapper&) = delete;
  ProgressMonitorWrapper& operator=(const ProgressMonitorWrapper&) = delete;

  // ERR_ABORTED once the user has cancelled; checked before anything else.
  void SetProgress(std::int32_t position);
  // Announces the OCR stage (message id 1); ERR_ABORTED once cancelled.
  void SetMessage();

  bool IsOn() const { return monitor_ != nullptr; }

 private:
  ProgressMonitor* monitor_;
  std::int32_t min_;
  std::int32_t max_;
  std::int32_t last_ = 0;
  std::int32_t step_;
};

}  // namespace Velmora::Tolk
