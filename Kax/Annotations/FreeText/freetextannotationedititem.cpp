/*
 * Keeps one box of text on the page in one of two states: the editor's proxy is visible and takes
 * the words, or it is hidden and paint draws fill, border and words itself. The proxy's events
 * pass through eventFilter, which sends the mouse to this item's own handlers until StartEditing
 * sets the editor's editing flag. A drag changes only the preview box, in steps, and the release
 * reads the result from it and emits it. The end of typing runs as a chain: FocusOut calls
 * SetFocus, which clears the flag and emits LostInputFocus, which calls EmitTextChanged. Sizes are
 * in the item's units, so page sizes are multiplied by the page item's scale.
 */
#include "Kax/Annotations/FreeText/freetextannotationedititem.h"

#include <QCursor>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/FreeText/freetextannotationprediction.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// The narrowest and lowest box a resize leaves.
constexpr qreal kFreeTextMinimumBox = 5;

// One bit for each side, so that a corner is two sides or-ed: top left is 4 | 1 = 5, bottom right
// 8 | 2 = 10. A resize then handles each side by itself and needs no case for corners.
enum FreeTextGrip {
  FreeTextGripLeft = 1,
  FreeTextGripRight = 2,
  FreeTextGripTop = 4,
  FreeTextGripBottom = 8
};

// `value` limited to `high`, then raised to `low`.
qreal FreeTextBound(qreal low, qreal value, qreal high) { return std::max(low, std::min(value, high)); }

}  // namespace

// The press is kept as whole pixels, so a release at the very same spot can measure up to about
// 0.7 away from it; the limit of 1 in mouseReleaseEvent leaves room for that.
void TextEditWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressPosition_ = event->position().toPoint();
  QTextEdit::mousePressEvent(event);
}

// The distance is taken from the last left press; up to one pixel counts as a click. Clicked goes
// out before QTextEdit handles the release.
void TextEditWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (QLineF(pressPosition_, event->position()).length() <= 1) emit Clicked();
  QTextEdit::mouseReleaseEvent(event);
}

// Emitted before the base class handles the event: the connected SetFocus runs at once, so the
// editing flag is already off and the text handed on when QTextEdit reacts to the loss of focus.
void TextEditWidget::focusOutEvent(QFocusEvent* event) {
  emit FocusOut(event);
  QTextEdit::focusOutEvent(event);
}

