#pragma once
// A mode-aware label: its rule table can show, hide, enable or relabel it per mode.
#include <QLabel>

#include "Kax/ModeManager/modeobjectitem.h"

namespace Velmora::Kax {

class Label : public QLabel, public ModeObjectItem {
  Q_OBJECT

 public:
  Label(const QString& text, ModeManager* manager, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;

 signals:
  void InteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                              Velmora::Kax::DocumentInteractionSubMode subMode);
};

}  // namespace Velmora::Kax
