#pragma once
// The application's log: one UTF-8 file per user, "Qelt.log" in the per-user data folder. Code
// anywhere begins a line at its own source location and appends items to it:
//
//   LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::Application::LoadStyle")) << "start";
//
// Every write goes to the file at once and is flushed. While the file cannot be opened,
// everything is kept in a memory buffer (at most kBufferLimit bytes) and written out, in order,
// as soon as it opens.
#include <QObject>
#include <QString>
#include <QTime>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <type_traits>

namespace Velmora::Mosk {
class Error;
}
namespace Velmora::Fenn {
class Error;
}
namespace Velmora::Tolk {
class Error;
}

namespace Velmora::Kax {

class Error;

// The text of one log item.
class LogItem {
 public:
  LogItem(const char* text);  // 8-bit text (UTF-8 when valid, else one character per byte)
  LogItem(const QString& text);
  LogItem(std::uint32_t value);
  LogItem(std::uint64_t value);
  LogItem(double value);             // the %g style: up to six significant digits, never the locale's
  LogItem(const Kax::Error& error);  // the one-line forms of errors
  LogItem(const Tolk::Error& error);
  LogItem(const Mosk::Error& error);
  LogItem(const Fenn::Error& error);
  // Other integers go through the unsigned forms: a 32-bit -1 is written 4294967295.
  template <std::integral T>
  requires(!std::same_as<T, std::uint32_t> && !std::same_as<T, std::uint64_t>) LogItem(T value)
      : LogItem(sizeof(T) <= 4 ? LogItem(static_cast<std::uint32_t>(value))
                               : LogItem(static_cast<std::uint64_t>(value))) {}

  const QString& Text() const { return text_; }

 private:
  QString text_;
};

class MessagesLogger : public QObject {
  Q_OBJECT

 public:
  // The memory buffer's cap; what comes beyond it is counted, not kept.
  static constexpr std::size_t kBufferLimit = 1024 * 1024;
  // A log file larger than this is deleted when the log starts.
  static constexpr std::uint64_t kFileSizeLimit = 9'999'999;

  MessagesLogger();
  ~MessagesLogger() override;
  MessagesLogger(const MessagesLogger&) = delete;
  MessagesLogger& operator=(const MessagesLogger&) = delete;

  // The process-wide log, made on first use and closed at process exit.
  static MessagesLogger& Instance();

  // The log file's path: the per-user data folder and "Qelt.log".
  static QString GetLogFilePath();

  // Opens the log file for appending (deleting it first when above kFileSizeLimit). With
  // `captureStandardOutput` (main asks for it) the process's standard output is pointed at the
  // file too, from then on; test programs keep their output. Every later write while the file
  // is not open tries again, with the same wish.
  void Start(bool captureStandardOutput = false);

  // Writes the start of a line (line break, time stamp, tab, location) and returns the location.
  QString BeginLine(const char* sourceFile, int line, const char* function);
  // Writes one space and the item's text.
  void Append(const QString& itemText);

  // Bytes held in the memory buffer (while the file is not open).
  std::size_t GetBufferSize() const;

 private:
  void StartLocked();
  // The open file, trying to open it first when it is not. Called with the mutex held.
  std::FILE* GetFile();
  void AppendToBuffer(const QString& text, bool lineBreakFirst);
  void WriteLocked(const QString& text, bool lineBreakFirst);
  static QString HeaderText();

  bool headerBuffered_ = false;
  bool captureStandardOutput_ = false;
  std::FILE* file_ = nullptr;
  mutable std::mutex mutex_;
  QByteArray buffer_;
  std::uint64_t lostBytes_ = 0;
};

// "x.cpp 12 B::C::D:" for line 12 of "a/b/x.cpp" in A::B::C::D: the file's name, the line and
// the last three parts of the function's qualified name.
QString MakeLogLocation(const char* sourceFile, int line, const char* function);
// "9:5:3:7" for 09:05:03.007.
QString MakeLogTimeStamp(const QTime& time);

// Begins a line of the process-wide log and returns its location.
QString BeginLogLine(const char* sourceFile, int line, const char* function);

// Appends items to the line begun with `location`.
class LogLine {
 public:
  explicit LogLine(QString location, MessagesLogger& logger = MessagesLogger::Instance())
      : location_(std::move(location)), logger_(&logger) {}

  LogLine& operator<<(const LogItem& item) {
    logger_->Append(item.Text());
    return *this;
  }

  const QString& Location() const { return location_; }

 private:
  QString location_;
  MessagesLogger* logger_;
};

}  // namespace Velmora::Kax
