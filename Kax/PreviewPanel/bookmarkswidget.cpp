/*
 * Fills a tree with the outline of one document and turns clicks and menu actions into page jumps,
 * executed actions or changes to that outline. SetDocument drives a switch: it saves the old
 * tree's state, rebuilds the items from the new document and puts back the state saved for it.
 * Expansion signals from the tree end in CollapseExpandSwitcher, which builds the items further
 * down and can write the open state back. The menu works through numbered actions from
 * ActionManager, whose text and enabled state are refreshed as the selection and the expansion
 * change.
 */
#include "Kax/PreviewPanel/bookmarkswidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Kax/PreviewPanel/addnewbookmarkdialog.h"
#include "Kax/PreviewPanel/bookmarkitemmodel.h"
#include "Kax/PreviewPanel/bookmarktreewidget.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/idocwithbookmarks.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// Visits the tree's expanded items, parents before their kids and in the tree's order; the
// kids of an item are visited only when visit returns true for it.
void WalkExpandedBookmarkItems(QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& visit) {
  // Kids are pushed last to first, so the first is popped first: with rows A and B, A comes out,
  // then A's kids, and only then B. The kids are read after visit has run, so a visitor may expand
  // or collapse the item it is given.
  std::vector<QTreeWidgetItem*> stack;
  for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(tree->topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    if (!item->isExpanded() || !visit(item)) continue;
    for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
  }
}

}  // namespace

// The same id gives the same shared action, so text, check mark and enabled state set here show
// wherever that action is used.
Action* BookmarksWidget::Act(int id) { return ActionManager::Instance()->GetAction(id); }

QString BookmarksWidget::NormalIconPath() {
  return GetResDirPath(false) + QStringLiteral("/Images/PreviewPanel/Bookmarks/bookmarks_16x16.png");
}

QString BookmarksWidget::CurrentIconPath() {
  return GetResDirPath(false) + QStringLiteral("/Images/PreviewPanel/Bookmarks/bookmarks_16x16_off.png");
}

