/*
 * Shows a document's pages in a scroll area: a view mode computes the layout, and this class
 * applies it to page items made on demand. A relayout has a fixed order, in which fitting sets
 * zooms, UpdateScrollBars sets ranges and values, and UpdateView places items and requests their
 * pictures. In the main view, kind 0, a jump or knob drag can be deferred: the slider position
 * moves first, the pages stay, and CommitDeferredMove carries the move out later. Page geometry is
 * cached, and size changes raise sizesVersion_, which keys the totals shared with the modes.
 */
#include "Kax/Views/basicdocview.h"

#include <QScrollBar>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "Kax/Views/abstractpageitemfactory.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Views/discreteviewmode.h"
#include "Kax/Views/graphicsscene.h"
#include "Kax/Views/graphicsview.h"
#include "Kax/Widgets/basicscrollarea.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/geometry.h"

namespace Velmora::Kax {

BasicDocView::BasicDocView(IReadOnlyDoc* document, std::shared_ptr<AbstractPageItemFactory> factory, int viewKind,
                           ModeManager* modeManager, QWidget* parent)
    : QWidget(parent),
      scrollArea_(new BasicScrollArea(this)),
      verticalBar_(scrollArea_->ScrollBar(Qt::Vertical)),
      horizontalBar_(scrollArea_->ScrollBar(Qt::Horizontal)),
      factory_(std::move(factory)),
      document_(document),
      conversionDocument_(dynamic_cast<BasicConversionDocument*>(document)),
      renderer_(document->GetRenderer()),
      modeManager_(modeManager),
      viewKind_(viewKind) {
  viewport_ = scrollArea_->Viewport();
  scrollArea_->setFocusPolicy(Qt::StrongFocus);
  graphicsView_ = new GraphicsView(this);
  scene_ = graphicsView_->GetScene();
  discreteMode_ = new DiscreteViewMode(this);
  viewMode_ = discreteMode_;
  // Dragging the knob of the main view changes the value only when it is released.
  if (viewKind_ == 0) verticalBar_->setTracking(false);
  dragTimer_ = new QTimer(this);
  dragTimer_->setSingleShot(true);

  // The items are made as their pages are asked for.
  const int count = static_cast<int>(document->GetPageCount());
  pageItems_.fill(nullptr, count);
  commonZoom_ = zoom_;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scrollArea_);
  auto* inner = new QVBoxLayout(viewport_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(graphicsView_);

  // The documents declare these signals themselves; a document without one does not send it.
  const QMetaObject* meta = document_->metaObject();
  auto connectDocument = [&](const char* signal, const char* slot) {
    // SIGNAL puts one code character before the signature, so the lookup starts at the second.
    if (meta->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData()) >= 0)
      connect(document_, signal, this, slot);
  };
  connectDocument(SIGNAL(PagesRotated(QList<quint32>, quint16)), SLOT(OnDocumentPagesRotated(QList<quint32>, quint16)));
  connectDocument(SIGNAL(PagesResized()), SLOT(OnDocumentPagesResized()));
  connectDocument(SIGNAL(PagesDeleted(quint32, quint32)), SLOT(OnDocumentPagesDeleted(quint32, quint32)));
  connectDocument(SIGNAL(PagesAdded(quint32, quint32)), SLOT(OnDocumentPagesAdded(quint32, quint32)));
  connectDocument(SIGNAL(PageContentChanged(quint32, QList<QRectF>)),
                  SLOT(OnDocumentPageContentChanged(quint32, QList<QRectF>)));
  if (renderer_) {
    connect(renderer_, qOverload<Kax::Error>(&Renderer::Exception), this,
            qOverload<Kax::Error>(&BasicDocView::RendererException));
    connect(renderer_, qOverload<Mosk::Error>(&Renderer::Exception), this,
            qOverload<Mosk::Error>(&BasicDocView::RendererException));
    connect(renderer_, qOverload<Fenn::Error>(&Renderer::Exception), this,
            qOverload<Fenn::Error>(&BasicDocView::RendererException));
    connect(renderer_, &Renderer::PageFinished, this, &BasicDocView::OnRendererPageFinished);
    connect(renderer_, &Renderer::PageAborted, this, &BasicDocView::OnRendererPageAborted);
  }
  setObjectName(QStringLiteral("BasicDocView"));
}

BasicDocView::~BasicDocView() {
  // The child widgets are destroyed later, by QWidget's destructor, when this class's members are
  // already gone. Cutting the connections first keeps a signal sent in between from reaching a
  // slot here.
  disconnect(verticalBar_, nullptr, this, nullptr);
  disconnect(horizontalBar_, nullptr, this, nullptr);
  disconnect(scrollArea_, nullptr, this, nullptr);
  // Jobs still queued for this view are of no use to anyone now.
  if (renderer_) {
    disconnect(renderer_, nullptr, this, nullptr);
    const qint32 nearQueue = viewKind_ == 0 ? 0 : 1;
    for (quint32 page : visiblePages_) renderer_->RemoveJobs(RemovalJob(page, VisibleQueue()));
    for (quint32 page : nearPages_) renderer_->RemoveJobs(RemovalJob(page, nearQueue));
  }
}

// Leaves the item unregistered; MakeItem enters it in pageItems_. The scene owns the item once
// added. Null when the document gives no page.
BasicPageItem* BasicDocView::CreateItem(quint32 pageNo) {
  IPage* page = document_->GetPage(pageNo);
  if (!page) return nullptr;
  BasicPageItem* item = factory_->CreatePageItem(page, this, modeManager_, nullptr);
  item->SetZoom(zoom_);
  ApplyPageRotation(item);
  scene_->addItem(item);
  return item;
}

BasicPageItem* BasicDocView::MakeItem(quint32 pageNo) {
  BasicPageItem* item = CreateItem(pageNo);
  if (!item) return nullptr;
  const int i = static_cast<int>(pageNo) - 1;
  // Entered before it is prepared, so that a GetPageItem call during PreparePageItem finds this
  // item and does not make a second.
  pageItems_[i] = item;
  item->SetZoom(PageZoom(i));
  PreparePageItem(item);
  item->setVisible(false);
  // The list can be empty, while UpdateView reuses its storage or after pages were added or
  // deleted; the next layout that moves items then places this one.
  if (i < lastPositions_.size()) {
    // Read through a const reference: a layout in progress may share the storage.
    const QPointF& at = std::as_const(lastPositions_)[i];
    item->MoveTo(at.x(), at.y());
  }
  return item;
}

