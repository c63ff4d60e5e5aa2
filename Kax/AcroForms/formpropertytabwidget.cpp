#include "Kax/AcroForms/formpropertytabwidget.h"

namespace Velmora::Kax {

FormPropertyTabWidget::FormPropertyTabWidget(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, &FormPropertyTabWidget::UpdateGeometry);
}

QSize FormPropertyTabWidget::sizeHint() const {
  const QWidget* page = currentWidget();
  return page ? page->sizeHint() : QSize(-1, -1);
}

void FormPropertyTabWidget::UpdateGeometry() {
  QWidget* page = currentWidget();
  if (!page) return;
  page->adjustSize();
  setFixedSize(page->width(), page->height() + kTabBarHeight);
  updateGeometry();
}

}  // namespace Velmora::Kax
