/*
 * Draws an ink annotation, finds which part of it the mouse is on, and turns drags and dialog
 * choices into change reports. Strokes come from the model in PDF space, are kept in item
 * coordinates in lines_, and are copied into the preview in the preview's own coordinates. A press
 * fixes the grabbed handles and the anchor, moves alter the preview, and the release maps the
 * result back, resets the preview and emits a signal. The model is not written here; its signals
 * bring new strokes and pen values back through the setters, which rebuild the outlines.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotationdialog.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// Half the width of the band around a stroke that takes the mouse.
constexpr qreal kInkBand = 3;
// How far the band runs past a stroke's ends.
constexpr qreal kInkExtension = 5;
// The preview keeps at least this many units in each direction.
constexpr qreal kInkMinimumSize = 5;

// The segment lengthened by kInkExtension at both ends.
QLineF InkExtended(const QLineF& segment) {
  // Needs two different points, since a segment of length 0 has no unit vector. (0,0)-(10,0)
  // becomes (-5,0)-(15,0).
  const QLineF unit = segment.unitVector();
  const QPointF step = (unit.p2() - unit.p1()) * kInkExtension;
  return QLineF(segment.p1() - step, segment.p2() + step);
}

// The segment's normal, kInkBand long: the left side lies in its direction.
QPointF InkOffset(const QLineF& segment) {
  // Qt's normal of (dx, dy) is (dy, -dx): a segment running right gives (0, -3), which is up on
  // screen, where y grows downwards.
  QLineF normal = segment.normalVector();
  normal.setLength(kInkBand);
  return normal.p2() - normal.p1();
}

// The stroke without repeated consecutive points, whose segments have no direction.
Line InkDistinctPoints(const Line& line) {
  // Each point is compared with the last one kept, so A, A, B, A gives A, B, A: a stroke may still
  // return to an earlier point.
  Line points;
  for (const QPointF& point : line)
    if (points.isEmpty() || points.last() != point) points.append(point);
  return points;
}

// The closed band around one stroke; empty for an empty stroke.
QPainterPath InkStrokeBand(const Line& line) {
  // Builds a left and a right side along the stroke, then joins them into one outline. For
  // (0,0)-(10,0) the left side runs from (-5,-3) to (15,-3) and the right side from (-5,3) to
  // (15,3).
  QPainterPath band;
  const Line p = InkDistinctPoints(line);
  if (p.isEmpty()) return band;
  // A dot has no direction to offset from, so it gets a 6 by 6 square centred on it.
  if (p.size() == 1) {
    band.addRect(QRectF(p[0] - QPointF(kInkBand, kInkBand), QSizeF(2 * kInkBand, 2 * kInkBand)));
    return band;
  }
  QVector<QPointF> left, right;
  const QLineF first = InkExtended(QLineF(p[0], p[1]));
  const QPointF firstOffset = InkOffset(first);
  left.append(first.p1() + firstOffset);
  right.append(first.p1() - firstOffset);
  for (qsizetype i = 1; i + 1 < p.size(); ++i) {
    const QLineF s1(p[i - 1], p[i]), s2(p[i], p[i + 1]);
    const QPointF o1 = InkOffset(s1), o2 = InkOffset(s2);
    // Offset lines of segments with the same direction are parallel and would never cross; both
    // share one offset, so the shifted point itself lies on the side.
    if (s1.angle() == s2.angle()) {
      left.append(p[i] + o1);
      right.append(p[i] - o1);
      continue;
    }
    // At a corner each side takes the crossing of its two shifted segments. For (0,0), (10,0),
    // (10,10) the offsets are (0,-3) and (3,0), which gives (13,-3) on the left and (7,3) on the
    // right. A crossing beyond the segments' ends counts too, as only NoIntersection is turned
    // down.
    const QLineF e1 = InkExtended(s1), e2 = InkExtended(s2);
    QPointF l, r;
    // A stroke that turns straight back has no crossing; its side points stay off the turn.
    if (e1.translated(o1).intersects(e2.translated(o2), &l) == QLineF::NoIntersection) l = p[i] + o1;
    if (e1.translated(-o1).intersects(e2.translated(-o2), &r) == QLineF::NoIntersection) r = p[i] - o1;
    left.append(l);
    right.append(r);
  }
  const QLineF last = InkExtended(QLineF(p[p.size() - 2], p.last()));
  const QPointF lastOffset = InkOffset(last);
  left.append(last.p2() + lastOffset);
  right.append(last.p2() - lastOffset);
  band.moveTo(left.first());
  for (qsizetype i = 1; i < left.size(); ++i) band.lineTo(left[i]);
  // The right side is walked backwards so that the outline runs round the stroke instead of
  // crossing from end to start.
  for (qsizetype i = right.size() - 1; i >= 0; --i) band.lineTo(right[i]);
  band.lineTo(left.first());
  band.closeSubpath();
  return band;
}


}  // namespace

// The cast finds the item only once the item's own constructor body is running, which is where the
// preview is created. Points pass from PDF space to the item's coordinates and then to the
// preview's.
InkAnnotationPrediction::InkAnnotationPrediction(InkAnnotation* model, QGraphicsItem* parent)
    : AnnotationViewPrediciton(parent), model_(model) {
  if (auto* item = dynamic_cast<InkAnnotationViewItem*>(parent)) {
    rect_ = mapRectFromParent(item->MapRectFromPdf(model_->GetBoundingRect()));
    for (const Line& line : model_->GetLines()) {
      Line mapped;
      for (const QPointF& point : item->MapPolygonFromPdf(line)) mapped.append(mapFromParent(point));
      lines_.append(mapped);
    }
  }
  dashPattern_ = model_->GetLineDashPattern();
  connect(model_, &InkAnnotation::LineDashPatternChanged, this, &InkAnnotationPrediction::SetDashPattern);
}

// The factors relate the new size to the current one, not to the size at the press, because the
// points already carry the earlier steps. Going from width 100 to 150 gives 1.5: with the anchor
// at x 0, a point at 40 moves to 60. The rectangle keeps its top left corner, so left and top
// drags call Translate first.
void InkAnnotationPrediction::SetRectSize(qreal width, qreal height) {
  scaleX_ = rect_.width() != 0 ? width / rect_.width() : 1;
  scaleY_ = rect_.height() != 0 ? height / rect_.height() : 1;
  prepareGeometryChange();
  rect_.setSize(QSizeF(width, height));
  for (Line& line : lines_)
    for (QPointF& point : line)
      point = anchor_ + QPointF((point.x() - anchor_.x()) * scaleX_, (point.y() - anchor_.y()) * scaleY_);
}

void InkAnnotationPrediction::SetBoundingRect(const QRectF& rect) {
  prepareGeometryChange();
  rect_ = rect;
}

// The transform carries the rectangle along, while subtracting the same step from the anchor and
// points cancels the move for them. With dx -10 the rectangle appears 10 further left and a point
// at local 50 becomes 60, the same place on the page.
void InkAnnotationPrediction::Translate(qreal dx, qreal dy) {
  setTransform(QTransform::fromTranslate(dx, dy), true);
  const QPointF step(dx, dy);
  anchor_ -= step;
  for (Line& line : lines_)
    for (QPointF& point : line) point -= step;
}

// A repaint is enough here, as the bounding rectangle depends on rect_ and not on the strokes.
void InkAnnotationPrediction::SetLines(const QVector<Line>& lines) {
  lines_ = lines;
  update();
}

void InkAnnotationPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  painter->drawRect(rect_);
  painter->setClipRect(rect_.adjusted(-1, -1, 1, 1));
  painter->setPen(QPen(QColor(Qt::blue), 1));
  for (const Line& line : lines_) painter->drawPolyline(line.constData(), int(line.size()));
  painter->restore();
}

InkAnnotationViewItem::InkAnnotationViewItem(InkAnnotation* model, MainDocViewPageItem* pageItem,
                                             QGraphicsItem* parent)
    : GeometricalShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  // A function-local static runs the registration once, however many items are built. Qt needs the
  // type registered to carry it in queued signals.
  static const bool registered = [] {
    qRegisterMetaType<InDialogInkAnnotationProperties>("InDialogInkAnnotationProperties");
    return true;
  }();
  (void)registered;
  for (const Line& line : model_->GetLines()) lines_.append(MapPolygonFromPdf(line));
  GeometricalShapeAnnotationViewItem::SetPenThickness(model_->GetLineWidth());
  GeometricalShapeAnnotationViewItem::SetLineDashPattern(model_->GetLineDashPattern());
  GeometricalShapeAnnotationViewItem::SetColor(model_->GetColor());
  GeometricalShapeAnnotationViewItem::SetOpacity(model_->GetOpacity());
  // Works from lines_, so it comes after the strokes are mapped. The preview follows, and the
  // model's signals are connected last, when preview_ exists for SetLines to use.
  UpdateShapePaths();
  preview_ = new InkAnnotationPrediction(model_, this);
  SetPrediction(preview_);
  preview_->SetVisible(false);
  connect(model_, &InkAnnotation::LinesPositionChanged, this, &InkAnnotationViewItem::SetLines);
  connect(model_, &Annotation::AnnotationColorChanged, this, &InkAnnotationViewItem::SetColor);
  connect(model_, &InkAnnotation::LineWidthChanged, this, &InkAnnotationViewItem::SetPenThickness);
  connect(model_, &InkAnnotation::LineDashPatternChanged, this, &InkAnnotationViewItem::SetLineDashPattern);
  // New strokes or a new pen take the place of the file's appearance; a move keeps it.
  connect(model_, &InkAnnotation::LineWidthChanged, this, [this] { ForgetFileAppearance(); });
  connect(model_, &InkAnnotation::LineDashPatternChanged, this, [this] { ForgetFileAppearance(); });
  connect(model_, &InkAnnotation::LinesPositionChanged, this, [this] { ForgetFileAppearance(); });
}

void InkAnnotationViewItem::UpdateShapePaths() {
  // Called before strokeOutline_ changes because boundingRect() includes that path, and the scene
  // must learn of the change while the old bounds still hold.
  prepareGeometryChange();
  strokeOutline_ = QPainterPath();
  for (const Line& line : lines_) strokeOutline_.addPath(InkStrokeBand(line));
  const qreal s = GetHandleSize();
  editOutline_ = QPainterPath();
  // The path's default odd-even fill makes the two rectangles a frame one handle size wide with an
  // empty middle. A stroke band inside that middle is filled again, so the mouse finds the frame
  // and the strokes but not the blank space between them.
  editOutline_.addRect(GetBorderRect().adjusted(-s, -s, s, s));
  editOutline_.addRect(GetBorderRect());
  editOutline_.addPath(strokeOutline_);
  prepareGeometryChange();
  currentShape_ = IsInEditState() ? editOutline_ : strokeOutline_;
}

void InkAnnotationViewItem::SetEditState(bool editState) {
  // Both outlines are kept ready by UpdateShapePaths, so changing state only swaps which one
  // shape() returns.
  prepareGeometryChange();
  currentShape_ = editState ? editOutline_ : strokeOutline_;
  GeometricalShapeAnnotationViewItem::SetEditState(editState);
}

int InkAnnotationViewItem::HitTest(const QPointF& point) {
  const QRectF r = GetBorderRect();
  const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
  const struct {
    QPointF handle;
    int bits;
    QPointF anchor;
  } handles[] = {
      {{x + w, y + h / 2}, HandleRight, {x, y + h / 2}},
      {{x, y + h / 2}, HandleLeft, {x + w, y + h / 2}},
      {{x + w / 2, y}, HandleTop, {x + w / 2, y + h}},
      {{x + w / 2, y + h}, HandleBottom, {x + w / 2, y}},
      {{x, y}, HandleLeft | HandleTop, {x + w, y + h}},
      {{x + w, y}, HandleRight | HandleTop, {x, y + h}},
      {{x, y + h}, HandleLeft | HandleBottom, {x + w, y}},
      {{x + w, y + h}, HandleRight | HandleBottom, {x, y}},
  };
  int bits = 0;
  // Handles in reach add their bits, so on a small rectangle several can answer at once. The
  // corners stand last in the table, so their anchor replaces that of a side handle hit as well.
  for (const auto& handle : handles) {
    if (QLineF(handle.handle, point).length() >= GetHandleSize()) continue;
    bits |= handle.bits;
    // Stored in the preview's coordinates, the ones SetRectSize scales in.
    preview_->SetAnchor(preview_->mapFromParent(handle.anchor));
  }
  return bits;
}

void InkAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  // Hovering moves the preview's anchor too, as HitTest sets it; a press in the edit state runs
  // the test again before a drag uses it.
  const int bits = HitTest(event->pos());
  setCursor(hasFocus() ? HandleCursor(bits, GetPageRotation()) : Qt::ArrowCursor);
}

void InkAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (IsInEditState() && event->button() == Qt::LeftButton) {
    // The bits hold for the whole gesture: the moves and the release read them without testing
    // again, so the grabbed handle does not change as the pointer crosses others. Zero means the
    // strokes are being moved.
    grabFlags_ = HitTest(event->pos());
    pressPosition_ = event->pos();
    if (grabFlags_ == 0) setCursor(Qt::SizeAllCursor);
  }
  GeometricalShapeAnnotationViewItem::mousePressEvent(event);
}

void InkAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!MayDrag(event)) return;
  ShowTooltip(false);
  if (grabFlags_ != 0)
    ScalePreview(event);
  else
    MovePreview(event, preview_->GetRect());
}

void InkAnnotationViewItem::ScalePreview(QGraphicsSceneMouseEvent* event) {
  // Both positions go through the same transform, so the shift left by earlier Translate calls
  // cancels out and only this event's step remains.
  const QPointF delta = preview_->mapFromParent(event->pos()) - preview_->mapFromParent(event->lastPos());
  MainDocViewPageItem* page = GetPageItem();
  const auto pageRect = [&] {
    // Mapped afresh at each use, because Translate changes the preview's coordinates. Without a
    // page, a square of 2e9 units stands in for its bounds.
    return page ? preview_->mapRectFromItem(page, page->boundingRect()) : QRectF(-1e9, -1e9, 2e9, 2e9);
  };
  // A corner sets two bits, so a horizontal and a vertical branch both run. Each reads the
  // rectangle again to start from what the one before it left.
  if (grabFlags_ & HandleRight) {
    preview_->SetVisible(true);
    const QRectF r = preview_->GetRect();
    if (delta.x() != 0) {
      const qreal right = BoundBetween(r.right() + delta.x(), r.left() + kInkMinimumSize, pageRect().right());
      preview_->SetRectSize(right - r.left(), r.height());
      preview_->update();
    }
  }
  if (grabFlags_ & HandleLeft) {
    preview_->SetVisible(true);
    const QRectF r = preview_->GetRect();
    if (delta.x() != 0) {
      const qreal left = BoundBetween(r.left() + delta.x(), pageRect().left(), r.right() - kInkMinimumSize);
      // Translate moves the left edge and SetRectSize then puts the right edge back. Dragging the
      // left of 0..100 to -10 shifts the rectangle to -10..90, and the new width of 110 ends it at
      // 100 again. r is a copy from before the shift, so r.right() - left is still the wanted
      // width.
      preview_->Translate(left - r.left(), 0);
      preview_->SetRectSize(r.right() - left, r.height());
      preview_->update();
    }
  }
  if (grabFlags_ & HandleTop) {
    preview_->SetVisible(true);
    const QRectF r = preview_->GetRect();
    if (delta.y() != 0) {
      const qreal top = BoundBetween(r.top() + delta.y(), pageRect().top(), r.bottom() - kInkMinimumSize);
      // The same pair of steps as for the left edge: shift the top, then restore the bottom
      // through the height.
      preview_->Translate(0, top - r.top());
      preview_->SetRectSize(r.width(), r.bottom() - top);
      preview_->update();
    }
  }
  if (grabFlags_ & HandleBottom) {
    preview_->SetVisible(true);
    const QRectF r = preview_->GetRect();
    if (delta.y() != 0) {
      const qreal bottom = BoundBetween(r.bottom() + delta.y(), r.top() + kInkMinimumSize, pageRect().bottom());
      preview_->SetRectSize(r.width(), bottom - r.top());
      preview_->update();
    }
  }
  event->accept();
}

void InkAnnotationViewItem::ResetPreview() {
  // Translations from earlier drags stay in the preview's transform. Mapping from the parent
  // allows for them, so the preview lies on the item again without clearing it.
  preview_->SetBoundingRect(preview_->mapRectFromParent(GetBorderRect()));
  QVector<Line> mapped;
  for (const Line& line : lines_) {
    Line points;
    for (const QPointF& point : line) points.append(preview_->mapFromParent(point));
    mapped.append(points);
  }
  preview_->SetLines(mapped);
}

void InkAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  preview_->SetVisible(false);
  if (MayReport(event, pressPosition_)) {
    if (grabFlags_ == 0) {
      // The offset and, in the other branch, the scaled strokes and rectangle are read before
      // ResetPreview, which overwrites them.
      const QPointF offset =
          PdfOffset(GetBorderRect().topLeft(), preview_->mapToParent(preview_->GetRect().topLeft()));
      preview_->SetBoundingRect(preview_->mapRectFromParent(MapRectFromPdf(model_->GetBoundingRect())));
      ResetPreview();
      emit ItemMoved(this, offset);
    } else {
      QVector<Line> newLines;
      for (const Line& line : preview_->GetLines()) {
        Line points;
        // Back through the item's coordinates to PDF space, the reverse of how the preview was
        // filled.
        for (const QPointF& point : line) points.append(preview_->mapToParent(point));
        newLines.append(MapPolygonToPdf(points));
      }
      const QRectF oldRect = model_->GetBoundingRect();
      const QRectF newRect = MapRectToPdf(preview_->mapRectToParent(preview_->GetRect()));
      ResetPreview();
      const QVector<Line> oldLines = model_->GetLines();
      emit BorderRectScaled(this, oldRect, oldLines, newRect, newLines);
    }
  } else {
    // A gesture that reports nothing leaves no trace in the preview either.
    ResetPreview();
  }
  GeometricalShapeAnnotationViewItem::mouseReleaseEvent(event);
}

void InkAnnotationViewItem::SetLines(QVector<Velmora::Kax::Line> lines) {
  // lines_ is replaced first, since ResetPreview and UpdateShapePaths both read it.
  lines_.clear();
  for (const Line& line : lines) lines_.append(MapPolygonFromPdf(line));
  ResetPreview();
  preview_->update();
  UpdateShapePaths();
  update();
}

void InkAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  GeometricalShapeAnnotationViewItem::SetBorderRect(pageRect);
  // preview_ is null until late in the constructor; a call before that does the base's part only.
  if (!preview_) return;
  ResetPreview();
  UpdateShapePaths();
  update();
}

void InkAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  painter->save();
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  painter->setRenderHint(QPainter::Antialiasing, true);
  QPen pen;
  // A thickness of 0 gives Qt's cosmetic pen, one pixel wide at any zoom.
  pen.setWidth(GetPenThickness());
  ApplyDashPattern(pen, GetLineDashPattern());
  pen.setColor(DrawnColor(GetColor()));
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // The file's own drawing of the strokes (its curves as written) while the item shows the
  // model's look.
  const bool drawnByFile = !previewing_ && ShowsModelLook() && PaintFileAppearance(painter);
  if (!drawnByFile)
    for (const Line& line : lines_) painter->drawPolyline(line.constData(), int(line.size()));
  painter->restore();
  // Painted after restore(), so the clip set above does not cut the handles.
  if (IsInEditState()) PaintRectHandles(painter, GetBorderRect());
  GeometricalShapeAnnotationViewItem::paint(painter, option, widget);
}

InDialogClosedShapeProperties InkAnnotationViewItem::ReadModelProperties() {
  // The struct is shared with closed shapes; an open stroke has no second colour, so an invalid
  // QColor takes its place.
  return {model_->GetColor(),           QColor(),          model_->GetLineWidth(), model_->GetOpacity(),
          model_->GetLineDashPattern(), model_->GetTitle(), model_->GetSubject()};
}

void InkAnnotationViewItem::ShowPropertiesDialog() {
  InkAnnotationDialog dialog;
  dialog.SetLineWidth(model_->GetLineWidth());
  dialog.SetDashPattern(GetLineDashPattern());
  dialog.SetColor(model_->GetColor());
  dialog.SetOpacity(model_->GetOpacity());
  dialog.SetTitle(model_->GetTitle());
  dialog.SetSubject(model_->GetSubject());
  QDateTime modified;
  (void)ReadModificationDate(&modified, "Velmora::Kax::InkAnnotationViewItem::ShowPropertiesDialog");
  dialog.SetModificationDate(modified);
  connect(&dialog, &InkAnnotationDialog::ThicknessChanged, this, [this](qreal t) { SetPenThickness(t); });
  connect(&dialog, &InkAnnotationDialog::LineDashPatternChanged, this,
          [this](Velmora::Kax::DashPattern p) { SetLineDashPattern(p); });
  connect(&dialog, &InkAnnotationDialog::LineColorChanged, this, [this](QColor c) { SetColor(c); });
  connect(&dialog, &MarkupOptionsForm::OpacityChanged, this, [this](qreal o) { SetOpacity(o); });
  // Choices made in the dialog reach only the item through the connections above. While the flag
  // is set, paint() draws the strokes itself so that those choices show.
  previewing_ = true;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  previewing_ = false;
  // Read after the dialog closes, so the old values reported are the model's current ones. The
  // item returns to them on OK as well as on Cancel.
  const InDialogInkAnnotationProperties model{model_->GetColor(),           model_->GetLineWidth(),
                                              model_->GetOpacity(),         model_->GetLineDashPattern(),
                                              model_->GetTitle(),           model_->GetSubject()};
  SetPenThickness(model.lineWidth);
  SetLineDashPattern(model.dashPattern);
  SetColor(model.color);
  SetOpacity(model.opacity);
  update();
  if (!accepted) return;
  const InDialogInkAnnotationProperties chosen{dialog.GetColor(),       dialog.GetThickness(), dialog.GetOpacity(),
                                               dialog.GetDashPattern(), dialog.GetTitle(),     dialog.GetSubject()};
  // Sent on each OK, even if nothing changed; the receiver can compare the two sets with
  // operator==.
  emit InDialogPropertiesChanged(this, model, chosen);
}

}  // namespace Velmora::Kax