QRectF BasicDocView::PageItemBounds(IPage* page) const { return BasicPageItem::BoundsFor(page); }

int BasicDocView::PageItemRotation(IPage* page) const {
  // The sum is not reduced: a page at 270 in a view at 180 gives 450, which turns like 90.
  // ApplyPageRotation must use the same sum, or a page could change size when its item is made.
  return static_cast<quint16>(static_cast<quint16>(page->GetRotation()) + viewRotation_);
}

void BasicDocView::SetPageZoom(quint32 pageNo, double zoom) {
  if (pageNo == 0 || pageNo > GetPageCount()) return;
  const int i = static_cast<int>(pageNo) - 1;
  // An empty table means that every page has commonZoom_. In 100 pages at 1.0, giving page 3 the
  // zoom 2.0 fills 100 entries with 1.0 and then changes index 2.
  if (pageZooms_.isEmpty() && zoom != commonZoom_) pageZooms_.fill(commonZoom_, pageItems_.size());
  if (!pageZooms_.isEmpty()) pageZooms_[i] = zoom;
  // GetViewGeometry reads a made item afresh each time, but not a page without one, whose cached
  // size must therefore be rescaled here.
  if (BasicPageItem* item = pageItems_[i])
    item->SetZoom(zoom);
  else if (pageGeometryValid_ && i < pageGeometry_.PageCount())
    RescalePageGeometry(i);
}

void BasicDocView::SetAllPageZooms(double zoom) {
  commonZoom_ = zoom;
  pageZooms_.clear();
  for (BasicPageItem* item : std::as_const(pageItems_)) {
    if (item) item->SetZoom(zoom);
  }
  // Comes after the items have their zoom, since their scale and scene rectangle are read back. An
  // invalid cache is left for GetViewGeometry to rebuild.
  if (pageGeometryValid_ && pageGeometry_.PageCount() == pageItems_.size()) RescaleAllPageGeometry();
}

// The signals are connected after the first layout, so that setting ranges and values here runs no
// handler. Calling it again doubles no connection.
void BasicDocView::FinishSetUp() {
  ApplyFitting();
  UpdateScrollBars();
  {
    const QSignalBlocker blocker(horizontalBar_);
    horizontalBar_->setSliderPosition(horizontalBar_->maximum() / 2);
  }
  UpdateView(true);
  connect(scrollArea_, &BasicScrollArea::Resized, this, &BasicDocView::OnScrollAreaResized, Qt::UniqueConnection);
  ConnectSliders();
  connect(verticalBar_, &QScrollBar::sliderMoved, this, &BasicDocView::SliderMoved, Qt::UniqueConnection);
  connect(verticalBar_, &QScrollBar::sliderReleased, this, &BasicDocView::SliderReleasedSlot,
          Qt::UniqueConnection);
  connect(dragTimer_, &QTimer::timeout, this, &BasicDocView::SliderDraggedToSomePosition, Qt::UniqueConnection);
}

// Covers just the four connections that CommitDeferredMove has to cut while it turns slider
// positions into values; the knob's moved and released signals stay connected.
void BasicDocView::ConnectSliders() {
  connect(verticalBar_, &QScrollBar::actionTriggered, this, &BasicDocView::OnVScrollBarActionTriggered,
          Qt::UniqueConnection);
  connect(horizontalBar_, &QScrollBar::actionTriggered, this, &BasicDocView::OnHScrollBarActionTriggered,
          Qt::UniqueConnection);
  connect(verticalBar_, &QScrollBar::valueChanged, this, &BasicDocView::OnScrollBarValueChanged,
          Qt::UniqueConnection);
  connect(horizontalBar_, &QScrollBar::valueChanged, this, &BasicDocView::OnScrollBarValueChanged,
          Qt::UniqueConnection);
}

void BasicDocView::DisconnectSliders() {
  disconnect(verticalBar_, &QScrollBar::actionTriggered, this, &BasicDocView::OnVScrollBarActionTriggered);
  disconnect(horizontalBar_, &QScrollBar::actionTriggered, this, &BasicDocView::OnHScrollBarActionTriggered);
  disconnect(verticalBar_, &QScrollBar::valueChanged, this, &BasicDocView::OnScrollBarValueChanged);
  disconnect(horizontalBar_, &QScrollBar::valueChanged, this, &BasicDocView::OnScrollBarValueChanged);
}

BasicConversionDocument* BasicDocView::GetDocument() const { return conversionDocument_; }

quint32 BasicDocView::GetCurrentPageNo() const { return document_->GetCurrentPageNo(); }

BasicPageItem* BasicDocView::GetPageItem(quint32 pageNo) const {
  if (pageNo < 1 || pageNo > GetPageCount()) return nullptr;
  BasicPageItem* item = pageItems_[static_cast<int>(pageNo) - 1];
  // Makes the item on first request, even though the method is const. Code that should not create
  // one, such as clearing or cancelling, uses GetMadePageItem.
  return item ? item : const_cast<BasicDocView*>(this)->MakeItem(pageNo);
}

BasicPageItem* BasicDocView::GetMadePageItem(quint32 pageNo) const {
  return pageNo >= 1 && pageNo <= GetPageCount() ? pageItems_[static_cast<int>(pageNo) - 1] : nullptr;
}

QGraphicsView* BasicDocView::GetGraphicsView() const { return graphicsView_; }

QSizeF BasicDocView::GetViewportSize() const { return QSizeF(viewport_->width(), viewport_->height()); }

QScrollBar* BasicDocView::GetScrollBar(int orientation) const {
  // 2 is Qt::Vertical; any other value gives the horizontal bar.
  return orientation == 2 ? verticalBar_ : horizontalBar_;
}

int BasicDocView::GetSliderPosition(int orientation) const { return GetScrollBar(orientation)->sliderPosition(); }

