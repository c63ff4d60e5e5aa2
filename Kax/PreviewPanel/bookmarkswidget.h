#pragma once
// The bookmarks page of the preview panel: the outline of the current PDF document as a tree.
// A click shows the bookmark's page in the main view (or runs its action through the view's
// action executer); the options menu expands and collapses, highlights the current bookmark,
// folds the panel after use, sizes the text and goes to the selected bookmark.
#include <QFont>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/PreviewPanel/pdfbookmarkitemview.h"

class QMenu;
class QTreeWidgetItem;

namespace Velmora::Kax {

class Action;
class BookmarkItem;
class BookmarkTreeWidget;
class IReadOnlyDoc;
class PixmapButton;

class BookmarksWidget : public QWidget, public ModeObjectItem {
  Q_OBJECT

 public:
  BookmarksWidget(ModeManager* modeManager, QWidget* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode, DocumentInteractionSubMode) override {}
  // Shows the document's outline. The tree of the document shown before keeps its expanded
  // branches and its scroll position, and gets them back when that document is shown again.
  void SetDocument(IReadOnlyDoc* document);
  // The main document view the bookmarks' actions run on and whose page SetDestination takes.
  void SetView(QObject* view);

  BookmarkTreeWidget* GetTree() const { return tree_; }
  QMenu* GetMenu() const { return menu_; }
  PixmapButton* GetMenuButton() const { return button_; }
  QTreeWidgetItem* GetHighlightedItem() const { return highlighted_; }
  IReadOnlyDoc* GetDocument() const { return document_; }
  // The icons' files under the resource folder.
  static QString NormalIconPath();
  static QString CurrentIconPath();

 signals:
  // A click on an item whose destination is a page of the document: its page, then the place
  // on it (the view goes to the place).
  void BookmarkItemClicked(quint32 pageNo);
  void BookmarkPlaceClicked(Velmora::Kax::PagePlace place);
  void HideAfterItemClick();

 public slots:
  void ClearAllBookmarks();
  void ExpandCurrentBookmark();
  void ExpandCollapseTopLevelBookmarks();
  void HighlightCurrentBookmark(bool on);
  void HideAfterUse();
  void GoToBookmark();
  void SetTextSmall();
  void SetTextMedium();
  void SetTextLarge();
  void CollapseExpandSwitcher(QTreeWidgetItem* item);
  void SetActNameCollapseExpand(QTreeWidgetItem* item);
  void SetExpandCurrentAct(QTreeWidgetItem* item);
  void ChangeIconForCurrentItem(QTreeWidgetItem* item);
  void GoToPage(QTreeWidgetItem* item);
  void AddNewBookmark();
  void RenameBookmark();
  void RenameBookmark(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void SetDestination();
  void ItemSelectionChanged();

 private:
  // What a document's tree looked like: the row paths (from the top level down) of the
  // expanded items, and of the item at the top of the view and the current one.
  struct TreeState {
    QList<QList<int>> expanded;
    QList<int> top;
    QList<int> current;
  };
  void SaveTreeState();
  void RestoreTreeState();
  QList<int> PathOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemAt(const QList<int>& path) const;
  void LoadBookmarks();
  void AddTopLevelItem(PdfBookmarkItemView* item);
  bool SomeTopLevelItemHasKids() const;
  void SetTextPointSize(double factor, Action* checked);
  static Action* Act(int id);

  BookmarkTreeWidget* tree_;
  QTreeWidgetItem* highlighted_ = nullptr;
  QMenu* menu_;
  PixmapButton* button_;
  QFont baseFont_;
  QIcon normalIcon_;
  QIcon currentIcon_;
  QPointer<IReadOnlyDoc> document_;
  QPointer<QObject> view_;
  // The outline dictionaries the tree shows.
  std::shared_ptr<BookmarkVisitedSet> visited_;
  // Set while the tree is filled: the items' expansion then follows the document and is not
  // written back.
  bool loading_ = false;
  // Per document shown before, until it goes.
  QHash<QObject*, TreeState> states_;
};

}  // namespace Velmora::Kax