// Reads all it shows from the annotation once; later changes arrive through the connections at the
// end or through the public fields. The order matters: the box and rotation must be known before
// the editor is sized, the colours and opacity before UpdateStyleSheet, and the proxy must exist
// before TurnEditor and ShowTextBox. A parent that is not an AnnotationViewItem leaves sceneItem_
// null, and the box then stays in the annotation's scene coordinates.
FreeTextAnnotationEditAreaItem::FreeTextAnnotationEditAreaItem(FreeTextAnnotation* annotation,
                                                               QGraphicsItem* parent)
    : QGraphicsObject(parent),
      annotation_(annotation),
      sceneItem_(dynamic_cast<AnnotationViewItem*>(parent)) {
  prepareGeometryChange();
  setAcceptHoverEvents(true);
  setFlag(ItemIsFocusable);
  const QRectF box = sceneItem_ ? sceneItem_->MapRectFromPdf(annotation_->GetTextEditRect())
                                : annotation_->GetTextEditRect();
  width_ = box.width();
  height_ = box.height();
  // The box's place goes into the item's transform while x_ and y_ stay 0, so in the item's own
  // coordinates the box starts at the origin.
  setTransform(QTransform::fromTranslate(box.x(), box.y()));
  lineColor = annotation_->GetLineColor();
  fillColor = annotation_->GetInteriorColor();
  textColor = annotation_->GetTextColor();
  QColor defaultColor;
  annotation_->ReadTextStyle(&fontSize_, &defaultColor);
  // Without an appearance to read it from, the words take the colour the file gives them.
  if (!textColor.isValid() || textColor.alpha() == 0) textColor = defaultColor;
  text_ = annotation_->GetAnnotationContent();
  lineWidth = annotation_->GetLineWidth();
  opacity = annotation_->GetOpacity();
  dashPattern_ = annotation_->GetDashPattern();
  rotation_ = annotation_->GetRotation();

  boxPreview_ = new FreeTextAnnotationEditAreaPrediction(this);
  boxPreview_->SetBoundingRect(boxPreview_->mapRectFromParent(GetBox()));
  boxPreview_->hide();

  textEdit_ = new TextEditWidget();
  textEdit_->setObjectName(QStringLiteral("TextEditWidget"));
  textEdit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  textEdit_->setMinimumSize(0, 0);
  const QSizeF editor = EditorSize();
  // The maximum is half a line width less than the box, and resize cannot go beyond it: a box of
  // 100 by 20 with a line of 1 gets an editor of 99 by 19. The lower limit of 0 serves a line
  // thicker than twice the box, which would give a negative size.
  textEdit_->setMaximumSize(int(std::max(0.0, std::floor(editor.width() - lineWidth / 2))),
                            int(std::max(0.0, std::floor(editor.height() - lineWidth / 2))));
  textEdit_->resize(int(std::max(0.0, std::floor(editor.width()))),
                    int(std::max(0.0, std::floor(editor.height()))));
  UpdateStyleSheet();
  // The font takes hold once some text has been shown in it.
  textEdit_->setText(QStringLiteral("t"));
  // The words are typed at the size the file gives them, in the item's units as the box is, so
  // that the box shows them as its appearance does; a box only as high as its one line shows it
  // whole.
  MainDocViewPageItem* pageItem = sceneItem_ ? sceneItem_->GetPageItem() : nullptr;
  QFont typed(QStringLiteral("Helvetica"));
  // 12 units on a page scaled by 1.5 give 18 pixels. At least 1, because Qt refuses a pixel size
  // of zero or less.
  typed.setPixelSize(std::max(1, int(std::lround(fontSize_ * (pageItem ? pageItem->GetScaleY() : 1)))));
  textEdit_->setFont(typed);
  textEdit_->document()->setDocumentMargin(1);
  // Without scroll bars the words keep the full width of the box, so showing more lines than fit
  // does not change where they wrap.
  textEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textEdit_->clear();
  textEdit_->setText(annotation_->GetAnnotationContent());

  proxy_ = new QGraphicsProxyWidget(this);
  proxy_->setMinimumSize(0, 0);
  // The proxy takes ownership of the editor, which is why the editor is made without a parent; the
  // proxy itself belongs to this item.
  proxy_->setWidget(textEdit_);
  proxy_->resize(textEdit_->size());
  TurnEditor();
  proxy_->installEventFilter(this);
  ShowTextBox(sceneItem_ ? sceneItem_->IsInEditState() : true);
  if (sceneItem_)
    connect(sceneItem_, &AnnotationViewItem::EditStateChanged, this,
            &FreeTextAnnotationEditAreaItem::ShowTextBox);

  // These two connections are the end of an edit: the first leads to SetFocus, whose
  // LostInputFocus signal then reaches EmitTextChanged through the second.
  connect(textEdit_, &TextEditWidget::FocusOut, this, &FreeTextAnnotationEditAreaItem::SetFocus);
  connect(textEdit_, &TextEditWidget::LostInputFocus, this, &FreeTextAnnotationEditAreaItem::EmitTextChanged);
  connect(annotation_, &Annotation::AnnotationContentChanged, this,
          &FreeTextAnnotationEditAreaItem::SetContentText);
  connect(annotation_, &FreeTextAnnotation::DashPatternChanged, this,
          &FreeTextAnnotationEditAreaItem::SetLineDashPattern);
  connect(annotation_, &FreeTextAnnotation::LineWidthChanged, this,
          &FreeTextAnnotationEditAreaItem::SetPenThickness);
}

FreeTextAnnotationEditAreaItem::~FreeTextAnnotationEditAreaItem() = default;

