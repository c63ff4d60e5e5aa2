/*
 * Draws a movie annotation as a translucent box with a black frame, lets it be moved while it is
 * editable and in its edit state, and plays the movie on a double click. A drag moves only the
 * prediction; the release hides it and reports the move if the pointer went far enough. Playing
 * passes PlayEmbeddedMedia two callbacks: one exports the movie through the model, the other names
 * the container from the exported file's first bytes.
 */
#include "Kax/Annotations/Movie/movieannotationviewitem.h"

#include <QCoreApplication>
#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>

#include "Kax/Annotations/mediaplayback.h"
#include "Kax/Annotations/predictiongestures.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"

namespace Velmora::Kax {

namespace {

// A left release farther than this from its press (item units) is a move.
constexpr qreal kMovieMoveDistance = 1.0;
// The box's fill: magenta at this alpha.
constexpr int kMovieFillAlpha = 70;
// Enough of the file's beginning to tell its container.
constexpr qint64 kMovieSniffBytes = 512;

}  // namespace

MovieAnnotationViewItem::MovieAnnotationViewItem(MovieAnnotation* model, MainDocViewPageItem* pageItem,
                                                 QGraphicsItem* parent)
    : AnnotationViewItem(model, pageItem, parent), model_(model) {
  HidePopUpAndReplyEntries();
  // The generic options dialog would show nothing of the movie and apply nothing.
  HidePropertiesEntry();
  // The negated angle cancels the page's turn: on a page rotated by 90 the item is turned by -90.
  TurnAboutTopLeft(-GetPageRotation());
  auto* prediction = new MovieAnnotationPrediciton(model_, this);
  SetPrediction(prediction);
  prediction->SetVisible(false);
}

void MovieAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                    QWidget* widget) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  QColor fill(Qt::magenta);
  fill.setAlpha(kMovieFillAlpha);
  painter->fillRect(GetBorderRect(), fill);
  QPen frame(Qt::black, 2, Qt::SolidLine, Qt::RoundCap);
  // A cosmetic pen keeps the frame 2 pixels wide at any zoom.
  frame.setCosmetic(true);
  painter->setPen(frame);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(GetBorderRect());
  // The clip and pen are dropped here so that they do not reach the base's own painting.
  painter->restore();
  AnnotationViewItem::paint(painter, option, widget);
}

void MovieAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressPosition_ = event->pos();
  AnnotationViewItem::mousePressEvent(event);
}

void MovieAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  // The test is for the left button alone: a drag with a second button held is ignored too.
  if (!IsEditable() || !IsInEditState() || event->buttons() != Qt::LeftButton || !prediction) return;
  MovePredictionInPage(this, event, prediction->boundingRect());
  event->accept();
}

void MovieAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  // Hidden before the other tests, so a plain click or another button's release leaves no outline
  // behind.
  if (prediction) prediction->SetVisible(false);
  // From a press at (10, 10), a release at (11, 10) is exactly 1 away and still no move; one at
  // (13, 14) is 5 away and is.
  if (prediction && IsEditable() && IsInEditState() && event->button() == Qt::LeftButton &&
      QLineF(pressPosition_, event->pos()).length() > kMovieMoveDistance)
    EmitPredictionMove();
  AnnotationViewItem::mouseReleaseEvent(event);
}

void MovieAnnotationViewItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  PlayMovie();
}

void MovieAnnotationViewItem::PlayMovie() {
  MovieAnnotation* model = model_;
  MediaPlayback playback;
  playback.kind = QStringLiteral("mov");
  // Captures the model, not the item, so the model must live as long as this callback may run.
  playback.exportTo = [model](const QString& path, Error* error) { return model->Export(path, error); };
  playback.package = [](const QString& exported, QString* extension, QByteArray*) {
    QFile file(exported);
    if (!file.open(QIODevice::ReadOnly)) {
      *extension = QStringLiteral("bin");
      return false;
    }
    *extension = SniffMediaContainer(file.read(kMovieSniffBytes));
    // An empty result from the sniffing counts as failure.
    return !extension->isEmpty();
  };
  playback.unplayableText =
      QCoreApplication::translate("MovieAnnotationViewItem", "This movie cannot be played.");
  IPage* page = model->GetPage();
  PlayEmbeddedMedia(nullptr, page ? static_cast<QObject*>(page->GetDocument()) : nullptr, playback,
                    &progress_);
}

void MovieAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  // The base takes the new rectangle first, as the prediction is then synchronised with it.
  AnnotationViewItem::SetBorderRect(pageRect);
  SyncPredictionRect();
  update();
}

void MovieAnnotationViewItem::UpdateTotalRotation() { UpdateUprightRotation(); }

}  // namespace Velmora::Kax