BookmarksWidget::BookmarksWidget(ModeManager* modeManager, QWidget* parent)
    : QWidget(parent), ModeObjectItem(modeManager) {
  setObjectName(QStringLiteral("BookmarksWidget"));
  setMinimumWidth(220);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  tree_ = new BookmarkTreeWidget(this);
  tree_->setObjectName(QStringLiteral("BookmarkTreeView"));
  tree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tree_->header()->hide();

  Act(182)->setText(tr("Expand Current Bookmark"));
  Act(183)->setText(tr("Expand Top Level Bookmark"));
  Act(184)->setText(tr("Highlight Current Bookmark"));
  Act(185)->setText(tr("Hide After Use"));
  Act(186)->setText(tr("Small Fonts"));
  Act(187)->setText(tr("Medium Fonts"));
  Act(188)->setText(tr("Large Fonts"));
  Act(189)->setText(tr("Go To Bookmark"));
  for (int id : {184, 185, 186, 187, 188}) Act(id)->setCheckable(true);
  Act(187)->setChecked(true);
  connect(Act(182), &QAction::triggered, this, &BookmarksWidget::ExpandCurrentBookmark);
  connect(Act(183), &QAction::triggered, this, &BookmarksWidget::ExpandCollapseTopLevelBookmarks);
  connect(Act(184), &QAction::toggled, this, &BookmarksWidget::HighlightCurrentBookmark);
  // The sizes listen to triggered, which setChecked does not raise, so SetTextPointSize can move
  // the check mark without calling itself again.
  connect(Act(186), &QAction::triggered, this, &BookmarksWidget::SetTextSmall);
  connect(Act(187), &QAction::triggered, this, &BookmarksWidget::SetTextMedium);
  connect(Act(188), &QAction::triggered, this, &BookmarksWidget::SetTextLarge);
  connect(Act(189), &QAction::triggered, this, &BookmarksWidget::GoToBookmark);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("BookmarkMenu"));
  menu_->setToolTip(tr("Options"));
  menu_->addAction(Act(182));
  menu_->addAction(Act(183));
  menu_->addSeparator();
  menu_->addAction(Act(184));
  menu_->addAction(Act(185));
  menu_->addSeparator();
  QMenu* fonts = menu_->addMenu(tr("Font Size"));
  fonts->setObjectName(QStringLiteral("BookmarkFontSubMenu"));
  fonts->addAction(Act(186));
  fonts->addAction(Act(187));
  fonts->addAction(Act(188));
  menu_->addSeparator();
  menu_->addAction(Act(189));

  button_ = new PixmapButton(GetResDirPath(false) + QStringLiteral("/Images/PreviewPanel/menu_24x24.png"),
                             modeManager, this);
  button_->SetDownPixmap(button_->GetHoverPixmap());
  button_->setMenu(menu_);

  normalIcon_ = QIcon(NormalIconPath());
  currentIcon_ = QIcon(CurrentIconPath());

  auto* top = new QHBoxLayout;
  top->setContentsMargins(1, 1, 1, 1);
  top->addWidget(button_, 0, Qt::AlignLeft);
  top->addItem(new QSpacerItem(0, 30, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addLayout(top);
  layout->addWidget(tree_);

  // Qt runs these slots in the order they are connected: the icon changes and the page is shown
  // before the panel is asked to hide, and the actions are refreshed last.
  connect(tree_, &QTreeWidget::itemClicked, this, &BookmarksWidget::ChangeIconForCurrentItem);
  connect(tree_, &QTreeWidget::itemClicked, this, &BookmarksWidget::GoToPage);
  connect(tree_, &QTreeWidget::itemClicked, this, [this] { HideAfterUse(); });
  connect(tree_, &QTreeWidget::itemClicked, this, &BookmarksWidget::SetExpandCurrentAct);
  connect(tree_, &QTreeWidget::itemClicked, this, &BookmarksWidget::SetActNameCollapseExpand);
  connect(tree_, &QTreeWidget::itemExpanded, this, &BookmarksWidget::CollapseExpandSwitcher);
  connect(tree_, &QTreeWidget::itemCollapsed, this, &BookmarksWidget::CollapseExpandSwitcher);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &BookmarksWidget::ItemSelectionChanged);
  // RenameBookmark is overloaded, so qOverload has to name the one that takes the changed indexes.
  // It also hears changes the widget makes itself, such as a new icon.
  connect(tree_->model(), &QAbstractItemModel::dataChanged, this,
          qOverload<const QModelIndex&, const QModelIndex&>(&BookmarksWidget::RenameBookmark));
  tree_->addAction(Act(189));
  tree_->addAction(Act(182));
  tree_->addAction(Act(183));
  tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The order matters: the state is saved under the old document and from its items, so it must be
// taken before document_ changes and before LoadBookmarks deletes them.
void BookmarksWidget::SetDocument(IReadOnlyDoc* document) {
  SaveTreeState();
  document_ = document;
  LoadBookmarks();
  RestoreTreeState();
}

// Walks up from the item, prepending each row: the third kid of the first top-level item gives 0,
// 2. A null item gives an empty path, which ItemAt turns back into null.
QList<int> BookmarksWidget::PathOf(QTreeWidgetItem* item) const {
  QList<int> path;
  for (; item; item = item->parent())
    path.prepend(item->parent() ? item->parent()->indexOfChild(item) : tree_->indexOfTopLevelItem(item));
  return path;
}

QTreeWidgetItem* BookmarksWidget::ItemAt(const QList<int>& path) const {
  QTreeWidgetItem* item = nullptr;
  for (int row : path) {
    QTreeWidgetItem* next = item ? item->child(row) : tree_->topLevelItem(row);
    if (!next) return nullptr;
    item = next;
  }
  return item;
}

void BookmarksWidget::SaveTreeState() {
  // An empty tree is not saved, so it cannot overwrite a state saved earlier for the document.
  if (!document_ || tree_->topLevelItemCount() == 0) return;
  TreeState state;
  // Only the built items can be expanded: a closed branch's kids are built when it opens.
  WalkExpandedBookmarkItems(tree_, [&](QTreeWidgetItem* item) {
    state.expanded.append(PathOf(item));
    return true;
  });
  state.top = PathOf(tree_->itemAt(0, 0));
  state.current = PathOf(tree_->currentItem());
  QObject* document = document_.data();
  // One connection per document is enough, so it is made only at the first save. It drops the
  // entry when the document is destroyed, before its address could be reused as the key of another
  // one.
  if (!states_.contains(document))
    connect(document, &QObject::destroyed, this, [this, document] { states_.remove(document); });
  states_.insert(document, state);
}

void BookmarksWidget::RestoreTreeState() {
  if (!document_) return;
  const auto found = states_.constFind(document_.data());
  if (found == states_.constEnd()) return;
  const TreeState state = *found;
  // The outline's own open states were written as the user went; what is restored here
  // changes nothing in the document.
  loading_ = true;
  std::vector<QTreeWidgetItem*> expanded;
  for (const QList<int>& path : state.expanded) {
    // Parents come before their kids in the list, so each kid is built when it is reached.
    if (QTreeWidgetItem* item = ItemAt(path)) {
      // Raises itemExpanded, whose slot builds the next level through ShowKids; the paths that
      // follow depend on it.
      item->setExpanded(true);
      expanded.push_back(item);
    }
  }
  // Branches the file opens that the user had closed stay closed.
  WalkExpandedBookmarkItems(tree_, [&](QTreeWidgetItem* item) {
    if (std::find(expanded.begin(), expanded.end(), item) != expanded.end()) return true;
    item->setExpanded(false);
    return false;
  });
  loading_ = false;
  // The scroll comes last because making an item current can move the view by itself.
  if (QTreeWidgetItem* current = ItemAt(state.current)) tree_->setCurrentItem(current);
  if (QTreeWidgetItem* top = ItemAt(state.top)) tree_->scrollToItem(top, QAbstractItemView::PositionAtTop);
}

void BookmarksWidget::SetView(QObject* view) { view_ = view; }

void BookmarksWidget::ClearAllBookmarks() {
  // highlighted_ is a plain pointer to an item the tree is about to delete, so it is dropped
  // first.
  highlighted_ = nullptr;
  tree_->ClearItems();
}

void BookmarksWidget::LoadBookmarks() {
  ClearAllBookmarks();
  if (!document_ || document_->GetDocumentType() == 1) return;
  auto* source = qobject_cast<IDocWithBookmarks*>(document_.data());
  if (!source) return;
  const QVector<BookmarkItemModel*> models = source->GetBookmarks();
  // Every top-level dictionary is known before any subtree is built, so that an inner item
  // leading back to one of them does not take it.
  visited_ = std::make_shared<BookmarkVisitedSet>();
  for (BookmarkItemModel* model : models) visited_->insert(model->GetItemKey());
  loading_ = true;
  for (BookmarkItemModel* model : models) AddTopLevelItem(new PdfBookmarkItemView(model, visited_));
  loading_ = false;
  if (!models.isEmpty()) {
    Act(183)->SetEnabled(SomeTopLevelItemHasKids());
  } else {
    for (int id : {182, 183, 184, 185, 189}) Act(id)->SetEnabled(false);
  }
}

void BookmarksWidget::AddTopLevelItem(PdfBookmarkItemView* item) {
  // Icons are set before the item joins the tree, when no dataChanged can reach RenameBookmark.
  item->setIcon(0, normalIcon_);
  item->SetKidsIcon(normalIcon_);
  tree_->addTopLevelItem(item);
  // Switches the five actions on together, at an item with kids that finds both expand actions
  // disabled, as an outline without bookmarks leaves them.
  if (qobject_cast<PdfDocument*>(document_.data()) && item->childCount() > 0 && !Act(182)->isEnabled() &&
      !Act(183)->isEnabled()) {
    for (int id : {189, 182, 183, 185, 184}) Act(id)->SetEnabled(true);
  }
  // An item can be expanded only once it is in a tree, so this follows addTopLevelItem;
  // ExpandOpenKids then does the same for the nested items.
  if (item->IsOpen()) item->setExpanded(true);
  item->ExpandOpenKids();
  baseFont_ = tree_->font();
}

bool BookmarksWidget::SomeTopLevelItemHasKids() const {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    if (tree_->topLevelItem(i)->childCount() > 0) return true;
  return false;
}

void BookmarksWidget::ChangeIconForCurrentItem(QTreeWidgetItem* item) {
  // With highlighting off the clicked item is only remembered, so that HighlightCurrentBookmark
  // can mark it when the option is switched on.
  if (!Act(184)->isChecked()) {
    highlighted_ = item;
    return;
  }
  if (highlighted_) highlighted_->setIcon(0, normalIcon_);
  highlighted_ = item;
  if (highlighted_) highlighted_->setIcon(0, currentIcon_);
}

void BookmarksWidget::GoToPage(QTreeWidgetItem* item) {
  auto* bookmark = dynamic_cast<BookmarkItem*>(item);
  if (!bookmark) return;
  Error err;
  PagePlace place;
  auto* outlineItem = dynamic_cast<PdfBookmarkItemView*>(item);
  if (outlineItem && outlineItem->GetModel())
    place = outlineItem->GetModel()->GetDestinationPlace(&err);
  else
    place.page = bookmark->GetDestinationPageNo();
  // In a document of 10 pages, page 10 is shown, while 0 and 11 go on to the error and, without
  // one, to the item's action. Page 0 covers items that have only an action.
  if (place.page != 0 && document_ && place.page <= static_cast<quint32>(document_->GetPageCount())) {
    emit BookmarkItemClicked(place.page);
    emit BookmarkPlaceClicked(place);
    return;
  }
  if (!err.IsEmpty()) {
    // A destination the document cannot resolve (a name it does not hold): the user is told,
    // rather than the click doing nothing.
    KaxErrorMessageDialog::ShowError(err, window());
    return;
  }
  auto* view = qobject_cast<MainDocView*>(view_.data());
  if (!view || !view->GetActionExecuter()) return;
  std::unique_ptr<PDFAction> action(bookmark->GetAction());
  if (action) view->GetActionExecuter()->ExecuteAction(action.get());
}

void BookmarksWidget::HideAfterUse() {
  if (Act(185)->isChecked()) emit HideAfterItemClick();
}

void BookmarksWidget::GoToBookmark() {
  if (QTreeWidgetItem* item = tree_->currentItem()) GoToPage(item);
}

void BookmarksWidget::SetExpandCurrentAct(QTreeWidgetItem* item) {
  Act(182)->SetEnabled(item && item->childCount() > 0);
}

void BookmarksWidget::SetActNameCollapseExpand(QTreeWidgetItem* item) {
  Act(182)->setText(item && item->isExpanded() ? tr("Collapse Current Bookmark") : tr("Expand Current Bookmark"));
}

void BookmarksWidget::ExpandCurrentBookmark() {
  auto* bookmark = dynamic_cast<BookmarkItem*>(tree_->currentItem());
  if (!bookmark) return;
  if (bookmark->isExpanded()) {
    bookmark->setExpanded(false);
    bookmark->SetOpen(false);
    Act(182)->setText(tr("Expand Current Bookmark"));
  } else {
    // For a top-level item CollapseExpandSwitcher returns before it writes an expansion, so
    // SetOpen here records it in the outline. SetOpen expands the item again, which changes
    // nothing by then.
    bookmark->setExpanded(true);
    bookmark->SetOpen(true);
    Act(182)->setText(tr("Collapse Current Bookmark"));
  }
}

void BookmarksWidget::ExpandCollapseTopLevelBookmarks() {
  bool anyExpanded = false;
  // One expanded item is enough to make this a collapse: with one of three open, the first use
  // closes it and the next expands the whole level.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) anyExpanded = anyExpanded || tree_->topLevelItem(i)->isExpanded();
  if (anyExpanded) {
    // No SetOpen is needed here: each item that really collapses reaches CollapseExpandSwitcher,
    // which writes the closed state.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) tree_->topLevelItem(i)->setExpanded(false);
    Act(183)->setText(tr("Expand Top Level Bookmark"));
    Act(182)->setText(tr("Expand Current Bookmark"));
    // The current item may now be hidden inside a collapsed branch, so a visible one takes its
    // place.
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
    return;
  }
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree_->topLevelItem(i);
    item->setExpanded(true);
    if (auto* bookmark = dynamic_cast<BookmarkItem*>(item)) bookmark->SetOpen(item->isExpanded());
  }
  Act(183)->setText(tr("Collapse Top Level Bookmark"));
  Act(182)->setText(tr("Collapse Current Bookmark"));
}