// Must be called again after one of the colour fields or the opacity is written, since the sheet
// holds their values as text. The alpha is the colour's own times the opacity on a scale of 255:
// an opaque colour at opacity 0.5 gives 127.5. The selector matches the object name set in the
// constructor, so the two have to stay equal.
void FreeTextAnnotationEditAreaItem::UpdateStyleSheet() {
  const auto alpha = [this](const QColor& color) {
    return QString::number(color.alphaF() * opacity * 255, 'g', 6);
  };
  textEdit_->setStyleSheet(
      QStringLiteral("QTextEdit#TextEditWidget { background-color: rgba(%1, %2, %3, %4) }"
                     "QTextEdit#TextEditWidget { background-clip: content}"
                     "QTextEdit#TextEditWidget { background-origin: content}"
                     "QTextEdit#TextEditWidget { color: rgba(%5, %6, %7, %8)}"
                     "QTextEdit#TextEditWidget { border: 0px solid; }")
          .arg(fillColor.red())
          .arg(fillColor.green())
          .arg(fillColor.blue())
          .arg(alpha(fillColor))
          .arg(textColor.red())
          .arg(textColor.green())
          .arg(textColor.blue())
          .arg(alpha(textColor)));
}

// width_ and height_ keep their fractions, while the editor and the preview get whole units. For
// 100.7 by 40.2 in a box turned by 90 degrees the preview becomes 100 by 40 and the editor 40 by
// 100.
void FreeTextAnnotationEditAreaItem::SetEditAreaSize(qreal width, qreal height) {
  prepareGeometryChange();
  width_ = width;
  height_ = height;
  const QSize size(int(std::max(0.0, std::floor(width))), int(std::max(0.0, std::floor(height))));
  const QSize editor = rotation_ % 180 != 0 ? size.transposed() : size;
  // The maximum comes first: with the old one still in force, resize could not make the editor
  // larger.
  textEdit_->setMaximumSize(editor);
  textEdit_->resize(editor);
  TurnEditor();
  const QRectF preview = boxPreview_->boundingRect();
  boxPreview_->SetBoundingRect(QRectF(preview.topLeft(), QSizeF(size)));
}

QSizeF FreeTextAnnotationEditAreaItem::EditorSize() const {
  return rotation_ % 180 != 0 ? QSizeF(height_, width_) : QSizeF(width_, height_);
}

// Uses width_ and height_, so it has to run after each change of them. At 90 degrees an editor
// point (x, y) lands on (y, height_ - x): in a box 40 high the line start (0, 0) goes to the
// bottom left corner and (40, 0) to the top left, so the lines run upwards. At 270 degrees they
// start at the top right and run downwards.
void FreeTextAnnotationEditAreaItem::TurnEditor() {
  if (!proxy_) return;
  // The editor's top left corner, where its first line starts, goes where the turned box's
  // words start; its lines run as the page shows them.
  switch (rotation_) {
    case 90:
      proxy_->setTransform(QTransform(0, -1, 1, 0, 0, height_));
      break;
    case 180:
      proxy_->setTransform(QTransform(-1, 0, 0, -1, width_, height_));
      break;
    case 270:
      proxy_->setTransform(QTransform(0, 1, -1, 0, width_, 0));
      break;
    default:
      proxy_->setTransform(QTransform());
      break;
  }
}

// The grip centres tested by GripsAt lie a line width outside the box and reach gripRadius_
// further, so the area has to grow by both: 5 units on each side for a line of 1. Otherwise the
// outer part of a grip would get no mouse events.
QRectF FreeTextAnnotationEditAreaItem::boundingRect() const {
  const qreal grow = gripRadius_ + lineWidth;
  return GetBox().adjusted(-grow, -grow, grow, grow);
}

