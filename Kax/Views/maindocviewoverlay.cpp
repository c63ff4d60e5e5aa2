#include "Kax/Views/maindocviewoverlay.h"

#include <QEvent>
#include <QPainter>

namespace Velmora::Kax {

MainDocViewOverlay::MainDocViewOverlay(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setObjectName(QStringLiteral("MainDocViewOverlay"));
}

MainDocViewOverlay::~MainDocViewOverlay() {
  // The dialog goes with the overlay's children, after the overlay has stopped being one.
  if (shown_) shown_->disconnect(this);
}

void MainDocViewOverlay::ShowDialog(QWidget* dialog) {
  if (shown_ == dialog) return;
  if (!dialog) {
    RemoveDialog();
    return;
  }
  if (shown_) {
    shown_->disconnect(this);
    shown_->hide();
    shown_->deleteLater();
  }
  shown_ = dialog;
  dialog->setParent(this);
  dialog->setWindowFlags(Qt::Widget);
  // Widgets that are no dialogs have no finished signal; they leave through ShowDialog.
  if (dialog->metaObject()->indexOfSignal("finished(int)") >= 0)
    connect(dialog, SIGNAL(finished(int)), this, SLOT(RemoveDialog()));
  // A dialog deleted by its owner leaves the overlay empty.
  connect(dialog, &QObject::destroyed, this, [this, dialog] {
    if (shown_.isNull() || shown_.data() == dialog) Forget();
  });
  dialog->adjustSize();
  dialog->show();
  CenterDialog();
  if (floating_) {
    setGeometry(parentWidget()->rect());
    show();
    raise();
  }
}

void MainDocViewOverlay::RemoveDialog() {
  QObject* from = sender();
  if (!shown_ || (from && from != shown_.data())) return;
  shown_->disconnect(this);
  shown_->deleteLater();
  Forget();
}

void MainDocViewOverlay::Forget() {
  shown_ = nullptr;
  // The placeholder of a tab is the tab's page and stays; over a view the overlay goes.
  if (floating_) hide();
}

void MainDocViewOverlay::SetFloating(bool floating) {
  floating_ = floating;
  if (!floating_ || !parentWidget()) return;
  parentWidget()->installEventFilter(this);
  if (!shown_) hide();
  setGeometry(parentWidget()->rect());
}

void MainDocViewOverlay::CenterDialog() {
  if (shown_) shown_->move((width() - shown_->width()) / 2, (height() - shown_->height()) / 2);
}

bool MainDocViewOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (floating_ && watched == parentWidget() && event->type() == QEvent::Resize)
    setFixedSize(parentWidget()->size());
  return QWidget::eventFilter(watched, event);
}

void MainDocViewOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::transparent);
}

void MainDocViewOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CenterDialog();
}

}  // namespace Velmora::Kax
