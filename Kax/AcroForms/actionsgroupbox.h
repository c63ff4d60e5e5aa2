#pragma once
// The tree of a push button's triggers and their actions, with buttons to reorder them.
#include <QGroupBox>
#include <QString>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Velmora::Kax {

class ResetFormsDialog;
class TreeWidgetItem;

class ActionsGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  // The index of "Open a file" among the actions.
  static constexpr quint32 kOpenFileAction = 2;

  explicit ActionsGroupBox(QWidget* parent = nullptr);

  QTreeWidget* GetTree() const { return tree_; }
  ResetFormsDialog* GetResetDialog() const { return resetDialog_; }
  QTreeWidgetItem* GetCurrentItem() const;

 public slots:
  // Adds the action under the trigger's item (made when missing) and makes it current; "Open
  // a file" asks for the file.
  void AddNewActionToTree(QString trigger, QString action, quint32 actionIndex);
  void UpdateButtonStates(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void DeleteActionFromTree();
  // The current action one place up or down among its trigger's actions.
  void MoveUpThroughThree();
  void MoveDownThroughThree();
  void ItemClicked(QTreeWidgetItem* item, int column);

 private:
  QTreeWidget* tree_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* edit_;
  QPushButton* delete_;
  ResetFormsDialog* resetDialog_;
  TreeWidgetItem* current_ = nullptr;
};

}  // namespace Velmora::Kax
