#include "Kax/terminaterequests.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>

#include "Kax/application.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

#define KAX_TERMINATE_LOG() LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::TerminateRequests"))

// The pipe the handler writes one byte into per request; -1 while nobody watches.
int terminatePipe[2] = {-1, -1};
struct sigaction terminatePrevious[2];
constexpr int kTerminateSignals[2] = {SIGTERM, SIGINT};

// Set by the handler: whether any request arrived, for the start-up's fatal path that cannot
// wait for the pipe to be read.
volatile std::sig_atomic_t terminateRequested = 0;

void TerminateOnSignal(int) {
  terminateRequested = 1;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(terminatePipe[1], &byte, 1);
  errno = saved;
}

// Whether the handlers were put in place by CatchEarly and no object has taken them over yet.
bool terminateCaughtEarly = false;

// Makes the pipe and puts the handlers in place; false (nothing left behind) on failure.
bool TerminateInstall() {
  if (::pipe2(terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    terminatePipe[0] = terminatePipe[1] = -1;
    return false;
  }
  struct sigaction action = {};
  action.sa_handler = TerminateOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) {
    if (::sigaction(kTerminateSignals[i], &action, &terminatePrevious[i]) == 0) continue;
    while (--i >= 0) ::sigaction(kTerminateSignals[i], &terminatePrevious[i], nullptr);
    ::close(terminatePipe[0]);
    ::close(terminatePipe[1]);
    terminatePipe[0] = terminatePipe[1] = -1;
    return false;
  }
  return true;
}

}  // namespace

bool TerminateRequests::CatchEarly() {
  if (terminatePipe[0] >= 0) return terminateCaughtEarly;
  terminateCaughtEarly = TerminateInstall();
  return terminateCaughtEarly;
}

bool TerminateRequests::WasRequested() { return terminateRequested != 0; }

TerminateRequests::TerminateRequests(QObject* parent) : QObject(parent) {
  // Handlers put in place early are taken over, with the requests they counted; another
  // object's are left alone.
  if (terminatePipe[0] >= 0 && !terminateCaughtEarly) return;
  if (!terminateCaughtEarly && !TerminateInstall()) return;
  terminateCaughtEarly = false;
  notifier_ = std::make_unique<QSocketNotifier>(terminatePipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminateRequests::OnReadable);
}

TerminateRequests::~TerminateRequests() {
  if (!notifier_) return;
  notifier_.reset();
  for (int i = 0; i < 2; ++i) ::sigaction(kTerminateSignals[i], &terminatePrevious[i], nullptr);
  ::close(terminatePipe[0]);
  ::close(terminatePipe[1]);
  terminatePipe[0] = terminatePipe[1] = -1;
}

bool TerminateRequests::HasWindowToAnswerOn() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && !widget->isMinimized()) return true;
  }
  return false;
}

void TerminateRequests::EndNow() {
  Application::SetEnding(true);
  QCoreApplication::exit(0);
}

void TerminateRequests::OnReadable() {
  char bytes[16];
  ssize_t count = 0;
  while ((count = ::read(terminatePipe[0], bytes, sizeof bytes)) > 0) requests_ += int(count);
  // The closing below may wait in a question's event loop, where the next request arrives.
  if (!closing_ && requests_ == 1 && HasWindowToAnswerOn()) {
    KAX_TERMINATE_LOG() << "Closing on a signal";
    closing_ = true;
    QApplication::closeAllWindows();
    closing_ = false;
    return;
  }
  if (Application::IsEnding()) return;
  KAX_TERMINATE_LOG() << "Ending on a signal without saving";
  emit Ending();
  EndNow();
}

}  // namespace Velmora::Kax
