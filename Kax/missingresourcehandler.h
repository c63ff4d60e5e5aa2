#pragma once
// Answers the libraries when a resource file is in none of their data folders. This platform
// reaches no server: a predefined CMap is supplied from the installed tree of the Debian
// package poppler-data (the tree the set-up copies data/CMaps from) into the per-user data
// folder; anything else is refused, and a CMap the package tree lacks is reported once per
// name and run so that the user can be told which package to install.
#include <QObject>
#include <QSet>
#include <QString>
#include <mutex>

#include "engine/base/startup.h"
#include "pdf/library/startup.h"

namespace Velmora::Kax {

class MissingResourceHandler : public QObject,
                               public Mosk::MissingResourceHandler,
                               public Tolk::MissingResourceHandler {
  Q_OBJECT

 public:
  explicit MissingResourceHandler(QObject* parent = nullptr);

  // The process's handler, made on first use; main hands it to both libraries.
  static MissingResourceHandler& Instance();

  // The PDF library asks while it holds its start-up lock: nothing here calls back into it.
  bool GetMissingResource(const Mosk::String& relativePath) override;
  bool GetMissingResource(const std::u16string& relativePath) override;

  // The installed CMap tree searched for a missing CMap ("/usr/share/poppler/cMap").
  void SetPackageCMapFolder(const QString& folder);
  QString GetPackageCMapFolder() const;

  // True for "CMaps/" followed by a name of letters, digits and "._+-", not starting with one
  // of ".+-", at most 127 bytes: the only requests answered.
  static bool IsCMapRequest(const QString& relativePath);

 signals:
  // The text of the log line for a CMap the package tree lacks; emitted once per name and
  // run, always from the event loop of the handler's thread.
  void ResourceMissing(QString message);

 private:
  bool Supply(const QString& relativePath);
  void ReportMissing(const QString& relativePath);

  // One request at a time across the process, for both libraries.
  std::mutex mutex_;
  QString cmapTree_;
  QSet<QString> reported_;
};

}  // namespace Velmora::Kax
