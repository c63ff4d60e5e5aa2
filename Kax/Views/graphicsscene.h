#pragma once
// The scene of a document view: as large as the viewport, with a few items that move on every
// scroll, so it keeps no index.
#include <QGraphicsScene>

namespace Velmora::Kax {

class GraphicsScene : public QGraphicsScene {
  Q_OBJECT

 public:
  explicit GraphicsScene(QObject* parent = nullptr);
};

}  // namespace Velmora::Kax