int BasicDocView::GetSliderValue(int orientation) const { return GetScrollBar(orientation)->value(); }

int BasicDocView::GetSliderMaximum(int orientation) const { return GetScrollBar(orientation)->maximum(); }

int BasicDocView::GetScrollBarExtent(int orientation) const {
  const QSize hint = GetScrollBar(orientation)->sizeHint();
  return orientation == 2 ? hint.width() : hint.height();
}

// isVisible would be false for a bar whose window is not shown yet; isHidden tells only whether
// the bar itself is hidden.
bool BasicDocView::IsScrollBarVisible(int orientation) const { return !GetScrollBar(orientation)->isHidden(); }

QRectF BasicDocView::GetVisiblePagesRect() const {
  QRectF united;
  for (quint32 page : visiblePages_) {
    if (BasicPageItem* item = GetPageItem(page)) united |= item->sceneBoundingRect();
  }
  return united;
}

void BasicDocView::SetScrollingEnabled(bool enabled) { scrollArea_->SetScrollingEnabled(enabled); }

bool BasicDocView::IsScrollingEnabled() const { return scrollArea_->IsScrollingEnabled(); }

// Takes a snapshot for the view mode. A valid cache refreshes only pages with items, so 500 pages
// with 4 items cost 4 reads. For this to hold, a change to the bounds or rotation of pages without
// items must clear pageGeometryValid_, and a change of zoom must rescale their entries.
ViewGeometry BasicDocView::GetViewGeometry() const {
  ViewGeometry g;
  const QSizeF viewport = GetViewportSize();
  g.viewportWidth = viewport.width();
  g.viewportHeight = viewport.height();
  g.viewHeight = height();
  g.margin = pageMargin_;
  g.spacing = pageSpacing_;
  g.minZoom = minZoom_;
  g.maxZoom = maxZoom_;
  g.fittingMode = fittingMode_;
  g.twoPage = IsTwoPageLayout();
  g.vValue = verticalBar_->value();
  g.vSlider = verticalBar_->sliderPosition();
  g.vMax = verticalBar_->maximum();
  g.hValue = horizontalBar_->value();
  g.hSlider = horizontalBar_->sliderPosition();
  g.hMax = horizontalBar_->maximum();
  g.hBarVisible = IsScrollBarVisible(1);
  g.hBarExtent = GetScrollBarExtent(1);
  const int n = pageItems_.size();
  if (!pageGeometryValid_ || pageGeometry_.PageCount() != n) {
    // Every page as the first one, then each page's own where it differs: pages all alike
    // leave one value of each.
    const PageGeometryEntry first = n > 0 ? PageGeometryOf(0) : PageGeometryEntry();
    pageGeometry_.sizes.Fill(n, first.size);
    pageGeometry_.scales.Fill(n, first.scale);
    pageGeometry_.bounds.Fill(n, first.bounds);
    pageGeometry_.rotations.Fill(n, first.rotation);
    for (int i = 1; i < n; ++i) ReadPageGeometry(i);
    pageGeometryValid_ = true;
    ++sizesVersion_;
  } else {
    for (int i = 0; i < n; ++i) {
      if (pageItems_[i]) ReadPageGeometry(i);
    }
  }
  // These copies share storage with the cache until the cache is next written.
  g.sizes = pageGeometry_.sizes;
  g.scales = pageGeometry_.scales;
  g.bounds = pageGeometry_.bounds;
  g.rotations = pageGeometry_.rotations;
  g.totals = geometryTotals_;
  g.sizesVersion = sizesVersion_;
  g.visibleSize = GetVisiblePagesSize();
  g.currentPage = GetCurrentPageNo();
  return g;
}

BasicDocView::PageGeometryEntry BasicDocView::PageGeometryOf(int index) const {
  PageGeometryEntry entry;
  if (const BasicPageItem* item = pageItems_[index]) {
    entry.size = item->sceneBoundingRect().size();
    entry.scale = item->scale();
    entry.bounds = item->boundingRect();
    entry.rotation = static_cast<int>(std::lround(item->rotation()));
    return entry;
  }
  // Set before the page is asked for, so that a page the document does not give still has a scale
  // beside its empty size.
  entry.scale = PageZoom(index);
  // A page without its item: the rectangle its item would have, turned and scaled about its
  // centre as the item's transformation does.
  IPage* page = document_->GetPage(static_cast<quint32>(index) + 1);
  if (!page) return entry;
  entry.bounds = PageItemBounds(page);
  entry.rotation = PageItemRotation(page);
  entry.size = ScaledPageSize(entry.bounds, entry.rotation, entry.scale);
  return entry;
}

// The bounding size of the page turned and scaled about its centre: 600 by 800 at 90 degrees and k
// 0.5 gives 400 by 300.
QSizeF BasicDocView::ScaledPageSize(const QRectF& bounds, int rotation, double k) const {
  if (bounds.isNull()) return QSizeF(0, 0);
  // The pages of a document have few sizes: the last few worked out are kept.
  for (const ScaledSizeMemo& memo : scaledSizes_) {
    if (memo.valid && memo.rotation == rotation && memo.k == k && PageValueIdentical(memo.bounds, bounds))
      return memo.size;
  }
  const QPointF centre = bounds.center();
  QTransform transform;
  transform.translate(centre.x(), centre.y());
  transform.rotate(rotation);
  transform.scale(k, k);
  transform.translate(-centre.x(), -centre.y());
  ScaledSizeMemo& memo = scaledSizes_[nextScaledSize_];
  nextScaledSize_ = (nextScaledSize_ + 1) % static_cast<int>(std::size(scaledSizes_));
  memo = {true, bounds, rotation, k, transform.mapRect(bounds).size()};
  return memo.size;
}

void BasicDocView::ReadPageGeometry(int index) const {
  const PageGeometryEntry entry = PageGeometryOf(index);
  // The row and width totals come from sizes, so a change of scale, bounds or rotation alone
  // leaves the version.
  if (pageGeometry_.sizes.Set(index, entry.size)) ++sizesVersion_;
  pageGeometry_.scales.Set(index, entry.scale);
  pageGeometry_.bounds.Set(index, entry.bounds);
  pageGeometry_.rotations.Set(index, entry.rotation);
}