// Three cases: nothing when the file's appearance is shown; the whole box with its words while the
// editor is hidden; and only the border, with the grips in the edit state, while the editor shows
// the fill and the words.
void FreeTextAnnotationEditAreaItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (drawnByFile_) return;
  painter->setClipRect(boundingRect());
  const bool boxShown = proxy_ && proxy_->isVisible();
  if (!boxShown) {
    // Outside editing the area draws what the file's own drawing of a free text shows: the
    // fill, the border inside the box in the line's colour (the text's when the file gives
    // none) and the words, wrapped, their first baseline a border's width twice and the font's
    // size below the top, at DA's size: a font of 100 pixels scaled down, so that fractional
    // sizes keep their width.
    MainDocViewPageItem* page = sceneItem_ ? sceneItem_->GetPageItem() : nullptr;
    const qreal unit = page ? page->GetScaleY() : 1;
    const QRectF box = GetBox();
    const qreal opaque = std::clamp(opacity, 0.0, 1.0);
    if (fillColor.isValid() && fillColor.alpha() > 0) {
      QColor fill = fillColor;
      fill.setAlphaF(float(opaque * fill.alphaF()));
      painter->fillRect(box, fill);
    }
    const qreal border = std::max<qreal>(0, lineWidth) * unit;
    if (border > 0) {
      QColor ink = lineColor.isValid() && lineColor.alpha() > 0 ? lineColor : textColor;
      ink.setAlphaF(float(opaque * ink.alphaF()));
      painter->setPen(QPen(ink, border, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      painter->setBrush(Qt::NoBrush);
      // The border is inset by half its width so that it stays within the box. Half the box is the
      // limit, since a larger inset would turn the rectangle inside out: a border of 10 in a box 6
      // high is inset by 3, not 5.
      const qreal half = std::min({border / 2, box.width() / 2, box.height() / 2});
      painter->drawRect(box.adjusted(half, half, -half, -half));
    }
    const qreal pixels = fontSize_ * unit;
    const qreal margin = 2 * border;
    const QRectF area = box.adjusted(margin, margin, -margin, -margin);
    if (!text_.isEmpty() && pixels > 0 && area.width() > 0 && area.height() > 0) {
      painter->save();
      QColor ink = textColor;
      ink.setAlphaF(float(opaque * ink.alphaF()));
      QFont font(QStringLiteral("Helvetica"));
      font.setPixelSize(100);
      painter->setFont(font);
      painter->setPen(ink);
      painter->setRenderHint(QPainter::TextAntialiasing);
      // The area is divided by the same factor the painter is scaled with, so the wrap width stays
      // right: at 18 pixels f is 0.18, and an area 90 wide becomes 500 in the units of the 100
      // pixel font.
      const qreal f = pixels / 100;
      // Qt's own layout puts the first baseline at the font's ascent below the top.
      const qreal shift = 100 - QFontMetricsF(font).ascent();
      painter->translate(area.topLeft());
      painter->scale(f, f);
      // The first baseline falls at shift plus the ascent, which is 100, or one font size below
      // the area's top once scaled. The height is less by shift so that the rectangle still ends
      // at the area's bottom.
      painter->drawText(QRectF(0, shift, area.width() / f, area.height() / f - shift),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
      painter->restore();
    }
    return;
  }
  QColor color = lineColor;
  // Full transparency means no line colour. Giving it the opacity as its alpha would turn it into
  // visible black, so it is left alone.
  if (color != QColor(Qt::transparent)) color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
  QPen pen(color, lineWidth, Qt::SolidLine, Qt::SquareCap);
  pen.setCosmetic(true);
  ApplyDashPattern(pen, dashPattern_);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // The pen's centre runs half a line width outside the box, so that the stroke does not cover the
  // editor: for a box of 100 by 20 and a line of 2 the rectangle starts at (-1, -1) and measures
  // 102 by 22.
  const qreal w = lineWidth;
  const QRectF border(x_ - w / 2, y_ - w / 2, width_ + w, height_ + w);
  painter->drawRect(border);
  if (!sceneItem_ || !sceneItem_->IsInEditState()) return;
  // A point drawn with a square cap shows as a filled square of the pen's width, 7 for a line of
  // 1.
  QPen grip(QColor(Qt::blue), int(lineWidth + 6));
  grip.setCapStyle(Qt::SquareCap);
  painter->setPen(grip);
  const QPointF dots[] = {border.topLeft(),
                          border.topRight(),
                          border.bottomLeft(),
                          border.bottomRight(),
                          QPointF(border.left(), y_ + height_ / 2),
                          QPointF(border.right(), y_ + height_ / 2),
                          QPointF(x_ + width_ / 2, border.top()),
                          QPointF(x_ + width_ / 2, border.bottom())};
  painter->drawPoints(dots, 8);
}

// Tests all eight grips and joins every match, so a small box can report several at once: in a box
// of 5 by 5 with a line of 1 the middle is 3.5 from each side's grip, and the result is 15. 0
// means no grip, which mouseMoveEvent takes as a move of the whole box.
int FreeTextAnnotationEditAreaItem::GripsAt(const QPointF& position) const {
  const qreal w = lineWidth;
  const struct {
    QPointF at;
    int code;
  } grips[] = {{{x_ + width_ + w, y_ + height_ / 2}, FreeTextGripRight},
               {{x_ - w, y_ + height_ / 2}, FreeTextGripLeft},
               {{x_ + width_ / 2, y_ - w}, FreeTextGripTop},
               {{x_ + width_ / 2, y_ + height_ + w}, FreeTextGripBottom},
               {{x_ - w, y_ - w}, FreeTextGripTop | FreeTextGripLeft},
               {{x_ + width_ + w, y_ - w}, FreeTextGripTop | FreeTextGripRight},
               {{x_ - w, y_ + height_ + w}, FreeTextGripBottom | FreeTextGripLeft},
               {{x_ + width_ + w, y_ + height_ + w}, FreeTextGripBottom | FreeTextGripRight}};
  int set = 0;
  for (const auto& grip : grips)
    if (QLineF(position, grip.at).length() < gripRadius_) set |= grip.code;
  return set;
}

void FreeTextAnnotationEditAreaItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  const int set = GripsAt(event->pos());
  const bool top = set & FreeTextGripTop, bottom = set & FreeTextGripBottom;
  const bool left = set & FreeTextGripLeft, right = set & FreeTextGripRight;
  Qt::CursorShape shape = Qt::ArrowCursor;
  // Corners are tested before sides, because a corner has two side bits set and would otherwise
  // get a plain vertical or horizontal cursor.
  if ((top && left) || (bottom && right))
    shape = Qt::SizeFDiagCursor;
  else if ((top && right) || (bottom && left))
    shape = Qt::SizeBDiagCursor;
  else if (top || bottom)
    shape = Qt::SizeVerCursor;
  else if (left || right)
    shape = Qt::SizeHorCursor;
  setCursor(shape);
}

void FreeTextAnnotationEditAreaItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Cleared before the button is tested, so that a press of another button does not keep the grips
  // of an earlier resize.
  grips_ = 0;
  // Taken, so that the move and the release come here too.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  grips_ = GripsAt(event->pos());
  pressPosition_ = event->pos();
}

