/*
 * Turns items into text and appends them to the log file, or to a capped memory buffer while that
 * file cannot be opened. BeginLine and Append each take the mutex and go through WriteLocked,
 * which retries the opening whenever no file is open; the first success writes out the buffer
 * before anything newer. The lock covers one piece of text, not a whole line with its items. The
 * mutex is not recursive, so code that runs under it must not log.
 */
#include "Kax/messageslogger.h"

#include <unistd.h>

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/version.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "pdf/error.h"
#include "textlib/error.h"
#include "textlib/library.h"

namespace Velmora::Kax {

namespace fs = std::filesystem;

namespace {

QString LoggerDateAndTime() {
  return QDate::currentDate().toString(Qt::TextDate) + QStringLiteral(" at ") +
         QTime::currentTime().toString(Qt::TextDate);
}

// Flushing after each write hands the text to the system at once, so it is not left in the stdio
// buffer if the process ends abruptly.
void LoggerWriteFile(std::FILE* file, const QByteArray& bytes) {
  if (!bytes.isEmpty()) std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
  std::fflush(file);
}

}  // namespace

LogItem::LogItem(const char* text) : text_(EightBitToText(text)) {}
LogItem::LogItem(const QString& text) : text_(text) {}
LogItem::LogItem(std::uint32_t value) : text_(QString::number(value)) {}
LogItem::LogItem(std::uint64_t value) : text_(QString::number(value)) {}

LogItem::LogItem(double value) {
  char digits[64];
  // Six significant digits turn 1234567 into 1.23457e+06 and leave 0.1 as 0.1. Such results are
  // far shorter than 64 characters, and to_chars adds no terminating zero, so the length comes
  // from result.ptr.
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  text_ = QString::fromLatin1(digits, result.ptr - digits);
}

LogItem::LogItem(const Kax::Error& error) : text_(ErrorToText(error, true)) {}
LogItem::LogItem(const Tolk::Error& error) : text_(TolkErrorToText(error, true)) {}
LogItem::LogItem(const Mosk::Error& error) : text_(MoskErrorToText(error, true)) {}
LogItem::LogItem(const Fenn::Error& error) : text_(FennErrorToText(error, true)) {}

MessagesLogger::MessagesLogger() = default;

MessagesLogger::~MessagesLogger() {
  std::lock_guard lock(mutex_);
  // Without an open file there is nowhere to put the closing line, so none is written.
  if (!file_) return;
  const QString closing = QStringLiteral("\n") +
                          tr("======================================== Logging finished on ") +
                          LoggerDateAndTime() + QStringLiteral("\n");
  LoggerWriteFile(file_, closing.toUtf8());
  std::fclose(file_);
  file_ = nullptr;
}

MessagesLogger& MessagesLogger::Instance() {
  static MessagesLogger logger;
  return logger;
}

QString MessagesLogger::GetLogFilePath() { return GetUserDataDirPath(true) + QStringLiteral("Qelt.log"); }

void MessagesLogger::Start(bool captureStandardOutput) {
  std::lock_guard lock(mutex_);
  // The wish is only ever switched on: a later call without it does not withdraw it, and a delayed
  // opening still honours it.
  captureStandardOutput_ = captureStandardOutput_ || captureStandardOutput;
  if (!file_) StartLocked();
}

// Must be called with the mutex held and file_ null. It runs again on each write until the opening
// succeeds, so its steps have to bear repetition.
void MessagesLogger::StartLocked() {
  const fs::path path(GetLogFilePath().toStdString());
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    // A file of exactly 9,999,999 bytes is kept and one byte more removes it. If the size cannot
    // be read, the file is left alone and appended to.
    if (!ec && size > kFileSizeLimit) fs::remove(path, ec);
  }
  file_ = std::fopen(path.c_str(), "ae");
  if (file_) {
    if (captureStandardOutput_) {
      // Text already waiting in stdout is flushed first, so that it goes to the old destination
      // and not into the log.
      std::fflush(stdout);
      ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    if (!buffer_.isEmpty() || lostBytes_ != 0) {
      // The buffer begins with the header it was given when the first attempt failed.
      if (lostBytes_ != 0) {
        // Added straight to the buffer, past the limit check, because the note must appear even
        // when the buffer is full.
        buffer_ += QStringLiteral("\n%1 bytes of log were lost while the log file could not be opened")
                       .arg(lostBytes_)
                       .toUtf8();
      }
      LoggerWriteFile(file_, buffer_);
      buffer_ = QByteArray();
      lostBytes_ = 0;
    } else {
      LoggerWriteFile(file_, HeaderText().toUtf8());
    }
    return;
  }
  // Failed attempts repeat with each write, so this flag keeps the header from entering the buffer
  // more than once.
  if (!headerBuffered_) {
    AppendToBuffer(HeaderText(), false);
    headerBuffered_ = true;
  }
}

QString MessagesLogger::HeaderText() {
  QString header = QStringLiteral("\n") + tr("======================================== Logging started on ") +
                   LoggerDateAndTime();
  header += QStringLiteral("\n%1 %2 %3.%4.%5")
                .arg(QLatin1String(kOrganizationName), QLatin1String(kApplicationName))
                .arg(kVersionMajor)
                .arg(kVersionMinor)
                .arg(kVersionBuild);
  // Each library's banner exactly as the library gives it.
  header += QStringLiteral("\n") + EightBitToText(Tolk::GetVersionString());
  header += QStringLiteral("\n") + EightBitToText(Mosk::GetLibraryVersion());
  header += QStringLiteral("\n") + EightBitToText(Fenn::GetVersionString());
  return header;
}

std::FILE* MessagesLogger::GetFile() {
  if (!file_) StartLocked();
  return file_;
}

// The limit is inclusive. With 1,048,570 bytes held, a 10-byte text would reach 1,048,580, above
// 1,048,576, so lostBytes_ becomes 10; a following 2-byte item would fit but is counted too,
// giving 12.
void MessagesLogger::AppendToBuffer(const QString& text, bool lineBreakFirst) {
  const QByteArray bytes = (lineBreakFirst ? QStringLiteral("\n") + text : text).toUtf8();
  const auto size = static_cast<std::size_t>(bytes.size());
  // Once anything is lost, later text is counted too, so the buffer never holds a line whose
  // beginning was dropped.
  if (lostBytes_ != 0 || static_cast<std::size_t>(buffer_.size()) + size > kBufferLimit) {
    lostBytes_ += size;
    return;
  }
  buffer_ += bytes;
}

void MessagesLogger::WriteLocked(const QString& text, bool lineBreakFirst) {
  if (std::FILE* file = GetFile()) {
    LoggerWriteFile(file, (lineBreakFirst ? QStringLiteral("\n") + text : text).toUtf8());
  } else {
    AppendToBuffer(text, lineBreakFirst);
  }
}

QString MessagesLogger::BeginLine(const char* sourceFile, int line, const char* function) {
  const QString location = MakeLogLocation(sourceFile, line, function);
  const QString stamp = MakeLogTimeStamp(QTime::currentTime());
  // Location and time stamp are prepared before locking, which keeps the time other threads wait
  // short.
  std::lock_guard lock(mutex_);
  WriteLocked(stamp + QLatin1Char('\t') + location, true);
  return location;
}

void MessagesLogger::Append(const QString& itemText) {
  std::lock_guard lock(mutex_);
  WriteLocked(QLatin1Char(' ') + itemText, false);
}

std::size_t MessagesLogger::GetBufferSize() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(buffer_.size());
}

QString MakeLogLocation(const char* sourceFile, int line, const char* function) {
  QString file = EightBitToText(sourceFile);
  // Both separators are handled: in "C:\src/x.cpp" they are last found at 2 and 6, so the name
  // starts at 7. With neither, both searches give -1 and the whole text is kept.
  const qsizetype cut = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
  if (cut >= 0) file = file.mid(cut + 1);
  QStringList parts = EightBitToText(function).split(QStringLiteral("::"));
  if (parts.size() > 3) parts = parts.mid(parts.size() - 3);
  return file + QLatin1Char(' ') + QString::number(line) + QLatin1Char(' ') +
         parts.join(QStringLiteral("::")) + QLatin1Char(':');
}

// The numbers are not padded with zeros, so stamps do not sort correctly as text: "10:0:0:0" comes
// before "9:0:0:0".
QString MakeLogTimeStamp(const QTime& time) {
  return QStringLiteral("%1:%2:%3:%4")
      .arg(time.hour())
      .arg(time.minute())
      .arg(time.second())
      .arg(time.msec());
}

QString BeginLogLine(const char* sourceFile, int line, const char* function) {
  return MessagesLogger::Instance().BeginLine(sourceFile, line, function);
}

}  // namespace Velmora::Kax
