/*
 * Adds only a constructor; QStyledItemDelegate does the drawing and editing.
 */
#include "Kax/excelitemdelegate.h"

namespace Velmora::Kax {

ExcelItemDelegate::ExcelItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

}  // namespace Velmora::Kax
