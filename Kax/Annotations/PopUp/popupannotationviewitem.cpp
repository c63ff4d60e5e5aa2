/*
 * Draws a pop-up note and turns mouse drags into reports rather than moving the note itself. A
 * press fixes which edges are gripped, mouse moves shift or resize the blue outline, and the
 * release converts the outline to PDF coordinates and emits it. The constructor creates editor,
 * proxy and outline only when the controller finds the annotation owning the note; otherwise the
 * three pointers stay null, and code using them checks first. When the editor is accepted, the
 * differing texts of the editor and its reply widgets go out in one signal before the note hides.
 */
#include "Kax/Annotations/PopUp/popupannotationviewitem.h"

#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Kax/Annotations/PopUp/popupannotation.h"
#include "Kax/Annotations/annotationcontenteditorwidget.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Annotations/annotationthreadwalk.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// Narrower or lower than this, in preview units, a note cannot be made.
constexpr qreal kPopUpMinimumSize = 5;
// The band along the border that grips an edge, in device pixels.
constexpr qreal kPopUpGripPixels = 5;

// Each edge is one bit, so a corner is the sum of its two edges: top left is 4 + 1 = 5.
enum PopUpEdge : int { PopUpLeft = 1, PopUpRight = 2, PopUpTop = 4, PopUpBottom = 8 };

}  // namespace

PopUpAnnotationViewItemPrediction::PopUpAnnotationViewItemPrediction(PopUpAnnotation* annotation,
                                                                     QGraphicsItem* parent)
    : AnnotationViewPrediciton(parent), annotation_(annotation) {
  // The outline starts on the note's rectangle, converted from PDF to the item's coordinates and
  // then to its own. Under a parent of another type it starts empty.
  if (auto* item = dynamic_cast<PopUpAnnotationViewItem*>(parent))
    rect_ = mapRectFromParent(item->MapRectFromPdf(annotation_->GetBoundingRect()));
}

void PopUpAnnotationViewItemPrediction::SetRectSize(qreal width, qreal height) {
  // boundingRect() returns rect_, so the scene must be told before the size changes, or its index
  // keeps the old extent.
  prepareGeometryChange();
  rect_.setWidth(width);
  rect_.setHeight(height);
}

void PopUpAnnotationViewItemPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  // The pen is centred on the outline and reaches half a unit outside it, so the clip leaves one
  // unit around the rectangle.
  painter->setClipRect(rect_.adjusted(-1, -1, 1, 1));
  QPen pen(Qt::blue);
  pen.setWidthF(1);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_);
}

PopUpAnnotationViewItem::PopUpAnnotationViewItem(PopUpAnnotation* annotation, MainDocViewPageItem* pageItem,
                                                 QGraphicsItem* parent)
    : AnnotationViewItem(annotation, pageItem, parent), annotation_(annotation) {
  MainDocView* view = pageItem ? pageItem->GetMainDocView() : nullptr;
  AnnotationController* controller = view ? view->GetAnnotationController() : nullptr;
  // Each early return from here on leaves the note without editor, proxy and outline; it still
  // paints its white box and frame.
  if (!controller) return;
  // This model is new and belongs to the item. It supplies the key for the controller's lookup,
  // while the editor works on the annotation that is found.
  parentModel_ = annotation_->GetParentAnnotation();
  if (!parentModel_) return;
  bool owned = false;
  Annotation* found = controller->FindAnnotation(parentModel_->GetAnnotationInfo(), &owned);
  if (!found) return;
  // The controller says through `owned` whether the found model is the item's to delete. Otherwise
  // it is only borrowed, and the destructor must leave it alone.
  if (owned) foundModel_ = found;
  const QRectF border = GetBorderRect();
  editor_ = new AnnotationContentEditorWidget(int(std::floor(border.width())),
                                              int(std::floor(border.height())), found, nullptr);
  proxy_ = new QGraphicsProxyWidget(this);
  // The proxy takes ownership of the editor, so deleting the proxy deletes both.
  proxy_->setWidget(editor_);
  if (parentItem()) FollowParent();
  preview_ = new PopUpAnnotationViewItemPrediction(annotation_, this);
  // The outline stays hidden until a drag first moves it.
  preview_->SetVisible(false);
  SetPrediction(preview_);
  // Slots run in the order they are connected: the texts are saved before the note hides. The
  // Rejected pair below likewise reports the close first.
  connect(editor_, &AnnotationContentEditorWidget::Accepted, this, &PopUpAnnotationViewItem::SaveContentData);
  connect(editor_, &AnnotationContentEditorWidget::Accepted, this, &PopUpAnnotationViewItem::Hide);
  connect(editor_, &AnnotationContentEditorWidget::Rejected, this, &PopUpAnnotationViewItem::EmitClosePopUp);
  connect(editor_, &AnnotationContentEditorWidget::Rejected, this, &PopUpAnnotationViewItem::Hide);
  connect(editor_, qOverload<Annotation*>(&AnnotationContentEditorWidget::RequestAddReplay), this,
          &PopUpAnnotationViewItem::EmitAddReplay);
  connect(editor_, qOverload<AnnotationReplayWidget*>(&AnnotationContentEditorWidget::DeleteReplay), this,
          qOverload<AnnotationReplayWidget*>(&PopUpAnnotationViewItem::EmitDeleteReplay));
  connect(editor_,
          qOverload<AnnotationReplayWidget*, AnnotationReplayWidget*>(
              &AnnotationContentEditorWidget::DeleteReplay),
          this,
          qOverload<AnnotationReplayWidget*, AnnotationReplayWidget*>(
              &PopUpAnnotationViewItem::EmitDeleteReplay));
}

