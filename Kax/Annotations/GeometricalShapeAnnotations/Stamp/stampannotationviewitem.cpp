/*
 * Shows a stamp through a child image item and turns mouse drags into change signals. The
 * constructor places that child at the border rectangle's centre, applies the model's matrix and
 * fits it with FitImageRect, whose size SetImageRect turns into text, colours and a point size. A
 * press records the grabbed corner and a working rectangle, and moves change only the dashed
 * preview. The release puts the preview back and emits the old and new geometry without touching
 * the border rectangle. A new border rectangle comes in through SetBorderRect, which refits the
 * preview and the image together.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotationviewitem.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/markupannotationoptionsdialog.h"
#include "Kax/Annotations/predictiongestures.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/limits.h"

namespace Velmora::Kax {

namespace {

// A corner drag keeps at least this many units in each direction.
constexpr qreal kStampMinimumSize = 5;
// The width of the stamp's rounded border.
constexpr qreal kStampBorderWidth = 5;


// How a stamp code is shown: its text, colour and slant, and its point size for a display
// rectangle `height` high. A code outside the table keeps the defaults.
struct StampLook {
  QString text;
  QColor color;
  bool italic = false;
  // This may come out as 0 for a low rectangle; SetImageRect raises it to at least 1 before a font
  // takes it.
  int pointSize = 0;
};

// Matches the code to a fixed row and works out the size from the height, so it has to run again
// whenever the display rectangle changes. The result isn't limited here; SetImageRect does that.
StampLook StampLookOf(int type, qreal height, int defaultSize) {
  // The size of the upright stamps: the height over a third of the text's length.
  const auto upright = [height](const QString& text) { return int(height / double(text.size() / 3)); };
  // The size of the slanted stamps: the height in proportion to their drawing's.
  const auto slanted = [height](double drawing, double size) { return int(std::floor(height / drawing * size)); };
  // The text's length is divided as an integer, so "Confidential" (12 letters) at a height of 100
  // gives 100 / 4 = 25, while "Sold" (4 letters) gives 100 / 1 = 100. A text given here needs at
  // least three letters, or the divisor becomes 0.
  const auto plain = [&](const char* text, Qt::GlobalColor color) {
    const QString t = QString::fromLatin1(text);
    return StampLook{t, QColor(color), false, upright(t)};
  };
  // The size follows the height alone, not the text's length: with 66 and 32, a height of 33 gives
  // 33 / 66 * 32 = 16.
  const auto italic = [&](const char* text, Qt::GlobalColor color, double drawing, double size) {
    return StampLook{QString::fromLatin1(text), QColor(color), true, slanted(drawing, size)};
  };
  switch (type) {
    // This row ignores the height and asks for 32 points; on a lower stamp the limit in
    // SetImageRect brings it down.
    case 0: return {QStringLiteral("Approved"), QColor(Qt::blue), false, 32};
    case 1: return plain("As Is", Qt::red);
    case 2: return plain("Confidential", Qt::red);
    case 3: return plain("Departmental", Qt::red);
    case 4: return plain("Draft", Qt::blue);
    case 5: return plain("Experimental", Qt::red);
    case 6: return plain("Expired", Qt::red);
    case 7: return plain("Final", Qt::blue);
    case 8: return plain("For Comment", Qt::blue);
    case 9: return plain("For Public Release", Qt::blue);
    case 10: return plain("Not Approved", Qt::red);
    case 11: return plain("Not For Public Release", Qt::red);
    case 12: return plain("Sold", Qt::blue);
    // Dividing by half the length instead of a third gives smaller letters: 10 letters at a height
    // of 100 give 100 / 5 = 20, where the other upright rows would give 100 / 3 = 33.
    case 13: {
      const QString t = QStringLiteral("Top Secret");
      return {t, QColor(Qt::red), false, int(height / double(t.size() / 2))};
    }
    case 14: return italic("Approved", Qt::green, 66, 32);
    case 15: return italic("Completed", Qt::green, 66, 32);
    case 16: return italic("Confidential", Qt::blue, 66, 32);
    case 17: return italic("Draft", Qt::blue, 66, 32);
    case 18: return italic("Final", Qt::green, 66, 32);
    case 19: return italic("For Comment", Qt::blue, 66, 32);
    case 20: return italic("For Public Release", Qt::blue, 66, 32);
    case 21: return italic("Information Only", Qt::green, 66, 32);
    case 22: return italic("Not Approved", Qt::red, 66, 32);
    case 23: return italic("Not For Public Release", Qt::blue, 66, 32);
    case 24: return italic("Preliminary Results", Qt::blue, 66, 32);
    case 25: return italic("Void", Qt::red, 66, 32);
    case 26: return italic("", Qt::red, 30.212, 23);
    case 27: return italic("", Qt::green, 27.2693, 23);
    case 28: return italic("Initial Here", Qt::blue, 40.4493, 18);
    case 29: return italic("Sign Here", Qt::red, 40.4493, 18);
    case 30: return italic("Witness", Qt::yellow, 40.4493, 18);
    case 31: return italic("Approved", Qt::green, 71.768, 32);
    case 32: return italic("Confidential", Qt::red, 76.1293, 28);
    case 33: return italic("Received", Qt::blue, 73.4787, 34);
    case 34: return italic("Reviewed", Qt::blue, 73.4787, 34);
    case 35: return italic("Revised", Qt::blue, 73.4787, 28);
    // An unknown code has no text and takes the caller's default size. That is -1 when the default
    // font is sized in pixels, which the lower limit in SetImageRect turns into 1.
    default: return {QString(), QColor(), false, defaultSize};
  }
}

}  // namespace

void StampImagePrediction::SetRectSize(qreal width, qreal height) {
  // The scene must hear of the change while boundingRect() still returns the old rectangle, or its
  // index goes stale and traces of the outline can remain.
  prepareGeometryChange();
  // The rectangle is centred on the origin, as the image is: 100 by 40 becomes (-50, -20, 100,
  // 40).
  rect_ = QRectF(-width / 2, -height / 2, width, height);
}

void StampImagePrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  // The clip is wider than the rectangle because half of the pen's width falls outside it.
  painter->setClipRect(rect_.adjusted(-5, -5, 5, 5));
  painter->setPen(QPen(QColor(Qt::blue), 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_);
  painter->restore();
}

// Unlike the image's outline this one keeps the position of the rectangle, so a drag of the left
// or top edge can move that edge while the opposite one stays.
void StampAnnotationPrediction::SetBoundingRect(const QRectF& rect) {
  prepareGeometryChange();
  rect_ = rect;
}

void StampAnnotationPrediction::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(rect_.adjusted(-2, -2, 2, 2));
  QPen pen{QColor(Qt::blue)};
  pen.setStyle(Qt::DashLine);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_);
  painter->restore();
}

StampImageViewItem::StampImageViewItem(int type, QGraphicsItem* parent)
    : QGraphicsObject(parent), parent_(parent), preview_(new StampImagePrediction(this)), type_(type) {
  // Mouse presses pass by the picture to the stamp item, which holds all the drag logic.
  setAcceptedMouseButtons(Qt::NoButton);
  preview_->SetVisible(false);
}

// Everything that depends on the size is set here in one go: the rectangle, the look of the code
// and the outline. Setting the rectangle by itself would leave the text at its old size.
void StampImageViewItem::SetImageRect(qreal width, qreal height) {
  prepareGeometryChange();
  displayRect_ = QRectF(-width / 2, -height / 2, width, height);
  const StampLook look = StampLookOf(type_, height, QFont().pointSize());
  text_ = look.text;
  color_ = look.color;
  italic_ = look.italic;
  // Never larger than the box, nor than the cap a crafted rectangle could exceed.
  const double ceiling = std::min<double>(std::isfinite(height) ? height : 0, Limits::kMaxStampPointSize);
  // The upper limit is applied first and the lower one last, so the result is at least 1, as a
  // font's point size must be. A height of 20 brings 32 points down to 20 if the cap allows that
  // much; a height that isn't finite makes the ceiling 0 and the result 1.
  pointSize_ = int(std::max(1.0, std::min(double(look.pointSize), ceiling)));
  preview_->SetRectSize(width, height);
}

QRectF StampImageViewItem::boundingRect() const { return displayRect_.adjusted(-1, -1, 1, 1); }

QPainterPath StampImageViewItem::shape() const {
  QPainterPath path;
  path.addRect(displayRect_);
  return path;
}

void StampImageViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  // The stamp item has already drawn the file's appearance; painting here as well would lay the
  // stock look over it.
  if (drawnByFile_) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  const QRectF r = displayRect_;
  QLinearGradient gradient(r.topLeft(), r.bottomRight());
  // The fill is the stamp's colour, from a tenth opaque at the top left to a quarter at the bottom
  // right, so the page shows through.
  QColor light = color_, dark = color_;
  light.setAlphaF(0.1f);
  dark.setAlphaF(0.25f);
  gradient.setColorAt(0, light);
  gradient.setColorAt(1, dark);
  // The border and the text share a shade half as bright as the stamp's colour, which keeps them
  // readable on the tinted fill.
  const QColor ink = color_.darker(200);
  painter->setBrush(gradient);
  painter->setPen(QPen(ink, kStampBorderWidth, Qt::SolidLine, Qt::RoundCap));
  // The border's stroke lies inside the rectangle, so the stamp stays within its annotation.
  const qreal inset = kStampBorderWidth / 2;
  painter->drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), 10, 10, Qt::AbsoluteSize);
  QFont font;
  font.setItalic(italic_);
  font.setPointSize(pointSize_);
  painter->setFont(font);
  // Codes 26 and 27 get the box alone.
  if (type_ != 26 && type_ != 27) {
    painter->setPen(ink);
    painter->drawText(r, Qt::AlignCenter, text_);
  }
  painter->restore();
}

// Replaces the turn and scale without moving the image. The current transform is its linear part
// followed by a shift, so multiplying by the inverse of the linear part leaves the shift, and the
// new matrix goes in front of it. This relies on the linear part having an inverse. The display
// rectangle keeps its size here.
void StampImageViewItem::SetRotationMatrix(QTransform matrix) {
  QTransform current = transform();
  const QTransform linear(current.m11(), current.m12(), current.m21(), current.m22(), 0, 0);
  current = linear.inverted() * current;
  setTransform(matrix * current);
}

StampAnnotationViewItem::StampAnnotationViewItem(StampAnnotation* model, MainDocViewPageItem* pageItem,
                                                 QGraphicsItem* parent)
    : GeometricalShapeAnnotationViewItem(model, pageItem, parent), model_(model) {
  // A static initialiser runs once per process, so the type is registered with the first stamp and
  // later ones skip it. Queued connections need the registration to carry the signal's arguments.
  static const bool registered = [] {
    qRegisterMetaType<InDialogTextMarkupAnnotationProperties>("InDialogTextMarkupAnnotationProperties");
    return true;
  }();
  (void)registered;
  image_ = new StampImageViewItem(model_->GetStampType(), this);
  const QPointF centre = GetBorderRect().center();
  image_->setTransform(QTransform::fromTranslate(centre.x(), centre.y()));
  // Combining puts the matrix before the shift to the centre, so the image turns about its own
  // origin and that origin lands on the border rectangle's centre.
  image_->setTransform(model_->GetTransformationMatrix(), true);
  const QSizeF box = MapRectFromPdf(model_->GetAPBoundingBox()).size();
  // The appearance box must be known before FitImageRect runs, since the fit sends its rays
  // through the corners of this box. Only its size matters, so it is centred on the image's
  // origin.
  image_->SetAppearanceRect(QRectF(QPointF(-box.width() / 2, -box.height() / 2), box));
  const QRectF fitted = FitImageRect();
  image_->SetImageRect(fitted.width(), fitted.height());
  image_->setOpacity(GetOpacity());
  rotationFrame_ = GetBorderRect();
  preview_ = new StampAnnotationPrediction(this);
  preview_->SetBoundingRect(GetBorderRect());
  SetPrediction(preview_);
  preview_->SetVisible(false);
  // The image is the receiver, so a turn of the model reaches it directly and the connection ends
  // when the image is destroyed.
  connect(model_, &StampAnnotation::RotationChanged, image_, &StampImageViewItem::SetRotationMatrix);
}

QPointF StampAnnotationViewItem::IntersectRayWithRect(QLineF line, const QRectF& rect) {
  const qreal diagonal = QLineF(rect.topLeft(), rect.bottomRight()).length();
  // From the centre of the rectangle, a segment as long as the diagonal is sure to cross the
  // border, since the farthest corner is only half of that away. A line without length has no
  // direction and is left alone.
  if (line.length() > 0) line.setLength(diagonal);
  const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                          {rect.topRight(), rect.bottomRight()},
                          {rect.bottomRight(), rect.bottomLeft()},
                          {rect.bottomLeft(), rect.topLeft()}};
  QPointF point;
  QLineF::IntersectionType type = QLineF::NoIntersection;
  for (const QLineF& edge : edges) {
    type = line.intersects(edge, &point);
    if (type == QLineF::BoundedIntersection) return point;
  }
  // No edge was crossed within its ends, so the type and point are those of the left edge, which
  // was tested last.
  return type == QLineF::NoIntersection ? QPointF(0, 0) : point;
}

// Three rays are enough: the hits of the upper two corners give the width, those of the right two
// the height. For a border of 100 by 100 and an unturned box of 40 by 20, the rays from (50, 50)
// end at (0, 25), (100, 25) and (100, 75), so the result is 100 by 50 and keeps the box's 2 to 1.
QRectF StampAnnotationViewItem::FitImageRect() const {
  const QRectF border = GetBorderRect();
  if (!image_ || image_->transform().isIdentity()) return border;
  const QPointF c = border.center();
  const QRectF box = image_->GetAppearanceRect();
  const QPointF q1 = IntersectRayWithRect(QLineF(c, image_->mapToParent(box.topLeft())), border);
  const QPointF q2 = IntersectRayWithRect(QLineF(c, image_->mapToParent(box.topRight())), border);
  const QPointF q3 = IntersectRayWithRect(QLineF(c, image_->mapToParent(box.bottomRight())), border);
  const qreal width = QLineF(q1, q2).length(), height = QLineF(q2, q3).length();
  return QRectF(c.x() - width / 2, c.y() - height / 2, width, height);
}

void StampAnnotationViewItem::PlaceImage() {
  // The centre is taken in the image's own coordinates because the shift below is put in front of
  // its transform; the turn and scale stay as they are.
  const QPointF centre = image_->mapFromParent(GetBorderRect().center());
  image_->setTransform(QTransform::fromTranslate(centre.x(), centre.y()), true);
  // The fit has to follow the shift, as it maps the box's corners through the image's transform.
  const QRectF fitted = FitImageRect();
  image_->SetImageRect(fitted.width(), fitted.height());
}

void StampAnnotationViewItem::SetBorderRect(QRectF pageRect) {
  GeometricalShapeAnnotationViewItem::SetBorderRect(pageRect);
  // Until the constructor has made both children, only the base class's part applies.
  if (!image_ || !preview_) return;
  prepareGeometryChange();
  // The base class has stored the new rectangle by now, and the steps below read it back through
  // GetBorderRect(), so its call must stay first.
  rotationFrame_ = GetBorderRect();
  ResetPreview();
  PlaceImage();
  update();
}

void StampAnnotationViewItem::SetOpacity(qreal opacity) {
  GeometricalShapeAnnotationViewItem::SetOpacity(opacity);
  // The image's own colours have fixed transparencies, so the stamp's opacity has to be set on the
  // child item.
  if (image_) image_->setOpacity(opacity);
}

// Also puts the item into resize mode, so both hovering and pressing in the edit state select it.
// Only corners count: a point at the middle of an edge gives 0, which a press treats as a move. On
// a stamp smaller than the reach, the bits of several corners add up.
int StampAnnotationViewItem::HitTest(const QPointF& point) {
  mode_ = ModeResize;
  const QRectF r = GetBorderRect();
  const qreal reach = 2 * GetHandleSize();
  const struct {
    QPointF corner;
    int bits;
  } corners[] = {{r.topLeft(), HandleLeft | HandleTop},
                 {r.topRight(), HandleRight | HandleTop},
                 {r.bottomLeft(), HandleLeft | HandleBottom},
                 {r.bottomRight(), HandleRight | HandleBottom}};
  int bits = 0;
  for (const auto& corner : corners)
    if (QLineF(corner.corner, point).length() < reach) bits |= corner.bits;
  return bits;
}

void StampAnnotationViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  // The page's rotation goes along so that the diagonal cursor matches the corner as it is seen on
  // the screen.
  setCursor(IsInEditState() ? HandleCursor(HitTest(event->pos()), GetPageRotation()) : Qt::ArrowCursor);
}

void StampAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Cleared first, so that a press which starts no drag doesn't keep the corner of an earlier one.
  grabFlags_ = 0;
  if (IsInEditState() && event->button() == Qt::LeftButton) {
    pressPosition_ = event->pos();
    grabFlags_ = HitTest(event->pos());
    // ResizePreview adds each move's step to this rectangle, so each drag has to start from the
    // current border.
    workRect_ = GetBorderRect();
    if (grabFlags_ == 0) setCursor(Qt::SizeAllCursor);
  }
  GeometricalShapeAnnotationViewItem::mousePressEvent(event);
}

void StampAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  // The base handler isn't called on either path. The event is accepted only when it has moved or
  // resized the preview.
  if (!MayDrag(event) || mode_ != ModeResize) return;
  if (grabFlags_ == 0)
    MovePreview(event, preview_->GetRect());
  else
    ResizePreview(event);
  event->accept();
}

// Works in three stages: it adds the step since the last move event to workRect_, pulls the
// dragged corner back onto the border's diagonal, and shows the result in the preview. The
// corrected workRect_ is the starting point of the next event; the border rectangle stays as it
// was.
void StampAnnotationViewItem::ResizePreview(QGraphicsSceneMouseEvent* event) {
  preview_->SetVisible(true);
  const QPointF d = event->pos() - event->lastPos();
  MainDocViewPageItem* page = GetPageItem();
  // Without a page the limits are so wide that they hold nothing back.
  const QRectF limits = page ? mapRectFromItem(page, page->boundingRect()) : QRectF(-1e9, -1e9, 2e9, 2e9);
  const QRectF media = page ? mapRectFromItem(page, PageItemMediaRect(page)) : limits;
  const QRectF shown = preview_->mapRectToParent(preview_->GetRect());
  const QRectF border = GetBorderRect();
  qreal x = workRect_.x(), y = workRect_.y(), w = workRect_.width(), h = workRect_.height();
  // The centre is only a starting value; each grabbed direction replaces one coordinate, which
  // leaves the corner opposite the dragged one. It comes from the border, so it stays put during
  // the drag.
  QPointF anchor = border.center();
  // Growing, an edge keeps on the page, or within the media box when the file put it beyond
  // the page; shrinking, the stamp keeps its least size.
  if (grabFlags_ & HandleRight) {
    // For a shrinking step, a width of 20 and a drag of -30 give max(-30, 5 - 20) = -15, so the
    // width stops at 5. A stamp already narrower than 5 is widened to 5 by the same rule.
    w += d.x() > 0 ? PageEdgeStep(shown.right(), d.x(), limits.right(), media.right())
                   : std::max(d.x(), kStampMinimumSize - w);
    anchor.setX(border.left());
  } else if (grabFlags_ & HandleLeft) {
    const qreal step = d.x() < 0 ? PageEdgeStep(shown.left(), d.x(), limits.left(), media.left())
                                 : std::min(d.x(), w - kStampMinimumSize);
    // The left edge and the width change by the same step in opposite senses, which keeps the
    // right edge in place.
    x += step;
    w -= step;
    anchor.setX(border.right());
  }
  if (grabFlags_ & HandleTop) {
    const qreal step = d.y() < 0 ? PageEdgeStep(shown.top(), d.y(), limits.top(), media.top())
                                 : std::min(d.y(), h - kStampMinimumSize);
    // As on the left, moving the top and taking the same step off the height holds the bottom edge
    // still.
    y += step;
    h -= step;
    anchor.setY(border.bottom());
  } else if (grabFlags_ & HandleBottom) {
    h += d.y() > 0 ? PageEdgeStep(shown.bottom(), d.y(), limits.bottom(), media.bottom())
                   : std::max(d.y(), kStampMinimumSize - h);
    anchor.setY(border.top());
  }
  workRect_ = QRectF(x, y, w, h);
  const QRectF box = image_->GetAppearanceRect();
  // The zero tests guard the two divisions. When the proportions already match the appearance box,
  // the rectangle is used as it is.
  if (h != 0 && box.height() != 0 && w / h != box.width() / box.height()) {
    // The dragged corner goes onto the line from the opposite corner through the centre.
    QLineF diagonal(anchor, border.center());
    // As long as the working rectangle's own diagonal, the line can reach about as far as the
    // corner being dragged.
    if (diagonal.length() > 0) diagonal.setLength(QLineF(workRect_.topLeft(), workRect_.bottomRight()).length());
    const QRectF& W = workRect_;
    const QLineF top(W.topLeft(), W.topRight()), bottom(W.bottomLeft(), W.bottomRight());
    const QLineF left(W.topLeft(), W.bottomLeft()), right(W.topRight(), W.bottomRight());
    const struct {
      int bits;
      QLineF first, second;
      QPointF corner;
    } corners[] = {{HandleLeft | HandleTop, top, left, W.topLeft()},
                   {HandleRight | HandleTop, top, right, W.topRight()},
                   {HandleLeft | HandleBottom, left, bottom, W.bottomLeft()},
                   {HandleRight | HandleBottom, right, bottom, W.bottomRight()}};
    QPointF k;
    bool found = false;
    for (const auto& corner : corners) {
      // Both bits of a corner are needed, since the correction below moves one horizontal and one
      // vertical edge.
      if ((grabFlags_ & corner.bits) != corner.bits) continue;
      k = corner.corner;
      // The first side counts only if the crossing lies on it; otherwise the second side's line
      // decides, and the plain corner is left if that is parallel. With a border of 100 by 50 at
      // the origin, dragging the bottom right corner by (20, 20) makes 120 by 70; the diagonal
      // meets the right side at (120, 60), so the result is 120 by 60. A drag by (20, 0) meets the
      // bottom at (100, 50) and the stamp stays as it was.
      if (diagonal.intersects(corner.first, &k) != QLineF::BoundedIntersection &&
          diagonal.intersects(corner.second, &k) == QLineF::NoIntersection)
        k = corner.corner;
      found = true;
    }
    if (found) {
      // Setting the top or left keeps the opposite edge, and setting the height or width keeps the
      // origin, so in each case only the dragged edges move.
      if (grabFlags_ & HandleTop)
        workRect_.setTop(k.y());
      else if (grabFlags_ & HandleBottom)
        workRect_.setHeight(k.y() - workRect_.y());
      if (grabFlags_ & HandleLeft)
        workRect_.setLeft(k.x());
      else if (grabFlags_ & HandleRight)
        workRect_.setWidth(k.x() - workRect_.x());
    }
  }
  // The working rectangle is in the stamp item's coordinates and the preview stores its own, so it
  // has to be mapped.
  preview_->SetBoundingRect(preview_->mapRectFromParent(workRect_));
  preview_->update();
}

void StampAnnotationViewItem::ResetPreview() {
  // Mapping through the preview's coordinates puts the outline over the border wherever the
  // preview item itself stands.
  preview_->SetBoundingRect(preview_->mapRectFromParent(GetBorderRect()));
}

void StampAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  image_->GetPrediction()->SetVisible(false);
  preview_->SetVisible(false);
  // Read before ResetPreview, which overwrites the rectangle that the drag has produced.
  const QRectF shown = preview_->mapRectToParent(preview_->GetRect());
  // The preview goes back on the item whether or not the gesture reports.
  ResetPreview();
  // A plain click or a tiny movement ends here without a signal. A move reports only an offset; a
  // resize reports the model's old rectangle and the new one in PDF coordinates.
  if (MayReport(event, pressPosition_) && mode_ == ModeResize) {
    PlaceImage();
    if (grabFlags_ == 0)
      emit ItemMoved(this, PdfOffset(GetBorderRect().topLeft(), shown.topLeft()));
    else
      emit BoundingRectChanged(this, model_->GetBoundingRect(), MapRectToPdf(shown));
  }
  GeometricalShapeAnnotationViewItem::mouseReleaseEvent(event);
}

void StampAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  // A stamp with an appearance of its own (an image, a drawing) shows it; the drawn look of
  // its kind stands in for a stamp without one.
  image_->SetDrawnByFile(PaintFileAppearance(painter));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  const qreal reach = 2 * GetHandleSize();
  // The margin is the same reach that HitTest uses and leaves room for the handles, which are
  // centred on the corners and stick out of the rectangle.
  painter->setClipRect(rotationFrame_.adjusted(-reach, -reach, reach, reach));
  if (IsInEditState() && mode_ == ModeResize) {
    // The four corners a drag resizes the stamp by.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(HandlePen());
    const QRectF r = GetBorderRect();
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
      painter->drawPoint(corner);
    painter->restore();
  }
  if (IsInEditState() && mode_ == ModeRotate) {
    QPen pen(QColor(Qt::blue), 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QPointF c = GetBorderRect().center();
    const qreal s = GetHandleSize();
    painter->drawEllipse(c, s, s);
    painter->drawLine(c, c - QPointF(s, 0));
    painter->drawLine(c, c + QPointF(s, 0));
    painter->drawLine(c, c - QPointF(0, s));
    painter->drawLine(c, c + QPointF(0, s));
  }
  GeometricalShapeAnnotationViewItem::paint(painter, option, widget);
  painter->restore();
}

InDialogClosedShapeProperties StampAnnotationViewItem::ReadModelProperties() {
  // A stamp has no line, fill or dash of its own, so those fields stay empty and only opacity,
  // title and subject come from the model.
  return {QColor(), QColor(), 0, model_->GetOpacity(), DashPattern(), model_->GetTitle(), model_->GetSubject()};
}

// Changes nothing in the model itself: an accepted dialog sends both sets of values out in the
// signal, and a cancelled one sends nothing. The colours are blanked in both sets, so they can't
// show up as a difference.
void StampAnnotationViewItem::ShowPropertiesDialog() {
  MarkupAnnotationOptionsDialog dialog;
  dialog.SetColorButtonEnabled(false);
  InDialogTextMarkupAnnotationProperties before, after;
  const bool accepted =
      RunTextMarkupExchange(dialog, &before, &after, "Velmora::Kax::StampAnnotationViewItem::ShowPropertiesDialog");
  if (!accepted) return;
  // Stamps have no colour choice.
  before.color = QColor();
  after.color = QColor();
  emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
