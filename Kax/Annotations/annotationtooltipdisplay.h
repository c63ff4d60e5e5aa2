#pragma once
// The hover tooltip of an annotation: its modification date over a line and its text, on a
// faint yellow ground, kept at a constant margin on screen.
#include <QDateTime>
#include <QGraphicsObject>

class QGraphicsProxyWidget;
class QLabel;

namespace Velmora::Kax {

class AnnotationTooltipDisplay : public QGraphicsObject {
  Q_OBJECT

 public:
  static constexpr const char* kDateFormat = "dd/MM/yyyy hh:mm:ss";

  AnnotationTooltipDisplay(qreal x, qreal y, const QDateTime& date, const QString& text, QGraphicsItem* parent);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  QString GetDateText() const;
  QString GetText() const;

 private:
  // Scale, rotation and margin from the parent item.
  void FollowParent();

  QRectF rect_;
  qreal scale_ = 1;
  qreal rotation_ = 0;
  qreal margin_ = 5;
  QGraphicsProxyWidget* proxy_;
  QLabel* dateLabel_;
  QLabel* textLabel_;
  QWidget* widget_;
};

}  // namespace Velmora::Kax
