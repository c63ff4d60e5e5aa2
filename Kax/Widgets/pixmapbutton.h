#pragma once
// A push button drawn from pictures: a normal picture and its "_down", "_hover", "_disabled" and
// "_focus" variants, files of the same folder and suffix whose base names carry those endings.
// The picture drawn follows the button's state; its text, if any, stands right of the picture.
// ActionPixmapButton mirrors an action: its enabled, checkable and checked state, and clicking
// it triggers or toggles the action.
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include "Kax/ModeManager/modeobjectitem.h"

class QAction;

namespace Velmora::Kax {

class PixmapButton : public QPushButton, public ModeObjectItem {
  Q_OBJECT
  Q_PROPERTY(QPixmap m_normalPixmap READ GetNormalPixmap WRITE SetNormalPixmap)
  Q_PROPERTY(QPixmap m_downPixmap READ GetDownPixmap WRITE SetDownPixmap)
  Q_PROPERTY(QPixmap m_hoverPixmap READ GetHoverPixmap WRITE SetHoverPixmap)
  Q_PROPERTY(QPixmap m_disabledPixmap READ GetDisabledPixmap WRITE SetDisabledPixmap)
  Q_PROPERTY(QPixmap m_focusPixmap READ GetFocusPixmap WRITE SetFocusPixmap)
  Q_PROPERTY(QPixmap m_maskPixmap READ GetMaskPixmap WRITE SetMaskPixmap)

 public:
  // The first form never takes the keyboard focus.
  PixmapButton(const QString& imagePath, ModeManager* manager, QWidget* parent = nullptr);
  PixmapButton(const QString& imagePath, const QString& text, ModeManager* manager,
               QWidget* parent = nullptr);

  // Loads the normal picture (the file itself, else its "_normal" variant) and the other
  // variants; nothing for an empty path.
  void LoadPixmaps(const QString& imagePath);

  QPixmap GetNormalPixmap() const { return normalPixmap_; }
  void SetNormalPixmap(const QPixmap& pixmap) { normalPixmap_ = pixmap; }
  QPixmap GetDownPixmap() const { return downPixmap_; }
  void SetDownPixmap(const QPixmap& pixmap) { downPixmap_ = pixmap; }
  QPixmap GetHoverPixmap() const { return hoverPixmap_; }
  void SetHoverPixmap(const QPixmap& pixmap) { hoverPixmap_ = pixmap; }
  QPixmap GetDisabledPixmap() const { return disabledPixmap_; }
  void SetDisabledPixmap(const QPixmap& pixmap) { disabledPixmap_ = pixmap; }
  QPixmap GetFocusPixmap() const { return focusPixmap_; }
  void SetFocusPixmap(const QPixmap& pixmap) { focusPixmap_ = pixmap; }
  QPixmap GetMaskPixmap() const { return maskPixmap_; }
  // Also gives the button the picture's mask.
  void SetMaskPixmap(const QPixmap& pixmap);

  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Construct(const QString& imagePath);
  // The picture of the current state; the normal one when that state has none.
  const QPixmap& CurrentPixmap() const;

  QPixmap normalPixmap_;
  QPixmap downPixmap_;
  QPixmap hoverPixmap_;
  QPixmap disabledPixmap_;
  QPixmap focusPixmap_;
  QPixmap maskPixmap_;
  int textGap_ = 5;
  bool hovered_ = false;
  bool pressed_ = false;
  int textX_ = 0;
  int textY_ = 0;  // the text's base line
};

class ActionPixmapButton : public PixmapButton {
  Q_OBJECT

 public:
  ActionPixmapButton(QAction* action, const QString& imagePath, QWidget* parent = nullptr);
  ActionPixmapButton(QAction* action, const QString& imagePath, const QString& text,
                     QWidget* parent = nullptr);

  void SetAction(QAction* action);
  QAction* GetAction() const { return action_; }

 public slots:
  void OnActionChanged();

 private:
  QPointer<QAction> action_;
};

// Makes the button take the action's checkable and checked state, connects the two both ways
// (for a checkable action their checked states follow each other, otherwise a click triggers
// the action) and adds the action to the button's actions. Unbind undoes either form.
void BindButtonToAction(QAbstractButton* button, QAction* action);
void UnbindButtonFromAction(QAbstractButton* button, QAction* action);

}  // namespace Velmora::Kax
