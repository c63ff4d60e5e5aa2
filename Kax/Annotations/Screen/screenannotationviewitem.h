#pragma once
// The scene item of a screen annotation: draws the border with its own pen in the border's
// colour, width and dash, runs the annotation's action on a click through the view's action
// executer, and while it is editable and in its edit state shows eight handles and is moved or
// resized through a preview; then only a band around the border catches the mouse. A finished
// gesture is reported with ItemMoved or BoundingRectChanged, an accepted options dialog with
// InDialogPropertiesChanged. It never changes its model.
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPointer>

#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"
#include "Kax/Annotations/Screen/screenannotation.h"
#include "Kax/Annotations/annotationviewitem.h"

class QGraphicsSceneHoverEvent;

namespace Velmora::Kax {

class PDFAction;

// The values the screen's options dialog edits.
struct InDialogScreenAnnotationProperties {
  InDialogScreenAnnotationProperties() = default;
  // The dash pattern's phase is set to 0.
  InDialogScreenAnnotationProperties(const QColor& color, qreal borderWidth, const DashPattern& dashPattern)
      : color(color), borderWidth(borderWidth), dashPattern{dashPattern.dashes, 0} {}

  QColor color;
  // 0 means no border.
  qreal borderWidth = 0;
  DashPattern dashPattern;

  bool operator==(const InDialogScreenAnnotationProperties& other) const {
    return color == other.color && borderWidth == other.borderWidth && dashPattern == other.dashPattern;
  }
};

// The blue outline that follows a screen's move or resize.
class ScreenAnnotationPrediction : public RectShapePrediction {
  Q_OBJECT

 public:
  ScreenAnnotationPrediction(ScreenAnnotation* model, QGraphicsItem* parent);

  QRectF boundingRect() const override { return rect_; }

 private:
  ScreenAnnotation* model_;
};

class ScreenAnnotationViewItem : public AnnotationViewItem {
  Q_OBJECT

 public:
  ScreenAnnotationViewItem(ScreenAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  int GetPenThickness() const { return penThickness_; }
  QPen GetPen() const { return pen_; }
  DashPattern GetLineDashPattern() const { return dashPattern_; }
  int GetBorderStyle() const { return borderStyle_; }
  PDFAction* GetAction() const { return action_; }
  // The media name the action last asked to play, empty before.
  QString GetLastMediaName() const { return lastMediaName_; }

  // Not editable: runs the action through the view's executer. Editable: Clicked.
  void EmitClicked(QGraphicsSceneMouseEvent* event) override { MouseClickEvent(event); }
  // Runs the action through the view's executer.
  void Follow();
  QPainterPath shape() const override { return shape_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void MouseClickEvent(QGraphicsSceneMouseEvent* event);
  void ShowPropertiesDialog() override;
  void SetColor(QColor color) override;
  void SetPenThickness(qreal thickness);
  void SetLineDashPattern(Velmora::Kax::DashPattern pattern);
  void SetBorderRect(QRectF pageRect) override;
  void SetBorderStyle(Velmora::Kax::BORDER_LINE_STYLE style);
  // The rendition action has already handed its clip to the desktop's player; the name is
  // only kept.
  void PlayMedia(QString name);
  void UpdateShape();
  // The dialog's live width and dash reach the pen as well.
  void SetBorderLineWidth(qreal width) override;
  void SetBorderDashPattern(Velmora::Kax::DashPattern pattern) override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::ScreenAnnotationViewItem* item,
                                 Velmora::Kax::InDialogScreenAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogScreenAnnotationProperties newProperties);

 private:
  // The pen from the stored colour, width, dash pattern and style.
  void UpdatePen(qreal width);

  ScreenAnnotation* model_;
  int penThickness_ = 0;
  DashPattern dashPattern_;
  int borderStyle_ = BorderStyleSolid;
  int handleFlags_ = 0;
  QPointF pressPosition_;
  QPen pen_;
  QPainterPath shape_;
  QPointer<PDFAction> action_;
  ScreenAnnotationPrediction* preview_ = nullptr;
  QString lastMediaName_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogScreenAnnotationProperties)