void BasicDocView::RescalePageGeometry(int index) const {
  const double k = PageZoom(index);
  pageGeometry_.scales.Set(index, k);
  const QSizeF size =
      ScaledPageSize(pageGeometry_.bounds.at(index), pageGeometry_.rotations.at(index), k);
  if (pageGeometry_.sizes.Set(index, size)) ++sizesVersion_;
}

void BasicDocView::RescaleAllPageGeometry() const {
  // Made again page by page in order, so that pages all alike keep one value.
  const int n = pageItems_.size();
  PageValues<double> scales;
  PageValues<QSizeF> sizes;
  for (int i = 0; i < n; ++i) {
    if (const BasicPageItem* item = pageItems_[i]) {
      scales.append(item->scale());
      sizes.append(item->sceneBoundingRect().size());
      continue;
    }
    // SetAllPageZooms has just emptied the table of zooms, so commonZoom_ is the zoom of each page
    // without an item.
    scales.append(commonZoom_);
    sizes.append(ScaledPageSize(pageGeometry_.bounds.at(i), pageGeometry_.rotations.at(i), commonZoom_));
  }
  bool resized = false;
  if (sizes.IsShared() && pageGeometry_.sizes.IsShared()) {
    resized = n > 0 && !(sizes.at(0) == pageGeometry_.sizes.at(0));
  } else {
    for (int i = 0; i < n && !resized; ++i) resized = !(sizes.at(i) == pageGeometry_.sizes.at(i));
  }
  // Sizes all equal to the ones kept leave them, and the totals made from them, as they are.
  if (resized) {
    pageGeometry_.sizes = std::move(sizes);
    ++sizesVersion_;
  }
  pageGeometry_.scales = std::move(scales);
}

void BasicDocView::ApplyPageRotation(BasicPageItem* item) {
  item->SetRotation(static_cast<quint16>(static_cast<quint16>(item->GetPage()->GetRotation()) + viewRotation_));
}

void BasicDocView::ApplyFitting() { viewMode_->ApplyFitting(pageItems_); }

void BasicDocView::UpdateScrollBars() {
  int vValue = 0;
  int vMax = 0;
  int hValue = 0;
  int hMax = 0;
  viewMode_->GetScrollRanges(&vValue, &vMax, &hValue, &hMax);
  // Blocked, because OnScrollBarValueChanged would clear anchorPage_ and could start a layout in
  // the middle of the change.
  const QSignalBlocker blockVertical(verticalBar_);
  const QSignalBlocker blockHorizontal(horizontalBar_);
  verticalBar_->setMinimum(0);
  // Range before value: the bar clamps a value to its current range, so 250 set under an old
  // maximum of 100 would end as 100.
  verticalBar_->setMaximum(vMax);
  verticalBar_->setValue(vValue);
  horizontalBar_->setMinimum(0);
  horizontalBar_->setMaximum(hMax);
  horizontalBar_->setValue(hValue);
  // A jump not yet carried out keeps its page: the sliders point at where that page lies now.
  // A jump carried out keeps its page's top in sight until the user scrolls.
  if (jumpPending_ && jumpTarget_ != 0) {
    AimSlidersAtPage(jumpTarget_);
  } else if (anchorPage_ != 0 && anchorPage_ <= GetPageCount()) {
    int vertical = 0;
    int horizontal = 0;
    PageOrPlaceScrollPosition(anchorPage_, &vertical, &horizontal);
    verticalBar_->setValue(vertical);
    horizontalBar_->setValue(horizontal);
  }
}

void BasicDocView::AimSlidersAtPage(quint32 pageNumber) {
  int vertical = 0;
  int horizontal = 0;
  PageOrPlaceScrollPosition(pageNumber, &vertical, &horizontal);
  const QSignalBlocker blockVertical(verticalBar_);
  const QSignalBlocker blockHorizontal(horizontalBar_);
  // The main view's vertical bar has tracking off, so only its knob moves; its value, and with it
  // the pages' place, waits for CommitDeferredMove.
  verticalBar_->setSliderPosition(vertical);
  horizontalBar_->setSliderPosition(horizontal);
}

RenderJob BasicDocView::JobFor(BasicPageItem* item, qint32 queue) const {
  return RenderJob(item->GetPageNo(), item->scale(), item->GetScaleX(), item->GetScaleY(), item->GetPixelSize(),
                   viewKind_, CreateAbortEvent(item->GetPage()), queue);
}

RenderJob BasicDocView::RemovalJob(quint32 pageNo, qint32 queue) const {
  // Carries just the page, view kind and queue; the scale, sizes and abort event are fixed
  // fillers.
  return RenderJob(pageNo, 1.0, 0, 0, QSize(-1, -1), viewKind_, nullptr, queue);
}

// States 1 and 2 alone take a request: 1 has no job out, 2 has one. In state 2 a job equal to the
// last is not sent twice, while a different one, say after a zoom, is sent and becomes the last
// job that OnRendererPageAborted compares with.
void BasicDocView::RequestRender(BasicPageItem* item, qint32 queue) {
  const int state = item->GetRenderState();
  if (state != 1 && state != 2) return;
  item->SetRenderState(2);
  RenderJob job = JobFor(item, queue);
  if (state == 2 && job == item->GetLastJob()) return;
  item->SetLastJob(job);
  if (renderer_) renderer_->AddJob(std::move(job));
}

void BasicDocView::WithdrawRender(BasicPageItem* item, qint32 queue) {
  if (item->GetRenderState() != 2) return;
  if (renderer_) renderer_->RemoveJobs(RemovalJob(item->GetPageNo(), queue));
  // The job is gone: a later request has to send it again.
  item->SetRenderState(1);
  item->SetLastJob(BasicPageItem::NoJob());
}

