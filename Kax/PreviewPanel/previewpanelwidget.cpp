#include "Kax/PreviewPanel/previewpanelwidget.h"

#include <QResizeEvent>

#include "Kax/maindocview.h"

namespace Velmora::Kax {

PreviewPanelWidget::PreviewPanelWidget(ModeManager* manager, QWidget* parent) : DockWidget(manager, parent) {
  setObjectName(QStringLiteral("PreviewPanelWidget"));
  setWindowTitle(tr("Preview"));
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setWidget(new QWidget(this));
  setMinimumWidth(120);
}

void PreviewPanelWidget::SwapDocument(MainDocView*, MainDocView* current) { currentView_ = current; }

void PreviewPanelWidget::resizeEvent(QResizeEvent* event) {
  lastSize_ = event->size();
  DockWidget::resizeEvent(event);
}

}  // namespace Velmora::Kax
