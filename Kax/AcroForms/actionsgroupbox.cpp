/*
 * Keeps a tree with triggers on top and their actions below; a file chosen for an action hangs
 * under it as a third level. AddNewActionToTree and ItemClicked set current_, and the two move
 * slots reorder that item among its siblings. The items belong to the tree, and current_ merely
 * points at one of them.
 */
#include "Kax/AcroForms/actionsgroupbox.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Kax/AcroForms/resetformsdialog.h"
#include "Kax/AcroForms/treewidgetitem.h"
#include "Kax/Options/filechoosers.h"

namespace Velmora::Kax {

ActionsGroupBox::ActionsGroupBox(QWidget* parent)
    : QGroupBox(parent),
      tree_(new QTreeWidget),
      up_(new QPushButton(tr("Up"))),
      down_(new QPushButton(tr("Down"))),
      edit_(new QPushButton(tr("Edit"))),
      delete_(new QPushButton(tr("Delete"))),
      resetDialog_(new ResetFormsDialog(this)) {
  tree_->setHeaderLabel(tr("Actions"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {up_, down_, edit_, delete_}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_);
  layout->addLayout(buttons);
  connect(tree_, &QTreeWidget::currentItemChanged, this, &ActionsGroupBox::UpdateButtonStates);
  connect(tree_, &QTreeWidget::itemClicked, this, &ActionsGroupBox::ItemClicked);
  connect(up_, &QPushButton::clicked, this, &ActionsGroupBox::MoveUpThroughThree);
  connect(down_, &QPushButton::clicked, this, &ActionsGroupBox::MoveDownThroughThree);
}

QTreeWidgetItem* ActionsGroupBox::GetCurrentItem() const { return current_; }

void ActionsGroupBox::AddNewActionToTree(QString trigger, QString action, quint32 actionIndex) {
  TreeWidgetItem* triggerItem = nullptr;
  // Triggers are matched by their shown text, so a second "Mouse Up" action joins the existing
  // item instead of making another.
  for (int i = 0; i < tree_->topLevelItemCount() && !triggerItem; ++i)
    if (tree_->topLevelItem(i)->text(0) == trigger)
      triggerItem = static_cast<TreeWidgetItem*>(tree_->topLevelItem(i));
  if (!triggerItem) {
    triggerItem = new TreeWidgetItem(tree_, QStringList{trigger});
  } else if (current_) {
    current_->setSelected(false);
  }
  auto* actionItem = new TreeWidgetItem(triggerItem, QStringList{action});
  triggerItem->setExpanded(true);
  current_ = actionItem;
  tree_->setCurrentItem(actionItem);
  actionItem->setSelected(true);
  // The action is already in the tree here: cancelling the file choice, or picking something that
  // is no regular file, keeps it without a path child and with its kind unchanged.
  if (actionIndex != kOpenFileAction) return;
  const QString path = ChooseOpenFile(parentWidget(), tr("pdf documents (*.pdf);;Text files (*.txt)"),
                                      tr("Select file to open"), QString());
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  new TreeWidgetItem(actionItem, QStringList{path});
  actionItem->SetKind(TreeWidgetItem::kOpenFileWithPath);
}

void ActionsGroupBox::UpdateButtonStates(QTreeWidgetItem*, QTreeWidgetItem*) {}

void ActionsGroupBox::DeleteActionFromTree() {}

void ActionsGroupBox::MoveUpThroughThree() {
  QTreeWidgetItem* parent = current_ ? current_->parent() : nullptr;
  // A trigger item has no parent, so triggers themselves are not reordered.
  if (!parent) return;
  const int index = parent->indexOfChild(current_);
  if (index <= 0) return;
  // takeChild detaches the item without deleting it, so current_ stays valid for the insert. An
  // item at index 2 goes to 1 and the one it passes ends up at 2, which is the item deselected
  // below.
  parent->takeChild(index);
  parent->insertChild(index - 1, current_);
  tree_->setCurrentItem(current_);
  current_->setSelected(true);
  parent->child(index)->setSelected(false);
}

void ActionsGroupBox::MoveDownThroughThree() {
  QTreeWidgetItem* parent = current_ ? current_->parent() : nullptr;
  if (!parent) return;
  const int index = parent->indexOfChild(current_);
  // With three actions, index 1 is below 2 and moves to 2; the last action stays in place and is
  // just selected again.
  if (index < parent->childCount() - 1) {
    current_->setSelected(false);
    parent->takeChild(index);
    parent->insertChild(index + 1, current_);
    tree_->setCurrentItem(current_);
  }
  current_->setSelected(true);
}

void ActionsGroupBox::ItemClicked(QTreeWidgetItem* item, int column) {
  if (!item) return;
  current_ = static_cast<TreeWidgetItem*>(item);
  // The action is recognised by its translated text, so the string here must match the item's text
  // in the running language.
  if (item->text(column) == tr("Reset Form Fields")) resetDialog_->exec();
}

}  // namespace Velmora::Kax
