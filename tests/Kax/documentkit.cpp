/*
 * Pages are kept in the order they are added and found by position. The two engine-call forms
 * store their source line in a static before making the call, so a test can compare a reported
 * call site with it. The log watch writes a marker, then rereads the whole file to return what
 * follows it.
 */
#include "tests/Kax/documentkit.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Kax/messageslogger.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Kax::Testing {

const char* const KaxTestDocument::kQueryName = "Velmora::Kax::Testing::KaxTestDocument::QueryThrough";
const char* const KaxTestDocument::kConversionName = "Velmora::Kax::Testing::KaxTestDocument::ConvertThrough";
int KaxTestDocument::queryLine = 0;
int KaxTestDocument::conversionLine = 0;

IPage* KaxTestDocument::GetPage(quint32 pageNumber) {
  // Zero is ruled out before the subtraction, which would wrap in unsigned arithmetic. With three
  // pages, 3 gives index 2 and 4 gives null.
  return pageNumber >= 1 && pageNumber <= pages_.size() ? pages_[pageNumber - 1] : nullptr;
}

KaxTestPage* KaxTestDocument::AddPage(const QRectF& crop) {
  auto* page = new KaxTestPage(this, static_cast<quint32>(pages_.size() + 1), crop);
  pages_.push_back(page);
  return page;
}

bool KaxTestDocument::QueryThrough(const std::function<void()>& thrower, Kax::Error* err) {
  // The call below passes this stored value, not its own line number, so both stay equal.
  queryLine = __LINE__;
  return CallEngine(EngineCallSite{__FILE__, queryLine, kQueryName}, err, false, [&](Tolk::Document&) {
    thrower();
    return true;
  });
}

void KaxTestDocument::ConvertThrough(const std::function<void()>& thrower, Kax::Error* err) {
  conversionLine = __LINE__;
  CallConversion(EngineCallSite{__FILE__, conversionLine, kConversionName}, err,
                 [&](Tolk::Document&) { thrower(); });
}

void KaxUseScratchDataHome() {
  // The static initializer runs once, so later calls keep the same folder.
  static Velmora::Testing::ScratchFolder* home = [] {
    auto* folder = new Velmora::Testing::ScratchFolder;
    ::setenv("XDG_DATA_HOME", folder->Path().c_str(), 1);
    return folder;
  }();
  (void)home;
}

namespace {

std::string KaxKitReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened yields an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

KaxLogWatch::KaxLogWatch() {
  static std::atomic<int> counter{0};
  marker_ = "kax-log-watch-" + std::to_string(++counter);
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::Testing::KaxLogWatch")) << marker_.c_str();
  path_ = MessagesLogger::GetLogFilePath().toStdString();
  found_ = KaxKitReadFile(path_).find(marker_) != std::string::npos;
}

std::string KaxLogWatch::NewText() const {
  const std::string text = KaxKitReadFile(path_);
  const std::size_t at = text.find(marker_);
  // The result starts with the rest of the marker's own line.
  return at == std::string::npos ? std::string() : text.substr(at + marker_.size());
}

}  // namespace Velmora::Kax::Testing
