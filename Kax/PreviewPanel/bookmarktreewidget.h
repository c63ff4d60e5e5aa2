#pragma once
// The tree of the bookmarks page. A right press only makes the item under the mouse current,
// or clears the selection over empty space; the context menu then follows.
#include <QTreeWidget>

namespace Velmora::Kax {

class BookmarkTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  explicit BookmarkTreeWidget(QWidget* parent = nullptr);

  QTreeWidgetItem* ItemFromIndex(const QModelIndex& index) const { return itemFromIndex(index); }
  // Deletes every item, the deepest first.
  void ClearItems();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace Velmora::Kax
