#pragma once
// The graphics view of a document view. It never scrolls: its scene is exactly as large as it
// is, and it lets the mouse, wheel and key events it does not use go on to the document view.
#include <QGraphicsView>

namespace Velmora::Kax {

class GraphicsScene;

class GraphicsView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit GraphicsView(QWidget* parent = nullptr);

  GraphicsScene* GetScene() const { return scene_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  GraphicsScene* scene_;
};

}  // namespace Velmora::Kax
