#include "Kax/Annotations/annotationtooltipdisplay.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>

namespace Velmora::Kax {

namespace {

// `text` with a break opportunity (a zero-width space) after every 24 letters of a run
// without one, so that a long word or address wraps too rather than running off.
QString TooltipBreakableText(const QString& text) {
  constexpr int kRun = 24;
  QString out;
  out.reserve(text.size() + text.size() / kRun);
  int run = 0;
  for (const QChar c : text) {
    out += c;
    run = c.isSpace() ? 0 : run + 1;
    if (run == kRun && !c.isHighSurrogate()) {
      out += QChar(0x200B);
      run = 0;
    }
  }
  return out;
}

}  // namespace

AnnotationTooltipDisplay::AnnotationTooltipDisplay(qreal x, qreal y, const QDateTime& date, const QString& text,
                                                   QGraphicsItem* parent)
    : QGraphicsObject(parent),
      text_(text),
      proxy_(new QGraphicsProxyWidget(this)),
      dateLabel_(new QLabel(date.toString(QString::fromLatin1(kDateFormat)))),
      textLabel_(new QLabel),
      widget_(new QWidget) {
  // Pixels of the screen whatever the zoom and the turn of the page.
  setFlag(ItemIgnoresTransformations, true);
  setPos(x, y);
  auto* layout = new QVBoxLayout(widget_);
  layout->addWidget(dateLabel_, 0, Qt::AlignLeft);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  layout->addWidget(textLabel_, 0, Qt::AlignLeft);
  textLabel_->setTextFormat(Qt::PlainText);
  textLabel_->setWordWrap(true);
  textLabel_->setText(TooltipBreakableText(text));
  // The text runs to its own width up to kTextWidth, and no wider than the room leaves.
  const QMargins around = layout->contentsMargins();
  int widest = kTextWidth;
  if (const QRect room = Room(); !room.isEmpty())
    widest = std::min(widest, room.width() - 2 * kScreenMargin - around.left() - around.right());
  widest = std::max(widest, 40);
  const QFontMetrics metrics(textLabel_->font());
  const int natural =
      metrics.boundingRect(QRect(0, 0, widest, 1 << 20), Qt::TextWordWrap, textLabel_->text()).width();
  textLabel_->setFixedWidth(std::clamp(natural + 1, 1, widest));
  widget_->setAttribute(Qt::WA_TranslucentBackground);
  proxy_->setWidget(widget_);
  widget_->adjustSize();
  rect_ = QRectF(0, 0, widget_->width(), widget_->height());
  KeepInRoom();
}

QColor AnnotationTooltipDisplay::GroundColor() { return QColor(255, 255, 225); }

QRect AnnotationTooltipDisplay::Room() const {
  if (!scene() || scene()->views().isEmpty()) return QRect();
  const QGraphicsView* view = scene()->views().first();
  const QWidget* viewport = view->viewport();
  QRect room = viewport->rect();
  if (const QScreen* screen = viewport->screen()) {
    const QRect available = screen->availableGeometry();
    room &= QRect(viewport->mapFromGlobal(available.topLeft()), available.size());
  }
  return room;
}

void AnnotationTooltipDisplay::KeepInRoom() {
  const QRect room = Room();
  if (room.isEmpty()) return;
  const QGraphicsView* view = scene()->views().first();
  const QPoint corner = view->mapFromScene(mapToScene(QPointF(0, 0)));
  const QRect shown(corner, rect_.size().toSize());
  const QRect inner = room.adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
  int dx = 0;
  int dy = 0;
  // Left and up as far as the right and lower edges need, never past the left and upper ones.
  if (shown.right() > inner.right()) dx = inner.right() - shown.right();
  if (shown.left() + dx < inner.left()) dx = inner.left() - shown.left();
  if (shown.bottom() > inner.bottom()) dy = inner.bottom() - shown.bottom();
  if (shown.top() + dy < inner.top()) dy = inner.top() - shown.top();
  if (dx != 0 || dy != 0) setTransform(QTransform::fromTranslate(dx, dy));
}

QString AnnotationTooltipDisplay::GetDateText() const { return dateLabel_->text(); }

QString AnnotationTooltipDisplay::GetText() const { return text_; }

QRectF AnnotationTooltipDisplay::boundingRect() const {
  return rect_.adjusted(-margin_, -margin_, margin_, margin_);
}

void AnnotationTooltipDisplay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QSizeF size = widget_->size();
  if (size != rect_.size()) {
    prepareGeometryChange();
    rect_.setSize(size);
  }
  painter->save();
  // Opaque: the page under it does not show through the words.
  painter->fillRect(rect_, GroundColor());
  QPen frame(QColor(160, 160, 120), 1);
  frame.setCosmetic(true);
  painter->setPen(frame);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_.adjusted(0.5, 0.5, -0.5, -0.5));
  painter->restore();
}

}  // namespace Velmora::Kax
