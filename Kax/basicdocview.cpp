#include "Kax/basicdocview.h"

#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/geometry.h"
#include "Kax/ipage.h"
#include "Kax/ireadonlydoc.h"
#include "Kax/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// Eats the wheel events of the graphics view while scrolling is off.
class BasicDocViewScrollBlocker : public QObject {
 public:
  explicit BasicDocViewScrollBlocker(const bool* enabled, QObject* parent)
      : QObject(parent), enabled_(enabled) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!*enabled_ && event->type() == QEvent::Wheel) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  const bool* enabled_;
};

}  // namespace

BasicDocView::BasicDocView(IReadOnlyDoc* document, int viewKind, ModeManager* modeManager, QWidget* parent)
    : QWidget(parent),
      document_(document),
      renderer_(document->GetRenderer()),
      viewKind_(viewKind),
      modeManager_(modeManager),
      scene_(new QGraphicsScene(this)),
      graphicsView_(new QGraphicsView(scene_, this)) {
  // The scene is widened to the viewport with the column centred on whole pixels (see
  // FitSceneToViewport), so that page images are never drawn between pixels.
  graphicsView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A fixed vertical bar keeps the viewport's width, and so the column's place, steady.
  graphicsView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  graphicsView_->setBackgroundBrush(QColor(128, 128, 128));
  graphicsView_->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(graphicsView_);

  // Zoom 1: a page unit is its user unit in inches times the screen's logical resolution.
  QScreen* screen = this->screen();
  const double dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
  double y = kPageMargin;
  double width = 0;
  const int count = document->GetPageCount();
  for (int n = 1; n <= count; ++n) {
    IPage* page = document->GetPage(static_cast<quint32>(n));
    if (!page) continue;
    auto* item = new MainDocViewPageItem(page, page->GetUserUnitInInches() * dpiX);
    scene_->addItem(item);
    item->setPos(0, y);
    y += item->boundingRect().height() + kPageSpacing;
    width = std::max(width, item->boundingRect().width());
    pageItems_.append(item);
  }
  // Narrower pages are centred in the column on whole pixels, so images stay sharp.
  for (MainDocViewPageItem* item : pageItems_)
    item->setX(std::floor((width - item->boundingRect().width()) / 2));
  columnWidth_ = width;
  sceneHeight_ = y - kPageSpacing + kPageMargin;
  FitSceneToViewport();

  if (renderer_) {
    connect(renderer_, &Renderer::PageFinished, this, &BasicDocView::OnRendererPageFinished);
    connect(renderer_, qOverload<Kax::Error>(&Renderer::Exception), this,
            qOverload<Kax::Error>(&BasicDocView::RendererException));
    connect(renderer_, qOverload<Mosk::Error>(&Renderer::Exception), this,
            qOverload<Mosk::Error>(&BasicDocView::RendererException));
    connect(renderer_, qOverload<Fenn::Error>(&Renderer::Exception), this,
            qOverload<Fenn::Error>(&BasicDocView::RendererException));
  }
  connect(graphicsView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &BasicDocView::UpdateVisiblePages);
  connect(graphicsView_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &BasicDocView::UpdateVisiblePages);
  setObjectName(QStringLiteral("BasicDocView"));
}

BasicDocView::~BasicDocView() {
  // The scroll bars still move while QWidget takes the children down.
  disconnect(graphicsView_->verticalScrollBar(), nullptr, this, nullptr);
  disconnect(graphicsView_->horizontalScrollBar(), nullptr, this, nullptr);
  // Jobs still queued for this view are of no use to anyone now.
  if (renderer_) {
    disconnect(renderer_, nullptr, this, nullptr);
    for (quint32 page : visiblePages_) renderer_->RemoveJobs(JobFor(pageItems_[page - 1]));
  }
}

BasicConversionDocument* BasicDocView::GetDocument() const {
  return dynamic_cast<BasicConversionDocument*>(document_);
}

quint32 BasicDocView::GetCurrentPageNo() const { return currentPageNo_; }

MainDocViewPageItem* BasicDocView::PageItem(quint32 pageNumber) const {
  return pageNumber >= 1 && pageNumber <= GetPageCount() ? pageItems_[pageNumber - 1] : nullptr;
}

RenderJob BasicDocView::JobFor(MainDocViewPageItem* item) const {
  IPage* page = item->GetPage();
  const double scale = screen() ? screen()->logicalDotsPerInchX() / 72.0 : 96.0 / 72.0;
  return RenderJob(page->GetPageNumber(), scale, 72.0 * scale, 72.0 * scale, item->GetImageSize(), viewKind_,
                   CreateAbortEvent(page), 0);
}

