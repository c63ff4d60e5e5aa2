#pragma once
// The names of the steps a custom spreadsheet controller went through, which the tests read.
// The program records nothing: the log stays empty until `SetEnabled(true)` (the test program
// does so at start-up), and even then it keeps only the newest `kLimit` entries.
#include <QString>
#include <QStringList>
#include <atomic>

namespace Velmora::Kax {

class CECCallLog {
 public:
  static constexpr qsizetype kLimit = 4096;

  static void SetEnabled(bool enabled) { Enabled().store(enabled, std::memory_order_relaxed); }
  static bool IsEnabled() { return Enabled().load(std::memory_order_relaxed); }

  void append(const QString& name) {
    if (!IsEnabled()) return;
    // The oldest half goes at once, so that a long session trims rarely.
    if (entries_.size() >= kLimit) entries_.remove(0, kLimit / 2);
    entries_.append(name);
  }
  const QStringList& Entries() const { return entries_; }

 private:
  static std::atomic<bool>& Enabled() {
    static std::atomic<bool> enabled{false};
    return enabled;
  }

  QStringList entries_;
};

}  // namespace Velmora::Kax
