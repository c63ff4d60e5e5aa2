#include "Kax/PreviewPanel/thumbnailswidget.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "Kax/PreviewPanel/thumbnailpageitemfactory.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/basicdocview.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

ThumbnailsWidget::ThumbnailsWidget(ModeManager* modeManager, QWidget* parent)
    : QWidget(parent),
      menu_(new QMenu(this)),
      modeManager_(modeManager),
      spacer_(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Expanding)),
      layout_(new QVBoxLayout(this)) {
  setMinimumWidth(220);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout_->setContentsMargins(1, 1, 1, 1);
  setObjectName(QStringLiteral("ThumbnailsWidget"));
  reduceAction_ = new QAction(tr("Reduce Pa&ge Thumbnails"), this);
  enlargeAction_ = new QAction(tr("En&large Page Thumbnails"), this);
  menu_->setObjectName(QStringLiteral("ThumbnailsMenu"));
  menu_->setToolTip(tr("Options"));
  menu_->addAction(reduceAction_);
  menu_->addAction(enlargeAction_);

  button_ = new PixmapButton(GetResDirPath(false) + QStringLiteral("/Images/PreviewPanel/menu_24x24.png"),
                             modeManager_, this);
  button_->SetDownPixmap(button_->GetHoverPixmap());
  button_->setMenu(menu_);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(1, 1, 1, 1);
  top->addWidget(button_);
  top->addItem(new QSpacerItem(0, 30, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
  layout_->addLayout(top);
}

ThumbnailsWidget::~ThumbnailsWidget() {
  if (documentWatch_) disconnect(documentWatch_);
  if (!spacerPlaced_) delete spacer_;
}

void ThumbnailsWidget::DropView() {
  if (documentWatch_) disconnect(documentWatch_);
  documentWatch_ = {};
  if (!view_) return;
  layout_->removeWidget(view_);
  // At once: the view's page items and render jobs belong to its document, which may go
  // right after this.
  delete view_.data();
  view_ = nullptr;
  layout_->addItem(spacer_);
  spacerPlaced_ = true;
}

void ThumbnailsWidget::SetDocument(IReadOnlyDoc* document) {
  DropView();
  document_ = document;
  if (!document) return;
  // A document deleted while it is shown takes its view with it before its pages and its
  // renderer go.
  documentWatch_ = connect(document, &QObject::destroyed, this, [this] {
    DropView();
    document_ = nullptr;
  });
  if (spacerPlaced_) {
    layout_->removeItem(spacer_);
    spacerPlaced_ = false;
  }
  view_ = new ThumbnailViewArea(document, std::make_shared<ThumbnailPageItemFactory>(), 1, modeManager_, this);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  view_->addAction(reduceAction_);
  view_->addAction(enlargeAction_);
  connect(view_, &ThumbnailViewArea::SinglePageSelected, this, &ThumbnailsWidget::CurrentPageChanged);
  connect(reduceAction_, &QAction::triggered, view_, &ThumbnailViewArea::Reduce);
  connect(enlargeAction_, &QAction::triggered, view_, &ThumbnailViewArea::Enlarge);
  connect(view_, &ThumbnailViewArea::CopyCECStructureOnPageRange, this,
          &ThumbnailsWidget::CopyCECStructureOnPageRange);
  connect(view_, &ThumbnailViewArea::CECExcludePageFromRange, this, &ThumbnailsWidget::CECExcludePageFromRange);
  layout_->addWidget(view_);
  // The first layout reads every page's size and fills the view's tables for all pages, as the
  // main view's does when the document's tab is made: it runs in a later turn of the event loop,
  // so that the window does not wait for both at once on a document of many pages. A page the
  // main view went to meanwhile is shown then.
  ThumbnailViewArea* view = view_;
  QTimer::singleShot(0, view, [view] {
    view->FinishSetUp();
    if (view->GetCurrentPage() > 1) view->GoToPage(view->GetCurrentPage());
  });
}

void ThumbnailsWidget::ConnectView(BasicDocView* mainView) {
  if (!mainView || !view_) return;
  connect(mainView, &BasicDocView::CurrentPageNoChanged, view_.data(), &ThumbnailViewArea::JumpToPage);
}

}  // namespace Velmora::Kax
