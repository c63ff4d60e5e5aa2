#pragma once
// The item list of the drop-down and list box option tabs. A click on the list's empty part,
// without moving the mouse, clears the selection and the current row.
#include <QListWidget>

namespace Velmora::Kax {

class PropertyListWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit PropertyListWidget(QWidget* parent = nullptr);

  // The tab tells the list that the click being released hit a row.
  void SetItemClicked(bool clicked) { itemClicked_ = clicked; }
  // Selects the first row whose text equals `text` exactly; false when there is none.
  bool SelectItems(const QString& text);
  // The current row one place up or down; it stays current. Without a current row, "up" does
  // nothing and "down" makes the first row current.
  void MoveCurrentUp();
  void MoveCurrentDown();

 signals:
  void NoItemClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void MoveCurrentTo(int row);

  bool itemClicked_ = false;
  bool moved_ = false;
};

}  // namespace Velmora::Kax
