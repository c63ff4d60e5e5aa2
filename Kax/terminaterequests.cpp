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

void TerminateOnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(terminatePipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminateRequests::TerminateRequests(QObject* parent) : QObject(parent) {
  if (terminatePipe[0] >= 0 || ::pipe2(terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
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
    return;
  }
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
