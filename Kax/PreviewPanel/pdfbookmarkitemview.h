#pragma once
// The tree item of one PDF bookmark, over its model. Outlines come from files and may lead
// back to themselves, or nest very deep: the items of one tree share a set of the outline
// dictionaries already shown, so that no dictionary gets a second item, and every walk over
// the items or the outline uses an explicit stack instead of recursion. The children of an
// open item are built with it; those of a closed item when it is first expanded (ShowKids).
#include <QPointer>
#include <memory>
#include <unordered_set>

#include "Kax/PreviewPanel/bookmarkitem.h"
#include "Kax/PreviewPanel/bookmarkitemmodel.h"

namespace Velmora::Kax {


// The outline dictionaries one tree shows, by identity.
using BookmarkVisitedSet = std::unordered_set<const void*>;

class PdfBookmarkItemView : public BookmarkItem {
 public:
  // Builds the subtree the bookmark shows at first. `visited` must already hold the model's
  // own dictionary (the caller decides whether the item is made at all); null gives the item
  // a set of its own.
  PdfBookmarkItemView(BookmarkItemModel* model, std::shared_ptr<BookmarkVisitedSet> visited = nullptr);

  BookmarkItemModel* GetModel() const { return model_; }

  PDFAction* GetAction() override;
  QString GetTitle() override;
  quint32 GetDestinationPageNo() override;
  bool IsOpen() override;
  void SetTitle(const QString& title) override;
  void SetDestinationPageNo(quint32 pageNo) override;
  void SetOpen(bool open) override;
  void SetKidsIcon(const QIcon& icon) override;
  BookmarkItem* AddKid(const QString& title, quint32 pageNo) override;
  // Builds the children of this item and, below each open one, theirs, and so on.
  void LoadKids() override;
  // Builds the children of each child not built yet (called when the item is expanded).
  void ShowKids();
  // Expands every descendant whose bookmark is open.
  void ExpandOpenKids();
  bool KidsLoaded() const { return kidsLoaded_; }

  // Deletes the item and its descendants, the deepest first (no recursion).
  static void DeleteTree(QTreeWidgetItem* item);

 private:
  PdfBookmarkItemView(BookmarkItemModel* model, std::shared_ptr<BookmarkVisitedSet> visited, bool loadKids);
  // Makes the child items of this item alone; the models of dictionaries already shown are
  // dropped.
  void BuildOwnKids();

  QPointer<BookmarkItemModel> model_;
  std::shared_ptr<BookmarkVisitedSet> visited_;
  quint32 pageNo_ = 0;
  bool kidsLoaded_ = false;
};

}  // namespace Velmora::Kax
