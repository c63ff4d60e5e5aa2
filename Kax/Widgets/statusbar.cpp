/*
 * Stretches one inner widget over a fixed-height status bar and stacks the added widgets in that
 * widget's vertical layout.
 */
#include "Kax/Widgets/statusbar.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace Velmora::Kax {

StatusBar::StatusBar(QWidget* parent)
    : QStatusBar(parent), inner_(new QWidget(this)), layout_(new QVBoxLayout(inner_)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  setFixedHeight(34);
  setSizeGripEnabled(false);
}

void StatusBar::AddWidget(QWidget* widget) { layout_->addWidget(widget); }

void StatusBar::paintEvent(QPaintEvent*) {
  // Shows only where the inner widgets leave the bar uncovered.
  QPainter painter(this);
  painter.fillRect(rect(), Qt::red);
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  // The inner widget is in no layout of the bar, so its size must be set by hand here.
  inner_->resize(event->size());
  QStatusBar::resizeEvent(event);
}

}  // namespace Velmora::Kax
