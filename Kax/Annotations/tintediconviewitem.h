#pragma once
// The base of the scene items that show their annotation as an icon tinted with the
// annotation's colour: it draws the icon over the border rectangle at the item's opacity,
// tints it again when the colour changes, keeps the item upright when the page is shown turned
// and keeps the preview on the border rectangle. The type's item names the icon.
#include <QPixmap>
#include <QString>

#include "Kax/Annotations/annotationviewitem.h"

namespace Velmora::Kax {

class TintedIconViewItem : public AnnotationViewItem {
  Q_OBJECT

 public:
  // `smoothIcon` draws the icon with antialiasing.
  TintedIconViewItem(Annotation* annotation, MainDocViewPageItem* pageItem, QGraphicsItem* parent,
                     bool smoothIcon);

  qreal GetOpacity() const { return opacity_; }
  QPixmap GetIconImage() const { return iconImage_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void SetBorderRect(QRectF pageRect) override;
  void SetColor(QColor color) override;
  void SetOpacity(qreal opacity);
  void UpdateTotalRotation() override;

 protected:
  // The resource path of the icon the item shows now.
  virtual QString IconImagePath() const = 0;
  // Tints the icon of IconImagePath() with the item's colour; black without one.
  void RebuildIconImage();
  // For the type's constructor, once IconImagePath() names the model's icon: shows it at
  // `opacity`, turns the item upright and takes `prediction` as its hidden preview.
  void StartIcon(qreal opacity, AnnotationViewPrediciton* prediction);
  // Shows the model's `opacity` and `color` again after the options dialog's previews, with
  // the icon of IconImagePath().
  void ResetIcon(qreal opacity, const QColor& color);

  qreal opacity_ = 1;

 private:
  bool smoothIcon_;
  QPixmap iconImage_;
};

}  // namespace Velmora::Kax
