/*
 * Builds the scene with its item index switched off.
 */
#include "Kax/Views/graphicsscene.h"

namespace Velmora::Kax {

GraphicsScene::GraphicsScene(QObject* parent) : QGraphicsScene(parent) { setItemIndexMethod(QGraphicsScene::NoIndex); }

}  // namespace Velmora::Kax
