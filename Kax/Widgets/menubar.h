#pragma once
// The main window's menu bar: the actions of the action registry under File, Edit, Document,
// Annotations, View and Help with their texts, shortcuts and icons, the recent files and the OCR choice.
// The signal mapper turns the entries that carry a value (the OCR choices, the view modes,
// the recent files) into that value and hands it to the current document view.
#include <QHash>
#include <QList>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QSignalMapper>
#include <QString>

#include "Kax/Conversion/conversionselection.h"
#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/Widgets/documentswap.h"

class QActionGroup;
class QMenu;

namespace Velmora::Kax {

class Action;
class ModeManager;

// The page layout of a document view.
enum ViewMode : int {
  ViewModeSinglePage = 1,
  ViewModeSinglePageContinuous = 2,
  ViewModeTwoPages = 3,
  ViewModeTwoPagesContinuous = 4,
};

// A zoom carried by a menu entry; no entry carries one in this program.
enum Zoom : int {};

class MenuBarSignalMapper : public QSignalMapper, public DocumentSwap {
  Q_OBJECT

 public:
  explicit MenuBarSignalMapper(QObject* parent = nullptr);

  // A later value for the same sender replaces the earlier one.
  void SetMapping(QObject* sender, SelectionForcing forcing) { forcings_.insert(sender, forcing); }
  void SetMapping(QObject* sender, ViewMode mode) { viewModes_.insert(sender, mode); }
  void SetMapping(QObject* sender, Zoom zoom) { zooms_.insert(sender, zoom); }

  // Moves the view-mode and OCR connections from the previous view to the new one.
  void SwapDocument(MainDocView* previous, MainDocView* current) override;

 public slots:
  // Emits the value of each map that holds the sender: OCR choice, view mode, zoom.
  void Map();

 signals:
  void Mapped(Velmora::Kax::SelectionForcing forcing);
  void Mapped(Velmora::Kax::ViewMode mode);
  void Mapped(Velmora::Kax::Zoom zoom);
  // The string registered for the sender of map(): a recent file's path.
  void mapped(QString path);

 private:
  QHash<QObject*, SelectionForcing> forcings_;
  QHash<QObject*, ViewMode> viewModes_;
  QHash<QObject*, Zoom> zooms_;
  QList<QMetaObject::Connection> viewConnections_;
};

class MenuBar : public QMenuBar, public ModeObjectItem, public DocumentSwap {
  Q_OBJECT

 public:
  MenuBar(ModeManager* modeManager, QWidget* parent = nullptr);

  // Builds every menu.
  void SetupElements();
  MenuBarSignalMapper* GetSignalMapper() const { return mapper_; }
  QMenu* GetFileMenu() const { return fileMenu_; }

  void OnModeChanged(DocumentInteractionMode, DocumentInteractionSubMode) override {}
  void SwapDocument(MainDocView*, MainDocView*) override {}

 public slots:
  // Brings the recent-file entries of the File menu to the recent list, newest first.
  void RebuildRecentFiles();
  // Checks the entry of the view mode (1 to 4), with the menu bar's signals blocked.
  void OnCurrentTabChanged(int viewMode);

 private:
  // Shows `path` as recent-file entry `index` (0 to 3) and maps the entry to it.
  void SetRecentEntry(int index, const QString& path);

  QMenu* fileMenu_ = nullptr;
  QMenu* wordMenu_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QMenu* ocrMenu_ = nullptr;
  QMenu* documentMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* viewModeMenu_ = nullptr;
  QMenu* zoomMenu_ = nullptr;
  QMenu* rotateMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QActionGroup* ocrGroup_ = nullptr;
  QActionGroup* viewModeGroup_ = nullptr;
  QActionGroup* zoomGroup_ = nullptr;
  // Guarded: the registry deletes its actions when the window closes, which a message box
  // shown while a document opens lets happen before the opening asks for its recent entry.
  QPointer<Action> recentActions_[4];
  // The paths the recent-file entries open; their menu texts have every "&" doubled.
  QString recentPaths_[4];
  MenuBarSignalMapper* mapper_ = nullptr;
  QMenu* annotationsMenu_ = nullptr;
};

}  // namespace Velmora::Kax
