#pragma once
// The scene item base of every markup annotation type: the view item base plus the
// annotation's opacity, the reply request and the opening of the pop-up note. It also holds
// what the text-markup items (caret, highlight, squiggly, strike-out, underline) share: their
// hover and double-click handlers and the exchange with their options dialog, which previews
// every change on the item and reports an accepted dialog as a request with the old and the
// new values.
#include <QColor>
#include <QMetaType>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QVector>
#include <QString>

#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/markupannotation.h"

class QGraphicsSceneHoverEvent;

namespace Velmora::Kax {

class MarkupOptionsForm;

// The values a text-markup options dialog edits.
struct InDialogTextMarkupAnnotationProperties {
  QColor color;
  double opacity = 1;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogTextMarkupAnnotationProperties& other) const {
    return color == other.color && opacity == other.opacity && title == other.title &&
           subject == other.subject;
  }
};

class MarkupAnnotationViewItem : public AnnotationViewItem {
  Q_OBJECT

 public:
  MarkupAnnotationViewItem(MarkupAnnotation* annotation, MainDocViewPageItem* pageItem,
                           QGraphicsItem* parent);

  MarkupAnnotation* GetMarkupAnnotation() const { return markupAnnotation_; }
  qreal GetOpacity() const { return opacity_; }
  // The item colour with its alpha set to the opacity; the fully transparent colour stays as
  // it is.
  QColor GetDrawingColor() const;
  // The text-markup items' pen: the drawing colour, cosmetic, 1 pixel, solid, round caps.
  QPen GetTextMarkupPen() const;

 public slots:
  void OpenPopNote() override;
  // Stores the opacity and repaints the whole item.
  virtual void SetOpacity(qreal opacity);
  void Replay() override;
  bool ShowsTextTooltip() const override { return textMarkupHandlers_; }

 signals:
  void AddReplayRequested(Velmora::Kax::MarkupAnnotationViewItem* item);

 protected:
  // The text-markup items' handlers: hovering shows the tooltip when the annotation has a
  // text and Ctrl is not held, leaving removes it, a double click is reported.
  void InstallTextMarkupHandlers() { textMarkupHandlers_ = true; }
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

  // Presets the dialog's colour, opacity, title, subject and date from the model; a date
  // that cannot be read is logged under `function` and shown empty.
  void PresetFromModel(MarkupOptionsForm& dialog, const char* function);
  // Presets `dialog` from the model, previews its colour and opacity on the item while it
  // runs, then shows the model's colour and opacity again. True when it was accepted, with
  // the model's values in `before` and the dialog's in `after`.
  bool RunTextMarkupExchange(MarkupOptionsForm& dialog, InDialogTextMarkupAnnotationProperties* before,
                             InDialogTextMarkupAnnotationProperties* after, const char* function);
  // Takes the model's colour and opacity again and repaints.
  void RestoreFromModel();
  // Whether the item shows the model's own colour and opacity, not a dialog's preview: only
  // then does the file's appearance stand for what the item shows.
  bool ShowsModelLook() const { return GetColor() == modelColor_ && opacity_ == modelOpacity_; }
  // Reads the annotation's QuadPoints for GetMarkupQuads (once: the text keeps them).
  void TakeQuadPoints(TextMarkupAnnotation* annotation) { quadPoints_ = annotation->GetQuadPoints(); }
  // What a text-markup item draws over, in item coordinates: one polygon a quadrilateral,
  // its upper edge from the first point to the second, its lower one from the third to the
  // fourth. The border rectangle stands alone, corners in that order, when QuadPoints are
  // missing or hold a number that is not finite; `fromRect` then tells so.
  QVector<QPolygonF> GetMarkupQuads(bool* fromRect = nullptr) const;

 public:
  // The border rectangle's, and the quadrilaterals' wherever they leave it (a Rect that does
  // not hold the QuadPoints): a text markup is drawn over all of them.
  QRectF boundingRect() const override;

 private:
  MarkupAnnotation* markupAnnotation_;
  // QuadPoints in scene space, four points a quadrilateral.
  QVector<QPointF> quadPoints_;
  qreal opacity_ = 1;
  QColor modelColor_;
  qreal modelOpacity_ = 1;
  bool textMarkupHandlers_ = false;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogTextMarkupAnnotationProperties)
