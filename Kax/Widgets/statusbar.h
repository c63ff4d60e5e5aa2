#pragma once
// The main window's status bar: a fixed 34-pixel band whose inner widget, stretched over the
// whole bar, holds the widgets added to it one above the other (the footer toolbar).
#include <QStatusBar>

class QVBoxLayout;

namespace Velmora::Kax {

class StatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);

  void AddWidget(QWidget* widget);
  QWidget* GetInnerWidget() const { return inner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* inner_;
  QVBoxLayout* layout_;
};

}  // namespace Velmora::Kax
