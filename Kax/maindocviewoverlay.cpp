/*
 * Centres one widget in the middle cell of a three by three grid whose outer rows and columns
 * share the spare room. When floating, it also shows, hides and resizes itself along with that
 * widget and its parent.
 */
#include "Kax/maindocviewoverlay.h"

#include <QEvent>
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
  // Showing the same widget again must stop here, or it would be deleted as its own predecessor.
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
    if (floating_) {
      // A replaced widget is destroyed later, when shown_ already points to its successor; the
      // check then keeps the overlay visible.
      connect(dialog, &QObject::destroyed, this, [this, dialog] {
        if (shown_.isNull() || shown_.data() == dialog) {
          shown_ = nullptr;
          hide();
        }
      });
      FollowParent();
      show();
      raise();
    }
  } else if (floating_) {
    hide();
  }
}

void MainDocViewOverlay::SetFloating(bool floating) {
  floating_ = floating;
  if (!floating_ || !parentWidget()) return;
  parentWidget()->installEventFilter(this);
  if (!shown_) hide();
  FollowParent();
}

void MainDocViewOverlay::FollowParent() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
}

bool MainDocViewOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (floating_ && watched == parentWidget() && event->type() == QEvent::Resize) FollowParent();
  return QWidget::eventFilter(watched, event);
}

}  // namespace Velmora::Kax
