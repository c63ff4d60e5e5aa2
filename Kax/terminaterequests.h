#pragma once
// The program's answer to SIGTERM and SIGINT: it closes its windows as the user does, so that
// the shut-down runs. The signal handler only counts the request into a pipe that the event
// loop watches. The first request closes the windows, which may ask about unsaved changes; a
// second request (while that question is up or later), or a first one with no window on the
// screen to answer on, ends the program at once: the questions are not asked, their answer is
// Cancel, nothing is saved, and every event loop returns, the main one with status 0.
//
// One object at a time watches the signals; it puts the handlers it replaced back when it goes.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace Velmora::Kax {

class TerminateRequests : public QObject {
  Q_OBJECT

 public:
  explicit TerminateRequests(QObject* parent = nullptr);
  ~TerminateRequests() override;

  // Puts the handlers in place before there is an application object, as the first thing the
  // program does: a request that comes during the start-up is counted into the pipe and
  // answered once the object watches it and the event loop runs, rather than ending the
  // program by the signal's default action. The object made later takes the handlers over;
  // false when the pipe or a handler could not be made.
  static bool CatchEarly();
  // Whether a SIGTERM or SIGINT has arrived since the handlers were put in place. Safe to ask
  // from anywhere, a message handler of Qt's included.
  static bool WasRequested();

  // Whether the handlers are in place (false when the pipe or a handler could not be made).
  bool IsWatching() const { return notifier_ != nullptr; }
  // The requests counted so far.
  int GetRequestCount() const { return requests_; }

  // Whether a window of the program is on the screen, where a question could be answered.
  static bool HasWindowToAnswerOn();
  // What ending at once does: marks the application as ending and makes every event loop
  // return, the outermost with 0.
  static void EndNow();

 signals:
  // A request ends the program at once (sent before the event loops are told to return).
  void Ending();

 private:
  void OnReadable();

  std::unique_ptr<QSocketNotifier> notifier_;
  int requests_ = 0;
  bool closing_ = false;
};

}  // namespace Velmora::Kax
