#include "Kax/AcroForms/formpropertytabwidget.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <algorithm>

namespace Velmora::Kax {

FormPropertyTabWidget::FormPropertyTabWidget(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, &FormPropertyTabWidget::UpdateGeometry);
}

QSize FormPropertyTabWidget::sizeHint() const {
  const QWidget* page = currentWidget();
  return page ? page->sizeHint() : QSize(-1, -1);
}

int FormPropertyTabWidget::TabBarRoom() const {
  // A user interface font taller than the usual one makes the bar taller than the room kept for
  // it, and the page would lose its last rows.
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
  return std::max(kTabBarHeight, option.rect.height() - contents.height());
}

void FormPropertyTabWidget::UpdateGeometry() {
  QWidget* page = currentWidget();
  if (!page) return;
  page->adjustSize();
  setFixedSize(page->width(), page->height() + TabBarRoom());
  updateGeometry();
}

}  // namespace Velmora::Kax
