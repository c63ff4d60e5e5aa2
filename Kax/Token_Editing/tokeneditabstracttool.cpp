/*
 * Keeps the page item that derived tools work on, beside the graphics parent.
 */
#include "Kax/Token_Editing/tokeneditabstracttool.h"

namespace Velmora::Kax {

TokenEditAbstractTool::TokenEditAbstractTool(MainDocViewPageItem* pageItem, QGraphicsItem* parent)
    : QGraphicsObject(parent), pageItem_(pageItem) {}

}  // namespace Velmora::Kax
