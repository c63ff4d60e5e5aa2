#pragma once
// The files the user opened most recently, newest first, at most four, no two equal (letter
// case counts). Read from the settings at start-up, handed back to them when the window closes.
#include <QObject>
#include <QStringList>

namespace Velmora::Kax {

class RecentFiles : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxCount = 4;

  // Made, empty, on first use.
  static RecentFiles& Instance();
  static void Destroy();

  // Takes the settings' list, less the entries whose file no longer exists.
  void Load();
  // Puts the path at the head: a path already listed moves there, a new one pushes the oldest
  // out of a full list.
  void Add(const QString& path);
  int Count() const { return static_cast<int>(paths_.size()); }
  QStringList GetList() const { return paths_; }
  // Hands the list to the settings.
  void Save() const;

 private:
  RecentFiles() = default;
  QStringList paths_;
};

}  // namespace Velmora::Kax