bool FreeTextAnnotationEditAreaItem::TakesGestures() const {
  return sceneItem_ && sceneItem_->IsEditable() && sceneItem_->IsInEditState();
}

// Has to be read again for each mouse move: a move changes the preview's transform, and with it
// where the page lies in the preview's coordinates.
QRectF FreeTextAnnotationEditAreaItem::PageRectInPreview() const {
  MainDocViewPageItem* page = sceneItem_ ? sceneItem_->GetPageItem() : nullptr;
  if (!page) return QRectF();
  return boxPreview_->mapRectFromItem(page, page->boundingRect());
}

// Adds the step since the last event to the preview and leaves the annotation and width_ and
// height_ untouched until the release. With another button held beside the left one the drag
// pauses.
void FreeTextAnnotationEditAreaItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (!TakesGestures() || event->buttons() != Qt::LeftButton) return;
  const QRectF page = PageRectInPreview();
  // The difference of two mapped points drops the preview's own offset and leaves only the
  // distance moved.
  const QPointF d = boxPreview_->mapFromParent(event->pos()) - boxPreview_->mapFromParent(event->lastPos());
  boxPreview_->show();
  if (grips_) {
    QRectF r = boxPreview_->boundingRect();
    // Only the dragged side moves. The lower bound wins in FreeTextBound, so here the minimum size
    // goes before the page's edge: with sides at 10 and 60, a step of -50 gives 10, which is
    // raised to 15.
    if ((grips_ & FreeTextGripRight) && d.x() != 0)
      r.setRight(FreeTextBound(r.left() + kFreeTextMinimumBox, r.right() + d.x(), page.right()));
    // For the left and top sides the page's edge is the lower bound and the minimum size the
    // upper: from sides at 10 and 60, a step of 70 gives 80, limited to 55.
    if ((grips_ & FreeTextGripLeft) && d.x() != 0)
      r.setLeft(FreeTextBound(page.left(), r.left() + d.x(), r.right() - kFreeTextMinimumBox));
    if ((grips_ & FreeTextGripTop) && d.y() != 0)
      r.setTop(FreeTextBound(page.top(), r.top() + d.y(), r.bottom() - kFreeTextMinimumBox));
    if ((grips_ & FreeTextGripBottom) && d.y() != 0)
      r.setBottom(FreeTextBound(r.top() + kFreeTextMinimumBox, r.bottom() + d.y(), page.bottom()));
    boxPreview_->SetBoundingRect(r);
  } else {
    setCursor(Qt::SizeAllCursor);
    MainDocViewPageItem* pageItem = sceneItem_->GetPageItem();
    const QRectF bounds = pageItem ? pageItem->boundingRect() : QRectF();
    // A move is limited in the page item's coordinates, where the page's bounds and the mouse step
    // are also taken; the allowed step is turned back into the preview's units below.
    const QRectF g = pageItem ? boxPreview_->mapRectToItem(pageItem, boxPreview_->boundingRect())
                              : boxPreview_->mapRectToParent(boxPreview_->boundingRect());
    const QPointF step =
        pageItem ? pageItem->mapFromItem(this, event->pos()) - pageItem->mapFromItem(this, event->lastPos())
                 : d;
    // The side that leads the move is held at the page's edge and the step shortened to match, so
    // the box keeps its size: with the bottom at 790 on a page ending at 800, a step of 15 becomes
    // 10. The horizontal step works the same way.
    const qreal ty = step.y() < 0
                         ? FreeTextBound(bounds.top(), g.top() + step.y(), bounds.bottom()) - g.top()
                         : FreeTextBound(bounds.top(), g.bottom() + step.y(), bounds.bottom()) - g.bottom();
    const qreal tx = step.x() < 0
                         ? FreeTextBound(bounds.left(), g.left() + step.x(), bounds.right()) - g.left()
                         : FreeTextBound(bounds.left(), g.right() + step.x(), bounds.right()) - g.right();
    // The page item's units turned into the preview's.
    const QPointF origin =
        boxPreview_->mapFromItem(pageItem ? static_cast<QGraphicsItem*>(pageItem) : this, QPointF());
    const QPointF moved =
        boxPreview_->mapFromItem(pageItem ? static_cast<QGraphicsItem*>(pageItem) : this, QPointF(tx, ty)) -
        origin;
    // Combined with the transform already there, so that the steps add up; replacing it would
    // leave the preview only one step away from where it started.
    boxPreview_->setTransform(QTransform::fromTranslate(moved.x(), moved.y()), true);
  }
  boxPreview_->update();
  event->accept();
}

