#pragma once
// The frames of a form field on its page: the drag frame (FormFieldsPrediction, which carries
// the field's index), the hover border with the field's label, and the border rectangle. They
// keep their rectangles, labels and marks; they draw nothing and take no mouse input yet.
#include <QGraphicsObject>
#include <QString>

namespace Velmora::Kax {

class FormFieldsControler;

class FieldFrameItem : public QGraphicsObject {
  Q_OBJECT

 public:
  explicit FieldFrameItem(QGraphicsItem* parent) : QGraphicsObject(parent) {}

  void SetFrameRect(const QRectF& rect) {
    prepareGeometryChange();
    rect_ = rect;
  }
  QRectF GetFrameRect() const { return rect_; }
  void SetRequired(bool required) { required_ = required; }
  bool IsRequired() const { return required_; }
  void SetInteractionSubMode(int subMode) { subMode_ = subMode; }
  int GetInteractionSubMode() const { return subMode_; }

  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

 private:
  QRectF rect_;
  bool required_ = false;
  int subMode_ = 2;
};

class BorderRectangle : public FieldFrameItem {
  Q_OBJECT

 public:
  explicit BorderRectangle(QGraphicsItem* parent) : FieldFrameItem(parent) {}
  void SetToolTip(const QString& text) { setToolTip(text); }
};

class EditHoverIndicatorBorder : public FieldFrameItem {
  Q_OBJECT

 public:
  explicit EditHoverIndicatorBorder(QGraphicsItem* parent) : FieldFrameItem(parent) {}

  void SetLabel(const QString& label) { label_ = label; }
  QString GetLabel() const { return label_; }
  void SetScales(double scaleX, double scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
  }

 private:
  QString label_;
  double scaleX_ = 1;
  double scaleY_ = 1;
};

class FormFieldsPrediction : public FieldFrameItem {
  Q_OBJECT

 public:
  FormFieldsPrediction(FormFieldsControler* controler, QGraphicsItem* parent)
      : FieldFrameItem(parent), controler_(controler) {}

  FormFieldsControler* GetControler() const { return controler_; }
  void SetFieldIndex(quint32 index) { index_ = index; }
  quint32 GetFieldIndex() const { return index_; }
  void SetSelected(bool selected) { selected_ = selected; }
  bool IsSelected() const { return selected_; }
  void SetCurrent(bool current) { current_ = current; }
  bool IsCurrent() const { return current_; }
  void SetHoverBorder(EditHoverIndicatorBorder* border) { hover_ = border; }
  void SetBorderRectangle(BorderRectangle* border) { border_ = border; }

 private:
  FormFieldsControler* controler_;
  quint32 index_ = 0;
  bool selected_ = false;
  bool current_ = false;
  EditHoverIndicatorBorder* hover_ = nullptr;
  BorderRectangle* border_ = nullptr;
};

}  // namespace Velmora::Kax