void BookmarksWidget::CollapseExpandSwitcher(QTreeWidgetItem* item) {
  if (auto* view = dynamic_cast<PdfBookmarkItemView*>(item); view && item->isExpanded()) {
    // The kids of an expanded item become visible, so theirs must exist for each to show whether
    // it can be expanded.
    view->ShowKids();
    // The items just built get the icon the others show.
    std::vector<QTreeWidgetItem*> stack{item};
    while (!stack.empty()) {
      QTreeWidgetItem* top = stack.back();
      stack.pop_back();
      for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem* child = top->child(i);
        // An item that has an icon keeps it, so the highlighted one is not reset.
        if (child->icon(0).isNull()) child->setIcon(0, normalIcon_);
        stack.push_back(child);
      }
    }
  }
  if (item && !item->parent() && item->isExpanded()) {
    Act(183)->setText(tr("Collapse Top Level Bookmark"));
    return;
  }
  Act(183)->setText(tr("Expand Top Level Bookmark"));
  if (loading_) return;
  if (auto* bookmark = dynamic_cast<BookmarkItem*>(item)) bookmark->SetOpen(item->isExpanded());
}

void BookmarksWidget::HighlightCurrentBookmark(bool on) {
  if (highlighted_) highlighted_->setIcon(0, on ? currentIcon_ : normalIcon_);
}