// With moveItems the layout is applied to the items. Without it the pages on screen stay put while
// those of the coming layout are requested and recorded in visiblePages_, so that
// OnRendererPageFinished can tell when they are all drawn.
void BasicDocView::UpdateView(bool moveItems) {
  if (pageItems_.isEmpty()) return;
  // A layout that moves the items replaces the last positions: without spare storage from an
  // earlier layout (the first layouts of a view) it writes into theirs instead of taking fresh
  // memory for every page. An item made before it is done is placed by it with the others.
  if (moveItems && !lastPositions_.isEmpty() && !geometryTotals_->HasSparePositions())
    geometryTotals_->GiveBackPositions(std::exchange(lastPositions_, {}));
  QVector<QPointF> positions;
  QSet<quint32> visible;
  QSet<quint32> near;
  quint32 current = 1;
  double zoom = zoom_;
  bool hOverflow = false;
  bool vOverflow = false;
  viewMode_->LayoutPages(&positions, &visible, &near, &current, &zoom, &hOverflow, &vOverflow, moveItems);
  // The page jumped to stays current while it is in sight, also where the layout's middle page
  // is another (several pages in sight, or one of the last pages), so that a re-layout does not
  // turn the page number back.
  if (viewKind_ == 0 && anchorPage_ != 0 && visible.contains(anchorPage_)) current = anchorPage_;
  const bool pending = jumpPending_ || dragPending_;
  const bool discrete = viewMode_->GetModeType() == 0;

  bool commit = false;
  if (current != document_->GetCurrentPageNo()) {
    // Only the main view writes the current page to the document; other kinds just read it.
    if (viewKind_ == 0) {
      document_->SetCurrentPageNo(current);
      emit CurrentPageNoChanged(current);
    }
    if (hOverflow && jumpPending_ && visiblePages_.contains(current)) commit = true;
  } else if (!moveItems && dragPending_) {
    // The knob was dragged without changing the current page, so there is no new page to wait for.
    commit = true;
  }
  if (zoom != zoom_) {
    zoom_ = zoom;
    emit FittingZoomChanged(zoom);
  }
  if (!hOverflow) {
    const QSignalBlocker blocker(horizontalBar_);
    horizontalBar_->setSliderPosition(horizontalBar_->maximum() / 2);
  }
  scrollArea_->SetScrollBarVisible(Qt::Horizontal, hOverflow);
  verticalBar_->setEnabled(vOverflow);

  const qint32 nearQueue = viewKind_ == 0 ? 0 : 1;
  // nearPages_ and visiblePages_ still hold the previous layout here. A page that leaves a set
  // loses its queued job there and, unless it is in the other new set, its picture. One that turns
  // from neighbour to visible keeps its picture, and a withdrawn job is requested again below in
  // the visible queue.
  for (quint32 n : std::as_const(nearPages_)) {
    if (near.contains(n)) continue;
    BasicPageItem* item = GetMadePageItem(n);
    if (!item) continue;
    WithdrawRender(item, nearQueue);
    if (!visible.contains(n))
      item->ClearImage();
    else if (discrete && viewKind_ == 0 && pending)
      commit = true;
  }
  // Other modes commit as soon as no item coming into sight lacks a picture, which may be at once
  // if the pages were neighbours.
  if (!discrete && viewKind_ == 0 && pending && AllPageAreRendered(visible)) commit = true;
  for (quint32 n : std::as_const(visiblePages_)) {
    if (visible.contains(n)) continue;
    BasicPageItem* item = GetMadePageItem(n);
    if (!item) continue;
    WithdrawRender(item, VisibleQueue());
    if (!near.contains(n)) item->ClearImage();
  }

  // The positions this layout leaves unused go back to the totals for the next layout.
  QVector<QPointF> unused;
  if (moveItems) {
    // Replaced before items are made, because MakeItem places a new item by lastPositions_.
    unused = std::exchange(lastPositions_, positions);
    // Every item made stands where the layout puts it, so that its scene rectangle tells
    // where its page is; only those in sight are shown, and made if they are not yet.
    for (quint32 n : std::as_const(visible)) GetPageItem(n);
    for (int i = 0; i < pageItems_.size() && i < positions.size(); ++i) {
      BasicPageItem* item = pageItems_[i];
      if (!item) continue;
      // Read through a const reference: `positions` shares its storage with `lastPositions_`.
      const QPointF& at = std::as_const(positions)[i];
      item->MoveTo(at.x(), at.y());
      item->setVisible(visible.contains(static_cast<quint32>(i) + 1));
    }
  }
  // Pages in sight first, in page order, then their neighbours.
  QList<quint32> inSight(visible.begin(), visible.end());
  std::sort(inSight.begin(), inSight.end());
  for (quint32 n : inSight) {
    // Without moveItems this can make items for pages not yet in sight; MakeItem leaves them
    // hidden while their pictures are drawn.
    if (BasicPageItem* item = GetPageItem(n)) RequestRender(item, VisibleQueue());
  }
  QList<quint32> neighbours(near.begin(), near.end());
  std::sort(neighbours.begin(), neighbours.end());
  for (quint32 n : neighbours) {
    if (BasicPageItem* item = GetPageItem(n)) RequestRender(item, nearQueue);
  }
  visiblePages_ = visible;
  nearPages_ = near;

  const QPointF first = positions.value(0);
  // After a move the old positions are free; otherwise the new ones are, as nothing else holds
  // them.
  if (!moveItems) unused = std::move(positions);
  if (!unused.isEmpty()) geometryTotals_->GiveBackPositions(std::move(unused));
  if (std::abs(first.x() - firstPagePosition_.x()) > 1e-12 || std::abs(first.y() - firstPagePosition_.y()) > 1e-12) {
    const QPointF delta = first - firstPagePosition_;
    firstPagePosition_ = first;
    emit FirstPageMoved(delta);
  }

  // Set by CommitDeferredMove before its own call of UpdateView: this inner call clears the
  // pending marks and does not commit again, which ends the recursion.
  if (commitInProgress_) {
    commitInProgress_ = false;
    jumpPending_ = false;
    dragPending_ = false;
  } else if (viewKind_ == 0 && pending && commit) {
    CommitDeferredMove();
  }
  emit ViewUpdated();
}