PopUpAnnotationViewItem::~PopUpAnnotationViewItem() {
  // The editor works on the models below: it goes first.
  delete proxy_;
  // A QPointer reads null once its object is gone, so a model already deleted elsewhere is not
  // deleted twice.
  delete foundModel_.data();
  delete parentModel_.data();
}

void PopUpAnnotationViewItem::FollowParent() {
  QGraphicsItem* parent = parentItem();
  if (!parent) return;
  parentScale_ = parent->scale();
  parentRotation_ = int(parent->rotation());
  // Dividing by the scale keeps the grip band at 5 device pixels: at scale 2 it is 2.5 item units,
  // at 0.5 it is 10. A scale of zero or less falls back to 5 units.
  gripMargin_ = parentScale_ > 0 ? kPopUpGripPixels / parentScale_ : kPopUpGripPixels;
}

QRectF PopUpAnnotationViewItem::boundingRect() const {
  const QRectF border = GetBorderRect();
  // The border grows by the grip margin on each side, so the item's area also covers a band just
  // outside the frame.
  return border.adjusted(-gripMargin_, -gripMargin_, gripMargin_, gripMargin_);
}

void PopUpAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (parentItem()) {
    const qreal before = gripMargin_;
    // The parent's scale and rotation can change between paints, so both are read again here; the
    // grip test and the cursor rely on them.
    FollowParent();
    if (gripMargin_ != before) prepareGeometryChange();
  }
  QPen pen(annotation_->GetColor());
  // A cosmetic pen keeps its width of 2 whatever the scale of the view.
  pen.setCosmetic(true);
  pen.setWidth(2);
  pen.setStyle(Qt::SolidLine);
  pen.setCapStyle(Qt::RoundCap);
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillRect(GetBorderRect(), Qt::white);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(GetBorderRect());
}

// Tests each side on its own, so a corner yields two flags. With a border from 0 to 100 and a
// margin of 5, x = 3 grips the left edge, x = 97 the right one and x = 50 neither. Points outside
// the border count for the nearest edge. In a note narrower than two margins, one point can grip
// both opposite edges.
int PopUpAnnotationViewItem::EdgesAt(const QPointF& point) const {
  const QRectF border = GetBorderRect();
  const qreal m = gripMargin_;
  int edges = 0;
  if (point.x() < border.x() + m) edges |= PopUpLeft;
  if (point.x() > border.x() + border.width() - m) edges |= PopUpRight;
  if (point.y() < border.y() + m) edges |= PopUpTop;
  if (point.y() > border.y() + border.height() - m) edges |= PopUpBottom;
  return edges;
}

