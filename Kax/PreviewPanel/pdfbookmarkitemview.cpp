/*
 * Builds and keeps tree items over outline models, a level or an open branch at a time. LoadKids
 * builds what shows at first and ShowKids adds a further level when an item is expanded; both end
 * in BuildOwnKids, which takes each outline dictionary once through the set shared by the tree.
 * Reads and changes pass on to the model, and an item whose model is gone answers empty values.
 * DeleteTree takes a branch apart.
 */
#include "Kax/PreviewPanel/pdfbookmarkitemview.h"

#include <QTreeWidget>
#include <vector>

#include "Kax/PreviewPanel/bookmarkitemmodel.h"

namespace Velmora::Kax {

PdfBookmarkItemView::PdfBookmarkItemView(BookmarkItemModel* model, std::shared_ptr<BookmarkVisitedSet> visited)
    : PdfBookmarkItemView(model, std::move(visited), true) {}

PdfBookmarkItemView::PdfBookmarkItemView(BookmarkItemModel* model, std::shared_ptr<BookmarkVisitedSet> visited,
                                         bool loadKids)
    : BookmarkItem(0), model_(model), visited_(std::move(visited)) {
  // Its own key goes into a new set, so an outline leading back to this item finds it taken.
  if (!visited_) {
    visited_ = std::make_shared<BookmarkVisitedSet>();
    if (model_) visited_->insert(model_->GetItemKey());
  }
  if (model_) setText(0, model_->GetTitle());
  setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (loadKids) LoadKids();
}

PDFAction* PdfBookmarkItemView::GetAction() { return model_ ? model_->GetAction() : nullptr; }

QString PdfBookmarkItemView::GetTitle() { return model_ ? model_->GetTitle() : QString(); }

quint32 PdfBookmarkItemView::GetDestinationPageNo() {
  // 0 means not known yet, so an item without a page asks the model each time.
  if (pageNo_ == 0 && model_) pageNo_ = model_->GetDestinationPageNo();
  return pageNo_;
}

bool PdfBookmarkItemView::IsOpen() { return model_ && model_->IsOpen(); }

void PdfBookmarkItemView::SetTitle(const QString& title) {
  if (model_) model_->SetTitle(title);
}

void PdfBookmarkItemView::SetDestinationPageNo(quint32 pageNo) {
  if (!model_) return;
  model_->SetDestinationPageNo(pageNo);
  // Read back from the model, so after a change that failed the item keeps the page the outline
  // still has.
  pageNo_ = model_->GetDestinationPageNo();
}

void PdfBookmarkItemView::SetOpen(bool open) {
  if (!model_) return;
  model_->Open(open);
  if (treeWidget()) setExpanded(open);
}

void PdfBookmarkItemView::SetKidsIcon(const QIcon& icon) {
  std::vector<QTreeWidgetItem*> stack{this};
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    for (int i = 0; i < item->childCount(); ++i) {
      QTreeWidgetItem* child = item->child(i);
      child->setIcon(0, icon);
      if (child->childCount() > 0) stack.push_back(child);
    }
  }
}

BookmarkItem* PdfBookmarkItemView::AddKid(const QString& title, quint32 pageNo) {
  if (!model_) return nullptr;
  BookmarkItemModel* kid = model_->AddKid(pageNo, title);
  if (!kid) return nullptr;
  visited_->insert(kid->GetItemKey());
  auto* item = new PdfBookmarkItemView(kid, visited_, false);
  // The new bookmark has no kids, so the model need not be asked for them.
  item->kidsLoaded_ = true;
  insertChild(0, item);
  return item;
}

void PdfBookmarkItemView::BuildOwnKids() {
  if (kidsLoaded_) return;
  kidsLoaded_ = true;
  if (!model_) return;
  const QVector<BookmarkItemModel*> kids = model_->GetKids();
  QList<QTreeWidgetItem*> items;
  for (BookmarkItemModel* kid : kids) {
    if (!kid) continue;
    // A kid that leads back to an item already shown fails to insert, which ends a loop in the
    // outline.
    if (!visited_->insert(kid->GetItemKey()).second) {
      delete kid;
      continue;
    }
    // Made without its children: the walk of LoadKids builds them.
    auto* item = new PdfBookmarkItemView(kid, visited_, false);
    items.append(item);
  }
  addChildren(items);
}

void PdfBookmarkItemView::LoadKids() {
  std::vector<PdfBookmarkItemView*> stack{this};
  while (!stack.empty()) {
    PdfBookmarkItemView* item = stack.back();
    stack.pop_back();
    // Runs for a closed item too: its kids must exist for the tree to offer an expansion.
    item->BuildOwnKids();
    // The children of a closed item are not shown: theirs wait for its expansion.
    if (!item->IsOpen()) continue;
    for (int i = item->childCount() - 1; i >= 0; --i)
      if (auto* child = dynamic_cast<PdfBookmarkItemView*>(item->child(i))) stack.push_back(child);
  }
}

void PdfBookmarkItemView::ShowKids() {
  for (int i = 0; i < childCount(); ++i)
    if (auto* child = dynamic_cast<PdfBookmarkItemView*>(this->child(i)); child && !child->KidsLoaded())
      child->LoadKids();
}

void PdfBookmarkItemView::ExpandOpenKids() {
  std::vector<QTreeWidgetItem*> stack{this};
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    for (int i = item->childCount() - 1; i >= 0; --i) {
      QTreeWidgetItem* child = item->child(i);
      // Expanding may build the child's next level through the widget's slot, before the child is
      // popped and its kids are read.
      if (auto* bookmark = dynamic_cast<BookmarkItem*>(child); bookmark && bookmark->IsOpen())
        child->setExpanded(true);
      stack.push_back(child);
    }
  }
}

void PdfBookmarkItemView::DeleteTree(QTreeWidgetItem* item) {
  if (!item) return;
  if (QTreeWidgetItem* parent = item->parent())
    parent->removeChild(item);
  else if (QTreeWidget* tree = item->treeWidget())
    tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
  // An item's destructor deletes its children recursively, so each is emptied first: for A over B
  // over C the stack grows to A, B, C and C is deleted first.
  std::vector<QTreeWidgetItem*> stack{item};
  while (!stack.empty()) {
    QTreeWidgetItem* top = stack.back();
    if (top->childCount() > 0) {
      stack.push_back(top->takeChild(top->childCount() - 1));
    } else {
      stack.pop_back();
      delete top;
    }
  }
}

}  // namespace Velmora::Kax
