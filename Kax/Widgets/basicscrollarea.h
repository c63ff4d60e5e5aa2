#pragma once
// The frame of a document view: a viewport with a vertical and a horizontal scroll bar. The
// area forwards the wheel and the arrow and page keys to its bars and lets every such event
// go on to the view behind it; Ctrl with the wheel over a bar zooms instead of scrolling.
#include <QGridLayout>
#include <QScrollBar>
#include <QWidget>

namespace Velmora::Kax {

class BasicScrollArea;

class BasicScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  BasicScrollBar(Qt::Orientation orientation, BasicScrollArea* parent);

  // Zoom actions of the action registry that Ctrl with the wheel triggers.
  static constexpr int kZoomInAction = 33;
  static constexpr int kZoomOutAction = 34;

 protected:
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

class BasicScrollArea : public QWidget {
  Q_OBJECT

 public:
  explicit BasicScrollArea(QWidget* parent = nullptr);

  QWidget* Viewport() const { return viewport_; }
  BasicScrollBar* ScrollBar(Qt::Orientation orientation) const;
  void SetScrollBarVisible(Qt::Orientation orientation, bool visible);
  void SetScrollingEnabled(bool enabled) { scrollingEnabled_ = enabled; }
  bool IsScrollingEnabled() const { return scrollingEnabled_; }
  void TriggerScrollBarAction(Qt::Orientation orientation, QAbstractSlider::SliderAction action);

 signals:
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QGridLayout* layout_;
  QWidget* viewport_;
  BasicScrollBar* verticalBar_;
  BasicScrollBar* horizontalBar_;
  bool scrollingEnabled_ = true;
};

}  // namespace Velmora::Kax
