#pragma once
// The scene item of a movie annotation: a translucent magenta box in a black frame, kept
// upright when the page is shown turned. A double click plays the movie: its bytes are
// exported on a worker behind a progress dialog with Cancel and, when they begin with a known
// audio or video container, handed to the desktop's player from the private temporary folder
// under that container's extension. Editable and in its edit state, the box is dragged by a
// blue outline preview that stays on the page; a finished drag is reported with ItemMoved.
#include <QPointF>
#include <QPointer>

#include "Kax/Annotations/Movie/movieannotation.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/iconannotationprediction.h"

namespace Velmora::Kax {

class ProgressDialog;

// The outline that follows the mouse while a movie box is dragged.
class MovieAnnotationPrediciton : public IconAnnotationPrediction {
  Q_OBJECT

 public:
  MovieAnnotationPrediciton(MovieAnnotation* model, QGraphicsItem* parent)
      : IconAnnotationPrediction(parent), model_(model) {}

 private:
  MovieAnnotation* model_;
};

class MovieAnnotationViewItem : public AnnotationViewItem {
  Q_OBJECT

 public:
  MovieAnnotationViewItem(MovieAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  // The export's progress dialog while it shows, else null.
  ProgressDialog* GetProgressDialog() const { return progress_; }
  // Plays the movie as a double click does.
  void PlayMovie();

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void SetBorderRect(QRectF pageRect) override;
  void UpdateTotalRotation() override;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  MovieAnnotation* model_;
  QPointF pressPosition_;
  QPointer<ProgressDialog> progress_;
};

}  // namespace Velmora::Kax
