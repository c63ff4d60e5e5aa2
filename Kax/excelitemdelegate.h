#pragma once
// Draws the cells of the spreadsheet preview table.
#include <QStyledItemDelegate>

namespace Velmora::Kax {

class ExcelItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ExcelItemDelegate(QObject* parent = nullptr);
};

}  // namespace Velmora::Kax
