/*
 * Builds the dock around an empty content widget.
 */
#include "Kax/cecpanel.h"

#include "Kax/mainwindow.h"

namespace Velmora::Kax {

CECPanel::CECPanel(ModeManager* manager, MainWindow* window) : DockWidget(manager, window) {
  setObjectName(QStringLiteral("CECPanel"));
  setWindowTitle(tr("Custom Excel Conversion"));
  setWidget(new QWidget(this));
  // Read once and not updated later; a null window counts as hidden.
  previewShownAtStart_ = window && window->IsCustomExcelPreviewDockVisible();
}

}  // namespace Velmora::Kax