Qt::CursorShape PopUpAnnotationViewItem::CursorAt(const QPointF& point) const {
  const int edges = EdgesAt(point);
  const unsigned angle = static_cast<unsigned>(parentRotation_);
  // Within 45 degrees of a quarter turn either way, the note's horizontal edges look vertical on
  // screen, so the resize cursors swap. At 90 degrees the top edge gets the horizontal arrow.
  const bool turned = (angle >= 45 && angle <= 134) || (angle >= 225 && angle <= 314);
  const bool left = edges & PopUpLeft, right = edges & PopUpRight, top = edges & PopUpTop,
             bottom = edges & PopUpBottom;
  // Corners come first, because a point in a corner also passes the single-edge tests below.
  if ((top && left) || (bottom && right)) return turned ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
  if ((top && right) || (bottom && left)) return turned ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  if (top || bottom) return turned ? Qt::SizeHorCursor : Qt::SizeVerCursor;
  if (left || right) return turned ? Qt::SizeVerCursor : Qt::SizeHorCursor;
  return Qt::ArrowCursor;
}

void PopUpAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  setCursor(CursorAt(event->pos()));
}

void PopUpAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The edges are fixed at the press and hold for the whole drag, even when the mouse leaves the
  // band it started in.
  gripEdges_ = EdgesAt(event->pos());
  pressPosition_ = event->pos();
  if (gripEdges_ == 0) setCursor(Qt::SizeAllCursor);
}

void PopUpAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // Only the left button held alone drags; with a second button down the outline stays where it
  // is.
  if (event->buttons() != Qt::LeftButton || !preview_) return;
  // The step since the last move event, not since the press: the preview adds up the steps.
  const QPointF delta = event->pos() - event->lastPos();
  if (gripEdges_ == 0) {
    MovePreview(delta);
  } else {
    ResizePreview(delta);
  }
  event->accept();
}

// Shifts the outline by one step and keeps it on the page by clamping the edge that leads in the
// direction of travel. With the page bottom at 800 and the outline's bottom at 790, a step of 20
// gives 800, so the shift is only 10.
void PopUpAnnotationViewItem::MovePreview(const QPointF& delta) {
  preview_->SetVisible(true);
  MainDocViewPageItem* page = GetPageItem();
  if (!page) return;
  const QRectF r = preview_->mapRectToItem(page, preview_->GetRect());
  const QRectF p = page->boundingRect();
  auto clamp = [](qreal value, qreal low, qreal high) { return std::max(low, std::min(value, high)); };
  if (delta.y() < 0) {
    const qreal top = clamp(r.y() + delta.y(), p.top(), p.bottom());
    // The `true` combines this shift with the transform already set; without it each step would
    // replace the earlier ones.
    preview_->setTransform(QTransform::fromTranslate(0, top - r.y()), true);
  } else {
    const qreal bottom = clamp(r.y() + r.height() + delta.y(), p.top(), p.bottom());
    preview_->setTransform(QTransform::fromTranslate(0, bottom - (r.y() + r.height())), true);
  }
  if (delta.x() < 0) {
    const qreal left = clamp(r.x() + delta.x(), p.left(), p.right());
    preview_->setTransform(QTransform::fromTranslate(left - r.x(), 0), true);
  } else {
    const qreal right = clamp(r.x() + r.width() + delta.x(), p.left(), p.right());
    preview_->setTransform(QTransform::fromTranslate(right - (r.x() + r.width()), 0), true);
  }
  preview_->update();
}