// Carries out a waiting jump or drag. The sliders are disconnected so that setting the values
// starts no layout of its own; the one layout follows, and scrolling, which JumpToPage turned off,
// comes back on. The requested page is made current last, since that needs the visiblePages_ of
// this layout.
void BasicDocView::CommitDeferredMove() {
  DisconnectSliders();
  verticalBar_->setValue(verticalBar_->sliderPosition());
  horizontalBar_->setValue(horizontalBar_->sliderPosition());
  ConnectSliders();
  commitInProgress_ = true;
  UpdateView(true);
  scrollArea_->SetScrollingEnabled(true);
  const quint32 target = jumpTarget_;
  // Cleared before the page is made current, so that a slot answering CurrentPageNoChanged can
  // start a new jump without having its target wiped.
  jumpTarget_ = 0;
  if (target != 0) MakeRequestedPageCurrent(target);
}

void BasicDocView::MakeRequestedPageCurrent(quint32 pageNumber) {
  // The layout may pick another page as current, as near the end of a document, where page 9 of 10
  // may not reach the top. The page asked for wins if it is in sight.
  if (viewKind_ != 0 || pageNumber == GetCurrentPageNo() || !visiblePages_.contains(pageNumber)) return;
  document_->SetCurrentPageNo(pageNumber);
  emit CurrentPageNoChanged(pageNumber);
}

void BasicDocView::OnRendererPageFinished(quint32 pageNumber, QImage image, IPage* page, RenderJob job) {
  if (pageNumber == 0 || pageNumber > GetPageCount() || job.view != viewKind_) return;
  BasicPageItem* item = GetMadePageItem(pageNumber);
  if (!item) return;
  item->SetImage(std::move(image), page, std::move(job));
  // visiblePages_ already holds the target pages, stored by UpdateView(false), so the move can go
  // ahead once the last of them has its picture.
  if (viewKind_ == 0 && (jumpPending_ || dragPending_) && AllPageAreRendered(visiblePages_)) {
    CommitDeferredMove();
    jumpPending_ = false;
    dragPending_ = false;
  }
}

void BasicDocView::OnRendererPageAborted(quint32 pageNumber, RenderJob job) {
  if (pageNumber == 0 || pageNumber > GetPageCount() || job.view != viewKind_) return;
  BasicPageItem* item = GetMadePageItem(pageNumber);
  if (!item) return;
  // Only the job the item waits for: a withdrawn or replaced job is no longer its last one.
  if (item->GetRenderState() != 2 || !(item->GetLastJob() == job) ||
      item->GetLastJob().abortEvent != job.abortEvent)
    return;
  item->SetRenderState(1);
  item->SetLastJob(BasicPageItem::NoJob());
  if (!visiblePages_.contains(pageNumber) && !nearPages_.contains(pageNumber)) return;
  if (job.kind == 2) {
    // A redraw of some areas goes again as it was, over the image it started from.
    item->SetRenderState(2);
    // The retry gets an abort event of its own instead of the one belonging to the aborted job.
    job.abortEvent = CreateAbortEvent(item->GetPage());
    item->SetLastJob(job);
    if (renderer_) renderer_->AddJob(std::move(job));
    return;
  }
  RequestRender(item, job.kind);
}

bool BasicDocView::AllPredictionRendered() const { return AllPageAreRendered(nearPages_); }

bool BasicDocView::AllPageAreRendered(const QSet<quint32>& pages) const {
  for (quint32 n : pages) {
    BasicPageItem* item = GetMadePageItem(n);
    // A page without an item does not hold the answer up, and an empty set counts as rendered.
    if (item && !item->HasImage()) return false;
  }
  return true;
}

void BasicDocView::SetZoomDouble(double zoom) {
  // Set before the early return: choosing the current zoom still ends a fitting mode.
  fittingMode_ = 3;
  if (zoom == zoom_) return;
  zoom_ = zoom;
  SetAllPageZooms(zoom);
  UpdateScrollBars();
  // While a jump waits, the pages are laid out towards its page and move once it is drawn.
  UpdateView(!jumpPending_);
  if (!jumpPending_ && anchorPage_ == 0 && viewMode_->GetModeType() == 0) {
    // Mode type 0 is the discrete mode, which makes the cast valid. A negative position means
    // there is none to set; an anchored page was already placed by UpdateScrollBars.
    const int position = static_cast<DiscreteViewMode*>(viewMode_)->AfterZoomPosition();
    if (position >= 0) verticalBar_->setValue(position);
  }
}

void BasicDocView::SetActualSize() {
  SetZoomDouble(1.0);
  // After the call, since SetZoomDouble sets mode 3.
  fittingMode_ = 2;
}

// The order matters: the ranges depend on the zooms just fitted, and the layout reads the bars.
// While a jump waits, the items stay and only the pages of the coming layout are requested.
void BasicDocView::Relayout() {
  ApplyFitting();
  UpdateScrollBars();
  UpdateView(!jumpPending_);
}

void BasicDocView::SetFitWidth() {
  fittingMode_ = 0;
  Relayout();
}

void BasicDocView::SetFitPage() {
  fittingMode_ = 1;
  Relayout();
}

// Takes a double as a zoom factor and an int as a choice from a list: 0 and 14 both give 1.0, but
// 14 leaves the mode at actual size and 0 at free zoom. Other ints and types change nothing.
void BasicDocView::SetZoom(QVariant zoom) {
  const int type = zoom.typeId();
  if (type == QMetaType::Double) {
    // A factor beyond the view's range (or none at all) would lay the pages out at sizes no
    // scene holds: the nearest the view offers instead, nothing for one that is not a number.
    const double factor = zoom.toDouble();
    if (std::isfinite(factor)) SetZoomDouble(std::clamp(factor, minZoom_, maxZoom_));
  } else if (type == QMetaType::Int) {
    switch (zoom.toInt()) {
      case 0:
        SetZoomDouble(1.0);
        break;
      case 14:
        SetActualSize();
        break;
      case 15:
        SetFitPage();
        break;
      case 16:
        SetFitWidth();
        break;
      default:
        break;
    }
  }
  scrollArea_->setFocus();
}

