#pragma once
// What a creation tool hands the annotation controller when a gesture ends: the kind of the new
// annotation, where it goes on the page and how it looks. Every coordinate is in the models'
// page coordinates (page units, y growing downwards, as Annotation::GetBoundingRect gives them).
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationtool.h"

namespace Velmora::Kax {

struct AnnotationCreationData {
  ANNOTATION_TOOL tool = AnnotationToolRectangle;
  ANNOTATION_TYPE type = AnnotationSquare;
  // Rect of the new annotation.
  QRectF rect;
  // A line's start and end, or the points of a pencil stroke; empty for the other kinds.
  QVector<QPointF> points;
  // The border (C), its width (BS W) and, for a text box, the fill and the text's colour.
  QColor color;
  qreal lineWidth = 1;
  QColor fillColor;
  QColor textColor;
  qreal opacity = 1;
  // T: the login name.
  QString title;
  // A note's icon and its pop-up note's Rect.
  QString iconName;
  QRectF popUpRect;
};

// The look a new annotation of `tool` gets: its type, colours, width, opacity, title and icon;
// the geometry is left empty. A tool that draws nothing gives the type AnnotationBase.
AnnotationCreationData AnnotationCreationDefaults(ANNOTATION_TOOL tool);

// The rectangle of a line or stroke through `points`, grown by `width` on every side.
QRectF AnnotationCreationPointsRect(const QVector<QPointF>& points, qreal width);

// Writes `data` into `model`, a new annotation of data.type, in the order Rect, C, BS W, T, F
// and the opacity, then the line's L, the stroke's InkList, the note's Name and pop-up note, or
// the text box's default appearance and its appearance stream. Library errors are thrown.
void WriteAnnotationCreation(const AnnotationCreationData& data, Annotation* model);

}  // namespace Velmora::Kax
