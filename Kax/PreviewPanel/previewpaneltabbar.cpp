/*
 * Keeps the bar 36 pixels wide and as tall as its parent whenever it is resized, and reports
 * presses that QTabBar itself would pass over.
 */
#include "Kax/PreviewPanel/previewpaneltabbar.h"

#include <QMouseEvent>
#include <QResizeEvent>

namespace Velmora::Kax {

PreviewPanelTabBar::PreviewPanelTabBar(QWidget* parent) : QTabBar(parent) { setShape(QTabBar::RoundedWest); }

QSize PreviewPanelTabBar::tabSizeHint(int) const { return QSize(36, 48); }

void PreviewPanelTabBar::resizeEvent(QResizeEvent* event) {
  QTabBar::resizeEvent(event);
  const int height = parentWidget() ? parentWidget()->height() : event->size().height();
  // The comparison ends the recursion: resize() sends another resize event, which then finds the
  // size right.
  if (event->size() != QSize(36, height)) resize(36, height);
}

void PreviewPanelTabBar::mousePressEvent(QMouseEvent* event) {
  const int index = tabAt(event->position().toPoint());
  if (count() == 0 || (index >= 0 && index == currentIndex())) {
    emit currentChanged(currentIndex());
    event->accept();
    return;
  }
  QTabBar::mousePressEvent(event);
}

}  // namespace Velmora::Kax
