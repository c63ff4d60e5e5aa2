#pragma once
// What the line and polyline items and their previews share: the ending outlines at the ends
// of an open shape, the rectangle that holds them, their painting, and the exchange with the
// open-shape options dialog.
#include <QBrush>
#include <QColor>
#include <QDialog>
#include <QLineF>
#include <QMetaType>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeoptionsdialog.h"
#include "Kax/Annotations/annotation.h"

class QPainter;

namespace Velmora::Kax {

// The values the open-shape options dialog edits.
struct InDialogOpenShapeProperties {
  QColor lineColor;
  // The interior colour of closed endings.
  QColor fillColor;
  qreal lineWidth = 0;
  qreal opacity = 0;
  DashPattern dashPattern;
  int startEnding = Annotations::LineEndingNone;
  int endEnding = Annotations::LineEndingNone;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogOpenShapeProperties& other) const {
    return lineColor == other.lineColor && fillColor == other.fillColor && lineWidth == other.lineWidth &&
           opacity == other.opacity && dashPattern == other.dashPattern && startEnding == other.startEnding &&
           endEnding == other.endEnding && title == other.title && subject == other.subject;
  }
};

namespace OpenShapeEndings {

// The outline of one ending together with the style it was built for: an outline stays when
// its end is switched to none, and a circle's second entry is a size, not a point.
struct Outline {
  QPolygonF points;
  Annotations::LINE_ENDING_STYLE style = Annotations::LineEndingNone;
};

// The outline of the ending at line.p1(), the line running into the shape, at the size other
// readers draw it: six times the pen `width` (in page units, a pen of at least one unit) long,
// an arrow's sides thirty degrees off the line, times `unit`, the length of a page unit in the
// line's coordinates, so that the ending grows with the page as the line's pen does.
Outline Build(const QLineF& line, Annotations::LINE_ENDING_STYLE style, qreal width, qreal unit = 1);
// The length of a page unit in the coordinates of `item`'s page: 1 without a page.
qreal PageUnit(const AnnotationViewItem* item);
// The rectangle a circle outline is drawn in: its centre c less its size r, and 2r wide.
QRectF CircleRect(const Outline& outline);
// The bounding rectangle of `points` and both outlines, a circle by its rectangle.
QRectF BoundingRect(const QVector<QPointF>& points, const Outline& start, const Outline& end);
// Square, diamond and the two closed arrows.
bool IsClosed(Annotations::LINE_ENDING_STYLE style);
// The closed area of an outline of `style`; `previous` for a style without one.
QPainterPath FillPath(Annotations::LINE_ENDING_STYLE style, const Outline& outline,
                      const QPainterPath& previous);
// Draws the ending of `style` with the painter's pen; a closed shape or circle first fills
// `fill` with `brush` when `brush` is given.
void Paint(QPainter* painter, Annotations::LINE_ENDING_STYLE style, const Outline& outline,
           const QPainterPath& fill = QPainterPath(), const QBrush* brush = nullptr);

// Shows the model's width, dash pattern, opacity, colours, endings and rectangle on the item.
template <class Item, class Model>
void Restore(Item* item, Model* model) {
  Annotations::LINE_ENDING_STYLE start = Annotations::LineEndingNone, end = Annotations::LineEndingNone;
  model->GetLineEnding(start, end);
  item->SetPenThickness(model->GetLineWidth());
  item->SetLineDashPattern(model->GetLineDashPattern());
  item->SetOpacity(model->GetOpacity());
  item->SetColor(model->GetColor());
  item->SetFillColor(model->GetEndingFillColor());
  item->SetLineEndings(start, end);
  item->SetBorderRect(model->GetBoundingRect());
}

// Runs `dialog`, whose colour, opacity and texts the caller preset from the model, with the
// model's width and the item's endings and dash pattern; each change shows on the item at
// once. Afterwards the item shows the model again. When accepted, the item announces the
// model's values and rectangle, and the dialog's values with the item's shape rectangle under
// them (page space), through its InDialogPropertiesChanged.
template <class Item, class Model>
void RunDialog(Item* item, Model* model, OpenShapeOptionsDialog& dialog) {
  Annotations::LINE_ENDING_STYLE start = Annotations::LineEndingNone, end = Annotations::LineEndingNone;
  dialog.SetLineWidth(model->GetLineWidth());
  dialog.SetStartEnding(item->GetStartStyle());
  dialog.SetEndEnding(item->GetEndStyle());
  dialog.SetDashPattern(item->GetLineDashPattern());
  dialog.SetLineColor(model->GetColor());
  dialog.SetFillColor(model->GetEndingFillColor());
  dialog.SetOpacity(model->GetOpacity());
  QObject::connect(&dialog, &OpenShapeOptionsDialog::EndingChanged, item, &Item::SetLineEnding);
  QObject::connect(&dialog, &ShapeOptionsForm::ThicknessChanged, item, &Item::SetPenThickness);
  QObject::connect(&dialog, &ShapeOptionsForm::LineDashPatternChanged, item, &Item::SetLineDashPattern);
  QObject::connect(&dialog, &ShapeOptionsForm::LineColorChanged, item, &Item::SetColor);
  QObject::connect(&dialog, &ShapeOptionsForm::FillColorChanged, item, &Item::SetFillColor);
  QObject::connect(&dialog, &MarkupOptionsForm::OpacityChanged, item, &Item::SetOpacity);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  QRectF shape;
  if (accepted) shape = item->ComputeShapeRect();
  item->RestoreFromModel();
  if (!accepted) {
    item->update();
    return;
  }
  model->GetLineEnding(start, end);
  const InDialogOpenShapeProperties before{model->GetColor(),
                                           model->GetEndingFillColor(),
                                           model->GetLineWidth(),
                                           model->GetOpacity(),
                                           model->GetLineDashPattern(),
                                           start,
                                           end,
                                           model->GetTitle(),
                                           model->GetSubject()};
  const InDialogOpenShapeProperties after{
      dialog.GetLineColor(), dialog.GetFillColor(),   dialog.GetLineWidth(),
      dialog.GetOpacity(),   dialog.GetDashPattern(), dialog.GetStartEnding(),
      dialog.GetEndEnding(), dialog.GetTitle(),       dialog.GetSubject()};
  emit item->InDialogPropertiesChanged(item, before, model->GetBoundingRect(), after,
                                       item->MapRectToPdf(shape));
}

// What the line and polyline items do alike on their own members; both befriend it.
struct ItemSteps {
  // Takes the border rectangle (page space); the preview follows it, the shape rectangle, the
  // selection outline and the hit path are built again.
  template <class Item>
  static void SetBorderRect(Item* item, const QRectF& pageRect) {
    item->GeometricalShapeAnnotationViewItem::SetBorderRect(pageRect);
    item->preview_->SetBoundingRect(item->preview_->mapRectFromParent(item->GetBorderRect()));
    item->UpdateShapeRect();
    item->hitPath_ = item->BuildShapePath();
    item->update();
  }

  // The open-shape options dialog, its texts preset from the model (a date that cannot be
  // read is logged under `function`), run as RunDialog says.
  template <class Item, class Model>
  static void ShowPropertiesDialog(Item* item, Model* model, const char* function) {
    OpenShapeOptionsDialog dialog;
    item->PresetFromModel(dialog, function);
    RunDialog(item, model, dialog);
  }
};

}  // namespace OpenShapeEndings

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogOpenShapeProperties)