void BasicDocView::PageOrPlaceScrollPosition(quint32 pageNumber, int* vertical, int* horizontal) {
  // Filled with the page's top first, so the early return below leaves a usable answer. A place
  // counts only for its own page, and a coordinate that is not finite counts as not given.
  viewMode_->GetPageScrollPosition(pageNumber, vertical, horizontal);
  const bool hasLeft = std::isfinite(place_.left);
  const bool hasTop = std::isfinite(place_.top);
  BasicPageItem* item = GetPageItem(pageNumber);
  if (place_.page != pageNumber || !item || (!hasLeft && !hasTop)) return;
  // Where the place's corner lies in the shown page, in scene units from the page's top left:
  // the item's own mapping, so that the page's zoom, crop box and rotation are taken in.
  const QRectF crop = item->GetPage()->GetCropBox();
  // A missing coordinate takes the crop box's edge, so that the mapping has a full point.
  const QPointF corner =
      PdfPointToScenePoint(hasLeft ? place_.left : crop.left(), hasTop ? place_.top : -crop.top());
  const QPointF offset =
      item->mapToScene(item->MapPointFromPage(corner)) - item->sceneBoundingRect().topLeft();
  viewMode_->GetPlaceScrollPosition(pageNumber, offset, hasLeft, hasTop, vertical, horizontal);
}

// The zoom comes first, because scroll positions depend on the scaled page sizes. A zoom that is
// zero, negative or not finite keeps the present one. ZoomTaken is also sent if only a fitting
// mode ended.
void BasicDocView::GoToPlace(const PagePlace& place, bool immediate) {
  if (place.page == 0 || place.page > GetPageCount()) return;
  if (place.zoom > 0 && std::isfinite(place.zoom)) {
    const double zoom = std::clamp(place.zoom, minZoom_, maxZoom_);
    if (zoom != zoom_ || fittingMode_ != 3) {
      SetZoomDouble(zoom);
      emit ZoomTaken(zoom);
    }
  }
  JumpToPage(place.page, immediate, place);
}

void BasicDocView::GoToPage(quint32 pageNumber, bool immediate) {
  PagePlace top;
  top.page = pageNumber;
  JumpToPage(pageNumber, immediate, top);
}

// Moves at once or defers. place_ is stored first because PageOrPlaceScrollPosition reads it. The
// direct way sets the bar values and lays out; the deferred way sets slider positions, turns
// scrolling off and requests the target pages, and UpdateView or OnRendererPageFinished commits
// when they are ready.
void BasicDocView::JumpToPage(quint32 pageNumber, bool immediate, const PagePlace& place) {
  if (pageNumber == 0 || pageNumber > GetPageCount()) return;
  place_ = place;
  int vertical = 0;
  int horizontal = 0;
  PageOrPlaceScrollPosition(pageNumber, &vertical, &horizontal);
  // The page in sight is drawn already: going to its top needs no wait.
  const bool now = immediate || !DefersMoves() || (!jumpPending_ && pageNumber == GetCurrentPageNo());
  if (viewKind_ == 0) anchorPage_ = pageNumber;
  if (now && jumpPending_) {
    // This move replaces the jump still waiting.
    jumpPending_ = false;
    jumpTarget_ = 0;
    scrollArea_->SetScrollingEnabled(true);
  }
  {
    // A value change reported from here would clear the anchorPage_ just set.
    const QSignalBlocker blockVertical(verticalBar_);
    const QSignalBlocker blockHorizontal(horizontalBar_);
    if (now) {
      verticalBar_->setValue(vertical);
      horizontalBar_->setValue(horizontal);
    } else {
      verticalBar_->setSliderPosition(vertical);
      horizontalBar_->setSliderPosition(horizontal);
    }
  }
  if (now) {
    UpdateView(true);
    MakeRequestedPageCurrent(pageNumber);
    return;
  }
  // A later jump made before the first is carried out takes its place.
  jumpPending_ = true;
  jumpTarget_ = pageNumber;
  scrollArea_->SetScrollingEnabled(false);
  UpdateView(false);
}

// From page 1 this asks for page 0, which JumpToPage ignores; going past the last page is ignored
// likewise.
void BasicDocView::GoToPreviousPage() { GoToPage(GetCurrentPageNo() - 1, false); }

void BasicDocView::GoToNextPage() { GoToPage(GetCurrentPageNo() + 1, false); }

void BasicDocView::GoToFirstPage() { GoToPage(1, false); }

void BasicDocView::GoToLastPage() { GoToPage(GetPageCount(), false); }

void BasicDocView::ScrollToPagePoint(quint32 pageNumber, const QPointF& point) {
  BasicPageItem* item = GetPageItem(pageNumber);
  if (!item) return;
  // Otherwise the next UpdateScrollBars would pull the view back to the page last jumped to.
  anchorPage_ = 0;
  const QPointF local = item->MapPointFromPage(point);
  int vertical = 0;
  int horizontal = 0;
  viewMode_->GetPointScrollPosition(pageNumber, local.x(), local.y(), &vertical, &horizontal);
  {
    const QSignalBlocker blockVertical(verticalBar_);
    const QSignalBlocker blockHorizontal(horizontalBar_);
    verticalBar_->setValue(vertical);
    horizontalBar_->setValue(horizontal);
  }
  UpdateView(true);
}

void BasicDocView::RotateCW() {
  // Pages without items are not read again while the cache is valid, so a turn would leave their
  // old sizes.
  pageGeometryValid_ = false;
  viewRotation_ = viewRotation_ == 270 ? 0 : viewRotation_ + 90;
  for (BasicPageItem* item : std::as_const(pageItems_)) {
    if (item) ApplyPageRotation(item);
  }
  Relayout();
}

void BasicDocView::RotateCCW() {
  pageGeometryValid_ = false;
  viewRotation_ = viewRotation_ == 0 ? 270 : viewRotation_ - 90;
  for (BasicPageItem* item : std::as_const(pageItems_)) {
    if (item) ApplyPageRotation(item);
  }
  Relayout();
}

