#pragma once
// What the widgets hosted by the field items share.
#include <QAbstractScrollArea>
#include <QFont>
#include <QWidget>

namespace Velmora::Kax {

// A copy of the widget's font at `points` points.
inline void SetFieldWidgetPointSize(QWidget* widget, qreal points) {
  QFont copy = widget->font();
  copy.setPointSizeF(points);
  widget->setFont(copy);
}

// As small as the field may be, focused by a click or Tab, and without scroll bars at rest.
inline void PrepareFieldScrollWidget(QAbstractScrollArea* widget) {
  widget->setMinimumSize(1, 1);
  widget->setFocusPolicy(Qt::StrongFocus);
  widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

}  // namespace Velmora::Kax
