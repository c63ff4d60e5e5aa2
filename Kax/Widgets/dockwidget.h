#pragma once
// A mode-aware dock: its rule table can show or hide it per mode, and a current rule
// "visible" = "false" keeps it hidden whatever SetVisible asks.
#include <QDockWidget>

#include "Kax/ModeManager/modeobjectitem.h"

namespace Velmora::Kax {

class DockWidget : public QDockWidget, public ModeObjectItem {
  Q_OBJECT

 public:
  DockWidget(ModeManager* manager, QWidget* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;

 public slots:
  void SetVisible(bool visible);

 signals:
  void InteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                              Velmora::Kax::DocumentInteractionSubMode subMode);
  // Emitted before the dock closes.
  void DockAboutToClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace Velmora::Kax
