#include "Kax/maindocviewoverlay.h"

#include <QGridLayout>

namespace Velmora::Kax {

MainDocViewOverlay::MainDocViewOverlay(QWidget* parent) : QWidget(parent) {
  auto* layout = new QGridLayout(this);
  layout->setRowStretch(0, 1);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(2, 1);
  setObjectName(QStringLiteral("MainDocViewOverlay"));
}

void MainDocViewOverlay::ShowDialog(QWidget* dialog) {
  if (shown_ == dialog) return;
  if (shown_) {
    layout()->removeWidget(shown_);
    shown_->hide();
    shown_->deleteLater();
  }
  shown_ = dialog;
  if (dialog) {
    dialog->setParent(this);
    dialog->setWindowFlags(Qt::Widget);
    static_cast<QGridLayout*>(layout())->addWidget(dialog, 1, 1);
    dialog->show();
  }
}

}  // namespace Velmora::Kax
