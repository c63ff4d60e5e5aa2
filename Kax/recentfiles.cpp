/*
 * Keeps the recent-file list in memory between Load and Save; Add alone writes nothing to the
 * settings. Load replaces the whole list, so paths added before it are lost.
 */
#include "Kax/recentfiles.h"

#include <QFileInfo>

#include "Kax/Options/optionsfrontend.h"

namespace Velmora::Kax {

namespace {
RecentFiles* recentFilesInstance = nullptr;
}  // namespace

RecentFiles& RecentFiles::Instance() {
  if (!recentFilesInstance) recentFilesInstance = new RecentFiles();
  return *recentFilesInstance;
}

void RecentFiles::Destroy() {
  delete recentFilesInstance;
  recentFilesInstance = nullptr;
}

void RecentFiles::Load() {
  paths_.clear();
  for (const QString& path : OptionsFrontend::Instance().GetRecentFileList()) {
    // Filtering comes before the trim, so missing files use up no places: six different entries
    // with two missing still give four.
    if (QFileInfo::exists(path) && !paths_.contains(path)) paths_.append(path);
  }
  while (paths_.size() > kMaxCount) paths_.removeLast();
}

void RecentFiles::Add(const QString& path) {
  const qsizetype at = paths_.indexOf(path);
  if (at == 0) return;
  // Taking the old entry out first keeps paths unique: adding C to A, B, C gives C, A, B.
  if (at > 0) paths_.removeAt(at);
  paths_.prepend(path);
  while (paths_.size() > kMaxCount) paths_.removeLast();
}

void RecentFiles::Save() const { OptionsFrontend::Instance().SetRecentFileList(paths_); }

}  // namespace Velmora::Kax
