#pragma once
// A hint balloon of the first steps: a rounded box with a pointer on its top edge, the step's
// caption and description and a close button. It is a child widget of the main window; the hint
// controller places, shows and hides it.
#include <QPolygon>
#include <QString>
#include <QWidget>

class QLabel;

namespace Velmora::Kax {

class PixmapButton;

class BubbleHintDialog : public QWidget {
  Q_OBJECT

 public:
  // step 0, 1 or 2: open a file, select data, convert.
  BubbleHintDialog(int radius, int pointerWidth, int pointerHeight, int step, QWidget* parent = nullptr);

  // The step's texts; the measure text sets the balloon's width and the factor its height
  // in caption lines.
  static QString CaptionText(int step);
  static QString DescriptionText(int step);
  static QString MeasureText(int step);
  static int HeightFactor(int step);

  int GetStep() const { return step_; }
  int GetPointerHeight() const { return pointerHeight_; }
  // Where the pointer of the later steps stands, from the bubble's left edge; -1 (the
  // default) is the middle. A bubble moved to stay within its window keeps pointing at its
  // place.
  void SetPointerX(int x);
  int GetPointerX() const { return pointerX_ < 0 ? width() / 2 : pointerX_; }
  QLabel* GetCaptionLabel() const { return caption_; }
  QLabel* GetDescriptionLabel() const { return description_; }
  PixmapButton* GetCloseButton() const { return closeButton_; }
  // The left x of the first step's pointer: 30 while the main toolbar is shown, 20 otherwise.
  static int FirstStepPointerX();

  // Sets the widget's mask to the balloon's outline, the pointer included.
  void UpdateMask();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The pointer's points on the top edge, from its right base corner over the tip to its left one.
  QPolygon PointerPoints(bool forMask) const;

  int radius_;
  int pointerWidth_;
  int pointerHeight_;
  int step_;
  int pointerX_ = -1;
  QLabel* caption_;
  QLabel* description_;
  PixmapButton* closeButton_;
};

}  // namespace Velmora::Kax
