/*
 * Clears the tree without recursion and narrows what a right press does.
 */
#include "Kax/PreviewPanel/bookmarktreewidget.h"

#include <QMouseEvent>

#include "Kax/PreviewPanel/pdfbookmarkitemview.h"

namespace Velmora::Kax {

BookmarkTreeWidget::BookmarkTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

// DeleteTree detaches the last row and frees its subtree, so the count falls each pass until clear
// finds an empty tree.
void BookmarkTreeWidget::ClearItems() {
  while (topLevelItemCount() > 0) PdfBookmarkItemView::DeleteTree(topLevelItem(topLevelItemCount() - 1));
  clear();
}

void BookmarkTreeWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mousePressEvent(event);
    return;
  }
  if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
    setCurrentItem(item);
  else
    clearSelection();
  event->accept();
}

}  // namespace Velmora::Kax