void BasicDocView::GoToPage(quint32 pageNumber, bool notify) {
  MainDocViewPageItem* item = PageItem(pageNumber);
  if (!item) return;
  const QPoint top = graphicsView_->mapFromScene(QPointF(0, item->y()));
  QScrollBar* bar = graphicsView_->verticalScrollBar();
  bar->setValue(bar->value() + top.y());
  UpdateVisiblePages();
  // The last pages may not reach the top of the view; the page asked for is current anyway.
  currentPageNo_ = pageNumber;
  document_->SetCurrentPageNo(pageNumber);
  if (notify) emit CurrentPageNoChanged(pageNumber);
}

void BasicDocView::ScrollToPagePoint(quint32 pageNumber, const QPointF& point) {
  MainDocViewPageItem* item = PageItem(pageNumber);
  if (!item) return;
  graphicsView_->centerOn(item->mapToScene(item->MapRectFromPage(QRectF(point, QSizeF())).topLeft()));
  UpdateVisiblePages();
}

void BasicDocView::FitSceneToViewport() {
  // A column wider than the viewport scrolls sideways. The horizontal position is kept in
  // proportion to the range as the viewport changes, and starts in the middle: pages narrower
  // than the widest stand in the middle of the column, and at the left end the first page of
  // a document whose later pages are wider would be out of sight.
  QScrollBar* bar = graphicsView_->horizontalScrollBar();
  const int range = bar->maximum() - bar->minimum();
  const double along = range > 0 ? double(bar->value() - bar->minimum()) / range : 0.5;
  const double content = columnWidth_ + 2 * kPageMargin;
  const double available = graphicsView_->viewport()->width();
  const double left = available > content ? std::floor((available - content) / 2) : 0;
  scene_->setSceneRect(-kPageMargin - left, 0, std::max(content, available), sceneHeight_);
  bar->setValue(bar->minimum() + static_cast<int>(std::lround(along * (bar->maximum() - bar->minimum()))));
}

void BasicDocView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitSceneToViewport();
  UpdateVisiblePages();
}

void BasicDocView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitSceneToViewport();
  UpdateVisiblePages();
}

void BasicDocView::UpdateVisiblePages() {
  if (!isVisible()) return;
  const QRectF inSight = graphicsView_->mapToScene(graphicsView_->viewport()->rect()).boundingRect();
  QSet<quint32> visible;
  for (MainDocViewPageItem* item : pageItems_) {
    if (item->sceneBoundingRect().intersects(inSight)) visible.insert(item->GetPage()->GetPageNumber());
  }
  if (renderer_) {
    for (quint32 page : visiblePages_) {
      if (!visible.contains(page)) renderer_->RemoveJobs(JobFor(pageItems_[page - 1]));
    }
    // The render thread takes the jobs in the order they come: the first page in sight first.
    QList<quint32> added;
    for (quint32 page : visible) {
      if (!visiblePages_.contains(page) && !pageItems_[page - 1]->HasImage()) added.append(page);
    }
    std::sort(added.begin(), added.end());
    for (quint32 page : added) renderer_->AddJob(JobFor(pageItems_[page - 1]));
  }
  visiblePages_ = visible;
  // The current page is the first one whose lower half is in sight.
  quint32 current = currentPageNo_;
  for (MainDocViewPageItem* item : pageItems_) {
    const QRectF r = item->sceneBoundingRect();
    if (r.bottom() - r.height() / 2 >= inSight.top()) {
      current = item->GetPage()->GetPageNumber();
      break;
    }
  }
  if (current != currentPageNo_) {
    currentPageNo_ = current;
    document_->SetCurrentPageNo(current);
    emit CurrentPageNoChanged(current);
  }
}

void BasicDocView::OnRendererPageFinished(quint32 pageNumber, QImage image, IPage* page, RenderJob job) {
  if (job.view != viewKind_) return;
  MainDocViewPageItem* item = PageItem(pageNumber);
  if (!item || item->GetPage() != page || job.size != item->GetImageSize()) return;
  item->SetImage(image);
}

bool BasicDocView::IsPageVisible(quint32 pageNumber) const {
  return IsPageByPageMode() ? discretePagesShown_.contains(pageNumber) : visiblePages_.contains(pageNumber);
}

void BasicDocView::SetViewModeForTesting(int mode, const QSet<quint32>& shownPages) {
  viewMode_ = mode;
  discretePagesShown_ = shownPages;
}

void BasicDocView::SetScrollingEnabled(bool enabled) {
  scrollingEnabled_ = enabled;
  if (!scrollingBlocker_) {
    scrollingBlocker_ = new BasicDocViewScrollBlocker(&scrollingEnabled_, this);
    graphicsView_->viewport()->installEventFilter(scrollingBlocker_);
  }
}

}  // namespace Velmora::Kax
