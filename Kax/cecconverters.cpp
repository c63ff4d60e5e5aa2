/*
 * Holds the small objects that tie a borrowed pointer to a QObject parent, and a read-only table
 * model. LoadTablePreview refills the model whole, and the view then reads it through rowCount,
 * columnCount and data.
 */
#include "Kax/cecconverters.h"

#include <algorithm>

namespace Velmora::Kax {

CECDocConverter::CECDocConverter(QObject* parent) : QObject(parent) {}

CustomExcelDocWorker::CustomExcelDocWorker(CECDocConverter* relay, DocumentConverter* dispatcher)
    : QThread(relay), dispatcher_(dispatcher) {}

CECPageConverter::CECPageConverter(BasicConversionPage* page, QObject* parent)
    : QObject(parent), page_(page) {}

ExcelPreviewModel::ExcelPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void ExcelPreviewModel::LoadTablePreview(const QVector<TablePreview>& tables) {
  // The reset brackets the whole refill, so attached views drop their old indexes before the rows
  // change.
  beginResetModel();
  rows_.clear();
  columns_ = 0;
  for (const TablePreview& table : tables) {
    for (const QVector<QString>& row : table) {
      rows_.append(row);
      // The widest row sets the width: rows of 2 and 5 cells give 5 columns.
      columns_ = std::max(columns_, static_cast<int>(row.size()));
    }
  }
  endResetModel();
}

int ExcelPreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ExcelPreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant ExcelPreviewModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size()) return {};
  const QVector<QString>& row = rows_[index.row()];
  // Cells past the end of a short row are blank.
  return index.column() < row.size() ? QVariant(row[index.column()]) : QVariant();
}

}  // namespace Velmora::Kax