// TakesGestures also guarantees a scene item, which the first branch uses without a further test.
// The proposed rectangle is in the scene item's coordinates and must be read before the preview is
// put back, as it depends on the preview's transform.
void FreeTextAnnotationEditAreaItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  boxPreview_->hide();
  if (TakesGestures() && event->button() == Qt::LeftButton) {
    const QRectF proposed = boxPreview_->mapRectToItem(sceneItem_, boxPreview_->boundingRect());
    const QRectF current = sceneItem_->MapRectFromPdf(annotation_->GetTextEditRect());
    if (QLineF(pressPosition_, event->pos()).length() > 1) {
      // The preview returns to the box; the item follows when the change is made.
      boxPreview_->setTransform(QTransform());
      // Follows the reset of the transform, since this mapping goes through it. The preview is
      // back on the box before RectChanged goes out, so it is right even if the receiver makes no
      // change.
      boxPreview_->SetBoundingRect(boxPreview_->mapRectFromItem(sceneItem_, current));
      emit RectChanged(proposed);
    } else {
      emit Clicked(event);
    }
  } else if (event->button() == Qt::LeftButton && QLineF(pressPosition_, event->pos()).length() <= 1) {
    // A click on the box of an item not selected yet selects it.
    emit Clicked(event);
  } else if (event->button() == Qt::RightButton && sceneItem_) {
    sceneItem_->ExecContextMenu(event->screenPos());
    event->accept();
  }
}

void FreeTextAnnotationEditAreaItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) { StartEditing(); }

// The flag is set before the focus moves, because eventFilter swallows keys as long as it is off.
// Focus then goes from the outside in: the view, the proxy, the editor.
void FreeTextAnnotationEditAreaItem::StartEditing() {
  textEdit_->SetEditing(true);
  // The view that shows the box takes the keyboard first: a press on the page hands it to the
  // view's scroll area, from where keys never reach the scene and its text editor.
  if (QGraphicsScene* owner = scene())
    for (QGraphicsView* view : owner->views())
      if (view->isVisible()) {
        if (!view->hasFocus()) view->setFocus(Qt::OtherFocusReason);
        break;
      }
  // The proxy first: an editor that still holds its own window's focus from an earlier edit
  // would not pass a focus request on to it.
  proxy_->setFocus(Qt::OtherFocusReason);
  textEdit_->setFocus(Qt::OtherFocusReason);
  // The focus requests can themselves make the editor lose the focus, and SetFocus then has
  // already cleared the flag; the end of the edit is announced here too.
  if (!textEdit_->IsEditing()) emit textEdit_->LostInputFocus();
}

