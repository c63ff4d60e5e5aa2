/*
 * Applies the rules of a new mode to the dock and then announces the mode, so listeners find the
 * properties already set.
 */
#include "Kax/Widgets/dockwidget.h"

namespace Velmora::Kax {

DockWidget::DockWidget(ModeManager* manager, QWidget* parent) : QDockWidget(parent), ModeObjectItem(manager) {
  setAttribute(Qt::WA_LayoutUsesWidgetRect);
  setObjectName(QStringLiteral("DockWidget"));
}

void DockWidget::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
  emit InteractionModeChanged(mode, subMode);
}

void DockWidget::SetVisible(bool visible) {
  // A vetoed request still runs setVisible(false), so it hides a dock that is showing.
  setVisible(visible && !CurrentRuleSetsFalse(QStringLiteral("visible")));
}

void DockWidget::closeEvent(QCloseEvent* event) {
  emit DockAboutToClose();
  QDockWidget::closeEvent(event);
}

}  // namespace Velmora::Kax
