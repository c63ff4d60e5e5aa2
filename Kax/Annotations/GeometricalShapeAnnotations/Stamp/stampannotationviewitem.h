#pragma once
// The scene item of a rubber stamp: a child image item draws the stamp as a rounded, tinted
// box with its text, turned and scaled by the appearance's matrix and fitted into the
// annotation's rectangle with the appearance box's proportions. In the edit state a drag
// moves the stamp and a corner drag resizes it, keeping those proportions; only the preview
// changes until the release reports the change.
#include <QGraphicsObject>
#include <QTransform>

#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"

namespace Velmora::Kax {

// The outline of the image box while it is dragged: a blue rectangle centred on its origin.
class StampImagePrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  explicit StampImagePrediction(QGraphicsItem* parent) : AnnotationViewPrediciton(parent) {}

  void SetRectSize(qreal width, qreal height) override;
  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  QRectF GetRect() const { return rect_; }

 public slots:
  // Takes the size of `rect`, centred on the origin.
  void SetBoundingRect(const QRectF& rect) override { SetRectSize(rect.width(), rect.height()); }

 private:
  QRectF rect_;
};

// The outline of the whole stamp while it is dragged: a dashed blue rectangle.
class StampAnnotationPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  explicit StampAnnotationPrediction(QGraphicsItem* parent) : AnnotationViewPrediciton(parent) {}

  void SetBoundingRect(const QRectF& rect) override;
  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  QRectF GetRect() const { return rect_; }

 private:
  QRectF rect_;
};

// The stamp's picture, centred on its origin; it takes no mouse buttons.
class StampImageViewItem : public QGraphicsObject {
  Q_OBJECT

 public:
  StampImageViewItem(int type, QGraphicsItem* parent);

  // Sizes the display rectangle and chooses the text, colour, slant and point size of the
  // stamp's code for it.
  void SetImageRect(qreal width, qreal height);
  void SetAppearanceRect(const QRectF& rect) { appearanceRect_ = rect; }
  QRectF GetDisplayRect() const { return displayRect_; }
  QRectF GetAppearanceRect() const { return appearanceRect_; }
  QString GetText() const { return text_; }
  QColor GetColor() const { return color_; }
  bool IsItalic() const { return italic_; }
  int GetPointSize() const { return pointSize_; }
  int GetStampType() const { return type_; }
  StampImagePrediction* GetPrediction() const { return preview_; }
  // Set while the stamp shows the file's own appearance: the item then draws nothing.
  void SetDrawnByFile(bool drawn) { drawnByFile_ = drawn; }

  // The display rectangle with a unit of room for the antialiased edge.
  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  // Keeps the position and takes `matrix` as rotation and scale.
  void SetRotationMatrix(QTransform matrix);

 private:
  QRectF displayRect_;
  QRectF appearanceRect_;
  QGraphicsItem* parent_;
  StampImagePrediction* preview_;
  QString text_;
  QColor color_;
  bool italic_ = false;
  int type_;
  int pointSize_ = 0;
  bool drawnByFile_ = false;
};

class StampAnnotationViewItem : public GeometricalShapeAnnotationViewItem {
  Q_OBJECT

 public:
  // The interaction modes; nothing enters the rotation mode.
  enum Mode : quint8 { ModeResize = 1, ModeRotate = 2 };

  StampAnnotationViewItem(StampAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  StampImageViewItem* GetImage() const { return image_; }
  // The corner bits (5, 6, 9, 10) at `point`, closer than twice the handle size.
  int HitTest(const QPointF& point);
  // The largest rectangle centred on the border rectangle's centre that the turned
  // appearance box's corners reach within it; the border rectangle while the image has no
  // transformation.
  QRectF FitImageRect() const;
  // Where the line from `line`'s start through its end, drawn as long as `rect`'s diagonal,
  // first crosses an edge of `rect` (top, right, bottom, left); else the last edge's crossing of
  // the unbounded lines, else (0, 0).
  static QPointF IntersectRayWithRect(QLineF line, const QRectF& rect);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;
  void SetBorderRect(QRectF pageRect) override;
  void SetOpacity(qreal opacity) override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::StampAnnotationViewItem* item,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogTextMarkupAnnotationProperties newProperties);
  void ItemRotated(Velmora::Kax::StampAnnotationViewItem* item, QTransform oldMatrix, QTransform newMatrix,
                   QRectF oldRect, QRectF newRect);

 protected:
  InDialogClosedShapeProperties ReadModelProperties() override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  // Moves the image's origin to the border rectangle's centre and fits it again.
  void PlaceImage();
  void ResizePreview(QGraphicsSceneMouseEvent* event);
  void ResetPreview();

  int grabFlags_ = 0;
  quint8 mode_ = ModeResize;
  // The rectangle the rotation handle and the selection border are drawn within: the border
  // rectangle.
  QRectF rotationFrame_;
  QRectF workRect_;
  QPointF pressPosition_;
  StampImageViewItem* image_ = nullptr;
  StampAnnotation* model_;
  StampAnnotationPrediction* preview_ = nullptr;
};

}  // namespace Velmora::Kax
