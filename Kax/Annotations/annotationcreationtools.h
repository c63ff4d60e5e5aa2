#pragma once
// The annotation editing tools that draw new annotations, one per kind: a click places a note,
// a drag spans a text box, a rectangle or an ellipse, a drag draws a line and a freehand drag
// an ink stroke. Each is a child of its page item, installed on the page item's annotation
// handler, which passes it the presses, moves and releases that fall beside the annotations.
// A blue outline follows the mouse; the release hands an AnnotationCreationData to the
// controller, which makes the annotation in one command, unless the gesture was too small. A
// press that ends the typing into a text box or a pop-up note makes nothing.
// Every point is kept inside the page item; sizes and distances are in page units.
#include <QGraphicsObject>
#include <QPointer>
#include <QVector>

#include "Kax/Annotations/annotationcreationdata.h"
#include "Kax/Annotations/annotationtool.h"

namespace Velmora::Kax {

class AnnotationController;
class MainDocViewPageItem;
class RectShapePrediction;

// The outline of a line or a stroke: a 1 pixel wide blue polyline in its parent's
// coordinates; a point is appended in constant time.
class AnnotationCreationStrokeOutline : public QGraphicsItem {
 public:
  explicit AnnotationCreationStrokeOutline(QGraphicsItem* parent);

  void SetPoints(const QVector<QPointF>& points);
  void Append(const QPointF& point);
  const QVector<QPointF>& GetPoints() const { return points_; }

  QRectF boundingRect() const override { return bounds_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QVector<QPointF> points_;
  QRectF bounds_;
};

class AnnotationCreationTool : public QGraphicsObject {
  Q_OBJECT

 public:
  // A child of `pageItem`, which deletes it with itself.
  AnnotationCreationTool(ANNOTATION_TOOL tool, AnnotationController* controller, MainDocViewPageItem* pageItem);
  ~AnnotationCreationTool() override;

  ANNOTATION_TOOL GetTool() const { return tool_; }
  // The outline's item while a gesture runs, hidden otherwise.
  QGraphicsItem* GetOutline() const { return outline_; }

  QRectF boundingRect() const override { return QRectF(); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

  // The tool item of `tool` for `pageItem`; null for a tool that draws nothing.
  static AnnotationCreationTool* Make(ANNOTATION_TOOL tool, AnnotationController* controller,
                                      MainDocViewPageItem* pageItem);

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

  // The gesture in page coordinates: the press, each move and the release.
  virtual void Begin(const QPointF& point) = 0;
  virtual void Extend(const QPointF& point) = 0;
  // Fills the geometry of `data`; false when the gesture makes nothing.
  virtual bool Finish(const QPointF& point, AnnotationCreationData* data) = 0;

  // The page's rectangle in page coordinates.
  QRectF PageRect() const;
  // `rect` moved (not resized) so that it lies inside the page as far as it fits.
  QRectF InsidePage(QRectF rect) const;
  // From page coordinates into the page item's (and the outlines').
  QPointF ToItem(const QPointF& point) const;
  QRectF ToItem(const QRectF& rect) const;
  // Takes `outline` as the gesture's outline item (a child of this tool).
  void SetOutline(QGraphicsItem* outline);

  MainDocViewPageItem* pageItem_;

 private:
  ANNOTATION_TOOL tool_;
  QPointer<AnnotationController> controller_;
  QGraphicsItem* outline_ = nullptr;
  bool pressed_ = false;
};

// Rectangle, ellipse and text box: the normalised drag, at least 5 units in each direction.
class CreateRectAnnotationTool : public AnnotationCreationTool {
  Q_OBJECT

 public:
  CreateRectAnnotationTool(ANNOTATION_TOOL tool, bool ellipse, AnnotationController* controller,
                           MainDocViewPageItem* pageItem);

 protected:
  void Begin(const QPointF& point) override;
  void Extend(const QPointF& point) override;
  bool Finish(const QPointF& point, AnnotationCreationData* data) override;
  // The rectangle of a drag smaller than the minimum in either direction; an invalid one
  // makes nothing.
  virtual QRectF SmallDragRect(const QRectF&) const { return QRectF(); }

 private:
  QRectF Spanned(const QPointF& point) const { return QRectF(start_, point).normalized(); }

  RectShapePrediction* preview_;
  QPointF start_;
};

class CreateSquareAnnotationTool : public CreateRectAnnotationTool {
  Q_OBJECT

 public:
  CreateSquareAnnotationTool(AnnotationController* controller, MainDocViewPageItem* pageItem)
      : CreateRectAnnotationTool(AnnotationToolRectangle, false, controller, pageItem) {}
};

class CreateCircleAnnotationTool : public CreateRectAnnotationTool {
  Q_OBJECT

 public:
  CreateCircleAnnotationTool(AnnotationController* controller, MainDocViewPageItem* pageItem)
      : CreateRectAnnotationTool(AnnotationToolEllipse, true, controller, pageItem) {}
};

// A click gives a box of 150 × 30 with its top-left at the click, moved inside the page.
class CreateFreeTextAnnotationTool : public CreateRectAnnotationTool {
  Q_OBJECT

 public:
  CreateFreeTextAnnotationTool(AnnotationController* controller, MainDocViewPageItem* pageItem)
      : CreateRectAnnotationTool(AnnotationToolTextBox, false, controller, pageItem) {}

 protected:
  QRectF SmallDragRect(const QRectF& dragged) const override;
};

// A click places a 20 × 20 note with its top-left at the click, moved inside the page, and
// its pop-up note of 180 × 120 beside it.
class CreateStickyNoteAnnotationTool : public AnnotationCreationTool {
  Q_OBJECT

 public:
  CreateStickyNoteAnnotationTool(AnnotationController* controller, MainDocViewPageItem* pageItem);

 protected:
  void Begin(const QPointF& point) override;
  void Extend(const QPointF&) override {}
  bool Finish(const QPointF& point, AnnotationCreationData* data) override;

 private:
  QRectF NoteRect(const QPointF& point) const;

  RectShapePrediction* preview_;
  QPointF start_;
};

// The base of the tools drawn under a polyline outline.
class CreateStrokeAnnotationTool : public AnnotationCreationTool {
  Q_OBJECT

 public:
  CreateStrokeAnnotationTool(ANNOTATION_TOOL tool, AnnotationController* controller, MainDocViewPageItem* pageItem);

 protected:
  AnnotationCreationStrokeOutline* preview_;
};

// From the press to the release, at least 5 units long.
class CreateLineAnnotationTool : public CreateStrokeAnnotationTool {
  Q_OBJECT

 public:
  CreateLineAnnotationTool(AnnotationController* controller, MainDocViewPageItem* pageItem)
      : CreateStrokeAnnotationTool(AnnotationToolLine, controller, pageItem) {}

 protected:
  void Begin(const QPointF& point) override;
  void Extend(const QPointF& point) override;
  bool Finish(const QPointF& point, AnnotationCreationData* data) override;

 private:
  QPointF start_;
};

// A point per move, skipping points closer than 1 unit to the last; at least two points.
class CreateInkAnnotationTool : public CreateStrokeAnnotationTool {
  Q_OBJECT

 public:
  CreateInkAnnotationTool(AnnotationController* controller, MainDocViewPageItem* pageItem)
      : CreateStrokeAnnotationTool(AnnotationToolPencil, controller, pageItem) {}

 protected:
  void Begin(const QPointF& point) override;
  void Extend(const QPointF& point) override;
  bool Finish(const QPointF& point, AnnotationCreationData* data) override;

 private:
  QVector<QPointF> points_;
};

}  // namespace Velmora::Kax
