#pragma once
// The outline of a form field in the editing sub-mode: the field's name on a label box, eight
// handle squares, and colours that tell whether the field is current, selected, under the
// mouse or required.
#include <QColor>
#include <QGraphicsRectItem>
#include <array>

namespace Velmora::Kax {

class EditHoverIndicatorBorder : public QGraphicsRectItem {
 public:
  explicit EditHoverIndicatorBorder(QGraphicsItem* parent);

  // Rounded to whole units.
  void SetBorderRect(const QRectF& rect);
  // z 1 when current, else 0.
  void SetCurrent(bool current);
  // Unless current: z 2 while hovered, else 0.
  void SetHovered(bool hovered);
  void SetSelected(bool selected);
  void SetRequired(bool required);
  void SetSubMode(int subMode);
  void SetLabel(const QString& label, bool repaint = true);
  void SetScaleX(double scale) { scaleX_ = scale; }
  void SetScaleY(double scale) { scaleY_ = scale; }

  bool IsCurrent() const { return current_; }
  bool IsHovered() const { return hovered_; }
  bool IsSelected() const { return selected_; }
  bool IsRequired() const { return required_; }
  QString GetLabel() const { return label_; }
  int GetSubMode() const { return subMode_; }
  const std::array<QRectF, 8>& GetHandles() const { return handles_; }

  struct Colors {
    QColor border;
    QColor label;
    QColor handle;
  };
  // The colours of the present state, the first matching state deciding.
  Colors GetColors() const;
  // Where the label goes for a label of `labelSize` in `rect`.
  static QRectF LabelRect(const QRectF& rect, const QSizeF& labelSize);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  bool current_ = false;
  bool hovered_ = false;
  bool selected_ = false;
  bool required_ = false;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  QString label_;
  std::array<QRectF, 8> handles_;
  int subMode_ = 2;
};

}  // namespace Velmora::Kax