// Returning true keeps an event from the editor. While editing, everything passes through;
// otherwise keys are swallowed and presses, moves, releases and double clicks go to this item's
// handlers, so that the box can be dragged by its words.
bool FreeTextAnnotationEditAreaItem::eventFilter(QObject* watched, QEvent* event) {
  if (watched != proxy_) return QGraphicsObject::eventFilter(watched, event);
  const bool editing = textEdit_->IsEditing();
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return !editing;
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick:
      if (editing) return false;
      // The item itself takes the focus, so that a plain press does not put the keyboard into the
      // editor.
      setFocus(Qt::OtherFocusReason);
      if (event->type() == QEvent::GraphicsSceneMousePress)
        mousePressEvent(static_cast<QGraphicsSceneMouseEvent*>(event));
      else
        mouseDoubleClickEvent(static_cast<QGraphicsSceneMouseEvent*>(event));
      return true;
    case QEvent::GraphicsSceneMouseMove:
      if (editing) return false;
      mouseMoveEvent(static_cast<QGraphicsSceneMouseEvent*>(event));
      return true;
    case QEvent::GraphicsSceneMouseRelease:
      if (editing) return false;
      mouseReleaseEvent(static_cast<QGraphicsSceneMouseEvent*>(event));
      return true;
    case QEvent::GraphicsSceneHoverEnter:
    case QEvent::GraphicsSceneHoverLeave:
      return !editing;
    case QEvent::GraphicsSceneHoverMove:
      if (editing) return false;
      hoverMoveEvent(static_cast<QGraphicsSceneHoverEvent*>(event));
      return true;
    default:
      return false;
  }
}

// Both copies of the words change together: the editor shows one, paint draws text_ while the
// editor is hidden.
void FreeTextAnnotationEditAreaItem::SetContentText(QString text) {
  text_ = text;
  if (textEdit_) textEdit_->setText(text);
  update();
}

// The proxy's visibility is also what paint tests to decide whether it draws the words, hence the
// repaint.
void FreeTextAnnotationEditAreaItem::ShowTextBox(bool shown) {
  if (proxy_) proxy_->setVisible(shown);
  update();
}

void FreeTextAnnotationEditAreaItem::SetLineDashPattern(DashPattern pattern) {
  dashPattern_ = pattern;
  update();
}

void FreeTextAnnotationEditAreaItem::SetPenThickness(qreal width) {
  lineWidth = width;
  update();
}

// Runs when the editor loses the focus. The flag goes off before LostInputFocus is emitted, so
// that receivers find the editing ended; EmitTextChanged is called within that emit.
void FreeTextAnnotationEditAreaItem::SetFocus() {
  setFocus(Qt::OtherFocusReason);
  textEdit_->SetEditing(false);
  emit textEdit_->LostInputFocus();
}

void FreeTextAnnotationEditAreaItem::StartEditingNewBox() {
  // Set before StartEditing, because the editing can end within that very call and EmitTextChanged
  // would then have to know the box is new.
  newBox_ = true;
  StartEditing();
}

// The flag is cleared by the first call whatever the text is, so only a new box's first editing
// can end in LeftWithoutWords. Two spaces typed then count as no words, while emptying an older
// box sends TextChanged with an empty string.
void FreeTextAnnotationEditAreaItem::EmitTextChanged() {
  const QString text = textEdit_->toPlainText();
  if (std::exchange(newBox_, false) && text.trimmed().isEmpty()) {
    emit LeftWithoutWords();
    return;
  }
  // LostInputFocus can come more than once for one edit; the comparison keeps a repeat silent once
  // the annotation holds the text, and an edit that changed nothing is not announced at all.
  if (text != annotation_->GetAnnotationContent()) emit TextChanged(text);
}

}  // namespace Velmora::Kax