void BookmarksWidget::SetTextPointSize(double factor, Action* checked) {
  // Sizes start from baseFont_, not from the font in use, so changing from large to small does not
  // scale twice. With a base of 9 points, small gives floor(8.1) = 8 and large floor(13.5) = 13. A
  // font sized in pixels reports no positive point size and is left as it is.
  QFont font = baseFont_;
  if (factor != 1.0 && baseFont_.pointSizeF() > 0)
    font.setPointSize(static_cast<int>(std::floor(baseFont_.pointSizeF() * factor)));
  tree_->setFont(font);
  tree_->update();
  // The click has already toggled the chosen action, so choosing the checked size again would
  // clear its mark; setting the three marks by hand keeps exactly one.
  for (int id : {186, 187, 188}) Act(id)->setChecked(Act(id) == checked);
}

void BookmarksWidget::SetTextSmall() { SetTextPointSize(0.9, Act(186)); }
void BookmarksWidget::SetTextMedium() { SetTextPointSize(1.0, Act(187)); }
void BookmarksWidget::SetTextLarge() { SetTextPointSize(1.5, Act(188)); }

void BookmarksWidget::ItemSelectionChanged() {
  // The selection is tested and not the current item, since clearing the selection, as a right
  // press over empty space does, can leave a current item behind.
  if (tree_->selectedItems().isEmpty()) {
    Act(182)->SetEnabled(false);
    Act(189)->SetEnabled(false);
    return;
  }
  QTreeWidgetItem* current = tree_->currentItem();
  Act(182)->SetEnabled(current && current->childCount() > 0);
  Act(182)->setText(current && current->isExpanded() ? tr("Collapse Current Bookmark")
                                                     : tr("Expand Current Bookmark"));
  Act(189)->SetEnabled(true);
}