void BasicDocView::MoveVerticalFromCurrentPosition(qint32 delta) {
  anchorPage_ = 0;
  // Summed in 64 bits so that a large delta cannot overflow. A target outside the range is
  // dropped, not clamped: at 95 of 100, a delta of 10 moves nothing.
  const qint64 value = qint64(verticalBar_->value()) + delta;
  if (value < verticalBar_->minimum() || value > verticalBar_->maximum()) return;
  {
    const QSignalBlocker blocker(verticalBar_);
    verticalBar_->setValue(static_cast<int>(value));
  }
  UpdateView(true);
}

void BasicDocView::OnVScrollBarActionTriggered(int action) {
  anchorPage_ = 0;
  if (viewKind_ == 0 && !AllPredictionRendered()) {
    // The neighbours are not ready: the bar keeps its own small step and the pages stay.
    updateOnValueChange_ = false;
    return;
  }
  if (viewKind_ == 0) updateOnValueChange_ = true;
  // Qt sends actionTriggered after moving the slider position and before setting the value, so a
  // position set here replaces the bar's own step.
  verticalBar_->setSliderPosition(viewMode_->MapVerticalAction(action));
}

void BasicDocView::OnHScrollBarActionTriggered(int action) {
  anchorPage_ = 0;
  updateOnValueChange_ = true;
  horizontalBar_->setSliderPosition(viewMode_->MapHorizontalAction(action));
}

void BasicDocView::OnScrollBarValueChanged() {
  anchorPage_ = 0;
  if (viewKind_ != 0) {
    UpdateView(true);
  } else if (sliderReleased_) {
    dragTimer_->stop();
    dragPending_ = true;
    UpdateView(false);
  } else if (updateOnValueChange_) {
    UpdateView(true);
  }
}

void BasicDocView::OnScrollAreaResized() { Relayout(); }

void BasicDocView::OnDocumentPagesResized() {
  pageGeometryValid_ = false;
  Relayout();
}

void BasicDocView::OnDocumentPagesRotated(QList<quint32> pages, quint16) {
  pageGeometryValid_ = false;
  // Items made later take the new rotation from their page in CreateItem.
  for (quint32 page : pages) {
    if (BasicPageItem* item = GetMadePageItem(page)) ApplyPageRotation(item);
  }
  Relayout();
}

void BasicDocView::OnDocumentPagesDeleted(quint32 first, quint32 last) {
  if (first == 0 || first > last || first > GetPageCount()) return;
  last = std::min(last, GetPageCount());
  anchorPage_ = 0;
  for (quint32 n = first; n <= last; ++n) {
    BasicPageItem* item = pageItems_[static_cast<int>(n) - 1];
    if (!item) continue;
    if (renderer_ && item->GetRenderState() == 2) renderer_->RemoveJobs(RemovalJob(n, item->GetLastJob().kind));
    delete item;
  }
  // Deleting pages 3 to 5 removes 3 entries from index 2, in the zoom table as well.
  pageItems_.remove(static_cast<int>(first) - 1, static_cast<int>(last - first + 1));
  if (!pageZooms_.isEmpty()) pageZooms_.remove(static_cast<int>(first) - 1, static_cast<int>(last - first + 1));
  pageGeometryValid_ = false;
  // These go by the old page numbers: after pages 3 to 5 are deleted, old page 6 is page 3.
  lastPositions_.clear();
  visiblePages_.clear();
  nearPages_.clear();
  Relayout();
}

void BasicDocView::OnDocumentPagesAdded(quint32 first, quint32 last) {
  // One past the last page is allowed, which adds at the end.
  if (first == 0 || first > last || first > GetPageCount() + 1) return;
  anchorPage_ = 0;
  // The new pages' items are made when they are asked for.
  // They take the zoom of the last layout.
  const int added = static_cast<int>(last - first + 1);
  // Fills the table with the old pages' zoom before the new ones go in: with commonZoom_ 1.0 and
  // zoom_ 1.5, ten old pages keep 1.0 and two added take 1.5. Equal zooms need no table.
  if (pageZooms_.isEmpty() && zoom_ != commonZoom_) pageZooms_.fill(commonZoom_, pageItems_.size());
  pageItems_.insert(static_cast<int>(first) - 1, added, nullptr);
  if (!pageZooms_.isEmpty()) pageZooms_.insert(static_cast<int>(first) - 1, added, zoom_);
  pageGeometryValid_ = false;
  lastPositions_.clear();
  visiblePages_.clear();
  nearPages_.clear();
  Relayout();
}

void BasicDocView::OnDocumentPageContentChanged(quint32 pageNo, QList<QRectF> rects) {
  // A page whose item is not made has no picture to draw again.
  BasicPageItem* item = GetMadePageItem(pageNo);
  if (!item) return;
  item->SetRenderState(2);
  RenderJob job = JobFor(item, 2);
  // Only an image of the job's size can be redrawn in part; without one the whole page is
  // drawn, so that no part of the picture is left undrawn.
  if (item->HasImage() && item->GetImage().size() == job.size) {
    // A deep copy, so the job's pixels are independent of the picture the item goes on showing.
    job.image = item->GetImage().copy();
    job.regions = rects;
  }
  item->SetLastJob(job);
  if (renderer_) renderer_->AddJob(std::move(job));
}

void BasicDocView::SliderMoved() {
  anchorPage_ = 0;
  // Each move restarts the wait, so the pages are asked for once the knob has rested for 200 ms.
  dragTimer_->start(200);
}

void BasicDocView::SliderDraggedToSomePosition() {
  dragTimer_->stop();
  if (dragPending_) {
    // The last drag position is still waiting to be carried out; look again in 100 ms instead of
    // starting a second.
    dragTimer_->start(100);
    return;
  }
  dragPending_ = true;
  UpdateView(false);
}

void BasicDocView::SliderReleasedSlot() {
  if (viewKind_ != 0) return;
  sliderReleased_ = true;
  // Cut so that taking over the knob's position starts no layout from here; a drag timer still
  // running does that when it fires.
  disconnect(verticalBar_, &QScrollBar::valueChanged, this, &BasicDocView::OnScrollBarValueChanged);
  verticalBar_->setValue(verticalBar_->sliderPosition());
  connect(verticalBar_, &QScrollBar::valueChanged, this, &BasicDocView::OnScrollBarValueChanged,
          Qt::UniqueConnection);
}

}  // namespace Velmora::Kax
