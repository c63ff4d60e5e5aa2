#pragma once
// The process-wide application settings as the running program holds them: the print paper
// size and orientation, and the search text and flags. Held in memory for the run.
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <mutex>

namespace Velmora::Kax {

class OptionsFrontend {
 public:
  // The process's settings, made on first use.
  static OptionsFrontend& Instance();

  QPageSize GetPrintPaperSize() const;
  void SetPrintPaperSize(const QPageSize& size);
  QPageLayout::Orientation GetPrintPageOrientation() const;
  void SetPrintPageOrientation(QPageLayout::Orientation orientation);

  QString GetSearchText() const;
  void SetSearchText(const QString& text);
  bool GetSearchWholeWords() const;
  void SetSearchWholeWords(bool on);
  bool GetSearchCaseSensitive() const;
  void SetSearchCaseSensitive(bool on);

 private:
  OptionsFrontend() = default;

  mutable std::mutex mutex_;
  QPageSize paperSize_{QPageSize::A4};
  QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
  QString searchText_;
  bool wholeWords_ = false;
  bool caseSensitive_ = false;
};

}  // namespace Velmora::Kax
