#pragma once
// A bookmark as the bookmarks page's tree shows it: one tree item over one outline item.
#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>

namespace Velmora::Kax {

class PDFAction;

class BookmarkItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  ~BookmarkItem() override = default;

  // A new wrapper of the bookmark's action, owned by the caller; null without one.
  virtual PDFAction* GetAction() = 0;
  virtual QString GetTitle() = 0;
  // 0 when the bookmark has no destination page.
  virtual quint32 GetDestinationPageNo() = 0;
  virtual bool IsOpen() = 0;
  virtual void SetTitle(const QString& title) = 0;
  virtual void SetDestinationPageNo(quint32 pageNo) = 0;
  virtual void SetOpen(bool open) = 0;
  // Gives every descendant item this icon.
  virtual void SetKidsIcon(const QIcon& icon) = 0;
  // A new first child to `pageNo`; null when the document refuses it.
  virtual BookmarkItem* AddKid(const QString& title, quint32 pageNo) = 0;
  // Builds the child items (see the implementation for how far down).
  virtual void LoadKids() = 0;
};

}  // namespace Velmora::Kax
