#pragma once
// The preview panel, the left dock of the main window. It follows the current document view
// and keeps the size of its last resize, where the main window places the second hint bubble.
#include <QPointer>
#include <QSize>

#include "Kax/Widgets/dockwidget.h"
#include "Kax/documentswap.h"

namespace Velmora::Kax {

class PreviewPanelWidget : public DockWidget, public DocumentSwap {
  Q_OBJECT

 public:
  PreviewPanelWidget(ModeManager* manager, QWidget* parent = nullptr);

  void SwapDocument(MainDocView* previous, MainDocView* current) override;
  MainDocView* GetCurrentView() const { return currentView_; }
  // The size of the last resize event; invalid before the first.
  QSize GetLastSize() const { return lastSize_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<MainDocView> currentView_;
  QSize lastSize_;
};

}  // namespace Velmora::Kax
