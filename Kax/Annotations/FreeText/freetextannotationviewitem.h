#pragma once
// The scene item of a free text annotation on its page item: it draws the callout line and its
// ending, owns the box's edit area and the drag preview, lets the user drag the whole
// annotation or the first two callout points, and opens the options dialog. It never writes
// the annotation: each finished gesture leaves as a request with the values before and after,
// in page space; the item follows the model's change signals.
#include <QColor>
#include <QMetaType>
#include <QPainterPath>
#include <QVector>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"

namespace Velmora::Kax {

class FreeTextAnnotationEditAreaItem;
class FreeTextAnnotationViewItemPrediction;

// The values the free text options dialog edits.
struct InDialogFreeTextAnnotationProperties {
  QColor lineColor;
  QColor textColor;
  QColor fillColor;
  DashPattern dashPattern;
  qreal opacity = 1;
  qreal lineWidth = 1;
  Annotations::LINE_ENDING_STYLE endingStyle = Annotations::LineEndingNone;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogFreeTextAnnotationProperties& other) const {
    return lineColor == other.lineColor && textColor == other.textColor && fillColor == other.fillColor &&
           dashPattern == other.dashPattern && opacity == other.opacity && lineWidth == other.lineWidth &&
           endingStyle == other.endingStyle && title == other.title && subject == other.subject;
  }
};

class FreeTextAnnotationViewItem : public MarkupAnnotationViewItem {
  Q_OBJECT

 public:
  // The side of the box the callout's end point sits on.
  enum AttachSide { AttachNone, AttachTop, AttachRight, AttachBottom, AttachLeft };

  FreeTextAnnotationViewItem(FreeTextAnnotation* annotation, MainDocViewPageItem* pageItem,
                             QGraphicsItem* parent);
  ~FreeTextAnnotationViewItem() override;

  FreeTextAnnotation* GetFreeTextAnnotation() const { return annotation_; }
  FreeTextAnnotationEditAreaItem* GetEditArea() const { return editArea_; }
  QVector<QPointF> GetCallout() const { return callout_; }
  QPainterPath GetEndingPath() const { return endingPath_; }
  qreal GetLineWidth() const { return lineWidth_; }
  QColor GetLineColor() const { return lineColor_; }
  QColor GetFillColor() const { return fillColor_; }
  QColor GetTextColor() const { return textColor_; }
  DashPattern GetDashPattern() const { return dashPattern_; }
  Annotations::LINE_ENDING_STYLE GetEndingStyle() const { return endingStyle_; }
  QRectF GetContentExtent() const { return contentExtent_; }
  // The 1-based callout point closer than 4 to `position`, or 0.
  int CalloutGripAt(const QPointF& position) const;
  // The side of `box` that the line from the callout's knee to the box's centre crosses.
  AttachSide SideCrossed(const QRectF& box) const;
  // `text` laid out in the box as the file lays out its text (LayOutFreeText with the model's
  // ReadTextLayout), in page space: the first line's position absolute, each further one the
  // offset from the line before.
  FreeTextLines LayOutText(const QString& text) const;
  // The ending shape the item draws at the start of its callout, in page coordinates; empty
  // without a callout or an ending.
  QPainterPath GetCalloutEndingPath() const;

  QPainterPath shape() const override { return shape_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 signals:
  void EditRectChanged(Velmora::Kax::FreeTextAnnotationViewItem* item, QRectF oldRect, QRectF oldBox,
                       QVector<QPointF> oldCallout, Velmora::Kax::FreeTextLines oldLines, QRectF newRect,
                       QRectF newBox, QVector<QPointF> newCallout, Velmora::Kax::FreeTextLines newLines);
  void CalloutPositionChanged(Velmora::Kax::FreeTextAnnotationViewItem* item, QRectF oldRect,
                              QVector<QPointF> oldCallout, QPainterPath oldEnding, QRectF newRect,
                              QVector<QPointF> newCallout, QPainterPath newEnding);
  void InDialogPropertiesChanged(Velmora::Kax::FreeTextAnnotationViewItem* item,
                                 Velmora::Kax::InDialogFreeTextAnnotationProperties oldProperties,
                                 QRectF oldRect, QPainterPath oldEnding,
                                 Velmora::Kax::InDialogFreeTextAnnotationProperties newProperties,
                                 QRectF newRect, QPainterPath newEnding);
  void ContentTextChanged(Velmora::Kax::FreeTextAnnotationViewItem* item, QString oldText,
                          Velmora::Kax::FreeTextLines oldLines, QString newText,
                          Velmora::Kax::FreeTextLines newLines);

 public slots:
  void ShowPropertiesDialog() override;
  void UpdateFocus(QFocusEvent* event);
  void ProcessEditRectPositionChange(QRectF box);
  void ProcessContentTextChanged(QString text);
  void SetEditAreaRect(QRectF box);
  void SetCalloutLine(QVector<QPointF> points);
  void SetLineEnding(QPainterPath path);
  void SetLineColor(QColor color);
  void SetInteriorColor(QColor color);
  void SetTextColor(QColor color);
  void SetLineDashPattern(Velmora::Kax::DashPattern pattern);
  void SetPenThickness(qreal width);
  void SetLineEndingStyle(Velmora::Kax::Annotations::LINE_ENDING_STYLE style);
  void SetItemSelected(QGraphicsSceneMouseEvent* event);
  void GetAppStreamData();
  void SetOpacity(qreal opacity) override;

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FreeTextAnnotationViewItemPrediction* Preview() const;
  QRectF ModelBox();
  QPainterPath EndingPathFor(const QVector<QPointF>& callout) const;
  // Paths between item coordinates and page space.
  QPainterPath ItemPathToPdf(const QPainterPath& path) const;
  QPainterPath ItemPathFromPdf(const QPainterPath& path) const;
  QRectF TotalExtent();
  void AdjustToExtent();
  void BuildShape();
  // The border rectangle moved edge by edge as the content extent moves to `extent`.
  QRectF BorderFollowing(const QRectF& extent) const;
  // The item back to the model's colours, opacity, width, dash and ending; through the slots
  // when `throughSlots`, else storing the width, dash and ending alone.
  void RestoreFromModel(bool throughSlots);

  QRectF contentExtent_;
  QPointF pressPosition_;
  FreeTextAnnotationEditAreaItem* editArea_ = nullptr;
  QVector<QPointF> callout_;
  QPainterPath endingPath_;
  AttachSide attachSide_ = AttachNone;
  qreal lineWidth_ = 1;
  QColor fillColor_;
  QColor textColor_;
  QColor lineColor_;
  Annotations::LINE_ENDING_STYLE endingStyle_ = Annotations::LineEndingNone;
  DashPattern dashPattern_;
  int calloutGrip_ = 0;
  QPainterPath shape_;
  FreeTextAnnotation* annotation_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogFreeTextAnnotationProperties)
