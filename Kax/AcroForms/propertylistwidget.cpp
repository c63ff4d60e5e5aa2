/*
 * Reorders the rows of a list, selects rows by text and tells a click on a row from one on the
 * empty part. Press, move and release share two flags: the press clears the moved flag, a move
 * sets it, and the release reads both.
 */
#include "Kax/AcroForms/propertylistwidget.h"

#include <QMouseEvent>

namespace Velmora::Kax {

PropertyListWidget::PropertyListWidget(QWidget* parent) : QListWidget(parent) {
  connect(this, &PropertyListWidget::NoItemClicked, this, &QListWidget::clearSelection);
}

bool PropertyListWidget::SelectItems(const QString& text) {
  for (int row = 0; row < count(); ++row) {
    if (item(row)->text() != text) continue;
    selectionModel()->select(indexFromItem(item(row)), QItemSelectionModel::Select);
    return true;
  }
  return false;
}

void PropertyListWidget::MoveCurrentTo(int row) {
  const int from = currentRow();
  // Taking the item out shifts the rows below it up, so the target row is its final index: with A,
  // B, C, moving A to 1 leaves B, C, then gives B, A, C.
  QListWidgetItem* moving = takeItem(from);
  insertItem(row, moving);
  setCurrentRow(row);
}

void PropertyListWidget::MoveCurrentUp() {
  if (currentRow() > 0) MoveCurrentTo(currentRow() - 1);
}

void PropertyListWidget::MoveCurrentDown() {
  if (currentRow() < 0) {
    if (count() > 0) setCurrentRow(0);
    return;
  }
  if (currentRow() < count() - 1) MoveCurrentTo(currentRow() + 1);
}

void PropertyListWidget::mousePressEvent(QMouseEvent* event) {
  moved_ = false;
  QListWidget::mousePressEvent(event);
}

// A drag across the rows selects as a press would.
void PropertyListWidget::mouseMoveEvent(QMouseEvent* event) {
  moved_ = true;
  // The base class is called directly, since this class's own press handler would clear the moved
  // flag again.
  QAbstractItemView::mousePressEvent(event);
}

void PropertyListWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the base class handles the release, because the list emits its click signal
  // from in there and a slot may then set the flag.
  itemClicked_ = false;
  QListWidget::mouseReleaseEvent(event);
  if (itemClicked_ || moved_) return;
  clearSelection();
  setCurrentRow(-1);
}

}  // namespace Velmora::Kax
