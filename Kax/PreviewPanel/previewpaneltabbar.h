#pragma once
// The narrow vertical tab bar of the preview panel: icon tabs 36 by 48 pixels along the left
// edge. A press on the current tab (or anywhere on a bar without tabs) emits currentChanged
// again with the current index, which folds the panel.
#include <QTabBar>

namespace Velmora::Kax {

class PreviewPanelTabBar : public QTabBar {
  Q_OBJECT

 public:
  explicit PreviewPanelTabBar(QWidget* parent = nullptr);

 protected:
  QSize tabSizeHint(int index) const override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace Velmora::Kax
