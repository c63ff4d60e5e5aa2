#include "Kax/Options/optionsfrontend.h"

namespace Velmora::Kax {

OptionsFrontend& OptionsFrontend::Instance() {
  static OptionsFrontend options;
  return options;
}

QPageSize OptionsFrontend::GetPrintPaperSize() const {
  std::lock_guard lock(mutex_);
  return paperSize_;
}

void OptionsFrontend::SetPrintPaperSize(const QPageSize& size) {
  std::lock_guard lock(mutex_);
  paperSize_ = size;
}

QPageLayout::Orientation OptionsFrontend::GetPrintPageOrientation() const {
  std::lock_guard lock(mutex_);
  return orientation_;
}

void OptionsFrontend::SetPrintPageOrientation(QPageLayout::Orientation orientation) {
  std::lock_guard lock(mutex_);
  orientation_ = orientation;
}

QString OptionsFrontend::GetSearchText() const {
  std::lock_guard lock(mutex_);
  return searchText_;
}

void OptionsFrontend::SetSearchText(const QString& text) {
  std::lock_guard lock(mutex_);
  searchText_ = text;
}

bool OptionsFrontend::GetSearchWholeWords() const {
  std::lock_guard lock(mutex_);
  return wholeWords_;
}

void OptionsFrontend::SetSearchWholeWords(bool on) {
  std::lock_guard lock(mutex_);
  wholeWords_ = on;
}

bool OptionsFrontend::GetSearchCaseSensitive() const {
  std::lock_guard lock(mutex_);
  return caseSensitive_;
}

void OptionsFrontend::SetSearchCaseSensitive(bool on) {
  std::lock_guard lock(mutex_);
  caseSensitive_ = on;
}

}  // namespace Velmora::Kax
