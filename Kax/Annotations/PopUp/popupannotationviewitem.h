#pragma once
// A pop-up note on its page: a white rectangle framed in the note's colour that embeds the
// content editor of the annotation owning the note, with its replies. Dragging the inside
// moves the note and dragging an edge or a corner resizes it; a blue outline follows the
// mouse and the release reports the move or the new rectangle. Accepting the editor reports
// every text the user changed in one SaveContent and puts the stored texts back.
//
// A note whose owner the view's annotation controller does not show gets no editor, and then
// ignores drags.
#include <QPointer>

#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/annotationviewprediciton.h"

class QGraphicsProxyWidget;

namespace Velmora::Kax {

class AnnotationContentEditorWidget;
class AnnotationReplayWidget;
class PopUpAnnotation;

class PopUpAnnotationViewItemPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  PopUpAnnotationViewItemPrediction(PopUpAnnotation* annotation, QGraphicsItem* parent);

  QRectF GetRect() const { return rect_; }
  void SetRectSize(qreal width, qreal height) override;
  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QRectF rect_;
  PopUpAnnotation* annotation_;
};

class PopUpAnnotationViewItem : public AnnotationViewItem {
  Q_OBJECT

 public:
  PopUpAnnotationViewItem(PopUpAnnotation* annotation, MainDocViewPageItem* pageItem, QGraphicsItem* parent);
  ~PopUpAnnotationViewItem() override;

  void SetBorderRectSize(qreal width, qreal height) override;
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  AnnotationContentEditorWidget* GetEditor() const { return editor_; }
  QGraphicsProxyWidget* GetProxy() const { return proxy_; }
  PopUpAnnotationViewItemPrediction* GetPopUpPrediction() const { return preview_; }
  qreal GetGripMargin() const { return gripMargin_; }
  // The edge flags of the last left press (1 left, 2 right, 4 top, 8 bottom; 0 inside).
  int GetGripEdges() const { return gripEdges_; }
  // The edges a press at `point` (item coordinates) would grip.
  int EdgesAt(const QPointF& point) const;
  // The cursor the hover shows at `point`.
  Qt::CursorShape CursorAt(const QPointF& point) const;

 public slots:
  void Hide();
  void Show();
  void Update(QRectF rect);
  void Update();
  void EmitClosePopUp();
  void EmitAddReplay(Velmora::Kax::Annotation* model);
  void EmitDeleteReplay(Velmora::Kax::AnnotationReplayWidget* widget);
  void EmitDeleteReplay(Velmora::Kax::AnnotationReplayWidget* parent,
                        Velmora::Kax::AnnotationReplayWidget* child);
  void SaveContentData();
  void SetBorderRect(QRectF pageRect) override;

 signals:
  void RequestAddReplay(Velmora::Kax::PopUpAnnotationViewItem* item, Velmora::Kax::Annotation* model);
  void ClosePopUp(Velmora::Kax::AnnotationViewItem* item);
  void DeleteReplay(Velmora::Kax::AnnotationViewItem* item, Velmora::Kax::AnnotationReplayWidget* widget);
  void DeleteReplay(Velmora::Kax::AnnotationViewItem* item, Velmora::Kax::AnnotationReplayWidget* parent,
                    Velmora::Kax::AnnotationReplayWidget* child);

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  // Reads the parent item's scale and turn again, and the grip margin that follows.
  void FollowParent();
  void MovePreview(const QPointF& delta);
  void ResizePreview(const QPointF& delta);

  qreal parentScale_ = 1;
  int gripEdges_ = 0;
  QPointF pressPosition_;
  int parentRotation_ = 0;
  qreal gripMargin_ = 5;
  QGraphicsProxyWidget* proxy_ = nullptr;
  AnnotationContentEditorWidget* editor_ = nullptr;
  PopUpAnnotation* annotation_;
  PopUpAnnotationViewItemPrediction* preview_ = nullptr;
  // Models this item made or was handed for its editor: they go with it.
  QPointer<Annotation> parentModel_;
  QPointer<Annotation> foundModel_;
};

}  // namespace Velmora::Kax
