#pragma once
// The right dock of the custom spreadsheet conversion: it is shown while a document is in
// that sub-mode. It reads, when built, whether the spreadsheet preview dock is shown.
#include "Kax/Widgets/dockwidget.h"

namespace Velmora::Kax {

class MainWindow;

class CECPanel : public DockWidget {
  Q_OBJECT

 public:
  CECPanel(ModeManager* manager, MainWindow* window);

  // What the main window said of the preview dock when the panel was built.
  bool GetPreviewShownAtStart() const { return previewShownAtStart_; }

 private:
  bool previewShownAtStart_ = false;
};

}  // namespace Velmora::Kax
