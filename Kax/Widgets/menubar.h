#pragma once
// The main window's menu bar: the actions of the action registry under File, Edit, View,
// Convert, Tools and Help, their texts and shortcuts, the recent files and the
// OCR choice. The signal mapper turns the recent-file entries and the OCR choices into values.
#include <QMenuBar>
#include <QObject>
#include <QString>

#include "Kax/documentswap.h"

class QMenu;

namespace Velmora::Kax {

class ModeManager;

// The OCR choice of the conversions, as the engine's OCR mode numbers it.
enum SelectionForcing : int {
  SelectionForcingDefault = 1,
  SelectionForcingPerformOCR = 2,
  SelectionForcingNoOCR = 3,
};

class MenuBarSignalMapper : public QObject, public DocumentSwap {
  Q_OBJECT

 public:
  explicit MenuBarSignalMapper(QObject* parent = nullptr) : QObject(parent) {}
  void SwapDocument(MainDocView*, MainDocView*) override {}

 signals:
  void Mapped(Velmora::Kax::SelectionForcing forcing);
  void mapped(QString path);
};

class MenuBar : public QMenuBar, public DocumentSwap {
  Q_OBJECT

 public:
  MenuBar(ModeManager* modeManager, QWidget* parent = nullptr);

  MenuBarSignalMapper* GetSignalMapper() const { return mapper_; }
  QMenu* GetRecentFilesMenu() const { return recentMenu_; }
  void SwapDocument(MainDocView*, MainDocView*) override {}

 public slots:
  // Lists the recent files again, newest first.
  void RebuildRecentFiles();

 private:
  MenuBarSignalMapper* mapper_;
  QMenu* recentMenu_ = nullptr;
};

}  // namespace Velmora::Kax