// Moves the gripped edges by one step while the opposite edges stay put. The limits are the page
// and a minimum size of 5 units; a corner drag runs one horizontal and one vertical branch.
void PopUpAnnotationViewItem::ResizePreview(const QPointF& delta) {
  MainDocViewPageItem* page = GetPageItem();
  // The page is mapped into the outline's coordinates, where its rectangle is measured. Shifting
  // the outline sideways in the left branch leaves the top and bottom limits valid for the
  // branches after it.
  const QRectF bounds = page ? preview_->mapRectFromItem(page, page->boundingRect()) : QRectF();
  if (gripEdges_ & PopUpRight) {
    preview_->SetVisible(true);
    const QRectF p = preview_->GetRect();
    if (delta.x() != 0) {
      // Without a page the limit equals the wanted position, so it has no effect.
      const qreal maximum = page ? bounds.right() : p.x() + p.width() + delta.x();
      const qreal right =
          std::max(p.x() + kPopUpMinimumSize, std::min(p.x() + p.width() + delta.x(), maximum));
      preview_->SetRectSize(right - p.x(), p.height());
      preview_->update();
    }
  }
  if (gripEdges_ & PopUpLeft) {
    preview_->SetVisible(true);
    const QRectF p = preview_->GetRect();
    if (delta.x() != 0) {
      const qreal maximum = p.x() + p.width() - kPopUpMinimumSize;
      const qreal minimum = page ? bounds.left() : p.x() + delta.x();
      const qreal left = std::max(minimum, std::min(p.x() + delta.x(), maximum));
      // The rectangle's own x never changes, so the left edge moves by shifting the outline and
      // shrinking its width equally. From x = 0 and width 100, a step of 10 shifts by 10 and
      // leaves width 90, with the right edge still at 100.
      preview_->setTransform(QTransform::fromTranslate(left - p.x(), 0), true);
      preview_->SetRectSize(p.x() + p.width() - left, p.height());
      preview_->update();
    }
  }
  if (gripEdges_ & PopUpTop) {
    preview_->SetVisible(true);
    const QRectF p = preview_->GetRect();
    if (delta.y() != 0) {
      const qreal maximum = p.y() + p.height() - kPopUpMinimumSize;
      const qreal minimum = page ? bounds.top() : p.y() + delta.y();
      const qreal top = std::max(minimum, std::min(p.y() + delta.y(), maximum));
      // The top edge works like the left one: the shift and the new height cancel out at the
      // bottom edge.
      preview_->setTransform(QTransform::fromTranslate(0, top - p.y()), true);
      preview_->SetRectSize(p.width(), p.y() + p.height() - top);
      preview_->update();
    }
  }
  if (gripEdges_ & PopUpBottom) {
    preview_->SetVisible(true);
    const QRectF p = preview_->GetRect();
    if (delta.y() != 0) {
      const qreal maximum = page ? bounds.bottom() : p.y() + p.height() + delta.y();
      const qreal bottom =
          std::max(p.y() + kPopUpMinimumSize, std::min(p.y() + p.height() + delta.y(), maximum));
      preview_->SetRectSize(p.width(), bottom - p.y());
      preview_->update();
    }
  }
}

void PopUpAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (!preview_) return;
  preview_->SetVisible(false);
  if (event->button() != Qt::LeftButton) return;
  // A release within one unit of the press is a click and reports nothing.
  if (QLineF(pressPosition_, event->pos()).length() <= 1.0) return;
  const QRectF border = GetBorderRect();
  // Read before the outline is handed the note's border again below, so that the report carries
  // the dragged rectangle.
  const QRectF shown = preview_->mapRectToItem(this, preview_->GetRect());
  preview_->SetBoundingRect(mapRectToItem(preview_, border));
  if (gripEdges_ == 0) {
    // The offset is the difference of two corners converted to PDF, so the page's scale and origin
    // are already accounted for.
    emit ItemMoved(this, MapPointToPdf(shown.topLeft()) - MapPointToPdf(border.topLeft()));
  } else {
    emit BoundingRectChanged(this, annotation_->GetBoundingRect(), MapRectToPdf(shown));
  }
}

void PopUpAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  // The base class goes first, because GetBorderRect() below must return the new border.
  AnnotationViewItem::SetBorderRect(pageRect);
  if (!proxy_ || !editor_ || !preview_) return;
  const QRectF border = GetBorderRect();
  preview_->SetBoundingRect(mapRectToItem(preview_, border));
  const QPointF corner = proxy_->mapFromItem(this, border.topLeft());
  // The shift is measured from where the proxy is now and added to its transform. If the corner
  // maps to (12, 7) and the proxy starts at (0, 0), it moves by (12, 7); a repeated call with the
  // same border then moves it by nothing.
  const QPointF shift = corner - proxy_->boundingRect().topLeft();
  proxy_->setTransform(QTransform::fromTranslate(shift.x(), shift.y()), true);
  // Equal minimum and maximum sizes pin the editor to the border, rounded down: 180.7 by 90.2
  // becomes 180 by 90.
  editor_->setMinimumSize(int(std::floor(border.width())), int(std::floor(border.height())));
  editor_->setMaximumSize(int(std::floor(border.width())), int(std::floor(border.height())));
}

