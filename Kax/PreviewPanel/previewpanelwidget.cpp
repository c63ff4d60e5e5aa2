/*
 * Builds the three pages on the first non-null document and keeps them; later documents are handed
 * to the existing pages. Tab, stack page and hide button share one index, so AddPage extends all
 * three together. What the pages ask for is relayed through the panel's own signals, which
 * SwapDocument connects to one view at a time. Folding hides the stack and pins the dock's width
 * to the tab bar's, and unfolding starts from the width last recorded by resizeEvent.
 */
#include "Kax/PreviewPanel/previewpanelwidget.h"

#include <QFrame>
#include <algorithm>
#include <QHBoxLayout>
#include <QPalette>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/PreviewPanel/attachmentswidget.h"
#include "Kax/PreviewPanel/bookmarkswidget.h"
#include "Kax/PreviewPanel/previewpaneltabbar.h"
#include "Kax/PreviewPanel/thumbnailswidget.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/basicshowhidepanelwidget.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

PreviewPanelWidget::PreviewPanelWidget(ModeManager* manager, QWidget* parent) : DockWidget(manager, parent) {
  setObjectName(QStringLiteral("PreviewPanelWidget"));
  // The old title bar widget is fetched first because QDockWidget lets go of it without deleting
  // it. The empty widget in its place leaves the dock without a visible title.
  QWidget* oldTitle = titleBarWidget();
  setTitleBarWidget(new QWidget(this));
  if (oldTitle) oldTitle->deleteLater();

  stack_ = new QStackedWidget(this);
  stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  stack_->show();
  tabBar_ = new PreviewPanelTabBar(this);
  tabBar_->setUsesScrollButtons(false);

  auto* container = new QWidget(this);
  auto* layout = new QHBoxLayout(container);
  layout->setSpacing(3);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabBar_, 0, Qt::AlignTop);
  layout->addWidget(stack_);
  container->setAutoFillBackground(true);
  QPalette palette = container->palette();
  palette.setColor(QPalette::All, QPalette::Window, QColor(223, 223, 223));
  container->setPalette(palette);
  setWidget(container);

  connect(tabBar_, &QTabBar::currentChanged, this, &PreviewPanelWidget::SetCurrentStackIndex);
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
}

QWidget* PreviewPanelWidget::GetHideButton(int index) const {
  return index >= 0 && index < hideButtons_.size() ? hideButtons_[index] : nullptr;
}

// Runs on every currentChanged of the tab bar, which also comes for a press on the current tab.
// With page 0 showing, a press on tab 2 shows page 2, a second press on tab 2 finds the stack
// already there and folds the panel, and a press on tab 1 then unfolds it at page 1.
void PreviewPanelWidget::SetCurrentStackIndex(int index) {
  if (stack_->isHidden()) {
    stack_->setCurrentIndex(index);
    setMinimumWidth(restoreWidth_);
    stack_->show();
    // Lifts the pin set by HideStackPanel; with the maximum left at the tab bar's width the dock
    // could not open. The minimum of 220 then lets the user make it narrower than its former
    // width.
    setMaximumWidth(10000);
    setMinimumWidth(220);
  } else if (index == stack_->currentIndex()) {
    HideStackPanel();
  } else {
    stack_->setCurrentIndex(index);
  }
}

void PreviewPanelWidget::HideStackPanel() {
  // The width must be read before the stack is hidden and the dock pinned, since the resize that
  // follows overwrites lastSize_ with the folded width. For the same reason this should run only
  // while the panel is unfolded. Before the first resize event the width is -1, which becomes 0.
  restoreWidth_ = std::max(lastSize_.width(), 0);
  stack_->hide();
  setMinimumWidth(tabBar_->width());
  setMaximumWidth(tabBar_->width());
}

void PreviewPanelWidget::AddPage(const QString& title, const QIcon& icon, QWidget* page) {
  auto* container = new QWidget;
  auto* layout = new QVBoxLayout(container);
  auto* header = new BasicShowHidePanelWidget(
      title, GetResDirPath(false) + QStringLiteral("/Images/PreviewPanel/button_left.png"), 2, container);
  auto* line = new QFrame(container);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(header);
  layout->addWidget(line);
  layout->addWidget(page);
  stack_->addWidget(container);
  tabBar_->setObjectName(QStringLiteral("PreviewPanelTabBar"));
  // Adding the first tab makes it current: that must not fold the panel.
  {
    // The stack already stands at page 0 here, so a currentChanged(0) would take the branch of
    // SetCurrentStackIndex that folds. The blocker lets signals through again at the end of this
    // scope.
    const QSignalBlocker block(tabBar_);
    tabBar_->addTab(icon, QString());
  }
  tabBar_->setIconSize(QSize(24, 24));
  hideButtons_.append(header->GetButton());
  connect(header->GetButton(), &QPushButton::clicked, this, &PreviewPanelWidget::HideStackPanel);
}

