#pragma once
// The rectangle item of a selection frame. Its local coordinates are those of the untransformed
// area of the tokens; its transformation (skew, then scale, then rotation, then translation)
// brings them into the page item's pixels, so the frame follows the tokens' own
// transformation. A drag changes only the gesture's deltas and with them the transformation;
// at its end one request carries the whole change in page units. A click (once the
// double-click interval has passed) moves to the next tool: scale, rotate, skew, scale.
#include <QGraphicsObject>
#include <QLineF>
#include <QPen>
#include <QTimer>
#include <QVector>

#include "Kax/Token_Editing/pdftoken.h"

namespace Velmora::Kax {

class BoundingBox;
class MainDocViewPageItem;
class PivotItem;

class BoundingBoxRect : public QGraphicsObject {
  Q_OBJECT

 public:
  // Edge bits of the hit test.
  enum : int { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

  BoundingBoxRect(PdfTokenPtr firstToken, BoundingBox* owner, QGraphicsItem* parent, int tool,
                  MainDocViewPageItem* pageItem);
  ~BoundingBoxRect() override;

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  void SetPivot(PivotItem* pivot) { pivot_ = pivot; }
  void AddToken(PdfTokenPtr token);
  void RemoveToken(PdfToken* token);
  const QVector<PdfTokenPtr>& GetTokens() const { return tokens_; }
  // Values 0 and 2 to 7 set the tool and its cursor; 1 and values above 7 are ignored.
  void SetTool(int tool);
  int GetTool() const { return tool_; }
  // Rebuilds a one-token frame from its token; a frame of several tokens keeps the shape the
  // last gesture gave it.
  void Refresh();
  // The edges near the local point, as bits.
  int HitTest(qreal x, qreal y) const;

  void CentrePivot();
  void UpdatePivotState();
  bool IsPivotCentred() const { return pivotCentred_; }
  QPointF PivotCentreInItem() const;
  QPointF PivotCentreInPageItem() const;
  QRectF GetRect() const { return rect_; }
  void SetViewScrolling(bool enabled);

 signals:
  void TranslateRequest(QVector<QRectF> areas, qreal dx, qreal dy);
  void RotateRequest(QVector<QRectF> areas, QPointF pivot, qreal angle);
  void ScaleRequest(QVector<QRectF> areas, QPointF pivot, qreal sx, qreal sy);
  void SkewRequest(QVector<QRectF> areas, QPointF pivot, qreal kx, qreal ky);

 public slots:
  void OnMouseClickTimerTimeout();

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void ResetDeltas();
  void ResetFromToken();
  void RecomputeForTokens();
  QTransform BuildTransform() const;
  void ApplyTransform();
  void TranslateBy(qreal dx, qreal dy);
  void RotateBy(qreal angle, QPointF pivot);
  void ScaleBy(qreal fx, qreal fy, QPointF pivot);
  void SkewBy(qreal sx, qreal sy, QPointF pivot);
  void KeepPoint(QPointF pivot, const QTransform& before);
  void OnMouseSingleClickOrDrag();
  // The frame's bounding rectangle on the page, in page units.
  QRectF PageArea() const;
  qreal BaseAngle() const;

  QRectF rect_;
  QVector<PdfTokenPtr> tokens_;
  MainDocViewPageItem* pageItem_;
  BoundingBox* owner_;
  PivotItem* pivot_ = nullptr;
  int tool_ = 0;
  qreal tolerance_ = 5;
  qreal tx_ = 0, ty_ = 0, rot_ = 0, sx_ = 1, sy_ = 1, kx_ = 0, ky_ = 0;
  qreal dtx_ = 0, dty_ = 0, drot_ = 0, dsx_ = 1, dsy_ = 1, dkx_ = 0, dky_ = 0;
  int hitFlags_ = 0;
  QPointF fixedPoint_;
  QLineF rotationReference_;
  QPointF pressPos_;
  QPointF releasePos_;
  QRectF pressArea_;
  QTimer clickTimer_;
  int clickState_ = 0;
  bool released_ = false;
  bool pivotCentred_ = true;
  QPen pen_;
};

}  // namespace Velmora::Kax