void PopUpAnnotationViewItem::SetBorderRectSize(qreal width, qreal height) {
  prepareGeometryChange();
  AnnotationViewItem::SetBorderRectSize(width, height);
  if (editor_) editor_->resize(int(width), int(height));
}

void PopUpAnnotationViewItem::Hide() { setVisible(false); }

void PopUpAnnotationViewItem::Show() { setVisible(true); }

void PopUpAnnotationViewItem::Update(QRectF rect) { update(rect); }

void PopUpAnnotationViewItem::Update() { update(); }

// This and the relays below add the item to the editor's signals, so a receiver knows which note
// is meant.
void PopUpAnnotationViewItem::EmitClosePopUp() { emit ClosePopUp(this); }

void PopUpAnnotationViewItem::EmitAddReplay(Annotation* model) { emit RequestAddReplay(this, model); }

void PopUpAnnotationViewItem::EmitDeleteReplay(AnnotationReplayWidget* widget) {
  emit DeleteReplay(this, widget);
}

void PopUpAnnotationViewItem::EmitDeleteReplay(AnnotationReplayWidget* parent,
                                               AnnotationReplayWidget* child) {
  emit DeleteReplay(this, parent, child);
}

void PopUpAnnotationViewItem::SaveContentData() {
  if (!editor_ || !editor_->GetAnnotation()) return;
  // Maps each changed annotation to its stored text and the text the user left in the widget, in
  // that order.
  QMap<AnnotationInfo, QPair<QString, QString>> changes;
  Annotation* a = editor_->GetAnnotation();
  const QString stored = a->GetAnnotationContent();
  if (stored != editor_->GetContentText())
    changes.insert(a->GetAnnotationInfo(), {stored, editor_->GetContentText()});
  // The new text is already recorded, so the editor can return to the stored one; nothing is
  // written to the annotation here.
  editor_->SetContentText(stored);

  // Every reply widget below the editor, each annotation once, within the thread limits: the
  // changed texts are recorded first, then every widget shows its stored text again.
  struct PopUpLevel {
    AnnotationReplayWidget* widget;
    int depth;
  };
  std::vector<AnnotationReplayWidget*> reached;
  {
    AnnotationThreadWalk walk("Velmora::Kax::PopUpAnnotationViewItem::SaveContentData");
    // The owner is entered first at depth 0, ahead of its replies, which start at depth 1.
    walk.Enter(a, 0);
    std::vector<PopUpLevel> pending;
    const QVector<AnnotationReplayWidget*> top = editor_->GetReplayWidgets();
    // Pushed in reverse because the stack pops the last entry first: replies A and B are visited
    // as A, A's own replies, then B.
    for (auto it = top.rbegin(); it != top.rend(); ++it)
      if (*it) pending.push_back({*it, 1});
    while (!pending.empty()) {
      const PopUpLevel level = pending.back();
      pending.pop_back();
      // A refused widget is skipped together with the replies below it, since its children are
      // never pushed.
      if (!walk.Enter(level.widget->GetAnnotation(), level.depth)) continue;
      reached.push_back(level.widget);
      const QList<AnnotationReplayWidget*> children = level.widget->GetReplayWidgets();
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (*it) pending.push_back({*it, level.depth + 1});
    }
  }
  for (AnnotationReplayWidget* widget : reached) {
    MarkupAnnotation* reply = widget->GetAnnotation();
    const QString text = reply->GetAnnotationContent();
    if (text != widget->GetContentText())
      changes.insert(reply->GetAnnotationInfo(), {text, widget->GetContentText()});
  }
  for (AnnotationReplayWidget* widget : reached)
    widget->SetContentText(widget->GetAnnotation()->GetAnnotationContent());
  // Sent even when nothing changed, with an empty map.
  emit SaveContent(this, changes);
}

}  // namespace Velmora::Kax
