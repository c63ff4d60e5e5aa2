#include "Kax/Annotations/annotationtooltipdisplay.h"

#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Kax {

AnnotationTooltipDisplay::AnnotationTooltipDisplay(qreal x, qreal y, const QDateTime& date, const QString& text,
                                                   QGraphicsItem* parent)
    : QGraphicsObject(parent),
      proxy_(new QGraphicsProxyWidget(this)),
      dateLabel_(new QLabel(date.toString(QString::fromLatin1(kDateFormat)))),
      textLabel_(new QLabel(text)),
      widget_(new QWidget) {
  auto* layout = new QVBoxLayout(widget_);
  layout->addWidget(dateLabel_, 0, Qt::AlignLeft);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  layout->addWidget(textLabel_, 0, Qt::AlignLeft);
  widget_->setAttribute(Qt::WA_TranslucentBackground);
  proxy_->setWidget(widget_);
  widget_->adjustSize();
  if (parentItem()) FollowParent();
  prepareGeometryChange();
  rect_ = QRectF(0, 0, widget_->width(), widget_->height());
  setTransform(QTransform::fromTranslate(x, y));
}

void AnnotationTooltipDisplay::FollowParent() {
  scale_ = parentItem()->scale();
  rotation_ = parentItem()->rotation();
  margin_ = scale_ > 0 ? 5 / scale_ : 5;
}

QString AnnotationTooltipDisplay::GetDateText() const { return dateLabel_->text(); }

QString AnnotationTooltipDisplay::GetText() const { return textLabel_->text(); }

QRectF AnnotationTooltipDisplay::boundingRect() const {
  return rect_.adjusted(-margin_, -margin_, margin_, margin_);
}

void AnnotationTooltipDisplay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (parentItem()) {
    const QSizeF size = widget_->size();
    if (parentItem()->scale() != scale_ || size != rect_.size()) {
      prepareGeometryChange();
      FollowParent();
      rect_.setSize(size);
    }
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  QColor ground(Qt::yellow);
  ground.setAlpha(30);
  painter->fillRect(rect_, ground);
  painter->restore();
}

}  // namespace Velmora::Kax
