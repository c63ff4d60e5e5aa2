/*
 * Draws a push button entirely from pictures and keeps a button and an action in step. The
 * constructors load the pictures, the mouse handlers record hover and press and request a repaint,
 * and painting picks the picture for that state. In ActionPixmapButton, SetAction swaps the
 * binding, and the action's changed signal then brings later changes of its enabled or checkable
 * state.
 */
#include "Kax/Widgets/pixmapbutton.h"

#include <QAction>
#include <QBitmap>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include "Kax/messageslogger.h"

namespace Velmora::Kax {

PixmapButton::PixmapButton(const QString& imagePath, ModeManager* manager, QWidget* parent)
    : QPushButton(parent), ModeObjectItem(manager) {
  Construct(imagePath);
  setFocusPolicy(Qt::NoFocus);
}

PixmapButton::PixmapButton(const QString& imagePath, const QString& text, ModeManager* manager,
                           QWidget* parent)
    : QPushButton(text, parent), ModeObjectItem(manager) {
  Construct(imagePath);
  // Placed once, from the normal picture Construct has just loaded: a picture 20 wide puts the
  // text at 25. With a height of 20 and an M of 10 the base line is 15, so capitals fill 5 to 15
  // and stand centred.
  textX_ = normalPixmap_.width() + textGap_;
  textY_ = (normalPixmap_.height() + QFontMetrics(font()).boundingRect(QLatin1Char('M')).height()) / 2;
}

void PixmapButton::Construct(const QString& imagePath) {
  setAttribute(Qt::WA_LayoutUsesWidgetRect);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  LoadPixmaps(imagePath);
}

void PixmapButton::LoadPixmaps(const QString& imagePath) {
  if (imagePath.isEmpty()) return;
  const QFileInfo info(imagePath);
  // Only the last suffix is split off: "a/ok.big.png" has the variant "a/ok.big_down.png".
  const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
  const QString suffix = QLatin1Char('.') + info.suffix();
  const auto variant = [&](const char* kind) { return stem + QLatin1String(kind) + suffix; };

  if (!normalPixmap_.load(imagePath)) {
    const QString normal = variant("_normal");
    if (!normalPixmap_.load(normal))
      LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::PixmapButton::LoadPixmaps"))
          << QStringLiteral("PixmapButton::LoadPixmaps Pixmap button has fail to find %1 or %2")
                 .arg(imagePath, normal);
  }
  // A missing variant leaves its picture null; the normal one is drawn instead.
  downPixmap_.load(variant("_down"));
  hoverPixmap_.load(variant("_hover"));
  disabledPixmap_.load(variant("_disabled"));
  focusPixmap_.load(variant("_focus"));
}

void PixmapButton::SetMaskPixmap(const QPixmap& pixmap) {
  maskPixmap_ = pixmap;
  setMask(pixmap.mask());
}

void PixmapButton::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
}

QSize PixmapButton::sizeHint() const {
  QSize size = normalPixmap_.size();
  if (!text().isEmpty()) size.rwidth() += QFontMetrics(font()).horizontalAdvance(text()) + textGap_;
  return size;
}

const QPixmap& PixmapButton::CurrentPixmap() const {
  const QPixmap* chosen = &normalPixmap_;
  // The order settles states that hold together: a checked button under the pointer shows the
  // hover picture, and pressing it brings the down one.
  if (!isEnabled())
    chosen = &disabledPixmap_;
  else if (hovered_ && !pressed_)
    chosen = &hoverPixmap_;
  else if (isChecked() || pressed_)
    chosen = &downPixmap_;
  else if (hasFocus())
    chosen = &focusPixmap_;
  return chosen->isNull() ? normalPixmap_ : *chosen;
}

void PixmapButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The base class does not paint, so no style frame appears. Without a normal picture no picture
  // is drawn, even if a variant was loaded.
  if (!normalPixmap_.isNull()) painter.drawPixmap(0, 0, CurrentPixmap());
  if (!text().isNull()) painter.drawText(textX_, textY_, text());
}

void PixmapButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  QPushButton::enterEvent(event);
  update();
}

void PixmapButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  QPushButton::leaveEvent(event);
  update();
}

void PixmapButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  QPushButton::mousePressEvent(event);
  update();
}

void PixmapButton::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the base class runs, because that call emits clicked and its handlers then find
  // the button drawn as released.
  pressed_ = false;
  QPushButton::mouseReleaseEvent(event);
  update();
}

void BindButtonToAction(QAbstractButton* button, QAction* action) {
  button->setCheckable(action->isCheckable());
  if (action->isCheckable()) {
    // Copied before the connections exist, so taking over the state does not toggle the action.
    // Later the two signals cannot loop, because setChecked emits nothing for an unchanged state.
    button->setChecked(action->isChecked());
    QObject::connect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
    QObject::connect(button, &QAbstractButton::toggled, action, &QAction::setChecked);
  } else {
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
  }
  button->addAction(action);
}

void UnbindButtonFromAction(QAbstractButton* button, QAction* action) {
  // Both forms are undone, since the action's checkable state may have changed after binding. A
  // disconnect that finds no connection has no effect.
  QObject::disconnect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
  QObject::disconnect(button, &QAbstractButton::toggled, action, &QAction::setChecked);
  QObject::disconnect(button, &QAbstractButton::clicked, action, &QAction::trigger);
  button->removeAction(action);
}

ActionPixmapButton::ActionPixmapButton(QAction* action, const QString& imagePath, QWidget* parent)
    : PixmapButton(imagePath, nullptr, parent) {
  SetAction(action);
}

ActionPixmapButton::ActionPixmapButton(QAction* action, const QString& imagePath, const QString& text,
                                       QWidget* parent)
    : PixmapButton(imagePath, text, nullptr, parent) {
  SetAction(action);
}

void ActionPixmapButton::SetAction(QAction* action) {
  if (action_) {
    UnbindButtonFromAction(this, action_);
    disconnect(action_, &QAction::changed, this, &ActionPixmapButton::OnActionChanged);
  }
  action_ = action;
  if (!action_) return;
  setEnabled(action_->isEnabled());
  connect(action_, &QAction::changed, this, &ActionPixmapButton::OnActionChanged);
  BindButtonToAction(this, action_);
}

void ActionPixmapButton::OnActionChanged() {
  if (!action_) return;
  if (action_->isEnabled() != isEnabled()) setEnabled(action_->isEnabled());
  // The button's own checkable flag tells which form was bound; when it differs from the action's,
  // the connections must be made again in the other form.
  if (action_->isCheckable() != isCheckable()) {
    UnbindButtonFromAction(this, action_);
    BindButtonToAction(this, action_);
  }
}

}  // namespace Velmora::Kax