void PreviewPanelWidget::SetDocument(IReadOnlyDoc* document) {
  // Null empties the pages that exist but keeps them and their tabs. None exist if no document has
  // been set yet.
  if (!document) {
    if (thumbnails_) thumbnails_->SetDocument(nullptr);
    if (bookmarks_) bookmarks_->SetDocument(nullptr);
    if (attachments_) attachments_->SetDocument(nullptr);
    return;
  }
  const QString images = GetResDirPath(false) + QStringLiteral("/Images/PreviewPanel");
  // The order of these three blocks fixes the indices: thumbnails 0, bookmarks 1, attachments 2.
  // The signals are connected only when a page is made, because connecting again for each document
  // would deliver every request several times.
  if (!thumbnails_) {
    thumbnails_ = new ThumbnailsWidget(GetModeManager(), this);
    AddPage(QStringLiteral("Thumbnails"), QIcon(images + QStringLiteral("/Thumbnails/thumbnail-normal.png")),
            thumbnails_);
    connect(thumbnails_, &ThumbnailsWidget::CurrentPageChanged, this, &PreviewPanelWidget::PageChanged);
    connect(thumbnails_, &ThumbnailsWidget::CopyCECStructureOnPageRange, this,
            &PreviewPanelWidget::CopyCECStructureOnPageRange);
    connect(thumbnails_, &ThumbnailsWidget::CECExcludePageFromRange, this,
            &PreviewPanelWidget::CECExcludePageFromRange);
  }
  thumbnails_->SetDocument(document);
  if (!bookmarks_) {
    bookmarks_ = new BookmarksWidget(GetModeManager(), this);
    AddPage(QStringLiteral("Bookmarks"), QIcon(images + QStringLiteral("/Bookmarks/bookmark.png")), bookmarks_);
    connect(bookmarks_, &BookmarksWidget::BookmarkPlaceClicked, this, &PreviewPanelWidget::PlaceChanged);
    connect(bookmarks_, &BookmarksWidget::HideAfterItemClick, this, &PreviewPanelWidget::HideStackPanel);
  }
  bookmarks_->SetDocument(document);
  if (!attachments_) {
    attachments_ = new AttachmentsWidget(GetModeManager(), this);
    AddPage(QStringLiteral("Attachments"), QIcon(images + QStringLiteral("/Attachments/attach-normal.png")),
            attachments_);
  }
  attachments_->SetDocument(document);
}

void PreviewPanelWidget::SwapDocument(MainDocView* previous, MainDocView* current) {
  // The connections to the previous view go (those of a view already deleted went with it).
  (void)previous;
  // Without this, a click on a page or bookmark would also move the views shown earlier.
  for (const QMetaObject::Connection& connection : std::as_const(viewConnections_)) disconnect(connection);
  viewConnections_.clear();
  currentView_ = current;
  if (current) {
    // Must come first: it makes the pages used below on the first call, and it gives the
    // thumbnails page a new inner view each time, which ConnectView then has to connect afresh.
    SetDocument(current->GetReadOnlyDocument());
    bookmarks_->SetView(current);
    thumbnails_->ConnectView(current);
    setEnabled(true);
    // Queued: the view moves after the click that asked for it has been handled.
    viewConnections_ << connect(
        this, &PreviewPanelWidget::PageChanged, current, [current](quint32 pageNo) { current->GoToPage(pageNo); },
        Qt::QueuedConnection);
    viewConnections_ << connect(
        this, &PreviewPanelWidget::PlaceChanged, current,
        [current](PagePlace place) { current->GoToPlace(place); }, Qt::QueuedConnection);
    // A view without a controller leaves the two range requests unconnected. Both connections join
    // the same list, so the next swap removes them too.
    if (CECDocController* controller = current->GetCECDocController()) {
      viewConnections_ << connect(this, &PreviewPanelWidget::CopyCECStructureOnPageRange, controller,
                                  &CECDocController::CopyStructureToPagesRequested)
                       << connect(this, &PreviewPanelWidget::CECExcludePageFromRange, controller,
                                  &CECDocController::ExcludeFromRangeRequested);
    }
  } else {
    SetDocument(nullptr);
    if (bookmarks_) bookmarks_->SetView(nullptr);
  }
}

void PreviewPanelWidget::resizeEvent(QResizeEvent* event) {
  lastSize_ = event->size();
  DockWidget::resizeEvent(event);
}

}  // namespace Velmora::Kax