void BookmarksWidget::AddNewBookmark() {
  AddNewBookmarkDialog dialog(this);
  if (dialog.exec() == QDialog::Accepted) {
    auto* pdf = qobject_cast<PdfDocument*>(document_.data());
    // With nothing selected the bookmark joins the top level, otherwise it becomes a kid of the
    // current item.
    if (tree_->selectedItems().isEmpty()) {
      BookmarkItemModel* model =
          pdf ? pdf->AddBookmark(dialog.GetBookmarkName(), static_cast<int>(dialog.GetPageNumber())) : nullptr;
      if (model) {
        // No set exists before the first outline has been loaded. The key goes in before the item
        // is made, as its constructor expects.
        if (!visited_) visited_ = std::make_shared<BookmarkVisitedSet>();
        visited_->insert(model->GetItemKey());
        auto* item = new PdfBookmarkItemView(model, visited_);
        item->setIcon(0, normalIcon_);
        // The library puts a new bookmark first; the tree shows it where a reload would.
        tree_->insertTopLevelItem(0, item);
        Act(185)->SetEnabled(true);
        Act(184)->SetEnabled(true);
        tree_->update();
      }
    } else if (auto* current = dynamic_cast<BookmarkItem*>(tree_->currentItem())) {
      if (BookmarkItem* kid = current->AddKid(dialog.GetBookmarkName(), dialog.GetPageNumber())) {
        Act(182)->SetEnabled(true);
        kid->setIcon(0, normalIcon_);
        if (pdf)
          for (int id : {185, 184, 189}) Act(id)->SetEnabled(true);
      }
    }
  }
  Act(183)->SetEnabled(SomeTopLevelItemHasKids());
}

void BookmarksWidget::RenameBookmark() {
  if (tree_->currentIndex().isValid()) tree_->edit(tree_->currentIndex());
}

void BookmarksWidget::RenameBookmark(const QModelIndex& topLeft, const QModelIndex&) {
  auto* bookmark = dynamic_cast<BookmarkItem*>(tree_->ItemFromIndex(topLeft));
  if (!bookmark) return;
  const QString text = topLeft.data(Qt::DisplayRole).toString();
  // Icon changes come here too: only a changed text is written.
  if (text != bookmark->GetTitle()) bookmark->SetTitle(text);
}

void BookmarksWidget::SetDestination() {
  auto* bookmark = dynamic_cast<BookmarkItem*>(tree_->currentItem());
  // The page number is all that is needed here, so a BasicDocView is enough, while GoToPage needs
  // a MainDocView for its executer.
  auto* view = qobject_cast<BasicDocView*>(view_.data());
  if (!bookmark || !view) return;
  bookmark->SetDestinationPageNo(view->GetCurrentPageNo());
}

}  // namespace Velmora::Kax
